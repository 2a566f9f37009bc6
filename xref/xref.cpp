// The cross-reference table: one pass over the classified areas, then a
// counting sort by referred address and use, so that a lookup is two reads.
#include "xref/xref.h"

#include <vector>

#include "areas/areas.h"
#include "codeimage/codeimage.h"

namespace {

constexpr std::size_t kAddressSpace = 0x10000;
constexpr std::size_t kSlots = 4;  // per address: none (unused), call, jump, data

struct Reference {
  std::uint16_t target;
  std::uint16_t from;
  RefUse use;
};

// gStart[a * kSlots + u] is where the referrers of address a by use u begin
// in gFrom; the next slot's start is where they end.
std::vector<std::uint32_t> gStart;
std::vector<std::uint16_t> gFrom;

std::size_t Slot(std::uint16_t addr, RefUse use) {
  return static_cast<std::size_t>(addr) * kSlots + static_cast<std::size_t>(use);
}

// The walk of the source writer: instructions from the area's first byte;
// an instruction cut by the end of its area is no instruction there.
void ProgramReferences(const area* a, std::vector<Reference>& refs) {
  std::int32_t pc = a->start;
  while (pc <= a->end) {
    const std::uint16_t addr = static_cast<std::uint16_t>(pc);
    const InstructionRef ref = ReferenceOf(addr);
    const std::int32_t last = pc + static_cast<std::uint16_t>(ref.next - addr) - 1;
    if (last > a->end) break;
    if (ref.use != RefUse::none) refs.push_back({ref.target, addr, ref.use});
    pc = last + 1;
  }
}

void TableReferences(const area* a, std::vector<Reference>& refs) {
  for (std::int32_t pc = a->start; pc < a->end; pc += 2) {
    const std::uint16_t addr = static_cast<std::uint16_t>(pc);
    refs.push_back({getword(addr), addr, RefUse::data});
  }
}

}  // namespace

void BuildCrossRefs() {
  std::vector<Reference> refs;
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype == program) ProgramReferences(a, refs);
    if (a->areatype == addrtable) TableReferences(a, refs);
  }
  // The areas are walked in address order, so each slot's referrers come
  // out ascending.
  gStart.assign(kAddressSpace * kSlots + 1, 0);
  for (const Reference& r : refs) ++gStart[Slot(r.target, r.use) + 1];
  for (std::size_t i = 1; i < gStart.size(); ++i) gStart[i] += gStart[i - 1];
  gFrom.assign(refs.size(), 0);
  std::vector<std::uint32_t> next(gStart.begin(), gStart.end() - 1);
  for (const Reference& r : refs) gFrom[next[Slot(r.target, r.use)]++] = r.from;
}

void ReleaseCrossRefs() {
  std::vector<std::uint32_t>().swap(gStart);
  std::vector<std::uint16_t>().swap(gFrom);
}

Referrers ReferrersOf(std::uint16_t addr, RefUse use) {
  if (gStart.empty() || use == RefUse::none) return {};
  const std::size_t slot = Slot(addr, use);
  return {gFrom.data() + gStart[slot], gFrom.data() + gStart[slot + 1]};
}

bool HasReferrers(std::uint16_t addr) {
  if (gStart.empty()) return false;
  return gStart[Slot(addr, RefUse::none)] != gStart[Slot(addr, RefUse::none) + kSlots];
}
