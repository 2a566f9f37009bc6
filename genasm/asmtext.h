// Inside the source generator: the line formats of "out.asm", the writing
// helpers, the reference lookups and the bookkeeping of label names.
//
// Every line of the file ends CR LF; the formats spell it out, since the file
// is written in binary mode. Labels are always "L_" and four upper-case hex
// digits.
#ifndef CORVANE_GENASM_ASMTEXT_H
#define CORVANE_GENASM_ASMTEXT_H

#include <cstdint>

#include "genasm/genasm.h"
#include "refs/refs.h"

namespace genasm {

// --- Console lines -----------------------------------------------------------
constexpr char kMsgGenerating[] = "Generating assembler source...\n";
constexpr char kMsgCannotOpen[] = "Couldn't open assembler output file.\n";
constexpr char kMsgCannotWrite[] = "Couldn't write assembler output file; out.asm is unchanged.\n";
constexpr char kMsgCompleted[] = "Assembler Source Generation completed.\n";

constexpr char kOutFileName[] = "out.asm";

// --- File header, declarations, origin, includes -----------------------------
constexpr char kModuleLine[] = "MODULE out\r\n\r\n";
constexpr char kCallRefsHeading[] = "\r\n; External Call References:\r\n";
constexpr char kDataRefsHeading[] = "\r\n; External Data References:\r\n";
constexpr char kNoRefsLine[] = "; None.\r\n";
constexpr char kXrefFirstName[] = "\r\nXREF L_%04X";
constexpr char kXrefNextName[] = ", L_%04X";
constexpr int kXrefNamesPerLine = 8;
constexpr char kDeclBlockEnd[] = "\r\n\r\n";
constexpr char kOrgLine[] = "\r\nORG $%04X\r\n\r\n";
constexpr char kIncludeLine[] = "\tINCLUDE \"#%s_def\"\r\n";
constexpr char kIncludesEnd[] = "\r\n";

// --- Program areas -----------------------------------------------------------
constexpr char kCodeLabelLine[] = ".L_%04X\r\n";
constexpr char kDataLabelLine[] = ".L_%04X ; Data reference\r\n";  // also in tables
// An instruction line is this indent, the instruction text and kLineEnd.
constexpr char kInstructionIndent[] = "\t\t\t\t";
constexpr char kAreaEnd[] = "\r\n";

// --- Byte rows (void areas, and bytes that cannot stand as instructions) -----
constexpr char kVoidHeading[] = "; %04Xh\r\n";
constexpr char kVoidLabelLine[] = ".L_%04X\t; Data reference\r\n";
constexpr char kDefbFirst[] = "\t\t\t\tDEFB $%02X";
constexpr char kDefbNext[] = ",$%02X";
constexpr char kDefbTextComment[] = "\t; %s";  // the text of bytes kept as DEFB
constexpr char kRowCommentStart[] = "\t; ";    // then 16 characters of the row
constexpr int kRowBytes = 16;
constexpr char kLineEnd[] = "\r\n";

// --- Address tables ----------------------------------------------------------
constexpr char kDefwLine[] = "\t\t\t\tDEFW L_%04X\r\n";

// --- Strings -----------------------------------------------------------------
constexpr char kDefmQuote[] = "\"";
constexpr char kDefmLineBreak[] = "\r\n";
constexpr char kDefmLabelLine[] = ".L_%04X\r\n";
constexpr char kDefmOpen[] = "\t\t\t\tDEFM ";
constexpr char kDefmRunFirst[] = "\"%c";
constexpr char kDefmRunNext[] = " & \"%c";
constexpr char kDefmRunThenByte[] = "\" & $%02X";
constexpr char kDefmByteFirst[] = "$%02X";
constexpr char kDefmByteNext[] = " & $%02X";
constexpr char kDefmAreaEnd[] = "\r\n\r\n";

// --- Equates for names without a label line ----------------------------------
constexpr char kEquatesHeading[] = "\r\n; Labels Without a Label Line:\r\n\r\n";
constexpr char kEquateLine[] = "DEFC L_%04X = $%04X\r\n";

// Writes formatted text into asmfile. Failures are left in the stream's
// error indicator, which VQpass2 reads before closing.
void Emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EmitChar(char c);
void EmitText(const char* text);  // as Emit("%s", text), without formatting
// Hands what Emit collected to asmfile; VQpass2 calls it before closing.
void FlushOut();

// While GenerateSource runs: where the text goes instead of asmfile, and
// the line marks. Null while G writes out.asm, so a mark costs one test.
extern SourceText* gCapture;
// Bytes written so far (handed on or still collected).
std::uint32_t OutOffset();
// Notes that the line about to be written belongs to addr and is of kind.
inline void MarkLine(std::uint16_t addr, LineKind kind) {
  if (gCapture) gCapture->marks.push_back({OutOffset(), addr, kind});
}

// A DEFB line of the bytes first..last, with text as its comment when given.
void DefbLine(std::int32_t first, std::int32_t last, const char* text);

// Lookups by a bare address in gLabelRef and gDataRef; null when absent.
// Valid after ResetNames, which notes the addresses that have records.
Label* FindLabel(std::uint16_t addr);
Data* FindData(std::uint16_t addr);

// Label names of one generation: which are used (as an operand or a table
// word) and which are defined (by a label line or an XREF declaration).
void ResetNames();
void NoteUsed(std::uint16_t addr);
void NoteUsedIn(const char* text);  // every L_xxxx name in an instruction text
void NoteDeclared(std::uint16_t addr);
// Writes the label line for addr in format, unless the name is defined
// already (only an inconsistent analysis can declare a local address
// external), so that no name is ever defined twice.
void LabelLine(const char* format, std::uint16_t addr);
// The closing block of DEFC equates for every name used but not defined;
// nothing when there is none.
void WriteEquates();

}  // namespace genasm

#endif
