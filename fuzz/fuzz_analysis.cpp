// Fuzz target for the flow parser, E)xplore, the formatter and the source
// writer.
//
// The input is read as: origin (2 bytes, little-endian), a count n of entry
// points (1 byte) and n entry addresses (2 bytes each), a count m of hand
// definitions (1 byte) and m definitions of 5 bytes (kind, start, end), and
// then the code itself. The code is analysed from the entry points, the
// definitions are entered into the area map, E)xplore runs over what is
// left, and out.asm is written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "areas/areas.h"
#include "codeimage/codeimage.h"
#include "explore/explore.h"
#include "genasm/genasm.h"
#include "main/commands.h"
#include "main/lifecycle.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  std::uint8_t u8() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
};

std::string gDir;

void RemoveWorkDir() {
  for (const char* name : {"code.bin", "out.asm"}) std::remove((gDir + "/" + name).c_str());
  rmdir(gDir.c_str());
}

std::string WorkDir() {
  std::string& dir = gDir;
  if (dir.empty()) {
    char templ[] = "/tmp/corvane-fuzz-XXXXXX";
    if (!mkdtemp(templ)) std::abort();
    dir = templ;
    std::atexit(RemoveWorkDir);
    if (chdir(dir.c_str()) != 0) std::abort();
    // The program talks a lot on the console; the fuzzer needs none of it.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WorkDir();
  Reader in{data, size};
  std::uint16_t origin = in.u16();
  std::uint8_t entries = in.u8();
  std::uint16_t entry[256];
  for (int i = 0; i < entries; ++i) entry[i] = in.u16();
  std::uint8_t defs = in.u8();
  std::uint8_t kind[256];
  std::uint16_t from[256], to[256];
  for (int i = 0; i < defs; ++i) {
    kind[i] = in.u8();
    from[i] = in.u16();
    to[i] = in.u16();
  }
  if (in.left == 0) return 0;

  std::FILE* code = std::fopen("code.bin", "wb");
  std::fwrite(in.p, 1, in.left, code);
  std::fclose(code);
  if (!infile.open("code.bin")) std::abort();
  LayOutAnalysis(origin);

  for (int i = 0; i < entries; ++i) {
    std::uint16_t pc = static_cast<std::uint16_t>(Org + entry[i] % Codesize);
    PushItem(pc, &gParseAddress);
    StoreAddrRef(pc);
    VQpass1();
  }
  for (int i = 0; i < defs; ++i) {
    std::int32_t a = Org + from[i] % Codesize, b = Org + to[i] % Codesize;
    if (a > b) std::swap(a, b);
    atype t = static_cast<atype>(kind[i] % 7);
    if (t == string || t == addrtable) StoreDataRef(static_cast<std::uint16_t>(a));
    InsertArea(&gAreas, a, b, t);
  }
  Explore();
  VQpass2();

  ReleaseAnalysis();
  infile.close();
  return 0;
}
