// The area map: ordered, doubly linked lists of classified address ranges.
//
// gAreas covers the loaded code from Org to gEndOfCode without gaps; gExtern
// holds the void ranges outside the code. Ranges are inclusive at both ends
// and all address arithmetic on areas is unsigned 16-bit.
#ifndef CORVANE_AREAS_AREAS_H
#define CORVANE_AREAS_AREAS_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/base.h"


// Kind of an area; notfound is only ever an answer of SearchArea.
enum atype : std::uint16_t {
  vacuum = 0, program, addrtable, string, data, nop, mth, notfound
};

struct area {
  std::uint16_t start;   // first address, inclusive
  std::uint16_t end;     // last address, inclusive
  atype areatype;
  truefalse parsed;      // false when created; nothing reads it afterwards
  area* prevarea;
  area* nextarea;
};
using VQarea = area;

// Display names of the kinds vacuum..mth ("void", "program", ...).
extern const char* const gAreaTypes[7];

extern area* gAreas;   // local list head, null when empty
extern area* gExtern;  // external list head, null when empty

area* NewArea();  // uninitialised record or null
area* InitArea(std::int32_t startaddr, std::int32_t endaddr, atype t);
// The kind of the area that holds pc, or notfound. From the head of gAreas
// the answer comes from the local list's index, without a walk.
atype SearchArea(const area* currarea, std::uint16_t pc);
// The area of gAreas that holds pc, or null; found as SearchArea finds it.
const area* LocalAreaAt(std::uint16_t pc);
// Classifies [startrange, endrange] (low 16 bits) as t, splitting, cutting
// and releasing the areas it overlaps; addresses outside the range keep
// their kind, and gaps outside it stay gaps. Returns 1, or 0 when memory ran
// out (the list is then unchanged). A range whose start lies above its end
// names no address: the call returns 1 and changes nothing.
// With debug on and the log open, each call is traced to the log.
// While the undo history records (history/history.h), a successful call
// records the areas it changed, so that the step can put them back.
int InsertArea(area** arealist, std::int32_t startrange, std::int32_t endrange, atype t);
// Merges every run of same-kind neighbours from currarea to the end. From
// the head of gAreas only the areas changed since the last such call are
// looked at: no other can have a neighbour of its kind. While the undo
// history records, each merge of gAreas or gExtern is recorded.
void JoinAreas(area* currarea);

// One area as a value: what the undo history keeps of the areas a change
// replaced.
struct AreaValue {
  std::uint16_t start;
  std::uint16_t end;
  atype areatype;
};
// Puts saved in place of the areas that the list holds from first to last
// (an area reaching over either end is cut there); saved lies within that
// span, in address order. Returns 0, with the list unchanged, when memory
// ran out, else 1. Keeps the index of gAreas.
int RestoreSpan(area** arealist, std::uint16_t first, std::uint16_t last, const AreaValue* saved,
                std::size_t count);
inline int RestoreSpan(area** arealist, std::uint16_t first, std::uint16_t last,
                       const std::vector<AreaValue>& saved) {
  return RestoreSpan(arealist, first, last, saved.data(), saved.size());
}
// Releases every area from currarea to the end of its list.
void DeleteAreas(area* currarea);
// With debug on and the log open: reports the first fault of a gap-free list
// on the console and in the log, then closes the log. Otherwise silent.
void ValidateAreas(const area* currarea);
// Every area, three entries a line; each line starts with a line feed.
void DispAreas(std::FILE* out, const area* arealist);
// The void areas only, laid out the same, and then one line feed.
void DispVoidAreas(std::FILE* out, const area* arealist);
// Percentage of the code (Codesize bytes) in classified local areas;
// 0 when there is no code. Kept as a running total by every change.
float ResolvedAreas();

// The local list gAreas is indexed (area starts, the classified bytes, the
// areas changed since the last merge) and every operation above keeps the
// index. A local list changed in any other way must get a new head, or be
// released by DeleteAreas first: it is then indexed afresh.

#endif
