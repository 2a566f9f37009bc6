// D, I)nline data: the user's inline data rules, and the analysis made
// again under them, so that it is what P would have found with the rules
// in force from the start.
#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "history/history.h"
#include "main/commands.h"
#include "main/lifecycle.h"
#include "main/session.h"
#include "refs/refs.h"
#include "rules/rules.h"
#include "runs/runs.h"
#include "vq/vq.h"
#include "xref/xref.h"

namespace {

const char kAskRoutine[] = "\nEnter address of the routine: ";
const char kKindMenu[] = "\nInline data after each call: C)ount of bytes  S)tring up to 0  E)nd byte  N)one\n";
const char kAskCount[] = "Enter count of bytes (hex): ";
const char kAskEndByte[] = "Enter end byte (hex): ";
const char kNotAByte[] = "Not a byte: it must lie from 00h to FFh.\n";
const char kNoCount[] = "The count must lie from 01h to FFh.\n";
const char kNoRule[] = "%04Xh has no inline data rule.\n";
const char kRuleSet[] = "Inline data after calls of %s.\n";
const char kRuleRemoved[] = "No inline data after calls of %04Xh any more.\n";
const char kDescribe[] = "D)efine inline data after calls of %04Xh.";
const char kRulesHeading[] = "\nInline data rules:\n";

void Say(const char* text) { std::fputs(text, stdout); }

// Everything a new parse replaces, kept whole for its undo.
struct ParseState {
  std::vector<AreaValue> areas;
  std::vector<Label> labels;
  std::vector<Data> data;
  RunList runs;
  std::array<truefalse, kIncludeGroups> flags{};
};

std::vector<Label>* gLabelsOut = nullptr;
std::vector<Data>* gDataOut = nullptr;

std::vector<Label> AllLabels() {
  std::vector<Label> labels;
  gLabelsOut = &labels;
  inorder(gLabelRef, [](void* p) { gLabelsOut->push_back(*static_cast<const Label*>(p)); });
  gLabelsOut = nullptr;
  return labels;
}

std::vector<Data> AllData() {
  std::vector<Data> data;
  gDataOut = &data;
  inorder(gDataRef, [](void* p) { gDataOut->push_back(*static_cast<const Data*>(p)); });
  gDataOut = nullptr;
  return data;
}

// Replaces the reference trees by the records given.
void PutReferences(const std::vector<Label>& labels, const std::vector<Data>& data) {
  deleteall(&gLabelRef, DelLabel);
  deleteall(&gDataRef, DelAddr);
  for (const Label& l : labels) {
    Label* record = new Label(l);
    if (!insert(&gLabelRef, record, CmpAddrRef)) delete record;
  }
  for (const Data& d : data) {
    Data* record = new Data(d);
    if (!insert(&gDataRef, record, CmpDataRef)) delete record;
  }
}

ParseState TakeState() {
  ParseState s;
  for (const area* a = gAreas; a; a = a->nextarea) s.areas.push_back({a->start, a->end, a->areatype});
  s.labels = AllLabels();
  s.data = AllData();
  s.runs = Runs();
  for (int g = 0; g < kIncludeGroups; ++g) s.flags[g] = gIncludeList[g];
  return s;
}

void PutState(const ParseState& s) {
  RestoreSpan(&gAreas, static_cast<std::uint16_t>(Org), static_cast<std::uint16_t>(gEndOfCode), s.areas);
  PutReferences(s.labels, s.data);
  RunList runs = s.runs;
  SwapRuns(runs);
  for (int g = 0; g < kIncludeGroups; ++g) gIncludeList[g] = s.flags[g];
}

bool InArea(std::uint16_t addr, atype kind) { return SearchArea(gAreas, addr) == kind; }

// Whether every referrer of addr that uses it as data is an instruction.
bool OnlyInstructionsUse(std::uint16_t addr) {
  const Referrers refs = ReferrersOf(addr, RefUse::data);
  if (refs.empty()) return false;
  for (const std::uint16_t* p = refs.first; p != refs.last; ++p)
    if (!InArea(*p, program)) return false;
  return true;
}

// Whether the area holds a code label (labels: ascending): P begins every
// run at one, and D one of program at its start.
bool HoldsLabel(const area* a, const std::vector<Label>& labels) {
  const auto it = std::lower_bound(labels.begin(), labels.end(), a->start,
                                   [](const Label& l, std::uint16_t addr) { return l.addr < addr; });
  return it != labels.end() && it->addr <= a->end;
}

}  // namespace

void ReparseUnderRules() {
  if (!infile.isOpen()) return;
  auto kept = std::make_shared<ParseState>(TakeState());
  const std::size_t weight = 1 + kept->areas.size() + kept->labels.size() + kept->data.size() + kept->runs.size();
  RecordUndo([kept] { PutState(*kept); }, weight);
  SuspendRecording quiet;
  // The entries: the code labels that no instruction calls or jumps to (P's
  // entries, the tables' entries, where the flow goes on behind inline
  // data). Everything else that P found is found again from them; what
  // only a decode of inline bytes had found is not.
  BuildCrossRefs();
  std::vector<Label> roots;
  for (const Label& l : kept->labels)
    if (l.local == true_ && ReferrersOf(l.addr, RefUse::call).empty() && ReferrersOf(l.addr, RefUse::jump).empty())
      roots.push_back(l);
  std::vector<Data> data;
  for (const Data& d : kept->data)
    if (!OnlyInstructionsUse(d.addr)) data.push_back(d);
  ReleaseCrossRefs();
  // The program areas go back to void, to be found again from the entries.
  std::vector<AreaValue> wiped;
  for (const area* a = gAreas; a; a = a->nextarea) {
    const bool parsed = a->areatype == program && HoldsLabel(a, kept->labels);
    wiped.push_back({a->start, a->end, parsed ? vacuum : a->areatype});
  }
  RestoreSpan(&gAreas, static_cast<std::uint16_t>(Org), static_cast<std::uint16_t>(gEndOfCode), wiped);
  PutReferences(roots, data);
  ClearRuns();
  for (truefalse& flag : gIncludeList) flag = false_;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) PushItem(it->addr, &gParseAddress);
  VQpass1();
}

void DefineInlineData() {
  Say(kAskRoutine);
  const std::optional<std::int64_t> routine = ReadAddressReply();
  if (!routine) return;
  if (*routine > 0xFFFF) {
    Say(kAddressNot16Bit);
    return;
  }
  Say(kKindMenu);
  const int key = std::toupper(GetKey());
  InlineRule rule;
  rule.routine = static_cast<std::uint16_t>(*routine);
  switch (key) {
    case 'C':
    case 'E': {
      Say(key == 'C' ? kAskCount : kAskEndByte);
      const std::optional<std::int64_t> value = ReadAddressReply();
      if (!value) return;
      if (*value > 0xFF) {
        Say(kNotAByte);
        return;
      }
      if (key == 'C' && *value == 0) {
        Say(kNoCount);
        return;
      }
      rule.kind = key == 'C' ? InlineKind::count : InlineKind::endbyte;
      rule.value = static_cast<std::uint8_t>(*value);
      break;
    }
    case 'S':
      rule.kind = InlineKind::zstring;
      break;
    case 'N':
      break;
    default:
      return;
  }
  DescribeStep(ShortText(kDescribe, static_cast<unsigned>(rule.routine)));
  if (key == 'N') {
    if (!RemoveInlineRule(rule.routine)) {
      std::printf(kNoRule, static_cast<unsigned>(rule.routine));
      return;
    }
    std::printf(kRuleRemoved, static_cast<unsigned>(rule.routine));
  } else {
    const std::uint32_t before = InlineRulesVersion();
    DeclareInlineRule(rule);
    std::printf(kRuleSet, DescribeInlineRule(rule).c_str());
    if (InlineRulesVersion() == before) return;
  }
  MarkChanged();
  ReparseUnderRules();
}

void ListInlineRules(std::FILE* out) {
  const std::vector<InlineRule> rules = UserInlineRules();
  if (rules.empty()) return;
  std::fputs(kRulesHeading, out);
  for (const InlineRule& rule : rules) std::fprintf(out, "%s\n", DescribeInlineRule(rule).c_str());
}
