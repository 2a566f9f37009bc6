// The one reader of a hexadecimal number in text: a reply typed at a
// prompt, a value in a symbol file, an address in the collect file or in
// out.asm. Each caller says which spellings it takes.
#ifndef CORVANE_BASE_HEXNUMBER_H
#define CORVANE_BASE_HEXNUMBER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The spellings of a hexadecimal number, combined with |.
enum HexSpelling : unsigned {
  kHexBare = 1,               // C000
  kHexDollar = 2,             // $C000
  kHexZeroX = 4,              // 0xC000, 0XC000
  kHexSuffix = 8,             // C000h, C000H
  kHexSuffixAfterDigit = 16,  // 0C000h, but not C000h: a decimal digit first
  kHexUpperOnly = 32,         // the digits A to F in upper case only
};

// Values at and above this come back as it: above every number a caller
// takes, and no overflow however many digits.
constexpr std::uint64_t kHexTooLarge = 0x100000000ULL;

// The value of the whole of text as a hexadecimal number in one of the
// spellings allowed, with at least one and at most maxDigits digits; nullopt
// for any other text. At most one prefix or suffix is taken off, the first
// that applies of $, 0x and h, so "$C000h" is no number.
std::optional<std::uint64_t> ParseHex(std::string_view text, unsigned spellings,
                                      std::size_t maxDigits = std::string_view::npos);

#endif
