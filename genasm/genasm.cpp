// The source file writer: "out.asm" as a whole, its declarations and the
// listing of program areas. The other area kinds are written by the
// emitters in emitters.cpp.
#include "genasm/genasm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "base/safefile.h"
#include "base/textescape.h"
#include "base/textformat.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "genasm/asmtext.h"
#include "genasm/genasm_internal.h"
#include "names/names.h"
#include "refs/refs.h"
#include "rules/rules.h"
#include "runs/runs.h"
#include "vq/vq.h"

using namespace genasm;

std::FILE* asmfile = nullptr;

namespace {

// Counts of the names written so far in each XREF block; a multiple of 8
// opens a new XREF line.
std::int16_t gAddrItems = 0;
std::int16_t gDataItems = 0;

// An address is declared once: a data reference to an address that the
// code references too is declared with the code references, and an address
// held twice (a hand-edited collect) the first time.
void XrefItem(std::int16_t& items, std::uint16_t addr) {
  if (IsDefined(addr)) return;
  char name[kLabelNameSize];
  LabelName(addr, name);
  const SyntaxForms& forms = Forms();
  if (forms.xrefLists)
    Emit(items % kXrefNamesPerLine == 0 ? kXrefFirstName : kXrefNextName, name);
  else
    Emit(items == 0 ? forms.externFirst : forms.externNext, name, static_cast<unsigned>(addr));
  ++items;
  NoteDeclared(addr);
}

void DeclExtBlock(const char* heading, avlnode* tree, std::int16_t& items, avlaction action) {
  EmitText(heading);
  if (!tree) {
    Emit(kNoRefsLine);
  } else {
    items = 0;
    inorder(tree, action);
  }
  Emit(kDeclBlockEnd);
}

void WriteIncludes() {
  if (!Forms().includes) return;
  for (int group = kFirstWrittenGroup; group <= kLastWrittenGroup; ++group)
    if (gIncludeList[group] == true_) Emit(kIncludeLine, gIncludeFiles[group]);
  Emit(kIncludesEnd);
}

// The bytes of a calculator program that begins at the start of a data
// area, right behind the RST 28h that ends the program area before it, on
// a platform whose RST 28h has the calculator rule; 0 for any other area.
std::uint32_t CalculatorProgramAt(const area* before, const area* a) {
  if (!before || before->areatype != program || a->areatype != data || a->start == 0 ||
      before->end + 1 != a->start || getbyte(static_cast<std::uint16_t>(a->start - 1)) != 0xEF)
    return 0;
  const InlineRule* rule = FindInlineRule(0x28);
  if (!rule || rule->kind != InlineKind::calculator) return 0;
  // The restart must be an instruction of the area, not an operand byte.
  std::int32_t pc = before->start;
  while (pc < a->start - 1) pc += InstructionRow(static_cast<std::uint16_t>(pc)).length;
  if (pc != a->start - 1) return 0;
  const std::uint32_t n = InlineLength(*rule, a->start);
  return std::min<std::uint32_t>(n, static_cast<std::uint32_t>(a->end - a->start + 1));
}

// A calculator program as DEFB rows, one for each operation with its
// operand bytes, the operation's name as the comment.
void CalculatorOutput(std::int32_t pc, std::int32_t last) {
  MarkLine(Low16(pc), LineKind::heading);
  Emit(kVoidHeading, static_cast<unsigned>(Low16(pc)));
  while (pc <= last) {
    const std::uint16_t at = Low16(pc);
    if (StartsLine(at)) {
      CommentsUpTo(pc);
      MarkLine(at, LineKind::label);
      if (FindData(at))
        LabelLine(LabelStyle::voiddata, at);
      else if (HasName(at))
        LabelLine(LabelStyle::plain, at);
    }
    const CalculatorOp op = CalculatorOpAt(at);
    const std::int32_t end = std::min<std::int32_t>(last, pc + static_cast<std::int32_t>(op.length) - 1);
    MarkLine(at, LineKind::bytes);
    DefbLine(pc, end, op.name);
    pc = end + 1;
  }
}

void WriteArea(const area* a, const area* before) {
  if (const std::uint32_t n = CalculatorProgramAt(before, a)) {
    const std::int32_t last = a->start + static_cast<std::int32_t>(n) - 1;
    CalculatorOutput(a->start, last);
    if (last < a->end)
      VoidOutput(last + 1, a->end);
    else
      EmitText(kAreaEnd);
    return;
  }
  switch (a->areatype) {
    case vacuum:
    case data:  // data, nop and mth are rows of bytes like a void area
    case nop:
    case mth:
      VoidOutput(a->start, a->end);
      break;
    case program:
      Z80Asm(a->start, a->end);
      break;
    case addrtable:
      DefwOutput(a->start, a->end);
      break;
    case string:
      DefmOutput(a->start, a->end);
      break;
    case notfound:
      break;
  }
}

// A relative jump or DJNZ at pc whose target lies beyond FFFFh or below
// 0000h: the formatter wraps the target, an assembler cannot reach it.
bool JumpWraps(const opcode& row, std::uint16_t pc) {
  if (row.operand != Operand::relative) return false;
  const std::int32_t target = std::int32_t(pc) + row.length + static_cast<std::int8_t>(OperandByte(row, getfour(pc)));
  return target < 0 || target > 0xFFFF;
}

// Whether the instruction at pc is written as its bytes, with its text as
// the comment: no assembler would make those bytes of its text.
bool WrittenAsBytes(const opcode& row, std::uint16_t pc) { return row.asBytes || JumpWraps(row, pc); }

// A form the syntax writes as bytes: one its assembler lacks, or a system
// call where the syntax has no macro for it.
bool Lacks(const char* text) {
  const SyntaxForms& forms = Forms();
  if (!forms.callMacros && (std::strncmp(text, "CALL_OZ(", 8) == 0 || std::strncmp(text, "FPP(", 4) == 0))
    return true;
  return forms.lacks && forms.lacks(text);
}

}  // namespace

void XrefAddrItem(void* itemptr) {
  const Label* label = static_cast<const Label*>(itemptr);
  if (label->local != true_) XrefItem(gAddrItems, label->addr);
}

void XrefDataItem(void* itemptr) {
  const Data* ref = static_cast<const Data*>(itemptr);
  if (ref->local != true_) XrefItem(gDataItems, ref->addr);
}

void DeclExtProg() { DeclExtBlock(kCallRefsHeading, gLabelRef, gAddrItems, XrefAddrItem); }

void DeclExtData() { DeclExtBlock(kDataRefsHeading, gDataRef, gDataItems, XrefDataItem); }

namespace {

// The comment of the first bytes of an instruction, first..last, that the
// start of a run cuts: the instruction's text, or where it has none (an
// unknown opcode or system call) the bytes as the prefix they are.
void CutComment(char* comment, std::int32_t first, std::int32_t last, const char* text,
                const InstructionText& rendered) {
  if (!rendered.row->unknown) {
    std::memcpy(comment, text, static_cast<std::size_t>(rendered.length) + 1);
    return;
  }
  char* out = comment;
  for (std::int32_t pc = first; pc <= last; ++pc) {
    if (pc != first) *out++ = ' ';
    out = PutHex2(out, getbyte(static_cast<std::uint16_t>(pc)));
  }
  *out = '\0';
  FormatText(out, kInstructionTextSize - static_cast<std::size_t>(out - comment), kCutPrefixComment,
             static_cast<unsigned>(first & 0xFFFF));
}

// The label line that may stand before a piece of a program area at addr.
void PieceLabel(std::uint16_t addr) {
  MarkLine(addr, LineKind::label);
  if (FindLabel(addr))
    LabelLine(LabelStyle::plain, addr);
  else if (FindData(addr))
    LabelLine(LabelStyle::data, addr);
  else if (HasName(addr))
    LabelLine(LabelStyle::plain, addr);
}

// The lines of one instruction as they come when a label line or a comment
// may stand before it, when the area's end or the start of a run cuts it,
// or when it is written as bytes: text is its rendered text, held aside
// from the output buffer, which the lines before it may flush.
void InstructionLines(std::int32_t pc, std::uint16_t endarea, const char* text,
                      const InstructionText& rendered, std::int32_t last, const Piece& piece) {
  const std::uint16_t addr = static_cast<std::uint16_t>(pc);
  if (piece.kind == PieceKind::cut) {
    // A run starts inside it: its first bytes stand alone, and the run's
    // own instructions follow.
    CommentsUpTo(piece.last);
    PieceLabel(addr);
    char comment[kInstructionTextSize];
    CutComment(comment, pc, piece.last, text, rendered);
    MarkLine(addr, LineKind::bytes);
    DefbLine(pc, piece.last, comment);
    return;
  }
  CommentsUpTo(last < endarea ? last : endarea);
  PieceLabel(addr);

  if (last > endarea) {
    // Cut by the end of the area: its bytes after this point belong to
    // the next area (or to no code at all), so only the area's own are
    // written.
    MarkLine(addr, LineKind::bytes);
    DefbLine(pc, endarea, nullptr);
    return;
  }
  if (WrittenAsBytes(*rendered.row, addr) || Lacks(text)) {
    MarkLine(addr, LineKind::bytes);
    DefbLine(pc, last, text);
  } else {
    MarkLine(addr, LineKind::code, rendered.label >= 0);
    char* out = Put(Room(kMaxPiece), kInstructionIndent);
    Commit(Put(Put(out, text, static_cast<std::size_t>(rendered.length)), kLineEnd));
    if (rendered.label >= 0) NoteUsed(static_cast<std::uint16_t>(rendered.label));
  }
}

// The last bytes of an instruction that a run starting inside it hides.
void HiddenLines(std::int32_t pc, const Piece& piece) {
  CommentsUpTo(piece.last);
  PieceLabel(static_cast<std::uint16_t>(pc));
  char comment[kInstructionTextSize];
  FormatText(comment, sizeof comment, kHiddenComment, static_cast<unsigned>(piece.of));
  MarkLine(static_cast<std::uint16_t>(pc), LineKind::bytes);
  DefbLine(pc, piece.last, comment);
}

}  // namespace

// Flattened: this loop is most of a listing, and every call it makes (the
// renderer, the lookups, the label lines) is made in line.
__attribute__((flatten)) void Z80Asm(std::uint16_t start, std::uint16_t endarea) {
  // The lines are put together at out, a cursor in the output buffer that
  // is committed before anything else writes there; the renderer never does.
  SourceText* const capture = gCapture;
  const bool checkForms = Forms().lacks || !Forms().callMacros;
  char* out = Room(kMaxPiece);
  // Where the buffer begins and where it is full, read again after each
  // Room: a buffer that grows moves.
  char* base = gOut;
  char* full = gOut + gOutSize - kMaxPiece;
  ProgramWalk walk(start, endarea);
  // 32 bits, so that an area ending at FFFFh ends the listing there.
  std::int32_t pc = start;
  while (pc <= endarea) {
    if (out > full) {
      Commit(out);
      out = Room(kMaxPiece);
      base = gOut;
      full = gOut + gOutSize - kMaxPiece;
    }
    Piece hidden;
    if (!walk.Begins(pc, hidden)) {
      Commit(out);
      HiddenLines(pc, hidden);
      out = Room(kMaxPiece);
      base = gOut;
      full = gOut + gOutSize - kMaxPiece;
      pc = hidden.last + 1;
      continue;
    }
    const std::uint16_t addr = static_cast<std::uint16_t>(pc);
    // Most instructions are one line with nothing before it: rendered in
    // place behind the indent, then ended.
    char* const text = Put(out, kInstructionIndent);
    const InstructionText rendered = RenderInstruction(text, addr, OperandIsName);
    const std::int32_t last = pc + static_cast<std::uint16_t>(rendered.next - addr) - 1;
    const Piece piece = walk.Instruction(pc, last);
    if (piece.kind != PieceKind::instruction || last > endarea || gNextCommentAt <= last || gLabelAt.test(addr) ||
        WrittenAsBytes(*rendered.row, addr) || (checkForms && Lacks(text))) {
      char aside[kInstructionTextSize];
      std::memcpy(aside, text, static_cast<std::size_t>(rendered.length) + 1);
      Commit(out);
      InstructionLines(pc, endarea, aside, rendered, last, piece);
      out = Room(kMaxPiece);
      base = gOut;
      full = gOut + gOutSize - kMaxPiece;
      if (piece.kind == PieceKind::instruction && last > endarea) break;
    } else {
      if (capture) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out - base);
        AddMark(capture->marks, offset, addr, LineKind::code, rendered.label >= 0);
      }
      out = Put(text + rendered.length, kLineEnd);
      if (rendered.label >= 0) NoteUsed(static_cast<std::uint16_t>(rendered.label));
    }
    pc = piece.last + 1;
  }
  Commit(out);
  EmitText(kAreaEnd);
}

namespace {

// The whole source, into asmfile or, while gCapture is set, into memory.
void WriteSource() {
  ResetNames();
  EmitText(Forms().moduleLine);
  DeclExtProg();
  DeclExtData();
  Emit(kOrgLine, static_cast<unsigned>(Org & 0xFFFF));
  WriteIncludes();
  for (const area *a = gAreas, *before = nullptr; a; before = a, a = a->nextarea) WriteArea(a, before);
  MarkLine(0, LineKind::other);
  WriteEquates();
  FlushOut();
}

}  // namespace

void GenerateSource(SourceText& out) {
  // More than a listing takes for each byte of code (a program area about
  // 12 bytes of text and one mark, byte rows less), so that the text seldom
  // moves while it grows: room that is never written is never touched.
  const std::size_t code = Codesize > 0 ? static_cast<std::size_t>(Codesize) : 0;
  BeginCapture(out, code * 16 + 4096);
  out.marks.reserve(code + 64);
  WriteSource();
  EndCapture();
}

void VQpass2() {
  std::fputs(kMsgGenerating, stdout);
  // Written beside out.asm and renamed over it once complete: a failed G
  // leaves the previous out.asm as it was, and a link named out.asm is
  // replaced, not written through. G can write it again, so it is not synced.
  SafeFile out(SourceFileName(), SafeFile::Durability::regenerable);
  if (!out.Open()) {
    std::fputs(kMsgCannotOpen, stdout);
    return;
  }
  asmfile = out.Stream();
  // The text comes in large pieces already: the stream passes them on as
  // they come, without copying them through a buffer of its own.
  std::setvbuf(asmfile, nullptr, _IONBF, 0);
  WriteSource();
  asmfile = nullptr;
  if (out.Commit()) {
    std::fputs(kMsgCompleted, stdout);
  } else {
    std::printf(kMsgCannotWrite, TerminalText(SourceFileName()).c_str());
  }
}
