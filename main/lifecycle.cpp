// Starting and releasing an analysis.
#include "main/lifecycle.h"

#include <cstdio>
#include <optional>

#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "console/console.h"
#include "main/commands.h"
#include "names/names.h"
#include "refs/refs.h"
#include "explore/explore.h"
#include "platform/platform.h"
#include "rules/rules.h"
#include "runs/runs.h"
#include "vq/vq.h"
#include "xref/xref.h"

std::optional<std::int32_t> OriginOf(std::optional<std::uint64_t> number, std::FILE* out) {
  if (!number) {
    std::fputs(kNotHexNumber, out);
    return std::nullopt;
  }
  if (*number > 0xFFFF) {
    std::fputs("Origin out of range: it must lie from 0000h to FFFFh.\n", out);
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

void InitVQ() {
  // The origin cannot be changed later, so a reply that is not a number is
  // refused and asked again instead of being taken for 0.
  std::optional<std::int32_t> origin;
  while (!origin) {
    std::printf("Origin of code (hex): ");
    try {
      origin = OriginOf(ReadHex(), stdout);
    } catch (const ReplyTooLong&) {
      // Refused with its line; asked again.
    }
  }
  InitVQAt(*origin);
}

void InitVQAt(std::int32_t origin) {
  LayOutAnalysis(origin);
  std::printf("Extern areas: ");
  DispVoidAreas(stdout, gExtern);
  std::printf("\n");
  std::printf("Code area to be parsed is %lXh-%lXh\n", static_cast<unsigned long>(Org),
              static_cast<unsigned long>(gEndOfCode));
}

void LayOutAnalysis(std::int32_t org) {
  SetCodeBounds(org);
  InsertArea(&gAreas, Org, gEndOfCode, vacuum);
  if (Org > 0) InsertArea(&gExtern, 0, Org - 1, vacuum);
  if (Org + Codesize <= 0xFFFF) InsertArea(&gExtern, Org + Codesize, 0xFFFF, vacuum);
}

void DelLabel(void* labelptr) { delete static_cast<Label*>(labelptr); }
void DelAddr(void* labelptr) { delete static_cast<Data*>(labelptr); }

void ClearDataStructs() {
  std::printf("Releasing allocated memory...\n");
  ReleaseAnalysis();
}

void OfferKnownNames() {
  const PlatformTable& table = CurrentPlatformTable();
  for (std::size_t i = 0; i < table.nameCount; ++i) {
    const KnownName& known = table.names[i];
    if (!HasName(known.addr) && NameRefusal(known.name, known.addr).empty()) SetName(known.addr, known.name);
  }
}

void ReleaseAnalysis() {
  // The large blocks go before the many small ones: a large block given
  // back behind thousands of small ones makes the allocator sort them all.
  ReleaseCrossRefs();
  ClearRuns();
  gParseAddress = PrsAddrStack();
  DeleteAreas(gAreas);
  gAreas = nullptr;
  DeleteAreas(gExtern);
  gExtern = nullptr;
  deleteall(&gLabelRef, DelLabel);
  deleteall(&gDataRef, DelAddr);
  ClearNames();
  ClearInlineRules();
  gKeptSections.clear();
  ClearExploreMarks();
  for (truefalse& flag : gIncludeList) flag = false_;
}
