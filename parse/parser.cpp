// The flow parser: follows one run of Z80 code, recording branch targets,
// data operands and the system-call groups on the way. What each
// instruction does it reads from the instruction set's rows (Decode).
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include "codeimage/codeimage.h"
#include "names/names.h"
#include "parse/parse.h"
#include "refs/refs.h"
#include "rules/rules.h"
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

InlineBytes gInline;

// The run goes on (no value) or ends at the address it holds.
using Outcome = std::optional<std::uint16_t>;
constexpr Outcome kGoOn = std::nullopt;

// An instruction that only steps on: most of a run.
bool StepsOn(const opcode& row) {
  return row.flow == Flow::next && !row.data && !row.unknown && !row.undocumented;
}

// Any other instruction at pc, with its bytes (getfour); advances pc past it.
Outcome Instruction(const opcode& row, std::uint32_t bytes, std::int32_t& pc) {
  const std::int32_t start = pc;
  if (row.unknown) {
    SayAddressLine(kUnknownInstruction, start);
    return Low16(start);
  }
  // Only the undocumented forms of the index registers are worth a warning.
  const std::uint8_t first = bytes & 0xFF;
  if (row.undocumented && (first == 0xDD || first == 0xFD)) SayAddressLine(kUndocumentedInstruction, start);
  pc += row.length;
  if (row.includefile != files::none) gIncludeList[static_cast<int>(row.includefile)] = true_;
  if (row.data) {
    WriteSaid();
    // An operand marked as a number refers to nothing.
    if (!OperandMarkOf(Low16(start))) StoreDataRef(OperandWord(row, bytes));
  } else if (HasTarget(row)) {
    const std::uint16_t target = row.operand == Operand::word ? OperandWord(row, bytes)
                                                              : RelativeTarget(row, bytes, Low16(start));
    WriteSaid();
    PushItem(target, &gParseAddress);
    StoreAddrRef(target);
  }
  // A routine with inline data behind its calls: the run ends at the call.
  const std::int32_t routine = InlineCallTarget(row, bytes);
  if (routine >= 0) {
    if (const InlineRule* rule = FindInlineRule(static_cast<std::uint16_t>(routine))) {
      const std::uint32_t n = InlineLength(*rule, Low16(pc));
      if (n > 0) {
        gInline.found = true;
        gInline.first = Low16(pc);
        gInline.last = Low16(pc + static_cast<std::int32_t>(n) - 1);
        gInline.string = InlineIsString(*rule);
        return Low16(pc - 1);
      }
    }
  }
  if (EndsRun(row)) return Low16(pc - 1);
  return kGoOn;
}

}  // namespace

// Flattened: every call of the loop (the reference store, the tree, the
// parse stack) is made in line.
__attribute__((flatten)) std::uint16_t ParseArea(std::int32_t pc) {
  gInline = InlineBytes{};
  while (pc <= gEndOfCode) {
    const std::uint32_t bytes = getfour(Low16(pc));
    const opcode& row = Decode(bytes);
    if (StepsOn(row)) {
      pc += row.length;
      continue;
    }
    if (Outcome end = Instruction(row, bytes, pc)) {
      WriteSaid();
      return *end;
    }
  }
  WriteSaid();
  return Low16(gEndOfCode);
}

InlineBytes LastInlineBytes() { return gInline; }

std::int32_t InlineCallTarget(const opcode& row, std::uint32_t bytes) {
  if (row.operand == Operand::word && (row.flow == Flow::call || row.flow == Flow::jump))
    return OperandWord(row, bytes);
  // A plain restart: a row of mn (a system call is a row of its own).
  const std::uint8_t first = bytes & 0xFF;
  if ((first & 0xC7) == 0xC7 && &row == &mn[first]) return first & 0x38;
  return -1;
}
