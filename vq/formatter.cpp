// The instruction formatter: picks the table row for the bytes at an address
// and fills the row's template with the instruction's operand.
//
// It only reads: the code through getbyte, the reference trees through find
// and the names (or the caller's answer whether an operand is a label).
// Recording references and include groups is the flow parser's work. The
// templates are spliced by hand: a generic formatter was most of the cost of
// a listing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "names/names.h"
#include "refs/refs.h"
#include "vq/vq.h"

namespace {

// "L_1234", a given name, "$1234", "+127", "-128"
constexpr int kOperandSize = kLabelNameSize;

std::uint16_t Next(std::uint16_t pc, int n) { return static_cast<std::uint16_t>(pc + n); }

// Row of a system call table for code c: the row whose code is c, or the
// fall-back when c is not on the table's step from its first code or lies
// beyond its last row.
const opcode* CallRow(const CallTable& table, unsigned c) {
  if (c < table.first || (c - table.first) % table.step != 0) return &table.fallback();
  const unsigned row = (c - table.first) / table.step;
  return row < unsigned(table.size - 1) ? &table.rows[row] : &table.fallback();
}

// CallRow of every code, for each table: one read instead of a division.
using CallRows = std::array<const opcode*, 256>;
CallRows RowsOf(const CallTable& table) {
  CallRows rows;
  for (unsigned c = 0; c < 256; ++c) rows[c] = CallRow(table, c);
  return rows;
}
const CallRows kFppRows = RowsOf(kFppCalls);
const CallRows kOs1Rows = RowsOf(kOs1Calls);
const CallRows kOs2Rows = RowsOf(kOs2Calls);
const CallRows kGnRows = RowsOf(kGnCalls);
const CallRows kDcRows = RowsOf(kDcCalls);

// First bytes that do not select their row on the main page: the prefixes
// and the two system call restarts.
constexpr std::array<bool, 256> kNotMain = [] {
  std::array<bool, 256> a{};
  a[0xCB] = a[0xED] = a[0xDD] = a[0xFD] = a[0xDF] = a[0xE7] = true;
  return a;
}();

// A row and the bytes that selected it: the operand bytes follow them (for
// DDh/FDh CBh the displacement, which precedes the row byte).
struct Pick {
  const opcode* row;
  unsigned length;
};

// The pages that the prefixes CBh, EDh, DDh and FDh select by the second
// byte, and the pages that DDh CBh and FDh CBh select by the fourth.
constexpr std::array<const opcode*, 256> kPrefixPage = [] {
  std::array<const opcode*, 256> a{};
  a[0xCB] = cb;
  a[0xED] = ed;
  a[0xDD] = dd;
  a[0xFD] = fd;
  return a;
}();
constexpr std::array<const opcode*, 256> kIndexBitPage = [] {
  std::array<const opcode*, 256> a{};
  a[0xDD] = ddcb;
  a[0xFD] = fdcb;
  return a;
}();

// The row of a system call restart (DFh or E7h); bytes are its bytes
// (getfour).
__attribute__((noinline)) Pick PickCallRow(std::uint32_t bytes) {
  const std::uint8_t first = bytes & 0xFF;
  const std::uint8_t second = bytes >> 8 & 0xFF;
  if (first == 0xDF) return {kFppRows[second], 2};  // RST 18h: floating-point call
  // E7h, RST 20h: operating-system call
  if (second != 0x06 && second != 0x09 && second != 0x0C) return {kOs1Rows[second], 2};
  const std::uint8_t c2 = bytes >> 16 & 0xFF;
  if (second == 0x06) return {kOs2Rows[c2], 3};
  if (second == 0x09) return {kGnRows[c2], 3};
  return {kDcRows[c2], 3};
}

// The row for the instruction of these bytes, picked here in line but for
// the system calls. For DDh/FDh CBh d op the row byte follows the
// displacement, which counts as the first operand byte.
inline Pick PickRow(std::uint32_t bytes) {
  const std::uint8_t first = bytes & 0xFF;
  if (__builtin_expect(!kNotMain[first], 1)) return {&mn[first], 1};
  if (const opcode* page = kPrefixPage[first]) {
    const std::uint8_t second = bytes >> 8 & 0xFF;
    const opcode* bitPage = kIndexBitPage[first];
    return {bitPage && second == 0xCB ? &bitPage[bytes >> 24] : &page[second], 2};
  }
  return PickCallRow(bytes);
}

// The row for the instruction at pc. pc is left at the first operand byte.
inline const opcode* SelectRow(std::uint16_t& pc) {
  const Pick pick = PickRow(getfour(pc));
  pc = Next(pc, static_cast<int>(pick.length));
  return pick.row;
}

// How each row of the main page with a word operand uses it: only the main
// page holds branches with an address, and CALL cc and JP cc share the
// mnemonic of their plain forms.
const std::array<RefUse, 256> kMainWordUse = [] {
  std::array<RefUse, 256> use{};
  for (int i = 0; i < 256; ++i) {
    if (mn[i].args != 2) continue;
    use[i] = std::strncmp(mn[i].name, "CALL", 4) == 0 ? RefUse::call
             : std::strncmp(mn[i].name, "JP", 2) == 0 ? RefUse::jump
                                                       : RefUse::data;
  }
  return use;
}();

// Writes the displacement d as "+0".."+127" or "-1".."-128".
char* PutDisplacement(char* out, std::uint8_t b) {
  int d = static_cast<std::int8_t>(b);
  *out++ = d < 0 ? '-' : '+';
  if (d < 0) d = -d;
  if (d >= 100) *out++ = static_cast<char>('0' + d / 100);
  if (d >= 10) *out++ = static_cast<char>('0' + d / 10 % 10);
  *out++ = static_cast<char>('0' + d % 10);
  return out;
}

// What fills a template's placeholders: "%s" takes text, "$%02X" the byte,
// "L_%04X" the name of the address.
// The text is copied whole, a fixed size that holds the longest operand.
constexpr std::size_t kOperandRoom = 48;
static_assert(kOperandRoom >= kOperandSize, "the room holds every operand");
struct Operand {
  char text[kOperandRoom];
  int length = 0;
  unsigned byte = 0;
  std::uint16_t address = 0;
};

// Splices the operand into the template; returns the end of the text. The
// templates are the tables' own; the longest filled text has 19 characters.
char* Splice(char* out, const char* t, const Operand& op) {
  for (; *t; ++t) {
    if (t[0] == 'L' && t[1] == '_' && t[2] == '%') {  // "L_%04X"
      out += LabelName(op.address, out);
      t += 5;
    } else if (t[0] != '%') {
      *out++ = *t;
    } else if (t[1] == 's') {
      std::memcpy(out, op.text, static_cast<std::size_t>(op.length));
      out += op.length;
      t += 1;
    } else {  // "%02X"
      out = PutHex2(out, op.byte);
      t += 3;
    }
  }
  return out;
}

// Where the one placeholder of a template stands: the text before it, the
// placeholder itself ("%s", "%02X" or, with the name's "L_", "L_%04X") and
// the text after it. Found once per row and kept, with the text padded to a
// fixed size, in a cache keyed by the row's address: a line is then two
// fixed-size copies and the operand. The rows of all tables together are
// fewer than the cache's slots and lie side by side, so they seldom share
// one (keyed by the template's address, short templates did, and a third of
// the lookups missed).
constexpr std::size_t kPiece = 24;  // longer than any template
constexpr std::size_t kLayoutSlots = 4096;
struct Layout {
  const opcode* row = nullptr;
  std::uint8_t before = 0;
  std::uint8_t hole = 0;
  std::uint8_t length = 0;
  char text[2 * kPiece] = {};
};

Layout gLayouts[kLayoutSlots];

// Finds the layout of row's template and keeps it in l.
__attribute__((noinline)) const Layout* FillLayout(Layout& l, const opcode& row) {
  const char* const name = row.name;
  const std::size_t length = std::strlen(name);
  if (length > kPiece) return nullptr;
  const char* p = std::strchr(name, '%');
  std::size_t before = p ? static_cast<std::size_t>(p - name) : length;
  std::size_t hole = 0;
  if (p) {
    hole = p[1] == 's' ? 2 : 4;
    if (before >= 2 && p[-2] == 'L' && p[-1] == '_') {
      before -= 2;
      hole += 2;
    }
  }
  l = Layout{};
  l.row = &row;
  l.before = static_cast<std::uint8_t>(before);
  l.hole = static_cast<std::uint8_t>(hole);
  l.length = static_cast<std::uint8_t>(length);
  std::memcpy(l.text, name, length);
  return &l;
}

// Null for a template too long to pad (there is none in the tables).
inline const Layout* LayoutOf(const opcode& row) {
  Layout& l = gLayouts[reinterpret_cast<std::uintptr_t>(&row) / sizeof(opcode) % kLayoutSlots];
  if (l.row == &row) return &l;
  return FillLayout(l, row);
}

// A template with at most one placeholder, filled from op. out has room for
// kPiece characters behind the filled text (kRenderSize allows for it).
char* SpliceOne(char* out, const opcode& row, const Operand& op) {
  const Layout* l = LayoutOf(row);
  if (!l) return Splice(out, row.name, op);
  const int args = row.args;
  char* const start = out;
  std::memcpy(out, l->text, kPiece);
  if (!l->hole) return start + l->length;
  out += l->before;
  if (args == -1) {
    out += LabelName(op.address, out);
  } else if (args == 1) {
    out = PutHex2(out, op.byte);
  } else {
    std::memcpy(out, op.text, kOperandRoom);
    out += op.length;
  }
  const std::size_t rest = l->before + l->hole;
  std::memcpy(out, l->text + rest, kPiece);
  return out + (l->length - rest);
}

// A 16-bit operand: its label name or "$" and four digits.
void WordText(Operand& op, std::uint16_t w, OperandIsLabel isLabel, std::int32_t& label) {
  if (isLabel(w)) {
    op.length = LabelName(w, op.text);
    label = w;
  } else {
    op.text[0] = '$';
    op.length = static_cast<int>(PutHex4(op.text + 1, w) - op.text);
  }
}

// The text of every displacement, four characters of room each, and its
// length.
struct Displacement {
  char text[4];
  int length;
};
const std::array<Displacement, 256> kDisplacements = [] {
  std::array<Displacement, 256> all{};
  for (int b = 0; b < 256; ++b)
    all[b].length = static_cast<int>(PutDisplacement(all[b].text, static_cast<std::uint8_t>(b)) - all[b].text);
  return all;
}();

void DisplacementText(Operand& op, std::uint8_t b) {
  std::memcpy(op.text, kDisplacements[b].text, 4);
  op.length = kDisplacements[b].length;
}

// Fills row's template from the operand bytes at pc into out; returns the
// address behind them.
std::uint16_t Fill(char*& out, const opcode& row, std::uint16_t pc, OperandIsLabel isLabel,
                   std::int32_t& label) {
  Operand op;
  auto byte = [pc](int i) { return getbyte(Next(pc, i)); };
  std::uint16_t next = pc;
  switch (row.args) {
    case 1:
      op.byte = byte(0);
      next = Next(pc, 1);
      break;
    case 2:
      WordText(op, getword(pc), isLabel, label);
      next = Next(pc, 2);
      break;
    case -1:  // relative to the next instruction
      op.address = Next(pc, 1 + static_cast<std::int8_t>(byte(0)));
      label = op.address;
      next = Next(pc, 1);
      break;
    case -2:  // displacement, then the row byte already used
      DisplacementText(op, byte(0));
      next = Next(pc, 2);
      break;
    case -3:
      DisplacementText(op, byte(0));
      op.byte = byte(1);
      next = Next(pc, 2);
      break;
    case -4:
      DisplacementText(op, byte(0));
      next = Next(pc, 1);
      break;
    default:  // 0: the text is complete
      break;
  }
  // Only -3 has two placeholders.
  out = row.args == -3 ? Splice(out, row.name, op) : SpliceOne(out, row, op);
  return next;
}

}  // namespace

const opcode& InstructionRow(std::uint16_t pc) { return *SelectRow(pc); }

bool ReferencedOperand(std::uint16_t w) {
  if (HasName(w) || find(gLabelRef, &w, CmpAddrRef2) != nullptr) return true;
  const auto* d = static_cast<const Data*>(find(gDataRef, &w, CmpDataRef2));
  return d && d->referenced == true_;
}

namespace {

// RenderInstruction for a row with operands, or one whose template has no
// layout; pc addresses the first operand byte.
__attribute__((noinline)) InstructionText RenderOperands(char* str, const opcode* row, std::uint16_t pc,
                                                         OperandIsLabel isLabel) {
  InstructionText text;
  text.row = row;
  char* out = str;
  text.next = Fill(out, *row, pc, isLabel, text.label);
  *out = '\0';
  text.length = static_cast<int>(out - str);
  return text;
}

}  // namespace

InstructionText RenderInstruction(char* str, std::uint16_t pc, OperandIsLabel isLabel) {
  const Pick pick = PickRow(getfour(pc));
  const std::uint16_t next = Next(pc, static_cast<int>(pick.length));
  if (pick.row->args == 0) {  // most instructions: the template is the text
    if (const Layout* l = LayoutOf(*pick.row)) {
      std::memcpy(str, l->text, kPiece);
      str[l->length] = '\0';
      InstructionText text;
      text.next = next;
      text.length = l->length;
      text.row = pick.row;
      return text;
    }
  }
  return RenderOperands(str, pick.row, next, isLabel);
}

std::uint16_t Disassemble(char* str, std::uint16_t pc, truefalse dispaddr) {
  // Rendered aside: the renderer may write past the text, into room that
  // str does not have.
  char text[kRenderSize];
  const InstructionText r = RenderInstruction(text, pc, ReferencedOperand);
  if (dispaddr == true_) {
    str = PutHex4(str, pc);
    *str++ = '\t';
  }
  std::memcpy(str, text, static_cast<std::size_t>(r.length) + 1);
  return r.next;
}

InstructionRef ReferenceOf(std::uint16_t pc) {
  InstructionRef ref;
  const std::uint32_t bytes = getfour(pc);
  const Pick pick = PickRow(bytes);
  const opcode* row = pick.row;
  pc = Next(pc, static_cast<int>(pick.length));
  switch (row->args) {
    case 1:
    case -4:
      ref.next = Next(pc, 1);
      break;
    case 2: {
      ref.next = Next(pc, 2);
      // Within the four bytes read, but for a word behind three row bytes.
      ref.target = pick.length <= 2 ? static_cast<std::uint16_t>(bytes >> (8 * pick.length)) : getword(pc);
      const bool main = row >= mn && row < mn + 256;
      ref.use = main ? kMainWordUse[static_cast<std::size_t>(row - mn)] : RefUse::data;
      break;
    }
    case -1:
      ref.next = Next(pc, 1);
      ref.target = Next(pc, 1 + static_cast<std::int8_t>(bytes >> (8 * pick.length) & 0xFF));
      ref.use = RefUse::jump;
      break;
    case -2:
    case -3:
      ref.next = Next(pc, 2);
      break;
    default:
      ref.next = pc;
      break;
  }
  return ref;
}
