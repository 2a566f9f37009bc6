// O)perand: marks the 16-bit operand of an instruction as a number (hex,
// decimal, character, binary) or as an address again.
#include <cctype>
#include <cstdio>
#include <optional>

#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "history/history.h"
#include "main/commands.h"
#include "main/lifecycle.h"
#include "main/session.h"
#include "names/names.h"
#include "refs/refs.h"
#include "vq/vq.h"
#include "xref/xref.h"

namespace {

// Asks for an instruction address and a key, then either marks the instruction's 16-bit operand
// with a number form or takes its mark away. Both paths keep gDataRef in step with the marks: a
// first mark may drop or weaken the reference to the operand's value, and going back to an address
// stores it again. Every check comes before DescribeStep, so a refused request changes nothing.
const char kAskInstruction[] = "Enter address of the instruction (hex): ";
const char kFormMenu[] = "\nOperand as: H)ex  D)ecimal  C)haracter  B)inary  A)ddress\n";
const char kNoOperand[] = "No 16-bit number operand at %04Xh.\n";
const char kNotCharacter[] = "%04Xh is not a character that the source can hold.\n";
const char kMarked[] = "Operand at %04Xh written as %s.\n";
const char kAddressAgain[] = "Operand at %04Xh is an address again.\n";
const char kNotMarked[] = "The operand at %04Xh is not marked.\n";
const char kDescribeMark[] = "O)perand at %04Xh as %s.";
const char kDescribeAddress[] = "O)perand at %04Xh as an address.";

// The data reference to addr as what refers to it now says: gone when
// nothing does, met once when one thing does. The change is recorded.
void FitDataReference(std::uint16_t addr) {
  Data* record = static_cast<Data*>(find(gDataRef, &addr, CmpDataRef2));
  if (!record) return;
  BuildCrossRefs();
  // The count is taken before ReleaseCrossRefs. With two or more uses left, the record stays as it
  // is.
  const int uses = ReferrersOf(addr, RefUse::data).size();
  ReleaseCrossRefs();
  const Data before = *record;
  if (uses == 0) {
    delete_(&gDataRef, &addr, CmpDataRef2, DelAddr);
    // The undo step holds a copy, since the record itself is gone after delete_; if insert refuses
    // the new record, it is freed here.
    RecordUndo([before] {
      Data* again = new Data(before);
      if (!insert(&gDataRef, again, CmpDataRef)) delete again;
    });
  } else if (uses == 1 && record->referenced == true_) {
    record->referenced = false_;
    // Looks the record up again by address, because undoing a removal puts a new object in the
    // tree and a kept pointer could be stale.
    RecordUndo([addr] {
      if (Data* d = static_cast<Data*>(find(gDataRef, &addr, CmpDataRef2))) d->referenced = true_;
    });
  }
}

}  // namespace

void MarkOperand() {
  std::fputs(kAskInstruction, stdout);
  const std::optional<std::uint16_t> reply = ReadAddress16Reply(kAddressNot16Bit);
  if (!reply) return;
  const std::uint16_t pc = *reply;
  const std::uint32_t bytes = getfour(pc);
  const opcode& row = Decode(bytes);
  if (!InsideCode(pc) || row.operand != Operand::word || !row.data) {
    std::printf(kNoOperand, static_cast<unsigned>(pc));
    return;
  }
  const std::uint16_t w = OperandWord(row, bytes);
  std::fputs(kFormMenu, stdout);
  NumberForm form;
  switch (std::toupper(GetKey())) {
    case 'H': form = NumberForm::hex; break;
    case 'D': form = NumberForm::decimal; break;
    case 'C': form = NumberForm::character; break;
    case 'B': form = NumberForm::binary; break;
    case 'A':
      if (!OperandMarkOf(pc)) {
        std::printf(kNotMarked, static_cast<unsigned>(pc));
        return;
      }
      DescribeStep(ShortText(kDescribeAddress, static_cast<unsigned>(pc)));
      RemoveOperandMark(pc);
      StoreDataRef(w);
      MarkChanged();
      std::printf(kAddressAgain, static_cast<unsigned>(pc));
      return;
    default:
      return;
  }
  if (!NumberFits(w, form)) {
    // Shows the operand's value, not the instruction's address as the other messages do.
    std::printf(kNotCharacter, static_cast<unsigned>(w));
    return;
  }
  // Choosing the form already set only repeats the message: no undo step and no unsaved change.
  const NumberForm* now = OperandMarkOf(pc);
  if (now && *now == form) {
    std::printf(kMarked, static_cast<unsigned>(pc), NumberFormName(form));
    return;
  }
  DescribeStep(ShortText(kDescribeMark, static_cast<unsigned>(pc), NumberFormName(form)));
  SetOperandMark(pc, form);
  // Going from hex to decimal, say, leaves the references alone, as the operand was already a
  // number. The mark is set first so that the new count follows it.
  if (!now) FitDataReference(w);
  MarkChanged();
  std::printf(kMarked, static_cast<unsigned>(pc), NumberFormName(form));
}
