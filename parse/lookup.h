// Inside the flow parser: its classification tables (lookup.cpp), which
// parser.cpp reads. Nothing outside parse/ uses them.
#ifndef CORVANE_PARSE_LOOKUP_H
#define CORVANE_PARSE_LOOKUP_H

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

#endif
