// Starting and releasing an analysis: the first areas laid over the code,
// the origin question, and the release of the whole analysis state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "main/lifecycle.h"
#include "refs/refs.h"
#include "support/e2e.h"
#include "vq/vq.h"

namespace {

std::string AreasText(const area* a) {
  std::string s;
  char entry[32];
  for (; a; a = a->nextarea) {
    std::snprintf(entry, sizeof entry, "%s%04X-%04X %s", s.empty() ? "" : ", ", a->start, a->end,
                  gAreaTypes[a->areatype]);
    s += entry;
  }
  return s;
}

class Lifecycle : public ::testing::Test {
 protected:
  void Open(std::size_t size) {
    WriteBytes(dir_.file("code.bin"), std::vector<unsigned char>(size, 0x00));
    ASSERT_TRUE(infile.open(dir_.file("code.bin").c_str()));
  }
  void TearDown() override {
    ReleaseAnalysis();
    infile.close();
  }
  TempDir dir_;
};

TEST_F(Lifecycle, LayOutCoversTheCodeAndTheRestOfTheAddressSpace) {
  struct Case {
    std::int32_t org;
    std::size_t size;
    const char* local;
    const char* external;
  };
  const Case cases[] = {
      {0xC000, 0x30, "C000-C02F void", "0000-BFFF void, C030-FFFF void"},
      {0x0000, 0x10, "0000-000F void", "0010-FFFF void"},
      {0xFFF0, 0x10, "FFF0-FFFF void", "0000-FFEF void"},
      {0x0000, 0x10000, "0000-FFFF void", ""},
      {0xFFFF, 0x10, "FFFF-FFFF void", "0000-FFFE void"},  // cut at the end of the address space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    Open(c.size);
    testing::internal::CaptureStdout();
    LayOutAnalysis(c.org);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Org, c.org);
    EXPECT_EQ(AreasText(gAreas), c.local);
    EXPECT_EQ(AreasText(gExtern), c.external);
    ReleaseAnalysis();
  }
}

// InitVQ is the question and LayOutAnalysis, then the external areas and the
// code range on the console.
TEST_F(Lifecycle, InitVqAsksUntilTheOriginFits) {
  Open(0x30);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string script = "10000\nC000\n";
  ASSERT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fds[1]);
  ConsoleSetInput(fds[0]);
  testing::internal::CaptureStdout();
  InitVQ();
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  ConsoleSetInput(0);
  close(fds[0]);
  EXPECT_EQ(out,
            "Origin of code (hex): Origin out of range: it must lie from 0000h to FFFFh.\n"
            "Origin of code (hex): Extern areas: \n0000h-BFFFh [void]\tC030h-FFFFh [void]\t\n\n"
            "Code area to be parsed is C000h-C02Fh\n");
  EXPECT_EQ(AreasText(gAreas), "C000-C02F void");
  EXPECT_EQ(AreasText(gExtern), "0000-BFFF void, C030-FFFF void");
}

// Releasing leaves nothing of the analysis behind, the include-group flags
// included, so that a restore that reads fewer flags keeps none of them.
TEST_F(Lifecycle, ReleaseLeavesAnEmptyAnalysis) {
  Open(0x30);
  LayOutAnalysis(0xC000);
  InsertArea(&gAreas, 0xC000, 0xC00F, program);
  StoreAddrRef(0xC000);
  StoreDataRef(0x4000);
  PushItem(0xC010, &gParseAddress);
  gIncludeList[static_cast<int>(files::stdio)] = true_;
  gIncludeList[static_cast<int>(files::intrrupt)] = true_;
  testing::internal::CaptureStdout();
  ClearDataStructs();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Releasing allocated memory...\n");
  EXPECT_EQ(gAreas, nullptr);
  EXPECT_EQ(gExtern, nullptr);
  EXPECT_EQ(gLabelRef, nullptr);
  EXPECT_EQ(gDataRef, nullptr);
  EXPECT_TRUE(gParseAddress.empty());
  for (int g = 0; g < kIncludeGroups; ++g) EXPECT_EQ(gIncludeList[g], false_) << g;
  EXPECT_TRUE(infile.isOpen()) << "the code file is the caller's to close";
}

}  // namespace
