// Writing helpers, reference lookups and label-name bookkeeping of the
// source generator.
#include "genasm/asmtext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "avltree/avltree.h"
#include "base/base.h"
#include "base/textformat.h"
#include "codeimage/codeimage.h"
#include "genasm/genasm_internal.h"
#include "names/names.h"
#include "xref/xref.h"

namespace genasm {

namespace {

constexpr std::size_t kAddressSpace = 0x10000;
// One bit for every Z80 address, scanned a word at a time.
class AddressBits {
 public:
  static constexpr int kWords = kAddressSpace / 64;
  void reset() { std::memset(words_, 0, sizeof words_); }
  void set(std::size_t a) { words_[a >> 6] |= std::uint64_t(1) << (a & 63); }
  bool test(std::size_t a) const { return words_[a >> 6] >> (a & 63) & 1; }
  std::uint64_t word(int w) const { return words_[w]; }

 private:
  std::uint64_t words_[kWords];
};

AddressBits gUsedNames;
AddressBits gDefinedNames;
AddressBits gHasLabel;
AddressBits gHasData;
AddressBits gOperandNames;  // code references and referenced data references

// The text of out.asm collects here and goes to asmfile in large writes.

// The next comment that has not been written yet.
std::map<std::uint16_t, std::string>::const_iterator gNextComment;

void EmitHex4(std::uint16_t addr) {
  EmitChar(kHexDigits[addr >> 12]);
  EmitChar(kHexDigits[(addr >> 8) & 15]);
  EmitChar(kHexDigits[(addr >> 4) & 15]);
  EmitChar(kHexDigits[addr & 15]);
}

// The cross-references of a label line, group by group.
void EmitCrossRefs(std::uint16_t addr, const char* open) {
  static const char* const kGroups[] = {kXrefCalls, kXrefJumps, kXrefData};
  bool first = true;
  for (int g = 0; g < 3; ++g) {
    const Referrers refs = ReferrersOf(addr, kRefUses[g]);
    if (refs.empty()) continue;
    EmitText(first ? open : kXrefGroupSeparator);
    first = false;
    EmitText(kGroups[g]);
    const std::uint16_t* shownEnd = refs.size() > kXrefsPerGroup ? refs.first + kXrefsPerGroup : refs.last;
    for (const std::uint16_t* p = refs.first; p != shownEnd; ++p) {
      if (p != refs.first) EmitText(kXrefAddrSeparator);
      EmitHex4(*p);
    }
    if (refs.size() > kXrefsPerGroup) Emit(kXrefRest, refs.size() - kXrefsPerGroup);
  }
}

// Where collected text goes: into memory for GenerateSource, else the file.
void Sink(const char* text, std::size_t len) {
  if (gCapture)
    gCapture->text.append(text, len);
  else
    std::fwrite(text, 1, len, asmfile);
}

}  // namespace

SourceText* gCapture = nullptr;
char gOut[kOutSize];
std::size_t gOutLen = 0;

void Emit(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::size_t room = sizeof gOut - gOutLen;
  int n = VFormatText(gOut + gOutLen, room, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < room) {
    gOutLen += static_cast<std::size_t>(n);
    return;
  }
  FlushOut();
  va_start(args, format);
  if (static_cast<std::size_t>(n) < sizeof gOut) {
    gOutLen = static_cast<std::size_t>(VFormatText(gOut, sizeof gOut, format, args));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    VFormatText(&big[0], big.size(), format, args);
    Sink(big.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
}

void EmitChar(char c) {
  if (gOutLen == sizeof gOut) FlushOut();
  gOut[gOutLen++] = c;
}

void EmitText(const char* text) {
  std::size_t len = std::strlen(text);
  if (len > sizeof gOut - gOutLen) {
    FlushOut();
    if (len > sizeof gOut) {
      Sink(text, len);
      return;
    }
  }
  std::memcpy(gOut + gOutLen, text, len);
  gOutLen += len;
}

void FlushOut() {
  if (gOutLen) Sink(gOut, gOutLen);
  gOutLen = 0;
}

std::uint32_t OutOffset() {
  return static_cast<std::uint32_t>(gCapture->text.size() + gOutLen);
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
  inorder(gLabelRef, [](void* r) {
    gHasLabel.set(static_cast<const Label*>(r)->addr);
    gOperandNames.set(static_cast<const Label*>(r)->addr);
  });
  inorder(gDataRef, [](void* r) {
    const Data* d = static_cast<const Data*>(r);
    gHasData.set(d->addr);
    if (d->referenced == true_) gOperandNames.set(d->addr);
  });
  // The local areas run from the origin upwards: comments below it stand
  // nowhere in the file.
  gNextComment = gComments.lower_bound(static_cast<std::uint16_t>(Org));
  BuildCrossRefs();
}

void NoteUsed(std::uint16_t addr) { gUsedNames.set(addr); }

void NoteDeclared(std::uint16_t addr) { gDefinedNames.set(addr); }

bool IsDefined(std::uint16_t addr) { return gDefinedNames.test(addr); }

void LabelLine(LabelStyle style, std::uint16_t addr) {
  if (gDefinedNames.test(addr)) return;
  gDefinedNames.set(addr);
  char name[kLabelNameSize];
  LabelName(addr, name);
  EmitText(kLabelStart);
  EmitText(name);
  if (style != LabelStyle::plain) EmitText(style == LabelStyle::data ? kDataMark : kVoidDataMark);
  EmitCrossRefs(addr, style == LabelStyle::plain ? kXrefOpen : kXrefAfterMark);
  EmitText(kLineEnd);
}

bool OperandIsName(std::uint16_t w) { return gOperandNames.test(w) || HasName(w); }

bool HasLabel(std::uint16_t addr) { return gHasData.test(addr) || HasName(addr); }

bool StartsLine(std::uint16_t addr) { return HasLabel(addr) || HasComment(addr); }

void CommentsUpTo(std::int32_t last) {
  for (; gNextComment != gComments.end() && gNextComment->first <= last; ++gNextComment) {
    MarkLine(gNextComment->first, LineKind::comment);
    Emit(kCommentLine, gNextComment->second.c_str());
  }
}

void WriteEquates() {
  bool any = false;
  for (int w = 0; w < AddressBits::kWords; ++w) {
    for (std::uint64_t missing = gUsedNames.word(w) & ~gDefinedNames.word(w); missing;
         missing &= missing - 1) {
      if (!any) Emit(kEquatesHeading);
      any = true;
      const std::uint16_t addr = static_cast<std::uint16_t>(w * 64 + __builtin_ctzll(missing));
      char* out = Put(Room(kMaxPiece), kEquateStart);
      out += LabelName(addr, out);
      Commit(Put(PutHex4(Put(out, kEquateValue), addr), kLineEnd));
    }
  }
}

}  // namespace genasm
