// The platform and syntax of the analysis, and their names.
#include "platform/platform.h"

#include <strings.h>

#include <iterator>

#include "platform/tables.h"

namespace {

Platform gPlatform = Platform::z88;
// Copied from the platform's table by ChoosePlatform; the initial true matches the z88 table, so
// the two agree before any choice.
bool gSystemCalls = true;
Syntax gSyntax = Syntax::z80asm;

// Indexed by the value of Syntax, so the order must follow the enum: Syntax::gnu is 2,
// "gnu-z80asm".
const char* const kSyntaxNames[] = {"z80asm", "pasmo", "gnu-z80asm"};

}  // namespace

const PlatformTable& PlatformOf(Platform p) {
  for (const PlatformTable* table : kPlatformTables)
    if (table->id == p) return *table;
  // An id without a table gets the first one, z88.
  return *kPlatformTables[0];
}

std::optional<Platform> PlatformNamed(std::string_view name) {
  // strcasecmp needs a terminating zero, which a string_view need not have.
  const std::string wanted(name);
  for (const PlatformTable* table : kPlatformTables)
    if (strcasecmp(table->name, wanted.c_str()) == 0) return table->id;
  return std::nullopt;
}

std::optional<Syntax> SyntaxNamed(std::string_view name) {
  const std::string wanted(name);
  // The index found is the enum value: "PASMO" matches at 1, Syntax::pasmo.
  for (std::size_t i = 0; i < std::size(kSyntaxNames); ++i)
    if (strcasecmp(kSyntaxNames[i], wanted.c_str()) == 0) return static_cast<Syntax>(i);
  return std::nullopt;
}

const char* PlatformName(Platform p) { return PlatformOf(p).name; }
const char* SyntaxName(Syntax s) { return kSyntaxNames[static_cast<std::size_t>(s)]; }

std::string PlatformNames() {
  std::string names;
  // The separator goes before each name but the first, so none trails.
  for (const PlatformTable* table : kPlatformTables) names += (names.empty() ? "" : "|") + std::string(table->name);
  return names;
}

std::string SyntaxNames() {
  std::string names;
  for (const char* name : kSyntaxNames) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

Platform CurrentPlatform() { return gPlatform; }
Syntax CurrentSyntax() { return gSyntax; }
const PlatformTable& CurrentPlatformTable() { return PlatformOf(gPlatform); }

// Leaves gSyntax alone: the table's default syntax takes effect only if passed to ChooseSyntax.
void ChoosePlatform(Platform p) {
  gPlatform = p;
  const PlatformTable& table = PlatformOf(p);
  gSystemCalls = table.systemCalls;
  SetPlatformInlineRules(table.rules, table.ruleCount);
}

void ChooseSyntax(Syntax s) { gSyntax = s; }

bool SystemCallsDecoded() { return gSystemCalls; }

