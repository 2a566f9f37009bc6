// Inside the collect module: the extension sections of "collect", what the
// eight base blocks cannot hold, in further sections after the include
// section.
//
// Each extension section is a comment line that names it, then a line "{",
// its body lines, and a line "}", followed by an empty line; lines end CR LF:
//
//   ; Single Data References:
//   {
//   $C0BC, $C0BE
//   }
//
// The base reader never reads past the include section, so a file with
// extension sections reads as before wherever they are not understood, and
// a file without them (every file written before they existed) reads as it
// always did. The extension reader finds sections by their names (without
// regard to case): a name it does not know is skipped, so an older build
// reads a newer file. In a body a semicolon begins a comment to the end of
// its line, as everywhere in the file; text values are written with
// EscapeText (base/textescape.h), which keeps semicolons, braces and line
// breaks out of them.
//
// Adding a section is one entry in kCollectSections (extensions.cpp) and
// its two functions. A reader checks the whole body before it changes
// anything: when it finds a fault it returns false having changed nothing,
// and the section is reported damaged in one line and left out.
#ifndef CORVANE_COLLECT_EXTENSIONS_H
#define CORVANE_COLLECT_EXTENSIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct CollectSection {
  const char* name;      // the heading: "; " name ":"
  const char* progress;  // the reader's progress line, "Reading ...\n"
  // Appends the body, every line ending CR LF; an empty body is allowed.
  void (*write)(std::string& body);
  // Takes the body lines without their line ends and comments, with the
  // blanks around them trimmed and empty lines left out. False, with
  // nothing changed, when the body cannot be used.
  bool (*read)(const std::vector<std::string>& lines);
  // Written only when its body is not empty: a section that files written
  // before it existed do without wherever it holds nothing.
  bool onlyWhenHeld = false;
};

// The extension sections, in file order.
extern const CollectSection kCollectSections[];

// The section of that name, or null.
const CollectSection* FindCollectSection(std::string_view name);

// Writes every extension section into `collect` (collect/collect.h).
void WriteExtensionSections();
// Reads the extension sections from `collect`, from just after the include
// section's closing brace to the end of the text. The lexer has read that
// brace last.
void ReadExtensionSections();

// Called by a section's writer as its body grows: while the section is
// written into the file, a large body goes out there and is emptied, so
// that no body is held whole.
void FlushBody(std::string& body);

// Shared body formats.

// "$" and one to four hexadecimal digits, the whole of item; false otherwise.
bool ParseAddress(std::string_view item, std::uint16_t& addr);
// Addresses as "$%04X", eight a line joined by ", ".
void AppendAddressList(std::string& body, const std::vector<std::uint16_t>& addrs);
// The addresses of such lines; any item that is not "$" and one to four
// hexadecimal digits makes it nullopt.
std::optional<std::vector<std::uint16_t>> ParseAddressList(const std::vector<std::string>& lines);

// The sections.

// The platform and the output syntax, one line each ("platform spectrum",
// "syntax pasmo"); written only when they are not z88 and z80asm, which a
// file without the section means. It comes first, since the names that
// follow are checked against the syntax's reserved words.
constexpr char kPlatformSectionName[] = "Platform";
// The base name of the files G and H write ("name a"), when it is not
// "out": a restore of the analysis writes a.asm again. The command line's
// --output holds over it.
constexpr char kOutputSectionName[] = "Output Files";
void WriteOutputName(std::string& body);
bool ReadOutputName(const std::vector<std::string>& lines);
void WritePlatform(std::string& body);
bool ReadPlatform(const std::vector<std::string>& lines);
// The platform and syntax of a Platform section's body lines (without
// comments and blanks), or nothing when the body is not a readable one.
struct PlatformChoice {
  Platform platform;
  Syntax syntax;
};
std::optional<PlatformChoice> ParsePlatformLines(const std::vector<std::string>& lines);

// The user's inline data rules (rules/rules.h), one a line: "$C061 string",
// "$0008 count $01", "$C100 end $FF"; written only when there is one.
void WriteInlineRules(std::string& body);
bool ReadInlineRules(const std::vector<std::string>& lines);

// The operand marks (names/names.h), one a line: "$4009 decimal".
void WriteOperandMarks(std::string& body);
bool ReadOperandMarks(const std::vector<std::string>& lines);

// Data references met only once (not referenced): the base blocks keep only
// those met more than once. Their local standing follows from the external
// areas, as when they were met.
void WriteSingleDataRefs(std::string& body);
bool ReadSingleDataRefs(const std::vector<std::string>& lines);

// The names and the comments given to addresses (collect/namesections.cpp),
// one "$xxxx" line each: the name as it is, the comment text escaped.
void WriteNames(std::string& body);
bool ReadNames(const std::vector<std::string>& lines);
void WriteComments(std::string& body);
bool ReadComments(const std::vector<std::string>& lines);

// The runs that P followed (runs/runs.h), "$start-$end" each, four a line:
// kept only when they decide the listing (RunsShapeListing), so that the
// file of an analysis whose listing they do not change is as it was before
// they were kept.
void WriteRuns(std::string& body);
bool ReadRuns(const std::vector<std::string>& lines);

// What E)xplore marked (explore/explore.h): the ranges it classified,
// "$C000, $C0FF program" a line; the user's void ranges, "$C000, $C0FF";
// and the routines whose inline rule it declared, as an address list.
void WriteExploredAreas(std::string& body);
bool ReadExploredAreas(const std::vector<std::string>& lines);
void WriteUserVoidAreas(std::string& body);
bool ReadUserVoidAreas(const std::vector<std::string>& lines);
// The islands E found that nothing refers to, "$C000, $C0FF" a line.
void WriteExploredGuesses(std::string& body);
bool ReadExploredGuesses(const std::vector<std::string>& lines);
void WriteExploredRules(std::string& body);
bool ReadExploredRules(const std::vector<std::string>& lines);

#endif
