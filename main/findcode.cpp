// The F command: finds a byte sequence, typed as one run of hexadecimal
// digits, in the code and shows every match in the memory view. It changes
// nothing in the analysis.
#include <array>
#include <cstdio>
#include <string>

#include "codeimage/codeimage.h"
#include "console/console.h"
#include "main/commands.h"

namespace {

const char kAskPattern[] = "Input hex codes (joined):";
const char kIllegalHex[] = "Illegal hex string!\n";
const char kAskSearchAddress[] = "Search address: ";
const char kSearchNot16Bit[] = "Search address out of range (0000h-FFFFh).\n";
const char kSearchingFrom[] = "Searching from %04X";
const char kSearchingAgain[] = "Searching";
const char kMatchesFound[] = "\n%d matches were found.\n";

// The typed text holds at most 31 characters; since the digits come in
// pairs, a pattern is at most 30 digits, 15 bytes.
constexpr std::size_t kMaxPatternText = 31;
constexpr std::size_t kPatternSize = 16;
using Pattern = std::array<std::uint8_t, kPatternSize>;

void Say(const char* text) { std::fputs(text, stdout); }

// Turns the typed digits into pattern bytes, two digits to a byte. False,
// and nothing to search, unless the text is an even number of hexadecimal
// digits that fits the pattern text.
bool ReadPattern(const std::string& inp, Pattern& s, std::uint8_t& length) {
  if (inp.empty() || inp.size() > kMaxPatternText || inp.size() % 2 != 0) return false;
  for (char c : inp) {
    if (HexDigitValue(c) < 0) return false;
  }
  length = static_cast<std::uint8_t>(inp.size() / 2);
  for (std::size_t i = 0; i < length; ++i) {
    s[i] = static_cast<std::uint8_t>(HexDigitValue(inp[2 * i]) * 16 + HexDigitValue(inp[2 * i + 1]));
  }
  return true;
}

}  // namespace

void FindCode() {
  Say(kAskPattern);
  Pattern s{};
  std::uint8_t length = 0;
  if (!ReadPattern(ReadWord(), s, length)) {
    Say(kIllegalHex);
    return;
  }
  Say(kAskSearchAddress);
  std::optional<std::uint16_t> reply = ReadAddress16Reply(kSearchNot16Bit);
  if (!reply) return;
  std::int32_t saddr = *reply;
  int matches = 0;     // not kept in 8 bits: 256 matches are 256
  std::uint8_t c = 0;  // one dot for every 256 start addresses tried
  std::printf(kSearchingFrom, static_cast<unsigned>(saddr & 0xFFFF));
  // Every start address up to the last byte of the code is tried; a pattern
  // that runs past the end compares with the FFh bytes there.
  for (; saddr <= gEndOfCode; ++saddr) {
    if (c == 0) std::putchar('.');
    c = static_cast<std::uint8_t>(c + 1);
    if (CmpString(saddr, s.data(), length) == true_) {
      ++matches;
      std::printf("\n");
      SampleMemory(static_cast<std::uint16_t>(saddr));
      Say(kSearchingAgain);
    }
  }
  std::printf(kMatchesFound, matches);
}

truefalse CmpString(std::int32_t saddr, const std::uint8_t* sptr, std::uint8_t l) {
  std::uint32_t addr = static_cast<std::uint32_t>(saddr);
  for (std::uint8_t k = 0; k < l; ++k) {
    if (getbyte(static_cast<std::uint16_t>(addr + k)) != sptr[k]) return false_;
  }
  return true_;
}
