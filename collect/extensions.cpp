// The extension sections of "collect": their table, the framing that the
// writer puts around each body, and the reader that finds them by name.
#include "collect/extensions.h"

#include <strings.h>

#include <cstdio>

#include "base/base.h"
#include "base/hexnumber.h"
#include "base/textescape.h"
#include "base/workfiles.h"
#include "collect/collect.h"
#include "collect/collect_internal.h"
#include "collect/lexer.h"
#include "history/history.h"
#include "names/names.h"
#include "platform/platform.h"
#include "refs/refs.h"
#include "rules/rules.h"
#include "runs/runs.h"

const CollectSection kCollectSections[] = {
    {kPlatformSectionName, "Reading platform...\n", WritePlatform, ReadPlatform, true},
    {"Single Data References", "Reading single data references...\n", WriteSingleDataRefs,
     ReadSingleDataRefs},
    {"Names", "Reading names...\n", WriteNames, ReadNames},
    {"Comments", "Reading comments...\n", WriteComments, ReadComments},
    {"Runs Followed", "Reading runs followed...\n", WriteRuns, ReadRuns, true},
    {"Inline Data Rules", "Reading inline data rules...\n", WriteInlineRules, ReadInlineRules, true},
    {"Operand Marks", "Reading operand marks...\n", WriteOperandMarks, ReadOperandMarks, true},
    {"Explored Areas", "Reading explored areas...\n", WriteExploredAreas, ReadExploredAreas, true},
    {"User Void Areas", "Reading user void areas...\n", WriteUserVoidAreas, ReadUserVoidAreas, true},
    {"Explored Guesses", "Reading explored guesses...\n", WriteExploredGuesses, ReadExploredGuesses, true},
    {"Explored Inline Rules", "Reading explored inline rules...\n", WriteExploredRules, ReadExploredRules,
     true},
    {kOutputSectionName, "Reading output files...\n", WriteOutputName, ReadOutputName, true},
};

namespace {

const char kSectionHead[] = "; %s:\r\n{\r\n";
const char kSectionEnd[] = "}\r\n\r\n";
const char kMsgDamaged[] = "Damaged section left out: %s.\n";

constexpr std::size_t kAddrsPerLine = 8;

// A line's text without the blanks, and any line end, around it.
std::string_view TrimLine(std::string_view s) { return Trim(s, " \t\r\n"); }

const char kMsgKept[] = "Section kept as read: %s.\n";
const char kMsgTooLarge[] = "Section left out, larger than %zu MiB or with a line longer than 64 KiB: %s.\n";

// The longest line a section may hold: far more than any line this
// version writes (an escaped comment of the longest reply is about 12 KiB).
constexpr std::size_t kMaxLineBytes = std::size_t(64) << 10;

// One raw line of the text without its line end (LF, or CR LF); nullopt at
// the end. A longer line than kMaxLineBytes is read to its end but not
// kept: it comes back empty with tooLong set.
std::optional<std::string> ReadLine(bool& tooLong) {
  std::string line;
  tooLong = false;
  int c = ReadCollectChar();
  if (c == EOF) return std::nullopt;
  while (c != EOF && c != '\n') {
    if (line.size() < kMaxLineBytes) {
      line += static_cast<char>(c);
    } else {
      tooLong = true;
    }
    c = ReadCollectChar();
  }
  if (tooLong) line.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A line split at its comment: the trimmed text before the semicolon, and
// the trimmed comment after it (empty when there is none).
struct SplitLine {
  std::string_view text;
  std::string_view comment;
  bool hasComment;
};

SplitLine Split(std::string_view line) {
  const std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) return {TrimLine(line), {}, false};
  return {TrimLine(line.substr(0, semicolon)), TrimLine(line.substr(semicolon + 1)), true};
}

// The name a heading comment gives: its text without a closing colon.
std::string HeadingName(std::string_view comment) {
  if (!comment.empty() && comment.back() == ':') comment.remove_suffix(1);
  return std::string(TrimLine(comment));
}

// One body up to its "}" line: the lines as they were read (for a section
// kept as read), or the same without comments and blanks around them,
// empty ones left out (for a section this version reads).
struct Body {
  std::vector<std::string> lines;
  std::size_t bytes = 0;  // of the raw lines
  bool closed = false;    // the "}" line came before the end of the text
  bool tooLarge = false;  // more than kMaxSectionBytes: nothing of it is kept
};

Body ReadBody(bool raw) {
  Body body;
  bool tooLong = false;
  while (std::optional<std::string> line = ReadLine(tooLong)) {
    const SplitLine split = Split(*line);
    if (split.text == "}" && !tooLong) {
      body.closed = true;
      break;
    }
    body.bytes += line->size() + 2;
    if (tooLong || body.bytes > kMaxSectionBytes) {
      if (!body.tooLarge) std::vector<std::string>().swap(body.lines);
      body.tooLarge = true;
    }
    if (body.tooLarge) continue;
    if (raw) {
      body.lines.push_back(std::move(*line));
    } else if (!split.text.empty()) {
      body.lines.emplace_back(split.text);
    }
  }
  return body;
}

std::size_t KeptBytes() {
  std::size_t bytes = 0;
  for (const KeptSection& kept : gKeptSections) bytes += kept.size();
  return bytes;
}

}  // namespace

bool ParseAddress(std::string_view item, std::uint16_t& addr) {
  const std::optional<std::uint64_t> value = ParseHex(item, kHexDollar, 4);
  if (!value) return false;
  addr = static_cast<std::uint16_t>(*value);
  return true;
}

const CollectSection* FindCollectSection(std::string_view name) {
  const std::string wanted(name);
  for (const CollectSection& section : kCollectSections) {
    if (strcasecmp(section.name, wanted.c_str()) == 0) return &section;
  }
  return nullptr;
}

namespace {
// Where a body that grows large goes while its section is written: the
// file, whose heading is written already; null while the body is kept.
std::FILE* gBodySink = nullptr;
constexpr std::size_t kBodyChunk = std::size_t(64) << 10;
}  // namespace

void FlushBody(std::string& body) {
  if (!gBodySink || body.size() < kBodyChunk) return;
  std::fwrite(body.data(), 1, body.size(), gBodySink);
  body.clear();
}

void WriteExtensionSections() {
  for (const CollectSection& section : kCollectSections) {
    std::string body;
    // A section written even when empty has its heading written first, so
    // that its body can go out in pieces: a large one (the comments) then
    // never has to be held whole, as it was held in memory.
    if (!section.onlyWhenHeld) {
      std::fprintf(collect, kSectionHead, section.name);
      gBodySink = collect;
    }
    section.write(body);
    gBodySink = nullptr;
    if (section.onlyWhenHeld) {
      if (body.empty()) continue;
      std::fprintf(collect, kSectionHead, section.name);
    }
    std::fwrite(body.data(), 1, body.size(), collect);
    std::fputs(kSectionEnd, collect);
  }
  // The sections this version does not know, after the ones it does.
  for (const KeptSection& kept : gKeptSections) {
    std::fputs(kept.heading.c_str(), collect);
    std::fputs("\r\n{\r\n", collect);
    for (const std::string& line : kept.lines) {
      std::fwrite(line.data(), 1, line.size(), collect);
      std::fputs("\r\n", collect);
    }
    std::fputs(kSectionEnd, collect);
  }
}

std::vector<KeptSection> gKeptSections;

std::size_t KeptSection::size() const {
  std::size_t bytes = heading.size();
  for (const std::string& line : lines) bytes += line.size() + 2;
  return bytes;
}

void ReadExtensionSections() {
  // The heading is the last comment line before a "{" line; any other line
  // between sections is not part of one and is passed over.
  std::string heading;
  std::string headingLine;
  std::size_t keptBytes = KeptBytes();  // of the unknown sections kept
  bool tooLong = false;
  while (std::optional<std::string> line = ReadLine(tooLong)) {
    const SplitLine split = Split(*line);
    if (split.text.empty()) {
      if (split.hasComment) {
        heading = HeadingName(split.comment);
        headingLine = *line;
      }
      continue;
    }
    if (split.text != "{") {
      heading.clear();
      continue;
    }
    const CollectSection* section = FindCollectSection(heading);
    Body body = ReadBody(!section);
    if (section) {
      std::fputs(section->progress, stdout);
      if (body.tooLarge) {
        std::printf(kMsgTooLarge, kMaxSectionBytes >> 20, section->name);
      } else if (!body.closed || !section->read(body.lines)) {
        std::printf(kMsgDamaged, section->name);
      }
    } else if (!heading.empty()) {
      // Unknown here: kept as it is, to be written back. A section cut by
      // the end of the text is damaged, and one too large is not kept.
      if (body.tooLarge || keptBytes + body.bytes + headingLine.size() > kMaxSectionBytes) {
        std::printf(kMsgTooLarge, kMaxSectionBytes >> 20, TerminalText(heading).c_str());
      } else if (!body.closed) {
        std::printf(kMsgDamaged, TerminalText(heading).c_str());
      } else {
        std::printf(kMsgKept, TerminalText(heading).c_str());
        keptBytes += body.bytes + headingLine.size();
        gKeptSections.push_back(KeptSection{headingLine, std::move(body.lines)});
      }
    }
    heading.clear();
    if (!body.closed) return;
  }
}

namespace {

// Appends item, the index-th of count items of a list written perLine to a
// line.
void AppendListItem(std::string& body, const char* item, std::size_t index, std::size_t count,
                    std::size_t perLine) {
  if (index % perLine != 0) body += ", ";
  body += item;
  if (index % perLine == perLine - 1 || index + 1 == count) body += "\r\n";
}

// Calls take with each item of the comma-separated list on lines; false as
// soon as take refuses one. A comma after the last item of a line is
// allowed, as in the base reference lists.
template <typename Take>
bool ForEachListItem(const std::vector<std::string>& lines, Take take) {
  for (const std::string& line : lines) {
    std::string_view rest = line;
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = TrimLine(rest.substr(0, comma));
      const bool last = comma == std::string_view::npos;
      if (!(last && item.empty() && line.size() > 1) && !take(item)) return false;
      if (last) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return true;
}

}  // namespace

void AppendAddressList(std::string& body, const std::vector<std::uint16_t>& addrs) {
  char item[8];
  for (std::size_t i = 0; i < addrs.size(); ++i) {
    std::snprintf(item, sizeof item, "$%04X", static_cast<unsigned>(addrs[i]));
    AppendListItem(body, item, i, addrs.size(), kAddrsPerLine);
  }
}

std::optional<std::vector<std::uint16_t>> ParseAddressList(const std::vector<std::string>& lines) {
  std::vector<std::uint16_t> addrs;
  const bool read = ForEachListItem(lines, [&addrs](std::string_view item) {
    std::uint16_t addr = 0;
    if (!ParseAddress(item, addr)) return false;
    addrs.push_back(addr);
    return true;
  });
  if (!read) return std::nullopt;
  return addrs;
}

void WriteSingleDataRefs(std::string& body) {
  static std::vector<std::uint16_t>* gathered = nullptr;
  std::vector<std::uint16_t> addrs;
  gathered = &addrs;
  inorder(gDataRef, [](void* p) {
    const Data* d = static_cast<const Data*>(p);
    if (d->referenced != true_) gathered->push_back(d->addr);
  });
  gathered = nullptr;
  AppendAddressList(body, addrs);
}

bool ReadSingleDataRefs(const std::vector<std::string>& lines) {
  const std::optional<std::vector<std::uint16_t>> addrs = ParseAddressList(lines);
  if (!addrs) return false;
  for (std::uint16_t addr : *addrs) {
    // An address the base blocks gave keeps the record they gave.
    if (find(gDataRef, &addr, CmpDataRef2)) continue;
    Data* record = InitDataRef(addr);
    if (!record) {
      std::fputs(kNoRoom, stdout);
      continue;
    }
    if (SearchArea(gExtern, addr) != notfound) record->local = false_;
    if (!insert(&gDataRef, record, CmpDataRef)) {  // no node for it
      delete record;
      std::fputs(kNoRoom, stdout);
    }
  }
  return true;
}

namespace {

constexpr std::size_t kRunsPerLine = 4;

}  // namespace

void WriteRuns(std::string& body) {
  if (!RunsShapeListing()) return;
  char item[16];
  std::size_t index = 0;
  const RunList& runs = Runs();
  for (const auto& [start, end] : runs) {
    std::snprintf(item, sizeof item, "$%04X-$%04X", static_cast<unsigned>(start), static_cast<unsigned>(end));
    AppendListItem(body, item, index++, runs.size(), kRunsPerLine);
  }
}

bool ReadRuns(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> runs;
  const bool read = ForEachListItem(lines, [&runs](std::string_view item) {
    const std::size_t dash = item.find('-');
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    if (dash == std::string_view::npos || !ParseAddress(TrimLine(item.substr(0, dash)), start) ||
        !ParseAddress(TrimLine(item.substr(dash + 1)), end) || end < start)
      return false;
    runs.emplace_back(start, end);
    return true;
  });
  if (!read) return false;
  SuspendRecording restoring;
  for (const auto& [start, end] : runs) NoteRun(start, end);
  return true;
}

void WriteOutputName(std::string& body) {
  if (OutputName() != kDefaultOutputName) body += "name " + EscapeText(OutputName()) + "\r\n";
}

bool ReadOutputName(const std::vector<std::string>& lines) {
  if (lines.size() != 1 || lines[0].compare(0, 5, "name ") != 0) return false;
  const std::optional<std::string> name = UnescapeText(TrimLine(std::string_view(lines[0]).substr(5)));
  if (!name || name->empty()) return false;
  TakeSavedOutputName(*name);
  return true;
}

void WritePlatform(std::string& body) {
  // Nothing for the z88 and z80asm, which a file without it means.
  if (CurrentPlatform() == Platform::z88 && CurrentSyntax() == Syntax::z80asm) return;
  body += std::string("platform ") + PlatformName(CurrentPlatform()) + "\r\n";
  body += std::string("syntax ") + SyntaxName(CurrentSyntax()) + "\r\n";
}

std::optional<PlatformChoice> ParsePlatformLines(const std::vector<std::string>& lines) {
  std::optional<Platform> platform;
  std::optional<Syntax> syntax;
  for (const std::string& line : lines) {
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, blank);
    const std::string_view value = TrimLine(std::string_view(line).substr(blank));
    if (strcasecmp(key.c_str(), "platform") == 0 && !platform) {
      if (!(platform = PlatformNamed(value))) return std::nullopt;
    } else if (strcasecmp(key.c_str(), "syntax") == 0 && !syntax) {
      if (!(syntax = SyntaxNamed(value))) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!platform) return std::nullopt;
  return PlatformChoice{*platform, syntax.value_or(PlatformOf(*platform).syntax)};
}

bool ReadPlatform(const std::vector<std::string>& lines) {
  const std::optional<PlatformChoice> choice = ParsePlatformLines(lines);
  if (!choice) return false;
  ChoosePlatform(choice->platform);
  ChooseSyntax(choice->syntax);
  return true;
}

void WriteInlineRules(std::string& body) {
  char line[32];
  for (const InlineRule& rule : UserInlineRules()) {
    switch (rule.kind) {
      case InlineKind::count:
        std::snprintf(line, sizeof line, "$%04X count $%02X\r\n", rule.routine, rule.value);
        break;
      case InlineKind::endbyte:
        std::snprintf(line, sizeof line, "$%04X end $%02X\r\n", rule.routine, rule.value);
        break;
      case InlineKind::zstring:
        std::snprintf(line, sizeof line, "$%04X string\r\n", rule.routine);
        break;
      case InlineKind::calculator:
        continue;
    }
    body += line;
  }
}

bool ReadInlineRules(const std::vector<std::string>& lines) {
  std::vector<InlineRule> rules;
  for (const std::string& line : lines) {
    std::vector<std::string_view> words;
    std::string_view rest = line;
    while (!(rest = TrimLine(rest)).empty()) {
      const std::size_t blank = rest.find_first_of(" \t");
      words.push_back(rest.substr(0, blank));
      if (blank == std::string_view::npos) break;
      rest.remove_prefix(blank);
    }
    InlineRule rule;
    std::uint16_t value = 0;
    if (words.size() < 2 || !ParseAddress(words[0], rule.routine)) return false;
    if (words.size() == 2 && words[1] == "string") {
      rule.kind = InlineKind::zstring;
    } else if (words.size() == 3 && (words[1] == "count" || words[1] == "end") && ParseAddress(words[2], value) &&
               value <= 0xFF && (words[1] == "end" || value > 0)) {
      rule.kind = words[1] == "count" ? InlineKind::count : InlineKind::endbyte;
      rule.value = static_cast<std::uint8_t>(value);
    } else {
      return false;
    }
    for (const InlineRule& held : rules)
      if (held.routine == rule.routine) return false;
    rules.push_back(rule);
  }
  ReplaceUserInlineRules(rules);
  return true;
}

void WriteOperandMarks(std::string& body) {
  char line[32];
  for (const auto& [addr, form] : gOperandMarks) {
    std::snprintf(line, sizeof line, "$%04X %s\r\n", static_cast<unsigned>(addr), NumberFormName(form));
    body += line;
  }
}

bool ReadOperandMarks(const std::vector<std::string>& lines) {
  std::map<std::uint16_t, NumberForm> marks;
  for (const std::string& line : lines) {
    const std::size_t blank = line.find_first_of(" \t");
    std::uint16_t addr = 0;
    NumberForm form;
    if (blank == std::string::npos || !ParseAddress(std::string_view(line).substr(0, blank), addr) ||
        !NumberFormNamed(std::string(TrimLine(std::string_view(line).substr(blank))), form) ||
        !marks.emplace(addr, form).second)
      return false;
  }
  for (const auto& [addr, form] : marks) SetOperandMark(addr, form);
  return true;
}
