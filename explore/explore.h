// Explore: the analysis that takes a raw image as far as the evidence in it
// goes, from the entry points of the platform and of the user, in rounds
// until nothing new is found: the flow of code, tables entered by computed
// jumps, code addresses kept as hooks or pushed as return addresses,
// routines that read data behind their call (declared as inline rules),
// strings and tables of strings, fills, the data code refers to, and code
// islands that decode as code is written.
//
// The user's word stands: an area that was classified by anyone but
// Explore, a byte the user set back to void, and the user's inline rules are
// never changed. What Explore classified is marked (per address, with the
// kind it gave), so that a later run revises it; the marks and the user's
// void ranges are saved in collect and every change of them is recorded
// into the open undo step (history/history.h).
#ifndef CORVANE_EXPLORE_EXPLORE_H
#define CORVANE_EXPLORE_EXPLORE_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "areas/areas.h"

// What one run found, for its summary line.
struct ExploreSummary {
  int codeRuns = 0;
  int tables = 0;
  int strings = 0;
  int dataRuns = 0;
  int inlineRules = 0;
  int guesses = 0;
};

// Runs the analysis over the loaded code and changes the areas, the
// references, the include-group flags and the inline rules by what it
// found. Call it inside one undo step.
ExploreSummary Explore();

// "Explore: 412 runs of code, 37 tables, 96 strings, 12 data runs, 2 inline
// rules, 5 guesses; 97.12% resolved.", with its line feed.
void PrintExploreSummary(std::FILE* out, const ExploreSummary& summary, double resolved);

// --- The marks -----------------------------------------------------------------

// A range of addresses with the kind Explore gave it (vacuum in the list of
// the user's void ranges).
struct MarkedRange {
  std::uint16_t start;
  std::uint16_t end;  // inclusive
  atype kind;
};

// The user classified start..end by hand as kind: the range is no longer
// Explore's, and a void range is kept from every later run.
void NoteUserArea(std::uint16_t start, std::uint16_t end, atype kind);

// The ranges Explore classified, and the user's void ranges, in address
// order.
std::vector<MarkedRange> ExploredRanges();
std::vector<MarkedRange> UserVoidRanges();
// Whether addr lies in an area that Explore classified and nobody changed
// since: its kind is still the one Explore gave.
bool ExploredArea(std::uint16_t addr);

// The islands of code Explore found that nothing refers to: its guesses
// (kind program), and their replacement without recording anything.
std::vector<MarkedRange> GuessedRanges();
void SetGuessedRanges(const std::vector<MarkedRange>& ranges);

// Replace the marks without recording anything (the collect reader, the
// restore of a whole analysis).
void SetExploredRanges(const std::vector<MarkedRange>& ranges);
void SetUserVoidRanges(const std::vector<MarkedRange>& ranges);
// The inline rules Explore declared, by routine address, kept with the
// analysis; and their replacement without recording anything.
std::vector<std::uint16_t> ExploredRules();
void SetExploredRules(const std::vector<std::uint16_t>& routines);
// Forgets every mark, as when the analysis is released.
void ClearExploreMarks();

#endif
