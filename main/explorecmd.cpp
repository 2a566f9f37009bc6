// The E command: the whole analysis of explore/explore.h in one key, and
// the areas it found as A lists them.
#include <cstdio>

#include "areas/areas.h"
#include "explore/explore.h"
#include "main/commands.h"
#include "main/session.h"

namespace {

constexpr int kAreasPerLine = 3;

}  // namespace

void ExploreCode() {
  const ExploreSummary found = Explore();
  if (found.codeRuns || found.tables || found.strings || found.dataRuns || found.inlineRules) MarkChanged();
  PrintExploreSummary(stdout, found, static_cast<double>(ResolvedAreas()));
}

void DispExploredAreas(std::FILE* out) {
  bool any = false;
  int shown = 0;
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype == vacuum || !ExploredArea(a->start)) continue;
    if (!any) std::fputs("\nFound by E)xplore:", out);
    any = true;
    if (shown++ % kAreasPerLine == 0) std::fputc('\n', out);
    std::fprintf(out, "%04Xh-%04Xh [%s]\t", static_cast<unsigned>(a->start), static_cast<unsigned>(a->end),
                 gAreaTypes[a->areatype]);
  }
  if (any) std::fputc('\n', out);
  // The guesses among them: islands of code that nothing refers to.
  shown = 0;
  for (const MarkedRange& r : GuessedRanges()) {
    if (!ExploredArea(r.start)) continue;
    if (shown == 0) std::fputs("Guesses of E)xplore (code that nothing refers to):", out);
    if (shown++ % kAreasPerLine == 0) std::fputc('\n', out);
    std::fprintf(out, "%04Xh-%04Xh [program]\t", static_cast<unsigned>(r.start), static_cast<unsigned>(r.end));
  }
  if (shown) std::fputc('\n', out);
}
