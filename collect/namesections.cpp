// The collect sections of the names and comments given to addresses: one
// line an address, "$C061 print" and "$C000 text", the text escaped so
// that any comment comes back byte for byte.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/textescape.h"
#include "collect/extensions.h"
#include "console/console.h"
#include "names/names.h"

namespace {

// A name or a comment longer than the longest reply, which no N or ; could
// have given.
const char kMsgTooLong[] = "%s at %04Xh left out: it is longer than %zu bytes.\n";

// "$" and four hexadecimal digits, a blank, and the rest of the line.
bool SplitEntry(const std::string& line, std::uint16_t& addr, std::string& rest) {
  if (line.size() < 7 || line[5] != ' ') return false;
  if (!ParseAddress(std::string_view(line).substr(0, 5), addr)) return false;
  rest = line.substr(line.find_first_not_of(' ', 5));
  return true;
}

void AppendEntry(std::string& body, std::uint16_t addr, const std::string& text) {
  char head[8];
  std::snprintf(head, sizeof head, "$%04X ", static_cast<unsigned>(addr));
  body += head;
  body += text;
  body += "\r\n";
}

}  // namespace

void WriteNames(std::string& body) {
  for (const auto& [addr, name] : gNames) {
    AppendEntry(body, addr, name);
    FlushBody(body);
  }
}

bool ReadNames(const std::vector<std::string>& lines) {
  std::map<std::uint16_t, std::string> names;
  std::set<std::string> spellings;
  std::vector<std::uint16_t> tooLong;
  for (const std::string& line : lines) {
    std::uint16_t addr = 0;
    std::string name;
    if (!SplitEntry(line, addr, name)) return false;
    if (name.size() > kMaxReply) {
      tooLong.push_back(addr);
      continue;
    }
    // Each name follows the rules N keeps, and no name or address is given
    // twice, so the section cannot make a source that does not assemble.
    if (!NameRefusal(name, addr).empty() || names.count(addr) || !spellings.insert(NameKey(name)).second)
      return false;
    names[addr] = name;
  }
  for (std::uint16_t addr : tooLong) std::printf(kMsgTooLong, "Name", static_cast<unsigned>(addr), kMaxReply);
  for (const auto& [addr, name] : names) SetName(addr, name);
  return true;
}

void WriteComments(std::string& body) {
  for (const auto& [addr, text] : gComments) {
    AppendEntry(body, addr, EscapeText(text));
    FlushBody(body);
  }
}

bool ReadComments(const std::vector<std::string>& lines) {
  std::map<std::uint16_t, std::string> comments;
  std::vector<std::uint16_t> tooLong;
  for (const std::string& line : lines) {
    std::uint16_t addr = 0;
    std::string escaped;
    if (!SplitEntry(line, addr, escaped)) return false;
    std::optional<std::string> text = UnescapeText(escaped);
    if (!text || text->empty() || !CommentRefusal(*text).empty() || comments.count(addr)) return false;
    // Longer than it could be typed: left out alone, as the reply would be.
    if (text->size() > kMaxReply) {
      tooLong.push_back(addr);
      continue;
    }
    comments[addr] = *text;
  }
  for (std::uint16_t addr : tooLong) std::printf(kMsgTooLong, "Comment", static_cast<unsigned>(addr), kMaxReply);
  for (const auto& [addr, text] : comments) SetComment(addr, text);
  return true;
}
