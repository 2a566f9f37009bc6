// A look at the head of "collect" without restoring anything: the code file
// it names and the origin its local areas give, so that start-up can compare
// them with what the command line says before anything is done.
#include <cstdio>
#include <string>

#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "collect/collect_internal.h"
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
    }
  }
  std::fclose(collect);
  collect = nullptr;
  return head;
}
