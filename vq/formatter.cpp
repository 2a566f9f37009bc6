// The instruction formatter: fills the template of the row that Decode gives
// for the bytes at an address with the instruction's operand.
//
// It only reads: the code through getfour, the reference trees through find
// and the names (or the caller's answer whether an operand is a label).
// Recording references and include groups is the flow parser's work. The
// templates are spliced by hand at the place the row gives for their
// placeholder: a generic formatter was most of the cost of a listing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "names/names.h"
#include "refs/refs.h"
#include "vq/vq.h"

// The longest text is a template whose placeholder a name of the longest
// length fills.
static_assert(kInstructionTextSize >= kTemplateSize + kMaxNameLength, "every instruction text has room");

namespace {

std::uint16_t Next(std::uint16_t pc, int n) { return static_cast<std::uint16_t>(pc + n); }

// Writes the displacement d as "+0".."+127" or "-1".."-128".
char* PutDisplacement(char* out, std::uint8_t b) {
  int d = static_cast<std::int8_t>(b);
  *out++ = d < 0 ? '-' : '+';
  if (d < 0) d = -d;
  if (d >= 100) *out++ = static_cast<char>('0' + d / 100);
  if (d >= 10) *out++ = static_cast<char>('0' + d / 10 % 10);
  *out++ = static_cast<char>('0' + d % 10);
  return out;
}

// The text of an instruction with an operand into out, its label (the
// address written as a name) into label; returns the end of the text.
__attribute__((noinline)) char* PutOperandText(char* out, const opcode& row, std::uint32_t bytes,
                                               std::uint16_t pc, OperandIsLabel isLabel,
                                               std::int32_t& label) {
  out = Put(out, row.name, row.hole);
  const char* rest = row.name + row.hole;
  const std::uint8_t b = OperandByte(row, bytes);
  switch (row.operand) {
    case Operand::byte:  // "%02X"
      out = PutHex2(out, b);
      rest += 4;
      break;
    case Operand::word: {  // "%s"
      const std::uint16_t w = OperandWord(row, bytes);
      if (const NumberForm* mark = OperandMarkOf(pc); mark && NumberFits(w, *mark)) {
        out = PutNumber(out, w, *mark);
      } else if (isLabel(w)) {
        out += LabelName(w, out);
        label = w;
      } else {
        *out++ = '$';
        out = PutHex4(out, w);
      }
      rest += 2;
      break;
    }
    case Operand::relative: {  // "L_%04X"
      const std::uint16_t target = RelativeTarget(row, bytes, pc);
      out += LabelName(target, out);
      label = target;
      rest += 6;
      break;
    }
    case Operand::indexByte: {  // "%s", then "$%02X"
      out = PutDisplacement(out, b);
      rest += 2;
      const char* second = std::strchr(rest, '%');
      out = Put(out, rest, static_cast<std::size_t>(second - rest));
      out = PutHex2(out, static_cast<std::uint8_t>(bytes >> (8 * (row.operandAt + 1))));
      rest = second + 4;
      break;
    }
    case Operand::index:
    case Operand::indexBit:  // "%s"
      out = PutDisplacement(out, b);
      rest += 2;
      break;
    case Operand::none:
      break;
  }
  return Put(out, rest, static_cast<std::size_t>(row.name + row.size - rest));
}

}  // namespace

bool ReferencedOperand(std::uint16_t w) {
  if (HasName(w) || find(gLabelRef, &w, CmpAddrRef2) != nullptr) return true;
  const auto* d = static_cast<const Data*>(find(gDataRef, &w, CmpDataRef2));
  return d && d->referenced == true_;
}

InstructionText RenderInstruction(char* str, std::uint16_t pc, OperandIsLabel isLabel) {
  const std::uint32_t bytes = getfour(pc);
  const opcode& row = Decode(bytes);
  InstructionText text;
  text.next = Next(pc, row.length);
  text.row = &row;
  char* const end = row.operand == Operand::none ? Put(str, row.name, row.size)
                                                 : PutOperandText(str, row, bytes, pc, isLabel, text.label);
  *end = '\0';
  text.length = static_cast<int>(end - str);
  return text;
}

std::uint16_t Disassemble(char* str, std::uint16_t pc, truefalse dispaddr) {
  if (dispaddr == true_) {
    str = PutHex4(str, pc);
    *str++ = '\t';
  }
  return RenderInstruction(str, pc, ReferencedOperand).next;
}

InstructionRef ReferenceOf(std::uint16_t pc) {
  const std::uint32_t bytes = getfour(pc);
  const opcode& row = Decode(bytes);
  InstructionRef ref;
  ref.next = Next(pc, row.length);
  // A number, marked so: it refers to nothing.
  if (row.operand == Operand::word && !(row.data && OperandMarkOf(pc))) {
    ref.target = OperandWord(row, bytes);
    ref.use = row.data ? RefUse::data : row.flow == Flow::call ? RefUse::call : RefUse::jump;
  } else if (row.operand == Operand::relative) {
    ref.target = RelativeTarget(row, bytes, pc);
    ref.use = RefUse::jump;
  }
  return ref;
}
