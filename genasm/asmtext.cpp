// Writing helpers, reference lookups and label-name bookkeeping of the
// source generator.
#include "genasm/asmtext.h"

#include <bitset>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "avltree/avltree.h"
#include "base/textformat.h"
#include "genasm/genasm.h"
#include "codeimage/codeimage.h"

namespace genasm {

namespace {

constexpr std::size_t kAddressSpace = 0x10000;
std::bitset<kAddressSpace> gUsedNames;
std::bitset<kAddressSpace> gDefinedNames;
std::bitset<kAddressSpace> gHasLabel;
std::bitset<kAddressSpace> gHasData;

// The text of out.asm collects here and goes to asmfile in large writes.
char gOut[1 << 16];
std::size_t gOutLen = 0;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// Where collected text goes: into memory for GenerateSource, else the file.
void Sink(const char* text, std::size_t len) {
  if (gCapture)
    gCapture->text.append(text, len);
  else
    std::fwrite(text, 1, len, asmfile);
}

}  // namespace

SourceText* gCapture = nullptr;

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
  for (std::int32_t pc = first; pc <= last; ++pc)
    Emit(pc == first ? kDefbFirst : kDefbNext, getbyte(static_cast<std::uint16_t>(pc)));
  if (text) Emit(kDefbTextComment, text);
  Emit(kLineEnd);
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
  inorder(gLabelRef, [](void* r) { gHasLabel.set(static_cast<const Label*>(r)->addr); });
  inorder(gDataRef, [](void* r) { gHasData.set(static_cast<const Data*>(r)->addr); });
}

void NoteUsed(std::uint16_t addr) { gUsedNames.set(addr); }

void NoteUsedIn(const char* text) {
  // A name is "L_" and four hex digits, standing on its own: "CALL_OZ"
  // holds "L_" too, but neither as a whole word nor before hex digits.
  for (const char* p = text; (p = std::strstr(p, "L_")) != nullptr; ++p) {
    if (p > text && IsNameChar(p[-1])) continue;
    unsigned value = 0;
    int digits = 0;
    while (digits < 4 && IsHexDigit(p[2 + digits])) value = value * 16 + HexValue(p[2 + digits++]);
    if (digits == 4 && !IsNameChar(p[6])) NoteUsed(static_cast<std::uint16_t>(value));
  }
}

void NoteDeclared(std::uint16_t addr) { gDefinedNames.set(addr); }

void LabelLine(const char* format, std::uint16_t addr) {
  if (gDefinedNames.test(addr)) return;
  gDefinedNames.set(addr);
  Emit(format, static_cast<unsigned>(addr));
}

void WriteEquates() {
  const std::bitset<kAddressSpace> missing = gUsedNames & ~gDefinedNames;
  if (missing.none()) return;
  Emit(kEquatesHeading);
  for (std::size_t addr = 0; addr < kAddressSpace; ++addr)
    if (missing.test(addr))
      Emit(kEquateLine, static_cast<unsigned>(addr), static_cast<unsigned>(addr));
}

}  // namespace genasm
