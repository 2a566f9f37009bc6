// The interactive commands P, S, M, F and D, driven through the console from
// a pipe, over code images written to a temporary file.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "main/commands.h"
#include "main/lifecycle.h"
#include "refs/refs.h"
#include "support/e2e.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A std::string, unlike the prompts below, so that scripts can be built with + on either side of
// it.
const std::string kEsc = "\x1b";
const char kParseMenu[] = "\nParse: P)rogram  J)P vector table  A)ddress table\n";
const char kAskProgram[] = "\nEnter VQ parse address: ";
const char kAskJpTable[] = "\nEnter address of JP vector table: ";
// Both prompts stand in one string because the captured output holds no echo of the reply typed
// between them.
const char kAskTable[] = "Enter start address of lookup table: Enter end address of lookup table: ";
const char kAskSample[] = "\nEnter VQ address to evaluate (hex): ";
const char kAskPattern[] = "Input hex codes (joined):Search address: ";
const char kDefineMenu[] = "\nDefine:  P)rogram  A)ddress table  S)tring  D)ata  V)oid  I)nline data\n";

// A plain copy of one area's values, so an expected list can be written as a literal and compared
// with EXPECT_EQ, which needs operator== here. Addresses are inclusive at both ends: a one-byte
// area has start equal to end.
struct Span {
  unsigned start, end;
  atype kind;
  bool operator==(const Span& o) const { return start == o.start && end == o.end && kind == o.kind; }
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Span. The kind indexes gAreaTypes directly and so must be a valid atype.
void PrintTo(const Span& s, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "[%04X-%04X %s]", s.start, s.end, gAreaTypes[s.kind]);
  *os << text;
}

// Copies the list in its own order and joins nothing, so two neighbouring areas of one kind show
// as two spans if the list holds them apart. Tests rely on this to tell merged areas from split
// ones.
std::vector<Span> Areas() {
  std::vector<Span> spans;
  for (const area* a = gAreas; a; a = a->nextarea) spans.push_back({a->start, a->end, a->areatype});
  return spans;
}

// inorder hands its callback only the node, so the collectors need a shared place for their
// results. Each walk clears it first and returns a copy, which keeps an earlier result intact when
// the next walk begins.
std::vector<unsigned> gWalked;
void CollectLabel(void* r) { gWalked.push_back(static_cast<Label*>(r)->addr); }
void CollectData(void* r) { gWalked.push_back(static_cast<Data*>(r)->addr); }

// The in-order walk gives ascending addresses whatever the order of insertion. Expected lists are
// therefore sorted by address, even where a test parses 7011h before 7010h.
std::vector<unsigned> LabelAddrs() {
  gWalked.clear();
  inorder(gLabelRef, CollectLabel);
  return gWalked;
}
std::vector<unsigned> DataAddrs() {
  gWalked.clear();
  inorder(gDataRef, CollectData);
  return gWalked;
}
// The search key is a pointer to a bare 16-bit address, not to a Label, which is why CmpAddrRef2
// is passed here. The result is null when no label has that address, and otherwise points into the
// tree, so it must not be used after TearDown.
const Label* FindLabel(std::uint16_t addr) {
  return static_cast<const Label*>(find(gLabelRef, &addr, CmpAddrRef2));
}

// What a command printed, and whether it read exactly the scripted input.
struct Session {
  std::string out;
  bool ranOut = false;    // asked for more input than the script holds
  bool leftover = false;  // left some of the script unread
};

// Runs one command with the script as its whole console input. The script is written to a pipe
// before the command starts, so no second thread is needed; a command that reads too far gets
// EndOfInput, which ends it and sets ranOut. Whatever was printed up to then is still returned.
template <typename Command>
Session Drive(const std::string& script, Command command) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_LT(script.size(), 60000u);  // fits the pipe, so the write never blocks
  EXPECT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  // With the write end closed, reading past the script meets end of file. Left open, it would make
  // such a read wait forever.
  close(fds[1]);
  ConsoleSetInput(fds[0]);
  Session s;
  testing::internal::CaptureStdout();
  try {
    command();
    // One further read tells whether the command consumed everything: a key means leftover input,
    // EndOfInput is the good case. The inner try keeps that expected exception away from the outer
    // handler, which would report it as ranOut.
    try {
      GetKey();
      s.leftover = true;
    } catch (const EndOfInput&) {
    }
  } catch (const EndOfInput&) {
    s.ranOut = true;
  }
  // Text still in the stdio buffer has to reach the redirected stream before the capture is read
  // back.
  std::fflush(stdout);
  s.out = testing::internal::GetCapturedStdout();
  close(fds[0]);
  // Console input goes back to descriptor 0, since the number of the closed pipe may be given to
  // the next file that is opened.
  ConsoleSetInput(0);
  return s;
}

// A macro, so that a failure is reported at the line of the test using it; the do-while makes it a
// single statement. The argument is evaluated twice, so pass a variable and not a call to Drive.
#define EXPECT_READ_ALL(s)      \
  do {                          \
    EXPECT_FALSE((s).ranOut);   \
    EXPECT_FALSE((s).leftover); \
  } while (0)

// The lines of a text that are memory view rows, by their address.
std::vector<std::string> DumpRowHeads(const std::string& out) {
  std::vector<std::string> heads;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t nl = out.find('\n', pos);
    if (nl == std::string::npos) nl = out.size();
    // A row is told by its length alone: 4 address digits, a space, 16 times 3 characters of hex
    // and 16 of text make 69. The line marking the end of the code has 34 and is passed over. A
    // change to the row layout must change this number too.
    if (nl - pos == 69) heads.push_back(out.substr(pos, 4));
    pos = nl + 1;
  }
  return heads;
}

// Holds one loaded image at a time in the program's globals. Table-driven tests call Load and
// TearDown once per case, and GoogleTest calls TearDown again after the test body, so releasing
// and closing must be harmless when nothing is loaded.
class CommandsTest : public ::testing::Test {
 protected:
  // Loads code at origin and lays out the areas as a fresh analysis has them.
  void Load(std::int32_t origin, const Bytes& bytes) {
    std::string path = dir_.file("code.bin");
    WriteBytes(path, bytes);
    // An ASSERT in a helper leaves only the helper: after a failed open the test body still goes
    // on, with no areas laid out. The file must be open before LayOutAnalysis, which is given just
    // the origin. Afterwards there is one vacuum area, for example 4000h to 400Fh for 16 bytes at
    // 4000h.
    ASSERT_TRUE(infile.open(path.c_str()));
    LayOutAnalysis(origin);
  }

  void TearDown() override {
    ReleaseAnalysis();
    infile.close();
  }

  TempDir dir_;
};

// Brings the program-wide run counter to a multiple of four: calls until a
// run starts a new line, then three more.
void AlignRunCounter() {
  // Four calls are enough to meet a line start, as one run in four begins with a newline. That run
  // leaves the counter one past a multiple of four, and the three after it bring it to the next
  // multiple, so the test's first run starts a line. Each call is captured by itself because only
  // its first character matters.
  for (int k = 0; k < 4; ++k) {
    testing::internal::CaptureStdout();
    DispParsedArea(0, 0);
    if (testing::internal::GetCapturedStdout()[0] == '\n') break;
  }
  testing::internal::CaptureStdout();
  for (int k = 0; k < 3; ++k) DispParsedArea(0, 0);
  testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------- replies

// The 16-bit address reply that the memory view, the sampler and the search
// share: its value, or its line for a reply it refuses.
TEST(AddressReply, SixteenBitsOrTheCallersLine) {
  // keep is the value to fall back on when the reply is no number: with 1234h given, "q" returns
  // 1234h and prints nothing. It does not excuse a number that is too large, so "10000" with the
  // same keep is still refused.
  struct Case {
    const char* reply;
    std::optional<std::uint16_t> keep;
    std::optional<std::uint16_t> value;
    const char* out;
  };
  const Case cases[] = {
      {"0", std::nullopt, 0x0000, ""},
      {"ffff", std::nullopt, 0xFFFF, ""},
      {"0xC0C0", std::nullopt, 0xC0C0, ""},
      {"10000", std::nullopt, std::nullopt, "too large\n"},
      {"100000000", std::nullopt, std::nullopt, "too large\n"},
      {"10000", 0x1234, std::nullopt, "too large\n"},
      {"q", std::nullopt, std::nullopt, "Not a hexadecimal number.\n"},
      {"q", 0x1234, 0x1234, ""},
      {"C000", 0x1234, 0xC000, ""},
  };
  // The large replies test two widths: 10000h needs 17 bits and 100000000h needs 33, so the second
  // would turn into 0 if it were cut to 32 bits before the range test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::optional<std::uint16_t> got;
    Session s = Drive(std::string(c.reply) + "\n", [&] { got = ReadAddress16Reply("too large\n", c.keep); });
    EXPECT_READ_ALL(s);
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(s.out, c.out);
  }
}

// ---------------------------------------------------------------- P command

TEST_F(CommandsTest, ProgramAddressIsTestedAgainstTheCode) {
  struct Case {
    const char* reply;
    const char* message;  // null when the address is parsed
  };
  // 4010h and 3FFFh lie one byte outside either end of the code. 80000000h and FFFFFFFFh would be
  // negative as signed 32-bit numbers, and 123456789h does not fit 32 bits at all; all of them
  // must get the range message and not wrap into the code.
  const Case cases[] = {
      {"400F", nullptr},  // gEndOfCode itself
      {"4000", nullptr},
      {"4010", "VQ address out of program range.\n"},
      {"3FFF", "VQ address out of program range.\n"},
      {"80000000", "VQ address out of program range.\n"},
      {"FFFFFFFF", "VQ address out of program range.\n"},
      {"123456789", "VQ address out of program range.\n"},
      {"xyz", "Not a hexadecimal number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Fifteen NOPs and a RET at 400Fh: a run started at any address in the image ends at 400Fh, so
    // the expected end is the same for both accepted replies.
    Bytes code(16, 0x00);
    code[15] = 0xC9;
    Load(0x4000, code);
    Session s = Drive(std::string("p") + c.reply + "\n", ParseVQ);
    EXPECT_READ_ALL(s);
    if (c.message) {
      EXPECT_EQ(s.out, std::string(kParseMenu) + kAskProgram + c.message);
      EXPECT_EQ(Areas(), (std::vector<Span>{{0x4000, 0x400F, vacuum}}));
      EXPECT_TRUE(LabelAddrs().empty());
    } else {
      unsigned a = std::stoul(c.reply, nullptr, 16);
      char run[20];
      std::snprintf(run, sizeof run, "[%04Xh-400Fh]", a);
      EXPECT_NE(s.out.find(run), std::string::npos) << s.out;
      // Only the last area is compared, because a start at 400Fh leaves a vacuum area in front of
      // the run while a start at 4000h leaves none.
      EXPECT_EQ(Areas().back(), (Span{a, 0x400F, program}));
      EXPECT_EQ(LabelAddrs(), std::vector<unsigned>{a});
    }
    TearDown();
  }
}

TEST_F(CommandsTest, RunsAreDroppedOnceClassifiedAndFollowedThroughCalls) {
  // 7000: CALL 7010; CALL 7011; RET ... 7010: RET; 7011: RET
  Bytes code(0x12, 0x00);
  const Bytes head = {0xCD, 0x10, 0x70, 0xCD, 0x11, 0x70, 0xC9};
  std::copy(head.begin(), head.end(), code.begin());
  code[0x10] = 0xC9;
  code[0x11] = 0xC9;
  Load(0x7000, code);
  // The first run pushes 7010h and then 7011h, so 7011h is parsed before 7010h. The two one-byte
  // runs touch and end up as a single program area, while the bytes at 7007h to 700Fh, which no
  // instruction reaches, stay vacuum.
  Session first = Drive("P7000\n", ParseVQ);
  EXPECT_READ_ALL(first);
  // The last target pushed is parsed first.
  std::size_t a = first.out.find("[7000h-7006h]"), b = first.out.find("[7011h-7011h]"),
              c = first.out.find("[7010h-7010h]");
  // Checking c alone is enough. npos is the largest size_t, so if the first or second run were
  // missing, one of the two comparisons below would fail.
  ASSERT_NE(c, std::string::npos) << first.out;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(Areas(), (std::vector<Span>{{0x7000, 0x7006, program}, {0x7007, 0x700F, vacuum},
                                        {0x7010, 0x7011, program}}));
  EXPECT_EQ(LabelAddrs(), (std::vector<unsigned>{0x7000, 0x7010, 0x7011}));
  EXPECT_TRUE(gParseAddress.empty());

  // A second time nothing is new, and that is said.
  Session again = Drive("P7000\n", ParseVQ);
  EXPECT_EQ(again.out, std::string(kParseMenu) + kAskProgram +
                           "Nothing new to parse: 7000h lies in code already parsed.\n");
}

TEST_F(CommandsTest, ParsingInsideADataAreaWarnsAndClassifies) {
  Load(0x5000, Bytes{0x00, 0xC9, 0x00, 0x00});
  // The data area covers exactly the bytes of the coming run, NOP and RET. After the warning the
  // run replaces it entirely and no data area is left over.
  InsertArea(&gAreas, 0x5000, 0x5001, data);
  Session s = Drive("P5000\n", ParseVQ);
  EXPECT_READ_ALL(s);
  EXPECT_NE(s.out.find("Warning: parsing code inside data area!\n"), std::string::npos) << s.out;
  EXPECT_EQ(Areas(), (std::vector<Span>{{0x5000, 0x5001, program}, {0x5002, 0x5003, vacuum}}));
}

// A run that ends with an instruction straddling the end of the code is
// entered only up to gEndOfCode, and shown so.
TEST_F(CommandsTest, StraddlingRunIsCutAtTheEndOfTheCode) {
  struct Case {
    Bytes code;
    const char* reply;
    Span run;
  };
  // In the first case the JP opcode sits at 4001h, the last byte, with its operand at 4002h and
  // 4003h. The run must show and enter 4001h to 4001h, since an area reaching 4003h would lie
  // outside the code.
  const Case cases[] = {
      {{0x00, 0xC3}, "4001", {0x4001, 0x4001, program}},        // JP nn, operand past the end
      {{0x00, 0xC3}, "4000", {0x4000, 0x4001, program}},
      {{0x00, 0x00, 0x18}, "4000", {0x4000, 0x4002, program}},  // JR e
      {{0x00, 0xED}, "4000", {0x4000, 0x4001, program}},        // ED FF: unknown, starts inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Load(0x4000, c.code);
    Session s = Drive(std::string("P") + c.reply + "\n", ParseVQ);
    EXPECT_READ_ALL(s);
    char run[20];
    std::snprintf(run, sizeof run, "[%04Xh-%04Xh]", c.run.start, c.run.end);
    EXPECT_NE(s.out.find(run), std::string::npos) << s.out;
    std::vector<Span> spans = Areas();
    EXPECT_EQ(spans.back(), c.run);
    EXPECT_EQ(spans.back().end, static_cast<unsigned>(gEndOfCode));
    TearDown();
  }
}

TEST_F(CommandsTest, JpTableFollowsEachEntryUntilTheFirstOtherByte) {
  // 8000: JP 800A; JP 800B; JP 800C; RET; then the three targets: RET each.
  Load(0x8000, Bytes{0xC3, 0x0A, 0x80, 0xC3, 0x0B, 0x80, 0xC3, 0x0C, 0x80, 0xC9, 0xC9, 0xC9, 0xC9});
  Session s = Drive("j8000\n", ParseVQ);
  EXPECT_READ_ALL(s);
  // Each search starts where the previous match was found, so the runs must appear in this order:
  // an entry, then its target, then the next entry. All three entries first and the targets
  // afterwards would fail.
  std::size_t at = 0;
  for (const char* run : {"[8000h-8002h]", "[800Ah-800Ah]", "[8003h-8005h]", "[800Bh-800Bh]",
                          "[8006h-8008h]", "[800Ch-800Ch]"}) {
    std::size_t found = s.out.find(run, at);
    ASSERT_NE(found, std::string::npos) << run << " in " << s.out;
    at = found;
  }
  for (std::uint16_t entry : {0x8000, 0x8003, 0x8006}) {
    const Label* l = FindLabel(entry);
    ASSERT_NE(l, nullptr) << entry;
    EXPECT_EQ(l->local, true_);
  }
  // The RET at 8009h is the byte that ends the table. It gets no label and its area stays vacuum,
  // although it lies right between the last entry and the first target.
  EXPECT_EQ(FindLabel(0x8009), nullptr);
  EXPECT_EQ(Areas(), (std::vector<Span>{{0x8000, 0x8008, program}, {0x8009, 0x8009, vacuum},
                                        {0x800A, 0x800C, program}}));
}

TEST_F(CommandsTest, JpTableRefusalsAndNonJpStart) {
  struct Case {
    const char* reply;
    const char* tail;
  };
  // The image ends at 8003h, so 8004h is the first address outside it. 8001h is inside but holds
  // an operand byte, which is reported as nothing to parse and not as a range error.
  const Case cases[] = {
      {"8001", "Nothing new to parse: no JP instruction at 8001h.\n"},  // byte 0Ah: nothing done
      {"8004", "JP vector table out of program range.\n"},
      {"7FFF", "JP vector table out of program range.\n"},
      {"100000000", "JP vector table out of program range.\n"},
      {"--", "Not a hexadecimal number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Load(0x8000, Bytes{0xC3, 0x0A, 0x80, 0xC9});
    Session s = Drive(std::string("J") + c.reply + "\n", ParseVQ);
    EXPECT_READ_ALL(s);
    EXPECT_EQ(s.out, std::string(kParseMenu) + kAskJpTable + c.tail);
    EXPECT_TRUE(LabelAddrs().empty());
    TearDown();
  }
}

// A code file of C3h bytes filling the address space from 0: the walk ends
// with the entry at FFFFh, whose operand wraps to 0000h.
TEST_F(CommandsTest, JpTableOverTheWholeAddressSpaceEnds) {
  Load(0x0000, Bytes(0x10000, 0xC3));
  Session s = Drive("J0\n", ParseVQ);
  EXPECT_READ_ALL(s);
  EXPECT_NE(s.out.find("[FFFFh-FFFFh]"), std::string::npos);
  EXPECT_EQ(Areas(), (std::vector<Span>{{0x0000, 0xFFFF, program}}));
  // Entries start at 0000h, 0003h and so on up to FFFFh, which is 65535 / 3 + 1 = 21846 labels.
  // Every operand reads C3C3h, and 50115 is a multiple of 3, so the jump target is itself one of
  // the entries and adds no label.
  EXPECT_EQ(LabelAddrs().size(), 0x10000u / 3 + 1);
}

TEST_F(CommandsTest, AddressTableEntriesAreParsedAndTheTableClassified) {
  // Entries are read low byte first: 04 60 gives 6004h. The number of entries is the length
  // divided by two, rounded down, so 6000h to 6002h yields one and a single byte yields none. The
  // whole range given is still classified as a table, and its start is recorded as a data
  // reference.
  struct Case {
    const char* start;
    const char* end;
    std::vector<unsigned> labels;
    std::vector<Span> areas;
  };
  // 6000: DEFW 6004, 6005; 6004: RET; 6005: RET; 6006: RET
  const Case cases[] = {
      {"6000", "6003", {0x6004, 0x6005},
       {{0x6000, 0x6003, addrtable}, {0x6004, 0x6005, program}, {0x6006, 0x6006, vacuum}}},
      {"6000", "6002", {0x6004},  // the odd last byte holds no entry
       {{0x6000, 0x6002, addrtable}, {0x6003, 0x6003, vacuum}, {0x6004, 0x6004, program},
        {0x6005, 0x6006, vacuum}}},
      {"6000", "6000", {}, {{0x6000, 0x6000, addrtable}, {0x6001, 0x6006, vacuum}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end);
    Load(0x6000, Bytes{0x04, 0x60, 0x05, 0x60, 0xC9, 0xC9, 0xC9});
    Session s = Drive(std::string("A") + c.start + "\n" + c.end + "\n", ParseVQ);
    EXPECT_READ_ALL(s);
    // rfind with position 0 can match only at the very beginning, so this tests for a prefix. The
    // rest of the output, the runs, depends on the case and on the run counter.
    EXPECT_EQ(s.out.rfind(std::string(kParseMenu) + kAskTable, 0), 0u) << s.out;
    EXPECT_EQ(LabelAddrs(), c.labels);
    EXPECT_EQ(DataAddrs(), std::vector<unsigned>{0x6000});
    EXPECT_EQ(Areas(), c.areas);
    TearDown();
  }
}

TEST_F(CommandsTest, AddressTableEntryOutsideTheCodeIsRecordedNotParsed) {
  // The table's one entry, 0038h, lies outside the three bytes at 6000h. It gets a label marked as
  // not local, so the reference is kept although there is nothing to parse there; the table itself
  // is classified as usual.
  Load(0x6000, Bytes{0x38, 0x00, 0xC9});
  Session s = Drive("A6000\n6001\n", ParseVQ);
  EXPECT_READ_ALL(s);
  EXPECT_EQ(s.out, std::string(kParseMenu) + kAskTable +
                       "Nothing new to parse: no entry leads to new code.\n");
  const Label* l = FindLabel(0x0038);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->local, false_);
  EXPECT_EQ(Areas(), (std::vector<Span>{{0x6000, 0x6001, addrtable}, {0x6002, 0x6002, vacuum}}));
}

TEST_F(CommandsTest, AddressTableLeavingTheCodeOrReversedIsRefused) {
  struct Case {
    const char* script;
    const char* output;
  };
  // An address out of range is judged only after both replies are in, so even a start of 5FFFh is
  // followed by the second prompt. A start that is no number at all ends the command at once, as
  // the last check of this test shows.
  const std::string both = std::string(kParseMenu) + kAskTable;
  const Case cases[] = {
      {"A5FFF\n6003\n", "Lookup table out of program range.\n"},
      {"A6000\n6007\n", "Lookup table out of program range.\n"},
      {"A6005\n5000\n", "Lookup table out of program range.\n"},  // range test first
      {"A6003\n6000\n", "Illegal range.\n"},
      {"A6000\n100000000\n", "Lookup table out of program range.\n"},
      {"A6000\nnope\n", "Not a hexadecimal number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Load(0x6000, Bytes{0x04, 0x60, 0x05, 0x60, 0xC9, 0xC9, 0xC9});
    Session s = Drive(c.script, ParseVQ);
    EXPECT_READ_ALL(s);
    EXPECT_EQ(s.out, both + c.output);
    EXPECT_TRUE(LabelAddrs().empty());
    EXPECT_TRUE(DataAddrs().empty());
    EXPECT_EQ(Areas(), (std::vector<Span>{{0x6000, 0x6006, vacuum}}));
    TearDown();
  }
  Load(0x6000, Bytes{0xC9});
  Session s = Drive("Azz\n", ParseVQ);  // no second prompt after a bad first reply
  EXPECT_READ_ALL(s);
  EXPECT_EQ(s.out, std::string(kParseMenu) + "Enter start address of lookup table: Not a hexadecimal number.\n");
}

TEST_F(CommandsTest, OtherParseKeyReturnsSilently) {
  Load(0x6000, Bytes{0xC9});
  // The menu takes a single key without Enter: the script has no newline, and the command must
  // neither wait for one nor print anything after the menu.
  Session s = Drive("x", ParseVQ);
  EXPECT_READ_ALL(s);
  EXPECT_EQ(s.out, kParseMenu);
}

TEST_F(CommandsTest, FifthRunBeginsANewLineAcrossParseCommands) {
  Bytes code(0x31, 0x00);
  const Bytes first = {0xCD, 0x10, 0x70, 0xCD, 0x11, 0x70, 0xC9};
  // The image holds two separate programs: 7000h with two calls gives three runs, 7020h with one
  // call gives two. The fifth run overall thus falls inside the second command.
  const Bytes second = {0xCD, 0x30, 0x70, 0xC9};
  std::copy(first.begin(), first.end(), code.begin());
  std::copy(second.begin(), second.end(), code.begin() + 0x20);
  code[0x10] = code[0x11] = code[0x30] = 0xC9;
  Load(0x7000, code);
  // Earlier tests leave the counter at some unknown value, and the exact separators expected below
  // depend on it. This must come before the first parse.
  AlignRunCounter();
  Session a = Drive("P7000\n", ParseVQ);
  Session b = Drive("P7020\n", ParseVQ);
  // The separator is printed in front of a run. The second command's first run is the fourth
  // overall and gets a tab; the next is the fifth and gets the newline, so a new command does not
  // restart the count.
  EXPECT_EQ(a.out, std::string(kParseMenu) + kAskProgram + "\n[7000h-7006h]\t[7011h-7011h]\t[7010h-7010h]");
  EXPECT_EQ(b.out, std::string(kParseMenu) + kAskProgram + "\t[7020h-7023h]\n[7030h-7030h]");
}

TEST_F(CommandsTest, DebugTraceWritesEachRunToTheLog) {
  Load(0x7000, Bytes{0x00, 0xC9});
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  debug = true_;
  logfile = log;
  Drive("P7000\n", ParseVQ);
  // The globals are restored before anything is checked, so a failure here cannot leave later
  // tests tracing into a closed file.
  debug = false_;
  logfile = nullptr;
  // Besides going back to the start, the rewind is what allows reading from a stream that was last
  // written to.
  std::rewind(log);
  std::string text;
  for (int ch = std::fgetc(log); ch != EOF; ch = std::fgetc(log)) text.push_back(static_cast<char>(ch));
  std::fclose(log);
  EXPECT_NE(text.find("<7000h-7001h>\t"), std::string::npos) << text;
}

// ---------------------------------------------------------------- S command

TEST_F(CommandsTest, SamplerAddressTest) {
  struct Case {
    const char* reply;
    const char* tail;  // after the prompt; null when a page is listed
  };
  // A reply above FFFFh is refused right after the prompt. One that fits 16 bits but misses the
  // code, such as C010h, is refused only after the line about ESC has been printed.
  const Case cases[] = {
      {"C00F", nullptr},
      {"C010", "Press <ESC> to stop\nVQ address out of program range.\n"},
      {"BFFF", "Press <ESC> to stop\nVQ address out of program range.\n"},
      {"10000", "Address out of range (0000h-FFFFh).\n"},
      {"100000000", "Address out of range (0000h-FFFFh).\n"},
      {"q", "Not a hexadecimal number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Load(0xC000, Bytes(16, 0x00));
    // ESC is supplied only where a page is listed. A refusal must return without asking for a key,
    // and an extra ESC would show up as leftover input.
    Session s = Drive(std::string(c.reply) + "\n" + (c.tail ? "" : kEsc), SampleVQ);
    EXPECT_READ_ALL(s);
    if (c.tail) {
      EXPECT_EQ(s.out, std::string(kAskSample) + c.tail);
    } else {
      std::string head = std::string(kAskSample) + "Press <ESC> to stop\n" + "C00F\t";
      EXPECT_EQ(s.out.rfind(head, 0), 0u) << s.out;
    }
    TearDown();
  }
}

// Pages of sixteen one-byte instructions, each line headed by its address;
// any key but ESC shows the next page, and the listing wraps at FFFFh. One
// line marks the end of the code after its last instruction.
TEST_F(CommandsTest, SamplerPagesOnUntilEsc) {
  Load(0xFFF0, Bytes(16, 0x00));
  // The listing shows one page at once and one more for each of x and X, so three pages of 16
  // lines, the 48 counted below, before ESC ends it.
  Session s = Drive("FFF8\nxX" + kEsc, SampleVQ);
  EXPECT_READ_ALL(s);
  std::string expected = std::string(kAskSample) + "Press <ESC> to stop\n";
  std::vector<std::string> heads;
  std::size_t pos = expected.size();
  ASSERT_EQ(s.out.rfind(expected, 0), 0u);
  const std::string endLine = "---- end of the code at FFFFh ----\n";
  ASSERT_NE(s.out.find("FFFF\tNOP\n" + endLine + "0000\t"), std::string::npos) << s.out;
  // First and last occurrence being the same position proves the line is printed exactly once,
  // although the listing runs on for 40 addresses beyond the end of the code.
  ASSERT_EQ(s.out.find(endLine), s.out.rfind(endLine));
  while (pos < s.out.size()) {
    std::size_t nl = s.out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    if (s.out.compare(pos, endLine.size(), endLine) != 0) heads.push_back(s.out.substr(pos, 5));
    pos = nl + 1;
  }
  ASSERT_EQ(heads.size(), 48u);
  for (unsigned k = 0; k < heads.size(); ++k) {
    char head[8];
    // The mask follows the wrap: k = 7 gives FFFFh and k = 8 gives 0000h. Bytes outside the image
    // read FFh, a one-byte instruction, so the addresses go on in steps of one there as well.
    std::snprintf(head, sizeof head, "%04X\t", (0xFFF8 + k) & 0xFFFF);
    EXPECT_EQ(heads[k], head);
  }
}

// ---------------------------------------------------------------- M view

TEST_F(CommandsTest, MemoryViewLineLayout) {
  Bytes code(0x80, 0x00);
  const Bytes row = {0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xFF, 0x61};
  std::copy(row.begin(), row.end(), code.begin());
  Load(0x1000, code);
  Session s = Drive(kEsc, [] { SampleMemory(0x1000); });
  EXPECT_READ_ALL(s);
  // The text column shows 20h to 7Fh as they are, 7Fh included, and a dot for the rest: 1Fh, 80h
  // and FFh here. The hex escape ends at the dot after it, which is no hex digit; a letter from A
  // to F there would be taken into the escape.
  std::string expected = "\n1000 1F 20 41 7E 7F 80 FF 61 00 00 00 00 00 00 00 00 . A~\x7F..a........\n";
  for (unsigned r = 1; r < 8; ++r) {
    char line[8];
    std::snprintf(line, sizeof line, "%04X ", 0x1000 + 16 * r);
    expected += line;
    for (int k = 0; k < 16; ++k) expected += "00 ";
    expected += "................\n";
  }
  EXPECT_EQ(s.out, expected + "---- end of the code at 107Fh ----\n\n");
}

TEST_F(CommandsTest, MemoryViewWrapsAtTheTopOfTheAddressSpace) {
  Load(0x0000, Bytes{'0', '1', '2', '3', '4', '5', '6', '7'});
  Session s = Drive(kEsc, [] { SampleMemory(0xFFF8); });
  EXPECT_READ_ALL(s);
  // 107 characters are the opening newline, one row of 70 with its newline, the marker of 35 with
  // its newline, and the first digit of the next row. The marker comes right after the row holding
  // 0007h, in the middle of the page, and does not take the place of a row.
  EXPECT_EQ(s.out.substr(0, 107),
            "\nFFF8 FF FF FF FF FF FF FF FF 30 31 32 33 34 35 36 37 ........01234567\n"
            "---- end of the code at 0007h ----\n0");
  EXPECT_EQ(DumpRowHeads(s.out), (std::vector<std::string>{"FFF8", "0008", "0018", "0028", "0038", "0048",
                                                           "0058", "0068"}));
}

TEST_F(CommandsTest, MemoryViewPaging) {
  struct Case {
    unsigned start;
    std::string keys;
    std::vector<std::string> pages;  // the first address of each page shown
  };
  // Q goes back and A goes forward by a page of 80h bytes in either case, modulo 10000h: 0000h
  // less 80h is FF80h, and FFC0h plus 80h is 0040h. Other keys are read but draw nothing, so "xz1
  // " leaves a single page.
  const Case cases[] = {
      {0x0000, "Q" + kEsc, {"0000", "FF80"}},
      {0x0000, "q" + kEsc, {"0000", "FF80"}},
      {0x0000, "aA" + kEsc, {"0000", "0080", "0100"}},
      {0x1234, "xz1 " + kEsc, {"1234"}},
      {0xFFC0, "AQ" + kEsc, {"FFC0", "0040", "FFC0"}},
  };
  Load(0x0000, Bytes(16, 0x00));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    unsigned start = c.start;
    Session s = Drive(c.keys, [start] { SampleMemory(static_cast<std::uint16_t>(start)); });
    EXPECT_READ_ALL(s);
    std::vector<std::string> heads = DumpRowHeads(s.out);
    ASSERT_EQ(heads.size(), 8 * c.pages.size());
    for (std::size_t p = 0; p < c.pages.size(); ++p) EXPECT_EQ(heads[8 * p], c.pages[p]);
    // Each page is a newline and eight rows of 69 characters, and a page
    // that holds the last byte of the code (000Fh) the line that marks it;
    // ESC adds a newline.
    std::size_t marked = 0;
    // The distance from the page start to 000Fh, taken modulo 10000h, tells whether the page
    // contains that byte. For FFC0h it is 4Fh, below 80h, so the page is marked; for FF80h it is
    // 8Fh, so it is not.
    for (const std::string& page : c.pages) marked += ((0x000F - std::stoul(page, nullptr, 16)) & 0xFFFF) < 0x80;
    EXPECT_EQ(s.out.size(), c.pages.size() * (1 + 8 * 70) + marked * 35 + 1);
  }
}

// ---------------------------------------------------------------- F command

// 2000: 3E 01 C9 00 3E 01 00 AA, the AA at gEndOfCode.
const Bytes kSearchCode = {0x3E, 0x01, 0xC9, 0x00, 0x3E, 0x01, 0x00, 0xAA};

TEST_F(CommandsTest, SearchFindsEveryMatchUpToTheEndOfTheCode) {
  struct Case {
    const char* pattern;
    const char* from;
    std::vector<std::string> matches;
  };
  // The search may start below the origin, where bytes read FFh, but no match starts after
  // gEndOfCode. The pattern itself may run past it: AA FF matches at 2007h because the byte after
  // the last one reads FFh.
  const Case cases[] = {
      {"3e01", "2000", {"2000", "2004"}},
      {"3E01", "2000", {"2000", "2004"}},
      {"AA", "2000", {"2007"}},      // at gEndOfCode
      {"aaff", "2000", {"2007"}},    // runs past the end, where bytes read FFh
      {"FF", "1FFF", {"1FFF"}},      // below the origin, before the code
      {"3E01", "2001", {"2004"}},
      {"C900", "0x2000", {"2002"}},
      {"000000000000000000000000000000", "2000", {}},  // 30 digits, 15 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Load(0x2000, kSearchCode);
    std::string keys;
    // Each match opens the memory view, which stays until ESC. One ESC per expected match is
    // exactly enough: a missed match leaves keys unread and an extra one runs out of input.
    for (std::size_t k = 0; k < c.matches.size(); ++k) keys += kEsc;
    Session s = Drive(std::string(c.pattern) + "\n" + c.from + "\n" + keys, FindCode);
    EXPECT_READ_ALL(s);
    std::string from = c.from;
    if (from.rfind("0x", 0) == 0) from = from.substr(2);
    EXPECT_EQ(s.out.rfind(std::string(kAskPattern) + "Searching from " + from + ".", 0), 0u) << s.out;
    std::vector<std::string> heads = DumpRowHeads(s.out), pages;
    // A page has eight rows, so every eighth row head is the start of a page and with it the
    // address of a match.
    for (std::size_t k = 0; k < heads.size(); k += 8) pages.push_back(heads[k]);
    EXPECT_EQ(pages, c.matches);
    std::string last = "\n" + std::to_string(c.matches.size()) + " matches were found.\n";
    EXPECT_EQ(s.out.substr(s.out.size() - last.size()), last);
    TearDown();
  }
}

TEST_F(CommandsTest, SearchOutputAroundEachMatch) {
  Load(0x2000, kSearchCode);
  Session s = Drive("3E01\n1F00\n" + kEsc + kEsc, FindCode);
  EXPECT_READ_ALL(s);
  // One dot per 256 start addresses, the first at the start address.
  const std::string head = std::string(kAskPattern) + "Searching from 1F00..\n\n2000 3E 01 ";
  EXPECT_EQ(s.out.rfind(head, 0), 0u) << s.out;
  EXPECT_NE(s.out.find("\nSearching\n\n2004 3E 01 "), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("\nSearching\n2 matches were found.\n"), std::string::npos) << s.out;
}

TEST_F(CommandsTest, SearchRefusals) {
  struct Case {
    std::string script;
    std::string output;
  };
  const std::string illegal = "Input hex codes (joined):Illegal hex string!\n";
  // 30 digits is the longest pattern taken, so 31 and 32 test the limit with an odd and an even
  // count. The 4000 digits must be read to the end of the line, or the rest would count as
  // leftover. The 0x prefix, allowed in an address, is refused in a pattern. A start of 2008h, one
  // past the code, is no error but finds nothing.
  const Case cases[] = {
      {"3E0\n", illegal},
      {"3G01\n", illegal},
      {"0x3E\n", illegal},
      {std::string(31, '0') + "\n", illegal},
      {std::string(32, '0') + "\n", illegal},
      {std::string(4000, 'A') + "\n", illegal},
      {"3E01\n2008\n", std::string(kAskPattern) + "Searching from 2008\n0 matches were found.\n"},
      {"3E01\n10000\n", std::string(kAskPattern) + "Search address out of range (0000h-FFFFh).\n"},
      {"3E01\n80000000\n", std::string(kAskPattern) + "Search address out of range (0000h-FFFFh).\n"},
      {"3E01\nG\n", std::string(kAskPattern) + "Not a hexadecimal number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    Load(0x2000, kSearchCode);
    Session s = Drive(c.script, FindCode);
    EXPECT_READ_ALL(s);
    EXPECT_EQ(s.out, c.output);
    TearDown();
  }
}

TEST_F(CommandsTest, SearchCountsPast255Matches) {
  // All 256 start addresses from 3000h to 30FFh match the pattern 00. That is one more than a byte
  // can count, so an 8-bit counter would report 0.
  Load(0x3000, Bytes(256, 0x00));
  std::string keys;
  for (int k = 0; k < 256; ++k) keys += kEsc;
  Session s = Drive("00\n3000\n" + keys, FindCode);
  EXPECT_READ_ALL(s);
  EXPECT_EQ(DumpRowHeads(s.out).size(), 256u * 8);
  const std::string last = "\n256 matches were found.\n";
  EXPECT_EQ(s.out.substr(s.out.size() - last.size()), last);
}

TEST_F(CommandsTest, CmpStringComparesCodeWithThePattern) {
  Load(0x2000, kSearchCode);
  struct Case {
    std::int32_t saddr;
    Bytes pattern;
    truefalse result;
  };
  // An empty pattern matches. 12000h is cut to 2000h and so finds the 3Eh there, while 1FFFh lies
  // below the origin and reads FFh.
  const Case cases[] = {
      {0x2000, {}, true_},
      {0x2000, {0x3E, 0x01, 0xC9}, true_},
      {0x2000, {0x3E, 0x01, 0xC8}, false_},
      {0x2007, {0xAA, 0xFF, 0xFF}, true_},
      {0x12000, {0x3E}, true_},  // the low 16 bits address the code
      {0x1FFF, {0x3E}, false_},
  };
  for (const Case& c : cases) {
    // The length is passed as a single byte, so a pattern in this table can have at most 255
    // bytes.
    EXPECT_EQ(CmpString(c.saddr, c.pattern.data(), static_cast<std::uint8_t>(c.pattern.size())), c.result)
        << std::hex << c.saddr;
  }
}

// ---------------------------------------------------------------- D command

TEST_F(CommandsTest, DefineArea) {
  // What is recorded depends on the kind: a program gets a label at its start, a string a data
  // reference at its start, an address table one at its start and one for each pointer, such as
  // 1234h from the bytes 34 12, even outside the code. Data and void areas record nothing. Here an
  // address table of odd length is refused, whereas the parse command accepts one.
  struct Case {
    std::string script;
    std::string prompts;
    std::string message;
    std::vector<unsigned> labels, data;
    std::vector<Span> areas;
  };
  const std::string p = "\nEnter program area start: Enter program area end: ";
  const std::string a =
      "\nEnter start address of data lookup table: Enter end address of data lookup table: ";
  const std::string s = "\nEnter start address of DEFM string: Enter end address of DEFM string: ";
  const std::string d = "\nEnter start address of data area: Enter end address of data area: ";
  const std::string v = "\nEnter start address of void area: Enter end address of void area: ";
  // The expected areas after any refusal: a command that rejects its range must not have split or
  // changed anything before it did so.
  const std::vector<Span> untouched = {{0x0100, 0x010F, vacuum}};
  // 0100: 34 12 78 56, then zeros to 010F.
  const Case cases[] = {
      {"P105\n105\n", p, "", {0x0105}, {},
       {{0x0100, 0x0104, vacuum}, {0x0105, 0x0105, program}, {0x0106, 0x010F, vacuum}}},
      {"p100\n10F\n", p, "", {0x0100}, {}, {{0x0100, 0x010F, program}}},
      {"A100\n103\n", a, "", {}, {0x0100, 0x1234, 0x5678},
       {{0x0100, 0x0103, addrtable}, {0x0104, 0x010F, vacuum}}},
      {"A100\n102\n", a, "Address table cannot fit last pointer.\n", {}, {}, untouched},
      {"A100\n100\n", a, "Address table cannot fit last pointer.\n", {}, {}, untouched},
      {"A0FF\n102\n", a, "Area out of code range.\n", {}, {}, untouched},
      {"S104\n110\n", s, "String out of code range.\n", {}, {}, untouched},
      {"s104\n10F\n", s, "", {}, {0x0104}, {{0x0100, 0x0103, vacuum}, {0x0104, 0x010F, string}}},
      {"P108\n104\n", p, "Illegal range.\n", {}, {}, untouched},
      {"P110\n100\n", p, "Area out of code range.\n", {}, {}, untouched},  // range test first
      {"P100\n100000000\n", p, "Area out of code range.\n", {}, {}, untouched},
      {"P100\nFFFFFFFF\n", p, "Area out of code range.\n", {}, {}, untouched},
      {"P100\n?\n", p, "Not a hexadecimal number.\n", {}, {}, untouched},
      {"D104\n107\n", d, "", {}, {},
       {{0x0100, 0x0103, vacuum}, {0x0104, 0x0107, data}, {0x0108, 0x010F, vacuum}}},
      {"d100\n10F\n", d, "", {}, {}, {{0x0100, 0x010F, data}}},
      {"D108\n110\n", d, "Area out of code range.\n", {}, {}, untouched},
      {"D109\n108\n", d, "Illegal range.\n", {}, {}, untouched},
      {"V104\n107\n", v, "", {}, {},
       {{0x0100, 0x0103, vacuum}, {0x0104, 0x0107, vacuum}, {0x0108, 0x010F, vacuum}}},
      {"V0FF\n104\n", v, "Area out of code range.\n", {}, {}, untouched},
      {"v10F\n100\n", v, "Illegal range.\n", {}, {}, untouched},
      {"X", "", "", {}, {}, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Bytes code = {0x34, 0x12, 0x78, 0x56};
    code.resize(16, 0x00);
    Load(0x0100, code);
    Session out = Drive(c.script, DefineMemory);
    EXPECT_READ_ALL(out);
    EXPECT_EQ(out.out, kDefineMenu + c.prompts + c.message);
    EXPECT_EQ(LabelAddrs(), c.labels);
    EXPECT_EQ(DataAddrs(), c.data);
    EXPECT_EQ(Areas(), c.areas);
    // Defining a program area only classifies it. Its start is not queued for parsing, so no code
    // is followed from it.
    EXPECT_TRUE(gParseAddress.empty());
    TearDown();
  }
  // Void returns a classified range to void and leaves every reference.
  Load(0x0100, Bytes(16, 0x00));
  Drive("A100\n103\n", DefineMemory);
  Drive("P104\n10F\n", DefineMemory);
  // The range cuts into both neighbours: the table keeps 0100h and 0101h, the program keeps 0108h
  // to 010Fh, and the middle becomes one vacuum area.
  Session back = Drive("V102\n107\n", DefineMemory);
  EXPECT_READ_ALL(back);
  EXPECT_EQ(back.out, kDefineMenu + v);
  EXPECT_EQ(Areas(), (std::vector<Span>{{0x0100, 0x0101, addrtable}, {0x0102, 0x0107, vacuum},
                                        {0x0108, 0x010F, program}}));
  // 0104h now lies in a void area and keeps its label all the same.
  EXPECT_EQ(LabelAddrs(), std::vector<unsigned>{0x0104});
  // The image is all zeros, so both pointers of the table read 0000h. They share a single
  // reference, which stands beside the one for the table's start.
  EXPECT_EQ(DataAddrs(), (std::vector<unsigned>{0x0000, 0x0100}));
  TearDown();

  Load(0x0100, Bytes(16, 0x00));
  Session out = Drive("Sz\n", DefineMemory);  // no second prompt after a bad first reply
  EXPECT_READ_ALL(out);
  EXPECT_EQ(out.out, std::string(kDefineMenu) + "\nEnter start address of DEFM string: Not a hexadecimal number.\n");
}

}  // namespace
