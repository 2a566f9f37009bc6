// The reserved words of each assembler out.asm is written for. For z80asm:
// the registers, the conditions, the Z80 mnemonics (undocumented ones and
// the Z88 system-call forms included) and the directives, and the names of
// the Z88 system calls, which the definition files that out.asm includes
// define. For pasmo: its registers, conditions, mnemonics, directives and
// operators (every word that, as a label, pasmo does not read as one, found
// by assembling each). For Debian's z80asm: the registers and conditions,
// the only words it does not read as a label where out.asm writes one. A
// name may be none of its syntax's words, in any case. A test holds the
// mnemonics and the call names against the instruction tables of the
// decoder.
#include <cstring>
#include <string>

#include "names/names.h"
#include "platform/platform.h"

namespace {

struct Reserved {
  const char* word;
  const char* kind;
};

const char kRegister[] = "register";
const char kCondition[] = "condition";
const char kMnemonic[] = "mnemonic";
const char kDirective[] = "directive";
const char kSystemCall[] = "system call";
const char kUnknownCall[] = "unknown call";

// The conditions and the documented mnemonics (with SLL), which every
// syntax reserves.
const char* const kConditions[] = {"NZ", "Z", "NC", "PO", "PE", "P", "M"};
const char* const kMnemonics[] = {
    "ADC", "ADD", "AND", "BIT", "CALL", "CCF", "CP", "CPD", "CPDR", "CPI",
    "CPIR", "CPL", "DAA", "DEC", "DI", "DJNZ", "EI", "EX", "EXX", "HALT",
    "IM", "IN", "INC", "IND", "INDR", "INI", "INIR", "JP", "JR", "LD",
    "LDD", "LDDR", "LDI", "LDIR", "NEG", "NOP", "OR", "OTDR", "OTIR", "OUT",
    "OUTD", "OUTI", "POP", "PUSH", "RES", "RET", "RETI", "RETN", "RL", "RLA",
    "RLC", "RLCA", "RLD", "RR", "RRA", "RRC", "RRCA", "RRD", "RST", "SBC",
    "SCF", "SET", "SLA", "SLL", "SRA", "SRL", "SUB", "XOR",
};

// A register that is also a condition (C) counts as a register.
const Reserved kReserved[] = {
    {"A", kRegister},     {"B", kRegister},       {"C", kRegister},      {"D", kRegister},
    {"E", kRegister},     {"H", kRegister},       {"L", kRegister},      {"F", kRegister},
    {"I", kRegister},     {"R", kRegister},       {"AF", kRegister},     {"BC", kRegister},
    {"DE", kRegister},    {"HL", kRegister},      {"SP", kRegister},     {"IX", kRegister},
    {"IY", kRegister},    {"IXH", kRegister},     {"IXL", kRegister},    {"IYH", kRegister},
    {"IYL", kRegister},   {"HX", kRegister},      {"LX", kRegister},     {"HY", kRegister},
    {"LY", kRegister},    {"PC", kRegister},

    {"NV", kCondition},   {"V", kCondition},

    {"SLI", kMnemonic}, {"CALL_OZ", kMnemonic}, {"CALL_PKG", kMnemonic}, {"FPP", kMnemonic},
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
    {"LINE", kDirective},  {"C_LINE", kDirective}, {"END", kDirective},    {"ASMPC", kDirective},

    // CALL_OZ(UNKNOWN) and FPP(UNKNOWN) stand for codes of no known call: a
    // label of that name would give them its address as their code.
    {"UNKNOWN", kUnknownCall},
};

// The operating-system and floating-point calls, as CALL_OZ(...) and
// FPP(...) name them.
const char* const kSystemCalls[] = {
    "DC_ALT", "DC_BYE", "DC_ENT", "DC_GEN", "DC_ICL", "DC_IN", "DC_INI", "DC_NAM", "DC_NQ",
    "DC_OUT", "DC_POL", "DC_PRT", "DC_RBD", "DC_SCN", "DC_SP", "DC_XIN", "FP_ABS", "FP_ACS",
    "FP_ADD", "FP_AND", "FP_ASN", "FP_ATN", "FP_BAS", "FP_CMP", "FP_COS", "FP_DEG", "FP_DIV",
    "FP_EOR", "FP_EQ", "FP_EXP", "FP_FIX", "FP_FLT", "FP_GEQ", "FP_GT", "FP_IDV", "FP_INT",
    "FP_LEQ", "FP_LN", "FP_LOG", "FP_LT", "FP_MOD", "FP_MUL", "FP_NEG", "FP_NEQ", "FP_NOT",
    "FP_ONE", "FP_OR", "FP_PI", "FP_PWR", "FP_RAD", "FP_SGN", "FP_SIN", "FP_SQR", "FP_STR",
    "FP_SUB", "FP_TAN", "FP_TRU", "FP_TST", "FP_VAL", "FP_ZER", "GN_AAB", "GN_ALP", "GN_CL",
    "GN_CLS", "GN_CME", "GN_D16", "GN_D24", "GN_DEI", "GN_DEL", "GN_DIE", "GN_ERR", "GN_ESA",
    "GN_ESP", "GN_FAB", "GN_FCM", "GN_FEX", "GN_FLC", "GN_FLF", "GN_FLO", "GN_FLR", "GN_FLW",
    "GN_FPB", "GN_GDN", "GN_GDT", "GN_GMD", "GN_GMT", "GN_GTM", "GN_LAB", "GN_M16", "GN_M24",
    "GN_MSC", "GN_NLN", "GN_OPF", "GN_OPW", "GN_PDN", "GN_PDT", "GN_PFS", "GN_PMD", "GN_PMT",
    "GN_PRS", "GN_PTM", "GN_RBE", "GN_REN", "GN_SDO", "GN_SIP", "GN_SKC", "GN_SKD", "GN_SKT",
    "GN_SOE", "GN_SOP", "GN_UAB", "GN_WBE", "GN_WCL", "GN_WFN", "GN_WSM", "GN_XDL", "GN_XIN",
    "GN_XNX", "OS_ALM", "OS_AXP", "OS_BDE", "OS_BHL", "OS_BIX", "OS_BLP", "OS_BOX", "OS_BYE",
    "OS_CL", "OS_CLI", "OS_DEL", "OS_DLY", "OS_DOM", "OS_DOR", "OS_ENT", "OS_EPR", "OS_ERC",
    "OS_ERH", "OS_ESC", "OS_EXIT", "OS_FC", "OS_FN", "OS_FRM", "OS_FTH", "OS_FWM", "OS_GB",
    "OS_GBT", "OS_GTH", "OS_HT", "OS_IN", "OS_ISQ", "OS_MAL", "OS_MAP", "OS_MCL", "OS_MFR",
    "OS_MGB", "OS_MOP", "OS_MPB", "OS_MV", "OS_NQ", "OS_OFF", "OS_OP", "OS_OUT", "OS_PB", "OS_PBT",
    "OS_POLL", "OS_PRT", "OS_PUR", "OS_REN", "OS_SCI", "OS_SI", "OS_SP", "OS_SR", "OS_STK",
    "OS_TIN", "OS_UGB", "OS_USE", "OS_UST", "OS_VTH", "OS_WAIT", "OS_WRT", "OS_WSQ", "OS_WTB",
    "OS_XIN",
};

const char kOperator[] = "operator";

// pasmo's own words.
const Reserved kPasmoReserved[] = {
    {"A", kRegister},     {"B", kRegister},       {"C", kRegister},      {"D", kRegister},
    {"E", kRegister},     {"H", kRegister},       {"L", kRegister},      {"I", kRegister},
    {"R", kRegister},     {"AF", kRegister},      {"BC", kRegister},     {"DE", kRegister},
    {"HL", kRegister},    {"SP", kRegister},      {"IX", kRegister},     {"IY", kRegister},
    {"IXH", kRegister},   {"IXL", kRegister},     {"IYH", kRegister},    {"IYL", kRegister},

    {"DEFB", kDirective},  {"DEFW", kDirective},  {"DEFM", kDirective},    {"DEFS", kDirective},
    {"DEFL", kDirective},  {"DB", kDirective},    {"DW", kDirective},      {"DS", kDirective},
    {"EQU", kDirective},   {"ORG", kDirective},   {"INCLUDE", kDirective}, {"INCBIN", kDirective},
    {"IF", kDirective},    {"ELSE", kDirective},  {"ENDIF", kDirective},   {"END", kDirective},
    {"MACRO", kDirective}, {"ENDM", kDirective},  {"REPT", kDirective},    {"IRP", kDirective},
    {"LOCAL", kDirective}, {"EXITM", kDirective}, {"PROC", kDirective},    {"ENDP", kDirective},
    {"PUBLIC", kDirective},

    {"HIGH", kOperator},  {"LOW", kOperator},     {"MOD", kOperator},    {"NOT", kOperator},
    {"SHL", kOperator},   {"SHR", kOperator},     {"EQ", kOperator},     {"NE", kOperator},
    {"LT", kOperator},    {"LE", kOperator},      {"GT", kOperator},     {"GE", kOperator},
    {"NUL", kOperator},   {"DEFINED", kOperator},
};

// The words of Debian's z80asm that it does not read as a label.
const Reserved kGnuReserved[] = {
    {"A", kRegister},    {"B", kRegister},  {"C", kRegister},  {"D", kRegister},   {"E", kRegister},
    {"H", kRegister},    {"L", kRegister},  {"BC", kRegister}, {"DE", kRegister},  {"HL", kRegister},
    {"SP", kRegister},   {"IX", kRegister}, {"IY", kRegister},
};

template <std::size_t N>
const char* KindIn(const Reserved (&words)[N], const std::string& up) {
  for (const Reserved& r : words)
    if (up == r.word) return r.kind;
  return nullptr;
}

template <std::size_t N>
bool In(const char* const (&words)[N], const std::string& up) {
  for (const char* w : words)
    if (up == w) return true;
  return false;
}

// A syntax's own words first, so that C stays a register.
const char* SharedKind(const char* own, const std::string& up, bool mnemonics) {
  if (own) return own;
  if (In(kConditions, up)) return kCondition;
  if (mnemonics && In(kMnemonics, up)) return kMnemonic;
  return nullptr;
}

}  // namespace

const char* ReservedWordKind(const std::string& word) {
  const std::string up = NameKey(word);
  if (CurrentSyntax() == Syntax::pasmo) return SharedKind(KindIn(kPasmoReserved, up), up, true);
  if (CurrentSyntax() == Syntax::gnu) return SharedKind(KindIn(kGnuReserved, up), up, false);
  if (const char* kind = SharedKind(KindIn(kReserved, up), up, true)) return kind;
  if (In(kSystemCalls, up)) return kSystemCall;
  return nullptr;
}
