// The cross-reference table: one pass over the classified areas, then a
// radix sort by referred address, so that a lookup is a short search.
#include "xref/xref.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "areas/areas.h"
#include "codeimage/codeimage.h"
#include "runs/runs.h"

namespace {

struct Reference {
  std::uint16_t target;
  std::uint16_t from;
};

// Every reference, ordered by the address it refers to, then by use (calls,
// jumps, data) and then by the referrer's own address: gTarget, gFrom and
// gUse side by side. gBucket[h] is where the targets with high byte h
// begin, gBucket[h + 1] where they end; a lookup searches that stretch.
// A listing holds a few thousand references, so this is a few pages where
// a table of every address was a quarter of a megabyte to clear and sum.
std::vector<std::uint16_t> gTarget;
std::vector<std::uint16_t> gFrom;
std::vector<RefUse> gUse;
std::vector<std::uint32_t> gBucket;
std::int32_t gLastAddr = -1;
std::uint32_t gLastBounds[4];  // of gLastAddr: use u from [u - 1] to [u]

// The walk of the source writer: the pieces of ProgramWalk; an instruction
// cut by the start of a run or by the end of its area, and the bytes a run
// hides, are no instruction there. Each reference goes to the list of its
// use, in ascending order of address. Flattened: the decode of each
// instruction is made in line.
__attribute__((flatten)) void ProgramReferences(const area* a, std::vector<Reference> (&byUse)[3]) {
  ProgramWalk walk(a->start, a->end);
  std::int32_t pc = a->start;
  while (pc <= a->end) {
    Piece piece;
    if (!walk.Begins(pc, piece)) {
      pc = piece.last + 1;
      continue;
    }
    const std::uint16_t addr = static_cast<std::uint16_t>(pc);
    const InstructionRef ref = ReferenceOf(addr);
    const std::int32_t last = pc + static_cast<std::uint16_t>(ref.next - addr) - 1;
    piece = walk.Instruction(pc, last);
    if (piece.kind == PieceKind::instruction) {
      if (last > a->end) break;
      if (ref.use != RefUse::none) byUse[static_cast<int>(ref.use) - 1].push_back({ref.target, addr});
    }
    pc = piece.last + 1;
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
  // Two stable passes of a radix sort by address, low byte then high byte,
  // of the lists taken one use after the other: within each address the
  // uses stay in order, and each use's referrers ascending.
  std::size_t total = 0;
  for (const auto& refs : byUse) total += refs.size();
  std::vector<Reference> all;
  all.reserve(total);
  std::vector<RefUse> uses;
  uses.reserve(total);
  for (int u = 0; u < 3; ++u) {
    all.insert(all.end(), byUse[u].begin(), byUse[u].end());
    uses.insert(uses.end(), byUse[u].size(), static_cast<RefUse>(u + 1));
  }
  std::vector<Reference> byLow(total);
  std::vector<RefUse> usesByLow(total);
  std::uint32_t low[257] = {};
  for (const Reference& r : all) ++low[(r.target & 0xFF) + 1u];
  for (int i = 1; i < 257; ++i) low[i] += low[i - 1];
  for (std::size_t i = 0; i < total; ++i) {
    const std::uint32_t at = low[all[i].target & 0xFF]++;
    byLow[at] = all[i];
    usesByLow[at] = uses[i];
  }
  gLastAddr = -1;
  gBucket.assign(257, 0);
  for (const Reference& r : byLow) ++gBucket[(r.target >> 8) + 1u];
  for (int i = 1; i < 257; ++i) gBucket[i] += gBucket[i - 1];
  std::uint32_t next[256];
  std::copy(gBucket.begin(), gBucket.end() - 1, next);
  gTarget.assign(total, 0);
  gFrom.assign(total, 0);
  gUse.assign(total, RefUse::none);
  for (std::size_t i = 0; i < total; ++i) {
    const std::uint32_t at = next[byLow[i].target >> 8]++;
    gTarget[at] = byLow[i].target;
    gFrom[at] = byLow[i].from;
    gUse[at] = usesByLow[i];
  }
}

void ReleaseCrossRefs() {
  gLastAddr = -1;
  std::vector<std::uint16_t>().swap(gTarget);
  std::vector<std::uint16_t>().swap(gFrom);
  std::vector<RefUse>().swap(gUse);
  std::vector<std::uint32_t>().swap(gBucket);
}

namespace {

// Where the references to addr lie in the sorted lists, one use after the
// other: a short scan of its bucket. A label line asks for one address
// three times, one use after the other, so the last answer is kept.
const std::uint32_t* BoundsOf(std::uint16_t addr) {
  if (gLastAddr == addr) return gLastBounds;
  const std::uint32_t end = gBucket[(addr >> 8) + 1u];
  std::uint32_t at = gBucket[addr >> 8];
  while (at != end && gTarget[at] < addr) ++at;
  gLastBounds[0] = at;
  for (int u = 1; u <= 3; ++u) {
    while (at != end && gTarget[at] == addr && static_cast<int>(gUse[at]) == u) ++at;
    gLastBounds[u] = at;
  }
  gLastAddr = addr;
  return gLastBounds;
}

}  // namespace

Referrers ReferrersOf(std::uint16_t addr, RefUse use) {
  if (gBucket.empty() || use == RefUse::none) return {};
  const std::uint32_t* bounds = BoundsOf(addr);
  const int u = static_cast<int>(use);
  return {gFrom.data() + bounds[u - 1], gFrom.data() + bounds[u]};
}

bool HasReferrers(std::uint16_t addr) {
  if (gBucket.empty()) return false;
  const std::uint32_t* bounds = BoundsOf(addr);
  return bounds[0] != bounds[3];
}
