// The undo history: steps and their bounds, and the changes that the area
// list and the reference store record, undone step by step against copies
// of the state taken before each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <new>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "history/history.h"
#include "main/lifecycle.h"
#include "refs/refs.h"
#include "support/failalloc.h"

namespace {

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override { ClearHistory(); }
  void TearDown() override {
    ClearHistory();
    ReleaseAnalysis();
  }
};

TEST_F(HistoryTest, StepsAreUndoneNewestFirstWithTheirActionsNewestFirst) {
  std::string log;
  EXPECT_FALSE(Recording());
  RecordUndo([&] { log += "lost "; });  // no step open: nothing to record into
  {
    UndoStep step("first.");
    EXPECT_TRUE(Recording());
    RecordUndo([&] { log += "a "; });
    RecordUndo([&] { log += "b "; });
  }
  {
    UndoStep step;
    step.Describe("second.");
    RecordUndo([&] { log += "c "; });
    {
      UndoStep inner("inner.");  // adds to the step around it
      RecordUndo([&] { log += "d "; });
    }
    SuspendRecording quiet;
    EXPECT_FALSE(Recording());
    RecordUndo([&] { log += "quiet "; });
  }
  { UndoStep nothing("nothing."); }  // recorded nothing: no step
  EXPECT_EQ(UndoStepCount(), 2u);
  EXPECT_EQ(UndoLastStep(), "second.");
  EXPECT_EQ(log, "d c ");
  EXPECT_EQ(UndoLastStep(), "first.");
  EXPECT_EQ(log, "d c b a ");
  EXPECT_EQ(UndoLastStep(), std::nullopt);
}

TEST_F(HistoryTest, NothingIsRecordedWhileAStepIsUndone) {
  {
    UndoStep step("s.");
    RecordUndo([] { RecordUndo([] { ADD_FAILURE() << "recorded during an undo"; }); });
  }
  EXPECT_TRUE(UndoLastStep());
  EXPECT_EQ(UndoStepCount(), 0u);
}

// A command cut short by an exception (memory that ran out) is taken back
// at once, newest first, and leaves no step; the steps before it stay.
TEST_F(HistoryTest, AStepClosedByAnExceptionIsTakenBackAtOnce) {
  std::string log;
  {
    UndoStep step("kept");
    RecordUndo([&] { log += "kept "; });
  }
  try {
    UndoStep step("cut short");
    RecordUndo([&] { log += "first "; });
    RecordUndo([&] { log += "second "; });
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(log, "second first ");
  EXPECT_FALSE(RollbackFailed());
  EXPECT_EQ(UndoStepCount(), 1u);
  EXPECT_EQ(UndoLastStep(), "kept");
  // An action that fails while it is taken back is reported.
  try {
    UndoStep step("fails");
    RecordUndo([] { throw std::bad_alloc(); });
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_TRUE(RollbackFailed());
}

TEST_F(HistoryTest, TheOldestStepsGoBeyondTheBounds) {
  int undone = 0;
  for (std::size_t i = 0; i < kMaxUndoSteps + 5; ++i) {
    UndoStep step("step " + std::to_string(i));
    RecordUndo([&] { ++undone; });
  }
  EXPECT_EQ(UndoStepCount(), kMaxUndoSteps);
  EXPECT_EQ(UndoLastStep(), "step " + std::to_string(kMaxUndoSteps + 4));
  // By weight: two steps of more than half the bound each cannot both stay,
  // and the newest one always stays.
  ClearHistory();
  for (int i = 0; i < 3; ++i) {
    UndoStep step("heavy " + std::to_string(i));
    RecordUndo([] {}, kMaxUndoBytes / 2);
  }
  EXPECT_EQ(UndoStepCount(), 1u);
  EXPECT_FALSE(StepTooHeavy());
  EXPECT_EQ(UndoLastStep(), "heavy 2");
  EXPECT_EQ(UndoBytes(), 0u);
  // A step heavier than the whole bound is not kept, and says so once; the
  // steps before it go too, as the bound holds for them all.
  {
    UndoStep step("light");
    RecordUndo([] {});
  }
  {
    UndoStep step("heavier than the bound");
    RecordUndo([] {}, kMaxUndoBytes);
  }
  EXPECT_EQ(UndoStepCount(), 0u);
  EXPECT_TRUE(StepTooHeavy());
  EXPECT_FALSE(StepTooHeavy());
  // Weight is bytes: many small steps stay, with what they hold counted.
  for (int i = 0; i < 100; ++i) {
    UndoStep step("small");
    RecordUndo([] {}, 1000);
  }
  EXPECT_EQ(UndoStepCount(), 100u);
  EXPECT_GE(UndoBytes(), 100u * (1000 + kActionBytes));
  EXPECT_LE(UndoBytes(), 100u * (1000 + kActionBytes + 200));
  ClearHistory();
}

struct Span {
  std::uint16_t start, end;
  atype kind;
  bool operator==(const Span& o) const { return start == o.start && end == o.end && kind == o.kind; }
};

std::vector<Span> Spans(const area* a) {
  std::vector<Span> out;
  const area* prev = nullptr;
  for (; a; prev = a, a = a->nextarea) {
    EXPECT_EQ(a->prevarea, prev);
    out.push_back({a->start, a->end, a->areatype});
  }
  return out;
}

std::vector<std::string> gTexts;
std::vector<std::string> RefTexts() {
  gTexts.clear();
  inorder(gLabelRef, [](void* p) {
    const Label* l = static_cast<const Label*>(p);
    gTexts.push_back("L" + std::to_string(l->addr) + (l->local == true_ ? "l" : "x"));
  });
  inorder(gDataRef, [](void* p) {
    const Data* d = static_cast<const Data*>(p);
    gTexts.push_back("D" + std::to_string(d->addr) + (d->local == true_ ? "l" : "x") +
                     (d->referenced == true_ ? "r" : ""));
  });
  return gTexts;
}

struct State {
  std::vector<Span> areas;
  std::vector<std::string> refs;
  bool operator==(const State& o) const { return areas == o.areas && refs == o.refs; }
};
// The list's index must agree with the list after every change and every
// undo: each address is looked up through it, and the resolved share is
// its running total.
void ExpectIndexAgrees() {
  std::uint32_t classified = 0;
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype != vacuum) classified += static_cast<std::uint32_t>(a->end - a->start + 1);
    for (std::uint32_t pc = a->start; pc <= a->end; ++pc)
      ASSERT_EQ(SearchArea(gAreas, static_cast<std::uint16_t>(pc)), a->areatype) << pc;
  }
  EXPECT_FLOAT_EQ(ResolvedAreas(), static_cast<float>(classified) * 100 / static_cast<float>(Codesize));
}

State Now() {
  ExpectIndexAgrees();
  return {Spans(gAreas), RefTexts()};
}

void RandomStep(std::mt19937& rng, int n, std::uint16_t lo, std::uint16_t hi);

// Random steps of inserts, joins and references over a gap-free local list,
// each undone in turn: every undo gives back exactly the state before its
// step.
TEST_F(HistoryTest, RandomStepsUndoToTheStateBeforeEach) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    std::mt19937 rng(seed);
    const std::uint16_t lo = 0x4000, hi = 0x40FF;
    Codesize = hi - lo + 1;
    InsertArea(&gAreas, lo, hi, vacuum);
    InsertArea(&gExtern, 0, lo - 1, vacuum);
    InsertArea(&gExtern, hi + 1, 0xFFFF, vacuum);
    std::vector<State> before;
    std::vector<int> kept;  // the steps that changed something
    for (int n = 0; n < 40; ++n) {
      before.push_back(Now());
      const std::size_t steps = UndoStepCount();
      RandomStep(rng, n, lo, hi);
      if (UndoStepCount() == steps) {
        // Nothing recorded: nothing may have changed.
        EXPECT_EQ(Now(), before.back()) << "step " << n;
        before.pop_back();
      } else {
        kept.push_back(n);
      }
    }
    for (std::size_t i = kept.size(); i-- > 0;) {
      ASSERT_EQ(UndoLastStep(), "step " + std::to_string(kept[i]));
      ASSERT_EQ(Now(), before[i]) << "after undoing step " << kept[i];
    }
    EXPECT_EQ(UndoLastStep(), std::nullopt);
  }
}

// One step of one to six random changes.
void RandomStep(std::mt19937& rng, int n, std::uint16_t lo, std::uint16_t hi) {
  UndoStep step("step " + std::to_string(n));
  const int changes = 1 + static_cast<int>(rng() % 6);
  for (int k = 0; k < changes; ++k) {
    const std::uint16_t s = static_cast<std::uint16_t>(lo + rng() % (hi - lo + 1));
    const std::uint16_t len = static_cast<std::uint16_t>(rng() % (rng() % 2 ? 8 : 90));
    const std::uint16_t e = static_cast<std::uint16_t>(std::min<unsigned>(hi, s + len));
    switch (rng() % 5) {
      case 0: JoinAreas(gAreas); break;
      case 1: StoreAddrRef(static_cast<std::uint16_t>(rng() % 2 ? s : rng())); break;
      case 2: StoreDataRef(static_cast<std::uint16_t>(0x3FF0 + rng() % 40)); break;
      default: InsertArea(&gAreas, s, e, static_cast<atype>(rng() % 5)); break;
    }
  }
}

TEST_F(HistoryTest, RestoreSpanCutsAreasReachingOverItsEnds) {
  gAreas = nullptr;
  InsertArea(&gAreas, 0x1000, 0x10FF, program);
  InsertArea(&gAreas, 0x1100, 0x11FF, string);
  EXPECT_EQ(RestoreSpan(&gAreas, 0x1080, 0x117F, {{0x1080, 0x117F, data}}), 1);
  EXPECT_EQ(Spans(gAreas), (std::vector<Span>{{0x1000, 0x107F, program},
                                              {0x1080, 0x117F, data},
                                              {0x1180, 0x11FF, string}}));
  EXPECT_EQ(RestoreSpan(&gAreas, 0x1000, 0x11FF, {}), 1);
  EXPECT_EQ(gAreas, nullptr);
  EXPECT_EQ(RestoreSpan(&gAreas, 0x2000, 0x2FFF, {{0x2000, 0x2FFF, vacuum}}), 1);
  EXPECT_EQ(Spans(gAreas), (std::vector<Span>{{0x2000, 0x2FFF, vacuum}}));
  // Out of memory: nothing changes.
  gNothrowGranted = 1;
  EXPECT_EQ(RestoreSpan(&gAreas, 0x2000, 0x2FFF, {{0x2000, 0x27FF, data}, {0x2800, 0x2FFF, mth}}), 0);
  gNothrowGranted = -1;
  EXPECT_EQ(Spans(gAreas), (std::vector<Span>{{0x2000, 0x2FFF, vacuum}}));
}

}  // namespace

namespace {

// An insert that replaces one area and one that replaces several are
// undone alike on either global list and on a list of the caller's own.
TEST_F(HistoryTest, InsertsUndoOnEveryList) {
  area* own = nullptr;
  struct Case {
    const char* what;
    area** list;
  };
  const Case cases[] = {{"local", &gAreas}, {"external", &gExtern}, {"own", &own}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InsertArea(c.list, 0x1000, 0x1FFF, vacuum);
    InsertArea(c.list, 0x1800, 0x18FF, data);
    const std::vector<Span> before = Spans(*c.list);
    const std::pair<std::uint16_t, std::uint16_t> ranges[] = {
        {0x1100, 0x11FF},  // inside one area
        {0x1700, 0x1A00},  // over three
        {0x0F00, 0x1000},  // from before the first into it
    };
    for (const auto& [s, e] : ranges) {
      SCOPED_TRACE(testing::Message() << std::hex << s << "-" << e);
      {
        UndoStep step("insert");
        InsertArea(c.list, s, e, program);
      }
      ASSERT_NE(Spans(*c.list), before);
      ASSERT_EQ(UndoLastStep(), "insert");
      EXPECT_EQ(Spans(*c.list), before);
    }
    DeleteAreas(*c.list);
    *c.list = nullptr;
  }
}

}  // namespace
