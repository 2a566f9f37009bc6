// The interactive commands of the menu that drive the analysis.
//
// Each command runs its own dialogue on the console, changes the analysis in
// place and returns to the menu; a problem is reported in one line and the
// command ends without changing anything more.
#ifndef CORVANE_MAIN_COMMANDS_H
#define CORVANE_MAIN_COMMANDS_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "areas/areas.h"

void ParseVQ();        // P
void VQpass1();        // drains the parse stack
void DispParsedArea(std::uint16_t start, std::uint16_t end);
void SampleVQ();       // S
// M, and each match of F: the memory view, paged with Q and A and left
// with Esc; in a search on a terminal (inSearch) X leaves it and ends the
// search too.
enum class ViewEnd { next, endSearch };
ViewEnd SampleMemory(std::uint16_t pc, bool inSearch = false);
void FindCode();       // F
truefalse CmpString(std::int32_t saddr, const std::uint8_t* sptr, std::uint8_t l);
void DefineMemory();   // D
void NameLabel();      // N
void CommentLine();    // ;
void ShowXrefs();      // X
void ImportNames();    // I
void ShowListing();    // L: the full-screen listing, on a terminal

// The operations behind the dialogues, for the full-screen listing: the
// same checks, messages and undo lines as the command with these replies.
void ParseFrom(std::int64_t pc);                       // P P pc
void ParseTable(std::int64_t start, std::int64_t end);  // P A start end
// D with the kind's key (P, A, S, D or V, either case); false when nothing
// was defined (an unknown key, a refused range).
bool DefineRange(int key, std::int64_t start, std::int64_t end);
// The kind a key of D defines, as D's undo line names it ("address table"),
// or null for a key that is none.
const char* DefineKindName(int key);
// D, I)nline data: asks for a routine and what follows each call of it,
// declares the rule (or N)one removes it) and makes the parse again under
// the rules in force.
void DefineInlineData();
// The parse made again under the inline rules in force: the program areas
// P followed, its references and include groups are found anew from its
// entries, so that bytes behind calls are classified and the flow that a
// decode of them had found is taken back. One undo action puts it all back.
void ReparseUnderRules();
// O)perand: marks an instruction's 16-bit operand as a number in a form,
// dropping the data reference it made, or as an address again.
void MarkOperand();
// The user's inline data rules, as A lists them after the areas.
void ListInlineRules(std::FILE* out);
void NameAddress(std::uint16_t addr, const std::string& name);    // N; empty removes
void CommentAddress(std::uint16_t addr, const std::string& text);  // ;; empty removes
void WriteNames();     // W
// Writes the names of the analysis to the symbol file path and says so in
// one line on out; true when the file is written.
bool WriteNamesTo(const std::string& path, std::FILE* out);
void ExploreCode();    // E
// After A: the areas that E)xplore classified and nobody changed since.
void DispExploredAreas(std::FILE* out);

// Reply helpers shared by the commands.

// Reads a hexadecimal reply. When the reply is not a number, prints
// "Not a hexadecimal number." and gives nullopt. Values of 2^32 and more
// come back as 0x100000000, above every address.
std::optional<std::int64_t> ReadAddressReply();

// Reads a reply that must be a 16-bit address (the memory view, the sampler
// and the search). A reply above FFFFh prints tooLarge and gives nullopt. A
// reply that is not a number gives keep, without a word, when keep holds an
// address; otherwise it prints "Not a hexadecimal number." and gives nullopt.
std::optional<std::uint16_t> ReadAddress16Reply(const char* tooLarge,
                                                std::optional<std::uint16_t> keep = std::nullopt);

// True when a typed address lies from Org to gEndOfCode inclusive. The
// comparison is made in 64 bits, so a huge reply is simply out of range
// instead of wrapping to a negative 32-bit number.
bool InsideCode(std::int64_t addr);

// The line for a reply above FFFFh where a 16-bit address is asked for.
extern const char kAddressNot16Bit[];

// A short text made by printf's rules, as the undo line of a command.
template <typename... Args>
std::string ShortText(const char* format, Args... args) {
  char text[80];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// The line for a reply that is not a hexadecimal number.
extern const char kNotHexNumber[];

#endif
