// The area map: the two area lists, InsertArea and its cases, the joins,
// the checks of the debug setting and the area reports.
#include "areas/areas.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "base/addressbits.h"
#include "codeimage/codeimage.h"
#include "history/history.h"

const char* const gAreaTypes[7] = {"void", "program", "addrtable", "string", "data", "nop", "mth"};

area* gAreas = nullptr;
area* gExtern = nullptr;

namespace {

// Trace lines of InsertArea (log file only).
constexpr char kTraceInserting[] = "Inserting [%04xh - %04xh] area\n";
constexpr char kTraceAppended[] = "new area appended to end of list";
constexpr char kTraceFirst[] = "Inserted as first in list\n";
constexpr char kTraceSplit[] = "split current area and insert newarea in between\n";
constexpr char kTraceMiddleToEndOfNext[] = "overlap from current 'middle' to end of next\n";
constexpr char kTraceMiddleToMiddleOfNext[] = "overlap from current 'middle' to 'middle' of next\n";
constexpr char kTraceFillRest[] = "New area start from 'middle' and fill rest of current\n";
constexpr char kTraceFits[] = "New area fits current area\n";
constexpr char kTraceStartToBeforeEnd[] = "new area from start of current to end before current\n";
constexpr char kTraceStartToEndOfNext[] = "overlap from current start to end of next\n";
constexpr char kTraceStartToMiddleOfNext[] = "overlap from current start to 'middle' of next\n";
constexpr char kTraceBefore[] = "new area inserted before current\n";
constexpr char kTraceCovers[] = "new area replaces every area it covers\n";

// Faults reported by ValidateAreas (console and log file).
constexpr char kFaultOrder[] = "Area range out of order: [%04xh - %04xh]\n";
constexpr char kFaultRange[] = "Illegal range found: [%04xh - %04xh]\n";
constexpr char kFaultGap[] = "Illegal gap found between: [%04xh - %04xh] and [%04xh - %04xh]\n";

// One entry of the area listings.
constexpr char kEntry[] = "%04Xh-%04Xh [%s]\t";
constexpr int kEntriesPerLine = 3;

bool Tracing() { return debug == true_ && logfile != nullptr; }

void Trace(const char* line) {
  if (Tracing()) std::fputs(line, logfile);
}


// --- The index of the local list ---------------------------------------------
//
// gAreas can hold an area for every address, and the parse loop, the define
// command and the collect reader look up and insert areas all the time. So
// the list keeps an index beside it: a bit for every address at which an
// area starts (with one summary bit for every 64 of them, and a top bit for
// every 4096) and the area that starts there, found by a word-wise scan;
// the bytes in classified areas, so that the resolved share needs no walk;
// and the addresses of the areas changed since the last merge, so that
// JoinAreas on the whole list merges only around them. Every edit of this module keeps it; a list that was
// built or replaced in another way is indexed afresh when its head differs
// from the head the index describes (DeleteAreas forgets the index, so that
// a new list whose head reuses an old address is not mistaken for the old).

constexpr int kAddresses = 0x10000;
constexpr int kSummaryWords = AddressBits::kWords / 64;

struct LocalIndex {
  bool attached = false;        // describes the list whose head is head
  const area* head = nullptr;
  bool editing = false;         // the current edit is on the indexed list
  bool notMarking = false;      // changed areas are not noted for JoinAreas
  std::int32_t resolved = 0;    // bytes in classified areas
  AddressBits starts;
  std::uint64_t summary[kSummaryWords] = {};
  std::uint32_t top = 0;        // a bit for every summary word that is not 0
  area* at[kAddresses] = {};    // valid where the start bit is set
  AddressBits changedBits;
  std::uint16_t changed[kAddresses] = {};
  std::int32_t changedCount = 0;
};

// All zero at first (every member starts at 0 or false), so that the
// index lies in memory the program gets blank, not in the program file.
LocalIndex gIndex;

std::int32_t Contribution(const area* a) {
  return a->areatype == vacuum ? 0 : std::int32_t(a->end) - a->start + 1;
}

void MarkChanged(std::uint16_t addr) {
  if (gIndex.notMarking) return;
  if (gIndex.changedBits.test(addr)) return;
  gIndex.changedBits.set(addr);
  gIndex.changed[gIndex.changedCount++] = addr;
}

void ClearChanged() {
  for (std::int32_t i = 0; i < gIndex.changedCount; ++i) gIndex.changedBits.clear(gIndex.changed[i]);
  gIndex.changedCount = 0;
}

// An area of the indexed list, entered with its current range and kind.
void Remember(area* a) {
  if (!gIndex.editing) return;
  const std::uint16_t s = a->start;
  gIndex.starts.set(s);
  gIndex.summary[s >> 12] |= std::uint64_t(1) << ((s >> 6) & 63);
  gIndex.top |= std::uint32_t(1) << (s >> 12);
  gIndex.at[s] = a;
  gIndex.resolved += Contribution(a);
  MarkChanged(s);
}

// The reverse of Remember, before an area changes or leaves the list. Its
// start may already belong to an area remembered since.
void Forget(const area* a) {
  if (!gIndex.editing) return;
  const std::uint16_t s = a->start;
  gIndex.resolved -= Contribution(a);
  if (gIndex.at[s] != a) return;
  gIndex.starts.clear(s);
  if (gIndex.starts.word(s >> 6) != 0) return;
  gIndex.summary[s >> 12] &= ~(std::uint64_t(1) << ((s >> 6) & 63));
  if (gIndex.summary[s >> 12] == 0) gIndex.top &= ~(std::uint32_t(1) << (s >> 12));
}

int HighestBit(std::uint64_t w) { return 63 - __builtin_clzll(w); }

// The area of the indexed list with the greatest start not above pc, or null.
area* AtOrBefore(std::uint16_t pc) {
  int w = pc >> 6;
  std::uint64_t bits = gIndex.starts.word(w) & (~std::uint64_t(0) >> (63 - (pc & 63)));
  if (!bits) {
    int sw = w >> 6;
    std::uint64_t words = gIndex.summary[sw] & ((std::uint64_t(1) << (w & 63)) - 1);
    if (!words) {
      const std::uint32_t below = gIndex.top & ((std::uint32_t(1) << sw) - 1);
      if (!below) return nullptr;
      sw = HighestBit(below);
      words = gIndex.summary[sw];
    }
    w = sw * 64 + HighestBit(words);
    bits = gIndex.starts.word(w);
  }
  return gIndex.at[w * 64 + HighestBit(bits)];
}

void ClearIndex() {
  gIndex.starts.reset();
  std::fill(std::begin(gIndex.summary), std::end(gIndex.summary), 0);
  gIndex.top = 0;
  ClearChanged();
  gIndex.resolved = 0;
  gIndex.attached = false;
  gIndex.head = nullptr;
}

// Makes the index describe gAreas as it is now.
void IndexLocalList() {
  if (gIndex.attached && gIndex.head == gAreas) return;
  ClearIndex();
  gIndex.editing = true;
  for (area* a = gAreas; a; a = a->nextarea) Remember(a);
  gIndex.editing = false;
  gIndex.attached = true;
  gIndex.head = gAreas;
}

// Whether a is an area of the indexed local list.
bool InIndexedList(const area* a) {
  if (!a || !gIndex.attached || gIndex.head != gAreas) return false;
  const std::uint16_t s = a->start;
  return gIndex.starts.test(s) && gIndex.at[s] == a;
}

// Edits of the indexed list keep the index; the head may change on the way.
class IndexedEdit {
 public:
  explicit IndexedEdit(bool indexed) : indexed_(indexed) { gIndex.editing = indexed; }
  ~IndexedEdit() {
    gIndex.editing = false;
    if (indexed_) gIndex.head = gAreas;
  }
  IndexedEdit(const IndexedEdit&) = delete;
  IndexedEdit& operator=(const IndexedEdit&) = delete;

 private:
  bool indexed_;
};


// --- Linking -------------------------------------------------------------

// Gives an area of the list a new range and kind.
void Reshape(area* a, std::uint16_t start, std::uint16_t end, atype t) {
  Forget(a);
  a->start = start;
  a->end = end;
  a->areatype = t;
  Remember(a);
}

void SetEnd(area* a, std::uint16_t end) { Reshape(a, a->start, end, a->areatype); }
void SetStart(area* a, std::uint16_t start) { Reshape(a, start, a->end, a->areatype); }

void LinkAfter(area* pos, area* a) {
  a->prevarea = pos;
  a->nextarea = pos->nextarea;
  if (pos->nextarea) pos->nextarea->prevarea = a;
  pos->nextarea = a;
  Remember(a);
}

// Links a before pos; a takes over the head when pos was the first area.
void LinkBefore(area** head, area* pos, area* a) {
  a->nextarea = pos;
  a->prevarea = pos->prevarea;
  if (pos->prevarea) {
    pos->prevarea->nextarea = a;
  } else {
    *head = a;
    Trace(kTraceFirst);
  }
  pos->prevarea = a;
  Remember(a);
}

void Append(area* last, area* a) {
  last->nextarea = a;
  a->prevarea = last;
  Remember(a);
}

// Takes a out of the list and releases it.
void Release(area** head, area* a) {
  Forget(a);
  if (a->prevarea) a->prevarea->nextarea = a->nextarea;
  else *head = a->nextarea;
  if (a->nextarea) a->nextarea->prevarea = a->prevarea;
  delete a;
}

// --- The shapes of a new range relative to cur (and next) -----------------

enum class Shape {
  split,                 // inside cur, touching neither end
  middleToEndOfNext,     // from inside cur to the end of next
  middleToMiddleOfNext,  // from inside cur into next
  fillRest,              // from inside cur to its end
  fits,                  // exactly cur
  startToBeforeEnd,      // from cur's start to before its end
  startToEndOfNext,      // from cur's start to the end of next
  startToMiddleOfNext,   // from cur's start into next
  before,                // from before cur to before its end
  covers,                // anything reaching further
};

Shape Classify(const area* cur, std::uint16_t s, std::uint16_t e) {
  if (s < cur->start) return e < cur->end ? Shape::before : Shape::covers;
  const bool middle = s > cur->start;
  if (e < cur->end) return middle ? Shape::split : Shape::startToBeforeEnd;
  if (e == cur->end) return middle ? Shape::fillRest : Shape::fits;
  const area* next = cur->nextarea;
  if (!next || e > next->end) return Shape::covers;
  if (e == next->end) return middle ? Shape::middleToEndOfNext : Shape::startToEndOfNext;
  // Ending in a gap before next: cutting next to start at e + 1 would
  // hand the gap's addresses to next's kind.
  if (e + 1 < next->start) return Shape::covers;
  return middle ? Shape::middleToMiddleOfNext : Shape::startToMiddleOfNext;
}

// --- One step per shape ------------------------------------------------------

int SplitCurrent(area* cur, area* newarea) {
  Trace(kTraceSplit);
  area* rest = InitArea(newarea->end + 1, cur->end, cur->areatype);
  if (!rest) {
    delete newarea;
    return 0;
  }
  SetEnd(cur, newarea->start - 1);
  LinkAfter(cur, newarea);
  LinkAfter(newarea, rest);
  return 1;
}

void OverlapMiddleToEndOfNext(area* cur, area* newarea) {
  Trace(kTraceMiddleToEndOfNext);
  area* next = cur->nextarea;
  SetEnd(cur, newarea->start - 1);
  Reshape(next, newarea->start, next->end, newarea->areatype);
  delete newarea;
}

void OverlapMiddleToMiddleOfNext(area* cur, area* newarea) {
  Trace(kTraceMiddleToMiddleOfNext);
  area* next = cur->nextarea;
  SetEnd(cur, newarea->start - 1);
  SetStart(next, newarea->end + 1);
  LinkAfter(cur, newarea);
}

void FillRestOfCurrent(area* cur, area* newarea) {
  Trace(kTraceFillRest);
  SetEnd(cur, newarea->start - 1);
  LinkAfter(cur, newarea);
}

void FitCurrent(area* cur, area* newarea) {
  Trace(kTraceFits);
  Reshape(cur, cur->start, cur->end, newarea->areatype);
  delete newarea;
}

void StartToBeforeEnd(area** head, area* cur, area* newarea) {
  Trace(kTraceStartToBeforeEnd);
  LinkBefore(head, cur, newarea);
  SetStart(cur, newarea->end + 1);
}

void OverlapStartToEndOfNext(area** head, area* cur, area* newarea) {
  Trace(kTraceStartToEndOfNext);
  area* next = cur->nextarea;
  Reshape(next, cur->start, next->end, newarea->areatype);
  Release(head, cur);
  delete newarea;
}

void OverlapStartToMiddleOfNext(area* cur, area* newarea) {
  Trace(kTraceStartToMiddleOfNext);
  area* next = cur->nextarea;
  Reshape(cur, cur->start, newarea->end, newarea->areatype);
  SetStart(next, newarea->end + 1);
  delete newarea;
}

void InsertBeforeCurrent(area** head, area* cur, area* newarea) {
  Trace(kTraceBefore);
  LinkBefore(head, cur, newarea);
  if (newarea->end >= cur->start) SetStart(cur, newarea->end + 1);
}

// The general case: the new area is linked in whole, the part of cur before
// it stays, and every later area it reaches is released or cut to start
// after it. Gaps outside the new range stay gaps.
void CoverAreas(area** head, area* cur, area* newarea) {
  Trace(kTraceCovers);
  if (newarea->start > cur->start) {
    SetEnd(cur, newarea->start - 1);
    LinkAfter(cur, newarea);
  } else {
    LinkBefore(head, cur, newarea);
  }
  area* covered = newarea->nextarea;
  while (covered && covered->start <= newarea->end) {
    area* following = covered->nextarea;
    if (covered->end <= newarea->end) {
      Release(head, covered);
    } else {
      SetStart(covered, newarea->end + 1);
      break;
    }
    covered = following;
  }
}

// The first area whose end is not below s, or null when there is none;
// last is then the list's last area.
area* FirstEndingFrom(area* head, std::uint16_t s, area*& last) {
  if (gIndex.editing) {
    area* a = AtOrBefore(s);
    if (!a) return head;  // every area starts above s
    if (a->end >= s) return a;
    last = a;
    return a->nextarea;
  }
  for (area* cur = head; cur; cur = cur->nextarea) {
    if (cur->end >= s) return cur;
    last = cur;
  }
  return nullptr;
}

// --- Undo --------------------------------------------------------------------

// What a change is about to replace: the span from first to last and the
// areas it holds before the change. Most changes replace one area (a run
// of code cut out of a void area): that one is kept in place.
struct Span {
  Span(std::uint16_t from, std::uint16_t to) : first(from), last(to) {}

  std::uint16_t first;
  std::uint16_t last;
  std::size_t count = 0;         // the areas held
  AreaValue one{};               // the area, while it is the only one
  std::vector<AreaValue> areas;  // the areas, once there are two or more

  void Add(const AreaValue& v) {
    if (count == 0) {
      one = v;
    } else {
      if (count == 1) areas.push_back(one);
      areas.push_back(v);
    }
    ++count;
    if (v.end > last) last = v.end;
  }
};

// The span that inserting [s, e] changes, when cur is the first area that
// ends at or after s (null when there is none): cur and every later area
// that starts within the range, and the range itself.
Span SpanOfInsert(const area* cur, std::uint16_t s, std::uint16_t e) {
  Span span{s, e};
  if (cur && cur->start < span.first) span.first = cur->start;
  for (; cur && cur->start <= e; cur = cur->nextarea) span.Add(AreaValue{cur->start, cur->end, cur->areatype});
  return span;
}

void RecordSpan(area** head, Span span) {
  if (span.count <= 1 && (head == &gAreas || head == &gExtern)) {
    // Small enough for the undo action to keep in place: a change of one
    // of the two lists that replaced at most one area records without an
    // allocation.
    auto action = [external = head == &gExtern, first = span.first, last = span.last,
                   held = static_cast<std::uint8_t>(span.count), one = span.one] {
      if (!RestoreSpan(external ? &gExtern : &gAreas, first, last, &one, held)) std::fputs(kNoRoom, stdout);
    };
    static_assert(sizeof action <= 2 * sizeof(void*), "the action fits in place");
    RecordUndo(action);
    return;
  }
  const std::size_t weight = span.areas.size() * sizeof(AreaValue);
  RecordUndo(
      [head, span = std::move(span)] {
        const AreaValue* saved = span.count == 1 ? &span.one : span.areas.data();
        if (!RestoreSpan(head, span.first, span.last, saved, span.count)) std::fputs(kNoRoom, stdout);
      },
      weight);
}

// The head that a list's first area hangs from, when it is one of the two
// global lists; null for any other list.
area** HeadOf(area* a) {
  while (a->prevarea) a = a->prevarea;
  if (a == gAreas) return &gAreas;
  if (a == gExtern) return &gExtern;
  return nullptr;
}

int PlaceAtCurrent(area** head, area* cur, area* newarea);

// Places newarea into the non-empty list; returns 0 when the split ran out
// of memory (newarea is then released and the list unchanged).
int PlaceArea(area** head, area* newarea) {
  area* last = nullptr;
  area* cur = FirstEndingFrom(*head, newarea->start, last);
  if (!cur) {
    if (Recording()) RecordSpan(head, SpanOfInsert(nullptr, newarea->start, newarea->end));
    Append(last, newarea);
    Trace(kTraceAppended);
    return 1;
  }
  if (Recording()) {
    Span span = SpanOfInsert(cur, newarea->start, newarea->end);
    if (!PlaceAtCurrent(head, cur, newarea)) return 0;
    RecordSpan(head, std::move(span));
    return 1;
  }
  return PlaceAtCurrent(head, cur, newarea);
}

// Places newarea by its shape relative to cur, the first area that ends at
// or after its start.
int PlaceAtCurrent(area** head, area* cur, area* newarea) {
  switch (Classify(cur, newarea->start, newarea->end)) {
    case Shape::split: return SplitCurrent(cur, newarea);
    case Shape::middleToEndOfNext: OverlapMiddleToEndOfNext(cur, newarea); break;
    case Shape::middleToMiddleOfNext: OverlapMiddleToMiddleOfNext(cur, newarea); break;
    case Shape::fillRest: FillRestOfCurrent(cur, newarea); break;
    case Shape::fits: FitCurrent(cur, newarea); break;
    case Shape::startToBeforeEnd: StartToBeforeEnd(head, cur, newarea); break;
    case Shape::startToEndOfNext: OverlapStartToEndOfNext(head, cur, newarea); break;
    case Shape::startToMiddleOfNext: OverlapStartToMiddleOfNext(cur, newarea); break;
    case Shape::before: InsertBeforeCurrent(head, cur, newarea); break;
    case Shape::covers: CoverAreas(head, cur, newarea); break;
  }
  return 1;
}

// Reports one fault on the console and in the log, then closes the log.
template <typename... Args>
void ReportFault(const char* format, Args... args) {
  std::printf(format, args...);
  std::fflush(stdout);
  std::fprintf(logfile, format, args...);
  std::fclose(logfile);
  logfile = nullptr;
}

void WriteEntry(std::FILE* out, const area* a, int& counter) {
  if (counter % kEntriesPerLine == 0) std::fputc('\n', out);
  ++counter;
  std::fprintf(out, kEntry, a->start, a->end, gAreaTypes[a->areatype]);
}

}  // namespace

area* NewArea() { return new (std::nothrow) area; }

area* InitArea(std::int32_t startaddr, std::int32_t endaddr, atype t) {
  area* a = NewArea();
  if (!a) return nullptr;
  a->start = Low16(startaddr);
  a->end = Low16(endaddr);
  a->areatype = t;
  a->parsed = false_;
  a->prevarea = nullptr;
  a->nextarea = nullptr;
  return a;
}

const area* LocalAreaAt(std::uint16_t pc) {
  if (!gAreas) return nullptr;
  IndexLocalList();
  const area* a = AtOrBefore(pc);
  return a && pc <= a->end ? a : nullptr;
}

atype SearchArea(const area* currarea, std::uint16_t pc) {
  if (currarea && currarea == gAreas) {
    const area* a = LocalAreaAt(pc);
    return a ? a->areatype : notfound;
  }
  for (; currarea; currarea = currarea->nextarea) {
    if (currarea->start <= pc && pc <= currarea->end) return currarea->areatype;
  }
  return notfound;
}

int InsertArea(area** arealist, std::int32_t startrange, std::int32_t endrange, atype t) {
  // A reversed range names no address; nothing is classified.
  if (Low16(startrange) > Low16(endrange)) return 1;

  area* newarea = InitArea(startrange, endrange, t);
  if (!newarea) return 0;
  if (Tracing()) std::fprintf(logfile, kTraceInserting, newarea->start, newarea->end);

  const bool indexed = arealist == &gAreas;
  if (indexed) IndexLocalList();
  {
    IndexedEdit edit(indexed);
    if (!*arealist) {
      if (Recording()) RecordSpan(arealist, SpanOfInsert(nullptr, newarea->start, newarea->end));
      *arealist = newarea;
      Remember(newarea);
    } else if (!PlaceArea(arealist, newarea)) {
      return 0;
    }
  }

  if (Tracing()) {
    DispAreas(logfile, *arealist);
    ValidateAreas(*arealist);
  }
  return 1;
}

namespace {

// Merges into a every following area of its kind; the merge is recorded
// for undo when head names the list.
void AbsorbSuccessors(area* a, area** head) {
  if (head && Recording() && a->nextarea && a->nextarea->areatype == a->areatype) {
    Span run{a->start, a->end};
    for (const area* r = a; r && r->areatype == a->areatype; r = r->nextarea)
      run.Add(AreaValue{r->start, r->end, r->areatype});
    RecordSpan(head, std::move(run));
  }
  while (a->nextarea && a->nextarea->areatype == a->areatype) {
    area* successor = a->nextarea;
    Forget(successor);
    SetEnd(a, successor->end);
    a->nextarea = successor->nextarea;
    if (successor->nextarea) successor->nextarea->prevarea = a;
    delete successor;
  }
}

// On the whole indexed list only the areas changed since the last merge
// can have a neighbour of their own kind: each run of them is merged into
// its first area, as a walk from the head would.
void JoinChangedAreas() {
  gIndex.notMarking = true;
  for (std::int32_t i = 0; i < gIndex.changedCount; ++i) {
    area* a = AtOrBefore(gIndex.changed[i]);
    if (!a) continue;
    while (a->prevarea && a->prevarea->areatype == a->areatype) a = a->prevarea;
    AbsorbSuccessors(a, &gAreas);
  }
  gIndex.notMarking = false;
  ClearChanged();
}

}  // namespace

void JoinAreas(area* currarea) {
  if (currarea && currarea == gAreas) {
    IndexLocalList();
    IndexedEdit edit(true);
    JoinChangedAreas();
    return;
  }
  IndexedEdit edit(InIndexedList(currarea));
  area** head = currarea && Recording() ? HeadOf(currarea) : nullptr;
  for (; currarea; currarea = currarea->nextarea) AbsorbSuccessors(currarea, head);
}

int RestoreSpan(area** arealist, std::uint16_t first, std::uint16_t last, const AreaValue* saved,
                std::size_t count) {
  // Every new area first, so that running out of memory changes nothing.
  std::vector<area*> made;
  made.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    area* a = InitArea(saved[i].start, saved[i].end, saved[i].areatype);
    if (!a) {
      for (area* m : made) delete m;
      return 0;
    }
    made.push_back(a);
  }
  const bool indexed = arealist == &gAreas;
  if (indexed) IndexLocalList();
  IndexedEdit edit(indexed);
  area* prev = nullptr;
  area* a = *arealist ? FirstEndingFrom(*arealist, first, prev) : nullptr;
  if (a) prev = a->prevarea;
  if (a && a->start < first) {  // reaches into the span from before it
    SetEnd(a, static_cast<std::uint16_t>(first - 1));
    prev = a;
    a = a->nextarea;
  }
  while (a && a->start <= last) {
    if (a->end > last) {  // reaches out of the span
      SetStart(a, static_cast<std::uint16_t>(last + 1));
      break;
    }
    area* next = a->nextarea;
    Release(arealist, a);
    a = next;
  }
  // a is the first area after the span, or null; prev the last before it.
  for (area* m : made) {
    if (prev) {
      LinkAfter(prev, m);
    } else if (*arealist) {
      LinkBefore(arealist, *arealist, m);
    } else {
      *arealist = m;
      Remember(m);
    }
    prev = m;
  }
  return 1;
}

void DeleteAreas(area* currarea) {
  if (currarea == gIndex.head || InIndexedList(currarea)) ClearIndex();
  while (currarea) {
    area* next = currarea->nextarea;
    delete currarea;
    currarea = next;
  }
}

void ValidateAreas(const area* currarea) {
  if (!Tracing() || !currarea) return;
  std::uint16_t reference = currarea->start;
  for (const area* a = currarea; a; a = a->nextarea) {
    if (a->start < reference || a->end < reference) {
      ReportFault(kFaultOrder, a->start, a->end);
      return;
    }
    if (a->end < a->start) {
      ReportFault(kFaultRange, a->start, a->end);
      return;
    }
    const area* prev = a->prevarea;
    if (prev && static_cast<std::uint16_t>(a->start - prev->end) > 1) {
      ReportFault(kFaultGap, prev->start, prev->end, a->start, a->end);
      return;
    }
    reference = a->end;
  }
}

void DispAreas(std::FILE* out, const area* arealist) {
  int counter = 0;
  for (; arealist; arealist = arealist->nextarea) WriteEntry(out, arealist, counter);
}

void DispVoidAreas(std::FILE* out, const area* arealist) {
  int counter = 0;
  for (; arealist; arealist = arealist->nextarea) {
    if (arealist->areatype == vacuum) WriteEntry(out, arealist, counter);
  }
  std::fputc('\n', out);
}

float ResolvedAreas() {
  // An empty code file has nothing to resolve.
  if (Codesize <= 0) return 0;
  if (!gAreas) return 0;
  IndexLocalList();
  return static_cast<float>(gIndex.resolved) * 100 / static_cast<float>(Codesize);
}
