// The code image's reads: getbyte and getword over a small code file, inside
// the code, across its end and across the end of the address space.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codeimage/codeimage.h"
#include "support/e2e.h"

namespace {

class CodeImage : public ::testing::Test {
 protected:
  void Load(std::uint16_t origin, const std::vector<unsigned char>& bytes) {
    WriteBytes(dir_.file("code.bin"), bytes);
    ASSERT_TRUE(infile.open(dir_.file("code.bin").c_str()));
    SetCodeBounds(origin);
  }
  void TearDown() override { infile.close(); }
  TempDir dir_;
};

TEST_F(CodeImage, WordsAreLowByteFirst) {
  Load(0xC000, {0x34, 0x12, 0xCD});
  struct Case {
    std::uint16_t pc;
    std::uint16_t word;
  };
  const Case cases[] = {
      {0xC000, 0x1234},
      {0xC001, 0xCD12},
      {0xC002, 0xFFCD},  // the high byte lies past the end of the code
      {0xBFFF, 0x34FF},  // the low byte lies below the code
      {0x0000, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(getword(c.pc), c.word) << std::hex << c.pc;
  }
}

TEST_F(CodeImage, WordAtFFFFhTakesItsHighByteFrom0000h) {
  Load(0xFFFF, {0x78});
  EXPECT_EQ(getbyte(0xFFFF), 0x78);
  EXPECT_EQ(getword(0xFFFF), 0xFF78);
  Load(0x0000, {0x56, 0x00});
  EXPECT_EQ(getword(0xFFFF), 0x56FF);
}

}  // namespace
