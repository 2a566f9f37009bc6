// The cross-reference table: one pass over the classified areas, then a
// counting sort by referred address, so that a lookup is two reads and a
// short scan.
#include "xref/xref.h"

#include <vector>

#include "areas/areas.h"
#include "codeimage/codeimage.h"

namespace {

constexpr std::size_t kAddressSpace = 0x10000;

struct Reference {
  std::uint16_t target;
  std::uint16_t from;
};

// gStart[a] is where the referrers of address a begin in gFrom (and their
// uses in gUse), gStart[a + 1] where they end. Within one address they are
// ordered by use (calls, jumps, data) and then by their own address. Only
// the addresses are counted and sorted: a table of every address and every
// use was mostly empty, and its sums were most of the cost of a listing.
std::vector<std::uint32_t> gStart;
std::vector<std::uint16_t> gFrom;
std::vector<RefUse> gUse;

// The walk of the source writer: instructions from the area's first byte;
// an instruction cut by the end of its area is no instruction there. Each
// reference goes to the list of its use, in ascending order of address.
void ProgramReferences(const area* a, std::vector<Reference> (&byUse)[3]) {
  std::int32_t pc = a->start;
  while (pc <= a->end) {
    const std::uint16_t addr = static_cast<std::uint16_t>(pc);
    const InstructionRef ref = ReferenceOf(addr);
    const std::int32_t last = pc + static_cast<std::uint16_t>(ref.next - addr) - 1;
    if (last > a->end) break;
    if (ref.use != RefUse::none) byUse[static_cast<int>(ref.use) - 1].push_back({ref.target, addr});
    pc = last + 1;
  }
}

void TableReferences(const area* a, std::vector<Reference>& data) {
  for (std::int32_t pc = a->start; pc < a->end; pc += 2) {
    const std::uint16_t addr = static_cast<std::uint16_t>(pc);
    data.push_back({getword(addr), addr});
  }
}

}  // namespace

void BuildCrossRefs() {
  static_assert(static_cast<int>(RefUse::call) == 1 && static_cast<int>(RefUse::jump) == 2 &&
                    static_cast<int>(RefUse::data) == 3,
                "the uses index the lists in the order they are listed");
  std::vector<Reference> byUse[3];
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype == program) ProgramReferences(a, byUse);
    if (a->areatype == addrtable) TableReferences(a, byUse[2]);
  }
  // A stable counting sort by address of the lists taken one use after the
  // other keeps, within each address, the uses in order and each use's
  // referrers ascending.
  gStart.assign(kAddressSpace + 1, 0);
  std::size_t total = 0;
  for (const auto& refs : byUse) {
    total += refs.size();
    for (const Reference& r : refs) ++gStart[r.target + 1u];
  }
  for (std::size_t i = 1; i < gStart.size(); ++i) gStart[i] += gStart[i - 1];
  gFrom.assign(total, 0);
  gUse.assign(total, RefUse::none);
  std::vector<std::uint32_t> next(gStart.begin(), gStart.end() - 1);
  for (int u = 0; u < 3; ++u) {
    for (const Reference& r : byUse[u]) {
      const std::uint32_t at = next[r.target]++;
      gFrom[at] = r.from;
      gUse[at] = static_cast<RefUse>(u + 1);
    }
  }
}

void ReleaseCrossRefs() {
  std::vector<std::uint32_t>().swap(gStart);
  std::vector<std::uint16_t>().swap(gFrom);
  std::vector<RefUse>().swap(gUse);
}

Referrers ReferrersOf(std::uint16_t addr, RefUse use) {
  if (gStart.empty() || use == RefUse::none) return {};
  std::uint32_t first = gStart[addr];
  const std::uint32_t end = gStart[addr + 1u];
  while (first < end && gUse[first] < use) ++first;
  std::uint32_t last = first;
  while (last < end && gUse[last] == use) ++last;
  return {gFrom.data() + first, gFrom.data() + last};
}

bool HasReferrers(std::uint16_t addr) {
  if (gStart.empty()) return false;
  return gStart[addr] != gStart[addr + 1u];
}
