// Tests of the area map: insertion by shape, against a model of the address
// space, allocation failure, the trace, validation, joining and the reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "codeimage/codeimage.h"
#include "main/lifecycle.h"
#include "support/failalloc.h"

namespace {

// Tests the area list, a doubly linked chain of address ranges with a kind each. Build turns plain
// Span values into a list, the function under test changes it, and Spans turns it back for
// comparison. Tables of cases pin down exact shapes, the reuse of records and the trace text,
// while random runs compare the list with a per-address Model or with a second list. The AreasTest
// fixture owns list_ and the global gAreas; its TearDown frees both and restores debug, Codesize
// and the allocation countdown, even when a test stops halfway.
struct Span {
  std::uint16_t start, end;
  atype kind;
  bool operator==(const Span& o) const { return start == o.start && end == o.end && kind == o.kind; }
};

// GoogleTest uses this operator to print spans when a comparison fails, for example [1000-10FF
// program]. The kind is used as an index into gAreaTypes.
std::ostream& operator<<(std::ostream& os, const Span& s) {
  char text[40];
  std::snprintf(text, sizeof text, "[%04X-%04X %s]", s.start, s.end, gAreaTypes[s.kind]);
  return os << text;
}

// Links the records by hand instead of calling InsertArea, so a list can also hold the gaps,
// overlaps and reversed ranges that the validation tests need. The caller owns the records and
// releases them with DeleteAreas.
area* Build(const std::vector<Span>& spans) {
  area* head = nullptr;
  area* last = nullptr;
  for (const Span& s : spans) {
    area* a = InitArea(s.start, s.end, s.kind);
    if (last) {
      last->nextarea = a;
      a->prevarea = last;
    } else {
      head = a;
    }
    last = a;
  }
  return head;
}

std::vector<Span> Spans(const area* a) {
  std::vector<Span> out;
  for (; a; a = a->nextarea) out.push_back({a->start, a->end, a->areatype});
  return out;
}

// The addresses let a test tell a reused record from a new one with equal contents. After an
// insert or a merge they may only be compared, not followed, since a record may have been freed.
std::vector<const area*> Records(const area* a) {
  std::vector<const area*> out;
  for (; a; a = a->nextarea) out.push_back(a);
  return out;
}

// Ordering, ranges and the agreement of the two links.
void CheckLinks(const area* head) {
  // The ASSERT macros leave only this helper, not the test that called it; loops that call it
  // therefore ask HasFatalFailure themselves.
  if (!head) return;
  ASSERT_EQ(head->prevarea, nullptr);
  for (const area* a = head; a; a = a->nextarea) {
    ASSERT_LE(a->start, a->end);
    ASSERT_LE(a->areatype, mth);
    if (a->nextarea) {
      ASSERT_EQ(a->nextarea->prevarea, a);
      // Gaps pass here, overlaps do not: after an area that ends at 10FFh the next may start at
      // 1100h or 1200h, but not at 10FFh.
      ASSERT_GT(a->nextarea->start, a->end);
    }
  }
}

// The standard printed listing of some spans, written out independently.
std::string Listing(const std::vector<Span>& spans) {
  std::string out;
  int counter = 0;
  char entry[40];
  for (const Span& s : spans) {
    // The line break comes before entries 0, 3, 6 and so on, so a listing starts with LF and ends
    // with a tab, and an empty list gives no text.
    if (counter++ % 3 == 0) out += '\n';
    std::snprintf(entry, sizeof entry, "%04Xh-%04Xh [%s]\t", s.start, s.end, gAreaTypes[s.kind]);
    out += entry;
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file from tmpfile has no name to open again, so it is read through the same handle, from the
// start.
std::string ReadStream(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  // c is an int so that a byte of FFh is not mistaken for EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
  return out;
}

class AreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDebug_ = debug;
    savedCodesize_ = Codesize;
    debug = false_;
    logfile = nullptr;
  }
  void TearDown() override {
    StopLog();
    // Tests that free a list themselves set its pointer to null afterwards, otherwise it would be
    // freed a second time here.
    DeleteAreas(list_);
    DeleteAreas(gAreas);
    gAreas = nullptr;
    debug = savedDebug_;
    Codesize = savedCodesize_;
    // InitAreaSetsEveryField ends with the countdown at 0; without this line the nothrow
    // allocations of the tests after it would fail.
    gNothrowGranted = -1;
  }

  // Turns the trace on into a file of its own, which survives the closing
  // of the log by ValidateAreas.
  void StartLog() {
    // The test's name and the process id keep tests that run at the same time from writing to one
    // file.
    logPath_ = ::testing::TempDir() + "areas_log_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(getpid()) + ".txt";
    debug = true_;
    logfile = std::fopen(logPath_.c_str(), "w");
    ASSERT_NE(logfile, nullptr);
  }
  // Ends the trace and returns what it wrote.
  std::string StopLog() {
    // ValidateAreas may have closed the log already and set logfile to null; the text is then
    // still read through logPath_.
    if (logfile) std::fclose(logfile);
    logfile = nullptr;
    // An empty path means that no trace was started or that it was already collected, so TearDown
    // can call this after a test has.
    if (logPath_.empty()) return "";
    std::string text = ReadFile(logPath_);
    std::remove(logPath_.c_str());
    logPath_.clear();
    return text;
  }

  area* list_ = nullptr;
  std::string logPath_;
  truefalse savedDebug_ = false_;
  std::int32_t savedCodesize_ = 0;
};

// --- The rows of insertion, one case per shape ----------------------------------

constexpr int kNew = -1;  // a record that was not in the list before

// One insert: the list before, the range s to e with kind t, and all that must come out. In "split
// current" the records are 0, kNew, kNew: the part in front keeps the old record, while the
// inserted area and the part behind it get new ones.
struct InsertCase {
  const char* name;
  std::vector<Span> before;
  std::uint16_t s, e;
  atype t;
  std::vector<Span> after;
  std::vector<int> records;  // for each area after: index of its record before, or kNew
  std::string trace;         // trace lines between "Inserting" and the listing
  std::string fault;         // validation report after the listing
};

// Expected when a new record becomes the head of a list that was not empty. The row "start to end
// of next, at head" lacks it because the surviving record is an old one.
const std::string kFirst = "Inserted as first in list\n";
const std::string kCovers = "new area replaces every area it covers\n";

// The rows copy kFirst and kCovers while they are constructed, so both strings must stay defined
// above this table. The ranges include both ends: in "middle to next's start" the insert up to
// 1800h takes one byte of the next area, which then begins at 1801h. A fault text stands in
// exactly those rows whose resulting list has a gap, and such a row also expects the log to be
// closed.
const std::vector<InsertCase> kInsertCases = {
    {"into empty list", {}, 0xC000, 0xFFFF, vacuum, {{0xC000, 0xFFFF, vacuum}}, {kNew}, "", ""},
    {"split current", {{0x1000, 0x1FFF, program}}, 0x1100, 0x11FF, string,
     {{0x1000, 0x10FF, program}, {0x1100, 0x11FF, string}, {0x1200, 0x1FFF, program}},
     {0, kNew, kNew}, "split current area and insert newarea in between\n", ""},
    {"middle to end of next", {{0x1000, 0x17FF, program}, {0x1800, 0x1FFF, vacuum}}, 0x1400, 0x1FFF, string,
     {{0x1000, 0x13FF, program}, {0x1400, 0x1FFF, string}}, {0, 1},
     "overlap from current 'middle' to end of next\n", ""},
    {"middle to middle of next", {{0x1000, 0x17FF, program}, {0x1800, 0x1FFF, vacuum}}, 0x1400, 0x1BFF, string,
     {{0x1000, 0x13FF, program}, {0x1400, 0x1BFF, string}, {0x1C00, 0x1FFF, vacuum}}, {0, kNew, 1},
     "overlap from current 'middle' to 'middle' of next\n", ""},
    {"middle to next's start", {{0x1000, 0x17FF, program}, {0x1800, 0x1FFF, vacuum}}, 0x1400, 0x1800, string,
     {{0x1000, 0x13FF, program}, {0x1400, 0x1800, string}, {0x1801, 0x1FFF, vacuum}}, {0, kNew, 1},
     "overlap from current 'middle' to 'middle' of next\n", ""},
    {"fill rest of current", {{0x1000, 0x1FFF, vacuum}}, 0x1800, 0x1FFF, program,
     {{0x1000, 0x17FF, vacuum}, {0x1800, 0x1FFF, program}}, {0, kNew},
     "New area start from 'middle' and fill rest of current\n", ""},
    {"fits current", {{0x1000, 0x17FF, vacuum}, {0x1800, 0x1FFF, program}}, 0x1800, 0x1FFF, string,
     {{0x1000, 0x17FF, vacuum}, {0x1800, 0x1FFF, string}}, {0, 1}, "New area fits current area\n", ""},
    {"start of first area", {{0xC000, 0xFFFF, vacuum}}, 0xC000, 0xC0FF, program,
     {{0xC000, 0xC0FF, program}, {0xC100, 0xFFFF, vacuum}}, {kNew, 0},
     "new area from start of current to end before current\n" + kFirst, ""},
    {"start of later area", {{0x1000, 0x17FF, program}, {0x1800, 0x1FFF, vacuum}}, 0x1800, 0x18FF, string,
     {{0x1000, 0x17FF, program}, {0x1800, 0x18FF, string}, {0x1900, 0x1FFF, vacuum}}, {0, kNew, 1},
     "new area from start of current to end before current\n", ""},
    {"start to end of next, at head", {{0x1000, 0x17FF, vacuum}, {0x1800, 0x1FFF, program}}, 0x1000, 0x1FFF,
     addrtable, {{0x1000, 0x1FFF, addrtable}}, {1}, "overlap from current start to end of next\n", ""},
    {"start to end of next, inside", {{0x0800, 0x0FFF, string}, {0x1000, 0x17FF, vacuum}, {0x1800, 0x1FFF, program}},
     0x1000, 0x1FFF, addrtable, {{0x0800, 0x0FFF, string}, {0x1000, 0x1FFF, addrtable}}, {0, 2},
     "overlap from current start to end of next\n", ""},
    {"start to middle of next", {{0x1000, 0x17FF, vacuum}, {0x1800, 0x1FFF, program}}, 0x1000, 0x1BFF, program,
     {{0x1000, 0x1BFF, program}, {0x1C00, 0x1FFF, program}}, {0, 1},
     "overlap from current start to 'middle' of next\n", ""},
    {"before first, overlapping", {{0x8000, 0x8FFF, program}}, 0x7000, 0x8000, string,
     {{0x7000, 0x8000, string}, {0x8001, 0x8FFF, program}}, {kNew, 0},
     "new area inserted before current\n" + kFirst, ""},
    {"before first, leaving a gap", {{0x8000, 0x8FFF, program}}, 0x7000, 0x7FFE, string,
     {{0x7000, 0x7FFE, string}, {0x8000, 0x8FFF, program}}, {kNew, 0},
     "new area inserted before current\n" + kFirst,
     "Illegal gap found between: [7000h - 7ffeh] and [8000h - 8fffh]\n"},
    {"before first, touching", {{0x8000, 0x8FFF, program}}, 0x7000, 0x7FFF, string,
     {{0x7000, 0x7FFF, string}, {0x8000, 0x8FFF, program}}, {kNew, 0},
     "new area inserted before current\n" + kFirst, ""},
    {"into a gap", {{0x1000, 0x10FF, program}, {0x1200, 0x12FF, program}}, 0x1100, 0x11FF, string,
     {{0x1000, 0x10FF, program}, {0x1100, 0x11FF, string}, {0x1200, 0x12FF, program}}, {0, kNew, 1},
     "new area inserted before current\n", ""},
    {"appended with a gap", {{0x0000, 0x3FFF, vacuum}}, 0x8000, 0xFFFF, vacuum,
     {{0x0000, 0x3FFF, vacuum}, {0x8000, 0xFFFF, vacuum}}, {0, kNew}, "new area appended to end of list",
     "Illegal gap found between: [0000h - 3fffh] and [8000h - ffffh]\n"},
    // Beyond the shapes above: the whole range is classified, the rest kept.
    {"over three areas", {{0x1000, 0x10FF, program}, {0x1100, 0x11FF, vacuum}, {0x1200, 0x12FF, string},
                          {0x1300, 0x13FF, vacuum}},
     0x1080, 0x1280, addrtable,
     {{0x1000, 0x107F, program}, {0x1080, 0x1280, addrtable}, {0x1281, 0x12FF, string}, {0x1300, 0x13FF, vacuum}},
     {0, kNew, 2, 3}, kCovers, ""},
    {"from start over three areas", {{0x1000, 0x10FF, program}, {0x1100, 0x11FF, vacuum}, {0x1200, 0x12FF, string}},
     0x1000, 0x12FF, data, {{0x1000, 0x12FF, data}}, {kNew}, kCovers + kFirst, ""},
    {"past the last area", {{0x1000, 0x1FFF, vacuum}}, 0x1800, 0x2FFF, program,
     {{0x1000, 0x17FF, vacuum}, {0x1800, 0x2FFF, program}}, {0, kNew}, kCovers, ""},
    {"over the last two to FFFFh", {{0x0000, 0x7FFF, vacuum}, {0x8000, 0xBFFF, program}, {0xC000, 0xFFFF, string}},
     0x4000, 0xFFFF, nop, {{0x0000, 0x3FFF, vacuum}, {0x4000, 0xFFFF, nop}}, {0, kNew}, kCovers, ""},
    {"from a gap to the end of next", {{0x1000, 0x10FF, program}, {0x1200, 0x12FF, program}}, 0x1100, 0x12FF, string,
     {{0x1000, 0x10FF, program}, {0x1100, 0x12FF, string}}, {0, kNew}, kCovers, ""},
    {"from before the first to its end", {{0x1000, 0x10FF, program}, {0x1100, 0x11FF, vacuum}}, 0x0F00, 0x10FF,
     string, {{0x0F00, 0x10FF, string}, {0x1100, 0x11FF, vacuum}}, {kNew, 1}, kCovers + kFirst, ""},
    {"from the middle into a gap", {{0x1000, 0x10FF, program}, {0x1200, 0x12FF, program}}, 0x1080, 0x1180, string,
     {{0x1000, 0x107F, program}, {0x1080, 0x1180, string}, {0x1200, 0x12FF, program}}, {0, kNew, 1}, kCovers,
     "Illegal gap found between: [1080h - 1180h] and [1200h - 12ffh]\n"},
    {"from the start into a gap", {{0x1000, 0x10FF, program}, {0x1200, 0x12FF, program}}, 0x1000, 0x1180, string,
     {{0x1000, 0x1180, string}, {0x1200, 0x12FF, program}}, {kNew, 1}, kCovers + kFirst,
     "Illegal gap found between: [1000h - 1180h] and [1200h - 12ffh]\n"},
};

TEST_F(AreasTest, InsertAreaHandlesEveryShapeWithItsTrace) {
  for (const InsertCase& c : kInsertCases) {
    SCOPED_TRACE(c.name);
    list_ = Build(c.before);
    std::vector<const area*> before = Records(list_);
    StartLog();
    ::testing::internal::CaptureStdout();
    // The return value 1 means success; the out-of-memory test below expects 0 for a failed
    // insert.
    EXPECT_EQ(InsertArea(&list_, c.s, c.e, c.t), 1);
    std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(Spans(list_), c.after);
    CheckLinks(list_);
    std::vector<const area*> after = Records(list_);
    // This must be an ASSERT, because the loop indexes c.records by the position in the new list.
    ASSERT_EQ(after.size(), c.records.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (c.records[i] == kNew) {
        // A new record must differ from every address of the old list, including records the
        // insert removed. That holds only if it is allocated before those are freed, as their
        // memory could be handed out again.
        for (const area* old : before) EXPECT_NE(after[i], old) << "area " << i;
      } else {
        EXPECT_EQ(after[i], before[c.records[i]]) << "area " << i;
      }
      EXPECT_EQ(after[i]->parsed, false_);
    }

    char inserting[64];
    std::snprintf(inserting, sizeof inserting, "Inserting [%04xh - %04xh] area\n", c.s, c.e);
    // Validation closes the log at a fault, so the log must be gone in the rows with a fault text
    // and still open in the others.
    EXPECT_EQ(logfile == nullptr, !c.fault.empty());
    // The order in the log is fixed: the range, the lines for the shape, the listing of the whole
    // list, then the fault.
    EXPECT_EQ(StopLog(), inserting + c.trace + Listing(c.after) + c.fault);
    // Only the fault goes to the console as well; the rest of the trace stays in the log.
    EXPECT_EQ(console, c.fault);
    DeleteAreas(list_);
    list_ = nullptr;
  }
}

TEST_F(AreasTest, InsertAreaOutOfMemoryLeavesListUnchanged) {
  for (const InsertCase& c : kInsertCases) {
    SCOPED_TRACE(c.name);
    list_ = Build(c.before);
    std::vector<const area*> records = Records(list_);
    // Fail the first allocation, then the second, ... until the insert
    // needs no more than it is given.
    for (int allowed = 0;; ++allowed) {
      // The same list is tried again with one allocation more each time, so a failed insert that
      // left something behind would also spoil the next try. "split current" needs two new records
      // and therefore fails with 0 and with 1 granted.
      gNothrowGranted = allowed;
      gNothrowFailures = 0;
      int result = InsertArea(&list_, c.s, c.e, c.t);
      // The counter, not the return value, tells whether an allocation failed, so a wrong result
      // cannot hide the failure.
      bool failed = gNothrowFailures > 0;
      gNothrowGranted = -1;
      if (!failed) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Spans(list_), c.after);
        break;
      }
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Spans(list_), c.before);
      // The very same records must remain, in the same order, not merely areas with equal
      // contents.
      EXPECT_EQ(Records(list_), records);
      CheckLinks(list_);
    }
    DeleteAreas(list_);
    list_ = nullptr;
  }
}

TEST_F(AreasTest, ReversedRangeChangesNothing) {
  list_ = Build({{0x1000, 0x1FFF, vacuum}});
  StartLog();
  gNothrowGranted = 0;  // nothing may be allocated either
  // A reversed range counts as success, with nothing done.
  EXPECT_EQ(InsertArea(&list_, 0x1800, 0x17FF, program), 1);
  // Of -1 the low 16 bits are kept, so the range runs from FFFFh to 1800h and is reversed too.
  EXPECT_EQ(InsertArea(&list_, -1, 0x1800, program), 1);  // start FFFFh
  gNothrowGranted = -1;
  EXPECT_EQ(Spans(list_), (std::vector<Span>{{0x1000, 0x1FFF, vacuum}}));
  // Not even the "Inserting" line may be written.
  EXPECT_EQ(StopLog(), "");
}

TEST_F(AreasTest, InsertAreaKeepsOnlyLow16BitsAndTracesNothingWhenOff) {
  StartLog();
  // The log file stays open while debug is off, so the empty text at the end shows that debug
  // alone silences the trace.
  debug = false_;
  // 1C000h becomes C000h and 1FFFFh becomes FFFFh. The second insert, C000h-C0FFh after the cut,
  // takes the front and leaves the string area from C100h on.
  EXPECT_EQ(InsertArea(&list_, 0x1C000, 0x1FFFF, string), 1);
  EXPECT_EQ(InsertArea(&list_, 0x2C000, 0xC0FF, program), 1);
  EXPECT_EQ(Spans(list_), (std::vector<Span>{{0xC000, 0xC0FF, program}, {0xC100, 0xFFFF, string}}));
  EXPECT_EQ(StopLog(), "");
}

TEST_F(AreasTest, InitAreaSetsEveryField) {
  area* a = InitArea(0x1C000, -1, string);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->start, 0xC000);
  EXPECT_EQ(a->end, 0xFFFF);
  EXPECT_EQ(a->areatype, string);
  EXPECT_EQ(a->parsed, false_);
  EXPECT_EQ(a->prevarea, nullptr);
  EXPECT_EQ(a->nextarea, nullptr);
  delete a;
  // Without a grant InitArea has to return null instead of throwing. TearDown lifts the limit
  // again.
  gNothrowGranted = 0;
  EXPECT_EQ(InitArea(0, 1, program), nullptr);
}

// --- Random ranges against a model of the address space -------------------------

constexpr int kGap = -1;

// Holds the kind of each of the 65536 addresses, or kGap where no area lies, as a plain reference
// for what a series of inserts must give.
struct Model {
  std::vector<int> kind = std::vector<int>(0x10000, kGap);
  void Set(std::uint16_t s, std::uint16_t e, int t) {
    // The counter is an int because a 16-bit one would wrap from FFFFh to 0 and never pass an end
    // of FFFFh.
    for (int a = s; a <= e; ++a) kind[a] = t;
  }
};

// The list must lie inside [lo, hi] and agree with the model there.
void ExpectMatchesModel(const area* head, const Model& model, int lo, int hi) {
  // Spreads the list over single addresses before comparing. How the list is cut does not matter
  // here: one area 1000h-11FFh and two touching halves of the same kind look alike.
  std::vector<int> seen(0x10000, kGap);
  for (const area* a = head; a; a = a->nextarea) {
    ASSERT_GE(a->start, lo);
    ASSERT_LE(a->end, hi);
    for (int x = a->start; x <= a->end; ++x) seen[x] = a->areatype;
  }
  for (int x = lo; x <= hi; ++x) ASSERT_EQ(seen[x], model.kind[x]) << "at " << std::hex << x;
}

// A random address in [lo, hi], often at or next to an area boundary, so
// that every shape turns up.
std::uint16_t PickAddress(std::mt19937& rng, const area* head, int lo, int hi) {
  std::vector<int> near;
  for (const area* a = head; a; a = a->nextarea) {
    // The candidates are computed as int, so 0000h - 1 gives -1 and FFFFh + 1 gives 10000h; the
    // range check then drops them instead of letting them wrap to a far address.
    for (int x : {a->start - 1, int(a->start), a->start + 1, a->end - 1, int(a->end), a->end + 1}) {
      if (x >= lo && x <= hi) near.push_back(x);
    }
  }
  // One draw in three, or each draw while there are no candidates, is taken evenly from the whole
  // range; the + 1 lets hi itself be drawn.
  if (near.empty() || rng() % 3 == 0) return static_cast<std::uint16_t>(lo + rng() % (hi - lo + 1));
  return static_cast<std::uint16_t>(near[rng() % near.size()]);
}

struct RandomRun {
  const char* name;
  std::vector<Span> start;
  int lo, hi;  // every range lies in here
};

TEST_F(AreasTest, RandomInsertsAgreeWithModel) {
  // The first two runs touch 0000h and FFFFh, where address arithmetic could wrap. The third
  // starts with gaps before, between and behind its areas.
  const std::vector<RandomRun> runs = {
      {"gap-free, low", {{0x0000, 0x01FF, vacuum}}, 0x0000, 0x01FF},
      {"gap-free, top", {{0xFE00, 0xFFFF, vacuum}}, 0xFE00, 0xFFFF},
      {"with gaps",
       {{0x1040, 0x107F, vacuum}, {0x10C0, 0x10FF, program}, {0x1140, 0x117F, string}},
       0x1000, 0x11FF},
  };
  // The seed is fixed, and the standard defines the numbers mt19937 gives, so a failing run can be
  // repeated.
  std::mt19937 rng(20240611);
  for (const RandomRun& run : runs) {
    SCOPED_TRACE(run.name);
    list_ = Build(run.start);
    Model model;
    for (const Span& s : run.start) model.Set(s.start, s.end, s.kind);
    for (int i = 0; i < 1500; ++i) {
      std::uint16_t s = PickAddress(rng, list_, run.lo, run.hi);
      std::uint16_t e = PickAddress(rng, list_, run.lo, run.hi);
      // A reversed pair would change nothing, so it is swapped to make every draw a real insert; s
      // and e may be equal, which classifies one byte.
      if (s > e) std::swap(s, e);
      atype t = static_cast<atype>(rng() % 7);
      ASSERT_EQ(InsertArea(&list_, s, e, t), 1);
      model.Set(s, e, t);
      CheckLinks(list_);
      ExpectMatchesModel(list_, model, run.lo, run.hi);
      // Merging after every hundredth insert also lets the following inserts start from a merged
      // list.
      if (i % 100 == 99) {
        JoinAreas(list_);
        for (const area* a = list_; a && a->nextarea; a = a->nextarea) {
          // Equal kinds may remain neighbours across a gap. Only touching areas have to differ,
          // and the model check below shows that no gap was filled.
          if (a->end + 1 == a->nextarea->start) {
            ASSERT_NE(a->areatype, a->nextarea->areatype);
          }
        }
        ExpectMatchesModel(list_, model, run.lo, run.hi);
      }
      // The asserts in the helpers return only to this loop, which would otherwise go on with a
      // broken list.
      if (HasFatalFailure()) return;
    }
    DeleteAreas(list_);
    list_ = nullptr;
  }
}

// A gap-free list stays gap-free and passes validation, and the random
// ranges meet every shape of the insertion.
TEST_F(AreasTest, RandomInsertsKeepGapFreeListValid) {
  // A range of only 256 addresses makes the 600 inserts meet the same boundaries often, so that
  // all the shapes listed below occur.
  const int lo = 0x4000, hi = 0x40FF;
  list_ = Build({{lo, hi, vacuum}});
  StartLog();
  std::mt19937 rng(7);
  for (int i = 0; i < 600; ++i) {
    std::uint16_t s = PickAddress(rng, list_, lo, hi);
    std::uint16_t e = PickAddress(rng, list_, lo, hi);
    if (s > e) std::swap(s, e);
    ASSERT_EQ(InsertArea(&list_, s, e, static_cast<atype>(rng() % 4)), 1);
    // Together with the loop below this proves full cover: the first area starts at lo, each one
    // touches the next, and the last ends at hi.
    ASSERT_EQ(list_->start, lo);
    for (const area* a = list_; a; a = a->nextarea) {
      if (a->nextarea) {
        ASSERT_EQ(a->end + 1, a->nextarea->start);
      } else {
        ASSERT_EQ(a->end, hi);
      }
    }
  }
  // InsertArea validates after its work, and a fault would have closed the log, so an open log
  // means that none of the inserts left one.
  ASSERT_NE(logfile, nullptr) << "validation reported a fault";
  std::string log = StopLog();
  // The lines for inserting before an area and for appending are not in this list: both need a
  // free place, and here the areas cover the whole range. Another seed or fewer rounds could miss
  // one of the listed shapes and fail the test.
  for (const char* line : {"split current area and insert newarea in between\n",
                           "overlap from current 'middle' to end of next\n",
                           "overlap from current 'middle' to 'middle' of next\n",
                           "New area start from 'middle' and fill rest of current\n",
                           "New area fits current area\n",
                           "new area from start of current to end before current\n",
                           "overlap from current start to end of next\n",
                           "overlap from current start to 'middle' of next\n", kCovers.c_str(), kFirst.c_str()}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// The local list is indexed; the same inserts on an unindexed list must give
// the same areas, and lookups, the resolved share and merging must agree
// with walks of that list.
TEST_F(AreasTest, IndexedLocalListAgreesWithWalkedList) {
  const int lo = 0x4000, hi = 0x47FF;
  // ResolvedAreas divides by Codesize, here 800h, the length of the range.
  Codesize = hi - lo + 1;
  ASSERT_EQ(InsertArea(&gAreas, lo, hi, vacuum), 1);
  ASSERT_EQ(InsertArea(&list_, lo, hi, vacuum), 1);
  std::mt19937 rng(16);
  for (int i = 0; i < 3000; ++i) {
    std::uint16_t s = PickAddress(rng, list_, lo, hi);
    // Three draws in four give a short range of 1 to 8 bytes, which breaks the list into many
    // small areas; the fourth may span a large part of it.
    std::uint16_t e = rng() % 4 ? s + rng() % 8 : PickAddress(rng, list_, lo, hi);
    // A short range from 47FFh could reach 4806h, so the end is cut back to hi.
    if (e > hi) e = hi;
    if (s > e) std::swap(s, e);
    const atype t = static_cast<atype>(rng() % 7);
    ASSERT_EQ(InsertArea(&gAreas, s, e, t), 1);
    ASSERT_EQ(InsertArea(&list_, s, e, t), 1);
    CheckLinks(gAreas);
    ASSERT_EQ(Spans(gAreas), Spans(list_));
    // The share is worked out again from the walked list: all bytes that are not vacuum, as a
    // percentage of Codesize.
    std::int32_t classified = 0;
    for (const Span& a : Spans(list_))
      if (a.kind != vacuum) classified += a.end - a.start + 1;
    ASSERT_FLOAT_EQ(ResolvedAreas(), static_cast<float>(classified) * 100 / static_cast<float>(Codesize));
    for (int k = 0; k < 8; ++k) {
      // The addresses run from four below lo to four above hi, 3FFCh to 4803h, so misses on both
      // sides are compared as well.
      const std::uint16_t pc = static_cast<std::uint16_t>(lo - 4 + rng() % (hi - lo + 9));
      ASSERT_EQ(SearchArea(gAreas, pc), SearchArea(list_, pc)) << std::hex << pc;
    }
    if (i % 97 == 96) {
      JoinAreas(gAreas);
      JoinAreas(list_);
      ASSERT_EQ(Spans(gAreas), Spans(list_));
    } else if (i % 89 == 88 && gAreas->nextarea && list_->nextarea) {
      // Merging from the second area leaves the head as it is. The lookups of the next rounds then
      // show whether the index still fits after a merge that began inside the list.
      JoinAreas(gAreas->nextarea);
      JoinAreas(list_->nextarea);
      ASSERT_EQ(Spans(gAreas), Spans(list_));
    }
    if (HasFatalFailure()) return;
  }
}

// A local list built by hand, or built again after a release, is indexed
// afresh; merging from its head keeps the first area of every run.
TEST_F(AreasTest, LocalListBuiltAnewIsIndexedAfresh) {
  Codesize = 0x600;
  // After a release the allocator may hand out the same addresses again, so the later rounds would
  // show an index that was kept from the list before.
  for (int round = 0; round < 3; ++round) {
    // The list is put into gAreas without InsertArea, so the lookup below is the first call that
    // can learn of it.
    gAreas = Build({{0x1000, 0x10FF, program}, {0x1100, 0x11FF, program}, {0x1200, 0x12FF, program},
                    {0x1300, 0x13FF, vacuum}, {0x1400, 0x14FF, vacuum}, {0x1500, 0x15FF, string}});
    std::vector<const area*> records = Records(gAreas);
    EXPECT_EQ(SearchArea(gAreas, 0x1450), vacuum);
    EXPECT_EQ(SearchArea(gAreas, 0x1600), notfound);
    // Four of the six areas are not vacuum, three program and one string: 400h of 600h bytes, or
    // 66.7 percent.
    EXPECT_FLOAT_EQ(ResolvedAreas(), 4 * 100.0f / 6);
    JoinAreas(gAreas);
    EXPECT_EQ(Spans(gAreas), (std::vector<Span>{{0x1000, 0x12FF, program}, {0x1300, 0x14FF, vacuum},
                                                {0x1500, 0x15FF, string}}));
    EXPECT_EQ(Records(gAreas), (std::vector<const area*>{records[0], records[3], records[5]}));
    // Turns the void part into program, which the merge then joins to the area in front of it. No
    // vacuum is left, so the share rises to 100.
    ASSERT_EQ(InsertArea(&gAreas, 0x1300, 0x14FF, program), 1);
    JoinAreas(gAreas);
    EXPECT_EQ(Spans(gAreas), (std::vector<Span>{{0x1000, 0x14FF, program}, {0x1500, 0x15FF, string}}));
    EXPECT_FLOAT_EQ(ResolvedAreas(), 100.0f);
    DeleteAreas(gAreas);
    gAreas = nullptr;
    // The search straight after the release must not find an area of the list that is gone.
    EXPECT_EQ(SearchArea(gAreas, 0x1000), notfound);
  }
}

// --- Validation ------------------------------------------------------------------

TEST_F(AreasTest, ValidateAreasReportsFirstFaultAndClosesLog) {
  // The wording depends on the place: a reversed range is "out of order" at the head but an
  // "Illegal range" behind another area. Sharing the byte 10FFh brings no report, although
  // CheckLinks would refuse it. With two gaps in the list only the first is named.
  struct Case {
    std::vector<Span> list;
    std::string report;
  } cases[] = {
      {{{0x1000, 0x10FF, program}, {0x1200, 0x12FF, program}},
       "Illegal gap found between: [1000h - 10ffh] and [1200h - 12ffh]\n"},
      {{{0x1000, 0x10FF, program}, {0x1100, 0x11FF, program}}, ""},
      {{{0x1000, 0x10FF, program}, {0x10FF, 0x11FF, program}}, ""},
      {{{0x2000, 0x1FFF, program}}, "Area range out of order: [2000h - 1fffh]\n"},
      {{{0x2000, 0x2FFF, program}, {0x3000, 0x2FFF, program}}, "Illegal range found: [3000h - 2fffh]\n"},
      {{{0x2000, 0x2FFF, program}, {0x1000, 0x10FF, program}}, "Area range out of order: [1000h - 10ffh]\n"},
      {{{0x1000, 0x10FF, vacuum}, {0x1200, 0x12FF, vacuum}, {0x1400, 0x14FF, vacuum}},
       "Illegal gap found between: [1000h - 10ffh] and [1200h - 12ffh]\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    list_ = Build(c.list);
    StartLog();
    ::testing::internal::CaptureStdout();
    ValidateAreas(list_);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.report);
    // A report closes the log, while a list that passes leaves it open for more trace.
    EXPECT_EQ(logfile == nullptr, !c.report.empty());
    EXPECT_EQ(StopLog(), c.report);
    DeleteAreas(list_);
    list_ = nullptr;
  }
}

TEST_F(AreasTest, ValidateAreasIsSilentWithoutTrace) {
  // This gap would be reported with the trace on, so the silence below comes from debug alone.
  list_ = Build({{0x1000, 0x10FF, program}, {0x1200, 0x12FF, program}});
  StartLog();
  debug = false_;
  ::testing::internal::CaptureStdout();
  ValidateAreas(list_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // As nothing was reported, the log must not have been closed either.
  EXPECT_NE(logfile, nullptr);
  EXPECT_EQ(StopLog(), "");
}

// After a fault has closed the log, later inserts trace nothing.
TEST_F(AreasTest, NoTraceAfterValidationClosedLog) {
  list_ = Build({{0x0000, 0x3FFF, vacuum}});
  StartLog();
  ::testing::internal::CaptureStdout();
  // Leaves 4000h-7FFFh uncovered, and that fault makes the validation close the log.
  EXPECT_EQ(InsertArea(&list_, 0x8000, 0xFFFF, vacuum), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(logfile, nullptr);
  // debug is still on but logfile is null, and the gap is still there. The insert must do its work
  // all the same and must not open the log again.
  EXPECT_EQ(InsertArea(&list_, 0x8000, 0x80FF, program), 1);
  EXPECT_EQ(logfile, nullptr);
  EXPECT_EQ(Spans(list_), (std::vector<Span>{{0x0000, 0x3FFF, vacuum}, {0x8000, 0x80FF, program},
                                             {0x8100, 0xFFFF, vacuum}}));
}

// --- Joining and searching ----------------------------------------------------------

TEST_F(AreasTest, JoinAreasMergesRunsOfEqualKind) {
  list_ = Build({{0x1000, 0x10FF, program}, {0x1100, 0x11FF, program}, {0x1200, 0x12FF, program},
                 {0x1300, 0x13FF, vacuum}, {0x1400, 0x14FF, vacuum}, {0x1500, 0x15FF, string}});
  std::vector<const area*> records = Records(list_);
  JoinAreas(list_);
  EXPECT_EQ(Spans(list_), (std::vector<Span>{{0x1000, 0x12FF, program}, {0x1300, 0x14FF, vacuum},
                                             {0x1500, 0x15FF, string}}));
  // The first record of each run survives and grows, here the ones at 0, 3 and 5; the others leave
  // the list.
  EXPECT_EQ(Records(list_), (std::vector<const area*>{records[0], records[3], records[5]}));
  CheckLinks(list_);
  // A null list is allowed and does nothing.
  JoinAreas(nullptr);
}

TEST_F(AreasTest, JoinAreasStartsWhereItIsTold) {
  list_ = Build({{0x1000, 0x10FF, program}, {0x1100, 0x11FF, program}, {0x1200, 0x12FF, string},
                 {0x1300, 0x13FF, string}});
  // Starts at the third area: the two program areas in front stay apart, while the string pair
  // behind becomes 1200h-13FFh.
  JoinAreas(list_->nextarea->nextarea);
  EXPECT_EQ(Spans(list_), (std::vector<Span>{{0x1000, 0x10FF, program}, {0x1100, 0x11FF, program},
                                             {0x1200, 0x13FF, string}}));
  CheckLinks(list_);
}

TEST_F(AreasTest, SearchAreaFindsHoldingArea) {
  list_ = Build({{0x1000, 0x10FF, program}, {0x1200, 0x12FF, string}, {0xFF00, 0xFFFF, data}});
  const struct {
    std::uint16_t pc;
    atype kind;
  } cases[] = {{0x1000, program}, {0x10FF, program}, {0x1200, string}, {0x12FF, string}, {0xFFFF, data},
               {0x0FFF, notfound}, {0x1100, notfound}, {0x1300, notfound}, {0x0000, notfound}};
  // Both ends of an area belong to it, so 10FFh is found while 1100h, the first byte of the gap,
  // is not.
  for (const auto& c : cases) EXPECT_EQ(SearchArea(list_, c.pc), c.kind) << std::hex << c.pc;
  // The search goes forward from the record it is given: 1050h lies in the first area, which a
  // start at the second does not reach.
  EXPECT_EQ(SearchArea(list_->nextarea, 0x1050), notfound);
  EXPECT_EQ(SearchArea(nullptr, 0x1000), notfound);
}

// --- Reports ---------------------------------------------------------------------

TEST_F(AreasTest, ListingsPutThreeEntriesOnALine) {
  // The void listing counts only its own entries for the line breaks, so in the second case 0004h,
  // 0006h and 0007h share a line. It closes with LF even when there is nothing to list, while the
  // full listing of an empty list writes nothing.
  struct Case {
    std::vector<Span> list;
    std::string all, voids;
  } cases[] = {
      {{{0xC000, 0xC0FF, program}, {0xC100, 0xC1FF, vacuum}, {0xC200, 0xC2FF, string}, {0xC300, 0xFFFF, vacuum}},
       "\nC000h-C0FFh [program]\tC100h-C1FFh [void]\tC200h-C2FFh [string]\t\nC300h-FFFFh [void]\t",
       "\nC100h-C1FFh [void]\tC300h-FFFFh [void]\t\n"},
      {{{0x0000, 0x0000, vacuum}, {0x0001, 0x0001, vacuum}, {0x0002, 0x0002, vacuum}, {0x0003, 0x0003, addrtable},
        {0x0004, 0x0004, vacuum}, {0x0005, 0x0005, data}, {0x0006, 0x0006, vacuum}, {0x0007, 0x0007, vacuum},
        {0x0008, 0x0008, nop}, {0x0009, 0x0009, vacuum}, {0x000A, 0xFFFF, mth}},
       "\n0000h-0000h [void]\t0001h-0001h [void]\t0002h-0002h [void]\t"
       "\n0003h-0003h [addrtable]\t0004h-0004h [void]\t0005h-0005h [data]\t"
       "\n0006h-0006h [void]\t0007h-0007h [void]\t0008h-0008h [nop]\t"
       "\n0009h-0009h [void]\t000Ah-FFFFh [mth]\t",
       "\n0000h-0000h [void]\t0001h-0001h [void]\t0002h-0002h [void]\t"
       "\n0004h-0004h [void]\t0006h-0006h [void]\t0007h-0007h [void]\t"
       "\n0009h-0009h [void]\t\n"},
      {{{0x1000, 0x1FFF, program}}, "\n1000h-1FFFh [program]\t", "\n"},
      {{}, "", "\n"},
  };
  for (const Case& c : cases) {
    list_ = Build(c.list);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    DispAreas(out, list_);
    EXPECT_EQ(ReadStream(out), c.all);
    std::fclose(out);
    // Each listing gets a new temporary file, so that the text read back holds that one listing
    // alone.
    out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    DispVoidAreas(out, list_);
    EXPECT_EQ(ReadStream(out), c.voids);
    std::fclose(out);
    DeleteAreas(list_);
    list_ = nullptr;
  }
}

TEST_F(AreasTest, ResolvedAreasIsShareOfCodeSize) {
  // In the first case C000h-C3FFh is classified, 400h bytes of 4000h, which is 6.25 percent. A
  // code size of 0 must give 0 and not a division by zero, even when the list has areas.
  struct Case {
    std::int32_t codesize;
    std::vector<Span> list;
    float share;
  } cases[] = {
      {0x4000, {{0xC000, 0xC0FF, program}, {0xC100, 0xC3FF, string}, {0xC400, 0xFFFF, vacuum}}, 6.25f},
      {0x4000, {{0xC000, 0xC0FF, vacuum}, {0xC100, 0xFFFF, vacuum}}, 0.0f},
      {0x4000, {{0xC000, 0xCFFF, data}, {0xD000, 0xDFFF, nop}, {0xE000, 0xEFFF, mth}, {0xF000, 0xFFFF, addrtable}},
       100.0f},
      {0x10000, {{0x0000, 0xFFFF, program}}, 100.0f},
      {0, {}, 0.0f},
      {0, {{0x1000, 0x10FF, program}}, 0.0f},
  };
  for (const Case& c : cases) {
    // ResolvedAreas takes no arguments but reads Codesize and gAreas, so both must be set before
    // the call.
    Codesize = c.codesize;
    gAreas = Build(c.list);
    EXPECT_FLOAT_EQ(ResolvedAreas(), c.share);
    DeleteAreas(gAreas);
    gAreas = nullptr;
  }
}

}  // namespace
