// libFuzzer target for the collect file reader.
//
// Each input is written to "collect" in a private temporary directory that
// also holds a small code file APP.BIN, read with ReadCollectFile, and the
// analysis is released again. The reader's console lines go to /dev/null.
// Besides crashes and hangs, an area list left out of order counts as a
// finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "areas/areas.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "main/lifecycle.h"

namespace {

bool Setup() {
  char dir[] = "/tmp/fuzz-collect-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  std::FILE* code = std::fopen("APP.BIN", "wb");
  if (!code) std::abort();
  for (int i = 0; i < 0x30; ++i) std::fputc(i, code);
  std::fclose(code);
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return true;
}

// Ranges in ascending order, none empty, links agreeing both ways.
void CheckList(const area* a) {
  for (; a; a = a->nextarea) {
    if (a->start > a->end) std::abort();
    if (a->nextarea && (a->nextarea->prevarea != a || a->nextarea->start <= a->end)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  std::FILE* f = std::fopen("collect", "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  ReadCollectFile();
  CheckList(gAreas);
  CheckList(gExtern);
  ReleaseAnalysis();
  infile.close();
  return 0;
}
