// Checks the instruction tables and the formatter against two independent
// Z80 disassemblers from Debian: objdump for the z80 machine (package
// binutils-z80) and z80dasm (package z80dasm).
//
// Every opcode of every prefix page is laid into an 8-byte slot of one code
// image, followed by fixed operand bytes and NOP padding, so that each tool
// starts afresh at every slot whatever it made of the previous one. Both
// sides are brought to one syntax; an opcode on which they still differ must
// be on the tool's list of expected differences, and every entry of those
// lists must still be a difference.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "codeimage/codeimage.h"
#include "support/e2e.h"
#include "vq/vq.h"

namespace {

constexpr unsigned kOrigin = 0x4000;
constexpr unsigned kSlot = 8;

// One slot: the page and row it exercises and the bytes laid into it.
struct Slot {
  std::string page;
  unsigned row;
  unsigned addr;
  std::vector<unsigned char> bytes;
};

// Operand bytes that follow each opcode: negative, zero and extreme
// displacements, and words and immediates with both nibbles in use.
const unsigned char kOperandSets[][2] = {{0x85, 0x3C}, {0x00, 0xFF}, {0x7F, 0x80}};

std::vector<Slot> BuildSlots() {
  std::vector<Slot> slots;
  unsigned addr = kOrigin;
  auto add = [&](const char* page, unsigned row, std::vector<unsigned char> bytes) {
    slots.push_back({page, row, addr, std::move(bytes)});
    addr += kSlot;
  };
  for (const auto& ops : kOperandSets) {
    const unsigned char a = ops[0], b = ops[1];
    for (unsigned op = 0; op < 256; ++op) {
      const auto o = static_cast<unsigned char>(op);
      add("mn", op, {o, a, b});
      add("cb", op, {0xCB, o});
      add("ed", op, {0xED, o, a, b});
      // DDh CBh and FDh CBh lead to their own pages, laid out below.
      if (op != 0xCB) {
        add("dd", op, {0xDD, o, a, b});
        add("fd", op, {0xFD, o, a, b});
      }
      add("ddcb", op, {0xDD, 0xCB, a, o});
      add("fdcb", op, {0xFD, 0xCB, a, o});
    }
  }
  // Z88 system calls with a code each table knows, one it does not, and
  // the second-level tables' fall-backs.
  add("call", 0, {0xE7, 0x21});
  add("call", 0, {0xE7, 0x8D});
  add("call", 0, {0xE7, 0x06, 0xCA});
  add("call", 0, {0xE7, 0x06, 0x10});
  add("call", 0, {0xE7, 0x09, 0x78});
  add("call", 0, {0xE7, 0x0C, 0x24});
  add("call", 0, {0xE7, 0x0C, 0x26});
  add("call", 0, {0xDF, 0xA2});
  add("call", 0, {0xDF, 0x22});
  return slots;
}

std::vector<unsigned char> Image(const std::vector<Slot>& slots) {
  std::vector<unsigned char> image(slots.size() * kSlot, 0x00);
  for (const Slot& s : slots)
    std::copy(s.bytes.begin(), s.bytes.end(), image.begin() + (s.addr - kOrigin));
  return image;
}

// One decoded instruction: its length and its text in the common syntax,
// or "?" when the tool calls the bytes unknown.
struct Decoded {
  unsigned length = 0;
  std::string text;
};
using Listing = std::map<unsigned, Decoded>;  // by address

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Hex(unsigned long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%lx", v);
  return buf;
}

// Replaces every match of re by the canonical "0x..." form of the number
// in its first group, read in base.
std::string CanonNumbers(const std::string& s, const std::regex& re, int base) {
  std::string out;
  auto it = std::sregex_iterator(s.begin(), s.end(), re);
  std::size_t last = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += s.substr(last, it->position() - last);
    out += Hex(std::stoul((*it)[1].str(), nullptr, base));
    last = it->position() + it->length();
  }
  return out + s.substr(last);
}

std::string CollapseBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Corvane: "LD     (IX-5),$FF" -> "ld (ix-5),0xff", "JR     L_4000" -> "jr 0x4000".
std::string NormaliseCorvane(const std::string& text) {
  if (text == "unknown opcode") return "?";
  static const std::regex number(R"((?:\$|l_)([0-9a-f]+))");
  std::string s = CanonNumbers(CollapseBlanks(Lower(text)), number, 16);
  if (s == "rst 0") s = "rst 0x0";
  return s;
}

// objdump: hexadecimal as 0x..., displacements in decimal, "sli" for SLL.
std::string NormaliseObjdump(const std::string& text) {
  std::string s = CollapseBlanks(text);
  if (s.rfind("defb", 0) == 0) return "?";
  static const std::regex number(R"(0x([0-9a-f]+))");
  s = CanonNumbers(s, number, 16);
  if (s.rfind("sli ", 0) == 0) s.replace(0, 3, "sll");
  return s;
}

// z80dasm: hexadecimal as 0ffh, displacements in hexadecimal, relative
// targets as "$+n" from the instruction's own address, "sli" for SLL.
std::string NormaliseZ80dasm(const std::string& text, unsigned addr) {
  std::string s = CollapseBlanks(text);
  if (s.rfind("defb", 0) == 0) return "?";
  static const std::regex rel(R"(\$([+-]\d+))");
  std::smatch m;
  if (std::regex_search(s, m, rel))
    s = m.prefix().str() + Hex((addr + std::stol(m[1].str())) & 0xFFFF) + m.suffix().str();
  static const std::regex disp(R"(\((i[xy])([+-])0*([0-9a-f]+)h\))");
  std::string out;
  auto it = std::sregex_iterator(s.begin(), s.end(), disp);
  std::size_t last = 0;
  for (; it != std::sregex_iterator(); ++it) {
    out += s.substr(last, it->position() - last) + "(" + (*it)[1].str() + (*it)[2].str() +
           std::to_string(std::stoul((*it)[3].str(), nullptr, 16)) + ")";
    last = it->position() + it->length();
  }
  s = out + s.substr(last);
  static const std::regex number(R"(\b([0-9][0-9a-f]*)h\b)");
  s = CanonNumbers(s, number, 16);
  if (s.rfind("sli ", 0) == 0) s.replace(0, 3, "sll");
  if (s == "rst 0" || s == "rst 8") s = "rst " + Hex(s.back() - '0');
  return s;
}

struct ToolRun {
  int status;
  std::string out;
};

ToolRun RunTool(const std::string& command) {
  ToolRun r{-1, {}};
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

// Lines "    4000:\tdd cb 85 46 \tbit 0,(ix-123)"; a length is the distance
// to the next line's address.
Listing ParseObjdump(const std::string& out) {
  static const std::regex line(R"(^\s*([0-9a-f]+):\t([0-9a-f ]+)\t(.*)$)");
  Listing l;
  std::istringstream in(out);
  std::string s;
  unsigned prev = 0;
  bool any = false;
  while (std::getline(in, s)) {
    std::smatch m;
    if (!std::regex_match(s, m, line)) continue;
    const auto addr = static_cast<unsigned>(std::stoul(m[1].str(), nullptr, 16));
    if (any) l[prev].length = addr - prev;
    l[addr].text = NormaliseObjdump(m[3].str());
    prev = addr;
    any = true;
  }
  return l;
}

// Lines "\tbit 0,(ix-07bh)\t\t;400c\tdd cb 85 46 \t. . . F ", with -a -t.
Listing ParseZ80dasm(const std::string& out) {
  static const std::regex line(R"(^\t(.*?)\t+;([0-9a-f]{4})\t((?:[0-9a-f]{2} )+)\t.*$)");
  Listing l;
  std::istringstream in(out);
  std::string s;
  while (std::getline(in, s)) {
    std::smatch m;
    if (!std::regex_match(s, m, line)) continue;
    std::string text = m[1].str();
    // Undocumented forms that z80dasm reads two ways are annotated; the
    // first reading is the instruction.
    const std::size_t amp = text.find(" & ");
    if (amp != std::string::npos) text.erase(amp);
    const std::size_t semi = text.find(';');
    if (semi != std::string::npos) text.erase(semi);
    const auto addr = static_cast<unsigned>(std::stoul(m[2].str(), nullptr, 16));
    l[addr] = {static_cast<unsigned>(m[3].length() / 3), NormaliseZ80dasm(text, addr)};
  }
  return l;
}

// A set of rows of one page on which Corvane and a tool differ on purpose.
struct Expected {
  const char* page;
  unsigned first, last, step;
  const char* why;
  bool covers(const Slot& s) const {
    return s.page == page && s.row >= first && s.row <= last && (s.row - first) % step == 0;
  }
};

class Reference : public ::testing::Test {
 protected:
  void SetUp() override {
    slots_ = BuildSlots();
    binary_ = dir_.file("pages.bin");
    WriteBytes(binary_, Image(slots_));
    ASSERT_TRUE(infile.open(binary_.c_str()));
    SetCodeBounds(kOrigin);
  }
  void TearDown() override { infile.close(); }

  // Compares every slot with the tool's listing; see the file comment.
  void Compare(const Listing& ref, const std::vector<Expected>& expected) {
    std::vector<int> used(expected.size(), 0);
    int checked = 0;
    for (const Slot& s : slots_) {
      char str[kDisassembleSize];
      const unsigned next = Disassemble(str, static_cast<std::uint16_t>(s.addr), false_);
      const Decoded ours{next - s.addr, NormaliseCorvane(str)};
      auto it = ref.find(s.addr);
      ASSERT_NE(it, ref.end()) << "no reference line at " << std::hex << s.addr;
      const Decoded& theirs = it->second;
      const bool same = (ours.text == "?" && theirs.text == "?") ||
                        (ours.text == theirs.text && ours.length == theirs.length);
      const Expected* why = nullptr;
      for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i].covers(s)) why = &expected[i], ++used[i];
      char where[32];
      std::snprintf(where, sizeof where, "%s %02X at %04X", s.page.c_str(), s.row, s.addr);
      if (!same && !why)
        ADD_FAILURE() << where << ": corvane \"" << str << "\" (" << ours.length << ") ["
                      << ours.text << "], reference [" << theirs.text << "] (" << theirs.length
                      << ")";
      if (same && why) ADD_FAILURE() << where << ": listed as different (" << why->why
                                     << ") but agrees: [" << ours.text << "]";
      ++checked;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_GT(used[i], 0) << "expected difference covers no slot: " << expected[i].why;
    EXPECT_EQ(checked, int(slots_.size()));
  }

  TempDir dir_;
  std::string binary_;
  std::vector<Slot> slots_;
};

// Differences by design, shared by both tools. A Z88 system call consumes
// its call code where a plain Z80 restart does not; the formatter leaves out
// ED 71h (OUT (C),0) and the undocumented DDh/FDh CBh forms that also copy
// the result into a register (every row whose low three bits are not 6).
const Expected kCommon[] = {
    {"mn",   0xDF, 0xE7, 8, "RST 18h and RST 20h read a Z88 call code"},
    {"call", 0x00, 0x00, 1, "RST 18h and RST 20h read a Z88 call code"},
    {"ed",   0x71, 0x71, 1, "OUT (C),0 is an unknown opcode"},
    {"ddcb", 0x00, 0xF8, 8, "indexed bit operation copied into B is an unknown opcode"},
    {"ddcb", 0x01, 0xF9, 8, "indexed bit operation copied into C is an unknown opcode"},
    {"ddcb", 0x02, 0xFA, 8, "indexed bit operation copied into D is an unknown opcode"},
    {"ddcb", 0x03, 0xFB, 8, "indexed bit operation copied into E is an unknown opcode"},
    {"ddcb", 0x04, 0xFC, 8, "indexed bit operation copied into H is an unknown opcode"},
    {"ddcb", 0x05, 0xFD, 8, "indexed bit operation copied into L is an unknown opcode"},
    {"ddcb", 0x07, 0xFF, 8, "indexed bit operation copied into A is an unknown opcode"},
    {"fdcb", 0x00, 0xF8, 8, "indexed bit operation copied into B is an unknown opcode"},
    {"fdcb", 0x01, 0xF9, 8, "indexed bit operation copied into C is an unknown opcode"},
    {"fdcb", 0x02, 0xFA, 8, "indexed bit operation copied into D is an unknown opcode"},
    {"fdcb", 0x03, 0xFB, 8, "indexed bit operation copied into E is an unknown opcode"},
    {"fdcb", 0x04, 0xFC, 8, "indexed bit operation copied into H is an unknown opcode"},
    {"fdcb", 0x05, 0xFD, 8, "indexed bit operation copied into L is an unknown opcode"},
    {"fdcb", 0x07, 0xFF, 8, "indexed bit operation copied into A is an unknown opcode"},
};

// z80dasm leaves out the second encodings of the HL loads and stores, which
// objdump and Corvane decode.
const Expected kZ80dasmOnly[] = {
    {"ed", 0x63, 0x6B, 8, "z80dasm has no LD (nn),HL as ED 63h nor LD HL,(nn) as ED 6Bh"},
};

TEST_F(Reference, AgreesWithObjdump) {
  const ToolRun r = RunTool("z80-unknown-coff-objdump -D -b binary -m z80 --adjust-vma=" +
                        std::to_string(kOrigin) + " " + binary_ + " 2>&1");
  ASSERT_EQ(r.status, 0) << "z80-unknown-coff-objdump failed or is missing (Debian package "
                            "binutils-z80):\n"
                         << r.out.substr(0, 500);
  const Listing ref = ParseObjdump(r.out);
  ASSERT_FALSE(ref.empty());
  Compare(ref, std::vector<Expected>(std::begin(kCommon), std::end(kCommon)));
}

TEST_F(Reference, AgreesWithZ80dasm) {
  const ToolRun r =
      RunTool("z80dasm -u -a -t -g " + std::to_string(kOrigin) + " " + binary_ + " 2>&1");
  ASSERT_EQ(r.status, 0) << "z80dasm failed or is missing (Debian package z80dasm):\n"
                         << r.out.substr(0, 500);
  const Listing ref = ParseZ80dasm(r.out);
  ASSERT_FALSE(ref.empty());
  std::vector<Expected> expected(std::begin(kCommon), std::end(kCommon));
  expected.insert(expected.end(), std::begin(kZ80dasmOnly), std::end(kZ80dasmOnly));
  Compare(ref, expected);
}

}  // namespace
