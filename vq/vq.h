// Instruction decoder: the Z80 instruction tables (undocumented forms
// included), the Z88 system call tables, and the formatter that renders one
// instruction as a line of assembler text.
#ifndef CORVANE_VQ_VQ_H
#define CORVANE_VQ_VQ_H

#include <cstdint>
#include <iterator>

#include "base/base.h"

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

// One row of an instruction table. name is an output template (null only for
// the four prefix rows of mn); args is the operand kind:
//   0 none, 1 "$%02X" byte, 2 "%s" word, -1 "L_%04X" relative target,
//  -2 index displacement then sub-opcode, -3 displacement then "$%02X" byte,
//  -4 index displacement.
struct opcode {
  const char* name;
  std::int8_t args;
  files includefile;
};

// The texts of the rows that name no instruction: undocumented is the text
// of every hole of a Z80 page, the other two the texts of the fall-back rows
// of the system call tables. Such a row is known by its name pointing at one
// of them (IsUnknownRow), never by comparing text.
extern const char undocumented[15];       // "unknown opcode"
extern const char unknownozcall[17];      // "CALL_OZ(UNKNOWN)"
extern const char unknownfppcall[13];     // "FPP(UNKNOWN)"

extern const opcode mn[256];
extern const opcode cb[256];
extern const opcode ed[256];
extern const opcode dd[256];
extern const opcode fd[256];
extern const opcode ddcb[256];
extern const opcode fdcb[256];
extern const opcode os1[38];
extern const opcode os2[28];
extern const opcode gn[59];
extern const opcode dc[17];
extern const opcode fpp[45];

// True for a row that names no instruction: a hole of a Z80 page or the
// fall-back row of a system call table.
inline bool IsUnknownRow(const opcode& row) {
  return row.name == undocumented || row.name == unknownozcall || row.name == unknownfppcall;
}

// A system call table as data: row r stands for code first + step * r, and
// the last row is the fall-back for a code that no other row covers. The
// formatter and the flow parser each pick rows from these by their own rule.
struct CallTable {
  const opcode* rows;
  int size;            // rows, the fall-back included
  std::uint8_t first;  // code of row 0
  std::uint8_t step;   // from one row's code to the next
  const opcode& fallback() const { return rows[size - 1]; }
};
inline constexpr CallTable kOs1Calls{os1, int(std::size(os1)), 0x21, 3};  // RST 20h, c
inline constexpr CallTable kOs2Calls{os2, int(std::size(os2)), 0xCA, 2};  // RST 20h, 06h, c2
inline constexpr CallTable kGnCalls{gn, int(std::size(gn)), 0x06, 2};     // RST 20h, 09h, c2
inline constexpr CallTable kDcCalls{dc, int(std::size(dc)), 0x06, 2};     // RST 20h, 0Ch, c2
inline constexpr CallTable kFppCalls{fpp, int(std::size(fpp)), 0x21, 3};  // RST 18h, c

extern const char* const gIncludeFiles[kIncludeGroups];
extern truefalse gIncludeList[kIncludeGroups];

// Size of the text buffer that Disassemble fills: the "%04X\t" address
// prefix and the longest instruction text, with a name of the longest
// length as its operand, fit with room to spare.
constexpr int kDisassembleSize = 64;

// Renders the instruction at pc into str (kDisassembleSize characters),
// prefixed by "%04X\t" when dispaddr is true_; no newline. Reads the code
// through getbyte, the reference trees and the names, and changes no state.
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

// The table row Disassemble renders for the instruction at pc.
const opcode& InstructionRow(std::uint16_t pc);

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
// Room that RenderInstruction needs at str: the text, and behind it space
// that it may scribble on while it splices (it copies in fixed-size pieces).
constexpr int kRenderSize = 128;
// Disassemble without the address prefix, for writers that keep their own
// buffers: renders the instruction at pc into str (kRenderSize characters),
// deciding label operands by isLabel.
InstructionText RenderInstruction(char* str, std::uint16_t pc, OperandIsLabel isLabel);

#endif
