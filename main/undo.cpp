// Undo in the menu: command steps, the U command and the analysis that a
// restore keeps.
#include "main/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avltree/avltree.h"
#include "base/textescape.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "explore/explore.h"
#include "main/lifecycle.h"
#include "main/session.h"
#include "names/names.h"
#include "platform/platform.h"
#include "refs/refs.h"
#include "rules/rules.h"
#include "runs/runs.h"

namespace {

const char kMsgUndone[] = "Undone: %s\n";
const char kMsgNothing[] = "Nothing to undo.\n";

std::array<truefalse, kIncludeGroups> IncludeFlags() {
  std::array<truefalse, kIncludeGroups> flags;
  std::copy(std::begin(gIncludeList), std::end(gIncludeList), flags.begin());
  return flags;
}

void SetIncludeFlags(const std::array<truefalse, kIncludeGroups>& flags) {
  std::copy(flags.begin(), flags.end(), std::begin(gIncludeList));
}

// A whole analysis out of the global state; it owns what it holds.
struct Analysis {
  area* areas = nullptr;
  area* externs = nullptr;
  avlnode* labels = nullptr;
  avlnode* data = nullptr;
  PrsAddrStack stack;
  std::array<truefalse, kIncludeGroups> flags{};
  char name[kCodeFileNameSize] = "";
  std::unique_ptr<CodeFile> file = std::make_unique<CodeFile>();
  std::int32_t org = 0, size = 0, end = 0;
  std::map<std::uint16_t, std::string> names, comments;
  std::vector<KeptSection> keptSections;  // of collect, unknown to this version
  std::vector<InlineRule> rules;
  std::map<std::uint16_t, NumberForm> marks;
  RunList runs;
  Platform platform = Platform::z88;
  Syntax syntax = Syntax::z80asm;
  std::vector<MarkedRange> explored, userVoid, guessed;
  std::vector<std::uint16_t> exploredRules;
  std::string output;  // the base name of the output files

  Analysis() = default;
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;
  ~Analysis() { Release(); }

  void Release() {
    DeleteAreas(areas);
    DeleteAreas(externs);
    areas = externs = nullptr;
    deleteall(&labels, DelLabel);
    deleteall(&data, DelAddr);
    stack.clear();
    runs.clear();
  }

  // Takes a copy of what the analysis holds besides its areas, references
  // and code (names, comments, rules, marks, platform, syntax, the explore
  // ranges, the output name), leaving the global ones as they are.
  void KeepNames() {
    names = gNames;
    comments = gComments;
    rules = UserInlineRules();
    marks = gOperandMarks;
    platform = CurrentPlatform();
    syntax = CurrentSyntax();
    explored = ExploredRanges();
    userVoid = UserVoidRanges();
    guessed = GuessedRanges();
    exploredRules = ExploredRules();
    output = OutputName();
  }

  // Puts back what KeepNames kept, in place of the global ones; a name
  // that the command line gave the output files stays.
  void PutBackNames() {
    ClearNames();
    for (const auto& entry : names) SetName(entry.first, entry.second);
    for (const auto& entry : comments) SetComment(entry.first, entry.second);
    ReplaceUserInlineRules(rules);
    for (const auto& entry : marks) SetOperandMark(entry.first, entry.second);
    ChoosePlatform(platform);
    ChooseSyntax(syntax);
    SetExploredRanges(explored);
    SetUserVoidRanges(userVoid);
    SetGuessedRanges(guessed);
    SetExploredRules(exploredRules);
    TakeSavedOutputName(output);
  }

  // Swaps this analysis with the global one; what KeepNames keeps is put
  // back on its own, through the functions that index it.
  void Swap() {
    std::swap(areas, gAreas);
    std::swap(externs, gExtern);
    std::swap(labels, gLabelRef);
    std::swap(data, gDataRef);
    std::swap(stack, gParseAddress);
    SwapRuns(runs);
    std::swap(keptSections, gKeptSections);
    std::array<truefalse, kIncludeGroups> current = IncludeFlags();
    SetIncludeFlags(flags);
    flags = current;
    char currentName[kCodeFileNameSize];
    std::memcpy(currentName, Z80codeflnm, sizeof currentName);
    std::memcpy(Z80codeflnm, name, sizeof name);
    std::memcpy(name, currentName, sizeof name);
    std::swap(*file, infile);
    std::swap(org, Org);
    std::swap(size, Codesize);
    std::swap(end, gEndOfCode);
  }
};

std::size_t CountAreas(const area* a) {
  std::size_t n = 0;
  for (; a; a = a->nextarea) ++n;
  return n;
}

std::size_t gCounted = 0;
std::size_t CountRecords(avlnode* tree) {
  gCounted = 0;
  inorder(tree, [](void*) { ++gCounted; });
  return gCounted;
}

// The bytes a kept analysis holds, near enough: its records and tree
// nodes, and every text of it.
std::size_t WeightOf(const Analysis& a) {
  constexpr std::size_t kNode = 48;  // a tree or map node besides its record
  std::size_t bytes = sizeof(Analysis) + sizeof(CodeFile);
  bytes += (CountAreas(a.areas) + CountAreas(a.externs)) * sizeof(area);
  bytes += CountRecords(a.labels) * (sizeof(Label) + kNode) + CountRecords(a.data) * (sizeof(Data) + kNode);
  for (const auto& entry : a.names) bytes += kNode + sizeof(entry) + entry.second.size();
  for (const auto& entry : a.comments) bytes += kNode + sizeof(entry) + entry.second.size();
  for (const KeptSection& section : a.keptSections) bytes += sizeof(section) + section.size();
  bytes += a.runs.size() * kNode * 2 + a.rules.size() * kNode * 2;
  return bytes;
}

}  // namespace

CommandStep::CommandStep(std::string description)
    : step_(std::move(description)), flags_(IncludeFlags()) {}

CommandStep::~CommandStep() {
  if (IncludeFlags() != flags_) {
    RecordUndo([flags = flags_] { SetIncludeFlags(flags); });
  }
}

void UndoCommand() {
  std::optional<std::string> undone = UndoLastStep();
  if (!undone) {
    std::fputs(kMsgNothing, stdout);
    return;
  }
  std::printf(kMsgUndone, TerminalText(*undone).c_str());
  MarkChanged();
}

void KeepAnalysisForUndo() {
  if (!StepOpen()) return;
  auto kept = std::make_shared<Analysis>();
  kept->KeepNames();
  kept->Swap();  // the global analysis is now the empty one
  const std::size_t weight = WeightOf(*kept);
  // Until the action holds it, the kept analysis would go with kept: when
  // there is no room for the action, it is put back in place.
  struct PutBackUnlessKept {
    Analysis* analysis;
    ~PutBackUnlessKept() {
      if (analysis) analysis->Swap();
    }
  } guard{kept.get()};
  RecordWholeUndo(
      [kept] {
        // The kept analysis comes back; what replaced it goes.
        kept->Swap();
        kept->Release();
        kept->PutBackNames();
      },
      weight);
  guard.analysis = nullptr;
}
