#include "areas/areas.h"

#include <new>

#include "codeimage/codeimage.h"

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


// --- Linking -------------------------------------------------------------

void LinkAfter(area* pos, area* a) {
  a->prevarea = pos;
  a->nextarea = pos->nextarea;
  if (pos->nextarea) pos->nextarea->prevarea = a;
  pos->nextarea = a;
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
}

void Append(area* last, area* a) {
  last->nextarea = a;
  a->prevarea = last;
}

// Takes a out of the list and releases it.
void Release(area** head, area* a) {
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
  cur->end = newarea->start - 1;
  LinkAfter(cur, newarea);
  LinkAfter(newarea, rest);
  return 1;
}

void OverlapMiddleToEndOfNext(area* cur, area* newarea) {
  Trace(kTraceMiddleToEndOfNext);
  area* next = cur->nextarea;
  cur->end = newarea->start - 1;
  next->start = newarea->start;
  next->areatype = newarea->areatype;
  delete newarea;
}

void OverlapMiddleToMiddleOfNext(area* cur, area* newarea) {
  Trace(kTraceMiddleToMiddleOfNext);
  area* next = cur->nextarea;
  cur->end = newarea->start - 1;
  next->start = newarea->end + 1;
  LinkAfter(cur, newarea);
}

void FillRestOfCurrent(area* cur, area* newarea) {
  Trace(kTraceFillRest);
  cur->end = newarea->start - 1;
  LinkAfter(cur, newarea);
}

void FitCurrent(area* cur, area* newarea) {
  Trace(kTraceFits);
  cur->areatype = newarea->areatype;
  delete newarea;
}

void StartToBeforeEnd(area** head, area* cur, area* newarea) {
  Trace(kTraceStartToBeforeEnd);
  LinkBefore(head, cur, newarea);
  cur->start = newarea->end + 1;
}

void OverlapStartToEndOfNext(area** head, area* cur, area* newarea) {
  Trace(kTraceStartToEndOfNext);
  area* next = cur->nextarea;
  next->start = cur->start;
  next->areatype = newarea->areatype;
  Release(head, cur);
  delete newarea;
}

void OverlapStartToMiddleOfNext(area* cur, area* newarea) {
  Trace(kTraceStartToMiddleOfNext);
  area* next = cur->nextarea;
  cur->end = newarea->end;
  cur->areatype = newarea->areatype;
  next->start = newarea->end + 1;
  delete newarea;
}

void InsertBeforeCurrent(area** head, area* cur, area* newarea) {
  Trace(kTraceBefore);
  LinkBefore(head, cur, newarea);
  if (newarea->end >= cur->start) cur->start = newarea->end + 1;
}

// The general case: the new area is linked in whole, the part of cur before
// it stays, and every later area it reaches is released or cut to start
// after it. Gaps outside the new range stay gaps.
void CoverAreas(area** head, area* cur, area* newarea) {
  Trace(kTraceCovers);
  if (newarea->start > cur->start) {
    cur->end = newarea->start - 1;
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
      covered->start = newarea->end + 1;
      break;
    }
    covered = following;
  }
}

// Places newarea into the non-empty list; returns 0 when the split ran out
// of memory (newarea is then released and the list unchanged).
int PlaceArea(area** head, area* newarea) {
  const std::uint16_t s = newarea->start;
  area* cur = *head;
  while (cur->end < s) {
    if (!cur->nextarea) {
      Append(cur, newarea);
      Trace(kTraceAppended);
      return 1;
    }
    cur = cur->nextarea;
  }
  switch (Classify(cur, s, newarea->end)) {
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

atype SearchArea(const area* currarea, std::uint16_t pc) {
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

  if (!*arealist) {
    *arealist = newarea;
  } else if (!PlaceArea(arealist, newarea)) {
    return 0;
  }

  if (Tracing()) {
    DispAreas(logfile, *arealist);
    ValidateAreas(*arealist);
  }
  return 1;
}

void JoinAreas(area* currarea) {
  for (; currarea; currarea = currarea->nextarea) {
    while (currarea->nextarea && currarea->nextarea->areatype == currarea->areatype) {
      area* successor = currarea->nextarea;
      currarea->end = successor->end;
      currarea->nextarea = successor->nextarea;
      if (successor->nextarea) successor->nextarea->prevarea = currarea;
      delete successor;
    }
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
  float total = 0;
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype != vacuum) total += static_cast<float>(a->end - a->start + 1);
  }
  return total * 100 / static_cast<float>(Codesize);
}
