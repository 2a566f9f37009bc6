// Code-flow analysis: the reference store, the parse stack and the flow
// parser that follows one run of code.
#ifndef CORVANE_PARSE_PARSE_H
#define CORVANE_PARSE_PARSE_H

#include <cstdint>

#include "areas/areas.h"
#include "avltree/avltree.h"

// One referenced code address.
struct Label {
  std::uint16_t addr;
  truefalse referenced;  // always true_ for code references
  truefalse local;       // false_ when the address lies in an external area
};
using LabelRef = Label;

// One referenced data address.
struct Data {
  std::uint16_t addr;
  truefalse referenced;  // false_ until the address has been stored twice
  truefalse local;
};
using DataRef = Data;

struct PrsAddrStack {
  std::uint16_t labeladdr;
  PrsAddrStack* previtem;
};

extern avlnode* gLabelRef;          // tree of Label records
extern avlnode* gDataRef;           // tree of Data records
extern PrsAddrStack* gParseAddress;  // top of the parse stack

void StoreAddrRef(std::uint16_t label);
void StoreDataRef(std::uint16_t label);
truefalse LocalLabel(std::uint16_t pc);

void PushItem(std::uint16_t addr, PrsAddrStack** stackpointer);
std::uint16_t PopItem(PrsAddrStack** stackpointer);  // stack must not be empty

PrsAddrStack* AllocStackItem();
Label* AllocLabel();
Data* AllocData();
Label* InitLabelRef(std::uint16_t label);
Data* InitDataRef(std::uint16_t label);

// Tree comparisons: negative, zero or positive as the first address is below,
// equal to or above the second (unsigned 16-bit).
int CmpAddrRef2(const void* key, const void* node);  // uint16_t key, Label
int CmpDataRef2(const void* key, const void* node);  // uint16_t key, Data
int CmpAddrRef(const void* a, const void* b);        // Label, Label
int CmpDataRef(const void* a, const void* b);        // Data, Data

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
