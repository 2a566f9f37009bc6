/*
 * Gives the parser's reference store minimal definitions: storing a reference does nothing, no
 * label counts as local, and only the parse stack keeps its items, as a linked list of heap nodes.
 */
#include "parse/parse.h"
// stub
avlnode* gLabelRef = nullptr; avlnode* gDataRef = nullptr; PrsAddrStack* gParseAddress = nullptr;
void StoreAddrRef(std::uint16_t) {} void StoreDataRef(std::uint16_t) {}
truefalse LocalLabel(std::uint16_t) { return false_; }
void PushItem(std::uint16_t a, PrsAddrStack** s) { *s = new PrsAddrStack{a, *s}; }
// Copies the address out before deleting its node; the stack must not be empty.
std::uint16_t PopItem(PrsAddrStack** s) { auto* i = *s; auto a = i->labeladdr; *s = i->previtem; delete i; return a; }
PrsAddrStack* AllocStackItem() { return new PrsAddrStack; }
Label* AllocLabel() { return new Label; } Data* AllocData() { return new Data; }
Label* InitLabelRef(std::uint16_t l) { return new Label{l, true_, true_}; }
Data* InitDataRef(std::uint16_t l) { return new Data{l, false_, true_}; }
// Subtracted as int, so 0000h against FFFFh gives -65535 without wrapping.
int CmpAddrRef2(const void* k, const void* n) { return int(*static_cast<const std::uint16_t*>(k)) - int(static_cast<const Label*>(n)->addr); }
int CmpAddrRef(const void* a, const void* b) { return int(static_cast<const Label*>(a)->addr) - int(static_cast<const Label*>(b)->addr); }
int CmpDataRef(const void* a, const void* b) { return int(static_cast<const Data*>(a)->addr) - int(static_cast<const Data*>(b)->addr); }
