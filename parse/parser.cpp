// The flow parser: follows one run of Z80 code, recording branch targets,
// data operands and the system-call groups on the way.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include "codeimage/codeimage.h"
#include "parse/lookup.h"
#include "parse/parse.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

// "\nError: Unknown instruction at %04X\n" and "\nWarning: Undocumented
// instruction at %04X\n", put together by hand: a run over undocumented
// code writes thousands of them.
const char kUnknownInstruction[] = "\nError: Unknown instruction at ";
const char kUndocumentedInstruction[] = "\nWarning: Undocumented instruction at ";

// The lines are collected here and written in one go: before the run returns,
// and before the reference store is called, which may write a line of its
// own, so that the console shows every line in the order it was said.
char gSaid[4096];
std::size_t gSaidLength = 0;

void WriteSaid() {
  if (!gSaidLength) return;
  std::fwrite(gSaid, 1, gSaidLength, stdout);
  gSaidLength = 0;
}

template <std::size_t N>
void SayAddressLine(const char (&text)[N], std::int32_t addr) {
  if (gSaidLength + N + 8 > sizeof gSaid) WriteSaid();
  char* line = gSaid + gSaidLength;
  std::memcpy(line, text, N - 1);
  char* end = PutHex4(line + N - 1, Low16(addr));
  *end++ = '\n';
  gSaidLength = static_cast<std::size_t>(end - gSaid);
}

void StoreData(std::uint16_t target) {
  WriteSaid();
  StoreDataRef(target);
}

// The run goes on (no value) or ends at the address it holds.
using Outcome = std::optional<std::uint16_t>;
constexpr Outcome kGoOn = std::nullopt;

// The instruction's bytes (getfour at its first byte): byte i of them, and
// the word that starts at byte i.
std::uint8_t Byte(std::uint32_t bytes, int i) { return static_cast<std::uint8_t>(bytes >> (8 * i)); }
std::uint16_t Word(std::uint32_t bytes, int i) { return static_cast<std::uint16_t>(bytes >> (8 * i)); }

// The target of a relative displacement at byte i; pc addresses the byte
// after it, the first of the next instruction.
std::uint16_t RelativeTarget(std::uint32_t bytes, int i, std::int32_t pc) {
  return static_cast<std::uint16_t>(pc + static_cast<std::int8_t>(Byte(bytes, i)));
}

void PushAndStore(std::uint16_t target) {
  WriteSaid();
  PushItem(target, &gParseAddress);
  StoreAddrRef(target);
}

Outcome Unknown(std::int32_t start) {
  SayAddressLine(kUnknownInstruction, start);
  return Low16(start);
}

void MarkGroup(files group) {
  int index = static_cast<int>(group);
  if (index >= 0 && index < kIncludeGroups) gIncludeList[index] = true_;
}

// The group of the system call with code c. The division rounds down, so a
// code between two rows takes the row below it; a code below the first row
// or beyond the last takes the table's fall-back row.
void MarkCallGroup(const CallTable& table, unsigned c) {
  const opcode* row = &table.fallback();
  if (c >= table.first) {
    const unsigned r = (c - table.first) / table.step;
    if (r < unsigned(table.size)) row = &table.rows[r];
  }
  MarkGroup(row->includefile);
}

// RST 20h: pc addresses the call code, byte 1 of bytes.
Outcome SystemCall(std::uint32_t bytes, std::int32_t& pc) {
  std::uint8_t c = Byte(bytes, 1);
  pc += 1;
  if (c == 0x06 || c == 0x09 || c == 0x0C) {
    std::uint8_t c2 = Byte(bytes, 2);
    pc += 1;
    if (c == 0x06) {
      MarkCallGroup(kOs2Calls, c2);
    } else if (c == 0x09) {
      MarkCallGroup(kGnCalls, c2);
    } else {
      MarkCallGroup(kDcCalls, c2);
      if (c2 == 0x08) return Low16(pc - 1);  // DC_BYE
    }
    return kGoOn;
  }
  MarkCallGroup(kOs1Calls, c);
  if (c == 0x21) return Low16(pc - 1);  // OS_BYE
  return kGoOn;
}

// After EDh e: pc addresses the byte after e, byte 2 of bytes.
Outcome EdInstruction(std::uint32_t bytes, std::uint8_t e, std::int32_t& pc) {
  switch (e) {
    case 0x45:  // RETN
    case 0x4D:  // RETI
      return Low16(pc - 1);
    case 0x43: case 0x4B: case 0x53: case 0x5B:
    case 0x63: case 0x6B: case 0x73: case 0x7B:  // LD (nn),rr and LD rr,(nn)
      pc += 2;
      StoreData(Word(bytes, 2));
      return kGoOn;
    default:
      if (edlookup[e] & kLookupUnknown) return Unknown(pc - 2);
      pc += edlookup[e] & kLookupLength;
      return kGoOn;
  }
}

void WarnIfUndocumented(std::int8_t flags, std::int32_t start) {
  if (flags & kLookupUndocumented) {
    SayAddressLine(kUndocumentedInstruction, start);
  }
}

// After DDh or FDh x: pc addresses the byte after x, byte 2 of bytes.
Outcome IndexInstruction(std::uint32_t bytes, std::uint8_t x, std::int32_t& pc) {
  std::int32_t start = pc - 2;
  switch (x) {
    case 0xCB: {
      // DDh CBh d op: pc addresses d; the classifying byte op follows it.
      std::int8_t flags = cbindexlookup[Byte(bytes, 3)];
      if (flags & kLookupUnknown) return Unknown(start);
      WarnIfUndocumented(flags, start);
      pc += 2;
      return kGoOn;
    }
    case 0xE9:  // JP (IX), JP (IY)
      return Low16(pc - 1);
    case 0x21: case 0x22: case 0x2A:  // LD IX,nn; LD (nn),IX; LD IX,(nn)
      pc += 2;
      StoreData(Word(bytes, 2));
      return kGoOn;
    default: {
      std::int8_t flags = indexlookup[x];
      if (flags & kLookupUnknown) return Unknown(start);
      WarnIfUndocumented(flags, start);
      pc += flags & kLookupLength;
      return kGoOn;
    }
  }
}

// One instruction at pc that kPlainLength does not cover; advances pc past
// it. bytes are its bytes (getfour).
Outcome Instruction(std::uint32_t bytes, std::int32_t& pc) {
  std::uint8_t b = Byte(bytes, 0);
  pc += 1;
  switch (b) {
    case 0xCB:  // every CB instruction is two bytes and never branches
      pc += 1;
      return kGoOn;
    case 0xED:
      pc += 1;
      return EdInstruction(bytes, Byte(bytes, 1), pc);
    case 0xDD:
    case 0xFD:
      pc += 1;
      return IndexInstruction(bytes, Byte(bytes, 1), pc);
    case 0xDF:  // RST 18h: the FPP call code is skipped unread
      MarkGroup(files::floatp);
      pc += 1;
      return kGoOn;
    case 0xE7:
      return SystemCall(bytes, pc);
    case 0xC9:  // RET
    case 0xE9:  // JP (HL)
      return Low16(pc - 1);
    case 0x18:  // JR e
      pc += 1;
      PushAndStore(RelativeTarget(bytes, 1, pc));
      return Low16(pc - 1);
    case 0x10: case 0x20: case 0x28: case 0x30: case 0x38:  // DJNZ e, JR cc,e
      pc += 1;
      PushAndStore(RelativeTarget(bytes, 1, pc));
      return kGoOn;
    case 0xC3: {  // JP nn: the run ends at the instruction's third byte
      pc += 1;
      PushAndStore(Word(bytes, 1));
      return Low16(pc);
    }
    case 0xC2: case 0xCA: case 0xD2: case 0xDA:
    case 0xE2: case 0xEA: case 0xF2: case 0xFA:  // JP cc,nn
    case 0xC4: case 0xCC: case 0xD4: case 0xDC:
    case 0xE4: case 0xEC: case 0xF4: case 0xFC:  // CALL cc,nn
    case 0xCD:                                   // CALL nn
      pc += 2;
      PushAndStore(Word(bytes, 1));
      return kGoOn;
    case 0x01: case 0x11: case 0x21: case 0x31:  // LD rr,nn
    case 0x22: case 0x2A: case 0x32: case 0x3A:  // LD (nn),HL/A and back
      pc += 2;
      StoreData(Word(bytes, 1));
      return kGoOn;
    default:
      pc += mainlookup[b];
      return kGoOn;
  }
}

// The length of every instruction that Instruction would only step over,
// by its first byte (CBh included, whose instructions are two bytes); 0 for
// the others. Most of a run's instructions are of this kind.
const std::array<std::int8_t, 256> kPlainLength = [] {
  std::array<std::int8_t, 256> length{};
  for (int b = 0; b < 256; ++b) length[b] = static_cast<std::int8_t>(1 + mainlookup[b]);
  length[0xCB] = 2;
  for (int b : {0xED, 0xDD, 0xFD, 0xDF, 0xE7, 0xC9, 0xE9, 0x18, 0x10, 0x20, 0x28, 0x30, 0x38, 0xC3,
                0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC,
                0xF4, 0xFC, 0xCD, 0x01, 0x11, 0x21, 0x31, 0x22, 0x2A, 0x32, 0x3A})
    length[b] = 0;
  return length;
}();
// The same for the instructions after DDh or FDh and after EDh, by their
// second byte: those that neither branch, refer to data, warn nor fail.
const std::array<std::int8_t, 256> kPlainIndexLength = [] {
  std::array<std::int8_t, 256> length{};
  for (int x = 0; x < 256; ++x) {
    const std::int8_t flags = indexlookup[x];
    if (!(flags & (kLookupUnknown | kLookupUndocumented)))
      length[x] = static_cast<std::int8_t>(2 + (flags & kLookupLength));
  }
  for (int x : {0xCB, 0xE9, 0x21, 0x22, 0x2A}) length[x] = 0;
  return length;
}();
const std::array<std::int8_t, 256> kPlainEdLength = [] {
  std::array<std::int8_t, 256> length{};
  for (int e = 0; e < 256; ++e)
    if (!(edlookup[e] & kLookupUnknown)) length[e] = static_cast<std::int8_t>(2 + (edlookup[e] & kLookupLength));
  for (int e : {0x45, 0x4D, 0x43, 0x4B, 0x53, 0x5B, 0x63, 0x6B, 0x73, 0x7B}) length[e] = 0;
  return length;
}();

// The length of an instruction that Instruction would only step over, or 0.
std::int8_t PlainLength(std::uint32_t bytes) {
  const std::uint8_t b = Byte(bytes, 0);
  if (const std::int8_t length = kPlainLength[b]) return length;
  if (b == 0xDD || b == 0xFD) return kPlainIndexLength[Byte(bytes, 1)];
  if (b == 0xED) return kPlainEdLength[Byte(bytes, 1)];
  return 0;
}

}  // namespace

// Flattened: every call of the loop (the reference store, the tree, the
// parse stack) is made in line.
__attribute__((flatten)) std::uint16_t ParseArea(std::int32_t pc) {
  while (pc <= gEndOfCode) {
    const std::uint32_t bytes = getfour(Low16(pc));
    if (const std::int8_t length = PlainLength(bytes)) {
      pc += length;
      continue;
    }
    if (Outcome end = Instruction(bytes, pc)) {
      WriteSaid();
      return *end;
    }
  }
  WriteSaid();
  return Low16(gEndOfCode);
}
