// Instruction decoder: the Z80 instruction tables (undocumented forms
// included), the Z88 system call tables, and the formatter that renders one
// instruction as a line of assembler text.
#ifndef CORVANE_VQ_VQ_H
#define CORVANE_VQ_VQ_H

#include <cstdint>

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

extern const char undocumented[15];  // "unknown opcode", the text of every hole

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

extern const char* const gIncludeFiles[kIncludeGroups];
extern truefalse gIncludeList[kIncludeGroups];

// Size of the text buffer that Disassemble fills: the "%04X\t" address
// prefix and the longest instruction text fit with room to spare.
constexpr int kDisassembleSize = 64;

// Renders the instruction at pc into str (kDisassembleSize characters),
// prefixed by "%04X\t" when dispaddr is true_; no newline. Reads the code
// through getbyte and the reference trees, and changes no state. Returns the
// address of the next instruction, modulo 65536.
std::uint16_t Disassemble(char* str, std::uint16_t pc, truefalse dispaddr);

#endif
