// Cross-references: what the classified areas refer to, by use.
#include <gtest/gtest.h>

#include <vector>

#include "roundtrip/analysis.h"
#include "xref/xref.h"

namespace {

std::vector<std::uint16_t> List(std::uint16_t addr, RefUse use) {
  const Referrers r = ReferrersOf(addr, use);
  return std::vector<std::uint16_t>(r.first, r.last);
}

TEST(Xref, CallsJumpsAndDataUsesFromProgramAreasAndTables) {
  const Bytes code = {
      0xCD, 0x10, 0xC0,  // C000 CALL C010
      0xC4, 0x10, 0xC0,  // C003 CALL NZ,C010
      0xCA, 0x10, 0xC0,  // C006 JP Z,C010
      0x18, 0x05,        // C009 JR C010
      0x21, 0x10, 0xC0,  // C00B LD HL,C010
      0xDD, 0x21,        // C00E LD IX,... cut by the end of its area
      0xC9,              // C010 RET
      0x10, 0xC0,        // C011 table word C010, then an odd byte
      0x10,
      0xCD, 0x10, 0xC0,  // C014 void: CALL C010 that is no code
  };
  Analysis a(0xC000, code);
  a.Area(0xC000, 0xC00F, program).Area(0xC010, 0xC010, program).Area(0xC011, 0xC013, addrtable);
  BuildCrossRefs();
  EXPECT_EQ(List(0xC010, RefUse::call), (std::vector<std::uint16_t>{0xC000, 0xC003}));
  EXPECT_EQ(List(0xC010, RefUse::jump), (std::vector<std::uint16_t>{0xC006, 0xC009}));
  EXPECT_EQ(List(0xC010, RefUse::data), (std::vector<std::uint16_t>{0xC00B, 0xC011}));
  EXPECT_TRUE(HasReferrers(0xC010));
  EXPECT_FALSE(HasReferrers(0xC011));
  EXPECT_TRUE(ReferrersOf(0xC010, RefUse::none).empty());
  ReleaseCrossRefs();
  EXPECT_TRUE(ReferrersOf(0xC010, RefUse::call).empty());
  EXPECT_FALSE(HasReferrers(0xC010));
}

TEST(Xref, IndexAndExtendedLoadsAreDataUses) {
  const Bytes code = {
      0xDD, 0x21, 0x00, 0x80,  // C000 LD IX,8000
      0xED, 0x5B, 0x00, 0x80,  // C004 LD DE,(8000)
      0xFD, 0x22, 0x00, 0x80,  // C008 LD (8000),IY
      0xE7, 0x06, 0xF6,        // C00C CALL_OZ(OS_EXIT): no address
      0xDD, 0xCB, 0x05, 0x46,  // C00F BIT 0,(IX+5)
      0xFF,                    // C013 RST 38h
  };
  Analysis a(0xC000, code);
  a.Area(0xC000, 0xC013, program);
  BuildCrossRefs();
  EXPECT_EQ(List(0x8000, RefUse::data), (std::vector<std::uint16_t>{0xC000, 0xC004, 0xC008}));
  EXPECT_TRUE(List(0x8000, RefUse::call).empty());
  for (std::uint32_t addr = 0; addr <= 0xFFFF; ++addr) {
    if (addr == 0x8000) continue;
    ASSERT_FALSE(HasReferrers(static_cast<std::uint16_t>(addr))) << addr;
  }
  ReleaseCrossRefs();
}

}  // namespace
