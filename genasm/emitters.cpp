// The data area emitters: void (and data, nop, mth) areas as DEFB rows,
// address tables as DEFW words, strings as DEFM text. Labels in these areas
// come from data references and names only.
#include <cstdio>
#include <cstring>

#include "codeimage/codeimage.h"
#include "genasm/asmtext.h"
#include "genasm/genasm_internal.h"
#include "names/names.h"

using namespace genasm;

namespace {


// Printable in the comment of a DEFB row.
bool RowPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7F; }

// Printable inside a quoted DEFM run. The double quote would end the run
// early, so it is written as a byte element instead.
// A backslash would begin an escape where the assembler reads them.
bool DefmPrintable(std::uint8_t b) {
  return b >= 0x20 && b <= 0x7E && b != '"' && (b != '\\' || Forms().backslashInRun);
}

}  // namespace

void VoidOutput(std::int32_t pc, std::uint16_t endarea) {
  MarkLine(Low16(pc), LineKind::heading);
  Emit(kVoidHeading, static_cast<unsigned>(Low16(pc)));
  int column = 0;
  for (;;) {
    const std::int32_t offset = pc + column;
    if (offset > endarea) {
      if (column != 0) VoidAsciiOutput(Low16(pc), column);
      break;
    }
    if (StartsLine(Low16(offset))) {
      if (column != 0) VoidAsciiOutput(Low16(pc), column);
      CommentsUpTo(offset);
      MarkLine(Low16(offset), LineKind::label);
      if (FindData(Low16(offset)))
        LabelLine(LabelStyle::voiddata, Low16(offset));
      else if (HasName(Low16(offset)))
        LabelLine(LabelStyle::plain, Low16(offset));
      pc = offset;  // a new row begins at the label
      column = 0;
    }
    if (column == 0) MarkLine(Low16(pc), LineKind::bytes);
    char* out = Room(kMaxPiece);
    out = column == 0 ? Put(out, kDefbFirst) : Put(out, kDefbNext);
    Commit(PutHex2(out, getbyte(Low16(offset))));
    if (++column == kRowBytes) {
      VoidAsciiOutput(Low16(pc), column);
      pc += kRowBytes;
      column = 0;
    }
  }
  EmitText(kAreaEnd);
}

void VoidAsciiOutput(std::uint16_t pc, int count) {
  char* out = Put(Room(kMaxPiece), kRowCommentStart);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = getbyte(static_cast<std::uint16_t>(pc + i));
    *out++ = RowPrintable(b) ? static_cast<char>(b) : '.';
  }
  Commit(Put(out, kLineEnd));
}

namespace {

// The label line of a word or of the odd last byte of a table.
void TableLabel(std::uint16_t addr) {
  MarkLine(addr, LineKind::label);
  if (FindData(addr))
    LabelLine(LabelStyle::data, addr);
  else if (HasName(addr))
    LabelLine(LabelStyle::plain, addr);
}

}  // namespace

void DefwOutput(std::int32_t pc, std::uint16_t endarea) {
  for (; pc < endarea; pc += 2) {
    CommentsUpTo(pc + 1);
    TableLabel(Low16(pc));
    MarkLine(Low16(pc), LineKind::words);
    const std::uint16_t pointer = getword(Low16(pc));
    char* out = Put(Room(kMaxPiece), kDefwStart);
    out += LabelName(pointer, out);
    Commit(Put(out, kLineEnd));
    NoteUsed(pointer);
  }
  // A table of odd length keeps its last byte as a byte: it stands where
  // a word would begin, so a label may stand before it.
  if (pc == endarea) {
    CommentsUpTo(pc);
    TableLabel(Low16(pc));
    MarkLine(Low16(pc), LineKind::bytes);
    DefbLine(pc, pc, nullptr);
  }
}

void DefmOutput(std::int32_t pc, std::uint16_t endarea) {
  const SyntaxForms& forms = Forms();
  bool asciistring = false;
  bool startline = true;
  // A string that no label or comment opens still needs its DEFM.
  if (pc <= endarea && !StartsLine(Low16(pc))) {
    EmitText(kDefmLineBreak);
    MarkLine(Low16(pc), LineKind::text);
    EmitText(kDefmOpen);
  }
  for (; pc <= endarea; ++pc) {
    if (StartsLine(Low16(pc))) {
      startline = true;
      if (asciistring) {
        asciistring = false;
        EmitText(kDefmQuote);
      }
      EmitText(kDefmLineBreak);
      CommentsUpTo(pc);
      MarkLine(Low16(pc), LineKind::label);
      if (HasLabel(Low16(pc))) LabelLine(LabelStyle::plain, Low16(pc));
      MarkLine(Low16(pc), LineKind::text);
      EmitText(kDefmOpen);
    }
    const std::uint8_t byte = getbyte(Low16(pc));
    char* out = Room(kMaxPiece);
    if (DefmPrintable(byte)) {
      if (!asciistring) {
        asciistring = true;
        out = startline ? Put(out, kDefmRunFirst) : Put(out, forms.defmRunNext, std::strlen(forms.defmRunNext));
        startline = false;
      }
      *out++ = static_cast<char>(byte);
    } else if (asciistring) {
      asciistring = false;
      out = PutHex2(Put(out, forms.defmRunThenByte, std::strlen(forms.defmRunThenByte)), byte);
    } else {
      out = PutHex2(startline ? Put(out, kDefmByteFirst) : Put(out, forms.defmByteNext, std::strlen(forms.defmByteNext)),
                    byte);
      startline = false;
    }
    Commit(out);
  }
  if (asciistring) EmitText(kDefmQuote);
  EmitText(kDefmAreaEnd);
}
