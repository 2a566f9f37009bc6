// The reserved words of z80asm, the assembler out.asm is written for: the
// registers, the conditions, the Z80 mnemonics (undocumented ones and the
// Z88 system-call forms included) and the directives. A name may be none of
// them, in any case. A test holds the mnemonics against the instruction
// tables of the decoder.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "names/names.h"

namespace {

struct Reserved {
  const char* word;
  const char* kind;
};

const char kRegister[] = "register";
const char kCondition[] = "condition";
const char kMnemonic[] = "mnemonic";
const char kDirective[] = "directive";

// A register that is also a condition (C) counts as a register.
const Reserved kReserved[] = {
    {"A", kRegister},     {"B", kRegister},       {"C", kRegister},      {"D", kRegister},
    {"E", kRegister},     {"H", kRegister},       {"L", kRegister},      {"F", kRegister},
    {"I", kRegister},     {"R", kRegister},       {"AF", kRegister},     {"BC", kRegister},
    {"DE", kRegister},    {"HL", kRegister},      {"SP", kRegister},     {"IX", kRegister},
    {"IY", kRegister},    {"IXH", kRegister},     {"IXL", kRegister},    {"IYH", kRegister},
    {"IYL", kRegister},   {"HX", kRegister},      {"LX", kRegister},     {"HY", kRegister},
    {"LY", kRegister},    {"PC", kRegister},

    {"NZ", kCondition},   {"Z", kCondition},      {"NC", kCondition},    {"PO", kCondition},
    {"PE", kCondition},   {"P", kCondition},      {"M", kCondition},     {"NV", kCondition},
    {"V", kCondition},

    {"ADC", kMnemonic},   {"ADD", kMnemonic},     {"AND", kMnemonic},    {"BIT", kMnemonic},
    {"CALL", kMnemonic},  {"CCF", kMnemonic},     {"CP", kMnemonic},     {"CPD", kMnemonic},
    {"CPDR", kMnemonic},  {"CPI", kMnemonic},     {"CPIR", kMnemonic},   {"CPL", kMnemonic},
    {"DAA", kMnemonic},   {"DEC", kMnemonic},     {"DI", kMnemonic},     {"DJNZ", kMnemonic},
    {"EI", kMnemonic},    {"EX", kMnemonic},      {"EXX", kMnemonic},    {"HALT", kMnemonic},
    {"IM", kMnemonic},    {"IN", kMnemonic},      {"INC", kMnemonic},    {"IND", kMnemonic},
    {"INDR", kMnemonic},  {"INI", kMnemonic},     {"INIR", kMnemonic},   {"JP", kMnemonic},
    {"JR", kMnemonic},    {"LD", kMnemonic},      {"LDD", kMnemonic},    {"LDDR", kMnemonic},
    {"LDI", kMnemonic},   {"LDIR", kMnemonic},    {"NEG", kMnemonic},    {"NOP", kMnemonic},
    {"OR", kMnemonic},    {"OTDR", kMnemonic},    {"OTIR", kMnemonic},   {"OUT", kMnemonic},
    {"OUTD", kMnemonic},  {"OUTI", kMnemonic},    {"POP", kMnemonic},    {"PUSH", kMnemonic},
    {"RES", kMnemonic},   {"RET", kMnemonic},     {"RETI", kMnemonic},   {"RETN", kMnemonic},
    {"RL", kMnemonic},    {"RLA", kMnemonic},     {"RLC", kMnemonic},    {"RLCA", kMnemonic},
    {"RLD", kMnemonic},   {"RR", kMnemonic},      {"RRA", kMnemonic},    {"RRC", kMnemonic},
    {"RRCA", kMnemonic},  {"RRD", kMnemonic},     {"RST", kMnemonic},    {"SBC", kMnemonic},
    {"SCF", kMnemonic},   {"SET", kMnemonic},     {"SLA", kMnemonic},    {"SLL", kMnemonic},
    {"SLI", kMnemonic},   {"SRA", kMnemonic},     {"SRL", kMnemonic},    {"SUB", kMnemonic},
    {"XOR", kMnemonic},   {"CALL_OZ", kMnemonic}, {"CALL_PKG", kMnemonic}, {"FPP", kMnemonic},
    {"INVOKE", kMnemonic},

    {"DEFB", kDirective},  {"DEFW", kDirective},  {"DEFM", kDirective},    {"DEFS", kDirective},
    {"DEFC", kDirective},  {"DEFL", kDirective},  {"DEFP", kDirective},    {"DEFQ", kDirective},
    {"DEFINE", kDirective}, {"UNDEFINE", kDirective}, {"DEFVARS", kDirective}, {"DEFGROUP", kDirective},
    {"DS", kDirective},    {"DB", kDirective},    {"DW", kDirective},      {"DM", kDirective},
    {"DEFDB", kDirective}, {"EQU", kDirective},   {"XREF", kDirective},    {"XDEF", kDirective},
    {"XLIB", kDirective},  {"LIB", kDirective},   {"EXTERN", kDirective},  {"PUBLIC", kDirective},
    {"GLOBAL", kDirective}, {"MODULE", kDirective}, {"ORG", kDirective},   {"SECTION", kDirective},
    {"ALIGN", kDirective}, {"INCLUDE", kDirective}, {"BINARY", kDirective}, {"INCBIN", kDirective},
    {"IF", kDirective},    {"IFDEF", kDirective}, {"IFNDEF", kDirective},  {"ELSE", kDirective},
    {"ELSEIF", kDirective}, {"ENDIF", kDirective}, {"LSTON", kDirective},  {"LSTOFF", kDirective},
    {"LINE", kDirective},  {"C_LINE", kDirective}, {"END", kDirective},
};

std::string Upper(const std::string& word) {
  std::string up = word;
  std::transform(up.begin(), up.end(), up.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return up;
}

}  // namespace

const char* ReservedWordKind(const std::string& word) {
  const std::string up = Upper(word);
  for (const Reserved& r : kReserved)
    if (up == r.word) return r.kind;
  return nullptr;
}
