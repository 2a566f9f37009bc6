// The collect file reader: restores an analysis section by section.
//
// The base sections are known by their order, not by their headings: each
// one starts at the first "{" after the one before. The extension sections
// after them are known by their names (collect/extensions.h). A malformed entry ends only
// its own section. When the text ends early, one line says so and nothing
// after that point is read; what was read before stays.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/textescape.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "collect/collect_internal.h"
#include "collect/extensions.h"
#include "collect/lexer.h"
#include "platform/platform.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

const char kMsgNotFound[] = "Collect file not found.\n";
const char kMsgNotRegular[] = "Collect file is not a regular file.\n";
const char kMsgKept[] = "The analysis in memory is kept.\n";
const char kMsgSizesDiffer[] =
    "Saved areas cover %lXh bytes, the code file %lXh: areas are cut at the end of the code, and code "
    "they do not cover is void.\n";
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

void CloseCollect();

// While the collect file is only looked at before a restore, nothing is
// printed: the restore itself prints every line.
bool gQuiet = false;

void Say(const char* text) {
  if (!gQuiet) std::fputs(text, stdout);
}

// A section's complaint; when the text has simply run out, that is said
// instead, since it is the real cause.
void Report(const char* message) { std::printf("%s", TextEnded() ? kMsgEndOfText : message); }

// Reads up to and including the "{" that opens the next section. False,
// with the end reported, when the text ends first.
bool SkipToSection() {
  while (GetSym() != symbols::lcurly) {
    if (TextEnded()) {
      Say(kMsgEndOfText);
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

// Enters a restored reference into its tree. Without a node for it the
// record is released and the reference is lost with "No room", as the
// reference store does.
template <typename Record>
void EnterRef(avlnode** avlptr, Record* record, avlcompare comp) {
  if (insert(avlptr, record, comp)) return;
  delete record;
  std::printf("%s", kNoRoom);
}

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
bool GetCodeFileName(char (&name)[kCodeFileNameSize]) {
  std::string read;
  bool tooLong = false;
  for (;;) {
    int c = ReadCollectChar();
    if (c == EOF) {
      Say(kMsgEndOfText);
      return false;
    }
    if (c == '}') break;
    if (read.size() < sizeof name - 1) {
      read.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  if (tooLong) {
    if (!gQuiet) std::printf(kMsgNameTooLong, kCodeFileNameSize - 1);
    return false;
  }
  if (!gQuiet) std::printf(kMsgFilename, TerminalText(read).c_str());
  std::strcpy(name, read.c_str());
  return true;
}

// The code file of the analysis being restored, opened before anything of
// the analysis in memory is let go. Made on the first restore: a session
// without one does not blank its 64 KiB.
CodeFile& NewCode() {
  static CodeFile code;
  return code;
}

// Opens "collect", reads it up to the code file name and opens that file
// into NewCode() (unless it holds that file already: opened names it). True, with `collect`
// open just after the name, when the restore can go on; otherwise one line
// (or, when quiet, nothing) says why.
bool OpenCollectAndCode(char (&name)[kCodeFileNameSize], const char* opened) {
  bool notRegular = false;
  collect = OpenCollectForReading(notRegular);
  if (!collect) {
    Say(notRegular ? kMsgNotRegular : kMsgNotFound);
    return false;
  }
  ResetLexer();
  Say(kMsgReading);
  if (!SkipToSection() || !GetCodeFileName(name)) {
    CloseCollect();
    return false;
  }
  if (opened && std::strcmp(opened, name) == 0) return true;
  if (!NewCode().open(name)) {
    if (NewCode().failure() == CodeFile::Failure::notRegular) {
      Say(kMsgCodeNotRegular);
    } else if (!gQuiet) {
      std::printf(kMsgCodeNotFound, TerminalText(name).c_str());
    }
    CloseCollect();
    return false;
  }
  if (NewCode().length() == 0) {
    Say(kMsgCodeEmpty);
    NewCode().close();
    CloseCollect();
    return false;
  }
  return true;
}

// A reference is local when its address lies in the code.
template <typename Record>
void SetLocal(void* itemptr) {
  Record* item = static_cast<Record*>(itemptr);
  item->local = item->addr >= Org && item->addr <= gEndOfCode ? true_ : false_;
}

// The analysis restored against the code as it is now: when the saved local
// areas end elsewhere than the code, they are cut at its end, and code they
// do not cover (past them or between them) becomes void. When the sizes
// differ, the external areas and the local standing of every reference then
// follow the code's bounds.
void FitAreasToCode() {
  if (!gAreas) return;
  struct Range {
    std::int32_t start, end;
    atype kind;
    bool laid;  // a void area laid over code that no saved area covered
  };
  std::vector<Range> fitted;
  // A laid void joins a void neighbour; the saved areas stay as they were,
  // each with its own bounds.
  auto add = [&fitted](std::int32_t start, std::int32_t end, atype kind, bool laid) {
    if (!fitted.empty() && kind == vacuum && fitted.back().kind == vacuum && (laid || fitted.back().laid)) {
      fitted.back().end = end;
      fitted.back().laid = true;
    } else {
      fitted.push_back({start, end, kind, laid});
    }
  };
  std::int32_t savedEnd = gAreas->end;
  bool changed = false;
  std::int32_t covered = Org;  // the first address no area has covered yet
  for (const area* a = gAreas; a; a = a->nextarea) {
    savedEnd = a->end;
    if (a->start > gEndOfCode) {
      changed = true;
      continue;
    }
    if (a->start > covered) {
      add(covered, a->start - 1, vacuum, true);
      changed = true;
    }
    std::int32_t end = a->end;
    if (end > gEndOfCode) {
      end = gEndOfCode;
      changed = true;
    }
    add(a->start, end, a->areatype, false);
    covered = end + 1;
  }
  if (covered <= gEndOfCode) {
    add(covered, gEndOfCode, vacuum, true);
    changed = true;
  }
  if (!changed) return;
  const bool sizesDiffer = savedEnd != gEndOfCode;
  if (sizesDiffer) {
    std::printf(kMsgSizesDiffer, static_cast<unsigned long>(savedEnd - Org + 1),
                static_cast<unsigned long>(Codesize));
  }
  // Built afresh through the area list's own operations, which keep its index.
  DeleteAreas(gAreas);
  gAreas = nullptr;
  for (const Range& r : fitted) InsertArea(&gAreas, r.start, r.end, r.kind);
  if (!sizesDiffer) return;
  DeleteAreas(gExtern);
  gExtern = nullptr;
  if (Org > 0) InsertArea(&gExtern, 0, Org - 1, vacuum);
  if (gEndOfCode < 0xFFFF) InsertArea(&gExtern, gEndOfCode + 1, 0xFFFF, vacuum);
  if (gLabelRef) inorder(gLabelRef, SetLocal<Label>);
  if (gDataRef) inorder(gDataRef, SetLocal<Data>);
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

// The rest of a restore, once the code file is open in NewCode(): the new
// analysis takes the place of the old one.
void RestoreFromOpenCollect(const char* name) {
  // A file without a Platform section is a Z88 analysis, one without an
  // Output Files section writes out.asm.
  ChoosePlatform(Platform::z88);
  ChooseSyntax(Syntax::z80asm);
  TakeSavedOutputName(kDefaultOutputName);
  std::strcpy(Z80codeflnm, name);
  infile = NewCode();
  NewCode().close();
  Say(kMsgLocalAreas);
  GetAreas(&gAreas);
  bool ended = TextEnded();
  RestoreCodeBounds();
  if (!ended) ReadLaterSections();
  FitAreasToCode();
  CloseCollect();
}

}  // namespace

std::FILE* OpenCollectForReading(bool& notRegular) {
  notRegular = false;
  // O_NONBLOCK: opening a FIFO would wait for a writer. The type is checked
  // on what was opened, so nothing can take the name in between.
  const int fd = ::open(CollectFileName().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    notRegular = stat(CollectFileName().c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    notRegular = true;
    ::close(fd);
    return nullptr;
  }
  // Reads of a regular file never wait; the flag goes all the same.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = fdopen(fd, "rb");
  if (!stream) ::close(fd);
  return stream;
}

bool CollectFileExists() {
  // Only looked up: opening a FIFO would wait for a writer.
  struct stat st;
  return stat(CollectFileName().c_str(), &st) == 0;
}

bool ReadCollectFile() {
  char name[kCodeFileNameSize];
  if (!OpenCollectAndCode(name, nullptr)) return false;
  try {
    RestoreFromOpenCollect(name);
  } catch (...) {
    if (collect) CloseCollect();
    throw;
  }
  return true;
}

bool ReadCollectFileReplacing(void (*release)()) {
  char probed[kCodeFileNameSize];
  gQuiet = true;
  const bool usable = OpenCollectAndCode(probed, nullptr);
  gQuiet = false;
  if (usable) CloseCollect();
  // Read again aloud, so that the lines are those of a restore at start-up;
  // a restore that cannot go on says why and keeps what is in memory.
  char name[kCodeFileNameSize];
  if (!OpenCollectAndCode(name, usable ? probed : nullptr) || !usable) {
    if (collect) CloseCollect();
    NewCode().close();
    Say(kMsgKept);
    return false;
  }
  release();
  try {
    RestoreFromOpenCollect(name);
  } catch (...) {
    // Cut short (no memory): the file goes; the caller puts back the
    // analysis it released.
    if (collect) CloseCollect();
    throw;
  }
  return true;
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
  EnterRef(avlptr, newref, CmpAddrRef);
}

void CreateDataRef(avlnode** avlptr, std::int32_t labeladdr, truefalse scope) {
  Data* newref = InitDataRef(static_cast<std::uint16_t>(labeladdr));
  if (!newref) {
    std::printf("%s", kNoRoom);
    return;
  }
  newref->local = scope;
  newref->referenced = true_;
  EnterRef(avlptr, newref, CmpDataRef);
}

void GetIncludeFiles() {
  if (!SkipToSection()) return;
  for (int i = kFirstWrittenGroup; i <= kLastWrittenGroup; ++i) {
    if (GetSym() == symbols::rcurly) return;
    // Here the end of the text is one more token that is not a number.
    if (!IsNumber(sym)) {
      std::printf("%s", kMsgUnknownParameter);
      return;
    }
    gIncludeList[i] = GetConstant() == 1 ? true_ : false_;
  }
}
