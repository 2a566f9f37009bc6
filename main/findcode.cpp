// The F command: finds a byte sequence, typed as one run of hexadecimal
// digits, in the code and shows every match in the memory view. It changes
// nothing in the analysis. On a terminal one key (X) ends the whole search,
// and more than 16 matches are listed first, with the question whether to
// view each; keys from a pipe or a file view every match, as they always
// have, so that a script gives the same session.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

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
const char kViewKeys[] =
    "\nPress <ESC> for the next match, <X> to end the search, <Q>, <A> to move one page up, down.\n";
const char kSearchEnded[] = "\nSearch ended at %04Xh: %d of %d matches viewed.\n";
const char kMatchList[] = "%d matches at:";
const char kAskViewEach[] = "View each of them (Y/N)? ";

// More matches than this are listed first, on a terminal, with the
// question whether to view each.
constexpr std::size_t kMatchesViewedUnasked = 16;
constexpr int kMatchesPerLine = 8;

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
  const std::int32_t from = *reply;
  // Every start address up to the last byte of the code is tried; a pattern
  // that runs past the end compares with the FFh bytes there.
  std::vector<std::uint16_t> found;
  for (std::int32_t saddr = from; saddr <= gEndOfCode; ++saddr) {
    if (CmpString(saddr, s.data(), length) == true_) found.push_back(static_cast<std::uint16_t>(saddr));
  }
  bool view = true;
  if (InputIsTerminal()) {
    // The keys of the views are named once on a terminal; many matches are
    // listed first, and are viewed only when the user wants to.
    if (found.size() > kMatchesViewedUnasked) {
      std::printf(kMatchList, static_cast<int>(found.size()));
      for (std::size_t i = 0; i < found.size(); ++i) {
        std::printf(i % kMatchesPerLine == 0 ? "\n  %04Xh" : "  %04Xh", static_cast<unsigned>(found[i]));
      }
      std::printf("\n");
      view = AskYes(kAskViewEach);
    }
    if (view && !found.empty()) Say(kViewKeys);
  }
  int viewed = 0;
  std::uint8_t c = 0;  // one dot for every 256 start addresses tried
  std::printf(kSearchingFrom, static_cast<unsigned>(from & 0xFFFF));
  std::size_t next = 0;
  for (std::int32_t saddr = from; saddr <= gEndOfCode; ++saddr) {
    if (c == 0) std::putchar('.');
    c = static_cast<std::uint8_t>(c + 1);
    if (!view || next == found.size() || found[next] != saddr) continue;
    ++next;
    ++viewed;
    std::printf("\n");
    if (SampleMemory(static_cast<std::uint16_t>(saddr), InputIsTerminal()) == ViewEnd::endSearch) {
      std::printf(kSearchEnded, static_cast<unsigned>(saddr), viewed, static_cast<int>(found.size()));
      return;
    }
    Say(kSearchingAgain);
  }
  std::printf(kMatchesFound, static_cast<int>(found.size()));
}

truefalse CmpString(std::int32_t saddr, const std::uint8_t* sptr, std::uint8_t l) {
  std::uint32_t addr = static_cast<std::uint32_t>(saddr);
  for (std::uint8_t k = 0; k < l; ++k) {
    if (getbyte(static_cast<std::uint16_t>(addr + k)) != sptr[k]) return false_;
  }
  return true_;
}
