// Inline data rules: what follows every call of a routine in the code, so
// that the flow goes on behind it instead of decoding it as instructions.
//
// A rule belongs to a routine's address and says which bytes stand after
// every CALL, conditional CALL, RST or JP to it: a fixed count of bytes,
// a zero-terminated string, or bytes up to and including an end byte. The
// platform (platform/platform.h) brings rules of its own for the machine's
// restarts, among them the program of the ZX Spectrum's calculator; the
// user declares further ones (D, I)nline data), which take precedence over
// the platform's for the same routine.
//
// The user's rules are part of the analysis: they are saved in collect,
// listed by A, and each change records its undo action into the open undo
// step (history/history.h). The platform's rules are fixed for a session
// and are neither saved nor undone.
#ifndef CORVANE_RULES_RULES_H
#define CORVANE_RULES_RULES_H

#include <cstdint>
#include <string>
#include <vector>

enum class InlineKind : std::uint8_t {
  count,       // value bytes (1 to 255)
  zstring,     // a string up to and including its zero byte
  endbyte,     // bytes up to and including the byte value
  calculator,  // a ZX Spectrum calculator program up to its end-calc (38h)
};

struct InlineRule {
  std::uint16_t routine = 0;
  InlineKind kind = InlineKind::count;
  std::uint8_t value = 0;  // the count, or the end byte; unused otherwise
};

// --- The user's rules ---------------------------------------------------------

// Declares the rule for rule.routine, replacing the one it had. False, with
// nothing changed, for a count of 0 or a calculator rule (the platform's
// alone). Declaring the rule a routine already has changes nothing and
// records nothing to undo.
bool DeclareInlineRule(const InlineRule& rule);
// Removes the user's rule of a routine; false when it had none.
bool RemoveInlineRule(std::uint16_t routine);
// The user's rules, by routine address.
std::vector<InlineRule> UserInlineRules();
// Forgets every user rule without recording anything, as when the
// analysis is released.
void ClearInlineRules();
// Replaces the user's rules by rules (as UserInlineRules gave them) without
// recording anything: the undo of a restore puts back the analysis it
// replaced.
void ReplaceUserInlineRules(const std::vector<InlineRule>& rules);

// --- The platform's rules -----------------------------------------------------

// Replaces the platform's rules by rows (the platform module calls it when
// the platform is chosen).
void SetPlatformInlineRules(const InlineRule* rows, std::size_t count);

// --- Looking them up ----------------------------------------------------------

// The rule in force for a routine: the user's, else the platform's; null
// when there is none. The pointer is valid until the next change.
const InlineRule* FindInlineRule(std::uint16_t routine);
// A counter that grows with every change of the rules in force, for a
// reader that keeps what it derived from them.
std::uint32_t InlineRulesVersion();

// The number of inline bytes that stand at at for rule (the byte after the
// call): at least 1, and never past gEndOfCode (the bytes run to the end of
// the code when their end is missing). 0 when at lies outside the code.
std::uint32_t InlineLength(const InlineRule& rule, std::uint16_t at);
// Whether the inline bytes of a rule are written as a string (a
// zero-terminated string) or as data bytes (every other kind).
bool InlineIsString(const InlineRule& rule);

// One calculator operation at at: its byte count (the operation and its
// operands, cut at the end of the code) and its name ("stk-data").
struct CalculatorOp {
  std::uint32_t length = 0;
  const char* name = "";
};
CalculatorOp CalculatorOpAt(std::uint16_t at);

// The rule as A lists it and U describes it: "C061h: zero-terminated
// string", "0008h: 1 byte", "C100h: up to and including FFh".
std::string DescribeInlineRule(const InlineRule& rule);

#endif
