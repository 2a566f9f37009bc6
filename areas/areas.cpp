#include "areas/areas.h"
const char* const gAreaTypes[7] = {"void", "program", "addrtable", "string", "data", "nop", "mth"};
area* gAreas = nullptr;
area* gExtern = nullptr;
area* NewArea() { return new area; }
area* InitArea(std::int32_t s, std::int32_t e, atype t) {
  area* a = NewArea();
  *a = area{std::uint16_t(s), std::uint16_t(e), t, false_, nullptr, nullptr};
  return a;
}
atype SearchArea(const area* a, std::uint16_t pc) {
  for (; a; a = a->nextarea) if (a->start <= pc && pc <= a->end) return a->areatype;
  return notfound;
}
int InsertArea(area** l, std::int32_t s, std::int32_t e, atype t) {  // stub: append only
  area* a = InitArea(s, e, t);
  if (!*l) { *l = a; return 1; }
  area* c = *l; while (c->nextarea) c = c->nextarea;
  c->nextarea = a; a->prevarea = c; return 1;
}
void JoinAreas(area*) {}
void ValidateAreas(const area*) {}
void DispAreas(std::FILE*, const area*) {}
void DispVoidAreas(std::FILE* out, const area*) { std::fputc('\n', out); }
float ResolvedAreas() { return 0; }
