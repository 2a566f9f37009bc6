// Inside the source generator: the pieces of a generation, which the
// writer of the whole source calls in file order, shared by genasm.cpp,
// emitters.cpp and asmtext.cpp.
// Nothing outside genasm/ uses them.
#ifndef CORVANE_GENASM_GENASM_INTERNAL_H
#define CORVANE_GENASM_GENASM_INTERNAL_H

#include <cstdint>
#include <cstdio>

// The stream of "out.asm", open only while VQpass2 runs; the pieces write
// into it.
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
// The comment closing a row of count bytes from pc: those bytes as text.
void VoidAsciiOutput(std::uint16_t pc, int count);
void DefwOutput(std::int32_t pc, std::uint16_t endarea);  // DEFW words
void DefmOutput(std::int32_t pc, std::uint16_t endarea);  // DEFM text

#endif
