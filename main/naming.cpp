// The N, ;, X and I commands: names and comments for addresses, the list of
// the places that refer to an address, and names read from a symbol file.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/areas.h"
#include "base/base.h"
#include "base/hexnumber.h"
#include "base/textescape.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "console/pager.h"
#include "genasm/genasm.h"
#include "history/history.h"
#include "main/commands.h"
#include "main/session.h"
#include "main/symfile.h"
#include "names/names.h"
#include "vq/vq.h"
#include "xref/xref.h"

namespace {

const char kAskNameAddress[] = "\nEnter address to name (hex): ";
const char kAskName[] = "Enter name (empty to remove): ";
const char kNamed[] = "%04Xh is named %s.\n";
const char kNamedNowhere[] = "%s is named, but no line of out.asm stands at %04Xh.\n";
const char kNameRemoved[] = "Name of %04Xh removed.\n";
const char kNoName[] = "%04Xh has no name.\n";
const char kNameRefused[] = "Name refused: %s\n";
const char kDescribeName[] = "N)ame of %04Xh.";
const char kDescribeComment[] = ";)Comment at %04Xh.";

const char kAskCommentAddress[] = "\nEnter address to comment (hex): ";
const char kAskComment[] = "Enter comment (empty to remove): ";
const char kCommented[] = "Comment set at %04Xh.\n";
const char kCommentRemoved[] = "Comment at %04Xh removed.\n";
const char kNoComment[] = "%04Xh has no comment.\n";
const char kCommentRefused[] = "Comment refused: %s\n";
const char kOutsideCode[] = "%04Xh lies outside the code (%04Xh-%04Xh).";

const char kAskXrefAddress[] = "\nEnter address for cross-references (hex): ";
const char kNoReferrers[] = "Nothing refers to %04Xh.\n";
const char kTableEntry[] = "%04X\tDEFW %s\n";

const char kAskSymbolFile[] = "\nEnter symbol file name: ";
const char kAskNamesFile[] = "\nEnter name of the symbol file to write: ";
const char kNamesWritten[] = "%d %s written to %s.\n";
const char kNamesNotWritten[] = "Couldn't write %s; it is unchanged.\n";
const char kSymbolFileNotFound[] = "Symbol file not found.\n";
const char kSymbolFileNotRegular[] = "Symbol file is not a regular file.\n";
const char kBadLine[] = "Line %d: not a symbol definition.\n";
const char kBadValue[] = "Line %d: value above FFFFh.\n";
const char kRefusedLine[] = "Line %d: %s\n";
const char kLongLine[] = "Line %d: longer than %u characters.\n";
const char kSymbolFileUnreadable[] = "Symbol file could not be read to its end.\n";
// The longest line of a symbol file that is read: far more than any
// definition needs.
constexpr std::size_t kMaxSymbolLine = 4096;
const char kNoKnownForm[] = "Symbol file not read: no line of it is a symbol definition of a known form.\n";
const char kReadingForm[] = "Reading it as %s.\n";
const char kImported[] = "%d %s taken, %d replaced, %d unchanged, %d ignored.\n";
const char kReplaced[] = "Replaced at %04Xh: %s by %s.\n";
const char kMoreReplaced[] = "... and %d more replaced.\n";
// The names replaced that the report of an import names one by one.
constexpr int kReplacedShown = 5;

// A 16-bit address reply; nullopt (after its line) when there is none.
std::optional<std::uint16_t> AskAddress(const char* prompt) {
  std::fputs(prompt, stdout);
  return ReadAddress16Reply(kAddressNot16Bit);
}


// --- Symbol file lines ---------------------------------------------------------

// A number as a symbol file writes it: $C000, 0C000h, 0xC000 or 49152.
// nullopt when the text is no number; values above FFFFh come back as they
// are, so that the caller can say so.
std::optional<std::uint32_t> SymbolValue(const std::string& text) {
  constexpr std::uint32_t kAbove = 0x10000;  // above every address
  if (const auto hex = ParseHex(text, kHexDollar | kHexZeroX | kHexSuffixAfterDigit))
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(*hex, kAbove));
  // Otherwise decimal; a text spelled as hexadecimal has a character that
  // is no decimal digit.
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > kAbove) value = kAbove;  // and no overflow
  }
  return value;
}

// True when addr already has exactly this name: naming it again changes
// nothing and leaves nothing to undo.
bool SameName(std::uint16_t addr, const std::string& name) {
  const std::string* now = NameOf(addr);
  return now && *now == name;
}

// What an import did, address by address: the name each address had before
// the first line that named it, and the lines that named nothing.
struct ImportTally {
  std::map<std::uint16_t, std::optional<std::string>> before;
  int accepted = 0;  // lines whose name was given
  int ignored = 0;   // definitions refused, above FFFFh, not addresses, not definitions
};

// One line of a symbol file of the given form: a name given, or a line
// that says why not.
void ImportLine(SymbolForm form, const std::string& raw, int lineNo, ImportTally& tally) {
  const SymbolLine symbol = ReadSymbolLine(form, raw);
  switch (symbol.kind) {
    case SymbolLine::Kind::nothing:
      return;
    case SymbolLine::Kind::notAnAddress:
      ++tally.ignored;
      return;
    case SymbolLine::Kind::notDefinition:
      std::printf(kBadLine, lineNo);
      ++tally.ignored;
      return;
    case SymbolLine::Kind::definition:
      break;
  }
  const std::optional<std::uint32_t> value = SymbolValue(symbol.value);
  if (!value) {
    std::printf(kBadLine, lineNo);
    ++tally.ignored;
    return;
  }
  if (*value > 0xFFFF) {
    std::printf(kBadValue, lineNo);
    ++tally.ignored;
    return;
  }
  const auto addr = static_cast<std::uint16_t>(*value);
  const std::string refusal = NameRefusal(symbol.name, addr);
  if (!refusal.empty()) {
    std::printf(kRefusedLine, lineNo, refusal.c_str());
    ++tally.ignored;
    return;
  }
  if (tally.before.find(addr) == tally.before.end()) {
    const std::string* now = NameOf(addr);
    tally.before[addr] = now ? std::optional<std::string>(*now) : std::nullopt;
  }
  ++tally.accepted;
  if (!SameName(addr, symbol.name)) SetName(addr, symbol.name);
}

// The lines of a symbol file, read in blocks: CR LF, LF and CR alone each
// end a line, and a byte-order mark at the very start is skipped.
class SymbolLines {
 public:
  explicit SymbolLines(std::FILE* in) : in_(in) {}

  // The next line, without its end; tooLong when it holds more than
  // kMaxSymbolLine bytes (line then holds only the first of them). False at
  // the end of the file.
  bool Next(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    bool any = false;
    for (;;) {
      if (pos_ == len_ && !Fill()) return any;
      if (skipLf_) {
        skipLf_ = false;
        if (buf_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
      any = true;
      const char c = buf_[pos_++];
      if (c == '\n') return true;
      if (c == '\r') {
        skipLf_ = true;
        return true;
      }
      if (line.size() < kMaxSymbolLine) {
        line.push_back(c);
      } else {
        tooLong = true;
      }
    }
  }

 private:
  bool Fill() {
    len_ = std::fread(buf_, 1, sizeof buf_, in_);
    pos_ = 0;
    if (first_) {
      first_ = false;
      if (len_ >= 3 && std::memcmp(buf_, "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    return pos_ < len_;
  }

  std::FILE* in_;
  char buf_[1 << 16];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool first_ = true;
  bool skipLf_ = false;
};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// True when text holds name as a whole word.
bool HoldsWord(std::string_view text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !IsNameChar(text[at - 1])) && (end == text.size() || !IsNameChar(text[end]))) return true;
  }
  return false;
}

// True when out.asm, as G would write it now, shows name: on its label
// line, or where another line uses it (an operand, a table word,
// a declaration or an equate). The lines that show text of the code or of
// the user (byte rows, strings, comments) are not looked at.
bool NameAppears(const std::string& name) {
  if (!infile.isOpen()) return true;
  SourceText source;
  GenerateSource(source);
  const std::string_view text = source.text();
  std::size_t from = 0;
  bool looked = true;  // the lines before the first mark are of no address
  for (std::size_t i = 0; i <= source.marks.size(); ++i) {
    const std::size_t end = i < source.marks.size() ? source.marks[i].offset : text.size();
    if (looked && HoldsWord(text.substr(from, end - from), name)) return true;
    if (i == source.marks.size()) break;
    const LineKind kind = source.marks[i].kind;
    looked = kind == LineKind::other || kind == LineKind::label || kind == LineKind::code ||
             kind == LineKind::words;
    from = end;
  }
  return false;
}

bool IsTableEntry(std::uint16_t addr) { return SearchArea(gAreas, addr) == addrtable; }

void ListReferrers(std::FILE* out, std::uint16_t addr) {
  char text[kDisassembleSize];
  char name[kLabelNameSize];  // what a table entry that refers to addr shows
  LabelName(addr, name);
  bool any = false;
  for (RefUse use : kRefUses) {
    const Referrers refs = ReferrersOf(addr, use);
    for (const std::uint16_t* from = refs.first; from != refs.last; ++from) {
      any = true;
      // A table entry is no instruction: it is shown as its word.
      if (IsTableEntry(*from)) {
        std::fprintf(out, kTableEntry, static_cast<unsigned>(*from), name);
      } else {
        Disassemble(text, *from, true_);
        std::fprintf(out, "%s\n", text);
      }
    }
  }
  if (!any) std::fprintf(out, kNoReferrers, static_cast<unsigned>(addr));
}

// What N and ; share: a text for an address, given, replaced or removed.
struct NoteKind {
  const char* askAddress;
  const char* ask;
  const char* describe;  // the undo line, with the address
  const char* set;       // with the address and then the text (a format may leave the text out)
  const char* removed;
  const char* none;
  const char* refused;
  bool (*has)(std::uint16_t);
  void (*remove)(std::uint16_t);
  std::string (*refusal)(const std::string&, std::uint16_t);
  const std::string* (*of)(std::uint16_t);
  void (*give)(std::uint16_t, const std::string&);
};

const NoteKind kNameNote = {kAskNameAddress, kAskName,    kDescribeName, kNamed,     kNameRemoved,
                            kNoName,         kNameRefused, HasName,      RemoveName, NameRefusal,
                            NameOf,          SetName};

const NoteKind kCommentNote = {
    kAskCommentAddress, kAskComment, kDescribeComment, kCommented, kCommentRemoved, kNoComment,
    kCommentRefused, HasComment, RemoveComment,
    [](const std::string& text, std::uint16_t addr) {
      // A comment stands above a line of the code: outside it, it would
      // appear nowhere.
      if (!InsideCode(addr)) return ShortText(kOutsideCode, static_cast<unsigned>(addr),
                                              static_cast<unsigned>(Org), static_cast<unsigned>(gEndOfCode));
      return CommentRefusal(text);
    },
    CommentOf, SetComment};

// The text typed for addr: given, replacing what addr had, or, when empty,
// removing it.
void GiveNote(const NoteKind& kind, std::uint16_t addr, const std::string& typed) {
  const std::string text(Trim(typed));
  const auto at = static_cast<unsigned>(addr);
  DescribeStep(ShortText(kind.describe, at));
  if (text.empty()) {
    if (!kind.has(addr)) {
      std::printf(kind.none, at);
      return;
    }
    kind.remove(addr);
    MarkChanged();
    std::printf(kind.removed, at);
    return;
  }
  const std::string refusal = kind.refusal(text, addr);
  if (!refusal.empty()) {
    std::printf(kind.refused, refusal.c_str());
    return;
  }
  // The text the address already has changes nothing and leaves nothing to undo.
  const std::string* now = kind.of(addr);
  if (!now || *now != text) {
    kind.give(addr, text);
    MarkChanged();
  }
  if (&kind == &kNameNote && !NameAppears(text)) {
    std::printf(kNamedNowhere, text.c_str(), at);
    return;
  }
  std::printf(kind.set, at, text.c_str());
}

void EditNote(const NoteKind& kind) {
  std::optional<std::uint16_t> addr = AskAddress(kind.askAddress);
  if (!addr) return;
  std::fputs(kind.ask, stdout);
  GiveNote(kind, *addr, ReadLine());
}

// The form of the symbol file: that of its first line that shows one. The
// file is read from its start again after the look.
std::optional<SymbolForm> FormOfFile(std::FILE* in) {
  std::optional<SymbolForm> form;
  {
    SymbolLines lines(in);
    std::string line;
    bool tooLong = false;
    while (!form && lines.Next(line, tooLong)) {
      if (!tooLong) form = FormOfLine(line);
    }
  }
  if (std::ferror(in) || std::fseek(in, 0, SEEK_SET) != 0) return std::nullopt;
  return form;
}

// The counts of an import, by what each address named now had before, and
// the first names it replaced.
void ReportImport(const ImportTally& tally) {
  int taken = 0, replaced = 0, unchanged = 0;
  std::vector<std::pair<std::uint16_t, std::string>> replacedNames;
  for (const auto& entry : tally.before) {
    const std::string* now = NameOf(entry.first);
    if (!now) continue;  // named, then the name went to another address
    if (!entry.second) {
      ++taken;
    } else if (*entry.second == *now) {
      ++unchanged;
    } else {
      ++replaced;
      replacedNames.emplace_back(entry.first, *entry.second);
    }
  }
  // A line whose address a later line named again is overruled.
  const int ignored = tally.ignored + tally.accepted - static_cast<int>(tally.before.size());
  if (taken + replaced > 0) MarkChanged();
  std::printf(kImported, taken, taken == 1 ? "name" : "names", replaced, unchanged, ignored);
  for (std::size_t i = 0; i < replacedNames.size() && i < kReplacedShown; ++i) {
    std::printf(kReplaced, static_cast<unsigned>(replacedNames[i].first), replacedNames[i].second.c_str(),
                NameOf(replacedNames[i].first)->c_str());
  }
  if (replacedNames.size() > kReplacedShown) {
    std::printf(kMoreReplaced, static_cast<int>(replacedNames.size()) - kReplacedShown);
  }
}

}  // namespace

void NameLabel() { EditNote(kNameNote); }

void NameAddress(std::uint16_t addr, const std::string& name) { GiveNote(kNameNote, addr, name); }

void CommentAddress(std::uint16_t addr, const std::string& text) { GiveNote(kCommentNote, addr, text); }

void CommentLine() { EditNote(kCommentNote); }

void ShowXrefs() {
  std::optional<std::uint16_t> addr = AskAddress(kAskXrefAddress);
  if (!addr) return;
  BuildCrossRefs();
  Pager pager;
  ListReferrers(pager.out(), *addr);
  ReleaseCrossRefs();
  pager.Show();
}

void ImportNames() {
  std::fputs(kAskSymbolFile, stdout);
  const std::string fileName = ReadWord();
  struct stat st;
  if (fileName.empty() || stat(fileName.c_str(), &st) != 0) {
    std::fputs(kSymbolFileNotFound, stdout);
    return;
  }
  // A directory reads as nothing, and a FIFO or a device could wait for
  // ever: only a regular file is read.
  if (!S_ISREG(st.st_mode)) {
    std::fputs(kSymbolFileNotRegular, stdout);
    return;
  }
  std::FILE* in = std::fopen(fileName.c_str(), "rb");
  if (!in) {
    std::fputs(kSymbolFileNotFound, stdout);
    return;
  }
  // The form is told from the first line that only it writes; a file that
  // holds no such line is no symbol file, and nothing of it is taken.
  std::optional<SymbolForm> form = FormOfFile(in);
  if (!form) {
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    std::fputs(failed ? kSymbolFileUnreadable : kNoKnownForm, stdout);
    return;
  }
  std::printf(kReadingForm, SymbolFormName(*form));
  DescribeStep(std::string("I)mport of names from ") + fileName + ".");
  ImportTally tally;
  int lineNo = 0;
  // The file is read as a stream, a line at a time, so that its size costs
  // no memory; a line longer than any definition is passed over whole.
  SymbolLines lines(in);
  std::string line;
  bool tooLong = false;
  while (lines.Next(line, tooLong)) {
    ++lineNo;
    if (tooLong) {
      std::printf(kLongLine, lineNo, static_cast<unsigned>(kMaxSymbolLine));
      ++tally.ignored;
      continue;
    }
    ImportLine(*form, line, lineNo, tally);
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) std::fputs(kSymbolFileUnreadable, stdout);
  ReportImport(tally);
}

bool WriteNamesTo(const std::string& path, std::FILE* out) {
  if (!WriteSymbolFile(path, gNames)) {
    std::fprintf(out, kNamesNotWritten, TerminalText(path).c_str());
    return false;
  }
  const int count = static_cast<int>(gNames.size());
  std::fprintf(out, kNamesWritten, count, count == 1 ? "name" : "names", TerminalText(path).c_str());
  return true;
}

void WriteNames() {
  std::fputs(kAskNamesFile, stdout);
  const std::string path = ReadWord();
  if (path.empty()) return;
  WriteNamesTo(path, stdout);
}
