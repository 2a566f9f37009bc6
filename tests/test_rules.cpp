// The inline data rules: the user's and the platform's, their undo, and
// the lengths of the bytes behind a call, through rules/rules.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codeimage/codeimage.h"
#include "history/history.h"
#include "rules/rules.h"

namespace {

class RulesTest : public testing::Test {
 protected:
  void TearDown() override {
    ClearInlineRules();
    SetPlatformInlineRules(nullptr, 0);
    ClearHistory();
    infile.close();
  }

  static void Load(std::uint16_t origin, const std::vector<std::uint8_t>& code) {
    std::string path = testing::TempDir() + "corvane_rules_XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, code.data(), code.size()), static_cast<ssize_t>(code.size()));
    close(fd);
    ASSERT_TRUE(infile.open(name.data()));
    unlink(name.data());
    Org = origin;
    SetCodeBounds(origin);
  }
};

TEST_F(RulesTest, LengthsOfEachKind) {
  // At 8000h: "AB" 0, then 1 2 FF 3, then a calculator program whose
  // stk-data literal holds a 38h byte, then a series-06 and a jump.
  Load(0x8000, {'A', 'B', 0x00, 0x01, 0x02, 0xFF, 0x03,
                0x34, 0x40, 0xB0, 0x00, 0x38, 0x0F, 0x38, 0x00});
  struct Case {
    InlineRule rule;
    std::uint16_t at;
    std::uint32_t length;
  } const cases[] = {
      {{0x1000, InlineKind::zstring, 0}, 0x8000, 3},
      {{0x1000, InlineKind::endbyte, 0xFF}, 0x8003, 3},
      {{0x1000, InlineKind::count, 2}, 0x8003, 2},
      // stk-data with first operand byte 40h: its low six bits are zero,
      // so the exponent B0h follows, then two mantissa bytes, the second
      // of them 38h; then addition and end-calc.
      {{0x0028, InlineKind::calculator, 0}, 0x8007, 7},
      // Runs to the end of the code when no end byte comes.
      {{0x1000, InlineKind::endbyte, 0xEE}, 0x8003, 12},
      {{0x1000, InlineKind::count, 200}, 0x800D, 2},
      // Outside the code.
      {{0x1000, InlineKind::count, 1}, 0x9000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InlineLength(c.rule, c.at), c.length) << DescribeInlineRule(c.rule) << " at " << std::hex << c.at;
}

TEST_F(RulesTest, CalculatorOperations) {
  // series-06 and its six constants (two, two, two, four, two and four
  // bytes), end-calc, jump-true and jump with their offsets, three
  // operations of one byte, stk-data with the exponent in a byte of its own.
  Load(0x8000, {0x86, 0x14, 0xE6, 0x14, 0x1F, 0x0B, 0xA3, 0x8F, 0x38, 0xEE, 0xE9, 0x15, 0x63, 0xBB, 0x23, 0xEE,
                0x92, 0x38, 0x00, 0x04, 0x33, 0x05, 0xA1, 0xC2, 0xE4, 0x34, 0x00, 0x81, 0x00, 0x50});
  struct Case {
    std::uint16_t at;
    std::uint32_t length;
    const char* name;
  } const cases[] = {
      {0x8000, 17, "series-06"}, {0x8011, 1, "end-calc"}, {0x8012, 2, "jump-true"}, {0x8014, 2, "jump"},
      {0x8016, 1, "stk-one"},    {0x8017, 1, "st-mem-2"}, {0x8018, 1, "get-mem-4"}, {0x8019, 4, "stk-data"},
      {0x801D, 1, "unknown"},
  };
  for (const Case& c : cases) {
    const CalculatorOp op = CalculatorOpAt(c.at);
    EXPECT_EQ(op.length, c.length) << std::hex << c.at;
    EXPECT_STREQ(op.name, c.name) << std::hex << c.at;
  }
}

TEST_F(RulesTest, UserRulesOverPlatformRulesAndUndo) {
  const InlineRule platform[] = {{0x0008, InlineKind::count, 1}, {0x0030, InlineKind::count, 3}};
  SetPlatformInlineRules(platform, 2);
  ASSERT_NE(FindInlineRule(0x0008), nullptr);
  EXPECT_EQ(FindInlineRule(0x0010), nullptr);
  const std::uint32_t before = InlineRulesVersion();
  {
    UndoStep step("declare");
    EXPECT_TRUE(DeclareInlineRule({0x0008, InlineKind::endbyte, 0xFF}));
    EXPECT_TRUE(DeclareInlineRule({0xC061, InlineKind::zstring, 7}));
  }
  EXPECT_NE(InlineRulesVersion(), before);
  EXPECT_EQ(FindInlineRule(0x0008)->kind, InlineKind::endbyte);
  EXPECT_EQ(FindInlineRule(0xC061)->value, 0);
  ASSERT_EQ(UserInlineRules().size(), 2u);
  EXPECT_EQ(UserInlineRules()[0].routine, 0x0008);
  {
    UndoStep step("remove");
    EXPECT_TRUE(RemoveInlineRule(0x0008));
    EXPECT_FALSE(RemoveInlineRule(0x0009));
  }
  EXPECT_EQ(FindInlineRule(0x0008)->kind, InlineKind::count);  // the platform's again
  ASSERT_TRUE(UndoLastStep());
  EXPECT_EQ(FindInlineRule(0x0008)->kind, InlineKind::endbyte);
  ASSERT_TRUE(UndoLastStep());
  EXPECT_TRUE(UserInlineRules().empty());
  EXPECT_EQ(FindInlineRule(0x0008)->kind, InlineKind::count);
}

TEST_F(RulesTest, RefusedAndRepeatedDeclarations) {
  {
    UndoStep step("refused");
    EXPECT_FALSE(DeclareInlineRule({0x1000, InlineKind::count, 0}));
    EXPECT_FALSE(DeclareInlineRule({0x1000, InlineKind::calculator, 0}));
  }
  EXPECT_EQ(UndoStepCount(), 0u);
  EXPECT_TRUE(DeclareInlineRule({0x1000, InlineKind::count, 2}));
  {
    UndoStep step("again");
    EXPECT_TRUE(DeclareInlineRule({0x1000, InlineKind::count, 2}));
  }
  EXPECT_EQ(UndoStepCount(), 0u);
}

TEST(RulesText, Descriptions) {
  EXPECT_EQ(DescribeInlineRule({0xC061, InlineKind::zstring, 0}), "C061h: zero-terminated string");
  EXPECT_EQ(DescribeInlineRule({0x0008, InlineKind::count, 1}), "0008h: 1 byte");
  EXPECT_EQ(DescribeInlineRule({0x0030, InlineKind::count, 3}), "0030h: 3 bytes");
  EXPECT_EQ(DescribeInlineRule({0xC100, InlineKind::endbyte, 0xFF}), "C100h: up to and including FFh");
}

}  // namespace
