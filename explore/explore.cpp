// Explore: the rounds of evidence over the loaded code (explore/explore.h).
#include "explore/explore.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "codeimage/codeimage.h"
#include "history/history.h"
#include "names/names.h"
#include "platform/platform.h"
#include "refs/refs.h"
#include "rules/rules.h"
#include "vq/vq.h"

namespace {

// --- The marks ------------------------------------------------------------------

// The kind Explore gave each address (vacuum where it gave none), the
// user's void addresses, and the routines whose inline rule Explore
// declared.
struct Marks {
  std::array<std::uint8_t, 0x10000> kind{};
  std::bitset<0x10000> userVoid;
  std::bitset<0x10000> guess;  // in an island of code that nothing refers to
  std::vector<std::uint16_t> rules;
};
// Held in memory the program gets blank, as the area index is: nothing to
// allocate, and no large block to give back on the way out, behind the
// small ones of the analysis.
Marks& TheMarks() {
  static Marks marks;
  return marks;
}

// The old values of the marks a change touched, put back by its undo.
struct MarkChanges {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> kinds;
  std::vector<std::pair<std::uint16_t, bool>> voids;
  std::vector<std::pair<std::uint16_t, bool>> guesses;
};

void RecordMarkChanges(MarkChanges&& changes) {
  if (!Recording() || (changes.kinds.empty() && changes.voids.empty() && changes.guesses.empty())) return;
  const std::size_t weight = changes.kinds.size() + changes.voids.size() + changes.guesses.size();
  auto kept = std::make_shared<MarkChanges>(std::move(changes));
  RecordUndo([kept] {
    Marks& m = TheMarks();
    for (const auto& [addr, kind] : kept->kinds) m.kind[addr] = kind;
    for (const auto& [addr, bit] : kept->voids) m.userVoid[addr] = bit;
    for (const auto& [addr, bit] : kept->guesses) m.guess[addr] = bit;
  }, weight);
}

std::vector<MarkedRange> RangesOf(const std::array<std::uint8_t, 0x10000>& kinds) {
  std::vector<MarkedRange> ranges;
  for (std::uint32_t a = 0; a < 0x10000;) {
    if (!kinds[a]) {
      ++a;
      continue;
    }
    std::uint32_t b = a;
    while (b + 1 < 0x10000 && kinds[b + 1] == kinds[a]) ++b;
    ranges.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<atype>(kinds[a])});
    a = b + 1;
  }
  return ranges;
}

// --- The analysis ---------------------------------------------------------------

// What an address of the code is while the rounds run.
enum Cls : std::uint8_t {
  kFree = 0,   // void, Explore's to classify
  kFixed,      // the user's (an area of another kind, or a void byte kept void)
  kUserCode,   // in a program area of the user's
  kCode,       // the first byte of an instruction Explore found
  kCodeMore,   // a further byte of it
  kData,
  kString,
  kTable,      // an address table
};

constexpr std::uint8_t kRefCode = 1;
constexpr std::uint8_t kRefData = 2;

// Register pairs as the walk tracks their immediate loads.
enum Pair : std::int8_t { kNoPair = -1, kBC, kDE, kHL, kIX, kIY, kPairs };

// One instruction of the recent past of a run.
struct Step {
  std::uint16_t pc = 0;
  std::int8_t loads = kNoPair;  // LD rr,nn: the pair
  std::uint16_t value = 0;      // its nn
  bool addsToHL = false;        // ADD HL/IX/IY,rr
  std::int16_t bound = -1;      // CP n: n
};
constexpr int kWindow = 16;

// Why a routine that reads its return address steps over what follows.
enum class Reads : std::uint8_t { no, loop, count };
struct Verdict {
  Reads reads = Reads::no;
  std::uint8_t incs = 0;   // INC HL before it returns, for Reads::count
  std::int16_t endByte = -1;  // the CP n of its loop, when it has one
};

// JP (HL), JP (IX) or JP (IY) in the bytes b0, b1.
bool IsComputedJump(std::uint8_t b0, std::uint8_t b1) { return b0 == 0xE9 || ((b0 == 0xDD || b0 == 0xFD) && b1 == 0xE9); }

bool IsTextByte(std::uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == 7 || c == 9 || c == 10 || c == 12 || c == 13; }
bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c < 0x7F; }
bool IsWordChar(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

// The 8-bit register an instruction of the main page loads without reading
// it (7 for none): LD r,n and LD r,r'.
int LoadedRegister(std::uint8_t op) {
  if ((op & 0xC7) == 0x06) return op >> 3 & 7;
  if (op >= 0x40 && op < 0x80 && op != 0x76) {
    const int dst = op >> 3 & 7, src = op & 7;
    if (dst == 6) return 7;                   // LD (HL),r
    if (src == dst) return 7;                 // LD r,r: judged apart
    if (src == 6 && (dst == 4 || dst == 5)) return 7;  // LD H,(HL) reads H
    return dst;
  }
  return 7;
}

class Explorer {
 public:
  Explorer() : org_(static_cast<std::uint16_t>(Org)), size_(static_cast<std::uint32_t>(Codesize)) {}

  ExploreSummary Run();

 private:
  std::uint16_t org_;
  std::uint32_t size_;
  const std::uint8_t* bytes_ = infile.bytes().data();
  std::vector<std::uint8_t> cls_;
  std::vector<std::uint8_t> before_;   // the area kind of each address before
  std::vector<std::uint8_t> owned_;    // Explore may classify it
  std::vector<std::uint8_t> refd_;     // kRefCode, kRefData
  std::vector<std::uint8_t> plausible_;  // 0 unknown, 1 yes, 2 no (this round)
  std::vector<std::uint8_t> island_;     // the same for a strict decode
  std::vector<std::uint8_t> wordHit_;  // a word of the code points here
  std::vector<std::uint8_t> runStart_;  // a run of code was followed from here
  std::vector<std::uint16_t> work_;
  std::vector<std::uint16_t> dataRefs_;
  std::unordered_map<std::uint16_t, Verdict> verdicts_;
  std::vector<std::uint16_t> newRules_;
  ExploreSummary sum_;
  std::uint32_t lastByte_ = 0;  // the last byte the latest walk classified
  std::vector<std::pair<std::uint32_t, std::uint32_t>> guessed_;  // islands nobody refers to
  bool store_ = true;  // the references met now are new
  // Whether the references of what starts at a are new: an earlier run did
  // not classify a as kind.
  bool IsNew(std::uint16_t a, atype kind) const { return !In(a) || before_[Off(a)] != kind; }

  // The byte at an offset of the code (below size_).
  std::uint8_t Byte(std::uint32_t off) const { return bytes_[off]; }
  bool In(std::uint16_t a) const { return static_cast<std::uint16_t>(a - org_) < size_; }
  std::uint32_t Off(std::uint16_t a) const { return static_cast<std::uint16_t>(a - org_); }
  std::uint16_t Addr(std::uint32_t off) const { return static_cast<std::uint16_t>(org_ + off); }
  std::uint8_t ClsAt(std::uint16_t a) const { return In(a) ? cls_[Off(a)] : static_cast<std::uint8_t>(kFixed); }
  bool FreeAt(std::uint16_t a) const { return In(a) && cls_[Off(a)] == kFree; }
  bool FreeSpan(std::uint16_t a, std::uint32_t n) const {
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!FreeAt(static_cast<std::uint16_t>(a + i))) return false;
    }
    return true;
  }
  void Mark(std::uint16_t a, std::uint32_t n, Cls c) {
    for (std::uint32_t i = 0; i < n; ++i) cls_[Off(static_cast<std::uint16_t>(a + i))] = c;
  }
  bool CodeStart(std::uint16_t a) const { return ClsAt(a) == kCode; }

  void Load();
  void Seed();
  void UserEntries();
  void ScanUserCode();
  void Drain();
  bool Walk(std::uint16_t entry);
  void AfterStep(Step* window, int& count, const Step& s);
  void ComputedJump(const Step* window, int count, std::uint16_t at);
  bool TryJpTable(std::uint16_t base, int bound);
  bool TryWordTable(std::uint16_t base, int bound);
  bool Plausible(std::uint16_t a);
  bool Island(std::uint16_t a);  // Decodes(a, true), remembered for the round
  bool Decodes(std::uint16_t a, bool strict);
  const Verdict& Judge(std::uint16_t routine);
  std::optional<InlineRule> DeriveRule(std::uint16_t routine, std::uint16_t site);
  const InlineRule* RuleFor(std::uint16_t routine, std::uint16_t site);
  void CodeRef(std::uint16_t target);
  void DataRef(std::uint16_t target);
  // least: the printable characters it needs (four, or two where a table
  // of string addresses points at it).
  std::int64_t StringAt(std::uint32_t off, bool referenced, int least = 4) const;
  void MarkString(std::uint32_t off, std::uint32_t last);
  bool Strings(bool referencedOnly);
  bool StringTables();
  bool KeyTables();
  // How many different words stand at first, first + stride, ... (n of them).
  int DistinctTargets(std::uint32_t first, int n, int stride) const {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < n; ++i) words.push_back(getword(static_cast<std::uint16_t>(first + static_cast<std::uint32_t>(stride * i))));
    std::sort(words.begin(), words.end());
    return static_cast<int>(std::unique(words.begin(), words.end()) - words.begin());
  }
  bool Fills();
  bool WordTables();
  bool Islands();
  void FillDataRefs();
  void FillBetweenData();
  void Apply();
};

void CountWordHits(const std::vector<std::uint8_t>& cls, std::vector<std::uint8_t>& hits, std::uint16_t org,
                   std::uint32_t size) {
  std::fill(hits.begin(), hits.end(), 0);
  for (std::uint32_t i = 0; i + 1 < size; ++i) {
    if (cls[i] == kCode || cls[i] == kCodeMore || cls[i] == kUserCode) continue;
    const std::uint8_t* b = infile.bytes().data() + i;
    const std::uint16_t w = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    const std::uint16_t off = static_cast<std::uint16_t>(w - org);
    if (off < size) hits[off] = 1;
  }
}

void Explorer::Load() {
  cls_.assign(size_, kFree);
  before_.assign(size_, vacuum);
  owned_.assign(size_, 0);
  refd_.assign(size_, 0);
  plausible_.assign(size_, 0);
  island_.assign(size_, 0);
  wordHit_.assign(size_, 0);
  runStart_.assign(size_, 0);
  const Marks& marks = TheMarks();
  for (const area* a = gAreas; a; a = a->nextarea) {
    for (std::uint32_t addr = a->start; addr <= a->end; ++addr) {
      const std::uint16_t pc = static_cast<std::uint16_t>(addr);
      if (!In(pc)) continue;
      const std::uint32_t off = Off(pc);
      before_[off] = static_cast<std::uint8_t>(a->areatype);
      const bool mine = marks.kind[pc] != vacuum && marks.kind[pc] == a->areatype;
      if (mine || (a->areatype == vacuum && !marks.userVoid[pc])) {
        owned_[off] = 1;
      } else {
        cls_[off] = a->areatype == program ? kUserCode : kFixed;
      }
    }
  }
}

// A reference found again where an earlier run classified the same is
// stored once only: stored again, a data address would count as met twice.
void Explorer::CodeRef(std::uint16_t target) {
  if (store_) StoreAddrRef(target);
  if (In(target)) {
    refd_[Off(target)] |= kRefCode;
    if (cls_[Off(target)] == kFree) work_.push_back(target);
  }
}

void Explorer::DataRef(std::uint16_t target) {
  if (store_) StoreDataRef(target);
  if (In(target)) {
    refd_[Off(target)] |= kRefData;
    dataRefs_.push_back(target);
  }
}

// The platform's entry points: the origin, a vector of jumps at it, the
// entries of the platform's table, and the restarts and the non-maskable
// interrupt where the code covers them.
// The work list is a stack: what is pushed first is followed last, so the
// restarts come after all that the origin leads to.
void Explorer::Seed() {
  if (org_ == 0) {
    if (In(0x66)) work_.push_back(0x66);
    for (std::uint16_t r = 0x38; r >= 0x08; r = static_cast<std::uint16_t>(r - 8)) {
      if (In(r)) work_.push_back(r);
    }
  }
  const PlatformTable& platform = CurrentPlatformTable();
  for (std::size_t i = platform.entryCount; i-- > 0;) {
    if (In(platform.entries[i])) work_.push_back(platform.entries[i]);
  }
  // An MSX cartridge begins with its header: "AB", then the addresses of
  // its init, statement and device routines and of a BASIC text; the rest
  // of its 16 bytes is reserved. The routines are its entry points.
  if (platform.id == Platform::msx && size_ >= 16 && getbyte(org_) == 'A' &&
      getbyte(static_cast<std::uint16_t>(org_ + 1)) == 'B') {
    for (std::uint32_t off = 0; off < 16; ++off) {
      if (cls_[off] == kFree) cls_[off] = kData;
    }
    ++sum_.dataRuns;
    for (int i = 3; i >= 1; --i) {
      const std::uint16_t entry = getword(static_cast<std::uint16_t>(org_ + 2 * i));
      if (entry != 0) CodeRef(entry);
    }
    return;
  }
  std::vector<std::uint16_t> vector;
  std::uint16_t a = org_;
  for (std::uint32_t n = 0; n + 3 <= size_ && getbyte(a) == 0xC3; n += 3, a = static_cast<std::uint16_t>(a + 3)) {
    vector.push_back(a);
  }
  work_.insert(work_.end(), vector.rbegin(), vector.rend());
  work_.push_back(org_);
}

std::vector<std::uint16_t>* gLabelWalk = nullptr;
void CollectLabel(void* record) {
  const Label* l = static_cast<const Label*>(record);
  gLabelWalk->push_back(l->addr);
}

// Every code address the user's parse met is an entry as well.
void Explorer::UserEntries() {
  std::vector<std::uint16_t> labels;
  gLabelWalk = &labels;
  inorder(gLabelRef, CollectLabel);
  gLabelWalk = nullptr;
  for (std::uint16_t l : labels) {
    if (FreeAt(l)) work_.push_back(l);
    if (In(l)) refd_[Off(l)] |= kRefCode;
  }
}

// The user's program areas hold evidence too: their references, the tables
// of their computed jumps and the code addresses they keep.
void Explorer::ScanUserCode() {
  for (std::uint32_t off = 0; off < size_;) {
    if (cls_[off] != kUserCode) {
      ++off;
      continue;
    }
    std::uint32_t end = off;
    while (end < size_ && cls_[end] == kUserCode) ++end;
    Step window[kWindow];
    int count = 0;
    std::uint32_t at = off;
    while (at < end) {
      const std::uint16_t pc = Addr(at);
      const InstructionRef ref = ReferenceOf(pc);
      const std::uint32_t len = static_cast<std::uint16_t>(ref.next - pc);
      if (len == 0) break;
      if (ref.use == RefUse::call || ref.use == RefUse::jump) {
        if (In(ref.target)) refd_[Off(ref.target)] |= kRefCode;
        if (FreeAt(ref.target)) work_.push_back(ref.target);
      } else if (ref.use == RefUse::data && In(ref.target) && !OperandMarkOf(pc)) {
        refd_[Off(ref.target)] |= kRefData;
        dataRefs_.push_back(ref.target);
      }
      Step s;
      s.pc = pc;
      const std::uint8_t b0 = getbyte(pc), b1 = getbyte(static_cast<std::uint16_t>(pc + 1));
      if ((b0 == 0x01 || b0 == 0x11 || b0 == 0x21) && !OperandMarkOf(pc)) {
        s.loads = static_cast<std::int8_t>(b0 >> 4);
        s.value = ref.target;
      }
      if ((b0 & 0xCF) == 0x09) s.addsToHL = true;
      if (b0 == 0xFE) s.bound = b1;
      AfterStep(window, count, s);
      if (IsComputedJump(b0, b1)) ComputedJump(window, count, pc);
      at += len;
    }
    off = end;
  }
}

void Explorer::AfterStep(Step* window, int& count, const Step& s) {
  if (count == kWindow) {
    std::memmove(window, window + 1, sizeof(Step) * (kWindow - 1));
    --count;
  }
  window[count++] = s;
}

// Whether the bytes at a decode as code is written: whole instructions
// without a hole, within free bytes or up to known code, ending a run
// properly, and without what neither compiled nor hand-written code holds
// (a register loaded twice in a row, LD r,r, long repeats of one
// instruction). strict asks for more: an island of its own must also keep
// its branches out of data and hold at least two instructions.
bool Explorer::Decodes(std::uint16_t a, bool strict) {
  std::uint16_t pc = a;
  int lastLoaded = 7;
  std::uint32_t lastBytes = 0xFFFFFFFF;
  int repeats = 0, instructions = 0;
  for (int n = 0; n < 256; ++n) {
    if (!In(pc)) return false;
    const std::uint8_t c = cls_[Off(pc)];
    if (c == kCode || c == kUserCode) return instructions >= (strict ? 2 : 1);
    if (c != kFree) return false;
    const opcode& row = InstructionRow(pc);
    if (row.unknown || (strict && row.undocumented)) return false;
    const InstructionRef ref = ReferenceOf(pc);
    const std::uint32_t len = static_cast<std::uint16_t>(ref.next - pc);
    if (len == 0 || !FreeSpan(pc, len)) return false;
    ++instructions;
    const std::uint8_t b0 = getbyte(pc);
    if (strict && b0 == 0x00) return false;  // no compiler writes NOP
    // One register loaded twice in a row, or LD r,r.
    if (b0 >= 0x40 && b0 < 0x80 && b0 != 0x76 && (b0 >> 3 & 7) == (b0 & 7)) return false;
    const int loaded = LoadedRegister(b0);
    if (loaded != 7 && loaded == lastLoaded) return false;
    lastLoaded = loaded;
    const std::uint32_t bytes = getfour(pc) & (len >= 4 ? 0xFFFFFFFFu : (1u << (8 * len)) - 1);
    repeats = bytes == lastBytes ? repeats + 1 : 1;
    lastBytes = bytes;
    if (repeats >= ((b0 == 0x00 || b0 == 0xFF) && len == 1 ? 3 : 6)) return false;
    if (ref.use == RefUse::call || ref.use == RefUse::jump) {
      if (In(ref.target)) {
        const std::uint8_t t = cls_[Off(ref.target)];
        if (t == kCodeMore || t == kData || t == kString || t == kTable) return false;
      } else if (strict && b0 != 0xCD) {
        return false;  // a jump out of the code; calls go to the firmware
      }
    }
    // A call or restart followed by inline bytes goes on behind them.
    std::uint16_t next = ref.next;
    const bool restart = row.flow == Flow::call && row.operand == Operand::none && row.length == 1;
    if (b0 == 0xCD || (b0 & 0xC7) == 0xC4 || restart) {
      const std::optional<InlineRule> rule = DeriveRule(restart ? static_cast<std::uint16_t>(b0 & 0x38) : ref.target, next);
      if (rule) {
        const std::uint32_t n = InlineLength(*rule, next);
        if (n == 0 || !FreeSpan(next, n)) return false;
        next = static_cast<std::uint16_t>(next + n);
      }
    }
    // The ends of a run.
    if (EndsRun(row)) return instructions >= (strict ? 2 : 1);
    pc = next;
  }
  return !strict;
}

bool Explorer::Island(std::uint16_t a) {
  if (!FreeAt(a)) return false;
  std::uint8_t& memo = island_[Off(a)];
  if (!memo) memo = Decodes(a, true) ? 1 : 2;
  return memo == 1;
}

bool Explorer::Plausible(std::uint16_t a) {
  if (!In(a)) return false;
  const std::uint8_t c = cls_[Off(a)];
  if (c == kCode || c == kUserCode) return true;
  if (c != kFree) return false;
  std::uint8_t& memo = plausible_[Off(a)];
  if (!memo) memo = Decodes(a, false) ? 1 : 2;
  return memo == 1;
}

// Whether a routine reads its return address and steps over what follows
// the call: EX (SP),HL, or POP HL and later JP (HL) or PUSH HL, before it
// touches the stack otherwise.
const Verdict& Explorer::Judge(std::uint16_t routine) {
  auto found = verdicts_.find(routine);
  if (found != verdicts_.end()) return found->second;
  Verdict v;
  std::uint16_t pc = routine;
  bool read = false, popped = false, stepsOver = false, loop = false;
  int incs = 0;
  // Up to the read, nothing may touch the stack or leave the straight line.
  for (int n = 0; n < 16 && In(pc); ++n) {
    if (InstructionRow(pc).unknown) break;
    const InstructionRef ref = ReferenceOf(pc);
    const std::uint8_t b0 = getbyte(pc);
    if (b0 == 0xE3 || b0 == 0xE1) {
      read = true;
      popped = b0 == 0xE1;
      pc = ref.next;
      break;
    }
    if (b0 == 0xC1 || b0 == 0xD1 || b0 == 0xF1 || b0 == 0xC5 || b0 == 0xD5 || b0 == 0xE5 || b0 == 0xF5 ||
        b0 == 0xC9 || b0 == 0xCD || (b0 & 0xC7) == 0xC7 || b0 == 0xC3 || b0 == 0x18 || b0 == 0xE9 ||
        b0 == 0xDD || b0 == 0xFD || b0 == 0xED || b0 == 0x31 || b0 == 0xF9 || b0 == 0x33 || b0 == 0x3B ||
        (b0 & 0xC7) == 0xC4 || (b0 & 0xC7) == 0xC0 || (b0 & 0xC7) == 0xC2 || (b0 & 0xE7) == 0x20 ||
        b0 == 0x10) {
      break;
    }
    pc = ref.next;
  }
  // From the read on, the routine's flow is followed both ways at its
  // branches, a few dozen instructions in all.
  if (read) {
    std::vector<std::uint16_t> todo{pc}, seen;
    while (!todo.empty() && seen.size() < 64 && !stepsOver) {
      std::uint16_t at = todo.back();
      todo.pop_back();
      for (int n = 0; n < 32 && In(at) && !stepsOver; ++n) {
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) break;
        seen.push_back(at);
        if (InstructionRow(at).unknown) break;
        const InstructionRef ref = ReferenceOf(at);
        const std::uint8_t b0 = getbyte(at), b1 = getbyte(static_cast<std::uint16_t>(at + 1));
        if (b0 == 0x23) ++incs;
        if (b0 == 0xCD) loop = true;  // a routine that reads the text
        if (b0 == 0xFE && v.endByte < 0) v.endByte = b1;
        if (popped ? (b0 == 0xE9 || b0 == 0xE5) : (b0 == 0xE3)) stepsOver = true;
        if (b0 == 0xC9 || b0 == 0xE9 || (b0 & 0xC7) == 0xC7) break;
        if (b0 == 0x18 || b0 == 0xC3) {
          if (ref.target <= at) loop = true;
          at = ref.target;
          continue;
        }
        if (ref.use == RefUse::jump) {
          if (ref.target <= at) loop = true;
          todo.push_back(ref.target);
        }
        at = ref.next;
      }
    }
  }
  if (read && stepsOver) {
    if (loop) {
      v.reads = Reads::loop;
    } else if (incs > 0 && incs < 256) {
      v.reads = Reads::count;
      v.incs = static_cast<std::uint8_t>(incs);
    }
  }
  return verdicts_.emplace(routine, v).first->second;
}

// The rule for the bytes behind a call of routine at site (the byte after
// the call): the one in force, or one declared now from what the routine
// does and what the call is followed by; null for a plain call.
std::optional<InlineRule> Explorer::DeriveRule(std::uint16_t routine, std::uint16_t site) {
  if (const InlineRule* rule = FindInlineRule(routine)) return *rule;
  if (!In(routine)) return std::nullopt;
  const Verdict& v = Judge(routine);
  InlineRule rule;
  rule.routine = routine;
  if (v.reads == Reads::count) {
    rule.kind = InlineKind::count;
    rule.value = v.incs;
  } else if (v.reads == Reads::loop) {
    // The text behind the call tells how it ends.
    std::uint16_t p = site;
    int text = 0;
    while (In(p) && IsTextByte(getbyte(p)) && text < 256) {
      ++text;
      p = static_cast<std::uint16_t>(p + 1);
    }
    if (text < 1 || !In(p)) return std::nullopt;
    const std::uint8_t end = getbyte(p);
    if (end == 0) {
      rule.kind = InlineKind::zstring;
    } else if (v.endByte >= 0 && end == v.endByte) {
      rule.kind = InlineKind::endbyte;
      rule.value = end;
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return rule;
}

const InlineRule* Explorer::RuleFor(std::uint16_t routine, std::uint16_t site) {
  if (const InlineRule* rule = FindInlineRule(routine)) return rule;
  const std::optional<InlineRule> rule = DeriveRule(routine, site);
  if (!rule || !DeclareInlineRule(*rule)) return nullptr;
  newRules_.push_back(routine);
  ++sum_.inlineRules;
  return FindInlineRule(routine);
}

// Follows one run from entry; false when it found nothing new.
bool Explorer::Walk(std::uint16_t entry) {
  if (!FreeAt(entry)) return false;
  std::uint16_t pc = entry;
  Step window[kWindow];
  int count = 0;
  std::uint16_t pushed = 0;
  int pushedAt = -1;  // the step count of a code address pushed, or -1
  int steps = 0;
  bool found = false;
  const bool readsReturn = Judge(entry).reads != Reads::no;
  runStart_[Off(entry)] = 1;
  for (;;) {
    if (!FreeAt(pc)) break;
    const opcode& row = InstructionRow(pc);
    if (row.unknown) break;
    const InstructionRef ref = ReferenceOf(pc);
    const std::uint32_t len = static_cast<std::uint16_t>(ref.next - pc);
    if (len == 0 || !FreeSpan(pc, len)) break;
    cls_[Off(pc)] = kCode;
    Mark(static_cast<std::uint16_t>(pc + 1), len - 1, kCodeMore);
    lastByte_ = Off(static_cast<std::uint16_t>(pc + len - 1));
    found = true;
    ++steps;
    const int group = static_cast<int>(row.includefile);
    if (group > 0 && group < kIncludeGroups) gIncludeList[group] = true_;
    const std::uint8_t b0 = getbyte(pc), b1 = getbyte(static_cast<std::uint16_t>(pc + 1));
    std::uint16_t next = ref.next;
    Step s;
    s.pc = pc;
    const bool isNew = IsNew(pc, program);
    store_ = isNew;
    // An operand the user marked as a number refers to nothing.
    const bool number = OperandMarkOf(pc) != nullptr;
    if (ref.use == RefUse::call || ref.use == RefUse::jump) {
      CodeRef(ref.target);
    } else if (ref.use == RefUse::data && !number) {
      DataRef(ref.target);
    }
    // Immediate loads of a pair, and what becomes of a code address in it.
    int pair = kNoPair;
    if (b0 == 0x01 || b0 == 0x11 || b0 == 0x21) pair = b0 >> 4;
    if ((b0 == 0xDD || b0 == 0xFD) && b1 == 0x21) pair = b0 == 0xDD ? kIX : kIY;
    if (pair != kNoPair && !number) {
      s.loads = static_cast<std::int8_t>(pair);
      s.value = ref.target;
    }
    if ((b0 & 0xCF) == 0x09 || ((b0 == 0xDD || b0 == 0xFD) && (b1 & 0xCF) == 0x09)) s.addsToHL = true;
    if (b0 == 0xFE) s.bound = b1;
    int stores = kNoPair, pushes = kNoPair;
    if (b0 == 0x22) stores = kHL;
    if (b0 == 0xED && (b1 & 0xC7) == 0x43) stores = b1 >> 4 & 3;
    if ((b0 == 0xDD || b0 == 0xFD) && b1 == 0x22) stores = b0 == 0xDD ? kIX : kIY;
    if (b0 == 0xC5 || b0 == 0xD5 || b0 == 0xE5) pushes = b0 >> 4 & 3;
    if ((b0 == 0xDD || b0 == 0xFD) && b1 == 0xE5) pushes = b0 == 0xDD ? kIX : kIY;
    if (b0 == 0xEB) {  // EX DE,HL: a pair's load goes with its value
      for (int i = count - 1; i >= 0 && i >= count - 3; --i) {
        if (window[i].loads == kDE) window[i].loads = kHL;
        else if (window[i].loads == kHL) window[i].loads = kDE;
      }
    }
    const int want = stores != kNoPair ? stores : pushes;
    if (want != kNoPair) {
      for (int i = count - 1; i >= 0 && i >= count - 3; --i) {
        if (window[i].loads != want) continue;
        const std::uint16_t target = window[i].value;
        if (In(target) && Plausible(target)) {
          if (stores != kNoPair) {
            CodeRef(target);
          } else {
            pushed = target;
            pushedAt = steps;
          }
        }
        break;
      }
    }
    if (b0 == 0xCD || (b0 & 0xC7) == 0xC4 || ((b0 & 0xC7) == 0xC1 && pushes == kNoPair)) pushedAt = -1;
    AfterStep(window, count, s);
    // Calls and restarts: a routine that reads the bytes behind its call, or
    // a routine that jumps to HL (a call through a register).
    std::uint16_t callee = 0;
    bool calls = false;
    if (b0 == 0xCD || (b0 & 0xC7) == 0xC4) {
      callee = ref.target;
      calls = true;
    } else if (row.flow == Flow::call && row.operand == Operand::none && row.length == 1) {  // RST
      callee = static_cast<std::uint16_t>(b0 & 0x38);
      calls = true;
      CodeRef(callee);
    }
    if (calls) {
      if (const InlineRule* rule = RuleFor(callee, next)) {
        const std::uint32_t n = InlineLength(*rule, next);
        if (n == 0 || !FreeSpan(next, n)) break;
        const bool text = InlineIsString(*rule);
        Mark(next, n, text ? kString : kData);
        lastByte_ = Off(static_cast<std::uint16_t>(next + n - 1));
        if (text) ++sum_.strings; else ++sum_.dataRuns;
        next = static_cast<std::uint16_t>(next + n);
      } else if (In(callee)) {
        const std::uint8_t c0 = getbyte(callee), c1 = getbyte(static_cast<std::uint16_t>(callee + 1));
        if (IsComputedJump(c0, c1)) ComputedJump(window, count, pc);
      }
    }
    const bool computed = IsComputedJump(b0, b1);
    store_ = isNew;
    if (EndsRun(row)) {
      if (pushedAt >= 0 && row.flow != Flow::stop) CodeRef(pushed);
      if (computed && !readsReturn) ComputedJump(window, count, pc);
      store_ = true;
      break;
    }
    pc = next;
    if (pc == entry) break;
  }
  if (found) ++sum_.codeRuns;
  return found;
}

// A computed jump at at: the table its recent immediates point at, a JP
// table or a table of code addresses; or, loaded just before, the address
// it jumps to.
void Explorer::ComputedJump(const Step* window, int count, std::uint16_t at) {
  int bound = -1;
  for (int i = count - 1; i >= 0; --i) {
    if (window[i].pc == at) continue;
    if (window[i].bound >= 0 && bound < 0) bound = window[i].bound;
  }
  // LD HL,nn right before JP (HL): a jump to nn.
  if (count >= 2 && window[count - 1].pc == at && window[count - 2].loads == kHL && getbyte(at) == 0xE9) {
    const std::uint16_t target = window[count - 2].value;
    if (Plausible(target)) CodeRef(target);
    return;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (window[i].loads == kNoPair || !In(window[i].value)) continue;
    const std::uint16_t base = window[i].value;
    if (TryJpTable(base, bound) || TryWordTable(base, bound)) return;
  }
}

bool Explorer::TryJpTable(std::uint16_t base, int bound) {
  std::uint16_t a = base;
  int n = 0;
  while ((bound < 0 || n < bound + 1) && n < 256 && getbyte(a) == 0xC3 && FreeSpan(a, 3)) {
    if (n > 0 && refd_[Off(a)] && !(refd_[Off(a)] & kRefCode)) break;
    const std::uint16_t target = getword(static_cast<std::uint16_t>(a + 1));
    if (!In(target) || !Plausible(target)) break;
    ++n;
    a = static_cast<std::uint16_t>(a + 3);
  }
  if (n < 2) return false;
  store_ = IsNew(base, program);
  if (store_) StoreAddrRef(base);
  refd_[Off(base)] |= kRefCode;
  a = base;
  for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 3)) {
    cls_[Off(a)] = kCode;
    Mark(static_cast<std::uint16_t>(a + 1), 2, kCodeMore);
    CodeRef(getword(static_cast<std::uint16_t>(a + 1)));
  }
  ++sum_.tables;
  return true;
}

bool Explorer::TryWordTable(std::uint16_t base, int bound) {
  std::uint16_t a = base;
  int n = 0;
  while ((bound < 0 || n < bound + 1) && n < 256 && FreeSpan(a, 2)) {
    if (n > 0 && refd_[Off(a)]) break;
    const std::uint16_t target = getword(a);
    if (!In(target) || !Plausible(target)) break;
    // An entry pointing into the table itself ends it.
    if (static_cast<std::uint16_t>(target - base) < static_cast<std::uint16_t>(2 * n + 2)) break;
    ++n;
    a = static_cast<std::uint16_t>(a + 2);
  }
  if (n < 2) return false;
  store_ = IsNew(base, addrtable);
  DataRef(base);
  a = base;
  for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 2)) Mark(a, 2, kTable);
  a = base;
  for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 2)) CodeRef(getword(a));
  ++sum_.tables;
  return true;
}

void Explorer::Drain() {
  while (!work_.empty()) {
    const std::uint16_t pc = work_.back();
    work_.pop_back();
    Walk(pc);
  }
}

// A string at off: a printable run of at least four characters that ends
// in a zero byte or in a character with bit 7 set, without an address code
// refers to inside it; one that code does not refer to must read as text.
// Its last offset, or -1.
std::int64_t Explorer::StringAt(std::uint32_t off, bool referenced, int least) const {
  const std::uint8_t b = Byte(off);
  std::uint32_t j = off;
  int printable = 0, words = 0;
  bool distinct = false;
  while (j < size_ && cls_[j] == kFree && IsTextByte(Byte(j)) && (j == off || !refd_[j])) {
    const std::uint8_t c = Byte(j);
    if (IsPrintable(c)) ++printable;
    if (IsWordChar(c)) ++words;
    if (c != b) distinct = true;
    ++j;
  }
  if (j >= size_ || cls_[j] != kFree || (refd_[j] && j != off)) return -1;
  const std::uint8_t end = Byte(j);
  if (end != 0) {
    if (!(end & 0x80) || !IsTextByte(end & 0x7F)) return -1;
    if (IsPrintable(end & 0x7F)) ++printable;
    if (IsWordChar(end & 0x7F)) ++words;
  }
  if (printable < least || (!distinct && printable > 1)) return -1;
  if (words * 10 < printable * (referenced ? 5 : 7)) return -1;
  return j;
}

void Explorer::MarkString(std::uint32_t off, std::uint32_t last) {
  for (std::uint32_t k = off; k <= last; ++k) cls_[k] = kString;
  ++sum_.strings;
}

// Strings where a run of text begins (or where code refers), only those
// that code refers to while referencedOnly.
bool Explorer::Strings(bool referencedOnly) {
  bool found = false;
  for (std::uint32_t off = 0; off < size_; ++off) {
    if (cls_[off] != kFree) continue;
    if (!IsTextByte(Byte(off))) continue;
    if (referencedOnly && !refd_[off]) continue;
    if (off > 0 && cls_[off - 1] == kFree) {
      const std::uint8_t p = Byte(off - 1);
      if (IsTextByte(p) && !refd_[off]) continue;  // inside a run already tried
    }
    const std::int64_t last = StringAt(off, refd_[off] != 0);
    if (last < 0) continue;
    MarkString(off, static_cast<std::uint32_t>(last));
    found = true;
    off = static_cast<std::uint32_t>(last);
  }
  return found;
}

// Tables of string addresses that code refers to: each entry points at a
// string (found before or standing there now) of at least two characters.
bool Explorer::StringTables() {
  bool found = false;
  std::sort(dataRefs_.begin(), dataRefs_.end());
  dataRefs_.erase(std::unique(dataRefs_.begin(), dataRefs_.end()), dataRefs_.end());
  // By index: a table found adds the references of its entries.
  for (std::size_t i = 0; i < dataRefs_.size(); ++i) {
    const std::uint16_t t = dataRefs_[i];
    if (!FreeAt(t)) continue;
    std::uint16_t a = t;
    int n = 0;
    while (n < 256 && FreeSpan(a, 2) && (n == 0 || !refd_[Off(a)])) {
      const std::uint16_t w = getword(a);
      if (!In(w) || static_cast<std::uint16_t>(w - t) < static_cast<std::uint16_t>(2 * n + 2)) break;
      const std::uint8_t c = cls_[Off(w)];
      if (c != kString && !(c == kFree && StringAt(Off(w), true, 2) >= 0)) break;
      ++n;
      a = static_cast<std::uint16_t>(a + 2);
    }
    if (n < 2) continue;
    a = t;
    store_ = IsNew(t, addrtable);
    for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 2)) Mark(a, 2, kTable);
    a = t;
    for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 2)) {
      const std::uint16_t w = getword(a);
      DataRef(w);
      if (cls_[Off(w)] == kFree) {
        const std::int64_t last = StringAt(Off(w), true, 2);
        if (last >= 0) MarkString(Off(w), static_cast<std::uint32_t>(last));
      }
    }
    ++sum_.tables;
    found = true;
  }
  return found;
}

// Runs of at least eight equal bytes.
bool Explorer::Fills() {
  bool found = false;
  for (std::uint32_t off = 0; off < size_;) {
    if (cls_[off] != kFree) {
      ++off;
      continue;
    }
    const std::uint8_t b = Byte(off);
    std::uint32_t j = off;
    while (j < size_ && cls_[j] == kFree && Byte(j) == b) ++j;
    if (j - off >= 8) {
      for (std::uint32_t k = off; k < j; ++k) cls_[k] = kData;
      ++sum_.dataRuns;
      found = true;
    }
    off = j;
  }
  return found;
}

// Tables of words that point at strings or at code, outside the flow.
bool Explorer::WordTables() {
  bool found = false;
  for (std::uint32_t off = 0; off + 1 < size_; ++off) {
    if (cls_[off] != kFree || cls_[off + 1] != kFree) continue;
    const std::uint16_t base = Addr(off);
    // What the first entry points at decides the table's kind.
    const std::uint16_t first = getword(base);
    if (!In(first)) continue;
    const std::uint8_t kind = cls_[Off(first)];
    const bool strings = kind == kString;
    if (!strings && (kind != kCode || !runStart_[Off(first)])) continue;
    if (strings && Off(first) > 0 && cls_[Off(first) - 1] == kString &&
        getbyte(static_cast<std::uint16_t>(first - 1)) != 0 && !(getbyte(static_cast<std::uint16_t>(first - 1)) & 0x80)) {
      continue;  // inside a string
    }
    std::uint16_t a = base;
    int n = 0;
    // A table ends with the code: it does not go on at the code's start.
    while (n < 256 && off + 2u * static_cast<std::uint32_t>(n) + 1 < size_ && FreeSpan(a, 2)) {
      if (n > 0 && (refd_[Off(a)] & kRefCode)) break;
      const std::uint16_t t = getword(a);
      if (!In(t) || cls_[Off(t)] != (strings ? kString : kCode)) break;
      if (!strings && !runStart_[Off(t)]) break;
      if (strings && Off(t) > 0 && cls_[Off(t) - 1] == kString && getbyte(static_cast<std::uint16_t>(t - 1)) != 0 &&
          !(getbyte(static_cast<std::uint16_t>(t - 1)) & 0x80)) {
        break;
      }
      ++n;
      a = static_cast<std::uint16_t>(a + 2);
    }
    // Two entries do when code refers to the table or into it.
    bool referenced = false;
    for (std::uint32_t k = off; k < off + 2u * static_cast<std::uint32_t>(n); ++k) referenced |= refd_[k] != 0;
    if (n < 2 || (n < 3 && !referenced)) continue;
    // Most entries of a table point at places of their own; a run of one
    // word over and over is no table.
    if (!referenced && DistinctTargets(base, n, 2) * 4 < 3 * n) continue;
    store_ = IsNew(base, addrtable);
    DataRef(base);
    a = base;
    for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 2)) {
      Mark(a, 2, kTable);
      if (strings) DataRef(getword(a)); else CodeRef(getword(a));
    }
    ++sum_.tables;
    found = true;
    off = Off(a) - 1;
  }
  return found;
}

// Tables of keys and handlers: a character and the address of code, three
// bytes an entry, at least four entries with different keys, every handler
// code as it is written.
bool Explorer::KeyTables() {
  bool found = false;
  for (std::uint32_t off = 0; off + 12 <= size_; ++off) {
    // A table begins with a key, a character.
    if (cls_[off] != kFree || !IsPrintable(Byte(off))) continue;
    std::uint16_t a = Addr(off);
    int n = 0;
    std::bitset<256> keys;
    while (n < 256 && FreeSpan(a, 3)) {
      // Every key is another: a list of calls or of jumps is code.
      if (keys[getbyte(a)]) break;
      keys[getbyte(a)] = true;
      const std::uint16_t w = getword(static_cast<std::uint16_t>(a + 1));
      if (!In(w) || static_cast<std::uint16_t>(w - Addr(off)) < static_cast<std::uint16_t>(3 * n + 3)) break;
      if (!CodeStart(w) && !Island(w)) break;
      ++n;
      a = static_cast<std::uint16_t>(a + 3);
    }
    if (n < 4) continue;
    // Keys are characters, most of them printable; a table whose every
    // byte is text is text.
    int printable = 0, binary = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint16_t e = static_cast<std::uint16_t>(Addr(off) + 3 * i);
      printable += IsPrintable(getbyte(e));
      binary += !IsTextByte(getbyte(static_cast<std::uint16_t>(e + 1))) ||
                !IsTextByte(getbyte(static_cast<std::uint16_t>(e + 2)));
    }
    if (printable * 2 < n || binary * 4 < n) continue;
    if (DistinctTargets(Addr(off) + 1, n, 3) * 4 < 3 * n) continue;
    a = Addr(off);
    store_ = IsNew(a, data);
    Mark(a, static_cast<std::uint32_t>(3 * n), kData);
    for (int i = 0; i < n; ++i, a = static_cast<std::uint16_t>(a + 3)) CodeRef(getword(static_cast<std::uint16_t>(a + 1)));
    ++sum_.tables;
    found = true;
    off += static_cast<std::uint32_t>(3 * n) - 1;
  }
  return found;
}

// Code islands: a void stretch that starts with code as it is written, or
// an address inside one that a word of the code points at.
bool Explorer::Islands() {
  CountWordHits(cls_, wordHit_, org_, size_);
  std::fill(plausible_.begin(), plausible_.end(), 0);
  std::fill(island_.begin(), island_.end(), 0);
  bool found = false;
  for (std::uint32_t off = 0; off < size_;) {
    if (cls_[off] != kFree) {
      ++off;
      continue;
    }
    std::uint32_t end = off;
    while (end < size_ && cls_[end] == kFree) ++end;
    for (std::uint32_t at = off; at < end; ++at) {
      if (cls_[at] != kFree) continue;
      if (at != off && !wordHit_[at]) continue;
      const std::uint16_t pc = Addr(at);
      if (!Island(pc)) continue;
      const bool referenced = wordHit_[at] || refd_[at];
      if (Walk(pc)) {
        if (!referenced) {
          ++sum_.guesses;
          guessed_.emplace_back(at, lastByte_);
        }
        found = true;
        Drain();
      }
    }
    off = end;
  }
  return found;
}

// The data code refers to, up to the next classified byte or the next
// address code refers to.
void Explorer::FillDataRefs() {
  std::sort(dataRefs_.begin(), dataRefs_.end());
  dataRefs_.erase(std::unique(dataRefs_.begin(), dataRefs_.end()), dataRefs_.end());
  for (std::uint16_t t : dataRefs_) {
    if (!FreeAt(t)) continue;
    std::uint32_t j = Off(t);
    do {
      cls_[j++] = kData;
    } while (j < size_ && cls_[j] == kFree && !refd_[j]);
    ++sum_.dataRuns;
  }
}

// A short void stretch between data on both sides is data of the same
// block.
void Explorer::FillBetweenData() {
  const auto isData = [](std::uint8_t c) { return c == kData || c == kString || c == kTable; };
  for (std::uint32_t off = 1; off < size_;) {
    if (cls_[off] != kFree) {
      ++off;
      continue;
    }
    std::uint32_t end = off;
    while (end < size_ && cls_[end] == kFree) ++end;
    if (end < size_ && end - off <= 16 && isData(cls_[off - 1]) && isData(cls_[end])) {
      for (std::uint32_t k = off; k < end; ++k) cls_[k] = kData;
      ++sum_.dataRuns;
    }
    off = end;
  }
}

atype KindOf(std::uint8_t c) {
  switch (c) {
    case kCode:
    case kCodeMore:
      return program;
    case kData:
      return data;
    case kString:
      return string;
    case kTable:
      return addrtable;
    default:
      return vacuum;
  }
}

void Explorer::Apply() {
  Marks& marks = TheMarks();
  MarkChanges changes;
  std::vector<std::uint8_t> guess(size_, 0);
  for (const auto& [from, to] : guessed_) {
    for (std::uint32_t k = from; k <= to && k < size_; ++k) guess[k] = 1;
  }
  for (std::uint32_t off = 0; off < size_; ++off) {
    if (!owned_[off]) continue;
    const std::uint16_t a = Addr(off);
    const bool g = guess[off] && KindOf(cls_[off]) == program;
    if (marks.guess[a] != g) {
      changes.guesses.emplace_back(a, marks.guess[a]);
      marks.guess[a] = g;
    }
  }
  for (std::uint32_t off = 0; off < size_;) {
    if (!owned_[off]) {
      ++off;
      continue;
    }
    const atype kind = KindOf(cls_[off]);
    std::uint32_t end = off;
    while (end + 1 < size_ && owned_[end + 1] && KindOf(cls_[end + 1]) == kind) ++end;
    bool differs = false;
    for (std::uint32_t k = off; k <= end; ++k) {
      const std::uint16_t a = Addr(k);
      if (before_[k] != kind) differs = true;
      if (marks.kind[a] != kind) {
        changes.kinds.emplace_back(a, marks.kind[a]);
        marks.kind[a] = static_cast<std::uint8_t>(kind);
      }
    }
    if (differs) InsertArea(&gAreas, Addr(off), Addr(end), kind);
    off = end + 1;
  }
  JoinAreas(gAreas);
  std::vector<std::uint16_t> rules = marks.rules;
  for (std::uint16_t r : newRules_) {
    if (std::find(rules.begin(), rules.end(), r) == rules.end()) rules.push_back(r);
  }
  std::sort(rules.begin(), rules.end());
  if (rules != marks.rules) {
    if (Recording()) RecordUndo([old = marks.rules] { TheMarks().rules = old; });
    marks.rules = std::move(rules);
  }
  RecordMarkChanges(std::move(changes));
}

ExploreSummary Explorer::Run() {
  if (size_ == 0) return sum_;
  Load();
  Seed();
  UserEntries();
  ScanUserCode();
  // Strings that code does not refer to are looked for only once the flow
  // and the islands found with referenced strings alone are done: until
  // then a run of text may still turn out to be code.
  bool allStrings = false;
  for (int round = 0; round < 64; ++round) {
    Drain();
    bool found = StringTables();
    if (allStrings) found |= KeyTables();  // where no island was found
    found |= Strings(!allStrings);
    found |= Fills();
    found |= WordTables();
    Drain();
    found |= Islands();
    if (!found && work_.empty()) {
      if (allStrings) break;
      allStrings = true;
    }
  }
  FillDataRefs();
  FillBetweenData();
  Apply();
  return sum_;
}

}  // namespace

ExploreSummary Explore() {
  Explorer explorer;
  return explorer.Run();
}

void PrintExploreSummary(std::FILE* out, const ExploreSummary& s, double resolved) {
  std::fprintf(out, "Explore: %d runs of code, %d tables, %d strings, %d data runs, %d inline rules, %d guesses; %.2f%% resolved.\n",
               s.codeRuns, s.tables, s.strings, s.dataRuns, s.inlineRules, s.guesses, resolved);
}

namespace {

// True when no byte of start-end is marked as explored: read a word at a time.
bool NoKindIn(const std::array<std::uint8_t, 0x10000>& kinds, std::uint16_t start, std::uint16_t end) {
  std::uint32_t a = start;
  for (; a + 8 <= std::uint32_t{end} + 1; a += 8) {
    std::uint64_t word;
    std::memcpy(&word, &kinds[a], sizeof word);
    if (word != 0) return false;
  }
  for (; a <= end; ++a)
    if (kinds[a] != 0) return false;
  return true;
}

}  // namespace

void NoteUserArea(std::uint16_t start, std::uint16_t end, atype kind) {
  Marks& marks = TheMarks();
  MarkChanges changes;
  const bool voided = kind == vacuum;
  // Most areas meet no guess and, but for a void one, no void mark: the
  // bits are then not read one by one; an area that meets no mark at all
  // is not read byte by byte either.
  const bool guesses = marks.guess.any();
  const bool voids = voided || marks.userVoid.any();
  if (!guesses && !voids && NoKindIn(marks.kind, start, end)) return;
  for (std::uint32_t a = start; a <= end; ++a) {
    const std::uint16_t pc = static_cast<std::uint16_t>(a);
    if (marks.kind[pc]) {
      changes.kinds.emplace_back(pc, marks.kind[pc]);
      marks.kind[pc] = 0;
    }
    if (guesses && marks.guess[pc]) {
      changes.guesses.emplace_back(pc, true);
      marks.guess[pc] = false;
    }
    if (voids && marks.userVoid[pc] != voided) {
      changes.voids.emplace_back(pc, marks.userVoid[pc]);
      marks.userVoid[pc] = voided;
    }
  }
  RecordMarkChanges(std::move(changes));
}

std::vector<MarkedRange> ExploredRanges() { return RangesOf(TheMarks().kind); }

std::vector<MarkedRange> UserVoidRanges() {
  std::array<std::uint8_t, 0x10000> bits{};
  const Marks& marks = TheMarks();
  for (std::uint32_t a = 0; a < 0x10000; ++a) bits[a] = marks.userVoid[a] ? 1 : 0;
  std::vector<MarkedRange> ranges = RangesOf(bits);
  for (MarkedRange& r : ranges) r.kind = vacuum;
  return ranges;
}

bool ExploredArea(std::uint16_t addr) {
  const std::uint8_t kind = TheMarks().kind[addr];
  return kind != vacuum && SearchArea(gAreas, addr) == kind;
}

void SetExploredRanges(const std::vector<MarkedRange>& ranges) {
  Marks& marks = TheMarks();
  marks.kind.fill(0);
  for (const MarkedRange& r : ranges) {
    for (std::uint32_t a = r.start; a <= r.end; ++a) marks.kind[a] = static_cast<std::uint8_t>(r.kind);
  }
}

std::vector<MarkedRange> GuessedRanges() {
  std::array<std::uint8_t, 0x10000> bits{};
  const Marks& marks = TheMarks();
  for (std::uint32_t a = 0; a < 0x10000; ++a) bits[a] = marks.guess[a] ? program : vacuum;
  return RangesOf(bits);
}

namespace {

void SetBits(std::bitset<0x10000>& bits, const std::vector<MarkedRange>& ranges) {
  bits.reset();
  for (const MarkedRange& r : ranges) {
    for (std::uint32_t a = r.start; a <= r.end; ++a) bits[a] = true;
  }
}

}  // namespace

void SetGuessedRanges(const std::vector<MarkedRange>& ranges) { SetBits(TheMarks().guess, ranges); }
void SetUserVoidRanges(const std::vector<MarkedRange>& ranges) { SetBits(TheMarks().userVoid, ranges); }

std::vector<std::uint16_t> ExploredRules() { return TheMarks().rules; }
void SetExploredRules(const std::vector<std::uint16_t>& routines) { TheMarks().rules = routines; }

void ClearExploreMarks() {
  Marks& marks = TheMarks();
  marks.kind.fill(0);
  marks.userVoid.reset();
  marks.guess.reset();
  marks.rules.clear();
}
