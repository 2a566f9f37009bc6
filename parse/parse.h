// Code-flow analysis: the flow parser that follows one run of code.
#ifndef CORVANE_PARSE_PARSE_H
#define CORVANE_PARSE_PARSE_H

#include <cstdint>

#include "vq/vq.h"

// Follows one run of code from pc (advanced as a 32-bit number, read at its
// low 16 bits) until an unconditional jump or return, OS_BYE or DC_BYE, an
// unknown instruction or the end of the code. Branch targets are pushed onto
// gParseAddress and stored as code references, 16-bit operands stored as data
// references, and the group of every system call is flagged in gIncludeList.
// Returns the address of the run's last byte: the first byte of an unknown
// instruction, or the low 16 bits of gEndOfCode when the code runs out. An
// ending instruction that straddles the end of the code returns its own last
// byte, past gEndOfCode; callers clip the run.
//
// A CALL, conditional CALL, RST, JP or conditional JP to a routine with an
// inline data rule (rules/rules.h) ends the run too: the run's last byte is
// the call's, and the bytes behind it are the routine's inline data, which
// LastInlineBytes gives until the next run.
std::uint16_t ParseArea(std::int32_t pc);

// The inline bytes that ended the last run ParseArea followed, if any: the
// flow goes on behind them.
struct InlineBytes {
  bool found = false;
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  bool string = false;  // a zero-terminated string; data bytes otherwise
};
InlineBytes LastInlineBytes();

// The routine an instruction calls or jumps to for its inline rules: the
// target of a CALL, CALL cc, JP or JP cc, or the address of a plain RST;
// -1 for any other instruction.
std::int32_t InlineCallTarget(const opcode& row, std::uint32_t bytes);

#endif
