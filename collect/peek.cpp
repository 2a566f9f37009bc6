// A look at the head of "collect" without restoring anything: the code file
// it names and the origin its local areas give, so that start-up can compare
// them with what the command line says before anything is done.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "collect/collect_internal.h"
#include "collect/extensions.h"
#include "collect/lexer.h"

namespace {

bool SkipToBrace() {
  while (GetSym() != symbols::lcurly) {
    if (sym == symbols::newline) return false;
  }
  return true;
}

bool IsNumber(symbols s) { return s == symbols::hexconst || s == symbols::decmconst; }

// The lowest start of the entries of the local area section, read as the
// reader reads them; nothing when the section holds no well-formed start.
std::optional<std::int32_t> LowestLocalStart() {
  std::optional<std::int32_t> lowest;
  if (!SkipToBrace()) return lowest;
  for (GetSym(); sym != symbols::rcurly && sym != symbols::newline;) {
    if (sym != symbols::lparen || !IsNumber(GetSym())) break;
    const std::int32_t start = static_cast<std::uint16_t>(GetConstant());
    if (!lowest || start < *lowest) lowest = start;
    while (GetSym() != symbols::rparen) {
      if (sym == symbols::rcurly || sym == symbols::newline) return lowest;
    }
    if (GetSym() == symbols::comma) GetSym();
  }
  return lowest;
}

std::string Trimmed(std::string_view s) { return std::string(Trim(s, " \t\r")); }

// A Platform section's body holds two lines at most; one more, and it is
// not a readable one.
constexpr std::size_t kPlatformLines = 3;

// One line of the text that PeekPlatform looks at.
struct PlatformScan {
  bool heading = false;
  bool body = false;
  bool done = false;
  std::vector<std::string> lines;  // of the body, without comments and blanks

  void Line(const std::string& line) {
    const std::size_t semicolon = line.find(';');
    const std::string code = Trimmed(line.substr(0, semicolon));
    std::string comment = semicolon == std::string::npos ? "" : Trimmed(line.substr(semicolon + 1));
    if (!comment.empty() && comment.back() == ':') comment.pop_back();
    if (body) {
      if (code == "}") {
        done = true;
        return;
      }
      if (!code.empty() && lines.size() < kPlatformLines) lines.push_back(code);
    } else if (code.empty()) {
      heading = strcasecmp(Trimmed(comment).c_str(), kPlatformSectionName) == 0;
    } else if (code == "{") {
      body = heading;
      heading = false;
    } else {
      heading = false;
    }
  }
};

// The platform of the Platform section, found as the extension reader
// finds it, a heading comment, then "{" ... "}", and read by the same
// rules; nothing for a section that is damaged or never closed. The
// text is read again from its start in blocks, and only the lines that
// begin with a semicolon or a brace, and those of the section's body, are
// kept (each up to a bounded length); the long lists of areas and
// references are passed over, and nothing of the text is held beyond a
// block.
void PeekPlatform(CollectHead& head) {
  constexpr std::size_t kKept = 4096;
  std::rewind(collect);
  PlatformScan scan;
  std::string line;
  bool atStart = true;   // no character of the line but blanks seen yet
  bool keeping = false;  // the line is one to look at
  char block[1 << 16];
  for (std::size_t n; !scan.done && (n = std::fread(block, 1, sizeof block, collect)) > 0;) {
    for (std::size_t i = 0; i < n && !scan.done; ++i) {
      // The rest of a line passed over, at once.
      if (!atStart && !keeping) {
        const void* nl = std::memchr(block + i, '\n', n - i);
        if (!nl) break;
        i = static_cast<std::size_t>(static_cast<const char*>(nl) - block);
      }
      const char c = block[i];
      if (c == '\n') {
        if (keeping) scan.Line(line);
        line.clear();
        atStart = true;
        keeping = false;
        continue;
      }
      if (atStart) {
        if (c == ' ' || c == '\t' || c == '\r') continue;
        atStart = false;
        keeping = scan.body || c == ';' || c == '{';
        if (!keeping) scan.heading = false;
      }
      if (keeping && line.size() < kKept) line.push_back(c);
    }
  }
  if (!scan.done && keeping) scan.Line(line);
  if (!scan.done) return;
  if (const std::optional<PlatformChoice> choice = ParsePlatformLines(scan.lines)) head.platform = choice->platform;
}

}  // namespace

CollectHead PeekCollectFile() {
  CollectHead head;
  bool notRegular = false;
  collect = OpenCollectForReading(notRegular);
  if (!collect) return head;
  ResetLexer();
  if (SkipToBrace()) {
    std::string name;
    int c;
    while ((c = ReadCollectChar()) != EOF && c != '}' && name.size() < kCodeFileNameSize) name.push_back(static_cast<char>(c));
    if (c == '}') {
      head.name = name;
      head.origin = LowestLocalStart();
      PeekPlatform(head);
    }
  }
  std::fclose(collect);
  collect = nullptr;
  return head;
}
