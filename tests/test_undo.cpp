// U end to end: each press takes back one command that changed the
// analysis, back to the start of the session, and the analysis is then
// exactly what it was before that command (out.asm, A, V and the share).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history.h"
#include "main/lifecycle.h"
#include "main/undo.h"
#include "names/names.h"
#include "support/e2e.h"

namespace {

// The commands of the bundled example and a few more of every kind, each
// with the line that U shows for it.
struct Command {
  std::string keys;
  std::string undone;
};

const std::vector<Command> kCommands = {
    {"P\nJ\nC000\n", "Undone: P)arse of the JP vector table at C000h.\n"},
    {"P\nA\nC090\nC097\n", "Undone: P)arse of the address table C090h-C097h.\n"},
    {"D\nA\nC0BC\nC0BF\n", "Undone: D)efine C0BCh-C0BFh as address table.\n"},
    {"D\nS\nC0C0\nC0D5\n", "Undone: D)efine C0C0h-C0D5h as string.\n"},
    {"D\nS\nC0D6\nC0DB\n", "Undone: D)efine C0D6h-C0DBh as string.\n"},
    {"D\nD\nC009\nC009\n", "Undone: D)efine C009h-C009h as data.\n"},
    {"D\nV\nC0B0\nC0C3\n", "Undone: D)efine C0B0h-C0C3h as void.\n"},
    {"D\nP\nC0C0\nC0C3\n", "Undone: D)efine C0C0h-C0C3h as program.\n"},
    {"P\nP\nC0C4\n", "Undone: P)arse from C0C4h.\n"},
};

// A, V and G at the end of a session: the output after the last three menus
// but one, and out.asm.
struct Shown {
  std::string out, source;
  bool operator==(const Shown& o) const { return out == o.out && source == o.source; }
};

Shown Show(const TempDir& dir, const std::string& script) {
  RunResult r = RunCorvane(dir.path(), script + "A\nV\nG\nQ\n");
  EXPECT_EQ(r.status, 0);
  std::size_t at = r.out.size();
  for (int i = 0; i < 4 && at != std::string::npos; ++i) at = r.out.rfind(kMenuText, at - 1);
  return {at == std::string::npos ? r.out : r.out.substr(at), ReadFile(dir.file("out.asm"))};
}

class UndoSession : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin"))); }
  TempDir dir;
  const std::string start = "hello.bin\nC000\n";
};

TEST_F(UndoSession, EachPressTakesBackOneCommand) {
  std::vector<Shown> before;
  std::string script = start;
  for (const Command& c : kCommands) {
    before.push_back(Show(dir, script));
    script += c.keys;
  }
  for (std::size_t undone = 1; undone <= kCommands.size(); ++undone) {
    SCOPED_TRACE("undone " + std::to_string(undone));
    script += "U\n";
    const std::size_t back = kCommands.size() - undone;
    EXPECT_EQ(Show(dir, script), before[back]);
  }
  // Every line said what it took back, newest first, and then there is
  // nothing more.
  RunResult r = RunCorvane(dir.path(), script + "U\nQ\n");
  std::string expected;
  for (std::size_t i = kCommands.size(); i-- > 0;) expected += kCommands[i].undone;
  std::string said;
  for (std::size_t at = r.out.find("Undone: "); at != std::string::npos; at = r.out.find("Undone: ", at + 1))
    said += r.out.substr(at, r.out.find('\n', at) - at + 1);
  EXPECT_EQ(said, expected);
  EXPECT_NE(r.out.find("Nothing to undo.\n" + std::string("\n0.00% resolved.\n")), std::string::npos);
}

TEST_F(UndoSession, CommandsThatChangeNothingLeaveNoStep) {
  // A refused range, a key that picks no kind, a second parse of the same
  // code and the commands that only read leave nothing to undo.
  RunResult r = RunCorvane(dir.path(), start + "P\nP\nC000\nD\nS\nC0D6\nC0DC\nD\nX\nP\nP\nC000\nA\nV\nU\nU\nQ\n");
  EXPECT_NE(r.out.find("Nothing new to parse: C000h lies in code already parsed.\n"), std::string::npos);
  EXPECT_NE(r.out.find("Undone: P)arse from C000h.\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Undone: ", r.out.find("Undone: ") + 1), std::string::npos);
  EXPECT_NE(r.out.find("Nothing to undo.\n"), std::string::npos);
}

TEST_F(UndoSession, ReadCollectIsOneStepThatBringsBackTheWholeAnalysis) {
  // Save a small analysis, go on to a larger one, read the saved one back:
  // U brings back the larger one as it was.
  const std::string small = start + "P\nP\nC000\nC\n";
  const std::string larger = small + kCommands[0].keys + kCommands[1].keys + kCommands[3].keys;
  const Shown largerShown = Show(dir, larger);
  std::remove(dir.file("collect").c_str());
  RunResult r = RunCorvane(dir.path(), larger + "R\nU\nQ\n");
  EXPECT_NE(r.out.find("Undone: R)ead Collect file.\n"), std::string::npos) << r.out;
  std::remove(dir.file("collect").c_str());
  EXPECT_EQ(Show(dir, larger + "R\nU\n"), largerShown);
  // And the step before the restore is still there to undo.
  std::remove(dir.file("collect").c_str());
  const Shown beforeString = Show(dir, small + kCommands[0].keys + kCommands[1].keys);
  std::remove(dir.file("collect").c_str());
  EXPECT_EQ(Show(dir, larger + "R\nU\nU\n"), beforeString);
}

TEST_F(UndoSession, HoldsAtLeastAHundredSteps) {
  std::string script = start;
  for (int i = 0; i < 120; ++i) script += i % 2 ? "D\nD\nC000\nC0DB\n" : "D\nV\nC000\nC0DB\n";
  std::string undo;
  for (int i = 0; i < 120; ++i) undo += "U\n";
  RunResult r = RunCorvane(dir.path(), script + undo + "U\nQ\n");
  std::size_t undone = 0;
  for (std::size_t at = r.out.find("Undone: "); at != std::string::npos; at = r.out.find("Undone: ", at + 1)) ++undone;
  EXPECT_EQ(undone, 120u);
  EXPECT_NE(r.out.find("Nothing to undo.\n"), std::string::npos);
}

// The analysis a restore replaces comes back whole, its names and comments
// too, and what the restore brought goes.
TEST(UndoRestore, KeptAnalysisComesBackWithItsNames) {
  ClearHistory();
  InsertArea(&gAreas, 0xC000, 0xC0FF, program);
  SetName(0xC000, "start");
  SetComment(0xC010, "the loop");
  {
    UndoStep step("R)ead Collect file.");
    KeepAnalysisForUndo();
    EXPECT_EQ(gAreas, nullptr);
    testing::internal::CaptureStdout();
    ClearDataStructs();
    testing::internal::GetCapturedStdout();
    SuspendRecording quiet;
    InsertArea(&gAreas, 0x8000, 0x80FF, data);
    SetName(0x8000, "other");
  }
  EXPECT_EQ(UndoLastStep(), "R)ead Collect file.");
  ASSERT_NE(gAreas, nullptr);
  EXPECT_EQ(gAreas->start, 0xC000);
  EXPECT_EQ(gAreas->areatype, program);
  EXPECT_EQ(gAreas->nextarea, nullptr);
  ASSERT_NE(NameOf(0xC000), nullptr);
  EXPECT_EQ(*NameOf(0xC000), "start");
  ASSERT_NE(CommentOf(0xC010), nullptr);
  EXPECT_EQ(*CommentOf(0xC010), "the loop");
  EXPECT_EQ(NameOf(0x8000), nullptr);
  testing::internal::CaptureStdout();
  ClearDataStructs();
  testing::internal::GetCapturedStdout();
}

}  // namespace
