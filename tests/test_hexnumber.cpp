// The shared reader of hexadecimal numbers, under the spellings each of its
// callers takes, and the address bit set with its word-wise scans.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/addressbits.h"
#include "base/hexnumber.h"

namespace {

// The spellings of the callers: a typed reply, a symbol file's hexadecimal
// value, an address of the collect sections, a number of the collect lexer
// and an address in out.asm as the translator reads it.
constexpr unsigned kReply = kHexBare | kHexDollar | kHexZeroX | kHexSuffix;
constexpr unsigned kSymbol = kHexDollar | kHexZeroX | kHexSuffixAfterDigit;
constexpr unsigned kSection = kHexDollar;
constexpr unsigned kLexer = kHexBare;
constexpr unsigned kAsm = kHexBare | kHexUpperOnly;

TEST(HexNumber, EachCallerTakesItsSpellings) {
  constexpr std::uint64_t no = ~std::uint64_t(0);  // nullopt
  struct Case {
    const char* text;
    unsigned spellings;
    std::size_t maxDigits;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"C000", kReply, std::string::npos, 0xC000},
      {"c0bc", kReply, std::string::npos, 0xC0BC},
      {"$C000", kReply, std::string::npos, 0xC000},
      {"C000h", kReply, std::string::npos, 0xC000},
      {"C000H", kReply, std::string::npos, 0xC000},
      {"0xC000", kReply, std::string::npos, 0xC000},
      {"0XC000", kReply, std::string::npos, 0xC000},
      {"0x", kReply, std::string::npos, no},
      {"$", kReply, std::string::npos, no},
      {"h", kReply, std::string::npos, no},
      {"", kReply, std::string::npos, no},
      {"$C000h", kReply, std::string::npos, no},
      {"0x12h", kReply, std::string::npos, no},
      {"C0 00", kReply, std::string::npos, no},
      {"12zz", kReply, std::string::npos, no},
      {"-1", kReply, std::string::npos, no},
      {"123456789ABCDEF0123", kReply, std::string::npos, kHexTooLarge},
      {"FFFFFFFF", kReply, std::string::npos, 0xFFFFFFFF},
      {"$C061", kSymbol, std::string::npos, 0xC061},
      {"0xC06D", kSymbol, std::string::npos, 0xC06D},
      {"0C069h", kSymbol, std::string::npos, 0xC069},
      {"C069h", kSymbol, std::string::npos, no},  // a name, not a number
      {"8192", kSymbol, std::string::npos, no},   // decimal: not this reader's
      {"$12G", kSymbol, std::string::npos, no},
      {"$1", kSection, 4, 0x1},
      {"$c0bc", kSection, 4, 0xC0BC},
      {"$12345", kSection, 4, no},
      {"C0BC", kSection, 4, no},
      {"0xC0BC", kSection, 4, no},
      {"$1h", kSection, 4, no},
      {"0c0bc", kLexer, 8, 0xC0BC},
      {"FFFFFFFF", kLexer, 8, 0xFFFFFFFF},
      {"100000000", kLexer, 8, no},
      {"12h", kLexer, 8, no},
      {"$12", kLexer, 8, no},
      {"C0BC", kAsm, 4, 0xC0BC},
      {"c0bc", kAsm, 4, no},
      {"C0BCD", kAsm, 4, no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" spellings " + std::to_string(c.spellings));
    const std::optional<std::uint64_t> v = ParseHex(c.text, c.spellings, c.maxDigits);
    if (c.value == no) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.value);
    }
  }
}

TEST(AddressBits, SetsClearsAndScans) {
  static AddressBits bits;  // blank in static storage
  EXPECT_EQ(bits.First(), -1);
  EXPECT_EQ(bits.LastAtOrBefore(0xFFFF), -1);
  for (std::uint16_t a : {0x0000, 0x003F, 0x0040, 0x1234, 0xFFFF}) bits.set(a);
  EXPECT_TRUE(bits.test(0x1234));
  EXPECT_FALSE(bits.test(0x1235));
  EXPECT_EQ(bits.word(1), 1u);
  EXPECT_EQ(bits.First(), 0x0000);
  EXPECT_EQ(bits.LastAtOrBefore(0xFFFF), 0xFFFF);
  EXPECT_EQ(bits.LastAtOrBefore(0xFFFE), 0x1234);
  EXPECT_EQ(bits.LastAtOrBefore(0x1233), 0x0040);
  EXPECT_EQ(bits.LastAtOrBefore(0x1233, 0x0100), -1);  // nothing from the floor's word on
  EXPECT_EQ(bits.LastAtOrBefore(0x1233, 0x0041), 0x0040);  // the floor's word is searched whole
  bits.clear(0x0000);
  EXPECT_EQ(bits.First(), 0x003F);
  bits.reset();
  EXPECT_EQ(bits.First(), -1);
}

}  // namespace
