// The reference store (code and data references in two balanced trees) and
// the stack of code addresses still to be parsed.
#include <cstdio>
#include <new>

#include "refs/refs.h"

#include "history/history.h"

avlnode* gLabelRef = nullptr;
avlnode* gDataRef = nullptr;
PrsAddrStack gParseAddress;

namespace {


// Both record types start with their address, ordered as unsigned 16-bit.
int CompareAddresses(std::uint16_t first, std::uint16_t second) {
  return static_cast<int>(first) - static_cast<int>(second);
}

// Marks the record the tree holds for the address as referenced, or when it
// holds none, enters a freshly built one: a tree never holds an address
// twice, and an address met again needs no memory. While the undo history
// records, the record added and a referenced flag set are recorded: undone,
// the record is taken out again by its address, the flag cleared. The
// actions hold only the tree and the address (keycomp is a template
// argument), which an action keeps in place without an allocation. A record
// that finds no room is reported as such and the reference is lost.
template <typename Record, Record* (*init)(std::uint16_t), avlcompare keycomp>
void StoreRef(avlnode** tree, std::uint16_t addr, avlcompare comp) {
  if (auto* held = static_cast<Record*>(find(*tree, &addr, keycomp))) {
    if (held->referenced != true_ && Recording()) {
      RecordUndo([tree, addr] {
        if (auto* r = static_cast<Record*>(find(*tree, &addr, keycomp))) r->referenced = false_;
      });
    }
    held->referenced = true_;
    return;
  }
  Record* record = init(addr);
  if (!record) {
    std::fputs(kNoRoom, stdout);
    return;
  }
  if (SearchArea(gExtern, addr) != notfound) record->local = false_;
  if (!insert(tree, record, comp)) {
    delete record;
    std::fputs(kNoRoom, stdout);
    return;
  }
  if (Recording()) {
    RecordUndo([tree, addr] {
      delete_(tree, &addr, keycomp, [](void* r) { delete static_cast<Record*>(r); });
    });
  }
}

}  // namespace

Label* AllocLabel() { return new (std::nothrow) Label; }
Data* AllocData() { return new (std::nothrow) Data; }

Label* InitLabelRef(std::uint16_t label) {
  Label* record = AllocLabel();
  if (record) *record = Label{label, true_, true_};
  return record;
}

Data* InitDataRef(std::uint16_t label) {
  Data* record = AllocData();
  if (record) *record = Data{label, false_, true_};
  return record;
}

int CmpAddrRef2(const void* key, const void* node) {
  return CompareAddresses(*static_cast<const std::uint16_t*>(key),
                          static_cast<const Label*>(node)->addr);
}

int CmpDataRef2(const void* key, const void* node) {
  return CompareAddresses(*static_cast<const std::uint16_t*>(key),
                          static_cast<const Data*>(node)->addr);
}

int CmpAddrRef(const void* a, const void* b) {
  return CompareAddresses(static_cast<const Label*>(a)->addr, static_cast<const Label*>(b)->addr);
}

int CmpDataRef(const void* a, const void* b) {
  return CompareAddresses(static_cast<const Data*>(a)->addr, static_cast<const Data*>(b)->addr);
}

void StoreAddrRef(std::uint16_t label) {
  StoreRef<Label, InitLabelRef, CmpAddrRef2>(&gLabelRef, label, CmpAddrRef);
}

void StoreDataRef(std::uint16_t label) {
  StoreRef<Data, InitDataRef, CmpDataRef2>(&gDataRef, label, CmpDataRef);
}

truefalse LocalLabel(std::uint16_t pc) {
  const Label* record = static_cast<const Label*>(find(gLabelRef, &pc, CmpAddrRef2));
  return record ? record->local : false_;
}

void PushItem(std::uint16_t addr, PrsAddrStack* stack) {
  try {
    stack->push_back(addr);
  } catch (const std::bad_alloc&) {
    std::fputs(kNoRoom, stdout);
  }
}

std::uint16_t PopItem(PrsAddrStack* stack) {
  const std::uint16_t addr = stack->back();
  stack->pop_back();
  return addr;
}
