// The reference store (code and data references in two balanced trees) and
// the stack of code addresses still to be parsed.
#ifndef CORVANE_REFS_REFS_H
#define CORVANE_REFS_REFS_H

#include <cstdint>
#include <vector>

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

// The code addresses still to be parsed, the top last.
using PrsAddrStack = std::vector<std::uint16_t>;

extern avlnode* gLabelRef;          // tree of Label records
extern avlnode* gDataRef;           // tree of Data records
extern PrsAddrStack gParseAddress;  // the parse stack

// Store a code or data reference (a data reference met a second time
// becomes referenced). While the undo history records, each change is
// recorded (history/history.h).
void StoreAddrRef(std::uint16_t label);
void StoreDataRef(std::uint16_t label);
truefalse LocalLabel(std::uint16_t pc);

// An address that finds no room is reported as such and lost; the stack
// stays as it was.
void PushItem(std::uint16_t addr, PrsAddrStack* stack);
std::uint16_t PopItem(PrsAddrStack* stack);  // stack must not be empty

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

#endif
