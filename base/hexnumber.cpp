/*
 * Turns a text into a number by letting its prefix or suffix choose one branch, refusing a
 * spelling the caller did not allow, and then adding up the digits that remain.
 */
#include "base/hexnumber.h"

#include "base/base.h"

std::optional<std::uint64_t> ParseHex(std::string_view text, unsigned spellings, std::size_t maxDigits) {
  std::string_view digits = text;
  const bool suffix = !digits.empty() && (digits.back() == 'h' || digits.back() == 'H');
  // The size tests leave a lone "$", "0x" or "h" to the bare branch, where its letter or sign
  // fails as a digit.
  if (digits.size() > 1 && digits.front() == '$') {
    if (!(spellings & kHexDollar)) return std::nullopt;
    digits.remove_prefix(1);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    if (!(spellings & kHexZeroX)) return std::nullopt;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && suffix &&
             ((spellings & kHexSuffix) || ((spellings & kHexSuffixAfterDigit) && digits[0] >= '0' && digits[0] <= '9'))) {
    digits.remove_suffix(1);
  } else if (!(spellings & kHexBare)) {
    return std::nullopt;
  }
  if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int d = HexDigitValue(static_cast<unsigned char>(c));
    // Past the d < 0 test only hex digits remain, so c >= 'a' picks out exactly a to f.
    if (d < 0 || ((spellings & kHexUpperOnly) && c >= 'a')) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
    // Holding value at 2^32 keeps the next value * 16 + 15 far inside 64 bits, and a further digit
    // can only bring it back here.
    if (value >= kHexTooLarge) value = kHexTooLarge;
  }
  return value;
}
