// The N, ;, X and I commands: names and comments for addresses, the list of
// the places that refer to an address, and names read from a symbol file.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "areas/areas.h"
#include "base/hexnumber.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "console/pager.h"
#include "genasm/genasm.h"
#include "main/commands.h"
#include "history/history.h"
#include "main/session.h"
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
const char kNamesTaken[] = "%d names taken.\n";
const char kOneNameTaken[] = "1 name taken.\n";

// A 16-bit address reply; nullopt (after its line) when there is none.
std::optional<std::uint16_t> AskAddress(const char* prompt) {
  std::fputs(prompt, stdout);
  return ReadAddress16Reply(kAddressNot16Bit);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string Upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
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

struct Symbol {
  std::string name;
  std::string value;
};

// Splits "name EQU value", "name: EQU value", "name = value" and
// "DEFC name = value" (keywords in either case, a ";" comment after the
// value allowed); nullopt for any other line.
std::optional<Symbol> SplitSymbolLine(std::string line) {
  const std::size_t comment = line.find(';');
  if (comment != std::string::npos) line = line.substr(0, comment);
  line = Trim(line);
  bool defc = false;
  if (line.size() > 5 && Upper(line.substr(0, 4)) == "DEFC" && IsBlank(line[4])) {
    defc = true;
    line = Trim(line.substr(5));
  }
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ':' && line[end] != '=') ++end;
  Symbol symbol{line.substr(0, end), ""};
  std::string rest = line.substr(end);
  if (!defc && !rest.empty() && rest[0] == ':') rest = rest.substr(1);
  rest = Trim(rest);
  if (!rest.empty() && rest[0] == '=') {
    rest = rest.substr(1);
  } else if (!defc && rest.size() > 3 && Upper(rest.substr(0, 3)) == "EQU" && IsBlank(rest[3])) {
    rest = rest.substr(3);
  } else {
    return std::nullopt;
  }
  symbol.value = Trim(rest);
  if (symbol.name.empty() || symbol.value.empty()) return std::nullopt;
  for (char c : symbol.value)
    if (IsBlank(c)) return std::nullopt;
  return symbol;
}

// True when addr already has exactly this name: naming it again changes
// nothing and leaves nothing to undo.
bool SameName(std::uint16_t addr, const std::string& name) {
  const std::string* now = NameOf(addr);
  return now && *now == name;
}

// One line of a symbol file: true when it gives a name that is taken, and
// changed set when that name is new to its address.
bool ImportLine(const std::string& raw, int lineNo, bool& changed) {
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == ';') return false;
  std::optional<Symbol> symbol = SplitSymbolLine(line);
  std::optional<std::uint32_t> value;
  if (symbol) value = SymbolValue(symbol->value);
  if (!value) {
    std::printf(kBadLine, lineNo);
    return false;
  }
  if (*value > 0xFFFF) {
    std::printf(kBadValue, lineNo);
    return false;
  }
  const auto addr = static_cast<std::uint16_t>(*value);
  const std::string refusal = NameRefusal(symbol->name, addr);
  if (!refusal.empty()) {
    std::printf(kRefusedLine, lineNo, refusal.c_str());
    return false;
  }
  if (!SameName(addr, symbol->name)) {
    SetName(addr, symbol->name);
    changed = true;
  }
  return true;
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

// True when out.asm, as G would write it now, shows the name of addr: on
// its label line, or where another line uses it (an operand, a table word,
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
  const std::string text = Trim(typed);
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
  DescribeStep(std::string("I)mport of names from ") + fileName + ".");
  int taken = 0;
  int lineNo = 0;
  bool changed = false;
  // The file is read as a stream, a line at a time, so that its size costs
  // no memory; a line longer than any definition is passed over whole.
  SymbolLines lines(in);
  std::string line;
  bool tooLong = false;
  while (lines.Next(line, tooLong)) {
    ++lineNo;
    if (tooLong) {
      std::printf(kLongLine, lineNo, static_cast<unsigned>(kMaxSymbolLine));
      continue;
    }
    if (ImportLine(line, lineNo, changed)) ++taken;
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) std::fputs(kSymbolFileUnreadable, stdout);
  if (changed) MarkChanged();
  if (taken == 1)
    std::fputs(kOneNameTaken, stdout);
  else
    std::printf(kNamesTaken, taken);
}
