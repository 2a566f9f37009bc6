// The small shared vocabulary of every module: the flag type, the 16-bit
// truncation of addresses, the out-of-memory line, the hex-digit helpers,
// the copy of a text through a cursor and the trimming of blanks.
#ifndef CORVANE_BASE_BASE_H
#define CORVANE_BASE_BASE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The two-valued flag type used by every flag of the system.
enum truefalse : std::int16_t { false_ = 0, true_ = 1 };

// The low 16 bits of an address computed in 32 bits: Z80 addresses wrap.
constexpr std::uint16_t Low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

// The line printed by an operation that found no memory for a record.
constexpr char kNoRoom[] = "No room\n";

// Upper-case hexadecimal digits, indexed by a nibble.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two upper-case hex digits of every byte value.
struct HexPairTable {
  char pair[256][2] = {};
  constexpr HexPairTable() {
    for (int v = 0; v < 256; ++v) {
      pair[v][0] = kHexDigits[v >> 4];
      pair[v][1] = kHexDigits[v & 15];
    }
  }
};
inline constexpr HexPairTable kHexPairs;

// Two and four upper-case hex digits of v at out, no terminator; each
// returns the end.
inline char* PutHex2(char* out, unsigned v) {
  std::memcpy(out, kHexPairs.pair[v & 0xFF], 2);
  return out + 2;
}
inline char* PutHex4(char* out, unsigned v) {
  std::memcpy(out, kHexPairs.pair[v >> 8 & 0xFF], 2);
  std::memcpy(out + 2, kHexPairs.pair[v & 0xFF], 2);
  return out + 4;
}

// Copies a text of known length to out, no terminator; returns the end.
inline char* Put(char* out, const char* text, std::size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}
template <std::size_t N>
char* Put(char* out, const char (&literal)[N]) {
  return Put(out, literal, N - 1);
}

// text without the blanks at either end: spaces and tabs, or the
// characters given.
constexpr std::string_view Trim(std::string_view text, std::string_view blanks = " \t") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The value of one hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(int c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

#endif
