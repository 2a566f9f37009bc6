// Source generator: writes "out.asm" from the area map, the references and
// the instruction formatter.
//
// The file holds every byte of the local areas once and in address order and
// assembles back to the code: program areas as instructions, void, data, nop
// and mth areas as DEFB rows, address tables as DEFW words, strings as DEFM
// text. Bytes that no assembler could take back as an instruction (unknown
// opcodes and unknown system calls, relative jumps across the end of the
// address space, an instruction cut by the end of its area) are written as
// DEFB lines. Every label name the file uses is defined in it once: by a
// label line, by an XREF declaration, or by a DEFC equate in a closing block.
#ifndef CORVANE_GENASM_GENASM_H
#define CORVANE_GENASM_GENASM_H

#include <cstdint>
#include <cstdio>

// The G command: writes "out.asm" in the current directory, replacing an
// existing file, and reports on the console. Changes no analysis state.
void VQpass2();

// The pieces of a generation. They write into asmfile, which is open only
// while VQpass2 runs; VQpass2 calls them in file order.
extern std::FILE* asmfile;

// The two blocks of external declarations (XREF lines of up to 8 names).
void DeclExtProg();
void DeclExtData();
// Tree-walk actions: one declaration for an external Label / Data record.
void XrefAddrItem(void* itemptr);
void XrefDataItem(void* itemptr);

// The listing of the program area pc..endarea (inclusive).
void Z80Asm(std::uint16_t pc, std::uint16_t endarea);

// The emitters of the other area kinds, for the area pc..endarea.
void VoidOutput(std::int32_t pc, std::uint16_t endarea);  // DEFB rows
void VoidAsciiOutput(std::uint16_t pc);                   // comment closing one row
void DefwOutput(std::int32_t pc, std::uint16_t endarea);  // DEFW words
void DefmOutput(std::int32_t pc, std::uint16_t endarea);  // DEFM text

#endif
