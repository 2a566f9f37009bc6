// Code-flow analysis: the flow parser that follows one run of code, and its
// classification tables.
#ifndef CORVANE_PARSE_PARSE_H
#define CORVANE_PARSE_PARSE_H

#include <cstdint>

// Classification tables of the flow parser, indexed by an opcode byte.
// mainlookup holds the number of operand bytes after an unprefixed opcode.
// The other three are bit sets: kLookupUnknown marks an instruction the
// parser does not know, kLookupUndocumented one it warns about, and the bits
// of kLookupLength count the bytes after the indexing byte (displacement and
// immediate).
extern const std::int8_t mainlookup[256];    // by the unprefixed opcode
extern const std::int8_t indexlookup[256];   // by the byte after DDh or FDh
extern const std::int8_t cbindexlookup[256]; // by the fourth byte of DDh/FDh CBh d op
extern const std::int8_t edlookup[256];      // by the byte after EDh

constexpr std::int8_t kLookupUnknown = 0x20;
constexpr std::int8_t kLookupUndocumented = 0x10;
constexpr std::int8_t kLookupLength = 0x0F;

// Follows one run of code from pc (advanced as a 32-bit number, read at its
// low 16 bits) until an unconditional jump or return, OS_BYE or DC_BYE, an
// unknown instruction or the end of the code. Branch targets are pushed onto
// gParseAddress and stored as code references, 16-bit operands stored as data
// references, and the group of every system call is flagged in gIncludeList.
// Returns the address of the run's last byte: the first byte of an unknown
// instruction, or the low 16 bits of gEndOfCode when the code runs out. An
// ending instruction that straddles the end of the code returns its own last
// byte, past gEndOfCode; callers clip the run.
std::uint16_t ParseArea(std::int32_t pc);

#endif
