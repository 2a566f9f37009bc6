// The listing's model: the source writer's text cut into lines, each line's
// address and bytes, the index from an address to its line, and the search
// and ranges that the keys of the view work with.
#include "listing/listing.h"

#include <algorithm>
#include <cctype>

#include "areas/areas.h"
#include "base/base.h"
#include "base/hexnumber.h"
#include "codeimage/codeimage.h"
#include "names/names.h"

namespace {

// Marks an index slot that no line has claimed; LineOf turns it into npos.
constexpr std::uint32_t kNoLine = 0xFFFFFFFFu;

// The lines that write code bytes: their mark's address is the first of them.
bool WritesBytes(LineKind kind) {
  return kind == LineKind::code || kind == LineKind::bytes || kind == LineKind::words ||
         kind == LineKind::text;
}

// Takes 64 bits so that callers can test a value before narrowing it to an address. Both ends are
// inclusive.
bool InCode(std::int64_t addr) { return addr >= Org && addr <= gEndOfCode; }

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The address that a word of a line names: L_ and four hex digits, or a
// name the user gave.
std::optional<std::uint16_t> AddressOfName(std::string_view word) {
  // A six-character name the user gave, such as L_LOOP, also gets in here; its tail is not
  // hexadecimal, so it falls through to the lookup by name.
  if (word.size() == 6 && word[0] == 'L' && word[1] == '_') {
    if (const std::optional<std::uint64_t> value = ParseHex(word.substr(2), kHexBare))
      return static_cast<std::uint16_t>(*value);
  }
  return AddressNamed(std::string(word));
}


}  // namespace

// Works in three passes that depend on each other: byte counts from the marks, then lines that
// take over those counts, then the index filled from the finished lines.
void ListingText::Build() {
  GenerateSource(source_);
  lines_.clear();
  labels_.clear();
  const std::string_view text = source_.text();
  const std::vector<LineMark>& marks = source_.marks;

  // The bytes of each mark that writes them: up to the next such mark, or
  // to the end of the code after the last.
  std::vector<std::uint16_t> counts(marks.size(), 0);
  // One past the last code byte, so that the last mark's count reaches the end. With code ending
  // at C0FFh and marks at C000h and C003h, the backward walk gives C003h 253 bytes and C000h 3.
  std::int32_t next = gEndOfCode + 1;
  for (std::size_t m = marks.size(); m-- > 0;) {
    if (!WritesBytes(marks[m].kind)) continue;
    const std::int32_t count = next - marks[m].addr;
    // A mark that does not lie below its successor would give a count of zero or less, which is
    // kept as 0: a line that writes no bytes.
    counts[m] = static_cast<std::uint16_t>(std::clamp(count, 0, 0xFFFF));
    next = marks[m].addr;
  }

  lines_.reserve(marks.size() + 64);
  std::size_t mark = 0;
  bool inMark = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find("\r\n", pos);
    const std::size_t next_pos = end == std::string_view::npos ? text.size() : end + 2;
    if (end == std::string_view::npos) end = text.size();
    ListingLine line;
    line.offset = static_cast<std::uint32_t>(pos);
    line.length = static_cast<std::uint32_t>(end - pos);
    bool first = false;
    // Relies on marks in ascending order of offset. Of several marks at or before this line the
    // last one wins, and it stays in force for the lines below until another mark is reached.
    while (mark < marks.size() && marks[mark].offset <= pos) {
      first = marks[mark].offset == pos;
      inMark = true;
      ++mark;
    }
    if (inMark) {
      const LineMark& m = marks[mark - 1];
      line.kind = m.kind;
      line.addr = m.addr;
      line.placed = m.kind != LineKind::other && line.length > 0;
      // Only the line on which the mark begins gets the count; further lines of the same mark keep
      // 0, so the bytes are not claimed twice.
      if (first && WritesBytes(m.kind)) line.bytes = counts[mark - 1];
      if (line.placed && line.kind == LineKind::label) labels_.push_back(line.addr);
    }
    lines_.push_back(line);
    pos = next_pos;
  }
  // A label mark that spans several lines pushed its address once for each. Nothing is sorted
  // here: the binary searches below need the marks to bring labels in ascending order.
  labels_.erase(std::unique(labels_.begin(), labels_.end()), labels_.end());

  index_.assign(Codesize > 0 ? static_cast<std::size_t>(Codesize) : 0, kNoLine);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ListingLine& l = lines_[i];
    if (!l.placed) continue;
    const std::int32_t count = l.bytes ? l.bytes : 1;
    for (std::int32_t a = l.addr; a < l.addr + count; ++a) {
      const std::size_t at = static_cast<std::uint16_t>(a - Org);
      // The first line to claim an address keeps it. When a label line and a 3-byte code line both
      // stand at C000h, C000h leads to the label, C001h and C002h to the code line.
      if (at < index_.size() && index_[at] == kNoLine) index_[at] = static_cast<std::uint32_t>(i);
    }
  }
}

std::size_t ListingText::LineOf(std::uint16_t addr) const {
  // The difference wraps in 16 bits, so an address below the origin becomes a large index: with
  // the origin at C000h, BFFFh gives FFFFh, which the bound check turns away.
  const std::size_t at = static_cast<std::uint16_t>(addr - static_cast<std::uint16_t>(Org));
  if (at >= index_.size() || index_[at] == kNoLine) return npos;
  return index_[at];
}

// AddressAt looks through blank lines, so a gap between a comment and its code does not stop the
// walk; a line with bytes or a change of address does.
std::size_t ListingText::PastLabels(std::size_t i, std::uint16_t addr) const {
  while (i + 1 < lines_.size() && lines_[i].bytes == 0 && AddressAt(i + 1) == addr) ++i;
  return i;
}

std::optional<std::uint16_t> ListingText::AddressAt(std::size_t i) const {
  for (; i < lines_.size(); ++i)
    if (lines_[i].placed) return lines_[i].addr;
  return std::nullopt;
}

std::uint16_t ListingText::LastAddressOf(std::size_t i) const {
  const ListingLine& l = lines_[i];
  return static_cast<std::uint16_t>(l.bytes ? l.addr + l.bytes - 1 : l.addr);
}

std::optional<std::uint16_t> ListingText::OperandTarget(std::size_t i) const {
  const ListingLine& l = lines_[i];
  if (!l.placed || (l.kind != LineKind::code && l.kind != LineKind::words)) return std::nullopt;
  std::string_view text = Text(i);
  const std::size_t comment = text.find(';');
  if (comment != std::string_view::npos) text = text.substr(0, comment);
  std::optional<std::uint16_t> found;
  for (std::size_t p = 0; p < text.size();) {
    if (text[p] == '$') {
      std::size_t e = p + 1;
      std::uint32_t value = 0;
      while (e < text.size() && HexDigitValue(static_cast<unsigned char>(text[e])) >= 0) {
        value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(static_cast<unsigned char>(text[e])));
        ++e;
      }
      // A length of 5 is the dollar sign and exactly four digits: $C0D6 counts as an address,
      // while a byte such as $C3 is read past and ignored.
      if (e - p == 5 && InCode(value)) found = static_cast<std::uint16_t>(value);
      p = e;
    } else if (IsWordChar(text[p]) && !std::isdigit(static_cast<unsigned char>(text[p]))) {
      std::size_t e = p;
      while (e < text.size() && IsWordChar(text[e])) ++e;
      // Mnemonics and registers are looked up too, and drop out when they name no address in the
      // code. Words that begin with a digit are skipped whole further down, so their letters
      // cannot start a name.
      const std::optional<std::uint16_t> addr = AddressOfName(text.substr(p, e - p));
      if (addr && InCode(*addr)) found = addr;
      p = e;
    } else if (IsWordChar(text[p])) {
      while (p < text.size() && IsWordChar(text[p])) ++p;
    } else {
      ++p;
    }
  }
  return found;
}

bool ListingText::HasLabelLine(std::uint16_t addr) const {
  return std::binary_search(labels_.begin(), labels_.end(), addr);
}

std::optional<std::uint16_t> ListingText::NextLabelAfter(std::uint16_t addr) const {
  // Strictly after addr: a range that begins on a label must run to the following one, not end
  // before it starts.
  const auto it = std::upper_bound(labels_.begin(), labels_.end(), addr);
  if (it == labels_.end()) return std::nullopt;
  return *it;
}

std::optional<std::vector<std::uint8_t>> SearchPattern(std::string_view typed) {
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) typed.remove_prefix(1);
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) typed.remove_suffix(1);
  std::vector<std::uint8_t> bytes;
  if (!typed.empty() && typed.front() == '"') {
    // Fewer than three characters means a lone quote or an empty text, and neither gives anything
    // to look for.
    if (typed.size() < 3 || typed.back() != '"') return std::nullopt;
    for (char c : typed.substr(1, typed.size() - 2)) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
  }
  // Hexadecimal bytes, joined or apart, each group optionally as $C3 or C3h.
  std::size_t p = 0;
  while (p < typed.size()) {
    if (typed[p] == ' ' || typed[p] == ',' || typed[p] == '\t') {
      ++p;
      continue;
    }
    std::size_t e = p;
    while (e < typed.size() && typed[e] != ' ' && typed[e] != ',' && typed[e] != '\t') ++e;
    std::string_view group = typed.substr(p, e - p);
    if (group.front() == '$') {
      group.remove_prefix(1);
    } else if (group.size() > 2 && group[0] == '0' && (group[1] == 'x' || group[1] == 'X')) {
      group.remove_prefix(2);
    } else if (group.back() == 'h' || group.back() == 'H') {
      group.remove_suffix(1);
    }
    // Digits must pair up within their own group: C310C0 gives three bytes, but "C3 1" is refused.
    // Only one notation is stripped, so $C3h fails here as well.
    if (group.empty() || group.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < group.size(); i += 2) {
      const int hi = HexDigitValue(static_cast<unsigned char>(group[i]));
      const int lo = HexDigitValue(static_cast<unsigned char>(group[i + 1]));
      if (hi < 0 || lo < 0) return std::nullopt;
      bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    p = e;
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

std::optional<std::uint16_t> FindPattern(const std::vector<std::uint8_t>& pattern, std::uint16_t from,
                                         bool& wrapped) {
  wrapped = false;
  const std::int64_t size = static_cast<std::int64_t>(pattern.size());
  if (size == 0 || size > Codesize) return std::nullopt;
  // The last address at which the whole pattern still fits: for 3 bytes and code ending at C0FFh
  // it is C0FDh.
  const std::int64_t lastStart = gEndOfCode - size + 1;
  auto matches = [&](std::int64_t at) {
    for (std::int64_t k = 0; k < size; ++k)
      if (getbyte(static_cast<std::uint16_t>(at + k)) != pattern[static_cast<std::size_t>(k)]) return false;
    return true;
  };
  // Starting one past from lets a repeated search move on, even to a match that overlaps the last
  // one. A from outside the code searches everything in this first pass.
  const std::int64_t start = InCode(from) ? from + 1 : Org;
  for (std::int64_t at = start; at <= lastStart; ++at)
    if (matches(at)) return static_cast<std::uint16_t>(at);
  // Also left true when the second pass finds nothing, so it has meaning only together with a
  // match. That pass ends at from itself, so a sole match under the cursor is found again.
  wrapped = true;
  for (std::int64_t at = Org; at < start && at <= lastStart; ++at)
    if (matches(at)) return static_cast<std::uint16_t>(at);
  return std::nullopt;
}

std::optional<AddressRange> NaturalRange(const ListingText& text, int key, std::uint16_t addr) {
  if (!InCode(addr)) return std::nullopt;
  const area* a = LocalAreaAt(addr);
  const std::uint16_t areaEnd = a ? a->end : static_cast<std::uint16_t>(gEndOfCode);
  const std::optional<std::uint16_t> label = text.NextLabelAfter(addr);
  switch (std::tolower(key)) {
    case 's':
      // The scan for the zero byte may run past the end of the area; only when the code holds none
      // does the area's end serve. The wide counter lets the loop end when the code reaches FFFFh.
      for (std::int64_t at = addr; at <= gEndOfCode; ++at)
        if (getbyte(static_cast<std::uint16_t>(at)) == 0) return AddressRange{addr, static_cast<std::uint16_t>(at)};
      return AddressRange{addr, areaEnd};
    case 'a':
      // Unlike the kinds below, a table is not held to the area's end.
      return AddressRange{addr, label ? static_cast<std::uint16_t>(*label - 1)
                                      : static_cast<std::uint16_t>(gEndOfCode)};
    case 'p':
    case 'd':
    case 'v':
      // The nearer limit wins. From C010h in an area ending at C07Fh, a label at C040h gives
      // C010h-C03Fh, and one at C090h gives C010h-C07Fh.
      return AddressRange{addr, label && *label <= areaEnd ? static_cast<std::uint16_t>(*label - 1) : areaEnd};
    default:
      return std::nullopt;
  }
}
