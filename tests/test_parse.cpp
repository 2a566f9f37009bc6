// The flow parser and its classification tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "main/lifecycle.h"
#include "parse/lookup.h"
#include "parse/parse.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LabelSeen {
  std::uint16_t addr;
  truefalse local;
  bool operator==(const LabelSeen& o) const { return addr == o.addr && local == o.local; }
};
struct DataSeen {
  std::uint16_t addr;
  truefalse referenced;
  bool operator==(const DataSeen& o) const {
    return addr == o.addr && referenced == o.referenced;
  }
};
std::ostream& operator<<(std::ostream& os, const LabelSeen& s) {
  return os << std::hex << s.addr << (s.local ? " local" : " external");
}
std::ostream& operator<<(std::ostream& os, const DataSeen& s) {
  return os << std::hex << s.addr << (s.referenced ? " referenced" : " once");
}

std::vector<LabelSeen>* gLabelsSeen = nullptr;
std::vector<DataSeen>* gDataSeen = nullptr;

std::vector<LabelSeen> Labels() {
  std::vector<LabelSeen> seen;
  gLabelsSeen = &seen;
  inorder(gLabelRef, [](void* r) {
    const Label* l = static_cast<const Label*>(r);
    EXPECT_EQ(l->referenced, true_);
    gLabelsSeen->push_back({l->addr, l->local});
  });
  return seen;
}

std::vector<DataSeen> DataRefs() {
  std::vector<DataSeen> seen;
  gDataSeen = &seen;
  inorder(gDataRef, [](void* r) {
    const Data* d = static_cast<const Data*>(r);
    gDataSeen->push_back({d->addr, d->referenced});
  });
  return seen;
}

// The parse stack from its top down, left in place.
std::vector<std::uint16_t> Pending() {
  std::vector<std::uint16_t> items;
  for (const PrsAddrStack* i = gParseAddress; i; i = i->previtem) items.push_back(i->labeladdr);
  return items;
}

std::vector<files> GroupsMarked() {
  std::vector<files> marked;
  for (int g = 0; g < kIncludeGroups; ++g) {
    if (gIncludeList[g]) marked.push_back(static_cast<files>(g));
  }
  return marked;
}

std::string Hex(const Bytes& code) {
  std::string s;
  char buf[4];
  for (std::uint8_t b : code) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s;
}

// n NOPs, then tail.
Bytes Nops(std::size_t n, std::initializer_list<std::uint8_t> tail) {
  Bytes code(n, 0x00);
  code.insert(code.end(), tail);
  return code;
}

std::string Error(unsigned addr) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\nError: Unknown instruction at %04X\n", addr);
  return buf;
}
std::string Warning(unsigned addr) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\nWarning: Undocumented instruction at %04X\n", addr);
  return buf;
}

class ParseTest : public ::testing::Test {
 protected:
  void TearDown() override { Reset(); }

  // Loads code at origin as the program does: the file is the code image,
  // laid out as a fresh analysis has it.
  static void Load(std::uint16_t origin, const Bytes& code) {
    std::string path = testing::TempDir() + "corvane_parse_XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, code.data(), code.size()), static_cast<ssize_t>(code.size()));
    close(fd);
    ASSERT_TRUE(infile.open(name.data()));
    unlink(name.data());  // the open file stays readable
    LayOutAnalysis(origin);
  }

  static void Reset() {
    ReleaseAnalysis();
    infile.close();
  }

  // Parses from start and gives the run's last address and the console text.
  static std::pair<std::uint16_t, std::string> Parse(std::int32_t start) {
    testing::internal::CaptureStdout();
    std::uint16_t last = ParseArea(start);
    return {last, testing::internal::GetCapturedStdout()};
  }
};

// Where a run ends, and what it says on the way.
TEST_F(ParseTest, RunsEndWhereTheyShould) {
  struct Case {
    const char* what;
    Bytes code;  // at 4000h
    std::int32_t start;
    std::uint16_t last;
    std::string output;
  };
  const Case cases[] = {
      {"RET at the start", {0xC9, 0x00}, 0x4000, 0x4000, ""},
      {"start past the end", {0x00, 0x00}, 0x4005, 0x4001, ""},
      {"NOP to the end", {0x00, 0x00, 0x00}, 0x4000, 0x4002, ""},
      {"JP (HL)", {0xE9, 0x00}, 0x4000, 0x4000, ""},
      {"RETN", {0xED, 0x45, 0x00}, 0x4000, 0x4001, ""},
      {"RETI", {0xED, 0x4D, 0x00}, 0x4000, 0x4001, ""},
      {"JP (IX)", {0xDD, 0xE9, 0x00}, 0x4000, 0x4001, ""},
      {"JP (IY)", {0xFD, 0xE9, 0x00}, 0x4000, 0x4001, ""},
      {"JR e", {0x18, 0x00, 0x00}, 0x4000, 0x4001, ""},
      {"JP nn at its third byte", {0xC3, 0x00, 0x40, 0x00}, 0x4000, 0x4002, ""},
      {"OS_BYE", {0xE7, 0x21, 0x00}, 0x4000, 0x4001, ""},
      {"DC_BYE", {0xE7, 0x0C, 0x08, 0x00}, 0x4000, 0x4002, ""},
      {"conditional returns, HALT, restarts, calls and jumps go on",
       {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8, 0x76, 0xC7, 0xCF, 0xD7, 0xEF, 0xF7,
        0xFF, 0xCD, 0x00, 0x40, 0xC4, 0x00, 0x40, 0xC2, 0x00, 0x40, 0x10, 0x00, 0xC9},
       0x4000, 0x401A, ""},
      {"OS_EXIT goes on", {0xE7, 0x06, 0xF6, 0xC9}, 0x4000, 0x4003, ""},
      {"a code taking OS_BYE's row goes on", {0xE7, 0x22, 0xC9}, 0x4000, 0x4002, ""},
      {"a code taking DC_BYE's row goes on", {0xE7, 0x0C, 0x09, 0xC9}, 0x4000, 0x4003, ""},
      {"a call code is not an instruction", {0xE7, 0xC9, 0xC9}, 0x4000, 0x4002, ""},
      {"FPP skips its code unread", {0xDF, 0xC9, 0xC9}, 0x4000, 0x4002, ""},
      {"CB page, SLL silent", {0xCB, 0xC9, 0xCB, 0x30, 0xC9}, 0x4000, 0x4004, ""},
      {"IN F,(C) silent", {0xED, 0x70, 0xC9}, 0x4000, 0x4002, ""},
      {"ED 63h is four bytes", {0xED, 0x63, 0xC9, 0xC9, 0xC9}, 0x4000, 0x4004, ""},
      {"ED 6Bh is four bytes", {0xED, 0x6B, 0xC9, 0xC9, 0xC9}, 0x4000, 0x4004, ""},
      {"index displacement", {0xDD, 0x34, 0xC9, 0xC9}, 0x4000, 0x4003, ""},
      {"index displacement and immediate", {0xFD, 0x36, 0xC9, 0xC9, 0xC9}, 0x4000, 0x4004, ""},
      {"DD CB d 06h silent", {0xDD, 0xCB, 0xC9, 0x06, 0xC9}, 0x4000, 0x4004, ""},
      {"DD 24h warns", {0xDD, 0x24, 0xC9}, 0x4000, 0x4002, Warning(0x4000)},
      {"DD 26h nn warns and skips nn", {0xDD, 0x26, 0xC9, 0xC9}, 0x4000, 0x4003, Warning(0x4000)},
      {"FD CB d 36h warns", {0xFD, 0xCB, 0xC9, 0x36, 0xC9}, 0x4000, 0x4004, Warning(0x4000)},
      {"DD CB d 00h", {0xDD, 0xCB, 0x05, 0x00, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"DD 76h", {0xDD, 0x76, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"DD DDh", {0xDD, 0xDD, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"ED 00h", {0xED, 0x00, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"ED 71h", {0xED, 0x71, 0xC9}, 0x4000, 0x4000, Error(0x4000)},
      {"warning, then unknown", {0x00, 0xDD, 0x24, 0xFD, 0x00, 0xC9}, 0x4000, 0x4003,
       Warning(0x4001) + Error(0x4003)},
      {"unknown ED straddling the end", {0x00, 0xED}, 0x4000, 0x4001, Error(0x4001)},
      {"DD CB straddling the end", {0x00, 0xDD, 0xCB}, 0x4000, 0x4001, Error(0x4001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << Hex(c.code));
    Load(0x4000, c.code);
    auto [last, output] = Parse(c.start);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(output, c.output);
    Reset();
  }
}

// Which targets are pushed and stored as code references, and which operands
// as data references.
TEST_F(ParseTest, TargetsAndOperandsAreRecorded) {
  struct Case {
    const char* what;
    std::uint16_t origin;
    Bytes code;  // parsed from origin
    std::uint16_t last;
    std::vector<std::uint16_t> pending;  // top of the stack first
    std::vector<LabelSeen> labels;
    std::vector<DataSeen> data;
  };
  const Case cases[] = {
      {"JR to itself", 0x4000, {0x18, 0xFE}, 0x4001, {0x4000}, {{0x4000, true_}}, {}},
      {"CALL external, RET", 0x4000, {0xCD, 0x34, 0x12, 0xC9}, 0x4003, {0x1234},
       {{0x1234, false_}}, {}},
      {"JP nn", 0x4000, {0xC3, 0x00, 0x50}, 0x4002, {0x5000}, {{0x5000, false_}}, {}},
      {"DJNZ and JR cc",
       0x4000,
       {0x10, 0x00, 0x20, 0x00, 0x28, 0x00, 0x30, 0x00, 0x38, 0x00, 0xC9},
       0x400A,
       {0x400A, 0x4008, 0x4006, 0x4004, 0x4002},
       {{0x4002, true_}, {0x4004, true_}, {0x4006, true_}, {0x4008, true_}, {0x400A, true_}},
       {}},
      {"one target twice", 0x4000, {0x10, 0xFE, 0x18, 0xFC}, 0x4003, {0x4000, 0x4000},
       {{0x4000, true_}}, {}},
      {"restarts and JP (HL) record nothing", 0x4000, {0xC7, 0xFF, 0xE9}, 0x4002, {}, {}, {}},
      {"JR backwards past 0000h", 0x0000, {0x18, 0xFD}, 0x0001, {0xFFFF}, {{0xFFFF, false_}},
       {}},
      {"an operand stored twice is referenced", 0x4000,
       {0x21, 0x00, 0x80, 0x22, 0x00, 0x80, 0xC9}, 0x4006, {}, {}, {{0x8000, true_}}},
      {"unprefixed loads", 0x4000,
       {0x01, 0x01, 0x10, 0x11, 0x02, 0x10, 0x21, 0x03, 0x10, 0x31, 0x04, 0x10, 0x22, 0x05, 0x10,
        0x2A, 0x06, 0x10, 0x32, 0x07, 0x10, 0x3A, 0x08, 0x10, 0xC9},
       0x4018, {}, {},
       {{0x1001, false_}, {0x1002, false_}, {0x1003, false_}, {0x1004, false_},
        {0x1005, false_}, {0x1006, false_}, {0x1007, false_}, {0x1008, false_}}},
      {"ED loads, second HL encodings included", 0x4000,
       {0xED, 0x43, 0x01, 0x20, 0xED, 0x4B, 0x02, 0x20, 0xED, 0x53, 0x03, 0x20,
        0xED, 0x5B, 0x04, 0x20, 0xED, 0x63, 0x05, 0x20, 0xED, 0x6B, 0x06, 0x20,
        0xED, 0x73, 0x07, 0x20, 0xED, 0x7B, 0x08, 0x20, 0xC9},
       0x4020, {}, {},
       {{0x2001, false_}, {0x2002, false_}, {0x2003, false_}, {0x2004, false_},
        {0x2005, false_}, {0x2006, false_}, {0x2007, false_}, {0x2008, false_}}},
      {"index loads", 0x4000,
       {0xDD, 0x21, 0x01, 0x30, 0xDD, 0x22, 0x02, 0x30, 0xDD, 0x2A, 0x03, 0x30,
        0xFD, 0x21, 0x04, 0x30, 0xFD, 0x22, 0x05, 0x30, 0xFD, 0x2A, 0x06, 0x30, 0xC9},
       0x4018, {}, {},
       {{0x3001, false_}, {0x3002, false_}, {0x3003, false_}, {0x3004, false_},
        {0x3005, false_}, {0x3006, false_}}},
      {"ED 63h 00h 40h", 0x4000, {0xED, 0x63, 0x00, 0x40, 0xC9}, 0x4004, {}, {},
       {{0x4000, false_}}},
      {"8-bit immediates and index displacements are no operands", 0x4000,
       {0x3E, 0x40, 0xDD, 0x36, 0x00, 0x40, 0xFD, 0x7E, 0x40, 0xD3, 0x40, 0xC9}, 0x400B, {}, {},
       {}},
      // The code runs out inside the last instruction: its missing bytes read
      // as FFh.
      {"load straddling the end", 0x4000, {0x00, 0x21, 0x34}, 0x4002, {}, {},
       {{0xFF34, false_}}},
      {"call straddling the end", 0x4000, {0xCD, 0x00}, 0x4001, {0xFF00}, {{0xFF00, false_}},
       {}},
      {"JP straddling the end", 0x4000, {0xC3, 0x00}, 0x4002, {0xFF00}, {{0xFF00, false_}}, {}},
      {"JR straddling the end", 0x4000, {0x00, 0x18}, 0x4002, {0x4002}, {{0x4002, false_}}, {}},
      {"NOP up to FFFFh", 0xFFFC, {0x00, 0x00, 0x00, 0x00}, 0xFFFF, {}, {}, {}},
      {"JP straddling FFFFh", 0xFFFC, {0x00, 0x00, 0xC3, 0x00}, 0x0000, {0xFF00},
       {{0xFF00, false_}}, {}},
      {"JR from FFFEh to 0001h", 0xFFF0, Nops(14, {0x18, 0x01}), 0xFFFF, {0x0001},
       {{0x0001, false_}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << Hex(c.code));
    Load(c.origin, c.code);
    auto [last, output] = Parse(c.origin);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(output, "");
    EXPECT_EQ(Pending(), c.pending);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(DataRefs(), c.data);
    Reset();
  }
}

TEST_F(ParseTest, EveryConditionalJumpAndCallPushesItsTarget) {
  const std::uint8_t opcodes[] = {0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4,
                                  0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC, 0xCD};
  Bytes code;
  std::vector<std::uint16_t> pending;
  std::vector<LabelSeen> labels;
  for (std::uint8_t op : opcodes) {
    code.insert(code.end(), {op, op, 0x10});
    pending.insert(pending.begin(), static_cast<std::uint16_t>(0x1000 | op));
    labels.push_back({static_cast<std::uint16_t>(0x1000 | op), false_});
  }
  code.push_back(0xC9);
  std::sort(labels.begin(), labels.end(),
            [](const LabelSeen& a, const LabelSeen& b) { return a.addr < b.addr; });
  Load(0x4000, code);
  EXPECT_EQ(Parse(0x4000).first, 0x4000 + code.size() - 1);
  EXPECT_EQ(Pending(), pending);
  EXPECT_EQ(Labels(), labels);
  EXPECT_EQ(DataRefs(), std::vector<DataSeen>{});
}

// The groups of the system calls passed, including codes between and outside
// the rows of their tables.
TEST_F(ParseTest, SystemCallsMarkTheirGroups) {
  struct Case {
    const char* what;
    Bytes code;  // at 4000h, a RET after the calls unless one ends the run
    std::vector<files> groups;
  };
  const Case cases[] = {
      {"OS_BYE", {0xE7, 0x21}, {files::director}},
      {"OS_EXIT", {0xE7, 0x06, 0xF6}, {files::director}},
      {"DC_BYE", {0xE7, 0x0C, 0x08}, {files::director}},
      {"GN_NLN", {0xE7, 0x09, 0x2E}, {files::stdio}},
      {"dc code past the table", {0xE7, 0x0C, 0x26}, {files::none}},
      {"dc code far past the table", {0xE7, 0x0C, 0x40}, {files::none}},
      {"FPP code 00h", {0xDF, 0x00}, {files::floatp}},
      {"FPP code FFh", {0xDF, 0xFF}, {files::floatp}},
      {"odd os2 code takes the row below (OS_WTB)", {0xE7, 0x06, 0xCB}, {files::tokens}},
      {"last os2 row (OS_DOM)", {0xE7, 0x06, 0xFF}, {files::director}},
      {"os2 code below the table", {0xE7, 0x06, 0x10}, {files::none}},
      {"os1 code 00h, far below the table", {0xE7, 0x00}, {files::none}},
      {"os1 code 20h, just below the table", {0xE7, 0x20}, {files::none}},
      {"os1 code just past OS_SI's row", {0xE7, 0x8F}, {files::serinterface}},
      {"os1 code 90h, past the table", {0xE7, 0x90}, {files::none}},
      {"os1 code FFh", {0xE7, 0xFF}, {files::none}},
      {"gn code 00h, below the table", {0xE7, 0x09, 0x00}, {files::none}},
      {"gn code just past GN_D24's row", {0xE7, 0x09, 0x79}, {files::integer}},
      {"gn code 7Ah, the fall-back row", {0xE7, 0x09, 0x7A}, {files::none}},
      {"gn code FFh", {0xE7, 0x09, 0xFF}, {files::none}},
      {"several calls", {0xE7, 0x27, 0xE7, 0x4E, 0xE7, 0x09, 0x06}, {files::stdio, files::memory, files::time}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes code = c.code;
    code.push_back(0xC9);
    Load(0x4000, code);
    Parse(0x4000);
    EXPECT_EQ(GroupsMarked(), c.groups);
    Reset();
  }
}

// Every call code of every system-call table selects one row: its own, the
// one below it, or the table's last; the run ends only at OS_BYE and DC_BYE.
TEST_F(ParseTest, EverySystemCallCodeStaysInsideItsTable) {
  struct Page {
    int prefix;  // -1: one code byte after E7h
    const opcode* table;
    int rows, base, step;  // row = code / step - base
  };
  const Page pages[] = {
      {-1, os1, 38, 11, 3}, {0x06, os2, 28, 101, 2}, {0x09, gn, 59, 3, 2}, {0x0C, dc, 17, 3, 2}};
  for (const Page& p : pages) {
    for (int code = 0; code < 256; ++code) {
      if (p.prefix < 0 && (code == 0x06 || code == 0x09 || code == 0x0C)) continue;
      SCOPED_TRACE(testing::Message() << "prefix " << p.prefix << " code " << code);
      Bytes bytes = {0xE7};
      if (p.prefix >= 0) bytes.push_back(static_cast<std::uint8_t>(p.prefix));
      bytes.push_back(static_cast<std::uint8_t>(code));
      bytes.push_back(0xC9);
      bool ends = (p.prefix < 0 && code == 0x21) || (p.prefix == 0x0C && code == 0x08);
      int row = code / p.step - p.base;
      if (row < 0 || row >= p.rows) row = p.rows - 1;
      Load(0x4000, bytes);
      EXPECT_EQ(Parse(0x4000).first, 0x4000 + bytes.size() - (ends ? 2 : 1));
      EXPECT_EQ(GroupsMarked(), std::vector<files>{p.table[row].includefile});
      Reset();
    }
  }
}

// Every opcode that the parser classifies by its tables alone: the run goes
// on behind the instruction (the bytes after it are all RET), stops at an
// unknown one, and warns at an undocumented one.
TEST_F(ParseTest, EveryTableClassifiedOpcodeHasItsLength) {
  const std::vector<int> acted = {
      0xCB, 0xED, 0xDD, 0xFD, 0xDF, 0xE7, 0xC9, 0xE9, 0x18, 0x10, 0x20, 0x28, 0x30, 0x38,
      0xC3, 0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4,
      0xEC, 0xF4, 0xFC, 0xCD, 0x01, 0x11, 0x21, 0x31, 0x22, 0x2A, 0x32, 0x3A};
  const std::vector<int> edActed = {0x45, 0x4D, 0x43, 0x4B, 0x53, 0x5B, 0x63, 0x6B, 0x73, 0x7B};
  const std::vector<int> indexActed = {0xCB, 0xE9, 0x21, 0x22, 0x2A};
  auto in = [](const std::vector<int>& v, int b) {
    return std::find(v.begin(), v.end(), b) != v.end();
  };
  struct Page {
    Bytes prefix;   // followed by the opcode, then RETs
    const std::int8_t* lookup;
    const std::vector<int>* skip;
    bool flagged;   // a bit set rather than a plain count
  };
  const Page pages[] = {
      {{}, mainlookup, &acted, false},
      {{0xED}, edlookup, &edActed, true},
      {{0xDD}, indexlookup, &indexActed, true},
      {{0xFD}, indexlookup, &indexActed, true},
      {{0xDD, 0xCB, 0xC9}, cbindexlookup, nullptr, true},
      {{0xFD, 0xCB, 0xC9}, cbindexlookup, nullptr, true},
  };
  for (const Page& p : pages) {
    for (int op = 0; op < 256; ++op) {
      if (p.skip && in(*p.skip, op)) continue;
      Bytes code = p.prefix;
      code.push_back(static_cast<std::uint8_t>(op));
      code.insert(code.end(), 4, 0xC9);
      SCOPED_TRACE(Hex(code));
      std::int8_t v = p.lookup[op];
      bool unknown = p.flagged && (v & kLookupUnknown);
      int length = static_cast<int>(code.size()) - 4 + (p.flagged ? (v & kLookupLength) : v);
      std::string output;
      if (unknown) output = Error(0x4000);
      else if (p.flagged && (v & kLookupUndocumented)) output = Warning(0x4000);
      Load(0x4000, code);
      auto [last, text] = Parse(0x4000);
      EXPECT_EQ(last, unknown ? 0x4000 : 0x4000 + length);
      EXPECT_EQ(text, output);
      Reset();
    }
  }
}

// The classification tables, each built here from its value lists.
TEST(ParseTables, MatchTheirValueLists) {
  using Ranges = std::vector<std::pair<int, int>>;
  struct Entry {
    int value;
    Ranges rows;  // inclusive ranges
  };
  struct Table {
    const char* name;
    const std::int8_t* table;
    int rest;  // value of every row not listed
    std::vector<Entry> entries;
  };
  std::vector<Table> tables = {
      {"mainlookup", mainlookup, 0,
       {{2, {{0x01, 0x01}, {0x11, 0x11}, {0x21, 0x22}, {0x2A, 0x2A}, {0x31, 0x32}, {0x3A, 0x3A},
             {0xC2, 0xC4}, {0xCA, 0xCA}, {0xCC, 0xCD}, {0xD2, 0xD2}, {0xD4, 0xD4}, {0xDA, 0xDA},
             {0xDC, 0xDC}, {0xE2, 0xE2}, {0xE4, 0xE4}, {0xEA, 0xEA}, {0xEC, 0xEC}, {0xF2, 0xF2},
             {0xF4, 0xF4}, {0xFA, 0xFA}, {0xFC, 0xFC}}},
        {1, {{0x06, 0x06}, {0x0E, 0x0E}, {0x10, 0x10}, {0x16, 0x16}, {0x18, 0x18}, {0x1E, 0x1E},
             {0x20, 0x20}, {0x26, 0x26}, {0x28, 0x28}, {0x2E, 0x2E}, {0x30, 0x30}, {0x36, 0x36},
             {0x38, 0x38}, {0x3E, 0x3E}, {0xC6, 0xC6}, {0xCE, 0xCE}, {0xD3, 0xD3}, {0xD6, 0xD6},
             {0xDB, 0xDB}, {0xDE, 0xDE}, {0xE6, 0xE6}, {0xEE, 0xEE}, {0xF6, 0xF6}, {0xFE, 0xFE}}}}},
      {"indexlookup", indexlookup, 0x20,
       {{0x00, {{0x09, 0x09}, {0x19, 0x19}, {0x23, 0x23}, {0x29, 0x29}, {0x2B, 0x2B}, {0x39, 0x39},
                {0xE1, 0xE1}, {0xE3, 0xE3}, {0xE5, 0xE5}, {0xE9, 0xE9}, {0xF9, 0xF9}}},
        {0x01, {{0x34, 0x35}, {0x46, 0x46}, {0x4E, 0x4E}, {0x56, 0x56}, {0x5E, 0x5E}, {0x66, 0x66},
                {0x6E, 0x6E}, {0x70, 0x75}, {0x77, 0x77}, {0x7E, 0x7E}, {0x86, 0x86}, {0x8E, 0x8E},
                {0x96, 0x96}, {0x9E, 0x9E}, {0xA6, 0xA6}, {0xAE, 0xAE}, {0xB6, 0xB6}, {0xBE, 0xBE}}},
        {0x02, {{0x21, 0x22}, {0x2A, 0x2A}, {0x36, 0x36}}},
        {0x10, {{0x24, 0x25}, {0x2C, 0x2D}, {0x44, 0x45}, {0x4C, 0x4D}, {0x54, 0x55}, {0x5C, 0x5D},
                {0x60, 0x65}, {0x67, 0x6D}, {0x6F, 0x6F}, {0x7C, 0x7D}, {0x84, 0x85}, {0x8C, 0x8D},
                {0x94, 0x95}, {0x9C, 0x9D}, {0xA4, 0xA5}, {0xAC, 0xAD}, {0xB4, 0xB5}, {0xBC, 0xBD}}},
        {0x11, {{0x26, 0x26}, {0x2E, 0x2E}}}}},
      {"edlookup", edlookup, 0x20,
       {{0x00, {{0x40, 0x42}, {0x44, 0x4A}, {0x4D, 0x4D}, {0x4F, 0x4F}, {0x50, 0x52}, {0x56, 0x5A},
                {0x5E, 0x5F}, {0x60, 0x62}, {0x67, 0x6A}, {0x6F, 0x70}, {0x72, 0x72}, {0x78, 0x7A},
                {0xA0, 0xA3}, {0xA8, 0xAB}, {0xB0, 0xB3}, {0xB8, 0xBB}}},
        {0x02, {{0x43, 0x43}, {0x4B, 0x4B}, {0x53, 0x53}, {0x5B, 0x5B}, {0x73, 0x73}, {0x7B, 0x7B}}}}},
  };
  Table cbindex{"cbindexlookup", cbindexlookup, 0x20, {{0x10, {{0x36, 0x36}}}}};
  for (int k = 0; k < 32; ++k) {
    if (6 + 8 * k != 0x36) cbindex.entries.push_back({0x00, {{6 + 8 * k, 6 + 8 * k}}});
  }
  tables.push_back(cbindex);
  for (const Table& t : tables) {
    int expected[256];
    std::fill(std::begin(expected), std::end(expected), t.rest);
    for (const Entry& e : t.entries) {
      for (auto [first, last] : e.rows) {
        for (int row = first; row <= last; ++row) expected[row] = e.value;
      }
    }
    for (int row = 0; row < 256; ++row) {
      EXPECT_EQ(t.table[row], expected[row]) << t.name << " row " << std::hex << row;
    }
  }
}

// The classification tables against the decoder's page tables.
bool IsHole(const opcode& row) { return row.name == undocumented; }

bool Names(const opcode& row, const char* word) { return row.name && std::strstr(row.name, word); }

// Bytes after the opcode (after the indexing byte on the index pages).
int OperandBytes(const opcode& row) {
  switch (row.args) {
    case 1: case -1: case -4: return 1;
    case 2: case -3: return 2;
    default: return 0;
  }
}

TEST(ParseTables, AgreeWithTheDecoderPages) {
  for (int op = 0; op < 256; ++op) {
    SCOPED_TRACE(testing::Message() << "row " << std::hex << op);
    EXPECT_EQ(mainlookup[op], OperandBytes(mn[op])) << "mn";

    struct Index {
      const opcode* page;
      const char* high;  // the undocumented halves of the index register
      const char* low;
    };
    for (const Index& p : {Index{dd, "IXH", "IXL"}, Index{fd, "IYH", "IYL"}}) {
      const opcode& row = p.page[op];
      std::int8_t v = indexlookup[op];
      EXPECT_EQ((v & kLookupUnknown) != 0, IsHole(row)) << row.name;
      if (IsHole(row)) continue;
      bool half = Names(row, p.high) || Names(row, p.low);
      EXPECT_EQ((v & kLookupUndocumented) != 0, half) << row.name;
      EXPECT_EQ(v & kLookupLength, OperandBytes(row)) << row.name;
    }

    for (const opcode* page : {ddcb, fdcb}) {
      std::int8_t v = cbindexlookup[op];
      EXPECT_EQ((v & kLookupUnknown) != 0, IsHole(page[op])) << page[op].name;
      EXPECT_EQ((v & kLookupUndocumented) != 0, Names(page[op], "SLL")) << page[op].name;
      EXPECT_EQ(v & kLookupLength, 0);
    }

    // ED 63h and 6Bh are holes here and in the page alike: the parser takes
    // them as loads before it consults the table.
    std::int8_t v = edlookup[op];
    EXPECT_EQ((v & kLookupUnknown) != 0, IsHole(ed[op])) << ed[op].name;
    if (!IsHole(ed[op])) {
      EXPECT_EQ(v & kLookupLength, OperandBytes(ed[op])) << ed[op].name;
    }
  }
}

}  // namespace
