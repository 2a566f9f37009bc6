// A look at the head of "collect" without restoring anything: the code file
// it names and the origin its local areas give, so that start-up can compare
// them with what the command line says before anything is done.
#include <strings.h>

#include <cstdio>
#include <string>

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

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The platform and syntax lines of the Platform section, read on from
// where the head ended and found as the extension reader finds them: a
// heading comment, then "{" ... "}".
void PeekPlatform(CollectHead& head) {
  std::string line;
  bool heading = false;
  bool body = false;
  for (int c = ReadCollectChar();; c = ReadCollectChar()) {
    if (c != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    const std::size_t semicolon = line.find(';');
    const std::string text = Trimmed(line.substr(0, semicolon));
    std::string comment = semicolon == std::string::npos ? "" : Trimmed(line.substr(semicolon + 1));
    if (!comment.empty() && comment.back() == ':') comment.pop_back();
    if (body) {
      if (text == "}") return;
      const std::size_t blank = text.find_first_of(" \t");
      const std::string key = text.substr(0, blank);
      const std::string value = blank == std::string::npos ? "" : Trimmed(text.substr(blank));
      if (strcasecmp(key.c_str(), "platform") == 0) head.platform = value;
      if (strcasecmp(key.c_str(), "syntax") == 0) head.syntax = value;
    } else if (text.empty() && semicolon != std::string::npos) {
      heading = strcasecmp(Trimmed(comment).c_str(), kPlatformSectionName) == 0;
    } else if (text == "{") {
      body = heading;
      heading = false;
    } else if (!text.empty()) {
      heading = false;
    }
    line.clear();
    if (c == EOF) return;
  }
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
