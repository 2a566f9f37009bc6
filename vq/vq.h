// Instruction decoder: the one description of the instruction set (every
// Z80 opcode, undocumented forms included, and the Z88 system calls), the
// decode that finds the row for the bytes at an address, and the formatter
// that renders one instruction as a line of assembler text.
#ifndef CORVANE_VQ_VQ_H
#define CORVANE_VQ_VQ_H

#include <array>
#include <cstdint>
#include <iterator>

#include "base/base.h"
#include "codeimage/codeimage.h"

// Operating-system definition groups. Scoped, since several names (time,
// alarm, error) are taken by the C library.
enum class files : std::int8_t {
  none = 0, stdio, fileio, director, memory, dor, syspar, saverestore,
  floatp, integer, serinterface, screen, time, chars, error, map, alarm,
  filter, tokens, misc, intrrupt
};
constexpr int kIncludeGroups = 21;
// The groups that out.asm and the collect file write, in this order; none
// is never written.
constexpr int kFirstWrittenGroup = static_cast<int>(files::stdio);
constexpr int kLastWrittenGroup = static_cast<int>(files::intrrupt);

// What follows an instruction's opcode bytes, and which placeholder of its
// template it fills.
enum class Operand : std::uint8_t {
  none,       // nothing: the template is the text
  byte,       // one byte, "$%02X"
  word,       // a 16-bit word, low byte first, "%s" (a number or a name)
  relative,   // a signed displacement from the next instruction, "L_%04X"
  index,      // an index displacement, "%s" ("+5", "-128")
  indexByte,  // an index displacement, then a byte: "%s", then "$%02X"
  indexBit,   // DDh/FDh CBh: the displacement, then the byte that picks the row
};

// Where the code goes after an instruction.
enum class Flow : std::uint8_t {
  next,  // on to the next instruction
  jump,  // to its target, or through a register (JP (HL))
  call,  // to its target, a restart or a system call, and back
  ret,   // back to a caller
  stop,  // nowhere: a system call that leaves the application
};

// Room for a template and its terminator; the longest is
// "LD     (IX%s),$%02X".
constexpr int kTemplateSize = 20;

// One row of the instruction set: everything about one instruction.
struct opcode {
  // The output template: the mnemonic left-justified in a seven-column
  // field, then the operands without blanks, with at most one placeholder
  // (two for Operand::indexByte). Empty for the four prefix rows of mn.
  char name[kTemplateSize];
  Operand operand;
  std::uint8_t length;     // bytes of the whole instruction
  std::uint8_t operandAt;  // the offset of its first operand byte
  Flow flow;
  bool conditional;        // the jump, call or return may not be taken
  bool data;               // its word operand is a data address
  bool undocumented;       // an undocumented Z80 form
  bool unknown;            // a hole of a Z80 page: the bytes are no instruction
  bool asBytes;            // no assembler writes it as its text (a hole, the
                           // fall-back of a system call table, a second
                           // encoding): a source keeps it as its bytes
  files includefile;       // the definition group a system call needs
  std::uint8_t size;       // characters of name
  std::uint8_t hole;       // where the placeholder begins in name, or size
};

// The pages of the Z80 instruction set, by the byte that picks the row:
// unprefixed, after CBh, EDh, DDh and FDh, and the fourth byte of DDh/FDh
// CBh d op. fd and fdcb are dd and ddcb with IY for IX, made when the
// program is built.
using Page = std::array<opcode, 256>;
extern const Page mn;
extern const Page cb;
extern const Page ed;
extern const Page dd;
extern const Page fd;
extern const Page ddcb;
extern const Page fdcb;

// A Z88 system call table: row r stands for code first + step * r, and the
// last row is the fall-back for a code that no other row covers.
struct CallTable {
  const opcode* rows;
  int size;            // rows, the fall-back included
  std::uint8_t first;  // code of row 0
  std::uint8_t step;   // from one row's code to the next
  constexpr const opcode& fallback() const { return rows[size - 1]; }
};
extern const CallTable kOs1Calls;  // RST 20h, c
extern const CallTable kOs2Calls;  // RST 20h, 06h, c2
extern const CallTable kGnCalls;   // RST 20h, 09h, c2
extern const CallTable kDcCalls;   // RST 20h, 0Ch, c2
extern const CallTable kFppCalls;  // RST 18h, c

// The row of the system call that the restart at the start of bytes makes,
// or null when it is a plain restart. This is the one place that says what
// follows a restart, and the one rule that picks a system-call row: on the
// Z88, RST 20h is followed by an operating-system call code (one byte, or
// 06h, 09h or 0Ch and a second byte) and RST 18h by a floating-point call
// code; the row is the one whose code it is, or the table's fall-back for
// any other code. A platform without these calls answers null here, and the
// restarts are the RST rows of mn.
const opcode* SystemCallRow(std::uint32_t bytes);

namespace vq_detail {
// First bytes that do not pick their row on mn alone: the prefixes and the
// restarts that SystemCallRow looks at.
extern const std::array<bool, 256> kNotMain;
const opcode& DecodeNotMain(std::uint32_t bytes);
}  // namespace vq_detail

// The row of the instruction whose bytes (getfour at its first byte) are
// bytes. Every part that reads instructions decodes them here.
inline const opcode& Decode(std::uint32_t bytes) {
  const std::uint8_t first = bytes & 0xFF;
  if (__builtin_expect(!vq_detail::kNotMain[first], 1)) return mn[first];
  return vq_detail::DecodeNotMain(bytes);
}

// The row of the instruction at pc.
inline const opcode& InstructionRow(std::uint16_t pc) { return Decode(getfour(pc)); }

// The byte and the word of an operand at the row's operandAt, and the
// target of a relative displacement, from the instruction's bytes. Every
// operand lies within the four bytes.
inline std::uint8_t OperandByte(const opcode& row, std::uint32_t bytes) {
  return static_cast<std::uint8_t>(bytes >> (8 * row.operandAt));
}
inline std::uint16_t OperandWord(const opcode& row, std::uint32_t bytes) {
  return static_cast<std::uint16_t>(bytes >> (8 * row.operandAt));
}
inline std::uint16_t RelativeTarget(const opcode& row, std::uint32_t bytes, std::uint16_t pc) {
  return static_cast<std::uint16_t>(pc + row.length + static_cast<std::int8_t>(OperandByte(row, bytes)));
}

// Whether the row's operand is the address it jumps or calls to.
inline bool HasTarget(const opcode& row) {
  return (row.flow == Flow::jump || row.flow == Flow::call) &&
         (row.operand == Operand::word || row.operand == Operand::relative);
}

// Whether the code never goes on after the instruction: an unconditional
// jump or return, or a call that does not come back.
inline bool EndsRun(const opcode& row) {
  return row.flow == Flow::stop || ((row.flow == Flow::jump || row.flow == Flow::ret) && !row.conditional);
}

extern const char* const gIncludeFiles[kIncludeGroups];
extern truefalse gIncludeList[kIncludeGroups];

// Size of the text buffer that Disassemble fills: the "%04X\t" address
// prefix and the longest instruction text, with a name of the longest
// length as its operand, fit with room to spare.
constexpr int kDisassembleSize = 64;

// Renders the instruction at pc into str (kDisassembleSize characters),
// prefixed by "%04X\t" when dispaddr is true_; no newline. Reads the code
// through getfour, the reference trees and the names, and changes no state.
// Returns the address of the next instruction, modulo 65536.
std::uint16_t Disassemble(char* str, std::uint16_t pc, truefalse dispaddr);

// How an instruction uses the address it holds.
enum class RefUse : std::int8_t { none, call, jump, data };

// The address an instruction holds (a call or jump target, a relative
// target, or a 16-bit operand) and how it uses it, with the address of the
// next instruction, as Disassemble would give it.
struct InstructionRef {
  std::uint16_t next = 0;
  std::uint16_t target = 0;
  RefUse use = RefUse::none;
};
InstructionRef ReferenceOf(std::uint16_t pc);

// Whether a 16-bit operand is written as a label name.
using OperandIsLabel = bool (*)(std::uint16_t w);
// Disassemble's rule: a name, a code reference, or a referenced data
// reference.
bool ReferencedOperand(std::uint16_t w);

// One rendered instruction.
struct InstructionText {
  std::uint16_t next = 0;     // address of the next instruction, modulo 65536
  int length = 0;             // characters written, the terminator not counted
  const opcode* row = nullptr;
  std::int32_t label = -1;    // the address written as a label name, or -1
};
// Room for the longest instruction text and its terminator.
constexpr int kInstructionTextSize = kDisassembleSize - 5;
// Disassemble without the address prefix, for writers that keep their own
// buffers: renders the instruction at pc into str (kInstructionTextSize
// characters), deciding label operands by isLabel.
InstructionText RenderInstruction(char* str, std::uint16_t pc, OperandIsLabel isLabel);

#endif
