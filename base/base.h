// The small shared vocabulary of every module: the flag type, the 16-bit
// truncation of addresses, the out-of-memory line and the hex-digit helpers.
#ifndef CORVANE_BASE_BASE_H
#define CORVANE_BASE_BASE_H

#include <cstdint>

// The two-valued flag type used by every flag of the system.
enum truefalse : std::int16_t { false_ = 0, true_ = 1 };

// The low 16 bits of an address computed in 32 bits: Z80 addresses wrap.
constexpr std::uint16_t Low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

// The line printed by an operation that found no memory for a record.
constexpr char kNoRoom[] = "No room\n";

// Upper-case hexadecimal digits, indexed by a nibble.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two and four upper-case hex digits of v at out, no terminator; each
// returns the end.
inline char* PutHex2(char* out, unsigned v) {
  out[0] = kHexDigits[v >> 4 & 0xF];
  out[1] = kHexDigits[v & 0xF];
  return out + 2;
}
inline char* PutHex4(char* out, unsigned v) {
  PutHex2(out, v >> 8 & 0xFF);
  return PutHex2(out + 2, v & 0xFF);
}

// The value of one hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(int c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

#endif
