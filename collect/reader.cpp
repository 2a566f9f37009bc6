// The collect file reader: restores an analysis section by section.
//
// The base sections are known by their order, not by their headings: each
// one starts at the first "{" after the one before. The extension sections
// after them are known by their names (collect/extensions.h). A malformed entry ends only
// its own section. When the text ends early, one line says so and nothing
// after that point is read; what was read before stays.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "collect/collect.h"
#include "collect/extensions.h"
#include "collect/lexer.h"
#include "codeimage/codeimage.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

const char kCollectName[] = "collect";

const char kMsgNotFound[] = "Collect file not found.\n";
const char kMsgReading[] = "Reading collect file...\n";
const char kMsgFilename[] = "Filename: %s\n";
const char kMsgCodeNotFound[] = "'%s' not found.\n";
const char kMsgNameTooLong[] = "File name too long: at most %d characters.\n";
const char kMsgLocalAreas[] = "Reading local areas...\n";
const char kMsgExternAreas[] = "Reading extern areas...\n";
const char kMsgLocalLabels[] = "Reading local label references...\n";
const char kMsgExternLabels[] = "Reading extern label references...\n";
const char kMsgLocalData[] = "Reading local data references...\n";
const char kMsgExternData[] = "Reading extern data references...\n";
const char kMsgIncludes[] = "Reading Include file references...\n";
const char kMsgNoLocalAreas[] = "No local areas; the code is taken as one void area from 0000h.\n";
const char kMsgEndOfText[] = "Unexpected end of collect file.\n";

const char kMsgAreaStart[] = "Area start not identified.\n";
const char kMsgIllegalConstant[] = "Illegal Constant.\n";
const char kMsgMissingEnd[] = "Missing area end.\n";
const char kMsgEndBeforeStart[] = "Area end before area start.\n";
const char kMsgMissingName[] = "Missing area name.\n";
const char kMsgUnknownName[] = "Area name not recognized.\n";
const char kMsgMissingParen[] = "Missing ).\n";
const char kMsgLabelAddress[] = "Label reference address not identified.\n";
const char kMsgDataAddress[] = "Data reference address not identified.\n";
const char kMsgUnknownParameter[] = "Unknown parameter.\n";


bool TextEnded() { return sym == symbols::newline; }

// A section's complaint; when the text has simply run out, that is said
// instead, since it is the real cause.
void Report(const char* message) { std::printf("%s", TextEnded() ? kMsgEndOfText : message); }

// Reads up to and including the "{" that opens the next section. False,
// with the end reported, when the text ends first.
bool SkipToSection() {
  while (GetSym() != symbols::lcurly) {
    if (TextEnded()) {
      std::printf("%s", kMsgEndOfText);
      return false;
    }
  }
  return true;
}

bool IsNumber(symbols s) { return s == symbols::hexconst || s == symbols::decmconst; }

// Skips one optional comma.
void GetSymAfterComma() {
  if (GetSym() == symbols::comma) GetSym();
}

// Reads one area entry from the "(" on and inserts it. False when the entry
// is malformed; the section then ends.
bool GetAreaEntry(area** arealist) {
  if (sym != symbols::lparen) {
    Report(kMsgAreaStart);
    return false;
  }
  if (!IsNumber(GetSym())) {
    Report(kMsgIllegalConstant);
    return false;
  }
  std::int32_t start = GetConstant();
  GetSymAfterComma();
  if (!IsNumber(sym)) {
    Report(kMsgMissingEnd);
    return false;
  }
  std::int32_t end = GetConstant();
  if (GetSym() != symbols::name) {
    Report(kMsgMissingName);
    return false;
  }
  atype areaid = GetAreaType(ident);
  if (areaid == notfound) {
    Report(kMsgUnknownName);
    return false;
  }
  // InsertArea needs start <= end; a reversed range would break the list.
  if (static_cast<std::uint16_t>(start) > static_cast<std::uint16_t>(end)) {
    std::printf("%s", kMsgEndBeforeStart);
    return false;
  }
  InsertArea(arealist, start, end, areaid);
  if (GetSym() != symbols::rparen) {
    Report(kMsgMissingParen);
    return false;
  }
  return true;
}

using CreateRef = void (*)(avlnode**, std::int32_t, truefalse);

void GetRefSection(avlnode** avlptr, truefalse scope, CreateRef create, const char* message) {
  if (!SkipToSection()) return;
  GetSym();
  while (sym != symbols::rcurly) {
    if (!IsNumber(sym)) {
      Report(message);
      return;
    }
    create(avlptr, GetConstant(), scope);
    GetSymAfterComma();
  }
}

// Reads the code file name: every character up to the first "}". The name
// must fit Z80codeflnm; a longer one is refused rather than cut, since a cut
// name could open a different file. False when no name was taken.
bool GetCodeFileName() {
  int len = 0;
  for (;;) {
    int c = ReadCollectChar();
    if (c == EOF) {
      std::printf("%s", kMsgEndOfText);
      return false;
    }
    if (c == '}') break;
    if (len < kIdentSize - 1) ident[len] = static_cast<char>(c);
    ++len;
  }
  if (len >= kIdentSize) len = kIdentSize - 1;
  ident[len] = '\0';
  if (len >= kCodeFileNameSize || std::strlen(ident) >= sizeof Z80codeflnm) {
    std::printf(kMsgNameTooLong, kCodeFileNameSize - 1);
    return false;
  }
  std::printf(kMsgFilename, ident);
  std::strcpy(Z80codeflnm, ident);
  return true;
}

// The origin is not saved: it is the start of the first local area. Without
// one, the code is laid from 0000h as a single void area, so that the local
// list still covers it.
void RestoreCodeBounds() {
  if (gAreas) {
    SetCodeBounds(gAreas->start);
    return;
  }
  std::printf("%s", kMsgNoLocalAreas);
  SetCodeBounds(0);
  if (Codesize > 0) InsertArea(&gAreas, Org, gEndOfCode, vacuum);
}

// Reads on to the closing brace of the include section, which the include
// reader leaves unread after its twentieth value. False when the text ends
// first.
bool FinishIncludeSection() {
  while (sym != symbols::rcurly) {
    if (TextEnded()) return false;
    GetSym();
  }
  return true;
}

void CloseCollect() {
  std::fclose(collect);
  collect = nullptr;
}

// The sections after the local areas, in file order; reading stops at the
// first that finds the text ended.
void ReadLaterSections() {
  std::printf("%s", kMsgExternAreas);
  GetAreas(&gExtern);
  if (TextEnded()) return;
  std::printf("%s", kMsgLocalLabels);
  GetLabelRef(&gLabelRef, true_);
  if (TextEnded()) return;
  std::printf("%s", kMsgExternLabels);
  GetLabelRef(&gLabelRef, false_);
  if (TextEnded()) return;
  std::printf("%s", kMsgLocalData);
  GetDataRef(&gDataRef, true_);
  if (TextEnded()) return;
  std::printf("%s", kMsgExternData);
  GetDataRef(&gDataRef, false_);
  if (TextEnded()) return;
  std::printf("%s", kMsgIncludes);
  GetIncludeFiles();
  if (FinishIncludeSection()) ReadExtensionSections();
}

}  // namespace

bool CollectFileExists() {
  std::FILE* f = std::fopen(kCollectName, "r");
  if (f) std::fclose(f);
  return f != nullptr;
}

void ReadCollectFile() {
  collect = std::fopen(kCollectName, "rb");
  if (!collect) {
    std::printf("%s", kMsgNotFound);
    return;
  }
  ResetLexer();
  std::printf("%s", kMsgReading);
  if (!SkipToSection() || !GetCodeFileName()) {
    CloseCollect();
    return;
  }
  if (!infile.open(Z80codeflnm)) {
    std::printf(kMsgCodeNotFound, Z80codeflnm);
    CloseCollect();
    return;
  }
  std::printf("%s", kMsgLocalAreas);
  GetAreas(&gAreas);
  bool ended = TextEnded();
  RestoreCodeBounds();
  if (!ended) ReadLaterSections();
  CloseCollect();
}

void GetAreas(area** arealist) {
  if (!SkipToSection()) return;
  GetSym();
  while (sym != symbols::rcurly) {
    if (!GetAreaEntry(arealist)) return;
    GetSymAfterComma();
  }
}

atype GetAreaType(const char* ident) {
  for (int t = vacuum; t <= mth; ++t) {
    if (strcasecmp(ident, gAreaTypes[t]) == 0) return static_cast<atype>(t);
  }
  return notfound;
}

void GetLabelRef(avlnode** avlptr, truefalse scope) {
  GetRefSection(avlptr, scope, CreateLabelRef, kMsgLabelAddress);
}

void GetDataRef(avlnode** avlptr, truefalse scope) {
  GetRefSection(avlptr, scope, CreateDataRef, kMsgDataAddress);
}

void CreateLabelRef(avlnode** avlptr, std::int32_t labeladdr, truefalse scope) {
  Label* newref = InitLabelRef(static_cast<std::uint16_t>(labeladdr));
  if (!newref) {
    std::printf("%s", kNoRoom);
    return;
  }
  newref->local = scope;
  newref->referenced = true_;
  insert(avlptr, newref, CmpAddrRef);
}

void CreateDataRef(avlnode** avlptr, std::int32_t labeladdr, truefalse scope) {
  Data* newref = InitDataRef(static_cast<std::uint16_t>(labeladdr));
  if (!newref) {
    std::printf("%s", kNoRoom);
    return;
  }
  newref->local = scope;
  newref->referenced = true_;
  insert(avlptr, newref, CmpDataRef);
}

void GetIncludeFiles() {
  if (!SkipToSection()) return;
  for (int i = kFirstWrittenGroup; i <= kLastWrittenGroup; ++i) {
    if (GetSym() == symbols::rcurly) return;
    if (!IsNumber(sym)) {
      Report(kMsgUnknownParameter);
      return;
    }
    gIncludeList[i] = GetConstant() == 1 ? true_ : false_;
  }
}
