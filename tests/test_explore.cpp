// E)xplore end to end: a program with each way code hides from a parse of
// its entry points (tests/explore/patterns.asm, assembled by pasmo), run
// through the real corvane; what E finds, what it leaves to the user, its
// undo step, and what collect keeps of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

struct Area {
  unsigned start, end;
  std::string kind;
};

// The local areas of a collect file.
std::vector<Area> LocalAreas(const std::string& collect) {
  std::vector<Area> areas;
  const std::size_t from = collect.find("; Local Areas:");
  const std::size_t to = collect.find('}', from);
  const std::string body = collect.substr(from, to - from);
  static const std::regex entry(R"(\(\$([0-9A-F]+), \$([0-9A-F]+) (\w+)\))");
  for (std::sregex_iterator it(body.begin(), body.end(), entry), end; it != end; ++it) {
    areas.push_back({static_cast<unsigned>(std::stoul((*it)[1], nullptr, 16)),
                     static_cast<unsigned>(std::stoul((*it)[2], nullptr, 16)), (*it)[3]});
  }
  return areas;
}

std::string KindAt(const std::vector<Area>& areas, unsigned addr) {
  for (const Area& a : areas) {
    if (a.start <= addr && addr <= a.end) return a.kind;
  }
  return "none";
}

// The test program assembled into dir as pt.bin, with its labels.
class ExploreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v pasmo > /dev/null"), 0) << "pasmo is needed to assemble the test program";
    const std::string src = std::string(CORVANE_SOURCE_DIR) + "/tests/explore/patterns.asm";
    const std::string cmd = "pasmo '" + src + "' '" + dir_.file("pt.bin") + "' '" + dir_.file("pt.sym") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::istringstream sym(ReadFile(dir_.file("pt.sym")));
    std::string name, equ, value;
    while (sym >> name >> equ >> value) {
      labels_[name] = static_cast<unsigned>(std::stoul(value.substr(0, value.size() - 1), nullptr, 16));
    }
    ASSERT_TRUE(labels_.count("start"));
  }

  unsigned At(const std::string& label) const { return labels_.at(label); }
  std::string Hex(const std::string& label, int plus = 0) const {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", At(label) + plus);
    return text;
  }

  // A new session on the program: the keys, then C and Q; the areas saved.
  RunResult Session(const std::string& keys, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = options;
    args.push_back("pt.bin");
    args.push_back("8000");
    RunResult r = RunCorvaneWith(dir_.path(), args, keys + "C\nQ\n");
    EXPECT_EQ(r.status, 0) << r.out;
    return r;
  }
  std::vector<Area> Saved() const { return LocalAreas(ReadFile(dir_.file("collect"))); }

  TempDir dir_;
  std::map<std::string, unsigned> labels_;
};

// Each pattern is found by E alone.
TEST_F(ExploreTest, FindsWhatThePatternsHide) {
  const RunResult r = Session("E\n");
  const std::vector<Area> areas = Saved();
  struct Case {
    const char* label;
    const char* kind;
    const char* what;
  };
  const Case cases[] = {
      {"jumps", "program", "the JP table behind JP (HL)"},
      {"jump_c", "program", "code reached only through the JP table"},
      {"handlers", "addrtable", "the table of handler words"},
      {"hand_d", "program", "a handler reached only through the word table"},
      {"on_tick", "program", "the code address stored as a hook"},
      {"texts", "addrtable", "the table of string addresses"},
      {"text_c", "string", "a string of the string table"},
      {"bits", "data", "the byte table next to code"},
      {"print", "program", "the print routine"},
  };
  for (const Case& c : cases) EXPECT_EQ(KindAt(areas, At(c.label)), c.kind) << c.what;
  // The text behind CALL print is a string, and the code goes on behind it.
  EXPECT_EQ(KindAt(areas, At("again") + 3), "string");
  EXPECT_EQ(KindAt(areas, At("again") + 3 + 12), "program");
  // One line says what was found.
  static const std::regex summary(
      R"(\nExplore: \d+ runs of code, \d+ tables, \d+ strings, \d+ data runs, 1 inline rules, 0 guesses; \d+\.\d\d% resolved\.\n)");
  EXPECT_TRUE(std::regex_search(r.out, summary)) << r.out;
}

// Parsing the entry points alone finds none of it: the test program hides
// what it should.
TEST_F(ExploreTest, TheEntryPointsAloneReachNoneOfIt) {
  Session("P\nJ\n8000\n");
  const std::vector<Area> areas = Saved();
  for (const char* label : {"jump_c", "hand_d", "on_tick", "texts", "bits"}) {
    EXPECT_EQ(KindAt(areas, At(label)), "void") << label;
  }
}

// --explore on the command line runs the same analysis once after start-up.
TEST_F(ExploreTest, TheOptionRunsItOnceAtStartUp) {
  Session("E\n");
  const std::string byKey = ReadFile(dir_.file("collect"));
  std::remove(dir_.file("collect").c_str());
  const RunResult r = Session("", {"--explore"});
  EXPECT_NE(r.out.find("Explore: "), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir_.file("collect")), byKey);
}

// What the user classified stays as it is, and so does a byte set void.
TEST_F(ExploreTest, TheUsersAreasAndVoidBytesStand) {
  // The last string as data, and the first byte of on_tick set void.
  const std::string keys = "D\nD\n" + Hex("text_d") + "\n" + Hex("text_d", 4) + "\nD\nV\n" + Hex("on_tick") +
                           "\n" + Hex("on_tick") + "\nE\n";
  Session(keys);
  const std::vector<Area> areas = Saved();
  EXPECT_EQ(KindAt(areas, At("text_d")), "data");
  EXPECT_EQ(KindAt(areas, At("text_d") + 4), "data");
  EXPECT_EQ(KindAt(areas, At("on_tick")), "void");
  // The rest is found as before.
  EXPECT_EQ(KindAt(areas, At("text_c")), "string");
  EXPECT_EQ(KindAt(areas, At("hand_d")), "program");
  EXPECT_EQ(KindAt(areas, At("jump_c")), "program");
  // collect keeps the void byte as the user's, and a second E after a
  // restore leaves both as they are.
  const std::string saved = ReadFile(dir_.file("collect"));
  EXPECT_NE(saved.find("; User Void Areas:\r\n{\r\n$" + Hex("on_tick") + ", $" + Hex("on_tick") + "\r\n}"),
            std::string::npos)
      << saved;
  const RunResult again = RunCorvane(dir_.path(), "E\nC\nQ\n");
  ASSERT_EQ(again.status, 0) << again.out;
  const std::vector<Area> after = Saved();
  EXPECT_EQ(KindAt(after, At("on_tick")), "void");
  EXPECT_EQ(KindAt(after, At("text_d")), "data");
}

// An operand the user marked as a number stays one: E takes no hook, no
// table and no data from it.
TEST_F(ExploreTest, AnOperandMarkedAsANumberRefersToNothing) {
  // init: LD SP,nn (3 bytes), then LD HL,on_tick.
  const std::string at = Hex("init", 3);
  const RunResult r = Session("O\n" + at + "\nD\nE\nA\n");
  const std::string saved = ReadFile(dir_.file("collect"));
  EXPECT_NE(saved.find("; Operand Marks:"), std::string::npos) << saved;
  EXPECT_NE(saved.find("$" + at + " decimal"), std::string::npos) << saved;
  // Without the hook, on_tick is code only as an island that nothing
  // refers to: a guess, marked as one in A and in collect.
  EXPECT_NE(r.out.find(", 1 guesses;"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Guesses of E)xplore (code that nothing refers to):\n" + Hex("on_tick") + "h-"),
            std::string::npos)
      << r.out;
  EXPECT_NE(saved.find("; Explored Guesses:\r\n{\r\n$" + Hex("on_tick") + ", $"), std::string::npos) << saved;
  EXPECT_EQ(KindAt(Saved(), At("hand_d")), "program");
}

// One E is one undo step: U gives back the analysis before it.
TEST_F(ExploreTest, UndoGivesBackTheAnalysisBeforeIt) {
  Session("P\nJ\n8000\n");
  const std::string before = ReadFile(dir_.file("collect"));
  const RunResult r = RunCorvane(dir_.path(), "E\nU\nC\nQ\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Undone: E)xplore."), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir_.file("collect")), before);
}

// The summary line of a session's output.
std::string SummaryOf(const std::string& out) {
  const std::size_t at = out.find("Explore: ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

// collect keeps what E found and what it marked: restored, A says which
// areas E found, and E again changes nothing.
TEST_F(ExploreTest, SaveAndRestoreKeepItsResultsAndMarks) {
  const RunResult first = Session("E\n");
  const std::string saved = ReadFile(dir_.file("collect"));
  EXPECT_NE(saved.find("; Explored Areas:\r\n{\r\n"), std::string::npos) << saved;
  const RunResult shown = RunCorvane(dir_.path(), "A\nE\nC\nQ\n");
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("Found by E)xplore:\n" + Hex("start") + "h-"), std::string::npos) << shown.out;
  EXPECT_FALSE(SummaryOf(first.out).empty());
  EXPECT_FALSE(SummaryOf(shown.out).empty());
  EXPECT_EQ(ReadFile(dir_.file("collect")), saved);
}

// An area E made and the user changed afterwards is the user's: a later E
// does not take it back.
TEST_F(ExploreTest, ALaterExploreRevisesOnlyItsOwnAreas) {
  Session("E\nD\nD\n" + Hex("hand_a") + "\n" + Hex("hand_a", 1) + "\nE\n");
  const std::vector<Area> areas = Saved();
  EXPECT_EQ(KindAt(areas, At("hand_a")), "data");
  EXPECT_EQ(KindAt(areas, At("hand_b")), "program");
}

}  // namespace

namespace {

std::string HexOf(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

// Over random images with a range the user classified and a byte the user
// set void: E leaves both as they are, whatever it finds around them, and
// one U after it gives back the analysis before it.
TEST(ExploreProperty, RandomImagesKeepTheUsersWordAndUndo) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const unsigned size = 64 + rng() % 4000;
    std::string image(size, '\0');
    for (char& c : image) {
      // Mostly code-like bytes: calls, jumps, returns, loads, text.
      const unsigned pick = rng() % 16;
      static const unsigned char common[] = {0xCD, 0xC3, 0xC9, 0xE9, 0x21, 0x3E, 0x18, 0x20, 0x00, 0x41, 0x65, 0xE3};
      c = static_cast<char>(pick < 12 ? common[pick] : rng() & 0xFF);
    }
    TempDir dir;
    WriteFile(dir.file("r.bin"), image);
    const unsigned origin = 0x4000;
    const unsigned a = origin + rng() % size, b = std::min(origin + size - 1, a + static_cast<unsigned>(rng() % 64));
    const unsigned v = origin + rng() % size;
    const std::string user = "D\nD\n" + HexOf(a) + "\n" + HexOf(b) + "\nD\nV\n" + HexOf(v) + "\n" + HexOf(v) + "\n";
    RunResult r = RunCorvaneWith(dir.path(), {"r.bin", "4000"}, user + "C\nQ\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string before = ReadFile(dir.file("collect"));
    r = RunCorvane(dir.path(), "E\nC\nQ\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<Area> after = LocalAreas(ReadFile(dir.file("collect")));
    for (unsigned x = a; x <= b; ++x) {
      if (x == v) continue;
      ASSERT_EQ(KindAt(after, x), "data") << HexOf(x);
    }
    EXPECT_EQ(KindAt(after, v), "void");
    // The areas still cover the code without a gap.
    unsigned next = origin;
    for (const Area& area : after) {
      ASSERT_EQ(area.start, next);
      next = area.end + 1;
    }
    EXPECT_EQ(next, origin + size);
    // E and U in one session: the file saved is the one before E.
    WriteFile(dir.file("collect"), before);
    r = RunCorvane(dir.path(), "E\nU\nC\nQ\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(dir.file("collect")), before);
  }
}

// On a code file that fills the address space, a table of words ends with
// the code: its entries at FFFCh-FFFFh and those at 0000h are no one
// table, and none of it is read past the code's end.
TEST(ExploreEdges, ATableDoesNotWrapAroundTheAddressSpace) {
  std::string image(0x10000, '\0');
  const std::pair<unsigned, const char*> strings[] = {{0x00ED, "HELLO"}, {0x0100, "WORLD"}, {0x0110, "AGAIN"},
                                                      {0x0120, "THERE"}};
  for (const auto& [at, text] : strings) {
    image.replace(at, 5, text);
    image[at + 4] = static_cast<char>(image[at + 4] | 0x80);
  }
  for (unsigned r = 0x08; r < 0x40; r += 8) image[r] = '\xC9';
  image[0x66] = '\xC9';
  // The words: 0100h, 0110h at FFFCh; 00EDh (ED 00, no instruction), 0120h at 0000h.
  const unsigned words[] = {0x0100, 0x0110, 0x00ED, 0x0120};
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned at = (0xFFFC + 2 * i) & 0xFFFF;
    image[at] = static_cast<char>(words[i] & 0xFF);
    image[at + 1] = static_cast<char>(words[i] >> 8);
  }
  TempDir dir;
  WriteFile(dir.file("w.bin"), image);
  const RunResult r = RunCorvaneWith(dir.path(), {"w.bin", "0"}, "E\nC\nQ\n");
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  const std::vector<Area> areas = LocalAreas(ReadFile(dir.file("collect")));
  EXPECT_NE(KindAt(areas, 0xFFFE), "addrtable");
  EXPECT_NE(KindAt(areas, 0x0000), "addrtable");
  EXPECT_EQ(KindAt(areas, 0x0110), "string");
}

}  // namespace

namespace {

// The README's example: the bundled program analysed by E alone gives the
// line the README shows, and leaves only the byte behind the vector void.
TEST(ExploreExample, TheBundledExampleByExploreAlone) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/examples/hello.bin"));
  const RunResult r = RunCorvaneWith(dir.path(), {"hello.bin", "C000"}, "E\nV\nQ\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string line =
      "Explore: 13 runs of code, 2 tables, 2 strings, 0 data runs, 0 inline rules, 0 guesses; 99.55% resolved.";
  EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nC009h-C009h [void]\t\n"), std::string::npos) << r.out;
  std::string readme = ReadFile(std::string(CORVANE_SOURCE_DIR) + "/README.md");
  std::replace(readme.begin(), readme.end(), '\n', ' ');
  EXPECT_NE(readme.find("`" + line + "`"), std::string::npos) << "the README shows another line";
}

}  // namespace
