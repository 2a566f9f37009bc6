// Cross-references: for every address, the instructions and the address
// table entries of the classified areas that refer to it, grouped by how
// they use it (calls, jumps, data uses).
//
// They are computed from the area map and the code when they are needed (G,
// X) and never stored: the analysis changes between two uses.
#ifndef CORVANE_XREF_XREF_H
#define CORVANE_XREF_XREF_H

#include <cstdint>

#include "vq/vq.h"

// Computes the cross-references of the analysis as it stands: every
// instruction of a program area that holds an address (as the source writer
// lists them, piece by piece of runs/runs.h's walk), and every word of an address
// table. Replaces what an earlier call computed.
void BuildCrossRefs();

// Releases what BuildCrossRefs computed; ReferrersOf then finds nothing.
void ReleaseCrossRefs();

// The addresses of the instructions or table entries that refer to addr in
// the given way (call, jump or data), in ascending order. Valid until the
// next BuildCrossRefs or ReleaseCrossRefs.
struct Referrers {
  const std::uint16_t* first = nullptr;
  const std::uint16_t* last = nullptr;
  bool empty() const { return first == last; }
  int size() const { return static_cast<int>(last - first); }
};
Referrers ReferrersOf(std::uint16_t addr, RefUse use);

// True when anything refers to addr.
bool HasReferrers(std::uint16_t addr);

// The three ways of referring, in the order they are listed.
constexpr RefUse kRefUses[] = {RefUse::call, RefUse::jump, RefUse::data};

#endif
