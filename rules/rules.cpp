// The store of inline data rules and the lengths of their bytes.
#include "rules/rules.h"

#include <cstdio>
#include <iterator>
#include <map>

#include "codeimage/codeimage.h"
#include "history/history.h"

namespace {

std::map<std::uint16_t, InlineRule> gUserRules;
std::map<std::uint16_t, InlineRule> gPlatformRules;
std::uint32_t gVersion = 0;

// Puts back the rule a routine had before a change (none when had is false).
void RecordRuleUndo(std::uint16_t routine) {
  if (!Recording()) return;
  const auto it = gUserRules.find(routine);
  const bool had = it != gUserRules.end();
  const InlineRule before = had ? it->second : InlineRule{};
  RecordUndo([routine, had, before] {
    if (had)
      gUserRules[routine] = before;
    else
      gUserRules.erase(routine);
    ++gVersion;
  });
}

// The operations of the Spectrum ROM's calculator, 00h to 3Dh, by the names
// of the ROM's published disassembly; 80h-FFh are the numbered series,
// constant, store and recall operations.
const char* const kCalculatorOps[] = {
    "jump-true", "exchange",  "delete",    "subtract",  "multiply",  "division",  "to-power",
    "or",        "no-&-no",   "no-l-eql",  "no-gr-eq",  "nos-neql",  "no-grtr",   "no-less",
    "nos-eql",   "addition",  "str-&-no",  "str-l-eql", "str-gr-eq", "strs-neql", "str-grtr",
    "str-less",  "strs-eql",  "strs-add",  "val$",      "usr-$",     "read-in",   "negate",
    "code",      "val",       "len",       "sin",       "cos",       "tan",       "asn",
    "acs",       "atn",       "ln",        "exp",       "int",       "sqr",       "sgn",
    "abs",       "peek",      "in",        "usr-no",    "str$",      "chr$",      "not",
    "duplicate", "n-mod-m",   "jump",      "stk-data",  "dec-jr-nz", "less-0",    "greater-0",
    "end-calc",  "get-argt",  "truncate",  "fp-calc-2", "e-to-fp",   "re-stack",
};
const char* const kStackConstants[] = {"stk-zero", "stk-one", "stk-half", "stk-pi/2", "stk-ten"};
const char* const kSeries[32] = {
    "series-00", "series-01", "series-02", "series-03", "series-04", "series-05", "series-06", "series-07",
    "series-08", "series-09", "series-0A", "series-0B", "series-0C", "series-0D", "series-0E", "series-0F",
    "series-10", "series-11", "series-12", "series-13", "series-14", "series-15", "series-16", "series-17",
    "series-18", "series-19", "series-1A", "series-1B", "series-1C", "series-1D", "series-1E", "series-1F"};
const char* const kStore[] = {"st-mem-0", "st-mem-1", "st-mem-2", "st-mem-3", "st-mem-4", "st-mem-5"};
const char* const kRecall[] = {"get-mem-0", "get-mem-1", "get-mem-2", "get-mem-3", "get-mem-4", "get-mem-5"};

constexpr std::uint8_t kEndCalc = 0x38;
constexpr std::uint8_t kStkData = 0x34;

// Bytes left in the code from at on (0 outside it).
std::uint32_t Left(std::uint16_t at) {
  if (at < Org || at > gEndOfCode) return 0;
  return static_cast<std::uint32_t>(gEndOfCode - at + 1);
}

// The bytes of one floating-point constant in the calculator's short form:
// its first byte says how many mantissa bytes follow (bits 7-6, plus one)
// and, with its low six bits zero, that the exponent follows in a byte of
// its own.
std::uint32_t ConstantLength(std::uint16_t at) {
  const std::uint8_t first = getbyte(at);
  return 1 + ((first & 0x3F) == 0 ? 1 : 0) + (first >> 6) + 1;
}

}  // namespace

bool DeclareInlineRule(const InlineRule& rule) {
  if (rule.kind == InlineKind::calculator) return false;
  if (rule.kind == InlineKind::count && rule.value == 0) return false;
  InlineRule stored = rule;
  if (stored.kind == InlineKind::zstring) stored.value = 0;
  const auto it = gUserRules.find(rule.routine);
  if (it != gUserRules.end() && it->second.kind == stored.kind && it->second.value == stored.value) return true;
  RecordRuleUndo(rule.routine);
  gUserRules[rule.routine] = stored;
  ++gVersion;
  return true;
}

bool RemoveInlineRule(std::uint16_t routine) {
  if (!gUserRules.count(routine)) return false;
  RecordRuleUndo(routine);
  gUserRules.erase(routine);
  ++gVersion;
  return true;
}

std::vector<InlineRule> UserInlineRules() {
  std::vector<InlineRule> rules;
  for (const auto& entry : gUserRules) rules.push_back(entry.second);
  return rules;
}

void ClearInlineRules() {
  if (gUserRules.empty()) return;
  gUserRules.clear();
  ++gVersion;
}

void ReplaceUserInlineRules(const std::vector<InlineRule>& rules) {
  gUserRules.clear();
  for (const InlineRule& rule : rules) gUserRules[rule.routine] = rule;
  ++gVersion;
}

void SetPlatformInlineRules(const InlineRule* rows, std::size_t count) {
  gPlatformRules.clear();
  for (std::size_t i = 0; i < count; ++i) gPlatformRules[rows[i].routine] = rows[i];
  ++gVersion;
}

const InlineRule* FindInlineRule(std::uint16_t routine) {
  if (gUserRules.empty() && gPlatformRules.empty()) return nullptr;
  auto it = gUserRules.find(routine);
  if (it != gUserRules.end()) return &it->second;
  it = gPlatformRules.find(routine);
  return it != gPlatformRules.end() ? &it->second : nullptr;
}

std::uint32_t InlineRulesVersion() { return gVersion; }

CalculatorOp CalculatorOpAt(std::uint16_t at) {
  CalculatorOp op;
  const std::uint8_t b = getbyte(at);
  std::uint32_t length = 1;
  if (b < std::size(kCalculatorOps)) {
    op.name = kCalculatorOps[b];
    if (b == 0x00 || b == 0x33 || b == 0x35) length = 2;  // the jump's offset
    if (b == kStkData) length = 1 + ConstantLength(static_cast<std::uint16_t>(at + 1));
  } else if (b >= 0x80 && b <= 0x9F) {
    // A series of b & 1Fh constants, each in the short form.
    op.name = kSeries[b & 0x1F];
    for (int i = 0; i < (b & 0x1F); ++i) length += ConstantLength(static_cast<std::uint16_t>(at + length));
  } else if (b >= 0xA0 && b <= 0xA4) {
    op.name = kStackConstants[b - 0xA0];
  } else if (b >= 0xC0 && b <= 0xC5) {
    op.name = kStore[b - 0xC0];
  } else if (b >= 0xE0 && b <= 0xE5) {
    op.name = kRecall[b - 0xE0];
  } else {
    op.name = "unknown";
  }
  const std::uint32_t left = Left(at);
  op.length = length < left ? length : left;
  return op;
}

std::uint32_t InlineLength(const InlineRule& rule, std::uint16_t at) {
  const std::uint32_t left = Left(at);
  if (left == 0) return 0;
  std::uint32_t n = 0;
  switch (rule.kind) {
    case InlineKind::count:
      n = rule.value;
      break;
    case InlineKind::zstring:
    case InlineKind::endbyte: {
      const std::uint8_t end = rule.kind == InlineKind::zstring ? 0 : rule.value;
      n = 1;
      while (n < left && getbyte(static_cast<std::uint16_t>(at + n - 1)) != end) ++n;
      break;
    }
    case InlineKind::calculator:
      // Operation by operation, so that an end byte inside an operand does
      // not end the program.
      while (n < left) {
        const std::uint16_t op = static_cast<std::uint16_t>(at + n);
        const bool end = getbyte(op) == kEndCalc;
        n += CalculatorOpAt(op).length;
        if (end) break;
      }
      break;
  }
  if (n == 0) n = 1;
  return n < left ? n : left;
}

bool InlineIsString(const InlineRule& rule) { return rule.kind == InlineKind::zstring; }

std::string DescribeInlineRule(const InlineRule& rule) {
  char text[64];
  switch (rule.kind) {
    case InlineKind::count:
      std::snprintf(text, sizeof text, "%04Xh: %u byte%s", rule.routine, rule.value, rule.value == 1 ? "" : "s");
      break;
    case InlineKind::zstring:
      std::snprintf(text, sizeof text, "%04Xh: zero-terminated string", rule.routine);
      break;
    case InlineKind::endbyte:
      std::snprintf(text, sizeof text, "%04Xh: up to and including %02Xh", rule.routine, rule.value);
      break;
    case InlineKind::calculator:
      std::snprintf(text, sizeof text, "%04Xh: calculator program", rule.routine);
      break;
  }
  return text;
}
