// Starting and releasing an analysis.
#include "main/lifecycle.h"

#include <cstdio>
#include <optional>

#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "names/names.h"
#include "refs/refs.h"
#include "vq/vq.h"

void InitVQ() {
  for (;;) {
    std::printf("Origin of code (hex): ");
    std::optional<std::uint64_t> reply = ReadHex();
    if (reply && *reply > 0xFFFF) {
      std::printf("Origin out of range: it must lie from 0000h to FFFFh.\n");
      continue;
    }
    if (reply) Org = static_cast<std::int32_t>(*reply);
    break;
  }
  SetCodeBounds(Org);
  InsertArea(&gAreas, Org, gEndOfCode, vacuum);
  if (Org > 0) InsertArea(&gExtern, 0, Org - 1, vacuum);
  if (Org + Codesize <= 0xFFFF) InsertArea(&gExtern, Org + Codesize, 0xFFFF, vacuum);
  std::printf("Extern areas: ");
  DispVoidAreas(stdout, gExtern);
  std::printf("\n");
  std::printf("Code area to be parsed is %lXh-%lXh\n", static_cast<unsigned long>(Org),
              static_cast<unsigned long>(gEndOfCode));
}

void DelLabel(void* labelptr) { delete static_cast<Label*>(labelptr); }
void DelAddr(void* labelptr) { delete static_cast<Data*>(labelptr); }

void ClearDataStructs() {
  std::printf("Releasing allocated memory...\n");
  while (gParseAddress) PopItem(&gParseAddress);
  DeleteAreas(gAreas);
  gAreas = nullptr;
  DeleteAreas(gExtern);
  gExtern = nullptr;
  deleteall(&gLabelRef, DelLabel);
  deleteall(&gDataRef, DelAddr);
  ClearNames();
  for (truefalse& flag : gIncludeList) flag = false_;
}
