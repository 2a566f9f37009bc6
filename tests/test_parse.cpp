// The flow parser.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "main/lifecycle.h"
#include "parse/parse.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A copy of what the tests compare in a stored code reference, so that expected lists can be
// written as plain values and outlive the tree.
struct LabelSeen {
  std::uint16_t addr;
  // True when the target lies inside the loaded code. With two bytes at 4000h, a jump to 4000h is
  // local and one to 4002h, just past the end, is not.
  truefalse local;
  bool operator==(const LabelSeen& o) const { return addr == o.addr && local == o.local; }
};
// The same kind of copy for a data reference, whose flag has another meaning than a label's.
struct DataSeen {
  std::uint16_t addr;
  // False after the first operand that names the address, true once a second one does: LD HL,8000h
  // followed by LD (8000h),HL gives true.
  truefalse referenced;
  bool operator==(const DataSeen& o) const {
    return addr == o.addr && referenced == o.referenced;
  }
};
// Lets a failed comparison print addresses in hex instead of raw bytes. It stands in the namespace
// of the type because googletest finds it through the argument's type.
std::ostream& operator<<(std::ostream& os, const LabelSeen& s) {
  return os << std::hex << s.addr << (s.local ? " local" : " external");
}
std::ostream& operator<<(std::ostream& os, const DataSeen& s) {
  return os << std::hex << s.addr << (s.referenced ? " referenced" : " once");
}

// The visitors handed to inorder capture nothing, so they reach the vector to fill through these
// pointers. Each points at a local vector and is set anew before every walk.
std::vector<LabelSeen>* gLabelsSeen = nullptr;
std::vector<DataSeen>* gDataSeen = nullptr;

// The in-order walk gives the labels by ascending address, whatever order the parser met them in,
// so expected lists must be in that order too.
std::vector<LabelSeen> Labels() {
  std::vector<LabelSeen> seen;
  gLabelsSeen = &seen;
  inorder(gLabelRef, [](void* r) {
    const Label* l = static_cast<const Label*>(r);
    // A label counts as referenced from its first reference on, unlike a data reference. Checking
    // it here covers every test that reads the labels.
    EXPECT_EQ(l->referenced, true_);
    gLabelsSeen->push_back({l->addr, l->local});
  });
  return seen;
}

// Gives the data references by ascending address as well; here the flag is returned, because its
// value differs from case to case.
std::vector<DataSeen> DataRefs() {
  std::vector<DataSeen> seen;
  gDataSeen = &seen;
  inorder(gDataRef, [](void* r) {
    const Data* d = static_cast<const Data*>(r);
    gDataSeen->push_back({d->addr, d->referenced});
  });
  return seen;
}

// The parse stack from its top down, left in place.
std::vector<std::uint16_t> Pending() {
  return {gParseAddress.rbegin(), gParseAddress.rend()};
}

// The groups come in the order of their numbers in files, not in the order of the calls that
// marked them, so expected lists follow the enumeration.
std::vector<files> GroupsMarked() {
  std::vector<files> marked;
  for (int g = 0; g < kIncludeGroups; ++g) {
    if (gIncludeList[g]) marked.push_back(static_cast<files>(g));
  }
  return marked;
}

std::string Hex(const Bytes& code) {
  std::string s;
  // Room for two digits, the blank and the closing zero.
  char buf[4];
  for (std::uint8_t b : code) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s;
}

// n NOPs, then tail.
Bytes Nops(std::size_t n, std::initializer_list<std::uint8_t> tail) {
  Bytes code(n, 0x00);
  code.insert(code.end(), tail);
  return code;
}

// The whole console text of a run is compared, so the line breaks before and after the message
// count. Messages of one run are joined by simple concatenation.
std::string Error(unsigned addr) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\nError: Unknown instruction at %04X\n", addr);
  return buf;
}
std::string Warning(unsigned addr) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\nWarning: Undocumented instruction at %04X\n", addr);
  return buf;
}

// The parser works on global state: the open file, the code image, the reference trees, the parse
// stack and the marked groups. A test calls Load, then Parse, reads the results, and calls Reset
// before it loads again.
class ParseTest : public ::testing::Test {
 protected:
  // Table tests reset after each case, so this is often a second Reset in a row, which must do no
  // harm. It matters for a test that loads once, or one that an ASSERT has ended midway.
  void TearDown() override { Reset(); }

  // Loads code at origin as the program does: the file is the code image,
  // laid out as a fresh analysis has it.
  static void Load(std::uint16_t origin, const Bytes& code) {
    std::string path = testing::TempDir() + "corvane_parse_XXXXXX";
    // mkstemp writes the final name over the six X, so it needs a writable, zero-terminated copy
    // of the path.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    // A failed ASSERT returns from Load only; the calling test still goes on to its own checks.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, code.data(), code.size()), static_cast<ssize_t>(code.size()));
    close(fd);
    ASSERT_TRUE(infile.open(name.data()));
    unlink(name.data());  // the open file stays readable
    // It is given only the origin, so the code must already be open in infile.
    LayOutAnalysis(origin);
  }

  // What the next case reads must be its own: references, pending addresses and group marks left
  // here would show up in its results.
  static void Reset() {
    ReleaseAnalysis();
    infile.close();
  }

  // Parses from start and gives the run's last address and the console text.
  static std::pair<std::uint16_t, std::string> Parse(std::int32_t start) {
    testing::internal::CaptureStdout();
    // The result is kept in a variable so that the parse is over before the captured text is
    // fetched, which also gives the console back.
    std::uint16_t last = ParseArea(start);
    return {last, testing::internal::GetCapturedStdout()};
  }
};

// Where a run ends, and what it says on the way.
TEST_F(ParseTest, RunsEndWhereTheyShould) {
  struct Case {
    const char* what;
    Bytes code;  // at 4000h
    std::int32_t start;
    // The last byte of the instruction that ended the run, or the first byte of an unknown one.
    std::uint16_t last;
    std::string output;
  };
  // Many operands are C9h, the code of RET, so that a length taken too short ends the run early
  // and shows in last. For DD 34 C9 C9 the displacement is at 4002h and the real RET at 4003h; a
  // parser that missed the displacement would stop at 4002h. Codes 22h, and 09h after 0Ch, lie one
  // above OS_BYE and DC_BYE and must not be taken for them.
  const Case cases[] = {
      {"RET at the start", {0xC9, 0x00}, 0x4000, 0x4000, ""},
      {"start past the end", {0x00, 0x00}, 0x4005, 0x4001, ""},
      {"NOP to the end", {0x00, 0x00, 0x00}, 0x4000, 0x4002, ""},
      {"JP (HL)", {0xE9, 0x00}, 0x4000, 0x4000, ""},
      {"RETN", {0xED, 0x45, 0x00}, 0x4000, 0x4001, ""},
      {"RETI", {0xED, 0x4D, 0x00}, 0x4000, 0x4001, ""},
      {"JP (IX)", {0xDD, 0xE9, 0x00}, 0x4000, 0x4001, ""},
      {"JP (IY)", {0xFD, 0xE9, 0x00}, 0x4000, 0x4001, ""},
      {"JR e", {0x18, 0x00, 0x00}, 0x4000, 0x4001, ""},
      {"JP nn at its third byte", {0xC3, 0x00, 0x40, 0x00}, 0x4000, 0x4002, ""},
      {"OS_BYE", {0xE7, 0x21, 0x00}, 0x4000, 0x4001, ""},
      {"DC_BYE", {0xE7, 0x0C, 0x08, 0x00}, 0x4000, 0x4002, ""},
      {"conditional returns, HALT, restarts, calls and jumps go on",
       {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8, 0x76, 0xC7, 0xCF, 0xD7, 0xEF, 0xF7,
        0xFF, 0xCD, 0x00, 0x40, 0xC4, 0x00, 0x40, 0xC2, 0x00, 0x40, 0x10, 0x00, 0xC9},
       0x4000, 0x401A, ""},
      {"OS_EXIT goes on", {0xE7, 0x06, 0xF6, 0xC9}, 0x4000, 0x4003, ""},
      {"a code taking OS_BYE's row goes on", {0xE7, 0x22, 0xC9}, 0x4000, 0x4002, ""},
      {"a code taking DC_BYE's row goes on", {0xE7, 0x0C, 0x09, 0xC9}, 0x4000, 0x4003, ""},
      {"a call code is not an instruction", {0xE7, 0xC9, 0xC9}, 0x4000, 0x4002, ""},
      {"FPP skips its code unread", {0xDF, 0xC9, 0xC9}, 0x4000, 0x4002, ""},
      {"CB page, SLL silent", {0xCB, 0xC9, 0xCB, 0x30, 0xC9}, 0x4000, 0x4004, ""},
      {"IN F,(C) silent", {0xED, 0x70, 0xC9}, 0x4000, 0x4002, ""},
      {"ED 63h is four bytes", {0xED, 0x63, 0xC9, 0xC9, 0xC9}, 0x4000, 0x4004, ""},
      {"ED 6Bh is four bytes", {0xED, 0x6B, 0xC9, 0xC9, 0xC9}, 0x4000, 0x4004, ""},
      {"index displacement", {0xDD, 0x34, 0xC9, 0xC9}, 0x4000, 0x4003, ""},
      {"index displacement and immediate", {0xFD, 0x36, 0xC9, 0xC9, 0xC9}, 0x4000, 0x4004, ""},
      {"DD CB d 06h silent", {0xDD, 0xCB, 0xC9, 0x06, 0xC9}, 0x4000, 0x4004, ""},
      {"DD 24h warns", {0xDD, 0x24, 0xC9}, 0x4000, 0x4002, Warning(0x4000)},
      {"DD 26h nn warns and skips nn", {0xDD, 0x26, 0xC9, 0xC9}, 0x4000, 0x4003, Warning(0x4000)},
      {"FD CB d 36h warns", {0xFD, 0xCB, 0xC9, 0x36, 0xC9}, 0x4000, 0x4004, Warning(0x4000)},
      {"DD CB d 00h", {0xDD, 0xCB, 0x05, 0x00, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"DD 76h", {0xDD, 0x76, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"DD DDh", {0xDD, 0xDD, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"ED 00h", {0xED, 0x00, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"ED 71h", {0xED, 0x71, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"warning, then unknown", {0x00, 0xDD, 0x24, 0xFD, 0x00, 0xC9}, 0x4000, 0x4003,
       Warning(0x4001) + Error(0x4003)},
      {"unknown ED straddling the end", {0x00, 0xED}, 0x4000, 0x4001, Error(0x4001)},
      {"DD CB straddling the end", {0x00, 0xDD, 0xCB}, 0x4000, 0x4001, Error(0x4001)},
  };
  for (const Case& c : cases) {
    // Names the case in each failure below, since all cases share the same lines.
    SCOPED_TRACE(testing::Message() << c.what << ": " << Hex(c.code));
    Load(0x4000, c.code);
    auto [last, output] = Parse(c.start);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(output, c.output);
    // TearDown runs only once, after the last case, so each case has to clear up here.
    Reset();
  }
}

// Which targets are pushed and stored as code references, and which operands
// as data references.
TEST_F(ParseTest, TargetsAndOperandsAreRecorded) {
  // One run and all that it leaves behind. Labels and data are listed by ascending address, while
  // pending follows the order of the pushes.
  struct Case {
    const char* what;
    std::uint16_t origin;
    Bytes code;  // parsed from origin
    std::uint16_t last;
    std::vector<std::uint16_t> pending;  // top of the stack first
    std::vector<LabelSeen> labels;
    std::vector<DataSeen> data;
  };
  // Relative targets count from the next instruction and wrap at 16 bits: JR FDh at 0000h gives
  // 0002h - 3 = FFFFh. For 10 FE 18 FC both jumps reach 4000h, which is pushed twice but stored
  // once. Where the code runs out, a CALL ends the run at the last byte loaded, 4001h, but a JP
  // ends it at its own third byte, 4002h, though that lies past the code.
  const Case cases[] = {
      {"JR to itself", 0x4000, {0x18, 0xFE}, 0x4001, {0x4000}, {{0x4000, true_}}, {}},
      {"CALL external, RET", 0x4000, {0xCD, 0x34, 0x12, 0xC9}, 0x4003, {0x1234},
       {{0x1234, false_}}, {}},
      {"JP nn", 0x4000, {0xC3, 0x00, 0x50}, 0x4002, {0x5000}, {{0x5000, false_}}, {}},
      {"DJNZ and JR cc",
       0x4000,
       {0x10, 0x00, 0x20, 0x00, 0x28, 0x00, 0x30, 0x00, 0x38, 0x00, 0xC9},
       0x400A,
       {0x400A, 0x4008, 0x4006, 0x4004, 0x4002},
       {{0x4002, true_}, {0x4004, true_}, {0x4006, true_}, {0x4008, true_}, {0x400A, true_}},
       {}},
      {"one target twice", 0x4000, {0x10, 0xFE, 0x18, 0xFC}, 0x4003, {0x4000, 0x4000},
       {{0x4000, true_}}, {}},
      {"restarts and JP (HL) record nothing", 0x4000, {0xC7, 0xFF, 0xE9}, 0x4002, {}, {}, {}},
      {"JR backwards past 0000h", 0x0000, {0x18, 0xFD}, 0x0001, {0xFFFF}, {{0xFFFF, false_}},
       {}},
      {"an operand stored twice is referenced", 0x4000,
       {0x21, 0x00, 0x80, 0x22, 0x00, 0x80, 0xC9}, 0x4006, {}, {}, {{0x8000, true_}}},
      {"unprefixed loads", 0x4000,
       {0x01, 0x01, 0x10, 0x11, 0x02, 0x10, 0x21, 0x03, 0x10, 0x31, 0x04, 0x10, 0x22, 0x05, 0x10,
        0x2A, 0x06, 0x10, 0x32, 0x07, 0x10, 0x3A, 0x08, 0x10, 0xC9},
       0x4018, {}, {},
       {{0x1001, false_}, {0x1002, false_}, {0x1003, false_}, {0x1004, false_},
        {0x1005, false_}, {0x1006, false_}, {0x1007, false_}, {0x1008, false_}}},
      {"ED loads, second HL encodings included", 0x4000,
       {0xED, 0x43, 0x01, 0x20, 0xED, 0x4B, 0x02, 0x20, 0xED, 0x53, 0x03, 0x20,
        0xED, 0x5B, 0x04, 0x20, 0xED, 0x63, 0x05, 0x20, 0xED, 0x6B, 0x06, 0x20,
        0xED, 0x73, 0x07, 0x20, 0xED, 0x7B, 0x08, 0x20, 0xC9},
       0x4020, {}, {},
       {{0x2001, false_}, {0x2002, false_}, {0x2003, false_}, {0x2004, false_},
        {0x2005, false_}, {0x2006, false_}, {0x2007, false_}, {0x2008, false_}}},
      {"index loads", 0x4000,
       {0xDD, 0x21, 0x01, 0x30, 0xDD, 0x22, 0x02, 0x30, 0xDD, 0x2A, 0x03, 0x30,
        0xFD, 0x21, 0x04, 0x30, 0xFD, 0x22, 0x05, 0x30, 0xFD, 0x2A, 0x06, 0x30, 0xC9},
       0x4018, {}, {},
       {{0x3001, false_}, {0x3002, false_}, {0x3003, false_}, {0x3004, false_},
        {0x3005, false_}, {0x3006, false_}}},
      {"ED 63h 00h 40h", 0x4000, {0xED, 0x63, 0x00, 0x40, 0xC9}, 0x4004, {}, {},
       {{0x4000, false_}}},
      {"8-bit immediates and index displacements are no operands", 0x4000,
       {0x3E, 0x40, 0xDD, 0x36, 0x00, 0x40, 0xFD, 0x7E, 0x40, 0xD3, 0x40, 0xC9}, 0x400B, {}, {},
       {}},
      // The code runs out inside the last instruction: its missing bytes read
      // as FFh.
      {"load straddling the end", 0x4000, {0x00, 0x21, 0x34}, 0x4002, {}, {},
       {{0xFF34, false_}}},
      {"call straddling the end", 0x4000, {0xCD, 0x00}, 0x4001, {0xFF00}, {{0xFF00, false_}},
       {}},
      {"JP straddling the end", 0x4000, {0xC3, 0x00}, 0x4002, {0xFF00}, {{0xFF00, false_}}, {}},
      {"JR straddling the end", 0x4000, {0x00, 0x18}, 0x4002, {0x4002}, {{0x4002, false_}}, {}},
      {"NOP up to FFFFh", 0xFFFC, {0x00, 0x00, 0x00, 0x00}, 0xFFFF, {}, {}, {}},
      {"JP straddling FFFFh", 0xFFFC, {0x00, 0x00, 0xC3, 0x00}, 0x0000, {0xFF00},
       {{0xFF00, false_}}, {}},
      {"JR from FFFEh to 0001h", 0xFFF0, Nops(14, {0x18, 0x01}), 0xFFFF, {0x0001},
       {{0x0001, false_}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << Hex(c.code));
    Load(c.origin, c.code);
    auto [last, output] = Parse(c.origin);
    EXPECT_EQ(last, c.last);
    // None of these cases holds an unknown or undocumented instruction that the parser reports, so
    // the console must stay silent.
    EXPECT_EQ(output, "");
    // Compares the order as well as the addresses: the target met last is on top.
    EXPECT_EQ(Pending(), c.pending);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(DataRefs(), c.data);
    Reset();
  }
}

TEST_F(ParseTest, EveryConditionalJumpAndCallPushesItsTarget) {
  // The eight conditional JP, the eight conditional CALL and the plain CALL. The plain JP is left
  // out because it would end the run before the codes after it.
  const std::uint8_t opcodes[] = {0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4,
                                  0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC, 0xCD};
  Bytes code;
  std::vector<std::uint16_t> pending;
  std::vector<LabelSeen> labels;
  for (std::uint8_t op : opcodes) {
    // The opcode doubles as the low byte of its target, so each instruction has a target of its
    // own: C2 C2 10 goes to 10C2h. A missing or mixed-up one can be told from the address.
    code.insert(code.end(), {op, op, 0x10});
    // Inserted at the front, because the expected list starts at the top of the stack, where the
    // latest push is.
    pending.insert(pending.begin(), static_cast<std::uint16_t>(0x1000 | op));
    // All targets lie between 1000h and 10FFh, below the code at 4000h, so none is local.
    labels.push_back({static_cast<std::uint16_t>(0x1000 | op), false_});
  }
  code.push_back(0xC9);
  // The opcodes are not in ascending order (C4h comes after FAh), but the walk of the tree is.
  std::sort(labels.begin(), labels.end(),
            [](const LabelSeen& a, const LabelSeen& b) { return a.addr < b.addr; });
  Load(0x4000, code);
  // Only the closing RET may end the run: 17 instructions of three bytes and one more make 52
  // bytes, so the last address is 4033h.
  EXPECT_EQ(Parse(0x4000).first, 0x4000 + code.size() - 1);
  EXPECT_EQ(Pending(), pending);
  EXPECT_EQ(Labels(), labels);
  EXPECT_EQ(DataRefs(), std::vector<DataSeen>{});
}

// The groups of the system calls passed, including codes between and outside
// the rows of their tables: a code that names no call marks no group.
TEST_F(ParseTest, SystemCallsMarkTheirGroups) {
  struct Case {
    const char* what;
    Bytes code;  // at 4000h, a RET after the calls unless one ends the run
    std::vector<files> groups;
  };
  // The codes without a group try each way a lookup could go astray: below the first row, between
  // two rows, just past the last named row, on the fall-back row itself and at FFh. None may be
  // rounded to a neighbouring call, whose group would then be marked.
  const Case cases[] = {
      {"OS_BYE", {0xE7, 0x21}, {files::director}},
      {"OS_EXIT", {0xE7, 0x06, 0xF6}, {files::director}},
      {"DC_BYE", {0xE7, 0x0C, 0x08}, {files::director}},
      {"GN_NLN", {0xE7, 0x09, 0x2E}, {files::stdio}},
      {"FP_AND", {0xDF, 0x21}, {files::floatp}},
      {"FP_BAS", {0xDF, 0xA2}, {files::floatp}},
      {"last os2 row (OS_DOM)", {0xE7, 0x06, 0xFE}, {files::director}},
      {"dc code past the table", {0xE7, 0x0C, 0x26}, {}},
      {"dc code far past the table", {0xE7, 0x0C, 0x40}, {}},
      {"FPP code 00h", {0xDF, 0x00}, {}},
      {"FPP code between two rows", {0xDF, 0x22}, {}},
      {"FPP code FFh", {0xDF, 0xFF}, {}},
      {"odd os2 code", {0xE7, 0x06, 0xCB}, {}},
      {"os2 code FFh", {0xE7, 0x06, 0xFF}, {}},
      {"os2 code below the table", {0xE7, 0x06, 0x10}, {}},
      {"os1 code 00h, far below the table", {0xE7, 0x00}, {}},
      {"os1 code 20h, just below the table", {0xE7, 0x20}, {}},
      {"os1 code just past OS_SI's row", {0xE7, 0x8F}, {}},
      {"os1 code 90h, past the table", {0xE7, 0x90}, {}},
      {"os1 code FFh", {0xE7, 0xFF}, {}},
      {"gn code 00h, below the table", {0xE7, 0x09, 0x00}, {}},
      {"gn code just past GN_D24's row", {0xE7, 0x09, 0x79}, {}},
      {"gn code 7Ah, the fall-back row", {0xE7, 0x09, 0x7A}, {}},
      {"gn code FFh", {0xE7, 0x09, 0xFF}, {}},
      {"several calls", {0xE7, 0x27, 0xE7, 0x4E, 0xE7, 0x09, 0x06}, {files::stdio, files::memory, files::time}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The RET ends the run after calls that return; after OS_BYE and DC_BYE it is never reached.
    Bytes code = c.code;
    code.push_back(0xC9);
    Load(0x4000, code);
    Parse(0x4000);
    EXPECT_EQ(GroupsMarked(), c.groups);
    Reset();
  }
}

// Every call code after every restart: the parser takes the call the
// listing writes, marks its group, and ends the run only at OS_BYE and
// DC_BYE.
TEST_F(ParseTest, EverySystemCallIsTheOneTheListingWrites) {
  // The prefix -1 means a one-byte code straight after E7h. The value 100h lies outside the byte
  // range, so it can stand for the other restart, DFh, without being written as a prefix.
  for (const int prefix : {-1, 0x06, 0x09, 0x0C, 0x100}) {  // 100h: RST 18h
    for (int code = 0; code < 256; ++code) {
      // After E7h these three announce a second code byte, so they are no calls by themselves;
      // their own rounds of the outer loop cover them.
      if (prefix < 0 && (code == 0x06 || code == 0x09 || code == 0x0C)) continue;
      SCOPED_TRACE(testing::Message() << "prefix " << prefix << " code " << code);
      Bytes bytes = {static_cast<std::uint8_t>(prefix == 0x100 ? 0xDF : 0xE7)};
      if (prefix >= 0 && prefix < 0x100) bytes.push_back(static_cast<std::uint8_t>(prefix));
      bytes.push_back(static_cast<std::uint8_t>(code));
      bytes.push_back(0xC9);
      Load(0x4000, bytes);
      char text[kDisassembleSize];
      // Disassemble returns the address after the instruction, which must be that of the RET: E7
      // 21 C9 gives 4002h.
      ASSERT_EQ(Disassemble(text, 0x4000, false_), 0x4000 + bytes.size() - 1);
      const std::string call = text;
      const bool ends = call == "CALL_OZ(OS_BYE)" || call == "CALL_OZ(DC_BYE)";
      // A call that ends the run leaves last on its own final byte, any other on the RET one
      // further: for E7 21 C9 that is 4001h, for E7 27 C9 it is 4002h.
      EXPECT_EQ(Parse(0x4000).first, 0x4000 + bytes.size() - (ends ? 2 : 1));
      // The row is looked up at the address, so this has to come before Reset takes the code away.
      const opcode& row = InstructionRow(0x4000);
      EXPECT_EQ(GroupsMarked(), row.includefile == files::none ? std::vector<files>{}
                                                               : std::vector<files>{row.includefile});
      // Holds in both directions: a call written as UNKNOWN has no group, and a call with a name
      // has one.
      EXPECT_EQ(call.find("UNKNOWN") != std::string::npos, row.includefile == files::none) << call;
      Reset();
    }
  }
}

// Every opcode of every page, followed by RETs: the run steps over exactly
// the bytes the listing gives the instruction, unless it ends there; it
// stops at an unknown one with the error, and warns at an undocumented form
// of an index register.
TEST_F(ParseTest, EveryOpcodeHasTheListingsLength) {
  // In the last two the displacement stands before the opcode, so C9h fills its place and the
  // opcode under test becomes the fourth byte.
  const Bytes prefixes[] = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB, 0xC9}, {0xFD, 0xCB, 0xC9}};
  for (const Bytes& prefix : prefixes) {
    for (int op = 0; op < 256; ++op) {
      Bytes code = prefix;
      code.push_back(static_cast<std::uint8_t>(op));
      // The RETs serve both as operand bytes and as the end of the run, so a length that differs
      // from the listing's by a byte moves the address where the run stops.
      code.insert(code.end(), 4, 0xC9);
      SCOPED_TRACE(Hex(code));
      Load(0x4000, code);
      if (prefix.empty() && (op == 0xDF || op == 0xE7)) {
        Reset();  // a system call, tried above
        continue;
      }
      char text[kDisassembleSize];
      // The listing's own length is the yardstick, so parser and decoder are held against each
      // other and not against a third table.
      const unsigned length = static_cast<std::uint16_t>(Disassemble(text, 0x4000, false_) - 0x4000);
      const bool index = prefix.size() > 0 && (prefix[0] == 0xDD || prefix[0] == 0xFD);
      const bool unknown = std::string(text) == "unknown opcode";
      // Stays empty for a silent instruction. A warning is due only on the index pages, for a half
      // of IX or IY or for SLL; CB 30h is SLL as well but says nothing.
      std::string output;
      if (unknown) output = Error(0x4000);
      else if (index && std::regex_search(text, std::regex("I[XY][HL]|SLL"))) output = Warning(0x4000);
      auto [last, said] = Parse(0x4000);
      // The pattern has to match the whole text. A jump with a comma has a condition and goes on,
      // and so does a return followed by a condition, while JP (HL), RETI and RETN end the run.
      const bool ends = std::regex_match(text, std::regex("(JP|JR) +[^,]*|RET[IN]?"));
      // A run that goes on stops at the first RET after the instruction. A three-byte JP gives
      // 4002h, a three-byte LD gives 4003h, and an unknown opcode stays at 4000h.
      EXPECT_EQ(last, unknown ? 0x4000u : 0x4000u + length - (ends ? 1 : 0)) << text;
      EXPECT_EQ(said, output) << text;
      Reset();
    }
  }
}

// Over random code, a run's instructions are the listing's: the run ends on
// the last byte of an instruction of the listing's walk from its start (or
// at the first byte of an unknown one, or at the end of the code), every
// target that the listing and the cross-references give an instruction of
// the run is followed, every data operand among them is stored, and nothing
// else is.
TEST_F(ParseTest, RunsAreTheListingsInstructionsOverRandomCode) {
  // The fixed seed gives the same images on every run, so a failure can be repeated from its image
  // number.
  std::mt19937 random(19);
  const std::uint8_t kCrowded[] = {0xED, 0xDD, 0xFD, 0xCB, 0xE7, 0xDF, 0x63, 0x6B};
  for (int image = 0; image < 1000; ++image) {
    SCOPED_TRACE(image);
    // Between 32 and 255 bytes, so the image stays far below FFFFh and no address of the walk
    // wraps.
    Bytes code(32 + random() % 224);
    for (auto& b : code) b = static_cast<std::uint8_t>(random());
    // More prefixes, restarts and second encodings than chance gives.
    for (int i = 0; i < 12; ++i) code[random() % code.size()] = kCrowded[random() % std::size(kCrowded)];
    Load(0x4000, code);
    // One of the first eight addresses, which is inside even the shortest image.
    const auto start = static_cast<std::uint16_t>(0x4000 + random() % 8);
    const std::uint16_t last = Parse(start).first;
    std::set<std::uint16_t> targets, data;
    // A run that reached the end of the code is accepted at once, since its last instruction may
    // be cut off there and reach beyond last.
    bool boundary = last == Low16(gEndOfCode);
    // Walks the run again with the listing's lengths. The second bound is needed because last can
    // lie past the code, as after a JP whose operand is cut off.
    for (std::int32_t pc = start; pc <= last && pc <= gEndOfCode;) {
      const InstructionRef ref = ReferenceOf(static_cast<std::uint16_t>(pc));
      if (ref.use == RefUse::call || ref.use == RefUse::jump) targets.insert(ref.target);
      if (ref.use == RefUse::data) data.insert(ref.target);
      // The address of the instruction's final byte: for a JP at 4010h, next is 4013h and end is
      // 4012h. The cast keeps the length right if next has wrapped past FFFFh.
      const std::int32_t end = pc + static_cast<std::uint16_t>(ref.next - pc) - 1;
      // An unknown instruction has no reference; the run ends at its start.
      if (end == last || (pc == last && InstructionRow(static_cast<std::uint16_t>(pc)).unknown)) boundary = true;
      pc = end + 1;
    }
    // Fails when the walk steps over last without ending on it, which means that parser and
    // listing disagree about a length somewhere in the run.
    EXPECT_TRUE(boundary) << "run " << std::hex << start << "-" << last << " in " << Hex(code);
    const std::vector<std::uint16_t> pending = Pending();
    // Compared as sets, because a target met twice is also pushed twice. Equality works both ways:
    // no target is missed and none is invented.
    EXPECT_EQ(std::set<std::uint16_t>(pending.begin(), pending.end()), targets) << Hex(code);
    std::set<std::uint16_t> stored;
    // Only the addresses count here; whether one was used more than once is tried in the table of
    // operands above.
    for (const DataSeen& d : DataRefs()) stored.insert(d.addr);
    EXPECT_EQ(stored, data) << Hex(code);
    Reset();
  }
}

}  // namespace
