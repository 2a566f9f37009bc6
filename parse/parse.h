// Code-flow analysis: the flow parser that follows one run of code.
#ifndef CORVANE_PARSE_PARSE_H
#define CORVANE_PARSE_PARSE_H

#include <cstdint>

// Follows one run of code from pc (advanced as a 32-bit number, read at its
// low 16 bits) until an unconditional jump or return, OS_BYE or DC_BYE, an
// unknown instruction or the end of the code. Branch targets are pushed onto
// gParseAddress and stored as code references, 16-bit operands stored as data
// references, and the group of every system call is flagged in gIncludeList.
// Returns the address of the run's last byte: the first byte of an unknown
// instruction, or the low 16 bits of gEndOfCode when the code runs out. An
// ending instruction that straddles the end of the code returns its own last
// byte, past gEndOfCode; callers clip the run.
std::uint16_t ParseArea(std::int32_t pc);

#endif
