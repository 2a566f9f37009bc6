// The translation of "out.asm" into the syntax of pasmo, the Z80 assembler
// that Debian ships, so that the source can be assembled back on a stock
// machine without the Z88 tool chain and its operating-system definition
// files.
//
// The translator only changes syntax, line by line, and knows every line
// shape that "out.asm" may hold; any other line is an error. It never writes
// a byte of its own choosing: what it emits comes from the line it
// translates (instructions and numbers as they stand, CALL_OZ and FPP names
// turned back into their restart and code bytes by the system call tables).
// MODULE and INCLUDE lines are dropped; XREF and DEFC names become EQU
// lines. A name the user gave is written with "G_" in front, since it may be
// one of pasmo's own words (HIGH, MOD, MACRO ...), which z80asm does not
// reserve. Each label line is followed by a check that pasmo places the label
// at the address its name says: a generated name (L_C000) says it in its
// digits, a name the user gave through the table of names, when the caller
// has one. Without it, such a label is not checked, and an XREF of such a
// name is an error, since out.asm does not say its address.
#ifndef CORVANE_TRANSLATE_TRANSLATE_H
#define CORVANE_TRANSLATE_TRANSLATE_H

#include <cstdint>
#include <map>
#include <string>

struct PasmoTranslation {
  bool ok = true;
  std::string error;  // the first problem, with its line number
  std::string text;   // pasmo source, one line ending in CR LF per line
};

// The address of each name given by the user.
using PasmoNames = std::map<std::string, std::uint16_t>;

// Translates the text of an "out.asm" (CR LF line ends, as G writes it).
PasmoTranslation TranslateForPasmo(const std::string& outasm, const PasmoNames& names = {});

// The names of the "Names" sections of a collect file's text ("$C061
// print", one a line, between the heading comment and its braces), added
// to names. False when such a section is damaged; names is then as it was.
bool NamesFromCollect(const std::string& collect, PasmoNames& names);

#endif
