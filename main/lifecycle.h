// Starting and releasing an analysis: the origin dialogue that lays out the
// first areas, and the release of every list, tree and stack of the state.
#ifndef CORVANE_MAIN_LIFECYCLE_H
#define CORVANE_MAIN_LIFECYCLE_H

#include <cstdint>
#include <cstdio>
#include <optional>

#include "areas/areas.h"

// Asks for the origin of the open code file until the reply is one, then
// lays out the analysis as InitVQAt does.
void InitVQ();

// Lays out the analysis at origin (LayOutAnalysis) and lists the external
// areas and the code range on the console.
void InitVQAt(std::int32_t origin);

// Sets the code bounds for the open code file at org and lays one void local
// area over the code and void external areas around it: InitVQAt without a
// word on the console.
void LayOutAnalysis(std::int32_t org);

// The origin a number gives (see HexNumber and ReadHex), or nullopt after
// printing on out the line that refuses it: "Not a hexadecimal number." or
// the range line for a number above FFFFh.
std::optional<std::int32_t> OriginOf(std::optional<std::uint64_t> number, std::FILE* out);

// Says "Releasing allocated memory..." and releases the analysis
// (ReleaseAnalysis).
void ClearDataStructs();

// Releases the parse stack, both area lists, both reference trees and the
// names and comments, and clears the include-group flags, leaving an empty
// analysis. The code file stays open.
void ReleaseAnalysis();

void DelLabel(void* labelptr);
void DelAddr(void* labelptr);

// Gives the platform's known names (its firmware entry points and system
// variables) to their addresses as names of the analysis, each where the
// address has no name yet: offered, never forced, they can be renamed or
// removed as any name and are saved with the others.
void OfferKnownNames();

#endif
