// The instruction formatter: picks the table row for the bytes at an address
// and fills the row's template with the instruction's operand.
//
// It only reads: the code through getbyte, the reference trees through find.
// Recording references and include groups is the flow parser's work.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "avltree/avltree.h"
#include "base/textformat.h"
#include "codeimage/codeimage.h"
#include "names/names.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

constexpr std::size_t kTmpSize = kDisassembleSize;  // one filled template
// "L_1234", a given name, "$1234", "+127", "-128"
constexpr std::size_t kOperandSize = kLabelNameSize;

std::uint16_t Next(std::uint16_t pc, int n) { return static_cast<std::uint16_t>(pc + n); }

// Row of a system call table for code c: the row whose code is c, or the
// fall-back when c is not on the table's step from its first code or lies
// beyond its last row.
const opcode* CallRow(const CallTable& table, unsigned c) {
  if (c < table.first || (c - table.first) % table.step != 0) return &table.fallback();
  const unsigned row = (c - table.first) / table.step;
  return row < unsigned(table.size - 1) ? &table.rows[row] : &table.fallback();
}

// The row for the instruction at pc. pc is left at the first operand byte;
// for DDh/FDh CBh that is the displacement, which precedes the row byte.
const opcode* SelectRow(std::uint16_t& pc) {
  const std::uint8_t first = getbyte(pc);
  pc = Next(pc, 1);
  switch (first) {
    case 0xCB:
    case 0xED: {
      const opcode* page = first == 0xCB ? cb : ed;
      const opcode* row = &page[getbyte(pc)];
      pc = Next(pc, 1);
      return row;
    }
    case 0xDD:
    case 0xFD: {
      const std::uint8_t second = getbyte(pc);
      const opcode* row;
      if (second == 0xCB)
        row = &(first == 0xDD ? ddcb : fdcb)[getbyte(Next(pc, 2))];
      else
        row = &(first == 0xDD ? dd : fd)[second];
      pc = Next(pc, 1);
      return row;
    }
    case 0xDF: {  // RST 18h: floating-point call
      const std::uint8_t c = getbyte(pc);
      pc = Next(pc, 1);
      return CallRow(kFppCalls, c);
    }
    case 0xE7: {  // RST 20h: operating-system call
      const std::uint8_t c = getbyte(pc);
      pc = Next(pc, 1);
      if (c != 0x06 && c != 0x09 && c != 0x0C) return CallRow(kOs1Calls, c);
      const std::uint8_t c2 = getbyte(pc);
      pc = Next(pc, 1);
      if (c == 0x06) return CallRow(kOs2Calls, c2);
      if (c == 0x09) return CallRow(kGnCalls, c2);
      return CallRow(kDcCalls, c2);
    }
    default:
      return &mn[first];
  }
}

// Copies a text into a buffer of size characters, cutting it if need be.
void CopyText(char* out, std::size_t size, const char* text) {
  std::size_t len = std::strlen(text);
  if (len >= size) len = size - 1;
  std::memcpy(out, text, len);
  out[len] = '\0';
}

// A 16-bit operand is written as a label when the address is a code
// reference, a data reference met more than once, or named by the user.
bool WordIsLabel(std::uint16_t w) {
  if (HasName(w) || find(gLabelRef, &w, CmpAddrRef2) != nullptr) return true;
  const auto* d = static_cast<const Data*>(find(gDataRef, &w, CmpDataRef2));
  return d && d->referenced == true_;
}

// The operand text of a 16-bit value; labelled is set to it when the text
// is a label name.
void WordText(char (&operand)[kOperandSize], std::uint16_t w, std::int32_t& labelled) {
  if (WordIsLabel(w)) {
    LabelName(w, operand);
    labelled = w;
  } else {
    FormatText(operand, sizeof operand, "$%04X", unsigned(w));
  }
}

// A relative target: the template holds "L_%04X", which becomes the
// target's label name.
void RelativeText(char (&tmpstr)[kTmpSize], const char* name, std::uint16_t target) {
  const char* hole = std::strstr(name, "L_%04X");
  const std::size_t head = static_cast<std::size_t>(hole - name);
  std::memcpy(tmpstr, name, head);
  const int len = LabelName(target, tmpstr + head);
  CopyText(tmpstr + head + len, kTmpSize - head - len, hole + 6);
}

// An index displacement, signed: "+0", "+127", "-128".
void DisplacementText(char (&operand)[kOperandSize], std::uint8_t b) {
  FormatText(operand, sizeof operand, "%+d", int(static_cast<std::int8_t>(b)));
}

// Fills row's template from the operand bytes at pc; returns the address
// behind them.
std::uint16_t Fill(char (&tmpstr)[kTmpSize], const opcode& row, std::uint16_t pc,
                   std::int32_t& labelled) {
  char operand[kOperandSize];
  auto byte = [pc](int i) { return getbyte(Next(pc, i)); };
  switch (row.args) {
    case 1:
      FormatText(tmpstr, sizeof tmpstr, row.name, unsigned(byte(0)));
      return Next(pc, 1);
    case 2:
      WordText(operand, static_cast<std::uint16_t>(byte(0) | byte(1) << 8), labelled);
      FormatText(tmpstr, sizeof tmpstr, row.name, operand);
      return Next(pc, 2);
    case -1: {  // relative to the next instruction
      const std::uint16_t target = Next(pc, 1 + static_cast<std::int8_t>(byte(0)));
      RelativeText(tmpstr, row.name, target);
      labelled = target;
      return Next(pc, 1);
    }
    case -2:  // displacement, then the row byte already used
      DisplacementText(operand, byte(0));
      FormatText(tmpstr, sizeof tmpstr, row.name, operand);
      return Next(pc, 2);
    case -3:
      DisplacementText(operand, byte(0));
      FormatText(tmpstr, sizeof tmpstr, row.name, operand, unsigned(byte(1)));
      return Next(pc, 2);
    case -4:
      DisplacementText(operand, byte(0));
      FormatText(tmpstr, sizeof tmpstr, row.name, operand);
      return Next(pc, 1);
    default:  // 0: the text is complete
      CopyText(tmpstr, sizeof tmpstr, row.name);
      return pc;
  }
}

}  // namespace

const opcode& InstructionRow(std::uint16_t pc) { return *SelectRow(pc); }

std::uint16_t Disassemble(char* str, std::uint16_t pc, truefalse dispaddr, std::int32_t* labelled) {
  const std::uint16_t start = pc;
  const opcode* row = SelectRow(pc);
  char tmpstr[kTmpSize];
  std::int32_t label = -1;
  pc = Fill(tmpstr, *row, pc, label);
  if (labelled) *labelled = label;
  int n = 0;
  if (dispaddr == true_) n = FormatText(str, kDisassembleSize, "%04X\t", unsigned(start));
  CopyText(str + n, kDisassembleSize - n, tmpstr);
  return pc;
}

InstructionRef ReferenceOf(std::uint16_t pc) {
  InstructionRef ref;
  const opcode* row = SelectRow(pc);
  const auto byte = [pc](int i) { return getbyte(Next(pc, i)); };
  switch (row->args) {
    case 1:
    case -4:
      ref.next = Next(pc, 1);
      break;
    case 2: {
      ref.next = Next(pc, 2);
      ref.target = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
      // Only the main page holds branches with an address; CALL cc and
      // JP cc share the mnemonic of their plain forms.
      const bool main = row >= mn && row < mn + 256;
      ref.use = !main                                    ? RefUse::data
                : std::strncmp(row->name, "CALL", 4) == 0 ? RefUse::call
                : std::strncmp(row->name, "JP", 2) == 0   ? RefUse::jump
                                                          : RefUse::data;
      break;
    }
    case -1:
      ref.next = Next(pc, 1);
      ref.target = Next(pc, 1 + static_cast<std::int8_t>(byte(0)));
      ref.use = RefUse::jump;
      break;
    case -2:
    case -3:
      ref.next = Next(pc, 2);
      break;
    default:
      ref.next = pc;
      break;
  }
  return ref;
}
