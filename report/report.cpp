// The HTML report: the page of the map, its legend and the listing, built
// from the source writer's text and line marks, and its safe writing.
#include "report/report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "areas/areas.h"
#include "base/addressbits.h"
#include "base/base.h"
#include "base/hexnumber.h"
#include "base/safefile.h"
#include "base/textescape.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "genasm/genasm.h"
#include "names/names.h"

namespace {

// --- Console lines and file names ---------------------------------------------
constexpr char kMsgWritten[] = "HTML report written to %s.\n";
constexpr char kMsgCannotWrite[] = "Couldn't write the HTML report; %s is unchanged.\n";

// --- The page ------------------------------------------------------------------
// Kinds vacuum..mth: the class letter of their cells, headings and legend
// rows, and their colours.
constexpr int kKinds = 7;
constexpr char kKindClass[kKinds + 1] = "vptsdnm";
// Lines of the listing in one <pre> block at most: the unit in which the
// browser skips what is out of view.
constexpr int kBlockLines = 200;

constexpr char kPageHead[] =
    "<!DOCTYPE html>\r\n<html lang=en><head><meta charset=utf-8>\r\n"
    "<meta name=viewport content=\"width=device-width\">\r\n<title>Corvane: ";
constexpr char kStyle[] =
    "</title>\r\n<style>\r\n"
    "body{font:14px/1.4 sans-serif;margin:1em 2em;color:#222;background:#fff}\r\n"
    "h1{font-size:1.3em;margin:.2em 0}#summary{width:max-content}\r\n"
    "h2{font:bold 13px monospace;margin:1em 0 .2em;padding:.15em .5em;"
    "border-left:8px solid var(--k);background:#f2f2f2}\r\n"
    // Blocks of the listing out of view are not laid out until they come
    // near it: a long listing is usable at once.
    "pre{margin:0;font:13px/1.35 monospace;tab-size:4;overflow-x:auto;"
    "content-visibility:auto;contain-intrinsic-block-size:auto 3500px}\r\n"
    "a{color:#0550ae;text-decoration:none}a:hover{text-decoration:underline}\r\n"
    ":target{background:#ffe28a}\r\n"
    "#map{display:grid;grid-template-columns:repeat(64,12px);grid-auto-rows:12px;gap:1px;"
    "margin:.8em 0}\r\n"
    "#map a{background:var(--k)}#map a:hover{outline:2px solid #000}\r\n"
    "table{border-collapse:collapse}td,th{padding:.1em .6em;text-align:right}\r\n"
    "td:nth-child(2),th:nth-child(2){text-align:left}\r\n"
    "td i{display:inline-block;width:12px;height:12px;background:var(--k)}\r\n"
    ".v{--k:#d4d4d4}.p{--k:#3b78d8}.t{--k:#e69a28}.s{--k:#2f9e57}"
    ".d{--k:#9b59b6}.n{--k:#8a8a8a}.m{--k:#c0392b}\r\n"
    "</style>\r\n</head><body>\r\n";
constexpr char kPageEnd[] = "</body></html>\r\n";

// --- Names in the source ----------------------------------------------------------

// The characters of a name: letters, digits and "_".
struct NameChars {
  bool is[256] = {};
  constexpr NameChars() {
    for (int c = '0'; c <= '9'; ++c) is[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) is[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) is[c] = true;
    is[static_cast<unsigned char>('_')] = true;
  }
};
constexpr NameChars kNameChars;

bool IsNameChar(char c) { return kNameChars.is[static_cast<unsigned char>(c)]; }

// Four upper-case hex digits at p, as the source writes an address; their
// value, or -1.
int Hex4(const char* p) {
  const std::optional<std::uint64_t> value = ParseHex(std::string_view(p, 4), kHexBare | kHexUpperOnly, 4);
  return value ? static_cast<int>(*value) : -1;
}

// The names the user gave, by their text, while a page is built; empty
// when there are none, and then only generated names stand in the source.
std::unordered_map<std::string_view, std::uint16_t> gGivenNames;

// Whether a name may begin at text[i]: no name character and no "$"
// before it.
bool NameMayStart(const char* text, std::size_t i) {
  return i == 0 || (!IsNameChar(text[i - 1]) && text[i - 1] != '$');
}

// Whether text[i..end) begins with a generated name standing alone ("L_"
// and four hex digits, no name character after them), with its address in
// addr. The caller has checked what stands before it.
__attribute__((always_inline)) inline bool GeneratedNameAt(const char* text, std::size_t i, std::size_t end,
                                                           std::uint16_t& addr) {
  if (i + 6 > end || text[i] != 'L' || text[i + 1] != '_' || (i + 6 != end && IsNameChar(text[i + 6]))) return false;
  const int value = Hex4(text + i + 2);
  addr = static_cast<std::uint16_t>(value);
  return value >= 0;
}

// The word at text[i..end) that is a label name, standing alone: a
// generated one ("L_" and four hex digits) or one the user gave. Its length,
// with its address in addr; else 0.
std::size_t NameAt(const char* text, std::size_t i, std::size_t end, std::uint16_t& addr) {
  if (i >= end || !NameMayStart(text, i)) return 0;
  if (GeneratedNameAt(text, i, end, addr)) return 6;
  if (gGivenNames.empty() || (text[i] >= '0' && text[i] <= '9')) return 0;
  std::size_t j = i;
  while (j < end && IsNameChar(text[j])) ++j;
  if (j == i) return 0;
  const auto given = gGivenNames.find(std::string_view(text + i, j - i));
  if (given == gGivenNames.end()) return 0;
  addr = given->second;
  return j - i;
}

// --- Escaping ----------------------------------------------------------------------

// The five characters that mean markup, and what stands for them.
struct EscapeTable {
  const char* ref[256] = {};
  unsigned char len[256] = {};
  constexpr EscapeTable() {
    Set('&', "&amp;", 5);
    Set('<', "&lt;", 4);
    Set('>', "&gt;", 4);
    Set('"', "&quot;", 6);
    Set('\'', "&#39;", 5);
  }
  constexpr void Set(unsigned char c, const char* r, unsigned char n) {
    ref[c] = r;
    len[c] = n;
  }
};
constexpr EscapeTable kEscapes;
// The most bytes one byte of text becomes: "&quot;", or "&#x" and two hex
// digits and ";".
constexpr std::size_t kLongestEscape = 6;

// The characters the listing looks for: those of markup, and where the
// text may hold them, every byte from 80h up, which stands in the page
// only as a whole UTF-8 sequence. Only a comment can bring such a byte into
// out.asm; without one the short set is searched, which is much faster.
constexpr char kMarkupChars[] = "&<>\"'";
struct SpecialChars {
  char chars[sizeof kMarkupChars + 128] = {};
  constexpr SpecialChars() {
    std::size_t n = 0;
    for (std::size_t i = 0; kMarkupChars[i]; ++i) chars[n++] = kMarkupChars[i];
    for (int c = 0x80; c <= 0xFF; ++c) chars[n++] = static_cast<char>(c);
  }
};
constexpr SpecialChars kSpecialChars;

bool CommentsHoldHighBytes() {
  for (const auto& entry : gComments)
    for (unsigned char c : entry.second)
      if (c >= 0x80) return true;
  return false;
}

// Writes text escaped at out, which has room for kLongestEscape bytes a
// character; returns the end. A byte from 80h up that does not belong to a
// UTF-8 sequence (a comment typed in Latin-1, say) is written as the
// character of that number, so the page stays valid UTF-8.
char* EscapeInto(char* out, const char* text, std::size_t len) {
  for (const char* end = text + len; text < end; ++text) {
    const unsigned char c = static_cast<unsigned char>(*text);
    if (c >= 0x80) {
      const std::size_t n = Utf8Length(std::string_view(text, static_cast<std::size_t>(end - text)));
      if (n) {
        std::memcpy(out, text, n);
        out += n;
        text += n - 1;
      } else {
        *out++ = '&';
        *out++ = '#';
        *out++ = 'x';
        *out++ = kHexDigits[c >> 4];
        *out++ = kHexDigits[c & 15];
        *out++ = ';';
      }
    } else if (kEscapes.len[c] == 0) {
      *out++ = static_cast<char>(c);
    } else {
      std::memcpy(out, kEscapes.ref[c], kEscapes.len[c]);
      out += kEscapes.len[c];
    }
  }
  return out;
}

// --- The page ----------------------------------------------------------------------

// The page as it is written: a block that is filled through a cursor and
// goes to the page's file whenever it is full, so that a long page never
// stands in memory whole (without a file, the block grows to hold the
// page). A writer asks for room for the most that its piece can take
// (Reserve), writes the piece at the cursor it is given, and hands the end
// back (Commit); the block is passed on or grows only in Reserve.
class Page {
 public:
  explicit Page(std::FILE* file) : file_(file), buf_(new char[kBlock]), size_(kBlock) {}
  char* Reserve(std::size_t n) {
    if (n > size_ - len_) MakeRoom(n);
    return buf_.get() + len_;
  }
  void Commit(const char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }
  void Put(std::string_view text) { Commit(::Put(Reserve(text.size()), text.data(), text.size())); }
  void Escaped(std::string_view text) {
    Commit(EscapeInto(Reserve(text.size() * kLongestEscape), text.data(), text.size()));
  }
  // Hands what the block holds to the file. Failures are left in the
  // stream's error indicator.
  void Flush() {
    if (file_ && len_) std::fwrite(buf_.get(), 1, len_, file_);
    if (file_) len_ = 0;
  }
  // The page, when it has no file.
  std::string_view text() const { return {buf_.get(), len_}; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  __attribute__((noinline)) void MakeRoom(std::size_t n) {
    Flush();
    if (n <= size_ - len_) return;
    const std::size_t grown = std::max(size_ * 2, len_ + n);
    std::unique_ptr<char[]> bigger(new char[grown]);
    std::memcpy(bigger.get(), buf_.get(), len_);
    buf_ = std::move(bigger);
    size_ = grown;
  }
  std::FILE* const file_;
  std::unique_ptr<char[]> buf_;
  std::size_t size_;
  std::size_t len_ = 0;
};

void PutRange(Page& page, std::uint16_t first, std::uint16_t last) {
  char* out = page.Reserve(16);
  out = PutHex4(out, first);
  out = Put(out, "h-");
  out = PutHex4(out, last);
  *out++ = 'h';
  page.Commit(out);
}

// --- Where the lines are ------------------------------------------------------------

// Where the lines of the listing are, by address, for links and anchors.
struct Anchors {
  AddressBits line;      // a line at this address (its first carries the id)
  AddressBits declared;  // declared by XREF ("x" id on the name)
  AddressBits equate;    // defined by a DEFC line ("e" id)
};

bool StartsWith(const char* text, std::size_t begin, std::size_t end, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return end - begin >= n && std::memcmp(text + begin, prefix, n) == 0;
}

// The end of the line that begins at begin: its CR, or the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t begin) {
  const void* cr = std::memchr(text.data() + begin, '\r', text.size() - begin);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) : text.size();
}

// The beginning of the line after the one that ends at end.
std::size_t NextLine(std::string_view text, std::size_t end) {
  return end + (end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

// Whether the line at begin is an equate of the syntaxes without XREF and
// DEFC ("name: EQU $xxxx", an external address or a name without a label
// line): the name's address in addr.
bool EquateLine(const char* text, std::size_t begin, std::size_t end, std::uint16_t& addr) {
  const std::size_t n = NameAt(text, begin, end, addr);
  return n && StartsWith(text, begin + n, end, ": EQU $");
}

// The declarations and equates among the lines that begin in from..to,
// which belong to no address.
void FindDefinitions(std::string_view text, std::size_t from, std::size_t to, Anchors& a) {
  for (std::size_t begin = from; begin < to && begin < text.size();) {
    const std::size_t end = LineEnd(text, begin);
    std::uint16_t addr = 0;
    if (StartsWith(text.data(), begin, end, "XREF ")) {
      for (std::size_t i = begin + 5; i < end; ++i)
        if (std::size_t n = NameAt(text.data(), i, end, addr)) {
          a.declared.set(addr);
          i += n - 1;
        }
    } else if ((StartsWith(text.data(), begin, end, "DEFC ") && NameAt(text.data(), begin + 5, end, addr)) ||
               EquateLine(text.data(), begin, end, addr)) {
      a.equate.set(addr);
    }
    begin = NextLine(text, end);
  }
}

// Whether a line that is not empty begins in from..to.
bool AnyTextIn(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t begin = from; begin < to && begin < text.size(); begin = NextLine(text, begin)) {
    if (text[begin] != '\r') return true;
  }
  return false;
}

// The anchors, read from the line marks: a line belongs to the last mark
// at or before its start, so the lines of a mark are those that begin
// before the next mark. Only the lines of no address are read for their
// text.
Anchors FindAnchors(const SourceText& src) {
  Anchors a;
  const std::string_view text = src.text();
  const std::vector<LineMark>& marks = src.marks;
  FindDefinitions(text, 0, marks.empty() ? text.size() : marks[0].offset, a);
  for (const LineMark *m = marks.data(), *end = m + marks.size(); m != end; ++m) {
    const std::size_t to = m + 1 != end ? m[1].offset : text.size();
    if (to <= m->offset) continue;  // a later mark holds
    if (m->kind == LineKind::other)
      FindDefinitions(text, m->offset, to, a);
    else if ((m->offset < text.size() && text[m->offset] != '\r') || AnyTextIn(text, m->offset, to))
      a.line.set(m->addr);
  }
  return a;
}

// --- Writing the listing ------------------------------------------------------------

// The most that a line of the listing becomes: each of its bytes at most
// kMostPerByte bytes of the page, and kMostPerLine more around them.
// A byte escaped takes kLongestEscape; a name of one character linked
// becomes <a href=#x0000>N</a>, declared <span id=x0000>N</span>; four hex
// digits of a cross-reference become <a href=#0000>0000</a>.
constexpr char kDeclOpen[] = "<span id=x";
constexpr char kSpanClose[] = "</span>";
constexpr std::size_t kMostPerByte = sizeof kDeclOpen - 1 + 4 + 1 + 1 + sizeof kSpanClose - 1;
static_assert(kMostPerByte >= kLongestEscape, "an escaped byte fits");
static_assert(kMostPerByte >= sizeof "<a href=#x0000>N</a>" - 1, "a linked name fits");
static_assert(4 * kMostPerByte >= sizeof "<a href=#0000>0000</a>" - 1, "a linked address fits");
// Around a line: a block break, the id of its address and its end, the line end.
constexpr char kBlockBreak[] = "</pre>\r\n<pre>\r\n";
constexpr std::size_t kMostPerLine = 64;
static_assert(kMostPerLine >= (sizeof kBlockBreak - 1) + (sizeof "<span id=e0000>" - 1) + (sizeof kSpanClose - 1) + 2,
              "the markup around a line fits");

class ListingWriter {
 public:
  ListingWriter(const SourceText& src, const Anchors& anchors, Page& out)
      : text_(src.c_str()), size_(src.size), marks_(src.marks), anchors_(anchors), out_(out) {
    // Where the characters that need escaping stand, found in one scan of
    // the whole text: they are rare, and the text between them is copied
    // as it is.
    const char* text = src.c_str();
    const char* special = CommentsHoldHighBytes() ? kSpecialChars.chars : kMarkupChars;
    for (std::size_t at = std::strcspn(text, special); at < size_; at += 1 + std::strcspn(text + at + 1, special)) {
      if (text[at] != '\0') special_.push_back(at);
    }
    special_.push_back(size_);  // a stop beyond every piece
  }

  void Write() {
    const area* next = gAreas;
    bool inArea = false;
    bool trailer = false;
    AddressBits given;  // addresses whose plain id is out
    AddressBits givenX;
    const LineMark* mark = marks_.data();
    const LineMark* const marksEnd = mark + marks_.size();
    // The mark of the line: the lines before the first mark are of no
    // address.
    static constexpr LineMark kNoMark{0, 0, LineKind::other, true};
    const LineMark* current = &kNoMark;
    // Without names of the user's, only a generated name links, and only
    // the lines marked as naming a label can hold one.
    const bool generatedOnly = gGivenNames.empty();
    out_.Put("<pre>\r\n");
    int blockLines = 0;
    const char* const text = text_;
    const std::size_t size = size_;
    for (std::size_t begin = 0; begin < size;) {
      const void* cr = std::memchr(text + begin, '\r', size - begin);
      const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : size;
      while (mark != marksEnd && mark->offset <= begin) current = mark++;
      const std::uint16_t addr = current->addr;
      const LineKind kind = current->kind;
      if (kind != LineKind::other) {
        while (next && addr >= next->start) {
          Heading(*next);
          blockLines = 0;
          inArea = true;
          next = next->nextarea;
        }
      }
      char* out = out_.Reserve((end - begin) * kMostPerByte + kMostPerLine);
      if (kind == LineKind::other && inArea && !trailer) {
        out = Put(out, kBlockBreak);
        blockLines = 0;
        trailer = true;
      }
      if (++blockLines > kBlockLines) {
        out = Put(out, kBlockBreak);
        blockLines = 1;
      }
      bool close = false;
      if (kind != LineKind::other && end > begin && !given.test(addr)) {
        given.set(addr);
        out = PutHex4(Put(out, "<span id="), addr);
        *out++ = '>';
        close = true;
      }
      std::uint16_t equated = 0;
      switch (kind) {
        case LineKind::code:
        case LineKind::words:
          out = current->named || !generatedOnly ? Linked(out, begin, end) : Escaped(out, begin, end);
          break;
        case LineKind::label:
          out = Label(out, begin, end);
          break;
        case LineKind::other:
          if (StartsWith(text, begin, end, "XREF ")) {
            out = Declarations(out, begin, end, givenX);
          } else if ((StartsWith(text, begin, end, "DEFC ") && NameAt(text, begin + 5, end, equated)) ||
                     EquateLine(text, begin, end, equated)) {
            out = PutHex4(Put(out, "<span id=e"), equated);
            *out++ = '>';
            out = Linked(out, begin, end);
            close = true;
          } else {
            out = Escaped(out, begin, end);
          }
          break;
        default:
          out = Escaped(out, begin, end);
          break;
      }
      if (close) out = Put(out, kSpanClose);
      out_.Commit(Put(out, "\r\n"));
      begin = end + (end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
    }
    out_.Put("</pre>\r\n");
  }

 private:
  // The text from..to, escaped, at out. The pieces are asked for in text
  // order.
  __attribute__((always_inline)) char* Escaped(char* out, std::size_t from, std::size_t to) {
    const std::size_t* const special = special_.data();
    std::size_t next = next_;
    while (special[next] < from) ++next;
    while (special[next] < to) {
      const std::size_t at = special[next++];
      out = Put(out, text_ + from, at - from);
      const unsigned char c = static_cast<unsigned char>(text_[at]);
      const std::size_t n =
          c >= 0x80 ? std::max<std::size_t>(1, Utf8Length(std::string_view(text_ + at, to - at))) : 1;
      out = EscapeInto(out, text_ + at, n);
      from = at + n;
      while (special[next] < from) ++next;
    }
    next_ = next;
    return Put(out, text_ + from, to - from);
  }

  void Heading(const area& a) {
    const int kind = a.areatype <= mth ? a.areatype : vacuum;
    const std::size_t typeLength = std::strlen(gAreaTypes[kind]);
    char* out = out_.Reserve(64 + typeLength);
    out = Put(out, "</pre>\r\n<h2 class=");
    *out++ = kKindClass[kind];
    *out++ = '>';
    out = PutHex4(out, a.start);
    out = Put(out, "h-");
    out = PutHex4(out, a.end);
    out = Put(out, "h [");
    out = Put(out, gAreaTypes[kind], typeLength);
    out_.Commit(Put(out, "]</h2>\r\n<pre>\r\n"));
  }

  // Where a link to the name of addr leads: its line in the listing, else
  // its XREF declaration, else its DEFC equate. The opening of the link,
  // or out unchanged when it leads nowhere.
  __attribute__((always_inline)) char* Target(char* out, std::uint16_t addr) {
    if (anchors_.line.test(addr)) {
      out = Put(out, "<a href=#");
    } else if (anchors_.declared.test(addr)) {
      out = Put(out, "<a href=#x");
    } else if (anchors_.equate.test(addr)) {
      out = Put(out, "<a href=#e");
    } else {
      return out;
    }
    out = PutHex4(out, addr);
    *out++ = '>';
    return out;
  }

  // Text with every label name a link to its definition. Generated names
  // are found by their "_", which few other characters of an instruction
  // are; given names are looked up word by word.
  __attribute__((always_inline)) char* Linked(char* out, std::size_t from, std::size_t to) {
    const char* const text = text_;
    std::size_t done = from;
    if (gGivenNames.empty()) {
      for (std::size_t i = from + 1; i < to; ++i) {
        const void* bar = std::memchr(text + i, '_', to - i);
        if (!bar) break;
        i = static_cast<std::size_t>(static_cast<const char*>(bar) - text);
        std::uint16_t addr = 0;
        if (!NameMayStart(text, i - 1) || !GeneratedNameAt(text, i - 1, to, addr)) continue;
        out = LinkName(out, done, i - 1, 6, addr);
        done = i + 5;
        i = done - 1;
      }
    } else {
      for (std::size_t i = from; i < to;) {
        if (!IsNameChar(text_[i])) {
          ++i;
          continue;
        }
        std::uint16_t addr = 0;
        const std::size_t n = NameAt(text_, i, to, addr);
        if (n) {
          out = LinkName(out, done, i, n, addr);
          i = done = i + n;
        } else {
          while (i < to && IsNameChar(text_[i])) ++i;
        }
      }
    }
    return Escaped(out, done, to);
  }

  // The text from done up to the name at i, and the name of n characters
  // (which need no escaping) as a link to addr's definition.
  __attribute__((always_inline)) char* LinkName(char* out, std::size_t done, std::size_t i, std::size_t n,
                                                std::uint16_t addr) {
    out = Escaped(out, done, i);
    char* const name = Target(out, addr);
    const bool linked = name != out;
    out = Put(name, text_ + i, n);
    return linked ? Put(out, "</a>") : out;
  }

  // A label line: the name it defines, then after ";" the addresses of the
  // lines that refer to it, each a link back to that line. An address is a
  // word of exactly four upper-case hex digits.
  char* Label(char* out, std::size_t begin, std::size_t end) {
    const void* semi = std::memchr(text_ + begin, ';', end - begin);
    const std::size_t comment = semi ? static_cast<std::size_t>(static_cast<const char*>(semi) - text_) : end;
    out = Escaped(out, begin, comment);
    std::size_t done = comment;
    for (std::size_t i = comment; i < end;) {
      if (!IsNameChar(text_[i])) {
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      while (j < end && IsNameChar(text_[j])) ++j;
      const int ref = j - i == 4 ? Hex4(text_ + i) : -1;
      if (ref >= 0 && anchors_.line.test(static_cast<std::uint16_t>(ref))) {
        out = Escaped(out, done, i);
        out = Put(out, "<a href=#");
        out = Put(out, text_ + i, 4);
        *out++ = '>';
        out = Put(out, text_ + i, 4);
        out = Put(out, "</a>");
        done = j;
      }
      i = j;
    }
    return Escaped(out, done, end);
  }

  // An XREF line: each declared name carries the anchor of its declaration.
  char* Declarations(char* out, std::size_t begin, std::size_t end, AddressBits& givenX) {
    std::size_t done = begin;
    for (std::size_t i = begin + 5; i < end; ++i) {
      std::uint16_t addr = 0;
      const std::size_t n = NameAt(text_, i, end, addr);
      if (!n) continue;
      if (!givenX.test(addr)) {
        givenX.set(addr);
        out = Escaped(out, done, i);
        out = PutHex4(Put(out, kDeclOpen), addr);
        *out++ = '>';
        out = Put(out, text_ + i, n);
        out = Put(out, kSpanClose);
        done = i + n;
      }
      i += n - 1;
    }
    return Escaped(out, done, end);
  }

  const char* text_;
  std::size_t size_;
  const std::vector<LineMark>& marks_;
  const Anchors& anchors_;
  Page& out_;
  std::vector<std::size_t> special_;  // offsets of markup characters, ascending
  std::size_t next_ = 0;              // the first of them not yet passed
};

// --- The map and its legend ----------------------------------------------------------

int Kind(atype t) { return t <= mth ? static_cast<int>(t) : static_cast<int>(vacuum); }

// The class and the opening of the title of a cell of each kind:
// ' class=k title="'.
struct CellClass {
  char text[kKinds][16] = {};
  constexpr CellClass() {
    constexpr char kOpen[] = " class=k title=\"";
    static_assert(sizeof kOpen - 1 == sizeof text[0], "the opening fills its row");
    for (int k = 0; k < kKinds; ++k) {
      for (std::size_t i = 0; i < sizeof text[k]; ++i) text[k][i] = kOpen[i];
      text[k][7] = kKindClass[k];
    }
  }
};
constexpr CellClass kCellClass;

void PutPercent(Page& page, double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", share);
  page.Put(text);
}

// The line to open for address addr: the last one at or before it (the
// first line when none is).
class LineFinder {
 public:
  explicit LineFinder(const AddressBits& lines) : lines_(lines), first_(lines.First()) {}
  // Called with ascending addresses; false when the listing has no line.
  bool At(std::uint16_t addr, std::uint16_t& line) {
    const std::int32_t found = lines_.LastAtOrBefore(addr, floor_);
    if (found >= 0) floor_ = static_cast<std::uint16_t>(found);
    if (found >= 0 || floorFound_) {
      floorFound_ = true;
      line = floor_;
      return true;
    }
    if (first_ < 0) return false;
    line = static_cast<std::uint16_t>(first_);
    return true;
  }

 private:
  const AddressBits& lines_;
  const std::int32_t first_;
  std::uint16_t floor_ = 0;  // the line found last
  bool floorFound_ = false;
};

void WriteMap(Page& page, const Anchors& anchors) {
  const std::int32_t size = Codesize > 0 ? Codesize : 0;
  const int perCell = MapBytesPerCell(size);
  std::int64_t bytes[kKinds] = {};
  for (const area* a = gAreas; a; a = a->nextarea) bytes[Kind(a->areatype)] += a->end - a->start + 1;
  std::size_t typeLength[kKinds];
  std::size_t longest = 0;
  for (int k = 0; k < kKinds; ++k) longest = std::max(longest, typeLength[k] = std::strlen(gAreaTypes[k]));
  // <a href=#0000 class=k title="0000h-0000h type, mixed"></a>
  const std::size_t mostPerCell = 64 + longest;

  page.Put("<div id=map>");
  const area* a = gAreas;
  LineFinder finder(anchors.line);
  int mixedCells = 0;
  for (std::int32_t first = Org; first < Org + size; first += perCell) {
    const std::int32_t last = std::min<std::int32_t>(first + perCell, Org + size) - 1;
    int winner = -1;
    bool mixed = false;
    // The areas cover the code without gaps, in order; a cell may span
    // several of them, though most lie inside one. Ties go to the kind met
    // first.
    while (a && a->end < first) a = a->nextarea;
    if (a && a->start <= first && a->end >= last) {
      winner = Kind(a->areatype);
    } else {
      int count[kKinds] = {};
      for (const area* p = a; p && p->start <= last; p = p->nextarea) {
        const std::int32_t from = std::max<std::int32_t>(first, p->start);
        const std::int32_t to = std::min<std::int32_t>(last, p->end);
        const int k = Kind(p->areatype);
        count[k] += to - from + 1;
        if (winner < 0) winner = k;
        else if (k != winner) mixed = true;
        if (count[k] > count[winner]) winner = k;
      }
      if (winner < 0) winner = vacuum;
      if (mixed) ++mixedCells;
    }
    char* c = page.Reserve(mostPerCell);
    std::uint16_t line = 0;
    c = Put(c, "<a");
    if (finder.At(Low16(first), line)) c = PutHex4(Put(c, " href=#"), line);
    c = Put(c, kCellClass.text[winner], sizeof kCellClass.text[winner]);
    c = PutHex4(c, Low16(first));
    *c++ = 'h';
    if (last != first) {
      *c++ = '-';
      c = PutHex4(c, Low16(last));
      *c++ = 'h';
    }
    *c++ = ' ';
    c = Put(c, gAreaTypes[winner], typeLength[winner]);
    if (mixed) c = Put(c, ", mixed");
    page.Commit(Put(c, "\"></a>"));
  }
  page.Put("</div>\r\n");

  page.Put("<table id=legend><tr><th></th><th>kind</th><th>bytes</th><th>share</th></tr>\r\n");
  for (int k = 0; k < kKinds; ++k) {
    if (k > string && bytes[k] == 0) continue;
    page.Put("<tr class=");
    page.Put(std::string_view(&kKindClass[k], 1));
    page.Put("><td><i></i></td><td>");
    page.Put(gAreaTypes[k]);
    page.Put("</td><td>");
    page.Put(std::to_string(bytes[k]));
    page.Put("</td><td>");
    PutPercent(page, size ? 100.0 * static_cast<double>(bytes[k]) / size : 0.0);
    page.Put("</td></tr>\r\n");
  }
  page.Put("</table>\r\n<p id=resolved>");
  PutPercent(page, static_cast<double>(ResolvedAreas()));
  page.Put(" resolved. One cell for ");
  page.Put(std::to_string(perCell));
  page.Put(perCell == 1 ? " byte" : " bytes");
  if (mixedCells) {
    page.Put("; ");
    page.Put(std::to_string(mixedCells));
    page.Put(mixedCells == 1 ? " cell covers more than one kind and shows the kind of most of its bytes"
                             : " cells cover more than one kind and show the kind of most of their bytes");
  }
  page.Put(".</p>\r\n<p id=external>External ranges: ");
  if (!gExtern) page.Put("none");
  for (const area* e = gExtern; e; e = e->nextarea) {
    if (e != gExtern) page.Put(", ");
    PutRange(page, e->start, e->end);
  }
  page.Put(".</p>\r\n");
}

}  // namespace

int MapBytesPerCell(std::int32_t size) {
  int perCell = 1;
  while (perCell < 16 && size > static_cast<std::int64_t>(perCell) * kMapMaxCells) perCell *= 2;
  return perCell;
}

void AppendEscaped(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.resize(at + text.size() * kLongestEscape);
  char* end = EscapeInto(&out[at], text.data(), text.size());
  out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

// The page of the current analysis, built in page.
void BuildPage(Page& page) {
  SourceText src;
  GenerateSource(src);
  gGivenNames.clear();
  for (const auto& given : gNames) gGivenNames.emplace(given.second, given.first);
  const Anchors anchors = FindAnchors(src);

  page.Put(kPageHead);
  page.Escaped(Z80codeflnm);
  page.Put(kStyle);
  page.Put("<section id=summary>\r\n<h1>");
  page.Escaped(Z80codeflnm);
  page.Put("</h1>\r\n<p>");
  if (Codesize > 0) {
    PutRange(page, static_cast<std::uint16_t>(Org), static_cast<std::uint16_t>(gEndOfCode));
    page.Put(", " + std::to_string(Codesize) + " bytes.</p>\r\n");
  } else {
    page.Put("No code.</p>\r\n");
  }
  WriteMap(page, anchors);
  page.Put("</section>\r\n");
  ListingWriter(src, anchors, page).Write();
  page.Put(kPageEnd);
  page.Flush();
  gGivenNames.clear();
}

}  // namespace

std::string ReportHtml() {
  Page page(nullptr);
  BuildPage(page);
  return std::string(page.text());
}

void GenHtmlReport() {
  // Written beside out.html and renamed over it once complete; H can write
  // it again, so it is not synced.
  SafeFile out(ReportFileName(), SafeFile::Durability::regenerable);
  bool written = out.Open();
  if (written) {
    // The page comes in large blocks already: the stream passes them on
    // as they come, without copying them through a buffer of its own.
    std::setvbuf(out.Stream(), nullptr, _IONBF, 0);
    Page page(out.Stream());
    BuildPage(page);
    written = out.Commit();
  }
  std::printf(written ? kMsgWritten : kMsgCannotWrite, TerminalText(ReportFileName()).c_str());
}
