// The HTML report: the page of the map, its legend and the listing, built
// from the source writer's text and line marks, and its safe writing.
#include "report/report.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "areas/areas.h"
#include "base/base.h"
#include "base/safefile.h"
#include "codeimage/codeimage.h"
#include "genasm/genasm.h"
#include "names/names.h"

namespace {

// --- Console lines and file names ---------------------------------------------
constexpr char kReportName[] = "out.html";
constexpr char kMsgWritten[] = "HTML report written to out.html.\n";
constexpr char kMsgCannotWrite[] = "Couldn't write the HTML report; out.html is unchanged.\n";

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

bool IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Four upper-case hex digits at p; their value, or -1.
int Hex4(const char* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsUpperHex(p[i])) return -1;
    value = value * 16 + HexDigitValue(p[i]);
  }
  return value;
}

// The names the user gave, by their text, while a page is built; empty
// when there are none, and then only generated names stand in the source.
std::unordered_map<std::string_view, std::uint16_t> gGivenNames;

// The word at text[i..end) that is a label name, standing alone: a
// generated one ("L_" and four hex digits) or one the user gave. Its length,
// with its address in addr; else 0.
std::size_t NameAt(const char* text, std::size_t i, std::size_t end, std::uint16_t& addr) {
  if (i >= end || (i > 0 && (IsNameChar(text[i - 1]) || text[i - 1] == '$'))) return 0;
  if (i + 6 <= end && text[i] == 'L' && text[i + 1] == '_' && (i + 6 == end || !IsNameChar(text[i + 6]))) {
    const int value = Hex4(text + i + 2);
    if (value >= 0) {
      addr = static_cast<std::uint16_t>(value);
      return 6;
    }
  }
  if (gGivenNames.empty() || (text[i] >= '0' && text[i] <= '9')) return 0;
  std::size_t j = i;
  while (j < end && IsNameChar(text[j])) ++j;
  if (j == i) return 0;
  const auto given = gGivenNames.find(std::string_view(text + i, j - i));
  if (given == gGivenNames.end()) return 0;
  addr = given->second;
  return j - i;
}

// A word of exactly four hex digits at text[i..end), as the cross-reference
// lists of label lines give the referring addresses; its value or -1.
int AddressWordAt(const char* text, std::size_t i, std::size_t end) {
  if (i + 4 > end || (i > 0 && IsNameChar(text[i - 1]))) return -1;
  if (i + 4 < end && IsNameChar(text[i + 4])) return -1;
  return Hex4(text + i);
}

void AppendHex4(std::string& out, std::uint16_t addr) {
  char hex[4] = {kHexDigits[addr >> 12], kHexDigits[(addr >> 8) & 15], kHexDigits[(addr >> 4) & 15],
                 kHexDigits[addr & 15]};
  out.append(hex, 4);
}

void AppendRange(std::string& out, std::uint16_t first, std::uint16_t last) {
  AppendHex4(out, first);
  out += "h-";
  AppendHex4(out, last);
  out += 'h';
}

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

// The length of the well-formed UTF-8 sequence at text (at most len bytes
// long), or 0 when the bytes there are not one.
std::size_t Utf8Length(const unsigned char* text, std::size_t len) {
  const unsigned char c = text[0];
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (len < n || text[1] < low || text[1] > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (text[i] < 0x80 || text[i] > 0xBF) return 0;
  return n;
}

// Writes text escaped at out, which has room for kLongestEscape bytes a
// character; returns the end. A byte from 80h up that does not belong to a
// UTF-8 sequence (a comment typed in Latin-1, say) is written as the
// character of that number, so the page stays valid UTF-8.
char* EscapeInto(char* out, const char* text, std::size_t len) {
  for (const char* end = text + len; text < end; ++text) {
    const unsigned char c = static_cast<unsigned char>(*text);
    if (c >= 0x80) {
      const std::size_t n = Utf8Length(reinterpret_cast<const unsigned char*>(text), static_cast<std::size_t>(end - text));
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

// The page as it grows: a buffer written through a cursor, grown rarely,
// and never filled before it is written.
class Page {
 public:
  explicit Page(std::size_t expected) : buf_(new char[expected]), size_(expected) {}
  template <std::size_t N>
  void Put(const char (&literal)[N]) {
    Put(literal, N - 1);
  }
  // Inlined, so that a literal's length is known where it is copied: the
  // page is built of many short pieces.
  __attribute__((always_inline)) void Put(const char* text, std::size_t len) {
    std::memcpy(Room(len), text, len);
    len_ += len;
  }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  void PutText(const char* text) { Put(text, std::strlen(text)); }
  void Put(char c) {
    *Room(1) = c;
    ++len_;
  }
  __attribute__((always_inline)) void Hex4(std::uint16_t addr) {
    char* out = Room(4);
    out[0] = kHexDigits[addr >> 12];
    out[1] = kHexDigits[(addr >> 8) & 15];
    out[2] = kHexDigits[(addr >> 4) & 15];
    out[3] = kHexDigits[addr & 15];
    len_ += 4;
  }
  void Escaped(const char* text, std::size_t len) {
    char* out = Room(len * kLongestEscape);
    len_ = static_cast<std::size_t>(EscapeInto(out, text, len) - buf_.get());
  }
  const char* data() const { return buf_.get(); }
  std::size_t size() const { return len_; }

 private:
  __attribute__((always_inline)) char* Room(std::size_t n) {
    if (len_ + n > size_) Grow(n);
    return buf_.get() + len_;
  }
  // Rare: the expected size is reserved at the start.
  __attribute__((noinline)) void Grow(std::size_t n) {
    const std::size_t grown = std::max(size_ * 2, len_ + n);
    std::unique_ptr<char[]> bigger(new char[grown]);
    std::memcpy(bigger.get(), buf_.get(), len_);
    buf_ = std::move(bigger);
    size_ = grown;
  }
  std::unique_ptr<char[]> buf_;
  std::size_t size_;
  std::size_t len_ = 0;
};

// --- The lines of the source --------------------------------------------------------

struct Line {
  std::uint32_t begin;  // offset of its first byte in the text
  std::uint32_t end;    // offset of its CR LF (or of the end of the text)
  std::uint16_t addr;
  LineKind kind;
};

std::vector<Line> SplitLines(const SourceText& src) {
  std::vector<Line> lines;
  lines.reserve(src.marks.size() + 64);
  const char* text = src.text.data();
  const std::size_t size = src.text.size();
  std::size_t mark = 0;
  std::uint16_t addr = 0;
  LineKind kind = LineKind::other;
  for (std::size_t begin = 0; begin < size;) {
    const void* cr = std::memchr(text + begin, '\r', size - begin);
    std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : size;
    while (mark < src.marks.size() && src.marks[mark].offset <= begin) {
      addr = src.marks[mark].addr;
      kind = src.marks[mark].kind;
      ++mark;
    }
    lines.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), addr, kind});
    begin = end + (end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

constexpr std::size_t kAddressSpace = 0x10000;

// Where the lines of the listing are, by address, for links and anchors.
struct Anchors {
  std::bitset<kAddressSpace> line;      // a line at this address (its first carries the id)
  std::bitset<kAddressSpace> declared;  // declared by XREF ("x" id on the name)
  std::bitset<kAddressSpace> equate;    // defined by a DEFC line ("e" id)
  std::vector<std::uint16_t> ordered;   // addresses with a line, ascending
};

bool StartsWith(const char* text, const Line& l, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return l.end - l.begin >= n && std::memcmp(text + l.begin, prefix, n) == 0;
}

Anchors FindAnchors(const SourceText& src, const std::vector<Line>& lines) {
  Anchors a;
  const char* text = src.text.data();
  for (const Line& l : lines) {
    if (l.kind != LineKind::other) {
      if (l.end > l.begin && !a.line.test(l.addr)) {
        a.line.set(l.addr);
        // A comment on a byte inside an instruction or a word stands above
        // the line of that instruction, so its address comes before a
        // lower one: it is moved to its place.
        a.ordered.push_back(l.addr);
        for (std::size_t k = a.ordered.size() - 1; k > 0 && a.ordered[k - 1] > a.ordered[k]; --k)
          std::swap(a.ordered[k - 1], a.ordered[k]);
      }
      continue;
    }
    std::uint16_t addr = 0;
    if (StartsWith(text, l, "XREF ")) {
      for (std::size_t i = l.begin + 5; i < l.end; ++i)
        if (std::size_t n = NameAt(text, i, l.end, addr)) {
          a.declared.set(addr);
          i += n - 1;
        }
    } else if (StartsWith(text, l, "DEFC ") && NameAt(text, l.begin + 5, l.end, addr)) {
      a.equate.set(addr);
    }
  }
  return a;
}

// --- Writing the listing ------------------------------------------------------------

class ListingWriter {
 public:
  ListingWriter(const SourceText& src, const Anchors& anchors, Page& out)
      : text_(src.text.data()), anchors_(anchors), out_(out) {
    // Where the characters that need escaping stand, found in one scan of
    // the whole text: they are rare, and the text between them is copied
    // as it is.
    const char* text = src.text.c_str();
    const std::size_t size = src.text.size();
    const char* special = CommentsHoldHighBytes() ? kSpecialChars.chars : kMarkupChars;
    for (std::size_t at = std::strcspn(text, special); at < size; at += 1 + std::strcspn(text + at + 1, special)) {
      if (text[at] != '\0') special_.push_back(at);
    }
    special_.push_back(size);  // a stop beyond every piece
  }

  void Write(const std::vector<Line>& lines) {
    const area* next = gAreas;
    bool inArea = false;
    bool trailer = false;
    std::bitset<kAddressSpace> given;  // addresses whose plain id is out
    std::bitset<kAddressSpace> givenX;
    out_.Put("<pre>\r\n");
    int blockLines = 0;
    for (const Line& l : lines) {
      if (l.kind != LineKind::other) {
        while (next && l.addr >= next->start) {
          Heading(*next);
          blockLines = 0;
          inArea = true;
          next = next->nextarea;
        }
      } else if (inArea && !trailer) {
        out_.Put("</pre>\r\n<pre>\r\n");
        blockLines = 0;
        trailer = true;
      }
      if (++blockLines > kBlockLines) {
        out_.Put("</pre>\r\n<pre>\r\n");
        blockLines = 1;
      }
      bool close = false;
      if (l.kind != LineKind::other && l.end > l.begin && !given.test(l.addr)) {
        given.set(l.addr);
        out_.Put("<span id=");
        out_.Hex4(l.addr);
        out_.Put('>');
        close = true;
      }
      std::uint16_t addr = 0;
      switch (l.kind) {
        case LineKind::code:
        case LineKind::words:
          Linked(l.begin, l.end);
          break;
        case LineKind::label:
          Label(l);
          break;
        case LineKind::other:
          if (StartsWith(text_, l, "XREF ")) {
            Declarations(l, givenX);
          } else if (StartsWith(text_, l, "DEFC ") && NameAt(text_, l.begin + 5, l.end, addr)) {
            out_.Put("<span id=e");
            out_.Hex4(addr);
            out_.Put('>');
            Linked(l.begin, l.end);
            close = true;
          } else {
            Escaped(l.begin, l.end);
          }
          break;
        default:
          Escaped(l.begin, l.end);
          break;
      }
      if (close) out_.Put("</span>");
      out_.Put("\r\n");
    }
    out_.Put("</pre>\r\n");
  }

 private:
  // The text from..to, escaped. The pieces are asked for in text order.
  __attribute__((always_inline)) void Escaped(std::size_t from, std::size_t to) {
    while (special_[next_] < from) ++next_;
    while (special_[next_] < to) {
      const std::size_t at = special_[next_++];
      out_.Put(text_ + from, at - from);
      const unsigned char c = static_cast<unsigned char>(text_[at]);
      const std::size_t n =
          c >= 0x80 ? std::max<std::size_t>(1, Utf8Length(reinterpret_cast<const unsigned char*>(text_ + at), to - at)) : 1;
      out_.Escaped(text_ + at, n);
      from = at + n;
      while (special_[next_] < from) ++next_;
    }
    out_.Put(text_ + from, to - from);
  }

  void Heading(const area& a) {
    out_.Put("</pre>\r\n<h2 class=");
    out_.Put(kKindClass[a.areatype <= mth ? a.areatype : vacuum]);
    out_.Put('>');
    out_.Hex4(a.start);
    out_.Put("h-");
    out_.Hex4(a.end);
    out_.Put('h');
    out_.Put(" [");
    out_.PutText(gAreaTypes[a.areatype <= mth ? a.areatype : vacuum]);
    out_.Put("]</h2>\r\n<pre>\r\n");
  }

  // Where a link to the name of addr leads: its line in the listing, else
  // its XREF declaration, else its DEFC equate; false when nowhere.
  bool Target(std::uint16_t addr) {
    if (anchors_.line.test(addr)) {
      out_.Put("<a href=#");
    } else if (anchors_.declared.test(addr)) {
      out_.Put("<a href=#x");
    } else if (anchors_.equate.test(addr)) {
      out_.Put("<a href=#e");
    } else {
      return false;
    }
    out_.Hex4(addr);
    out_.Put('>');
    return true;
  }

  // Text with every label name a link to its definition. Generated names
  // are found by their "_", which few other characters of an instruction
  // are; given names are looked up word by word.
  void Linked(std::size_t from, std::size_t to) {
    std::size_t done = from;
    if (gGivenNames.empty()) {
      for (std::size_t i = from + 1; i < to; ++i) {
        const void* bar = std::memchr(text_ + i, '_', to - i);
        if (!bar) break;
        i = static_cast<std::size_t>(static_cast<const char*>(bar) - text_);
        std::uint16_t addr = 0;
        const std::size_t n = NameAt(text_, i - 1, to, addr);
        if (!n) continue;
        done = LinkName(done, i - 1, n, addr);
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
          i = done = LinkName(done, i, n, addr);
        } else {
          while (i < to && IsNameChar(text_[i])) ++i;
        }
      }
    }
    Escaped(done, to);
  }

  // The text from done up to the name at i, and the name of n characters
  // as a link to addr's definition; returns the end of the name.
  std::size_t LinkName(std::size_t done, std::size_t i, std::size_t n, std::uint16_t addr) {
    Escaped(done, i);
    const bool linked = Target(addr);
    Escaped(i, i + n);
    if (linked) out_.Put("</a>");
    return i + n;
  }

  // A label line: the name it defines, then after ";" the addresses of the
  // lines that refer to it, each a link back to that line.
  void Label(const Line& l) {
    const void* semi = std::memchr(text_ + l.begin, ';', l.end - l.begin);
    const std::size_t comment = semi ? static_cast<std::size_t>(static_cast<const char*>(semi) - text_) : l.end;
    Escaped(l.begin, comment);
    std::size_t done = comment;
    for (std::size_t i = comment; i < l.end; ++i) {
      const int ref = AddressWordAt(text_, i, l.end);
      if (ref < 0 || !anchors_.line.test(static_cast<std::uint16_t>(ref))) continue;
      Escaped(done, i);
      out_.Put("<a href=#");
      out_.Put(text_ + i, 4);
      out_.Put('>');
      out_.Put(text_ + i, 4);
      out_.Put("</a>");
      i += 3;
      done = i + 1;
    }
    Escaped(done, l.end);
  }

  // An XREF line: each declared name carries the anchor of its declaration.
  void Declarations(const Line& l, std::bitset<kAddressSpace>& givenX) {
    std::size_t done = l.begin;
    for (std::size_t i = l.begin + 5; i < l.end; ++i) {
      std::uint16_t addr = 0;
      std::size_t n = NameAt(text_, i, l.end, addr);
      if (!n) continue;
      if (!givenX.test(addr)) {
        givenX.set(addr);
        Escaped(done, i);
        out_.Put("<span id=x");
        out_.Hex4(addr);
        out_.Put('>');
        Escaped(i, i + n);
        out_.Put("</span>");
        done = i + n;
      }
      i += n - 1;
    }
    Escaped(done, l.end);
  }

  const char* text_;
  const Anchors& anchors_;
  Page& out_;
  std::vector<std::size_t> special_;  // offsets of markup characters, ascending
  std::size_t next_ = 0;              // the first of them not yet passed
};

// --- The map and its legend ----------------------------------------------------------

int Kind(atype t) { return t <= mth ? static_cast<int>(t) : static_cast<int>(vacuum); }

void AppendPercent(std::string& out, double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", share);
  out += text;
}

// The line to open for address addr: the last one at or before it.
class LineFinder {
 public:
  explicit LineFinder(const std::vector<std::uint16_t>& ordered) : ordered_(ordered) {}
  // Called with ascending addresses; false when the listing has no line.
  bool At(std::int32_t addr, std::uint16_t& line) {
    if (ordered_.empty()) return false;
    while (next_ + 1 < ordered_.size() && ordered_[next_ + 1] <= addr) ++next_;
    line = ordered_[next_];
    return true;
  }

 private:
  const std::vector<std::uint16_t>& ordered_;
  std::size_t next_ = 0;
};

void WriteMap(std::string& out, const Anchors& anchors) {
  const std::int32_t size = Codesize > 0 ? Codesize : 0;
  const int perCell = MapBytesPerCell(size);
  std::int64_t bytes[kKinds] = {};
  for (const area* a = gAreas; a; a = a->nextarea) bytes[Kind(a->areatype)] += a->end - a->start + 1;

  out += "<div id=map>";
  out.reserve(out.size() + static_cast<std::size_t>(size / perCell + 1) * 64 + 1024);
  const area* a = gAreas;
  LineFinder finder(anchors.ordered);
  int mixedCells = 0;
  for (std::int32_t first = Org; first < Org + size; first += perCell) {
    const std::int32_t last = std::min<std::int32_t>(first + perCell, Org + size) - 1;
    int count[kKinds] = {};
    int winner = -1;
    bool mixed = false;
    // The areas cover the code without gaps, in order; a cell may span
    // several of them. Ties go to the kind met first.
    while (a && a->end < first) a = a->nextarea;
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
    // The cell is put together in place and appended once: there are up to
    // 4096 of them.
    char cell[96];
    char* c = cell;
    auto put = [&c](const char* text, std::size_t n) {
      std::memcpy(c, text, n);
      c += n;
    };
    auto hex4 = [&c](std::int32_t addr) {
      c[0] = kHexDigits[(addr >> 12) & 15];
      c[1] = kHexDigits[(addr >> 8) & 15];
      c[2] = kHexDigits[(addr >> 4) & 15];
      c[3] = kHexDigits[addr & 15];
      c += 4;
    };
    std::uint16_t line = 0;
    put("<a", 2);
    if (finder.At(first, line)) {
      put(" href=#", 7);
      hex4(line);
    }
    put(" class=", 7);
    *c++ = kKindClass[winner];
    put(" title=\"", 8);
    hex4(first);
    *c++ = 'h';
    if (last != first) {
      *c++ = '-';
      hex4(last);
      *c++ = 'h';
    }
    *c++ = ' ';
    put(gAreaTypes[winner], std::strlen(gAreaTypes[winner]));
    if (mixed) put(", mixed", 7);
    put("\"></a>", 6);
    out.append(cell, static_cast<std::size_t>(c - cell));
  }
  out += "</div>\r\n";

  out += "<table id=legend><tr><th></th><th>kind</th><th>bytes</th><th>share</th></tr>\r\n";
  for (int k = 0; k < kKinds; ++k) {
    if (k > string && bytes[k] == 0) continue;
    out += "<tr class=";
    out += kKindClass[k];
    out += "><td><i></i></td><td>";
    out += gAreaTypes[k];
    out += "</td><td>";
    out += std::to_string(bytes[k]);
    out += "</td><td>";
    AppendPercent(out, size ? 100.0 * static_cast<double>(bytes[k]) / size : 0.0);
    out += "</td></tr>\r\n";
  }
  out += "</table>\r\n<p id=resolved>";
  AppendPercent(out, static_cast<double>(ResolvedAreas()));
  out += " resolved. One cell for ";
  out += std::to_string(perCell);
  out += perCell == 1 ? " byte" : " bytes";
  if (mixedCells) {
    out += "; ";
    out += std::to_string(mixedCells);
    out += mixedCells == 1 ? " cell covers more than one kind and shows the kind of most of its bytes"
                           : " cells cover more than one kind and show the kind of most of their bytes";
  }
  out += ".</p>\r\n<p id=external>External ranges: ";
  if (!gExtern) out += "none";
  for (const area* e = gExtern; e; e = e->nextarea) {
    if (e != gExtern) out += ", ";
    AppendRange(out, e->start, e->end);
  }
  out += ".</p>\r\n";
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
void BuildPage(std::unique_ptr<Page>& page) {
  SourceText src;
  GenerateSource(src);
  gGivenNames.clear();
  for (const auto& given : gNames) gGivenNames.emplace(given.second, given.first);
  const std::vector<Line> lines = SplitLines(src);
  const Anchors anchors = FindAnchors(src, lines);

  std::string head = kPageHead;
  AppendEscaped(head, Z80codeflnm);
  head += kStyle;
  head += "<section id=summary>\r\n<h1>";
  AppendEscaped(head, Z80codeflnm);
  head += "</h1>\r\n<p>";
  if (Codesize > 0) {
    AppendRange(head, static_cast<std::uint16_t>(Org), static_cast<std::uint16_t>(gEndOfCode));
    head += ", " + std::to_string(Codesize) + " bytes.</p>\r\n";
  } else {
    head += "No code.</p>\r\n";
  }
  WriteMap(head, anchors);
  head += "</section>\r\n";

  page.reset(new Page(head.size() + src.text.size() * 2 + lines.size() * 16));
  page->Put(head);
  ListingWriter(src, anchors, *page).Write(lines);
  page->Put(kPageEnd);
  gGivenNames.clear();
}

}  // namespace

std::string ReportHtml() {
  std::unique_ptr<Page> page;
  BuildPage(page);
  return std::string(page->data(), page->size());
}

void GenHtmlReport() {
  std::unique_ptr<Page> page;
  BuildPage(page);
  // Written beside out.html and renamed over it once complete; H can write
  // it again, so it is not synced.
  SafeFile out(kReportName, SafeFile::Durability::regenerable);
  bool written = out.Open();
  if (written) {
    std::fwrite(page->data(), 1, page->size(), out.Stream());
    written = out.Commit();
  }
  std::fputs(written ? kMsgWritten : kMsgCannotWrite, stdout);
}
