// Analyses of every area kind and of every case where bytes cannot stand as
// written instructions, with the lines their areas must give. The generator's
// tests check the lines; the round trip assembles each file again.
#ifndef CORVANE_TESTS_ROUNDTRIP_AREA_CASES_H
#define CORVANE_TESTS_ROUNDTRIP_AREA_CASES_H

#include <ostream>
#include <string>
#include <vector>

#include "roundtrip/analysis.h"

namespace area_cases {

// The heading of the closing block of equates.
inline const std::string kEquates = "\n; Labels Without a Label Line:\n\n";

struct AreaSpec {
  std::int32_t start;
  std::int32_t end;
  atype kind;
};

struct ExternRef {
  std::uint16_t addr;
  bool code;  // code reference, else data reference
};

// One analysis and the lines that its areas must give: everything after the
// header, the declarations, the ORG line and the include lines.
struct Case {
  const char* name;
  std::uint16_t org;
  Bytes code;
  std::vector<AreaSpec> areas;
  std::vector<std::uint16_t> codeRefs;
  std::vector<std::uint16_t> dataRefs;
  std::string body;
  std::vector<ExternRef> externs = {};
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline void Build(Analysis& a, const Case& c) {
  for (const AreaSpec& s : c.areas) a.Area(s.start, s.end, s.kind);
  for (std::uint16_t r : c.codeRefs) a.CodeRef(r);
  for (std::uint16_t r : c.dataRefs) a.DataRef(r);
  for (const ExternRef& r : c.externs) r.code ? (void)a.CodeRef(r.addr, false) : (void)a.DataRef(r.addr, false);
}

// --- Areas, as laid out by the emitters and the program listing --------------

inline const std::vector<Case> kAreaCases = {
    // Void areas: rows of 16 bytes, each closed by a comment of its own bytes.
    {"Void16", 0xC000, {'A','B','C','D','E','F','G','H','I','J','K','L','M','N','O','P'}, {}, {}, {},
     "; C000h\n\t\t\t\tDEFB $41,$42,$43,$44,$45,$46,$47,$48,$49,$4A,$4B,$4C,$4D,$4E,$4F,$50"
     "\t; ABCDEFGHIJKLMNOP\n\n"},
    {"Void17", 0xC000, {'A','B','C','D','E','F','G','H','I','J','K','L','M','N','O','P','Q'}, {}, {}, {},
     "; C000h\n\t\t\t\tDEFB $41,$42,$43,$44,$45,$46,$47,$48,$49,$4A,$4B,$4C,$4D,$4E,$4F,$50"
     "\t; ABCDEFGHIJKLMNOP\n\t\t\t\tDEFB $51\t; Q\n\n"},
    {"VoidLabelFirst", 0xC000, {'A','B','C','D'}, {}, {}, {0xC000},
     "; C000h\n.L_C000\t; Data reference\n\t\t\t\tDEFB $41,$42,$43,$44\t; ABCD\n\n"},
    {"VoidLabelNinth", 0xC000,
     {'A','B','C','D','E','F','G','H','I','J','K','L','M','N','O','P','Q','R','S','T'}, {}, {}, {0xC008},
     "; C000h\n\t\t\t\tDEFB $41,$42,$43,$44,$45,$46,$47,$48\t; ABCDEFGH\n"
     ".L_C008\t; Data reference\n"
     "\t\t\t\tDEFB $49,$4A,$4B,$4C,$4D,$4E,$4F,$50,$51,$52,$53,$54\t; IJKLMNOPQRST\n\n"},
    {"VoidDelAndHigh", 0xC000, {0x7F, 0x80, 0x1F, 0x20}, {}, {}, {},
     "; C000h\n\t\t\t\tDEFB $7F,$80,$1F,$20\t; \x7F.. \n\n"},
    {"VoidToFFFF", 0xFFF8, {'A','B','C','D','E','F','G','H'}, {}, {}, {},
     "; FFF8h\n\t\t\t\tDEFB $41,$42,$43,$44,$45,$46,$47,$48\t; ABCDEFGH\n\n"},
    // Tables: one DEFW per word, no empty line after the table.
    {"TableThenVoid", 0xC000, {0x00, 0xC0, 0x04, 0xC0, 'A'},
     {{0xC000, 0xC003, addrtable}}, {}, {0xC000, 0xC004},
     ".L_C000 ; Data reference; data: C000\n\t\t\t\tDEFW L_C000\n\t\t\t\tDEFW L_C004\n"
     "; C004h\n.L_C004\t; Data reference; data: C002\n\t\t\t\tDEFB $41\t; A\n\n"},
    {"TableLabelInside", 0xC000, {0x02, 0xC0, 0x00, 0xC0},
     {{0xC000, 0xC003, addrtable}}, {}, {0xC000, 0xC001, 0xC002},
     ".L_C000 ; Data reference; data: C002\n\t\t\t\tDEFW L_C002\n.L_C002 ; Data reference; data: C000\n\t\t\t\tDEFW L_C000\n"},
    {"TableToFFFF", 0xFFFC, {0xFC, 0xFF, 0xFE, 0xFF},
     {{0xFFFC, 0xFFFF, addrtable}}, {}, {0xFFFC, 0xFFFE},
     ".L_FFFC ; Data reference; data: FFFC\n\t\t\t\tDEFW L_FFFC\n.L_FFFE ; Data reference; data: FFFE\n\t\t\t\tDEFW L_FFFE\n"},
    // Strings.
    {"String", 0xC015, {'H', 'i', 0x0D, 'y', 'o', 0x00}, {{0xC015, 0xC01A, string}}, {}, {0xC015},
     "\n.L_C015\n\t\t\t\tDEFM \"Hi\" & $0D & \"yo\" & $00\n\n"},
    {"StringControlFirst", 0xC000, {0x0D, 'A'}, {{0xC000, 0xC001, string}}, {}, {0xC000},
     "\n.L_C000\n\t\t\t\tDEFM $0D & \"A\"\n\n"},
    {"StringLabelInRun", 0xC000, {'H', 'e', 'l', 'l', 'o'}, {{0xC000, 0xC004, string}}, {}, {0xC000, 0xC002},
     "\n.L_C000\n\t\t\t\tDEFM \"He\"\n.L_C002\n\t\t\t\tDEFM \"llo\"\n\n"},
    {"StringLabelAfterByte", 0xC000, {'A', 0x00, 'B'}, {{0xC000, 0xC002, string}}, {}, {0xC000, 0xC002},
     "\n.L_C000\n\t\t\t\tDEFM \"A\" & $00\n.L_C002\n\t\t\t\tDEFM \"B\"\n\n"},
    {"StringNonPrintable", 0xC000, {0x00, 0x0D, 0xFF}, {{0xC000, 0xC002, string}}, {}, {0xC000},
     "\n.L_C000\n\t\t\t\tDEFM $00 & $0D & $FF\n\n"},
    {"StringDelAndHigh", 0xC000, {0x7E, 0x7F, 0x80, 0x20}, {{0xC000, 0xC003, string}}, {}, {0xC000},
     "\n.L_C000\n\t\t\t\tDEFM \"~\" & $7F & $80 & \" \"\n\n"},
    {"StringToFFFF", 0xFFFC, {'A', 'B', 'C', 'D'}, {{0xFFFC, 0xFFFF, string}}, {}, {0xFFFC},
     "\n.L_FFFC\n\t\t\t\tDEFM \"ABCD\"\n\n"},
    // Program areas.
    {"ProgramCodeLabelWins", 0xC000, {0x00, 0x00, 0xC9}, {{0xC000, 0xC002, program}}, {0xC001}, {0xC001, 0xC002},
     "\t\t\t\tNOP\n.L_C001\n\t\t\t\tNOP\n.L_C002 ; Data reference\n\t\t\t\tRET\n\n"},
    {"ProgramLabelInsideInstruction", 0xC000, {0x01, 0x34, 0x12, 0xC9}, {{0xC000, 0xC003, program}},
     {0xC001}, {0xC002},
     "\t\t\t\tLD     BC,$1234\n\t\t\t\tRET\n\n"},
    {"ProgramToFFFF", 0xFFFC, {0x00, 0x00, 0x00, 0xC9}, {{0xFFFC, 0xFFFF, program}}, {0xFFFC}, {},
     ".L_FFFC\n\t\t\t\tNOP\n\t\t\t\tNOP\n\t\t\t\tNOP\n\t\t\t\tRET\n\n"},
    {"ProgramThenVoid", 0xC000, {0x3E, 0x41, 0x18, 0xFC, 0xC9, 'A'}, {{0xC000, 0xC004, program}}, {0xC000}, {},
     ".L_C000 ; jumps: C002\n\t\t\t\tLD     A,$41\n\t\t\t\tJR     L_C000\n\t\t\t\tRET\n\n"
     "; C005h\n\t\t\t\tDEFB $41\t; A\n\n"},

    // data, nop and mth areas are written as byte rows, as a void area is.
    {"DataArea", 0xC000, {'A', 'B'}, {{0xC000, 0xC001, data}}, {}, {0xC001},
     "; C000h\n\t\t\t\tDEFB $41\t; A\n.L_C001\t; Data reference\n"
     "\t\t\t\tDEFB $42\t; B\n\n"},
    {"NopArea", 0xC000, {0x00, 0x00}, {{0xC000, 0xC001, nop}}, {}, {},
     "; C000h\n\t\t\t\tDEFB $00,$00\t; ..\n\n"},
    {"MthArea", 0xC000, {'A', 'C', 0xC9}, {{0xC000, 0xC001, mth}, {0xC002, 0xC002, program}}, {}, {},
     "; C000h\n\t\t\t\tDEFB $41,$43\t; AC\n\n\t\t\t\tRET\n\n"},

    // A table of odd length keeps its last byte as a DEFB line.
    {"TableOdd", 0xC000, {0x00, 0xC0, 'A'}, {{0xC000, 0xC002, addrtable}}, {}, {0xC000},
     ".L_C000 ; Data reference; data: C000\n\t\t\t\tDEFW L_C000\n\t\t\t\tDEFB $41\n"},
    {"TableOddLabelOnLastByte", 0xC000, {0x02, 0xC0, 'A'}, {{0xC000, 0xC002, addrtable}}, {}, {0xC000, 0xC002},
     ".L_C000 ; Data reference\n\t\t\t\tDEFW L_C002\n.L_C002 ; Data reference; data: C000\n\t\t\t\tDEFB $41\n"},
    {"TableOneByte", 0xC000, {'A', 0xC9}, {{0xC000, 0xC000, addrtable}, {0xC001, 0xC001, program}}, {}, {0xC000},
     ".L_C000 ; Data reference\n\t\t\t\tDEFB $41\n\t\t\t\tRET\n\n"},
    {"TableOneByteAtFFFF", 0xFFFF, {'A'}, {{0xFFFF, 0xFFFF, addrtable}}, {}, {0xFFFF},
     ".L_FFFF ; Data reference\n\t\t\t\tDEFB $41\n"},

    // An instruction cut by the end of its area: the area's remaining bytes
    // become a DEFB line, and the next area writes the rest.
    {"CutByRunEnd", 0xC000, {0x01, 0x34, 0x12, 0xC9}, {{0xC000, 0xC000, program}}, {0xC000}, {},
     ".L_C000\n\t\t\t\tDEFB $01\n\n; C001h\n\t\t\t\tDEFB $34,$12,$C9\t; 4..\n\n"},
    {"CutBySplit", 0xC000, {0x00, 0xDD, 0x21, 0x34, 0x12},
     {{0xC000, 0xC002, program}, {0xC003, 0xC004, string}}, {}, {0xC003},
     "\t\t\t\tNOP\n\t\t\t\tDEFB $DD,$21\n\n\n.L_C003\n\t\t\t\tDEFM \"4\" & $12\n\n"},
    {"CutByEndOfCode", 0xC000, {0x00, 0xC3}, {{0xC000, 0xC001, program}}, {}, {},
     "\t\t\t\tNOP\n\t\t\t\tDEFB $C3\n\n"},
    {"CutByFFFF", 0xFFFD, {0x00, 0xCD, 0x00}, {{0xFFFD, 0xFFFF, program}}, {}, {},
     "\t\t\t\tNOP\n\t\t\t\tDEFB $CD,$00\n\n"},

    // Bytes the formatter cannot name: a DEFB line with the text as comment.
    {"UnknownOpcodes", 0xC000,
     {0xED, 0x71, 0xE7, 0x06, 0xCB, 0xDF, 0x22, 0xDD, 0xCB, 0x05, 0x00, 0xE7, 0x0C, 0x26, 0xE7, 0x09,
      0x7A, 0xE7, 0x20, 0xDD, 0xDD, 0xC9},
     {{0xC000, 0xC015, program}}, {}, {},
     "\t\t\t\tDEFB $ED,$71\t; unknown opcode\n"
     "\t\t\t\tDEFB $E7,$06,$CB\t; CALL_OZ(UNKNOWN)\n"
     "\t\t\t\tDEFB $DF,$22\t; FPP(UNKNOWN)\n"
     "\t\t\t\tDEFB $DD,$CB\t; unknown opcode\n"
     "\t\t\t\tDEC    B\n"
     "\t\t\t\tNOP\n"
     "\t\t\t\tDEFB $E7,$0C,$26\t; CALL_OZ(UNKNOWN)\n"
     "\t\t\t\tDEFB $E7,$09,$7A\t; CALL_OZ(UNKNOWN)\n"
     "\t\t\t\tDEFB $E7,$20\t; CALL_OZ(UNKNOWN)\n"
     "\t\t\t\tDEFB $DD,$DD\t; unknown opcode\n"
     "\t\t\t\tRET\n\n"},
    // The second encodings of the HL loads and stores: assemblers write the
    // first, so the bytes stay bytes, with the instruction as their comment.
    {"SecondEncodings", 0xC000, {0xED, 0x63, 0x34, 0x12, 0xED, 0x6B, 0x00, 0xC0, 0xC9},
     {{0xC000, 0xC008, program}}, {}, {},
     "\t\t\t\tDEFB $ED,$63,$34,$12\t; LD     ($1234),HL\n"
     "\t\t\t\tDEFB $ED,$6B,$00,$C0\t; LD     HL,($C000)\n"
     "\t\t\t\tRET\n\n"},
    {"KnownCalls", 0xC000, {0xE7, 0x21, 0xE7, 0x06, 0xF6, 0xDF, 0xA2}, {{0xC000, 0xC006, program}}, {}, {},
     "\t\t\t\tCALL_OZ(OS_BYE)\n\t\t\t\tCALL_OZ(OS_EXIT)\n\t\t\t\tFPP(FP_BAS)\n\n"},

    // A double quote never stands inside a quoted DEFM run.
    {"StringQuote", 0xC000, {'A', '"', 'B', '"'}, {{0xC000, 0xC003, string}}, {}, {0xC000},
     "\n.L_C000\n\t\t\t\tDEFM \"A\" & $22 & \"B\" & $22\n\n"},
    {"StringQuoteFirst", 0xC000, {'"', '"', 'x'}, {{0xC000, 0xC002, string}}, {}, {0xC000},
     "\n.L_C000\n\t\t\t\tDEFM $22 & $22 & \"x\"\n\n"},

    // A string without a data reference at its start opens its DEFM unlabelled.
    {"StringWithoutLabel", 0xC000, {'H', 'i'}, {{0xC000, 0xC001, string}}, {}, {},
     "\n\t\t\t\tDEFM \"Hi\"\n\n"},
    {"StringLabelLater", 0xC000, {'A', 'B', 'C'}, {{0xC000, 0xC002, string}}, {}, {0xC001},
     "\n\t\t\t\tDEFM \"A\"\n.L_C001\n\t\t\t\tDEFM \"BC\"\n\n"},

    // Relative jumps across the end of the address space stay bytes.
    {"JumpWrapsUp", 0xFFFE, {0x18, 0x00}, {{0xFFFE, 0xFFFF, program}}, {}, {},
     "\t\t\t\tDEFB $18,$00\t; JR     L_0000\n\n"},
    {"JumpWrapsDown", 0x0000, {0x10, 0xFD, 0x38, 0x80, 0xC9}, {{0x0000, 0x0004, program}}, {}, {},
     "\t\t\t\tDEFB $10,$FD\t; DJNZ   L_FFFF\n\t\t\t\tDEFB $38,$80\t; JR     C,L_FF84\n\t\t\t\tRET\n\n"},
    {"JumpsWithinReach", 0xFFFA, {0x20, 0x02, 0x18, 0xFC, 0x10, 0xFC}, {{0xFFFA, 0xFFFF, program}},
     {0xFFFA, 0xFFFE}, {},
     ".L_FFFA ; jumps: FFFC\n\t\t\t\tJR     NZ,L_FFFE\n\t\t\t\tJR     L_FFFA\n.L_FFFE ; jumps: FFFA\n\t\t\t\tDJNZ   L_FFFC\n\n"
     + kEquates + "DEFC L_FFFC = $FFFC\n"},
    {"JumpToZeroFromZero", 0x0000, {0x18, 0xFE}, {{0x0000, 0x0001, program}}, {0x0000}, {},
     ".L_0000 ; jumps: 0000\n\t\t\t\tJR     L_0000\n\n"},

    // Names without a label line of their own are defined by DEFC equates.
    {"Equates", 0xC000,
     {0xCD, 0x10, 0x00, 0xC3, 0x0B, 0xC0, 0x3A, 0x0E, 0xC0, 0x18, 0x01, 'A', 'B', 'C', 'X', 'Y', 0x07, 0xC0},
     {{0xC000, 0xC00A, program}, {0xC00E, 0xC00F, string}, {0xC010, 0xC011, addrtable}},
     {0xC000, 0xC00B}, {0xC00E},
     ".L_C000\n\t\t\t\tCALL   L_0010\n\t\t\t\tJP     L_C00B\n\t\t\t\tLD     A,(L_C00E)\n\t\t\t\tJR     L_C00C\n\n"
     "; C00Bh\n\t\t\t\tDEFB $41,$42,$43\t; ABC\n\n"
     "\n.L_C00E ; data: C006\n\t\t\t\tDEFM \"XY\"\n\n"
     "\t\t\t\tDEFW L_C007\n"
     + kEquates + "DEFC L_C007 = $C007\nDEFC L_C00B = $C00B\nDEFC L_C00C = $C00C\n",
     {{0x0010, true}}},
    {"EquateForExternalWithoutDeclaration", 0xC000, {0xC3, 0x00, 0x80}, {{0xC000, 0xC002, program}},
     {0xC000, 0x8000}, {},
     ".L_C000\n\t\t\t\tJP     L_8000\n\n" + kEquates + "DEFC L_8000 = $8000\n"},
    {"DeclaredNamesNeedNoEquate", 0xC000, {0x21, 0x00, 0x40, 0x01, 0x10, 0x00}, {{0xC000, 0xC005, program}},
     {}, {},
     "\t\t\t\tLD     HL,L_4000\n\t\t\t\tLD     BC,L_0010\n\n",
     {{0x0010, true}, {0x4000, false}}},
    // Only a hand-made collect file can call a local address external; the
    // name is then declared and gets no label line as well.
    {"ExternalInsideCode", 0xC000, {0x00, 0x18, 0xFD}, {{0xC000, 0xC002, program}}, {}, {},
     "\t\t\t\tNOP\n\t\t\t\tJR     L_C000\n\n",
     {{0xC000, true}}},
};

}  // namespace area_cases

#endif
