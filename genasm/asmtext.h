// Inside the source generator: the line formats of "out.asm", the writing
// helpers, the reference lookups and the bookkeeping of label names.
//
// Every line of the file ends CR LF; the formats spell it out, since the file
// is written in binary mode. A label is the name the user gave its address,
// or else "L_" and four upper-case hex digits (LabelName of names/names.h).
#ifndef CORVANE_GENASM_ASMTEXT_H
#define CORVANE_GENASM_ASMTEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/addressbits.h"
#include "base/base.h"
#include "genasm/genasm.h"
#include "refs/refs.h"

namespace genasm {

constexpr std::int32_t kAddressSpace = 0x10000;
// --- Console lines -----------------------------------------------------------
constexpr char kMsgGenerating[] = "Generating assembler source...\n";
constexpr char kMsgCannotOpen[] = "Couldn't open assembler output file.\n";
constexpr char kMsgCannotWrite[] = "Couldn't write assembler output file; %s is unchanged.\n";
constexpr char kMsgCompleted[] = "Assembler Source Generation completed.\n";

// --- File header, declarations, origin, includes -----------------------------
constexpr char kModuleLine[] = "MODULE out\r\n\r\n";
constexpr char kCallRefsHeading[] = "\r\n; External Call References:\r\n";
constexpr char kDataRefsHeading[] = "\r\n; External Data References:\r\n";
constexpr char kNoRefsLine[] = "; None.\r\n";
constexpr char kXrefFirstName[] = "\r\nXREF %s";
constexpr char kXrefNextName[] = ", %s";
constexpr int kXrefNamesPerLine = 8;
constexpr char kDeclBlockEnd[] = "\r\n\r\n";
constexpr char kOrgLine[] = "\r\nORG $%04X\r\n\r\n";
constexpr char kIncludeLine[] = "\tINCLUDE \"#%s_def\"\r\n";
constexpr char kIncludesEnd[] = "\r\n";

// --- Label lines and comment lines -------------------------------------------
// A label line is ".", the label name, the mark of its kind, and then the
// cross-references ("calls: C00D, C045; jumps: C067"), introduced by
// kXrefOpen when the mark has no ";" of its own, kXrefAfterMark otherwise.
constexpr char kLabelStart[] = ".";
constexpr char kDataMark[] = " ; Data reference";     // program areas, tables
constexpr char kVoidDataMark[] = "\t; Data reference";  // byte rows
constexpr char kXrefOpen[] = " ; ";
constexpr char kXrefAfterMark[] = "; ";
constexpr char kXrefGroupSeparator[] = "; ";
constexpr char kXrefAddrSeparator[] = ", ";
constexpr char kXrefRestStart[] = " and ";  // then the count of the others
constexpr char kXrefRestEnd[] = " more";
constexpr int kXrefsPerGroup = 8;
constexpr char kXrefCalls[] = "calls: ";
constexpr char kXrefJumps[] = "jumps: ";
constexpr char kXrefData[] = "data: ";
// A comment stands on a line of its own above the line of its address.
constexpr char kCommentLine[] = "; %s\r\n";

// --- Program areas -----------------------------------------------------------
// An instruction line is this indent, the instruction text and kLineEnd.
constexpr char kInstructionIndent[] = "\t\t\t\t";
constexpr char kAreaEnd[] = "\r\n";
// The comments of the DEFB rows of an instruction that the start of a run
// cuts: its first bytes, when it has no text ("FD prefix of the instruction
// at 4000h" after the bytes), and its last bytes, which the run hides.
constexpr char kCutPrefixComment[] = " prefix of the instruction at %04Xh";
constexpr char kHiddenComment[] = "rest of the instruction at %04Xh";

// --- Byte rows (void areas, and bytes that cannot stand as instructions) -----
constexpr char kVoidHeading[] = "; %04Xh\r\n";
constexpr char kDefbFirst[] = "\t\t\t\tDEFB $";  // then two hex digits
constexpr char kDefbNext[] = ",$";                // then two hex digits
constexpr char kDefbTextComment[] = "\t; %s";  // the text of bytes kept as DEFB
constexpr char kRowCommentStart[] = "\t; ";    // then one character per byte of the row
constexpr int kRowBytes = 16;
constexpr char kLineEnd[] = "\r\n";

// --- Address tables ----------------------------------------------------------
constexpr char kDefwStart[] = "\t\t\t\tDEFW ";  // then the name and kLineEnd

// --- Strings -----------------------------------------------------------------
constexpr char kDefmQuote[] = "\"";
constexpr char kDefmLineBreak[] = "\r\n";
constexpr char kDefmOpen[] = "\t\t\t\tDEFM ";
// Each element of a DEFM line: a run opens with its first character, a
// byte element ends with its two hex digits.
constexpr char kDefmRunFirst[] = "\"";
constexpr char kDefmRunNext[] = " & \"";
constexpr char kDefmRunThenByte[] = "\" & $";
constexpr char kDefmByteFirst[] = "$";
constexpr char kDefmByteNext[] = " & $";
constexpr char kDefmAreaEnd[] = "\r\n\r\n";

// --- Equates for names without a label line ----------------------------------
constexpr char kEquatesHeading[] = "\r\n; Labels Without a Label Line:\r\n\r\n";

// --- What each syntax spells its own way -----------------------------------------
// The forms above are z80asm's where no entry here replaces them.
struct SyntaxForms {
  const char* moduleLine;  // the file's first line, or empty
  // Externals: true for XREF lists (kXrefFirstName, kXrefNextName), false
  // for one equate line each, externFirst or externNext with the name and
  // the address.
  bool xrefLists;
  const char* externFirst;
  const char* externNext;
  // A label line: labelStart, the name, labelEnd.
  const char* labelStart;
  const char* labelEnd;
  // An equate: equateStart, the name, equateValue, four hex digits.
  const char* equateStart;
  const char* equateValue;
  bool includes;    // the INCLUDE lines of the system-call groups
  bool callMacros;  // CALL_OZ(...) and FPP(...) as they stand, else DEFB rows
  // The elements of a DEFM line after the first: a run after a byte, a
  // byte after a run, a byte after a byte.
  const char* defmRunNext;
  const char* defmRunThenByte;
  const char* defmByteNext;
  bool backslashInRun;  // a backslash stands in a run as it is
  // An instruction form the assembler does not know (its text as the
  // formatter writes it), which is written as a DEFB row with the text as
  // its comment; null when it knows every form.
  bool (*lacks)(const char* text);
};
// The forms of the analysis's syntax (platform/platform.h).
const SyntaxForms& Forms();

// Writes formatted text into asmfile (or, for GenerateSource, into memory).
// Failures are left in the stream's error indicator, which the commit of
// out.asm reads.
void Emit(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EmitText(const char* text);  // as Emit("%s", text), without formatting
// Hands what Emit collected to asmfile; called once the source is complete.
// The text in memory stays where it is.
void FlushOut();

// The lines written for every instruction and every byte are put together
// by hand, in place at the end of the output buffer: Room gives space for n
// more characters there (n at most kMaxPiece), Commit takes what was
// written up to end.
//
// The buffer is gOut, of gOutSize bytes, gOutLen of them written: for G a
// block of kOutSize bytes that goes to asmfile whenever it fills, for
// GenerateSource the text in memory itself, which grows. MoreRoom makes
// room for n more bytes: for G by handing the block to asmfile, which
// leaves kOutSize, for GenerateSource by growing the text.
constexpr std::size_t kMaxPiece = 256;
constexpr std::size_t kOutSize = 1 << 16;
extern char* gOut;
extern std::size_t gOutSize;
extern std::size_t gOutLen;
void MoreRoom(std::size_t n);
inline char* Room(std::size_t n) {
  if (n > gOutSize - gOutLen) MoreRoom(n);
  return gOut + gOutLen;
}
inline void Commit(char* end) { gOutLen = static_cast<std::size_t>(end - gOut); }

// While GenerateSource runs: where the text goes instead of asmfile, and
// the line marks. Null while G writes out.asm, so a mark costs one test.
extern SourceText* gCapture;
// Sends the text into out, with room for expected bytes at first, until
// EndCapture, which ends out's text there.
void BeginCapture(SourceText& out, std::size_t expected);
void EndCapture();
// Bytes of the text in memory written so far.
inline std::uint32_t OutOffset() { return static_cast<std::uint32_t>(gOutLen); }
// Adds the mark of a line at offset; a line has one mark, so a mark where
// the last one stands replaces it.
inline void AddMark(std::vector<LineMark>& marks, std::uint32_t offset, std::uint16_t addr, LineKind kind,
                    bool named = true) {
  if (!marks.empty() && marks.back().offset == offset)
    marks.back() = {offset, addr, kind, named};
  else
    marks.push_back({offset, addr, kind, named});
}
// Notes that the line about to be written belongs to addr and is of kind
// (and, for an instruction, whether it names a label).
inline void MarkLine(std::uint16_t addr, LineKind kind, bool named = true) {
  if (gCapture) AddMark(gCapture->marks, OutOffset(), addr, kind, named);
}

// A DEFB line of the bytes first..last, with text as its comment when given.
void DefbLine(std::int32_t first, std::int32_t last, const char* text);

// Whether a 16-bit operand is written as a label (the formatter's rule),
// answered from what ResetNames noted.
bool OperandIsName(std::uint16_t w);

// Lookups by a bare address in gLabelRef and gDataRef; null when absent.
// Valid after ResetNames, which notes the addresses that have records.
Label* FindLabel(std::uint16_t addr);
Data* FindData(std::uint16_t addr);

// Where a label line may stand before an instruction: the addresses of
// code references, data references and names, noted by ResetNames. Most
// instructions have none, and their lines skip the lookups.
extern AddressBits gLabelAt;
// The address of the first comment not written yet; kAddressSpace when
// every comment is written.
extern std::int32_t gNextCommentAt;

// Label names of one generation: which are used (as an operand or a table
// word) and which are defined (by a label line or an XREF declaration).
// ResetNames also computes the cross-references of the label lines.
void ResetNames();
void NoteUsed(std::uint16_t addr);
void NoteDeclared(std::uint16_t addr);
// Whether the name is defined already in this generation.
bool IsDefined(std::uint16_t addr);

// The kinds of label line: a code label or a name alone, a data reference
// in a program area or a table, a data reference in a byte row.
enum class LabelStyle { plain, data, voiddata };
// Writes the label line for addr, unless the name is defined already (only
// an inconsistent analysis can declare a local address external), so that
// no name is ever defined twice.
void LabelLine(LabelStyle style, std::uint16_t addr);
// Where a label line stands: a reference or a name; a line of a byte row
// or a string begins there too when the address has a comment.
bool HasLabel(std::uint16_t addr);
bool StartsLine(std::uint16_t addr);
// Writes the comment lines of every address from the last one written up
// to and including last; the comments come out once each, in address order.
void CommentsUpTo(std::int32_t last);
// The closing block of DEFC equates for every name used but not defined;
// nothing when there is none.
void WriteEquates();

}  // namespace genasm

#endif
