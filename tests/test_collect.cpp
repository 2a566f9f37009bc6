// The collect file: the writer's exact format, the reader's sections and
// messages, save and restore round trips, failed saves, and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "collect/collect_internal.h"
#include "collect/extensions.h"
#include "main/lifecycle.h"
#include "names/names.h"
#include "refs/refs.h"
#include "support/e2e.h"
#include "support/failalloc.h"
#include "vq/vq.h"

namespace {

// The name and size below are built into the expected texts of this file. With 30h bytes, code at
// C000h ends at C02Fh and code at 0000h ends at 002Fh; a change of either constant means changing
// those texts and the fixtures with it.
const std::string kCodeName = "APP.BIN";
constexpr std::size_t kCodeSize = 0x30;

// The path starts at CORVANE_SOURCE_DIR and not at the working directory, because the fixture's
// SetUp has already moved into a temporary directory when a test calls this.
std::string Fixture(const std::string& name) {
  return ReadFile(std::string(CORVANE_SOURCE_DIR) + "/tests/collect/" + name);
}

// googletest allows one stdout capture at a time, so f must not call Capture, Read or Save itself.
std::string Capture(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

std::string Hex4(unsigned v) {
  char buf[8];
  // The mask limits the text to four digits, which with the final NUL fits the buffer. The fixed
  // width also lets RefsText sort texts instead of numbers.
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// The analysis state as text, for comparing in one go.
std::string AreasText(const area* a) {
  // The areas are joined in list order and not sorted, so a comparison also fails when the list
  // itself is out of order. A null list gives an empty text.
  std::string s;
  for (; a; a = a->nextarea) {
    if (!s.empty()) s += ", ";
    s += Hex4(a->start) + "-" + Hex4(a->end) + " " + gAreaTypes[a->areatype];
  }
  return s;
}

// inorder hands its action nothing but the record, so the two Add functions below find the list
// they append to through this pointer. It is set during a walk started by RefsText and null
// otherwise.
std::vector<std::string>* gRefTexts = nullptr;

// The word "unreferenced" is added just for records whose flag is not set, so the usual label
// reads "C000 local". The cast from void* is unchecked: this action belongs with gLabelRef, and
// AddDataText with gDataRef.
void AddLabelText(void* p) {
  const Label* l = static_cast<const Label*>(p);
  gRefTexts->push_back(Hex4(l->addr) + (l->local == true_ ? " local" : " extern") +
                       (l->referenced == true_ ? "" : " unreferenced"));
}

void AddDataText(void* p) {
  const Data* d = static_cast<const Data*>(p);
  gRefTexts->push_back(Hex4(d->addr) + (d->local == true_ ? " local" : " extern") +
                       (d->referenced == true_ ? "" : " unreferenced"));
}

// Records with equal addresses may come in either order; sorting keeps the
// comparison about what is held.
std::string RefsText(avlnode* tree, avlaction add) {
  std::vector<std::string> texts;
  // The pointer refers to a local vector, so it is cleared again as soon as the walk ends. After
  // sorting, equal addresses are ordered by the word behind them: "0010 extern" comes before "0010
  // local".
  gRefTexts = &texts;
  inorder(tree, add);
  gRefTexts = nullptr;
  std::sort(texts.begin(), texts.end());
  std::string s;
  for (const std::string& t : texts) s += (s.empty() ? "" : ", ") + t;
  return s;
}

// A lambda can be passed as a plain function pointer only if it captures nothing, so the count is
// kept outside it. CountRecords sets it to zero before each walk.
std::size_t gCounted = 0;
std::size_t CountRecords(avlnode* tree) {
  gCounted = 0;
  inorder(tree, [](void*) { ++gCounted; });
  return gCounted;
}

std::string FlagsText() {
  std::string s;
  // The groups are numbered from 1 to 20 and entry 0 is not looked at. With groups 2 and 4 set the
  // text is "2 4".
  for (int i = 1; i <= 20; ++i) {
    if (gIncludeList[i] == true_) s += (s.empty() ? "" : " ") + std::to_string(i);
  }
  return s;
}

// Gives six lines, in the order code, local, extern, labels, data, include. Several tests cut this
// text at "\ndata " and "\ninclude", so the words that begin the lines and their order must stay.
// Names and comments are not part of it; tests of those compare gNames and gComments directly.
std::string StateText() {
  std::string code = std::string("code ") + Z80codeflnm;
  // Origin and end are shown just while a code file is open. After a restore that never got that
  // far the line is "code " with nothing behind it, which is what the expected states of such
  // cases hold.
  if (infile.isOpen()) code += " org " + Hex4(Org) + " end " + Hex4(gEndOfCode);
  return code + "\nlocal " + AreasText(gAreas) + "\nextern " + AreasText(gExtern) + "\nlabels " +
         RefsText(gLabelRef, AddLabelText) + "\ndata " + RefsText(gDataRef, AddDataText) +
         "\ninclude " + FlagsText() + "\n";
}

// The reader's lines other than its progress lines.
std::string Messages(const std::string& out) {
  std::istringstream in(out);
  std::string line, s;
  while (std::getline(in, line)) {
    // Lines are dropped by how they begin, so a new message of the reader that starts with
    // "Reading " or "Filename: " would vanish from the comparisons too.
    if (line.rfind("Reading ", 0) == 0 || line.rfind("Filename: ", 0) == 0) continue;
    s += line + "\n";
  }
  return s;
}

// An empty analysis and no code file, as before a restore.
void ResetAnalysis() {
  // The include flags, names and comments are not cleared by the lines below, yet tests that loop
  // over cases expect them empty after this call. They rely on ReleaseAnalysis for that.
  ReleaseAnalysis();
  infile.close();
  Z80codeflnm[0] = '\0';
  Org = Codesize = gEndOfCode = 0;
}

void AddLabel(std::uint16_t addr, truefalse local) {
  Label* l = InitLabelRef(addr);
  // A failed ASSERT leaves this helper, not the test that called it. The return still matters, as
  // the next lines write through the pointer.
  ASSERT_NE(l, nullptr);
  l->local = local;
  l->referenced = true_;
  insert(&gLabelRef, l, CmpAddrRef);
}

// Unlike AddLabel this takes the referenced flag from the caller, because data references met once
// are saved in a section of their own. The tree has its own comparison, CmpDataRef, which must be
// the one used for every insert into it.
void AddData(std::uint16_t addr, truefalse local, truefalse referenced) {
  Data* d = InitDataRef(addr);
  ASSERT_NE(d, nullptr);
  d->local = local;
  d->referenced = referenced;
  insert(&gDataRef, d, CmpDataRef);
}

// Every test runs in a fresh directory holding the code file APP.BIN.
class CollectTest : public testing::Test {
 protected:
  void SetUp() override {
    // The old directory is noted before the move, and the move comes before the code file is
    // written, since its name is relative. The reset is needed because the analysis lives in
    // globals that outlast a single test.
    home_ = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    WriteFile(kCodeName, std::string(kCodeSize, '\x00'));
    ResetAnalysis();
  }
  void TearDown() override {
    // Closes the code file and goes back first, because dir_ is destroyed after TearDown and
    // should no longer be the working directory then.
    ResetAnalysis();
    std::filesystem::current_path(home_);
  }

  // The analysis of the example: APP.BIN at C000h.
  void BuildExample() {
    std::strcpy(Z80codeflnm, kCodeName.c_str());
    ASSERT_TRUE(infile.open(Z80codeflnm));
    // The layout must exist before areas are inserted: it gives one void area, C000h-C02Fh, which
    // the three inserts then split. The gap C005h-C014h and the rest C01Fh-C02Fh stay void, so
    // five local areas result from three inserts.
    LayOutAnalysis(0xC000);
    InsertArea(&gAreas, 0xC000, 0xC004, program);
    InsertArea(&gAreas, 0xC015, 0xC01A, string);
    InsertArea(&gAreas, 0xC01B, 0xC01E, addrtable);
    // The addresses are added out of order and with local and external ones mixed, so the sorted,
    // separate blocks in the saved file are the work of the tree and the writer.
    AddLabel(0xC000, true_);
    AddLabel(0x0010, false_);
    AddData(0xC015, true_, true_);
    AddData(0xC020, true_, false_);  // stored once: not saved
    AddData(0x4000, false_, true_);
    AddData(0xC00D, true_, true_);
    AddData(0x0020, false_, false_);  // stored once: not saved
    gIncludeList[static_cast<int>(files::stdio)] = true_;
    gIncludeList[static_cast<int>(files::fileio)] = true_;
  }

  // Both work on the file named "collect" in the working directory and return what was printed,
  // progress lines included.
  std::string Read() { return Capture(ReadCollectFile); }
  std::string Save() { return Capture(GenCollectFile); }

  TempDir dir_;
  std::filesystem::path home_;
};

// The state that the base sections alone restore. The two data references BuildExample stores
// once, C020h and 0020h, are therefore absent here; the test that reads the single data references
// adds them to this text.
const char kExampleState[] =
    "code APP.BIN org C000 end C02F\n"
    "local C000-C004 program, C005-C014 void, C015-C01A string, C01B-C01E addrtable, "
    "C01F-C02F void\n"
    "extern 0000-BFFF void, C030-FFFF void\n"
    "labels 0010 extern, C000 local\n"
    "data 4000 extern, C00D local, C015 local\n"
    "include 1 2\n";

// What the reader prints for a complete set of base sections without any complaint. Lines for
// extension sections come after these, so tests append them.
const char kFullProgress[] =
    "Reading collect file...\n"
    "Filename: APP.BIN\n"
    "Reading local areas...\n"
    "Reading extern areas...\n"
    "Reading local label references...\n"
    "Reading extern label references...\n"
    "Reading local data references...\n"
    "Reading extern data references...\n"
    "Reading Include file references...\n";

std::string ToLf(std::string s) {
  // std::remove moves the kept characters to the front and returns the new end; erase then cuts
  // off what is left behind it.
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

TEST_F(CollectTest, WritesTheExampleByteForByte) {
  // The fixture is compared as bytes, so line ends, blanks and the empty extension sections count
  // as well. Any deliberate change of the writer's format needs a new example.collect.
  BuildExample();
  EXPECT_EQ(Save(), "Creating Collect file...\nCollect file created.\n");
  EXPECT_EQ(ReadFile("collect"), Fixture("example.collect"));
}

// base-only.collect was written before the extension sections existed; it
// must go on restoring exactly as it did.
TEST_F(CollectTest, ReadsTheExampleWithCrLfAndWithLf) {
  for (const std::string& text :
       {Fixture("base-only.collect"), ToLf(Fixture("base-only.collect"))}) {
    // Without the reset the second round would start from the lists the first one restored, and a
    // reader that added nothing would still pass.
    ResetAnalysis();
    WriteFile("collect", text);
    EXPECT_EQ(Read(), kFullProgress);
    EXPECT_EQ(StateText(), kExampleState);
    EXPECT_EQ(Codesize, static_cast<std::int32_t>(kCodeSize));
    // The reader has to leave the global stream null, whether it finished or stopped early; the
    // tests of faulty texts check the same.
    EXPECT_EQ(collect, nullptr);
  }
}

TEST_F(CollectTest, ReadsTheSingleDataReferencesOfTheExample) {
  for (const std::string& text : {Fixture("example.collect"), ToLf(Fixture("example.collect"))}) {
    ResetAnalysis();
    WriteFile("collect", text);
    EXPECT_EQ(Read(), std::string(kFullProgress) + "Reading single data references...\nReading names...\nReading comments...\n");
    std::string state = kExampleState;
    // Both lengths match the text they replace: "data 4000" has 9 characters and ", C015 local"
    // has 12. The section itself stores bare addresses, so the reader must work out the side from
    // the code range: 0020h lies below C000h and becomes extern, C020h lies in C000h-C02Fh and
    // becomes local.
    state.replace(state.find("data 4000"), 9, "data 0020 extern unreferenced, 4000");
    state.replace(state.find(", C015 local"), 12, ", C015 local, C020 local unreferenced");
    EXPECT_EQ(StateText(), state);
  }
}

TEST_F(CollectTest, SaveRestoreSaveGivesTheSameFile) {
  BuildExample();
  // Adds C001h, C003h and so on up to C017h. With C000h that makes 13 local labels, and the next
  // line brings the external data references to 10, so both lists run over the eight addresses of
  // one line.
  for (int i = 0; i < 12; ++i) AddLabel(static_cast<std::uint16_t>(0xC001 + 2 * i), true_);
  for (int i = 0; i < 9; ++i) AddData(static_cast<std::uint16_t>(0x8000 + i), false_, true_);
  gIncludeList[static_cast<int>(files::intrrupt)] = true_;
  Save();
  std::string first = ReadFile("collect");
  // The state is taken before the reset, which empties the lists it is built from. Comparing
  // states shows that nothing was lost; comparing the two files shows that the order and layout do
  // not drift from save to save.
  std::string state = StateText();
  ResetAnalysis();
  Read();
  // Nothing is lost, the data references met once included.
  EXPECT_EQ(StateText(), state);
  Save();
  EXPECT_EQ(ReadFile("collect"), first);
}

struct AreaLayoutCase {
  int areas;
  const char* text;
};

// The fourth entry closes its line without a comma and the fifth starts a new one, so four entries
// give one line and five give two.
TEST_F(CollectTest, AreaListsHoldFourEntriesALine) {
  const AreaLayoutCase cases[] = {
      {0, "{\r\n}\r\n"},
      {1, "{\r\n($C000, $C000 void)\r\n}\r\n"},
      {4,
       "{\r\n($C000, $C000 void), ($C001, $C001 program), ($C002, $C002 addrtable), "
       "($C003, $C003 string)\r\n}\r\n"},
      {5,
       "{\r\n($C000, $C000 void), ($C001, $C001 program), ($C002, $C002 addrtable), "
       "($C003, $C003 string)\r\n($C004, $C004 data)\r\n}\r\n"},
      {7,
       "{\r\n($C000, $C000 void), ($C001, $C001 program), ($C002, $C002 addrtable), "
       "($C003, $C003 string)\r\n($C004, $C004 data), ($C005, $C005 nop), "
       "($C006, $C006 mth)\r\n}\r\n"},
  };
  for (const AreaLayoutCase& c : cases) {
    SCOPED_TRACE(c.areas);
    area* list = nullptr;
    // Area i is one byte long at C000h + i and has kind i, so the cases also pin which name
    // belongs to each kind value: 0 is void, 3 is string, 6 is mth.
    for (int i = 0; i < c.areas; ++i)
      InsertArea(&list, 0xC000 + i, 0xC000 + i, static_cast<atype>(i));
    // ListAreas writes to the global stream collect, so a temporary file takes its place here. It
    // must be closed and set back to null afterwards, as later tests expect a null stream.
    collect = std::tmpfile();
    ASSERT_NE(collect, nullptr);
    ListAreas(list);
    // The write position is the length of the text, so it is asked for before rewind. The rewind
    // is also required between writing to and reading from the same stream.
    std::string text(static_cast<std::size_t>(std::ftell(collect)), '\0');
    std::rewind(collect);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), collect), text.size());
    std::fclose(collect);
    collect = nullptr;
    // This list was built apart from gAreas, so the reset in TearDown does not reach it and it has
    // to be deleted here.
    DeleteAreas(list);
    EXPECT_EQ(text, c.text);
  }
}

struct RefLayoutCase {
  const char* title;
  int labels;         // addresses 0000h up, alternately local and external
  const char* local;  // the local label block from "{" on
  // The trailing underscore is there because extern is a keyword.
  const char* extern_;
};

TEST_F(CollectTest, ReferenceListsHoldEightAddressesALine) {
  const RefLayoutCase cases[] = {
      {"none", 0, "{\r\n}\r\n\r\n", "{\r\n}\r\n\r\n"},
      {"one local", 1, "{\r\n$0000\r\n}\r\n\r\n", "{\r\n}\r\n\r\n"},
      {"eight each", 16, "{\r\n$0000, $0002, $0004, $0006, $0008, $000A, $000C, $000E\r\n}\r\n\r\n",
       "{\r\n$0001, $0003, $0005, $0007, $0009, $000B, $000D, $000F\r\n}\r\n\r\n"},
      {"nine each, interleaved", 18,
       "{\r\n$0000, $0002, $0004, $0006, $0008, $000A, $000C, $000E\r\n$0010\r\n}\r\n\r\n",
       "{\r\n$0001, $0003, $0005, $0007, $0009, $000B, $000D, $000F\r\n$0011\r\n}\r\n\r\n"},
  };
  for (const RefLayoutCase& c : cases) {
    SCOPED_TRACE(c.title);
    ResetAnalysis();
    for (int i = 0; i < c.labels; ++i)
      AddLabel(static_cast<std::uint16_t>(i), i % 2 ? false_ : true_);
    Save();
    std::string text = ReadFile("collect");
    // The four reference blocks are searched for as one piece, so they must follow each other
    // directly, while the parts of the file before and after them are left to other tests.
    EXPECT_NE(text.find(std::string("; Local Label References:\r\n") + c.local +
                        "; External Label References:\r\n" + c.extern_ +
                        "; Local Data References:\r\n{\r\n}\r\n\r\n"
                        "; External Data References:\r\n{\r\n}\r\n\r\n"),
              std::string::npos)
        << text;
  }
}

TEST_F(CollectTest, EmptyAnalysisAndNameWithBlanks) {
  // Neither a code file nor any area exists here: saving needs just the name. The blank must come
  // through unchanged, since the braces and not blanks delimit the name.
  std::strcpy(Z80codeflnm, "my app.bin");
  Save();
  std::string expected =
      "; File:\r\n{my app.bin}\r\n\r\n"
      "; Local Areas:\r\n{\r\n}\r\n\r\n"
      "; External Areas:\r\n{\r\n}\r\n\r\n"
      "; Local Label References:\r\n{\r\n}\r\n\r\n"
      "; External Label References:\r\n{\r\n}\r\n\r\n"
      "; Local Data References:\r\n{\r\n}\r\n\r\n"
      "; External Data References:\r\n{\r\n}\r\n\r\n"
      "; Include files referenced in code:\r\n{\r\n";
  // Each group is a line of its own with its value first. The name stands behind a semicolon, so
  // to the reader it is a comment and the position alone tells which group a value is for.
  for (int i = 1; i <= 20; ++i) expected += std::string("\t0 ; '") + gIncludeFiles[i] + ".def'\r\n";
  EXPECT_EQ(ReadFile("collect"),
            expected + "}\r\n\r\n; Single Data References:\r\n{\r\n}\r\n\r\n"
                       "; Names:\r\n{\r\n}\r\n\r\n; Comments:\r\n{\r\n}\r\n\r\n");
}

// Used after a failed save to show that no partly written file stays in the directory. It does not
// demand that collect exists.
bool OnlyCollectLeft() {
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    std::string n = e.path().filename().string();
    if (n != "collect" && n != kCodeName) return false;
  }
  return true;
}

TEST_F(CollectTest, FailedRenameKeepsTheOldCollect) {
  // A file cannot be renamed onto a directory, and this holds for root too. The save therefore
  // gets through its writing and fails at the last step, which is why "Creating Collect file..."
  // is printed before the failure.
  std::filesystem::create_directory("collect");
  WriteFile("collect/keep", "old");
  BuildExample();
  EXPECT_EQ(Save(), "Creating Collect file...\nCouldn't create collect file.\n");
  EXPECT_EQ(ReadFile("collect/keep"), "old");
  EXPECT_TRUE(OnlyCollectLeft());
}

TEST_F(CollectTest, FailedWriteKeepsTheOldCollect) {
  WriteFile("collect", "old collect");
  BuildExample();
  // Files may not grow past 256 bytes: the save must fail part way.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Just the soft limit is lowered, because a process without privileges may raise it again up to
  // the hard limit but could not raise a lowered hard limit.
  small.rlim_cur = 256;
  // Growing a file past the limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with an error instead, and the save has to notice it.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string out = Save();
  // The limit is lifted before any check runs, since it covers every file the process writes, test
  // reports included. The captured output is itself kept in a file, but its two short lines stay
  // well below 256 bytes.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(out, "Creating Collect file...\nCouldn't create collect file.\n");
  EXPECT_EQ(ReadFile("collect"), "old collect");
  EXPECT_TRUE(OnlyCollectLeft());
}

TEST_F(CollectTest, UncreatableFileIsReported) {
  // A working directory that has been removed accepts no new files, even from root. The save fails
  // before it starts writing, so the line "Creating Collect file..." does not appear, unlike in
  // the two tests above.
  std::filesystem::create_directory("gone");
  ASSERT_EQ(chdir("gone"), 0);
  std::filesystem::remove("../gone");
  EXPECT_EQ(Save(), "Couldn't create collect file.\n");
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
}

// Running out of memory while restoring a reference loses that reference
// alone and says "No room"; its record is released (the sanitizer build's
// leak check sees one that is not).
TEST_F(CollectTest, NoRoomForARestoredReferenceLosesOnlyIt) {
  // A trial run: one reference should cost two allocations, the record and its tree node. If fewer
  // are counted, the cases that grant one allocation could not tell the two failures apart, so the
  // test is skipped.
  int before = gNothrowCalls;
  CreateLabelRef(&gLabelRef, 0x1111, true_);
  if (gNothrowCalls - before < 2) GTEST_SKIP() << "tree nodes do not come from nothrow new";
  ResetAnalysis();
  struct Case {
    const char* what;
    int granted;  // 0: no record; 1: the record but not its tree node
    void (*create)(avlnode**, std::int32_t, truefalse);
    avlnode** tree;
  };
  const Case cases[] = {
      {"code reference without a record", 0, CreateLabelRef, &gLabelRef},
      {"code reference without a node", 1, CreateLabelRef, &gLabelRef},
      {"data reference without a record", 0, CreateDataRef, &gDataRef},
      {"data reference without a node", 1, CreateDataRef, &gDataRef},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This first reference is stored without a limit. The tree then is not empty, and the
    // comparison below shows that the failed second one left it as it was.
    c.create(c.tree, 0x1111, true_);
    const std::string state = StateText();
    EXPECT_EQ(Capture([&] {
                gNothrowGranted = c.granted;
                c.create(c.tree, 0x2222, false_);
                // The value -1 lifts the limit again. It is set before the text is compared, so
                // that nothing but the tested call runs short of memory.
                gNothrowGranted = -1;
              }),
              "No room\n");
    EXPECT_EQ(StateText(), state);
    ResetAnalysis();
  }
}

// A whole restore with allocations failing from every point on: each
// reference of the file is either held afterwards or reported lost.
TEST_F(CollectTest, NoRoomWhileReadingReportsEveryLostReference) {
  WriteFile("collect", Fixture("example.collect"));
  const int before = gNothrowCalls;
  // An unlimited restore measures how many allocations are needed and how many references the file
  // holds. The loop then grants 0, 1, 2 and so on up to that number; in its last round nothing
  // fails.
  Read();
  const int needed = gNothrowCalls - before;
  const std::size_t references = CountRecords(gLabelRef) + CountRecords(gDataRef);
  ASSERT_GE(references, 5u);  // the base blocks' five, and any single data references
  for (int granted = 0; granted <= needed; ++granted) {
    SCOPED_TRACE(granted);
    ResetAnalysis();
    gNothrowGranted = granted;
    const std::string out = Read();
    gNothrowGranted = -1;
    std::size_t lost = 0;
    // The search goes on one character behind each find, so repeated messages are counted one by
    // one. With seven references of which two are reported lost, five must be held; a reference
    // dropped without a message would upset the sum.
    for (std::size_t at = out.find(kNoRoom); at != std::string::npos; at = out.find(kNoRoom, at + 1)) ++lost;
    EXPECT_EQ(CountRecords(gLabelRef) + CountRecords(gDataRef) + lost, references) << out;
  }
}

TEST_F(CollectTest, MissingCollectChangesNothing) {
  // The example is built first, so that the test can tell a reader that stops at once from one
  // that empties the lists before it finds no file.
  BuildExample();
  std::string before = StateText();
  EXPECT_FALSE(CollectFileExists());
  EXPECT_EQ(Read(), "Collect file not found.\n");
  EXPECT_EQ(StateText(), before);
}

// A collect text without headings; sections are known by their order.
std::string Make(const std::vector<std::string>& bodies) {
  // The first body is placed outside the loop, so bodies must hold at least the name.
  std::string s = "{" + bodies[0] + "}\n";
  for (std::size_t i = 1; i < bodies.size(); ++i) s += "{" + bodies[i] + "}\n";
  return s;
}

// A faultless set of sections, from which each read case replaces one. The entries are indexed
// with Section, so both must keep the same order and length.
const std::vector<std::string> kBodies = {"APP.BIN",
                                          "($C000, $C02F void)",
                                          "($0000, $BFFF void), ($C030, $FFFF void)",
                                          "$C000",
                                          "$0010",
                                          "$C00D",
                                          "$4000",
                                          "0 1"};

// The values are positions in kBodies and follow the order of the sections in the file, so an
// entry cannot be moved or inserted here alone.
enum Section {
  kName,
  kLocalAreas,
  kExternAreas,
  kLocalLabels,
  kExternLabels,
  kLocalData,
  kExternData,
  kInclude
};

struct ReadCase {
  const char* title;
  Section section;  // the section whose body is replaced
  std::string body;
  std::string messages;
  std::string state;
  // The code file the test creates before reading. It stands last with a default, so just the
  // cases that read another name have to give it; the case for NOPE.BIN keeps the default and so
  // finds no file of its own name.
  std::string codefile = kCodeName;
};

// 4096 is the first length above the limit of 4095 that the message names. The 300 digits are
// beyond any integer type, so that address cannot be converted and must come back as FFFFh.
const std::string kName63(63, 'n');
const std::string kName4096(4096, 'n');
const std::string kName5000(5000, 'n');
const std::string kLongDecimal(300, '9');

const std::string kAtC000 = "code APP.BIN org C000 end C02F\n";
const std::string kVoidLocal = "local C000-C02F void\n";
const std::string kDefaultRefs =
    "extern 0000-BFFF void, C030-FFFF void\n"
    "labels 0010 extern, C000 local\n"
    "data 4000 extern, C00D local\n";
// Printed when no usable local area was read. The origin comes from the local areas, so without
// them the code of 30h bytes is placed at 0000h-002Fh, as the next line states.
const std::string kNoLocal = "No local areas; the code is taken as one void area from 0000h.\n";
const std::string kAtZero = "code APP.BIN org 0000 end 002F\nlocal 0000-002F void\n";
const std::string kTooLong = "File name too long: at most 4095 characters.\n";
// A local section cut short leaves code that no area covers: it becomes void.
const std::string kFitted =
    "Saved areas cover 5h bytes, the code file 30h: areas are cut at the end of the code, and code they "
    "do not cover is void.\n";
// One entry, C000h-C004h, was read before the fault. It covers 5h of the 30h bytes, and the
// remaining 2Bh from C005h to C02Fh are filled with one void area.
const std::string kCutShort = "local C000-C004 program, C005-C02F void\n";

// The state after reading: the code line with the local areas, then the rest.
std::string St(const std::string& head, const std::string& rest = kDefaultRefs,
               const std::string& include = "2 4") {
  // The default "2 4" fits two kinds of case: the include body was read normally, or the reader
  // gave up at the name and the flags set beforehand are still there.
  return head + rest + "include " + include + "\n";
}

// Before each case the flags of groups 2 and 4 are set; the include body
// "0 1" clears group 1, sets group 2 and does not reach group 4.
const std::vector<ReadCase> kReadCases = {
    {"all sections good", kName, "APP.BIN", "", St(kAtC000 + kVoidLocal)},
    {"kind names in any case", kLocalAreas,
     "($C000 $C004 PROGRAM) ($C005, $C01E Void), ($C01F,$C02F addrTable)", "",
     St(kAtC000 + "local C000-C004 program, C005-C01E void, C01F-C02F addrtable\n")},
    {"decimal numbers without comma", kLocalAreas, "(49152 49199 program)", "",
     St(kAtC000 + "local C000-C02F program\n")},
    {"comments and line breaks inside an entry", kLocalAreas,
     "( ; start\n$C000\r\n,\n$C02F ; end\n string ; kind\n)", "",
     St(kAtC000 + "local C000-C02F string\n")},
    {"binary first number ends the section", kLocalAreas,
     "($C000 $C004 program) (@101, $C02F void)", "Illegal Constant.\n" + kFitted, St(kAtC000 + kCutShort)},
    {"malformed local section, later sections read", kLocalAreas,
     "($C000 $C004 program) [ ($C005 $C02F void)", "Area start not identified.\n" + kFitted,
     St(kAtC000 + kCutShort)},
    {"second number missing", kLocalAreas, "($C000 $C004 program) ($C005 void)",
     "Missing area end.\n" + kFitted, St(kAtC000 + kCutShort)},
    {"second number not a number", kLocalAreas, "($C000, @1 void)",
     "Missing area end.\n" + kNoLocal, St(kAtZero)},
    {"reversed range", kLocalAreas, "($C004 $C000 program)",
     "Area end before area start.\n" + kNoLocal, St(kAtZero)},
    {"missing kind name", kLocalAreas, "($C000 $C02F 5)", "Missing area name.\n" + kNoLocal,
     St(kAtZero)},
    {"unknown kind name", kLocalAreas, "($C000 $C02F code)",
     "Area name not recognized.\n" + kNoLocal, St(kAtZero)},
    {"missing paren keeps the entry", kLocalAreas, "($C000 $C02F void, ($C030 $C031 void)",
     "Missing ).\n", St(kAtC000 + kVoidLocal)},
    {"empty local section", kLocalAreas, "", kNoLocal, St(kAtZero)},
    {"bad area end becomes FFFFh", kExternAreas, "($0000 $BFFF void) ($C030 $12G4 void)", "",
     St(kAtC000 + kVoidLocal)},
    {"binary label address ends the section", kLocalLabels, "$C000 @101 $C001",
     "Label reference address not identified.\n", St(kAtC000 + kVoidLocal)},
    {"binary data address ends the section", kExternData, "@1",
     "Data reference address not identified.\n",
     St(kAtC000 + kVoidLocal,
        "extern 0000-BFFF void, C030-FFFF void\nlabels 0010 extern, C000 local\n"
        "data C00D local\n")},
    {"addresses twice give two records", kLocalLabels, "$0010 $C000, $C000,", "",
     St(kAtC000 + kVoidLocal,
        "extern 0000-BFFF void, C030-FFFF void\n"
        "labels 0010 extern, 0010 local, C000 local, C000 local\ndata 4000 extern, C00D local\n")},
    {"unconvertible addresses become FFFFh", kLocalLabels, "$12G4 $100000000 " + kLongDecimal, "",
     St(kAtC000 + kVoidLocal,
        "extern 0000-BFFF void, C030-FFFF void\n"
        "labels 0010 extern, FFFF local, FFFF local, FFFF local\ndata 4000 extern, C00D local\n")},
    {"include 1 0 $01", kInclude, "1 0 $01", "", St(kAtC000 + kVoidLocal, kDefaultRefs, "1 3 4")},
    {"include value 2 clears", kInclude, "0 2", "", St(kAtC000 + kVoidLocal, kDefaultRefs, "4")},
    {"binary include value", kInclude, "1 @1 1", "Unknown parameter.\n",
     St(kAtC000 + kVoidLocal, kDefaultRefs, "1 2 4")},
    {"include stops after twenty values", kInclude, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 x",
     "",
     St(kAtC000 + kVoidLocal, kDefaultRefs, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20")},
    {"name with blanks", kName, "my app.bin", "",
     St("code my app.bin org C000 end C02F\n" + kVoidLocal), "my app.bin"},
    {"name of 63 characters", kName, kName63, "",
     St("code " + kName63 + " org C000 end C02F\n" + kVoidLocal), kName63},
    {"name of 4096 characters", kName, kName4096, kTooLong,
     St("code \nlocal \n", "extern \nlabels \ndata \n")},
    {"name of 5000 characters", kName, kName5000, kTooLong,
     St("code \nlocal \n", "extern \nlabels \ndata \n")},
    {"code file missing", kName, "NOPE.BIN", "'NOPE.BIN' not found.\n",
     St("code \nlocal \n", "extern \nlabels \ndata \n")},
};

TEST_F(CollectTest, ReaderSectionsAndMessages) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.title);
    ResetAnalysis();
    // Must follow the reset, which clears the flags. The preset shows which values the reader
    // really writes: "1 0 $01" sets group 1, clears group 2, sets group 3 and leaves group 4,
    // giving "1 3 4".
    gIncludeList[2] = gIncludeList[4] = true_;
    WriteFile(c.codefile, std::string(kCodeSize, '\x00'));
    // A fresh copy for each case, so that the section replaced by one case is whole again in the
    // next.
    std::vector<std::string> bodies = kBodies;
    bodies[c.section] = c.body;
    WriteFile("collect", Make(bodies));
    EXPECT_EQ(Messages(Read()), c.messages);
    EXPECT_EQ(StateText(), c.state);
    EXPECT_EQ(collect, nullptr);
  }
}

// Here the full output is compared, progress lines included, because it shows in which section the
// reader met the end of the text.
struct RawCase {
  const char* title;
  std::string text;
  std::string output;  // everything the reader prints
  std::string state;
};

const std::vector<RawCase> kRawCases = {
    {"no brace at all", "; File:\nAPP.BIN\n",
     "Reading collect file...\nUnexpected end of collect file.\n",
     "code \nlocal \nextern \nlabels \ndata \ninclude \n"},
    {"text ends inside the name", "{APP.BIN",
     "Reading collect file...\nUnexpected end of collect file.\n",
     "code \nlocal \nextern \nlabels \ndata \ninclude \n"},
    {"text ends before the extern areas", "{APP.BIN}\n{($C000 $C02F void)}\n; more to come\n",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Unexpected end of collect file.\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \nlabels \ndata \ninclude \n"},
    {"1Ah ends the text", "{APP.BIN}{($C000 $C02F void)}\x1A{($0000 $BFFF void)}",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Unexpected end of collect file.\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \nlabels \ndata \ninclude \n"},
    {"text ends inside an area entry", "{APP.BIN}{($C000 $C004 program) ($C005",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\n"
     "Unexpected end of collect file.\n" + kFitted,
     "code APP.BIN org C000 end C02F\n" + kCutShort +
         "extern 0000-BFFF void, C030-FFFF void\nlabels \ndata \ninclude \n"},
    {"text ends before any area", "{APP.BIN}",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\n"
     "Unexpected end of collect file.\n"
     "No local areas; the code is taken as one void area from 0000h.\n",
     "code APP.BIN org 0000 end 002F\nlocal 0000-002F void\nextern \nlabels \ndata \ninclude \n"},
    {"text ends inside the label section", "{APP.BIN}{($C000 $C02F void)}{}{$C000 $C001",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Reading local label references...\nUnexpected end of collect file.\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \n"
     "labels C000 local, C001 local\ndata \ninclude \n"},
    {"text ends after the include values", "{APP.BIN}{($C000 $C02F void)}{}{}{}{}{}{1 1",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Reading local label references...\nReading extern label references...\n"
     "Reading local data references...\nReading extern data references...\n"
     "Reading Include file references...\nUnknown parameter.\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \nlabels \ndata \ninclude 1 "
     "2\n"},
    {"1Ah after the include values", "{APP.BIN}{($C000 $C02F void)}{}{}{}{}{}{1 0 1\x1A 1 1}",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Reading local label references...\nReading extern label references...\n"
     "Reading local data references...\nReading extern data references...\n"
     "Reading Include file references...\nUnknown parameter.\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \nlabels \ndata \ninclude 1 "
     "3\n"},
    {"text ends before the include section", "{APP.BIN}{($C000 $C02F void)}{}{}{}{}{}",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Reading local label references...\nReading extern label references...\n"
     "Reading local data references...\nReading extern data references...\n"
     "Reading Include file references...\nUnexpected end of collect file.\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \nlabels \ndata \ninclude \n"},
    {"twenty include values and no brace",
     "{APP.BIN}{($C000 $C02F void)}{}{}{}{}{}{1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1",
     "Reading collect file...\nFilename: APP.BIN\nReading local areas...\nReading extern areas...\n"
     "Reading local label references...\nReading extern label references...\n"
     "Reading local data references...\nReading extern data references...\n"
     "Reading Include file references...\n",
     "code APP.BIN org C000 end C02F\nlocal C000-C02F void\nextern \nlabels \ndata \ninclude 1 "
     "20\n"},
};

TEST_F(CollectTest, ReaderAtTheEndOfText) {
  for (const RawCase& c : kRawCases) {
    SCOPED_TRACE(c.title);
    // No flags are preset here, so those in the expected state were all read from the text. In "{1
    // 0 1\x1A 1 1}" the reader gets three values before 1Ah ends the text, and groups 1 and 3
    // remain set.
    ResetAnalysis();
    WriteFile("collect", c.text);
    EXPECT_EQ(Read(), c.output);
    // What was read before the text broke off is kept and not rolled back: a text ending behind
    // "$C000 $C001" still yields both labels.
    EXPECT_EQ(StateText(), c.state);
  }
}

// Reads a damaged collect file and checks the lists it left; with roundTrip,
// also that the state can be saved and restored again unchanged. (Each save
// syncs its file to disk, so round trips are kept to a sample.)
void ReadDamaged(const std::string& text, bool roundTrip) {
  ResetAnalysis();
  WriteFile("collect", text);
  Capture(ReadCollectFile);
  ASSERT_EQ(collect, nullptr);
  for (const area* a : {gAreas, gExtern}) {
    for (; a; a = a->nextarea) {
      ASSERT_LE(a->start, a->end);
      // Kinds beyond mth have no name in gAreaTypes. Checking this first keeps the StateText call
      // further down from indexing past the table.
      ASSERT_LE(a->areatype, mth);
      if (a->nextarea) {
        ASSERT_EQ(a->nextarea->prevarea, a);
        // Neighbours must be in order and must not overlap, but a gap between them is allowed: the
        // external list normally leaves out the range of the code.
        ASSERT_GT(a->nextarea->start, a->end);
      }
    }
  }
  // If the name could not be read or its file not opened, there is no restored analysis to save,
  // so the check ends with the lists.
  if (!roundTrip || !infile.isOpen()) return;
  std::string state = StateText();
  Capture(GenCollectFile);
  std::string saved = ReadFile("collect");
  ResetAnalysis();
  Capture(ReadCollectFile);
  // The first comparison shows that the saved file holds all that the damaged one yielded. The
  // second, below, shows that saving the restored state gives the same bytes, so repairs made by
  // the reader happen once and not again at each restore.
  ASSERT_EQ(StateText(), state);
  Capture(GenCollectFile);
  ASSERT_EQ(ReadFile("collect"), saved);
}

// In each case the base sections are kBodies and intact; just the text behind them differs. A
// damaged section must therefore leave the data references at kBaseData, even if some of its
// addresses were good.
struct ExtensionCase {
  const char* title;
  std::string after;     // the text after the include section's "}"
  std::string messages;  // the reader's lines after the include progress line
  std::string data;      // the data references restored
};

const char kBaseData[] = "4000 extern, C00D local";

const std::vector<ExtensionCase> kExtensionCases = {
    {"none", "\n", "", kBaseData},
    {"the section", "\n; Single Data References:\n{\n$C020, $0020\n}\n",
     "Reading single data references...\n",
     "0020 extern unreferenced, 4000 extern, C00D local, C020 local unreferenced"},
    {"heading in any case, without its colon, comments in the body, trailing commas",
     "\n;   single data REFERENCES\n{ ; opens\n; nothing here\n$C020, ; one\n$0020,\n} ; closes\n",
     "Reading single data references...\n",
     "0020 extern unreferenced, 4000 extern, C00D local, C020 local unreferenced"},
    {"an unknown section first, with braces and junk in its body",
     "\n; Things Of A Later Build:\n{\n{ \"x\" } $$ (\nmore\n}\n"
     "; Single Data References:\n{\n$C020\n}\n",
     "Section kept as read: Things Of A Later Build.\nReading single data references...\n",
     "4000 extern, C00D local, C020 local unreferenced"},
    {"an address the base blocks gave keeps their record",
     "\n; Single Data References:\n{\n$C00D, $C021\n}\n", "Reading single data references...\n",
     "4000 extern, C00D local, C021 local unreferenced"},
    {"a bad address damages the whole section",
     "\n; Single Data References:\n{\n$C020, $C0G0\n}\n",
     "Reading single data references...\nDamaged section left out: Single Data References.\n",
     kBaseData},
    {"an address of five digits", "\n; Single Data References:\n{\n$1C020\n}\n",
     "Reading single data references...\nDamaged section left out: Single Data References.\n",
     kBaseData},
    {"the text ends inside the section", "\n; Single Data References:\n{\n$C020\n",
     "Reading single data references...\nDamaged section left out: Single Data References.\n",
     kBaseData},
    {"1Ah ends the text inside the section", "\n; Single Data References:\n{\n$C020\x1A\n}\n",
     "Reading single data references...\nDamaged section left out: Single Data References.\n",
     kBaseData},
    {"a damaged unknown section is reported and not kept", "\n; Later:\n{\n$C020\n",
     "Damaged section left out: Later.\n", kBaseData},
    {"a section without a heading is no section it knows", "\n{\n$C020\n}\n", "", kBaseData},
};

TEST_F(CollectTest, ExtensionSectionsAreFoundByName) {
  for (const ExtensionCase& c : kExtensionCases) {
    SCOPED_TRACE(c.title);
    ResetAnalysis();
    WriteFile("collect", Make(kBodies) + c.after);
    const std::string out = Read();
    const std::string includes = "Reading Include file references...\n";
    ASSERT_NE(out.find(includes), std::string::npos) << out;
    // Cuts off everything up to and including the last base progress line, so that the messages
    // can be compared exactly: an extra or repeated line fails as well.
    EXPECT_EQ(out.substr(out.find(includes) + includes.size()), c.messages);
    std::string state = StateText();
    // Six is the length of "\ndata ", so the position is the first character of the list; the text
    // up to the next line end is compared.
    const std::size_t at = state.find("\ndata ") + 6;
    EXPECT_EQ(state.substr(at, state.find('\n', at) - at), c.data);
    // The base sections are read as they always were.
    EXPECT_NE(state.find("labels 0010 extern, C000 local\n"), std::string::npos);
    // The flags start out clear in this test, so the body "0 1" leaves group 2 alone set.
    EXPECT_NE(state.find("include 2\n"), std::string::npos);
  }
}

// Names and comments come back exactly: every byte a comment may hold, and
// names of every length and case.
TEST_F(CollectTest, NamesAndCommentsComeBackUnchanged) {
  BuildExample();
  std::string every;
  // The counter is an int because an unsigned char would wrap from FFh to 00h and never end the
  // loop. Control characters and 7Fh are left out, which makes 223 different bytes.
  for (int c = 0x20; c <= 0xFF; ++c)
    if (c != 0x7F) every += static_cast<char>(c);
  SetComment(0xC000, every);
  SetComment(0xC005, "  blanks around  ");
  // Braces, the semicolon, the backslash and the quote all mean something in the file format, so
  // the writer has to store them in a form that the reader does not take for structure.
  SetComment(0xC006, "} ; { \\ \"");
  SetComment(0xFFFF, "outside the code");
  SetName(0xC000, "Start");
  SetName(0x0000, "_");
  SetName(0xC015, std::string(kMaxNameLength, 'z'));
  // Copies are needed, since the reset before the second read empties the globals.
  const auto names = gNames;
  const auto comments = gComments;
  Save();
  const std::string saved = ReadFile("collect");
  // The name at 0000h was set after the one at C000h but is written first: the section is ordered
  // by address.
  EXPECT_NE(saved.find("\r\n; Names:\r\n{\r\n$0000 _\r\n$C000 Start\r\n$C015 zzz"), std::string::npos);
  ResetAnalysis();
  Read();
  EXPECT_EQ(gNames, names);
  EXPECT_EQ(gComments, comments);
  Save();
  EXPECT_EQ(ReadFile("collect"), saved);
}

// A section that breaks any rule of names or comments is left out whole.
TEST_F(CollectTest, DamagedNameAndCommentSectionsChangeNothing) {
  // Most bodies start with a good entry, so a reader that stored entries as it went would leave
  // that one behind. Among the faults are an instruction word as a name, two names that differ in
  // case alone, an address given twice, and an address of three digits, which an address list
  // would accept.
  const struct {
    const char* after;
    const char* message;
  } kCases[] = {
      {"; Names:\n{\n$C000 start\n$C001 ld\n}\n", "Damaged section left out: Names.\n"},
      {"; Names:\n{\n$C000 start\n$C001 START\n}\n", "Damaged section left out: Names.\n"},
      {"; Names:\n{\n$C000 start\n$C000 other\n}\n", "Damaged section left out: Names.\n"},
      {"; Names:\n{\n$C000 two words\n}\n", "Damaged section left out: Names.\n"},
      {"; Names:\n{\n$C00 start\n}\n", "Damaged section left out: Names.\n"},
      {"; Names:\n{\n$C000 L_C000\n}\n", "Damaged section left out: Names.\n"},
      {"; Comments:\n{\n$C000 fine\n$C001 bad\\0A\n}\n", "Damaged section left out: Comments.\n"},
      {"; Comments:\n{\n$C000 bad\\\n}\n", "Damaged section left out: Comments.\n"},
      {"; Comments:\n{\n$C000 \"quoted\"\n}\n", "Damaged section left out: Comments.\n"},
      {"; Comments:\n{\n$C000\n}\n", "Damaged section left out: Comments.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.after);
    ResetAnalysis();
    WriteFile("collect", Fixture("base-only.collect") + "\n" + c.after);
    EXPECT_NE(Read().find(c.message), std::string::npos);
    // Both tables must be empty, not just the one whose section was damaged.
    EXPECT_TRUE(gNames.empty());
    EXPECT_TRUE(gComments.empty());
  }
}

// The base reader stops after the include section: an extension section
// changes nothing it reads, whatever the section holds.
TEST_F(CollectTest, BaseSectionsReadTheSameWithOrWithoutExtensions) {
  WriteFile("collect", Fixture("base-only.collect"));
  Read();
  const std::string base = StateText();
  for (const ExtensionCase& c : kExtensionCases) {
    SCOPED_TRACE(c.title);
    ResetAnalysis();
    WriteFile("collect", Fixture("base-only.collect") + c.after);
    Read();
    std::string state = StateText();
    const std::size_t at = state.find("\ndata ");
    // The data line is left out of the comparison because single data references are meant to add
    // to it. The lines before it and the include line after it must be identical to those of the
    // file without extensions.
    EXPECT_EQ(state.substr(0, at), base.substr(0, base.find("\ndata ")));
    EXPECT_EQ(state.substr(state.find("\ninclude")), base.substr(base.find("\ninclude")));
  }
}

TEST_F(CollectTest, AddressListsOfExtensionSections) {
  std::vector<std::uint16_t> addrs;
  std::string body;
  AppendAddressList(body, addrs);
  EXPECT_EQ(body, "");
  // The addresses run from F000h in steps of 111h. The eighth is F777h and ends the first line
  // without a comma; the ninth, F888h, begins the second.
  for (unsigned i = 0; i < 9; ++i) addrs.push_back(static_cast<std::uint16_t>(0xF000 + i * 0x111));
  AppendAddressList(body, addrs);
  EXPECT_EQ(body,
            "$F000, $F111, $F222, $F333, $F444, $F555, $F666, $F777\r\n"
            "$F888\r\n");
  // The lines come in without their line ends, and the list may break between them although no
  // comma stands there.
  EXPECT_EQ(ParseAddressList({"$F000, $F111, $F222, $F333, $F444, $F555, $F666, $F777", "$F888"}),
            addrs);
  // Reading is more generous than writing: one to four digits, blanks around a comma and a comma
  // at the end are accepted.
  EXPECT_EQ(ParseAddressList({"$1,$22 , $333,"}), (std::vector<std::uint16_t>{1, 0x22, 0x333}));
  // One bad item makes the whole list fail with nullopt, never with the part before it. The items
  // show a missing digit, a missing $, five digits, an empty item, a lone comma, a missing comma
  // and a sign.
  for (const char* bad : {"$", "1234", "$12345", "$12,,$13", ",", "$C0 $C1", "$-1"})
    EXPECT_EQ(ParseAddressList({bad}), std::nullopt) << bad;
}

// A small deterministic generator, so that every run meets the same files.
struct Lcg {
  std::uint32_t x;
  // The product wraps modulo 2^32, which unsigned arithmetic defines. The low eight bits are
  // dropped because in such a generator they repeat after short periods; the lowest one just
  // alternates.
  std::uint32_t Next() { return x = x * 1103515245u + 12345u, x >> 8; }
};

TEST_F(CollectTest, DamagedFilesNeverCrashOrHang) {
  const std::string example = Fixture("example.collect");
  const std::string inserts = "{}(),$@;\x1A\n x9";
  // The last round, with i equal to the size, reads the whole undamaged example. It ends there, as
  // no character is left to remove or replace.
  for (std::size_t i = 0; i <= example.size(); ++i) {
    SCOPED_TRACE("position " + std::to_string(i));
    bool sample = i % 16 == 0;
    ReadDamaged(example.substr(0, i), sample);
    if (i == example.size()) break;
    ReadDamaged(example.substr(0, i) + example.substr(i + 1), sample);
    // Four of the replacement characters at each position, in rotation.
    for (std::size_t k = 0; k < 4; ++k) {
      std::string mutated = example;
      // The 13 characters are used in rotation, three apart: position 0 gets "{", ")", "@" and a
      // line feed, position 1 the ones that follow these in the list. So neighbouring positions
      // meet different replacements while the number of reads stays small.
      mutated[i] = inserts[(i + k * 3) % inserts.size()];
      ReadDamaged(mutated, sample);
    }
  }
  // Random texts from the characters of the format, and random bytes.
  const std::string alphabet =
      "{}(),$@; \n\r\x1A"
      "0123456789ABCDEFabcdefvoidprogram";
  Lcg rng{42};
  for (int n = 0; n < 300; ++n) {
    // The valid name lets the reader open the code file, so that the random part reaches the
    // sections behind it instead of ending at the name.
    std::string text = "{APP.BIN}";
    // Lengths run from 0 to 399. The fixed seed makes them repeatable: the first value is
    // 13273358, so the first text gets 158 random characters. A change in how often Next is called
    // changes every later text.
    std::size_t len = rng.Next() % 400;
    for (std::size_t k = 0; k < len; ++k) {
      // Odd texts use characters of the format and so often form nearly valid entries; even ones
      // take any byte, the low eight bits of the value.
      text += n % 2 ? alphabet[rng.Next() % alphabet.size()] : static_cast<char>(rng.Next());
    }
    SCOPED_TRACE("random text " + std::to_string(n));
    ReadDamaged(text, n % 16 == 0);
  }
}

TEST_F(CollectTest, FuzzFindingsReadCleanly) {
  std::filesystem::path dir = std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/collect";
  // The directory is read at run time, so a new input is tested by adding a file whose name begins
  // with "fuzz-". The other fixtures in it are skipped, and each input gets the full round trip.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("fuzz-", 0) != 0) continue;
    SCOPED_TRACE(e.path().filename().string());
    ReadDamaged(ReadFile(e.path().string()), true);
  }
}

}  // namespace
