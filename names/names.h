// Names and comments that the user gives to addresses.
//
// Every change records its undo action into the open undo step
// (history/history.h); ClearNames records nothing, as the release of a
// whole analysis is undone by keeping it.
//
// A name replaces the generated label name L_xxxx of its address wherever
// the output would use one; a comment is one line of text shown above the
// line of its address. Both belong to the analysis: they are released with
// it and saved with it.
#ifndef CORVANE_NAMES_NAMES_H
#define CORVANE_NAMES_NAMES_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// A name is an assembler identifier of at most this many characters.
constexpr int kMaxNameLength = 32;
// Room for any label name, given or generated, and its terminator.
constexpr int kLabelNameSize = kMaxNameLength + 1;

// Every name and every comment, by address. Read them freely; change them
// only through the functions below, which keep the lookups in step.
extern std::map<std::uint16_t, std::string> gNames;
extern std::map<std::uint16_t, std::string> gComments;

// Why name cannot be given to addr, as one sentence that ends in a full
// stop and no line end ("a name must begin with a letter or _."); empty
// when it can. An empty name is refused too: removing a name is
// RemoveName's work.
std::string NameRefusal(const std::string& name, std::uint16_t addr);

// The spelling by which names are told apart, and reserved words found:
// the word in upper case. Names are unique whatever their case, as the
// assembler may not tell them apart.
std::string NameKey(const std::string& word);

// Gives addr the name, replacing any name it had. The name must have passed
// NameRefusal. The name addr already has changes nothing, and records
// nothing to undo; so with a comment.
void SetName(std::uint16_t addr, const std::string& name);
void RemoveName(std::uint16_t addr);

// The name of addr, or null.
const std::string* NameOf(std::uint16_t addr);
// The address that has the name (compared as NameKey compares), or none.
std::optional<std::uint16_t> AddressNamed(const std::string& name);
bool HasName(std::uint16_t addr);

// The label name of addr as the output spells it: its name, or "L_" and
// four upper-case hex digits. buf holds kLabelNameSize characters; returns
// the length written.
int LabelName(std::uint16_t addr, char* buf);

// Why text cannot be a comment (a line break or another control character
// would break the source it stands in); empty when it can.
std::string CommentRefusal(const std::string& text);

void SetComment(std::uint16_t addr, const std::string& text);  // text passed CommentRefusal
void RemoveComment(std::uint16_t addr);
const std::string* CommentOf(std::uint16_t addr);  // null when there is none
bool HasComment(std::uint16_t addr);

// Operand marks: the 16-bit operand of the instruction at an address is a
// number, written in the form given, never as a label; the instruction
// makes no data reference with it. Changes record their undo actions as
// names do; ClearNames forgets them too.
enum class NumberForm : std::uint8_t { hex, decimal, character, binary };
extern std::map<std::uint16_t, NumberForm> gOperandMarks;
void SetOperandMark(std::uint16_t addr, NumberForm form);
void RemoveOperandMark(std::uint16_t addr);
// The mark of the instruction at addr, or null.
const NumberForm* OperandMarkOf(std::uint16_t addr);
// The form's name as collect and the console spell it: "hex", "decimal",
// "character", "binary"; NumberFormNamed reads it back (false otherwise).
const char* NumberFormName(NumberForm form);
bool NumberFormNamed(const std::string& name, NumberForm& form);
// Whether w can be written in form: a character is a printable one that no
// assembler reads as a quote or an escape.
bool NumberFits(std::uint16_t w, NumberForm form);
// Writes w in form at out ("$0008", "8", "'A'", "%0000000000001000"),
// without a terminator; returns the end. w must fit the form.
char* PutNumber(char* out, std::uint16_t w, NumberForm form);

// Forgets every name and comment, as when the analysis is released.
void ClearNames();

// The reserved words of the output's assembler, in upper case, with what
// each is ("register", "condition", "mnemonic", "directive", "system call",
// or "unknown call" for UNKNOWN, the name out.asm writes for the code of no
// known call); null for a word that is not reserved. The comparison ignores
// case.
const char* ReservedWordKind(const std::string& word);

#endif
