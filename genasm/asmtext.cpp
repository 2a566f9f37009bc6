// Writing helpers, reference lookups and label-name bookkeeping of the
// source generator.
#include "genasm/asmtext.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "avltree/avltree.h"
#include "base/base.h"
#include "base/textformat.h"
#include "codeimage/codeimage.h"
#include "genasm/genasm_internal.h"
#include "names/names.h"
#include "platform/platform.h"
#include "xref/xref.h"

namespace genasm {

namespace {

// pasmo has no mnemonic for ED 70h. Debian's z80asm reads SLL as SLI
// only, and of the forms that end in an index register's half it reads
// only the loads into B to E and the halves: it has no INC, DEC or LD A,
// of a half, and it swaps the two halves in the arithmetic operations.
bool PasmoLacks(const char* text) { return std::strcmp(text, "IN     F,(C)") == 0; }
bool GnuLacks(const char* text) {
  if (std::strncmp(text, "SLL ", 4) == 0) return true;
  const std::size_t length = std::strlen(text);
  if (length <= 3) return false;
  const char* const tail = text + length - 3;
  const bool half = tail[0] == 'I' && (tail[1] == 'X' || tail[1] == 'Y') && (tail[2] == 'H' || tail[2] == 'L');
  return half && (std::strncmp(text, "LD     ", 7) != 0 || std::strncmp(text, "LD     A,", 9) == 0);
}

const SyntaxForms kForms[] = {
    // z80asm
    {kModuleLine, true, "", "", kLabelStart, "", "DEFC ", " = $", true, true, kDefmRunNext, kDefmRunThenByte, kDefmByteNext, true,
     nullptr},
    // pasmo
    {"", false, "\r\n%s: EQU $%04X", "\r\n%s: EQU $%04X", "", ":", "", ": EQU $", false, false, ",\"", "\",$",
     ",$", false, PasmoLacks},
    // gnu-z80asm
    {"", false, "\r\n%s: EQU $%04X", "\r\n%s: EQU $%04X", "", ":", "", ": EQU $", false, false, ",\"", "\",$",
     ",$", false, GnuLacks},
};

AddressBits gUsedNames;
AddressBits gDefinedNames;
AddressBits gHasLabel;
AddressBits gHasData;
AddressBits gOperandNames;  // code references and referenced data references

// The next comment that has not been written yet.
std::map<std::uint16_t, std::string>::const_iterator gNextComment;

// Writes n (at least 1) in decimal, as "%d" would.
char* PutDecimal(char* out, int n) {
  char digits[12];
  int count = 0;
  for (; n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
  while (count) *out++ = digits[--count];
  return out;
}

// The cross-references of a label line, group by group; each group is put
// together in place.
void EmitCrossRefs(std::uint16_t addr, const char* open, std::size_t openLength) {
  static const char* const kGroups[] = {kXrefCalls, kXrefJumps, kXrefData};
  static const std::size_t kGroupLengths[] = {sizeof kXrefCalls - 1, sizeof kXrefJumps - 1,
                                              sizeof kXrefData - 1};
  bool first = true;
  for (int g = 0; g < 3; ++g) {
    const Referrers refs = ReferrersOf(addr, kRefUses[g]);
    if (refs.empty()) continue;
    char* out = Room(kMaxPiece);
    out = first ? Put(out, open, openLength) : Put(out, kXrefGroupSeparator);
    first = false;
    out = Put(out, kGroups[g], kGroupLengths[g]);
    const std::uint16_t* shownEnd = refs.size() > kXrefsPerGroup ? refs.first + kXrefsPerGroup : refs.last;
    for (const std::uint16_t* p = refs.first; p != shownEnd; ++p) {
      if (p != refs.first) out = Put(out, kXrefAddrSeparator);
      out = PutHex4(out, *p);
    }
    if (refs.size() > kXrefsPerGroup)
      out = Put(PutDecimal(Put(out, kXrefRestStart), refs.size() - kXrefsPerGroup), kXrefRestEnd);
    Commit(out);
  }
}

// G's block of text, which goes to asmfile whenever it fills.
char gFileOut[kOutSize];

// Hands text straight to asmfile: what G's block holds, or a piece longer
// than the whole block. The text in memory grows to hold any piece, so
// only G comes here.
void Sink(const char* text, std::size_t len) { std::fwrite(text, 1, len, asmfile); }

}  // namespace

const SyntaxForms& Forms() { return kForms[static_cast<int>(CurrentSyntax())]; }

AddressBits gLabelAt;
std::int32_t gNextCommentAt = kAddressSpace;
SourceText* gCapture = nullptr;
// The text of out.asm collects here (in G's block, or in the text in memory
// while gCapture is set) and goes to asmfile in large writes.
char* gOut = gFileOut;
std::size_t gOutSize = kOutSize;
std::size_t gOutLen = 0;

void Emit(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::size_t room = gOutSize - gOutLen;
  int n = VFormatText(gOut + gOutLen, room, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < room) {
    gOutLen += static_cast<std::size_t>(n);
    return;
  }
  MoreRoom(static_cast<std::size_t>(n) + 1);
  room = gOutSize - gOutLen;
  va_start(args, format);
  if (static_cast<std::size_t>(n) < room) {
    gOutLen += static_cast<std::size_t>(VFormatText(gOut + gOutLen, room, format, args));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    VFormatText(&big[0], big.size(), format, args);
    Sink(big.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
}

void EmitText(const char* text) {
  std::size_t len = std::strlen(text);
  if (len > gOutSize - gOutLen) {
    MoreRoom(len);
    if (len > gOutSize - gOutLen) {
      Sink(text, len);
      return;
    }
  }
  std::memcpy(gOut + gOutLen, text, len);
  gOutLen += len;
}

void FlushOut() {
  if (gCapture) return;
  if (gOutLen) Sink(gOut, gOutLen);
  gOutLen = 0;
}

void MoreRoom(std::size_t n) {
  if (!gCapture) {
    FlushOut();
    return;
  }
  // The text's buffer holds gOutSize bytes and the NUL after them.
  const std::size_t size = std::max(gOutSize * 2, gOutLen + n + kOutSize);
  std::unique_ptr<char[]> bigger(new char[size + 1]);
  std::memcpy(bigger.get(), gOut, gOutLen);
  gCapture->bytes = std::move(bigger);
  gOut = gCapture->bytes.get();
  gOutSize = size;
}

void BeginCapture(SourceText& out, std::size_t expected) {
  out.bytes.reset(new char[expected + 1]);
  out.size = 0;
  out.marks.clear();
  gCapture = &out;
  gOut = out.bytes.get();
  gOutSize = expected;
  gOutLen = 0;
}

void EndCapture() {
  gCapture->size = gOutLen;
  gCapture->bytes[gOutLen] = '\0';
  gCapture = nullptr;
  gOut = gFileOut;
  gOutSize = kOutSize;
  gOutLen = 0;
}

void DefbLine(std::int32_t first, std::int32_t last, const char* text) {
  for (std::int32_t pc = first; pc <= last; ++pc) {
    char* out = Room(kMaxPiece);
    out = pc == first ? Put(out, kDefbFirst) : Put(out, kDefbNext);
    Commit(PutHex2(out, getbyte(static_cast<std::uint16_t>(pc))));
  }
  if (text) Emit(kDefbTextComment, text);
  EmitText(kLineEnd);
}

Label* FindLabel(std::uint16_t addr) {
  if (!gHasLabel.test(addr)) return nullptr;
  return static_cast<Label*>(find(gLabelRef, &addr, CmpAddrRef2));
}

Data* FindData(std::uint16_t addr) {
  if (!gHasData.test(addr)) return nullptr;
  return static_cast<Data*>(find(gDataRef, &addr, CmpDataRef2));
}

void ResetNames() {
  gUsedNames.reset();
  gDefinedNames.reset();
  // Which addresses have a record at all: most addresses have none, and the
  // writer asks for every instruction and every byte of data.
  gHasLabel.reset();
  gHasData.reset();
  gOperandNames.reset();
  gLabelAt.reset();
  inorder(gLabelRef, [](void* r) {
    gHasLabel.set(static_cast<const Label*>(r)->addr);
    gOperandNames.set(static_cast<const Label*>(r)->addr);
    gLabelAt.set(static_cast<const Label*>(r)->addr);
  });
  inorder(gDataRef, [](void* r) {
    const Data* d = static_cast<const Data*>(r);
    gHasData.set(d->addr);
    gLabelAt.set(d->addr);
    if (d->referenced == true_) gOperandNames.set(d->addr);
  });
  for (const auto& entry : gNames) gLabelAt.set(entry.first);
  // The local areas run from the origin upwards: comments below it stand
  // nowhere in the file.
  gNextComment = gComments.lower_bound(static_cast<std::uint16_t>(Org));
  gNextCommentAt = gNextComment == gComments.end() ? kAddressSpace : gNextComment->first;
  BuildCrossRefs();
}

void NoteUsed(std::uint16_t addr) { gUsedNames.set(addr); }

void NoteDeclared(std::uint16_t addr) { gDefinedNames.set(addr); }

bool IsDefined(std::uint16_t addr) { return gDefinedNames.test(addr); }

void LabelLine(LabelStyle style, std::uint16_t addr) {
  if (gDefinedNames.test(addr)) return;
  gDefinedNames.set(addr);
  const SyntaxForms& forms = Forms();
  char* out = Put(Room(kMaxPiece), forms.labelStart, std::strlen(forms.labelStart));
  out += LabelName(addr, out);
  out = Put(out, forms.labelEnd, std::strlen(forms.labelEnd));
  if (style != LabelStyle::plain) out = style == LabelStyle::data ? Put(out, kDataMark) : Put(out, kVoidDataMark);
  Commit(out);
  if (style == LabelStyle::plain)
    EmitCrossRefs(addr, kXrefOpen, sizeof kXrefOpen - 1);
  else
    EmitCrossRefs(addr, kXrefAfterMark, sizeof kXrefAfterMark - 1);
  Commit(Put(Room(kMaxPiece), kLineEnd));
}

bool OperandIsName(std::uint16_t w) { return gOperandNames.test(w) || HasName(w); }

bool HasLabel(std::uint16_t addr) { return gHasData.test(addr) || HasName(addr); }

bool StartsLine(std::uint16_t addr) { return HasLabel(addr) || HasComment(addr); }

void CommentsUpTo(std::int32_t last) {
  if (gNextCommentAt > last) return;
  for (; gNextComment != gComments.end() && gNextComment->first <= last; ++gNextComment) {
    MarkLine(gNextComment->first, LineKind::comment);
    Emit(kCommentLine, gNextComment->second.c_str());
  }
  gNextCommentAt = gNextComment == gComments.end() ? kAddressSpace : gNextComment->first;
}

void WriteEquates() {
  bool any = false;
  for (int w = 0; w < AddressBits::kWords; ++w) {
    for (std::uint64_t missing = gUsedNames.word(w) & ~gDefinedNames.word(w); missing;
         missing &= missing - 1) {
      if (!any) Emit(kEquatesHeading);
      any = true;
      const std::uint16_t addr = static_cast<std::uint16_t>(w * 64 + __builtin_ctzll(missing));
      const SyntaxForms& forms = Forms();
      char* out = Put(Room(kMaxPiece), forms.equateStart, std::strlen(forms.equateStart));
      out += LabelName(addr, out);
      out = Put(out, forms.equateValue, std::strlen(forms.equateValue));
      Commit(Put(PutHex4(out, addr), kLineEnd));
    }
  }
}

}  // namespace genasm
