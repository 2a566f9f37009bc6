// The D command: classifies a range of the code by hand as program code, a
// table of data addresses, a text string or data bytes, or returns it to
// void. Nothing is parsed and nothing is put on the parse stack; only the
// references that the range needs are recorded (none for data bytes and
// none for void, which leaves the references as they are).
#include <cctype>
#include <cstdio>
#include <string>

#include "codeimage/codeimage.h"
#include "console/console.h"
#include "history/history.h"
#include "main/commands.h"
#include "main/session.h"
#include "refs/refs.h"

namespace {

const char kDefineMenu[] = "\nDefine:  P)rogram  A)ddress table  S)tring  D)ata  V)oid \n";
const char kDescribe[] = "D)efine %04Xh-%04Xh as %s.";
const char kAreaOutOfRange[] = "Area out of code range.\n";
const char kStringOutOfRange[] = "String out of code range.\n";
const char kIllegalRange[] = "Illegal range.\n";
const char kOddTable[] = "Address table cannot fit last pointer.\n";

// The dialogue of one kind of area.
struct DefineKind {
  int key;
  atype kind;
  const char* askStart;
  const char* askEnd;
  const char* outOfRange;
  const char* described;  // the kind as the undo line names it
};

const DefineKind kKinds[] = {
    {'P', program, "\nEnter program area start: ", "Enter program area end: ", kAreaOutOfRange,
     "program"},
    {'A', addrtable, "\nEnter start address of data lookup table: ",
     "Enter end address of data lookup table: ", kAreaOutOfRange, "address table"},
    {'S', string, "\nEnter start address of DEFM string: ", "Enter end address of DEFM string: ",
     kStringOutOfRange, "string"},
    {'D', data, "\nEnter start address of data area: ", "Enter end address of data area: ",
     kAreaOutOfRange, "data"},
    {'V', vacuum, "\nEnter start address of void area: ", "Enter end address of void area: ",
     kAreaOutOfRange, "void"},
};

void Say(const char* text) { std::fputs(text, stdout); }

const DefineKind* KindOfKey(int key) {
  for (const DefineKind& k : kKinds) {
    if (k.key == key) return &k;
  }
  return nullptr;
}

// Records the references of the range; false when an address table cannot
// hold a whole number of entries, and then nothing is recorded.
bool RecordReferences(atype kind, std::int64_t start, std::int64_t end) {
  switch (kind) {
    case program:
      StoreAddrRef(static_cast<std::uint16_t>(start));
      return true;
    case addrtable:
      if ((end - start + 1) % 2 != 0) {
        Say(kOddTable);
        return false;
      }
      StoreDataRef(static_cast<std::uint16_t>(start));
      // The entries are data addresses: recorded, never parsed.
      for (std::int64_t table = start; table < end; table += 2) {
        std::uint16_t pointer = getword(static_cast<std::uint16_t>(table));
        StoreDataRef(pointer);
      }
      return true;
    case data:
      // Byte rows need no label; a data area is written like a void one.
      return true;
    case vacuum:
      // Void takes nothing back: the references stay as they are.
      return true;
    default:  // string: its DEFM line opens at a label
      StoreDataRef(static_cast<std::uint16_t>(start));
      return true;
  }
}

}  // namespace

void DefineMemory() {
  Say(kDefineMenu);
  const DefineKind* k = KindOfKey(std::toupper(GetKey()));
  if (!k) return;
  Say(k->askStart);
  std::optional<std::int64_t> start = ReadAddressReply();
  if (!start) return;
  Say(k->askEnd);
  std::optional<std::int64_t> end = ReadAddressReply();
  if (!end) return;
  // The range test comes first, so a reversed range outside the code gets
  // the range message.
  if (!InsideCode(*start) || !InsideCode(*end)) {
    Say(k->outOfRange);
    return;
  }
  if (*start > *end) {
    Say(kIllegalRange);
    return;
  }
  DescribeStep(ShortText(kDescribe, static_cast<unsigned>(*start), static_cast<unsigned>(*end),
                         k->described));
  if (!RecordReferences(k->kind, *start, *end)) return;
  MarkChanged();
  if (!InsertArea(&gAreas, static_cast<std::int32_t>(*start), static_cast<std::int32_t>(*end), k->kind)) {
    // The references recorded above stay.
    Say(kNoRoom);
  }
}
