// The symbol files of the tool chains: the forms that I reads, told apart
// by their contents, and the list of names that W writes.
//
// Forms read, besides definitions typed by hand (name EQU value, name:
// EQU value, name = value, DEFC name = value):
//   pasmo's symbol table      name<TAB>EQU 0C000H
//   Debian z80asm's labels    name:<TAB>equ $c000
//   a z88dk DEFC list (.def)  DEFC name = $C000 ; module
//   a z88dk map (.map)        name = $C000 ; addr, public, , module, section, file:line
//                             (and the older "name = $C000, G: module")
//   an sdcc linker map (.map) the "Value  Global" tables of sdld
//   an sdcc NoICE file (.noi) DEF name 0xC000
#ifndef CORVANE_MAIN_SYMFILE_H
#define CORVANE_MAIN_SYMFILE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>

enum class SymbolForm { equates, pasmo, z80asm, z88dkDefc, z88dkMap, sdccMap, sdccNoi };

// How I names the form it took ("an sdcc linker map").
const char* SymbolFormName(SymbolForm form);

// The form a line shows, when it is one that only that form writes (for
// the plain definitions: any definition line); nullopt for every other line.
std::optional<SymbolForm> FormOfLine(const std::string& line);

// What one line of a file of a form gives.
struct SymbolLine {
  enum class Kind {
    nothing,        // blank, a comment, a heading or other text of the form
    definition,     // name and value
    notAnAddress,   // a definition the form marks as no address: a constant, a linker's length
    notDefinition,  // a line that is none of the form's lines
  };
  Kind kind = Kind::nothing;
  std::string name;
  std::string value;  // as written: $C000, 0C000H, 0xC000, 49152
};
SymbolLine ReadSymbolLine(SymbolForm form, const std::string& line);

// Writes the names as "name EQU $C000" lines (CR LF), sorted by address,
// through a temporary file renamed into place; true when the file is there.
bool WriteSymbolFile(const std::string& path, const std::map<std::uint16_t, std::string>& names);

#endif
