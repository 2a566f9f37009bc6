// The machine the code runs on and the assembler out.asm is written for,
// both chosen when an analysis starts and kept with it in collect.
//
// A platform is data, one table each: what follows its restarts and calls
// (inline data rules, rules/rules.h), its entry points, the names of its
// firmware entry points and system variables, and its default syntax. The
// Z88's system calls (CALL_OZ, FPP) and the operating-system INCLUDE
// groups belong to the z88 platform alone; on every other platform each
// RST is a plain restart.
//
// A syntax says how out.asm spells what differs between assemblers: the
// declarations of external addresses, label lines, equates, strings, the
// instruction forms an assembler lacks, and its reserved words.
#ifndef CORVANE_PLATFORM_PLATFORM_H
#define CORVANE_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/rules.h"

enum class Platform : std::uint8_t { z88, z80, spectrum, msx, cpm };
enum class Syntax : std::uint8_t {
  z80asm,  // the Z88 Development Kit's module assembler
  pasmo,   // Debian's pasmo
  gnu,     // Debian's package z80asm
};

// A fixed address of the machine with its documented name.
struct KnownName {
  std::uint16_t addr;
  const char* name;
};

struct PlatformTable {
  Platform id;
  const char* name;  // as --platform and collect spell it
  Syntax syntax;     // the default output syntax
  bool systemCalls;  // RST 20h and RST 18h are the Z88's system calls
  const InlineRule* rules;
  std::size_t ruleCount;
  const KnownName* names;
  std::size_t nameCount;
  // The addresses a new analysis of code at an origin may parse from (the
  // restarts the machine calls into, where they lie in the code).
  const std::uint16_t* entries;
  std::size_t entryCount;
  // The origin of a new analysis when none is given (none for most).
  std::int32_t defaultOrigin;  // -1 when there is none
};

// The table of a platform.
const PlatformTable& PlatformOf(Platform p);
// The platform and syntax named so ("z88", "spectrum"; "pasmo"), in any
// case; nullopt for another name.
std::optional<Platform> PlatformNamed(std::string_view name);
std::optional<Syntax> SyntaxNamed(std::string_view name);
const char* PlatformName(Platform p);
const char* SyntaxName(Syntax s);
// Every name, joined by "|", for a usage text: "z88|z80|spectrum|msx|cpm".
std::string PlatformNames();
std::string SyntaxNames();

// The platform and syntax of the analysis: z88 and z80asm unless chosen.
Platform CurrentPlatform();
Syntax CurrentSyntax();
const PlatformTable& CurrentPlatformTable();
// Chooses the platform (and puts its inline rules in force) and the
// syntax. Nothing is recorded to undo: they are chosen when an analysis
// starts or is restored.
void ChoosePlatform(Platform p);
void ChooseSyntax(Syntax s);

// Whether the Z88's system calls are decoded (the z88 platform).
bool SystemCallsDecoded();

#endif
