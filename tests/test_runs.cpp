// The store of the runs followed, against a plain ordered map: runs noted in
// any order, a start noted again, steps undone, and a list swapped in and
// out as undo keeps a whole analysis.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "history/history.h"
#include "runs/runs.h"

namespace {

using Model = std::map<std::uint16_t, std::uint16_t>;

Model Held() {
  Model held;
  std::uint16_t previous = 0;
  bool first = true;
  for (const Run& run : Runs()) {
    EXPECT_TRUE(first || run.start > previous) << "runs out of order at " << run.start;
    first = false;
    previous = run.start;
    held[run.start] = run.end;
  }
  return held;
}

class RunsTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearHistory();
    ClearRuns();
  }
  void TearDown() override {
    ClearHistory();
    ClearRuns();
  }
};

TEST_F(RunsTest, NotedInAnyOrderAndUndoneStepByStep) {
  std::mt19937 random(19);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ClearHistory();
    ClearRuns();
    // A few starts, so that starts come again; sometimes a descending pass.
    std::uniform_int_distribution<int> address(0, round % 2 ? 40 : 0xFFFF);
    std::vector<Model> before;
    Model model;
    const int steps = 1 + round % 7;
    for (int s = 0; s < steps; ++s) {
      before.push_back(model);
      UndoStep step("P)arse.");
      const int notes = 1 + static_cast<int>(random() % 30);
      for (int n = 0; n < notes; ++n) {
        const auto start = static_cast<std::uint16_t>(round % 3 == 0 ? 0xFFFF - s * 30 - n : address(random));
        const auto end = static_cast<std::uint16_t>(start + random() % 16);
        NoteRun(start, end);
        model[start] = end;
        // A listing may ask between two runs of a pass.
        if (random() % 8 == 0) {
          ASSERT_EQ(Held(), model);
        }
      }
      // A step that changed nothing is not kept.
      if (model == before.back()) before.pop_back();
    }
    ASSERT_EQ(Held(), model);
    while (!before.empty()) {
      ASSERT_TRUE(UndoLastStep());
      ASSERT_EQ(Held(), before.back());
      before.pop_back();
    }
    EXPECT_TRUE(Runs().empty());
  }
}

// An analysis kept aside takes the runs with it and gives them back; a run
// noted while they are aside is one of the new list only.
TEST_F(RunsTest, SwappedOutAndBackIn) {
  NoteRun(0x5000, 0x5003);
  NoteRun(0x4000, 0x4001);
  RunList kept;
  SwapRuns(kept);
  EXPECT_TRUE(Runs().empty());
  NoteRun(0x4000, 0x4009);
  EXPECT_EQ(Held(), (Model{{0x4000, 0x4009}}));
  SwapRuns(kept);
  EXPECT_EQ(Held(), (Model{{0x4000, 0x4001}, {0x5000, 0x5003}}));
  NoteRun(0x4000, 0x4002);  // the start is held again: its end is replaced
  EXPECT_EQ(Held(), (Model{{0x4000, 0x4002}, {0x5000, 0x5003}}));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].end, 0x4009);
}

}  // namespace
