// The platforms as data: one table each, from the machines' public
// documentation.
#include <iterator>

#include "platform/tables.h"

namespace {

// The restarts a Z80 machine calls into, and its non-maskable interrupt.
const std::uint16_t kRestarts[] = {0x0000, 0x0008, 0x0010, 0x0018, 0x0020, 0x0028, 0x0030, 0x0038, 0x0066};

// --- Cambridge Z88 ----------------------------------------------------------
// RST 20h and RST 18h are the operating-system and floating-point calls,
// which the decoder names itself.
const PlatformTable kZ88{Platform::z88, "z88", Syntax::z80asm, true, nullptr, 0, nullptr, 0, nullptr, 0, -1};

// --- Plain Z80 --------------------------------------------------------------
// Every restart is a plain one.
const PlatformTable kZ80{Platform::z80,    "z80", Syntax::pasmo, false, nullptr, 0, nullptr, 0, kRestarts,
                         std::size(kRestarts), -1};

// --- ZX Spectrum 48K --------------------------------------------------------
// RST 08h (ERROR_1) is followed by the error code, RST 28h (FP_CALC) by a
// calculator program up to its end-calc; RST 10h, 18h and 20h are plain.
const InlineRule kSpectrumRules[] = {
    {0x0008, InlineKind::count, 1},
    {0x0028, InlineKind::calculator, 0},
};
const KnownName kSpectrumNames[] = {
    // The restarts and ROM routines, as the ROM's published disassembly
    // names them.
    {0x0000, "START"},     {0x0008, "ERROR_1"},   {0x0010, "PRINT_A_1"}, {0x0018, "GET_CHAR"},
    {0x0020, "NEXT_CHAR"}, {0x0028, "FP_CALC"},   {0x0030, "BC_SPACES"}, {0x0038, "MASK_INT"},
    {0x0066, "RESET"},     {0x028E, "KEY_SCAN"},  {0x03B5, "BEEPER"},    {0x04C2, "SA_BYTES"},
    {0x0556, "LD_BYTES"},  {0x0D6B, "CLS"},       {0x0DAF, "CL_ALL"},    {0x15D4, "WAIT_KEY"},
    {0x1601, "CHAN_OPEN"}, {0x203C, "PR_STRING"}, {0x22DC, "PLOT"},      {0x2D28, "STACK_A"},
    {0x2D2B, "STACK_BC"},  {0x2DA2, "FP_TO_BC"},  {0x2DE3, "PRINT_FP"},
    // The system variables, 5C00h-5CB5h.
    {0x5C00, "KSTATE"},    {0x5C08, "LAST_K"},    {0x5C09, "REPDEL"},    {0x5C0A, "REPPER"},
    {0x5C0B, "DEFADD"},    {0x5C0D, "K_DATA"},    {0x5C0E, "TVDATA"},    {0x5C10, "STRMS"},
    {0x5C36, "CHARS"},     {0x5C38, "RASP"},      {0x5C39, "PIP"},       {0x5C3A, "ERR_NR"},
    {0x5C3B, "FLAGS"},     {0x5C3C, "TV_FLAG"},   {0x5C3D, "ERR_SP"},    {0x5C3F, "LIST_SP"},
    {0x5C41, "MODE"},      {0x5C42, "NEWPPC"},    {0x5C44, "NSPPC"},     {0x5C45, "PPC"},
    {0x5C47, "SUBPPC"},    {0x5C48, "BORDCR"},    {0x5C49, "E_PPC"},     {0x5C4B, "VARS"},
    {0x5C4D, "DEST"},      {0x5C4F, "CHANS"},     {0x5C51, "CURCHL"},    {0x5C53, "PROG"},
    {0x5C55, "NXTLIN"},    {0x5C57, "DATADD"},    {0x5C59, "E_LINE"},    {0x5C5B, "K_CUR"},
    {0x5C5D, "CH_ADD"},    {0x5C5F, "X_PTR"},     {0x5C61, "WORKSP"},    {0x5C63, "STKBOT"},
    {0x5C65, "STKEND"},    {0x5C67, "BREG"},      {0x5C68, "MEM"},       {0x5C6A, "FLAGS2"},
    {0x5C6B, "DF_SZ"},     {0x5C6C, "S_TOP"},     {0x5C6E, "OLDPPC"},    {0x5C70, "OSPCC"},
    {0x5C71, "FLAGX"},     {0x5C72, "STRLEN"},    {0x5C74, "T_ADDR"},    {0x5C76, "SEED"},
    {0x5C78, "FRAMES"},    {0x5C7B, "UDG"},       {0x5C7D, "COORDS"},    {0x5C7F, "P_POSN"},
    {0x5C80, "PR_CC"},     {0x5C82, "ECHO_E"},    {0x5C84, "DF_CC"},     {0x5C86, "DF_CCL"},
    {0x5C88, "S_POSN"},    {0x5C8A, "SPOSNL"},    {0x5C8C, "SCR_CT"},    {0x5C8D, "ATTR_P"},
    {0x5C8E, "MASK_P"},    {0x5C8F, "ATTR_T"},    {0x5C90, "MASK_T"},    {0x5C91, "P_FLAG"},
    {0x5C92, "MEMBOT"},    {0x5CB0, "NMIADD"},    {0x5CB2, "RAMTOP"},    {0x5CB4, "P_RAMT"},
};
const PlatformTable kSpectrum{Platform::spectrum, "spectrum",          Syntax::pasmo, false,
                              kSpectrumRules,     std::size(kSpectrumRules), kSpectrumNames,
                              std::size(kSpectrumNames), kRestarts,    std::size(kRestarts), -1};

// --- MSX --------------------------------------------------------------------
// RST 30h (CALLF, the inter-slot call) is followed by the slot byte and the
// address to call.
const InlineRule kMsxRules[] = {{0x0030, InlineKind::count, 3}};
const KnownName kMsxNames[] = {
    // The BIOS entry points, 0000h-015Fh.
    {0x0000, "CHKRAM"}, {0x0008, "SYNCHR"}, {0x000C, "RDSLT"},  {0x0010, "CHRGTR"}, {0x0014, "WRSLT"},
    {0x0018, "OUTDO"},  {0x001C, "CALSLT"}, {0x0020, "DCOMPR"}, {0x0024, "ENASLT"}, {0x0028, "GETYPR"},
    {0x0030, "CALLF"},  {0x0038, "KEYINT"}, {0x003B, "INITIO"}, {0x003E, "INIFNK"}, {0x0041, "DISSCR"},
    {0x0044, "ENASCR"}, {0x0047, "WRTVDP"}, {0x004A, "RDVRM"},  {0x004D, "WRTVRM"}, {0x0050, "SETRD"},
    {0x0053, "SETWRT"}, {0x0056, "FILVRM"}, {0x0059, "LDIRMV"}, {0x005C, "LDIRVM"}, {0x005F, "CHGMOD"},
    {0x0062, "CHGCLR"}, {0x0066, "NMI"},    {0x0069, "CLRSPR"}, {0x006C, "INITXT"}, {0x006F, "INIT32"},
    {0x0072, "INIGRP"}, {0x0075, "INIMLT"}, {0x0078, "SETTXT"}, {0x007B, "SETT32"}, {0x007E, "SETGRP"},
    {0x0081, "SETMLT"}, {0x0084, "CALPAT"}, {0x0087, "CALATR"}, {0x008A, "GSPSIZ"}, {0x008D, "GRPPRT"},
    {0x0090, "GICINI"}, {0x0093, "WRTPSG"}, {0x0096, "RDPSG"},  {0x0099, "STRTMS"}, {0x009C, "CHSNS"},
    {0x009F, "CHGET"},  {0x00A2, "CHPUT"},  {0x00A5, "LPTOUT"}, {0x00A8, "LPTSTT"}, {0x00AB, "CNVCHR"},
    {0x00AE, "PINLIN"}, {0x00B1, "INLIN"},  {0x00B4, "QINLIN"}, {0x00B7, "BREAKX"}, {0x00BA, "ISCNTC"},
    {0x00BD, "CKCNTC"}, {0x00C0, "BEEP"},   {0x00C3, "CLS"},    {0x00C6, "POSIT"},  {0x00C9, "FNKSB"},
    {0x00CC, "ERAFNK"}, {0x00CF, "DSPFNK"}, {0x00D2, "TOTEXT"}, {0x00D5, "GTSTCK"}, {0x00D8, "GTTRIG"},
    {0x00DB, "GTPAD"},  {0x00DE, "GTPDL"},  {0x00E1, "TAPION"}, {0x00E4, "TAPIN"},  {0x00E7, "TAPIOF"},
    {0x00EA, "TAPOON"}, {0x00ED, "TAPOUT"}, {0x00F0, "TAPOOF"}, {0x00F3, "STMOTR"}, {0x00F6, "LFTQ"},
    {0x00F9, "PUTQ"},   {0x00FC, "RIGHTC"}, {0x00FF, "LEFTC"},  {0x0102, "UPC"},    {0x0105, "TUPC"},
    {0x0108, "DOWNC"},  {0x010B, "TDOWNC"}, {0x010E, "SCALXY"}, {0x0111, "MAPXY"},  {0x0114, "FETCHC"},
    {0x0117, "STOREC"}, {0x011A, "SETATR"}, {0x011D, "READC"},  {0x0120, "SETC"},   {0x0123, "NSETCX"},
    {0x0126, "GTASPC"}, {0x0129, "PNTINI"}, {0x012C, "SCANR"},  {0x012F, "SCANL"},  {0x0132, "CHGCAP"},
    {0x0135, "CHGSND"}, {0x0138, "RSLREG"}, {0x013B, "WSLREG"}, {0x013E, "RDVDP"},  {0x0141, "SNSMAT"},
    {0x0144, "PHYDIO"}, {0x0147, "FORMAT"}, {0x014A, "ISFLIO"}, {0x014D, "OUTDLP"}, {0x0150, "GETVCP"},
    {0x0153, "GETVC2"}, {0x0156, "KILBUF"}, {0x0159, "CALBAS"}, {0x015C, "SUBROM"}, {0x015F, "EXTROM"},
    // Documented system variables.
    {0xF3AE, "LINL40"}, {0xF3DB, "CLIKSW"}, {0xF3DC, "CSRY"},   {0xF3DD, "CSRX"},   {0xF3E9, "FORCLR"},
    {0xF3EA, "BAKCLR"}, {0xF3EB, "BDRCLR"}, {0xFC4A, "HIMEM"},  {0xFC9E, "JIFFY"},  {0xFCAF, "SCRMOD"},
    {0xFCC1, "EXPTBL"}, {0xFCC5, "SLTTBL"},
    // The documented hooks (H.KEYI and on, with _ for the dot).
    {0xFD9A, "H_KEYI"}, {0xFD9F, "H_TIMI"}, {0xFDA4, "H_CHPH"}, {0xFDA9, "H_DSPC"}, {0xFDAE, "H_ERAC"},
    {0xFDB3, "H_DSPF"}, {0xFDB8, "H_ERAF"}, {0xFDBD, "H_TOTE"}, {0xFDC2, "H_CHGE"}, {0xFDC7, "H_INIP"},
    {0xFDCC, "H_KEYC"}, {0xFDD1, "H_KYEA"}, {0xFDD6, "H_NMI"},  {0xFDDB, "H_PINL"}, {0xFDE0, "H_QINL"},
    {0xFDE5, "H_INLI"},
};
const PlatformTable kMsx{Platform::msx, "msx",      Syntax::pasmo,         false,     kMsxRules,
                         std::size(kMsxRules),      kMsxNames,             std::size(kMsxNames),
                         kRestarts,     std::size(kRestarts), -1};

// --- CP/M 2.2 ---------------------------------------------------------------
// Programs load at 0100h; page zero holds the warm boot jump, the I/O byte,
// the current drive, the BDOS entry, the default FCBs and the buffer.
const KnownName kCpmNames[] = {
    {0x0000, "WBOOT"}, {0x0003, "IOBYTE"}, {0x0004, "CDISK"}, {0x0005, "BDOS"},
    {0x005C, "TFCB"},  {0x006C, "TFCB2"},  {0x0080, "TBUFF"},
};
const std::uint16_t kCpmEntries[] = {0x0100};
const PlatformTable kCpm{Platform::cpm, "cpm", Syntax::pasmo, false, nullptr, 0, kCpmNames, std::size(kCpmNames),
                         kCpmEntries,   std::size(kCpmEntries), 0x0100};

}  // namespace

const PlatformTable* const kPlatformTables[5] = {&kZ88, &kZ80, &kSpectrum, &kMsx, &kCpm};
