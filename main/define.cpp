// The D command: classifies a range of the code by hand as program code, a
// table of data addresses, a text string or data bytes, or returns it to
// void. Nothing is parsed and nothing is put on the parse stack; only the
// references that the range needs are recorded (none for data bytes and
// none for void, which leaves the references as they are).
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "codeimage/codeimage.h"
#include "console/console.h"
#include "explore/explore.h"
#include "history/history.h"
#include "main/commands.h"
#include "main/session.h"
#include "refs/refs.h"
#include "runs/runs.h"
#include "vq/vq.h"

namespace {

const char kDefineMenu[] = "\nDefine:  P)rogram  A)ddress table  S)tring  D)ata  V)oid  I)nline data\n";
const char kDescribe[] = "D)efine %04Xh-%04Xh as %s.";
const char kAreaOutOfRange[] = "Area out of code range.\n";
const char kStringOutOfRange[] = "String out of code range.\n";
const char kIllegalRange[] = "Illegal range.\n";
const char kOddTable[] = "Address table cannot fit last pointer.\n";
const char kCutsOne[] = "The range cuts an instruction of a program area: %04Xh-%04Xh.\n";
const char kCutsTwo[] = "The range cuts instructions of a program area: %04Xh-%04Xh and %04Xh-%04Xh.\n";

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

// An instruction of a program area that a range boundary falls inside.
struct CutInstruction {
  std::int32_t start;
  std::int32_t end;
};

bool InProgram(std::int32_t addr) {
  return InsideCode(addr) && SearchArea(gAreas, static_cast<std::uint16_t>(addr)) == program;
}

// The instruction that boundary (the first address of a range, or the one
// after its last) cuts: a piece of the program area that holds both
// boundary and the address before it, walked as out.asm walks it
// (runs/runs.h), that begins before boundary and ends at or after it.
std::optional<CutInstruction> CutAt(std::int32_t boundary) {
  if (!InProgram(boundary) || !InProgram(boundary - 1)) return std::nullopt;
  std::int32_t first = boundary - 1;
  while (InProgram(first - 1)) --first;
  std::int32_t last = boundary;
  while (InProgram(last + 1)) ++last;
  ProgramWalk walk(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last));
  std::int32_t pc = first;
  while (pc < boundary) {
    Piece piece;
    if (walk.Begins(pc, piece)) {
      const std::uint16_t next = ReferenceOf(static_cast<std::uint16_t>(pc)).next;
      // The length of an instruction, whatever its bytes: 1 to 4.
      piece = walk.Instruction(pc, pc + static_cast<std::uint16_t>(next - static_cast<std::uint16_t>(pc)) - 1);
    }
    if (piece.last >= boundary) return CutInstruction{pc, piece.last};
    pc = piece.last + 1;
  }
  return std::nullopt;
}

// One line when the range cuts an instruction of a program area at either
// end; the range is defined all the same.
void SayCuts(std::int64_t start, std::int64_t end) {
  const std::optional<CutInstruction> low = CutAt(static_cast<std::int32_t>(start));
  const std::optional<CutInstruction> high = CutAt(static_cast<std::int32_t>(end + 1));
  if (low && high && low->start != high->start) {
    std::printf(kCutsTwo, static_cast<unsigned>(low->start), static_cast<unsigned>(low->end),
                static_cast<unsigned>(high->start), static_cast<unsigned>(high->end));
  } else if (low || high) {
    const CutInstruction& cut = low ? *low : *high;
    std::printf(kCutsOne, static_cast<unsigned>(cut.start), static_cast<unsigned>(cut.end));
  }
}

}  // namespace

void DefineMemory() {
  Say(kDefineMenu);
  const int key = std::toupper(GetKey());
  if (key == 'I') {
    DefineInlineData();
    return;
  }
  const DefineKind* k = KindOfKey(key);
  if (!k) return;
  Say(k->askStart);
  std::optional<std::int64_t> start = ReadAddressReply();
  if (!start) return;
  Say(k->askEnd);
  std::optional<std::int64_t> end = ReadAddressReply();
  if (!end) return;
  DefineRange(key, *start, *end);
}

const char* DefineKindName(int key) {
  const DefineKind* k = KindOfKey(std::toupper(key));
  return k ? k->described : nullptr;
}

bool DefineRange(int key, std::int64_t start, std::int64_t end) {
  const DefineKind* k = KindOfKey(std::toupper(key));
  if (!k) return false;
  // The range test comes first, so a reversed range outside the code gets
  // the range message.
  if (!InsideCode(start) || !InsideCode(end)) {
    Say(k->outOfRange);
    return false;
  }
  if (start > end) {
    Say(kIllegalRange);
    return false;
  }
  DescribeStep(ShortText(kDescribe, static_cast<unsigned>(start), static_cast<unsigned>(end),
                         k->described));
  if (!RecordReferences(k->kind, start, end)) return false;
  SayCuts(start, end);
  MarkChanged();
  if (!InsertArea(&gAreas, static_cast<std::int32_t>(start), static_cast<std::int32_t>(end), k->kind)) {
    // The references recorded above stay.
    Say(kNoRoom);
    return true;
  }
  // The range is the user's now: E)xplore leaves it, and a void one stays
  // void.
  NoteUserArea(static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), k->kind);
  return true;
}
