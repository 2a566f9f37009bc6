// The instruction tables' layout rules and the formatter's cases. Whether
// the Z80 rows decode what they should is checked against independent
// disassemblers in test_vq_reference.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "main/lifecycle.h"
#include "refs/refs.h"
#include "support/e2e.h"
#include "vq/vq.h"

namespace {

// Ties a 256-row page to the number of its rows that decode to something. rows is a reference, not
// a copy, because IsPrefix tells pages apart by address.
struct PageCase {
  const char* name;
  const Page& rows;
  int defined;  // rows that are not "unknown opcode"
};

// The mn count is 256 less the four prefix rows, which are skipped before counting. The ddcb and
// fdcb pages define one row in eight: 06h, 46h and FEh have a text, 00h is unknown.
const PageCase kPages[] = {
    {"mn", mn, 252}, {"cb", cb, 256},   {"ed", ed, 59},     {"dd", dd, 85},
    {"fd", fd, 85},  {"ddcb", ddcb, 32}, {"fdcb", fdcb, 32},
};

// Holds for the mn page alone. dd[0xCB] is an ordinary "unknown opcode" row, so testing the row
// number without the page would wrongly expect an empty name there.
bool IsPrefix(const PageCase& p, int row) {
  return &p.rows == &mn && (row == 0xCB || row == 0xDD || row == 0xED || row == 0xFD);
}

// The placeholders a row's text must hold for its operand kind, in order.
std::string Placeholders(Operand kind) {
  // index and indexBit share a case because the bit number is literal text in the row, as in "BIT
  // 0,(IX%s)", and just the displacement is filled in. A value outside the enumerators falls
  // through to "bad kind", which no row's placeholders can equal, so the comparison fails.
  switch (kind) {
    case Operand::none: return "";
    case Operand::byte: return "$%02X";
    case Operand::word: return "%s";
    case Operand::relative: return "L_%04X";
    case Operand::indexBit:
    case Operand::index: return "%s";
    case Operand::indexByte: return "%s$%02X";
  }
  return "bad kind";
}

// Strips a row's text down to its placeholders, joined in order: "LD     (IX%s),$%02X" gives
// "%s$%02X", ready to compare with Placeholders.
std::string PlaceholdersIn(const char* text) {
  // The leading $ and L_ belong to the match, so a row that lacks them gives a different string
  // from the one its operand kind demands.
  static const std::regex ph(R"(\$?%0[24]X|%s|L_%04X)");
  // The iterator keeps references into s, so the text needs a named string that outlives the loop.
  std::string s = text, out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), ph); it != std::sregex_iterator(); ++it)
    out += it->str();
  return out;
}

// Sorts the rows of a page into three groups: prefixes with an empty name, unknown rows with one
// fixed text, and defined rows that must meet the layout, placeholder and hole rules. The last
// group is counted.
TEST(Tables, Z80RowsFollowTheLayoutRules) {
  // Mnemonic, then either nothing or blanks up to column 7 and the operands.
  static const std::regex layout(R"([A-Z]+|[A-Z]{2,6} {1,5}[^ ]+)");
  for (const PageCase& p : kPages) {
    int defined = 0;
    for (int i = 0; i < 256; ++i) {
      const opcode& r = p.rows[i];
      SCOPED_TRACE(std::string(p.name) + " row " + std::to_string(i));
      EXPECT_EQ(r.includefile, files::none);
      // Prefix rows have to leave here, since their empty name would trip the size assertion below
      // and end the test.
      if (IsPrefix(p, i)) {
        EXPECT_STREQ(r.name, "");
        continue;
      }
      ASSERT_GT(r.size, 0);
      // size is the text length without the terminator, stored in the row, so it has to be kept in
      // step whenever a name is edited.
      EXPECT_EQ(r.size, std::strlen(r.name));
      // Unknown rows skip the rest: their lower-case text does not fit the layout pattern, and
      // they must stay out of the count.
      if (r.unknown) {
        EXPECT_STREQ(r.name, "unknown opcode");
        EXPECT_EQ(r.operand, Operand::none);
        EXPECT_TRUE(r.asBytes);
        continue;
      }
      ++defined;
      EXPECT_TRUE(std::regex_match(r.name, layout)) << '"' << r.name << '"';
      // The pattern accepts one to five blanks after any mnemonic; this pins the sum. "JP" takes
      // five and "CALL" three, so the operands start at offset 7 both times. A text without a
      // blank, such as "LDIR", has no operands to align.
      const char* blank = std::strchr(r.name, ' ');
      if (blank) {
        EXPECT_EQ(std::size_t(blank - r.name) + std::strspn(blank, " "), 7u) << '"' << r.name << '"';
      }
      EXPECT_EQ(PlaceholdersIn(r.name), Placeholders(r.operand)) << '"' << r.name << '"';
      // hole is the offset of the first placeholder, or size when there is none: 4 for "LDIR". For
      // relative rows it points at the L of "L_%04X", so "DJNZ   L_%04X" has 7, not 9. A $ before
      // the placeholder is not included: "SBC    A,$%02X" has 10, the offset of the %.
      EXPECT_EQ(r.hole, std::string(r.name).find(r.operand == Operand::relative ? "L_%" : "%") == std::string::npos
                            ? r.size
                            : std::string(r.name).find(r.operand == Operand::relative ? "L_%" : "%"));
      // Word and index rows both list just "%s", so the placeholder comparison cannot tell them
      // apart. This catches a word row that is marked with an index kind.
      if (r.operand == Operand::index || r.operand == Operand::indexByte || r.operand == Operand::indexBit) {
        EXPECT_TRUE(std::strstr(r.name, "(IX%s)") || std::strstr(r.name, "(IY%s)")) << r.name;
      }
    }
    EXPECT_EQ(defined, p.defined) << p.name;
  }
}

// Replaces every "IX" by "IY".
std::string ToIY(const char* text) {
  std::string s = text;
  // The search resumes at the spot just changed, which now reads "IY" and cannot match again, so
  // the loop moves forward and ends.
  for (std::size_t at = s.find("IX"); at != std::string::npos; at = s.find("IX", at)) s[at + 1] = 'Y';
  return s;
}

// Whoever changes a row on an IX page must make the same change on the IY page: text, operand
// kind, length, flow and both flags are compared row by row.
TEST(Tables, IYPagesAreTheIXPagesWithIY) {
  const std::pair<const Page*, const Page*> pairs[] = {{&dd, &fd}, {&ddcb, &fdcb}};
  for (auto [ix, iy] : pairs)
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      const opcode& x = (*ix)[i];
      const opcode& y = (*iy)[i];
      // ToIY returns a std::string, so this compares characters, not the addresses of the two
      // names.
      EXPECT_EQ(ToIY(x.name), y.name);
      EXPECT_EQ(x.operand, y.operand);
      EXPECT_EQ(x.length, y.length);
      EXPECT_EQ(x.flow, y.flow);
      EXPECT_EQ(x.unknown, y.unknown);
      EXPECT_EQ(x.undocumented, y.undocumented);
      EXPECT_EQ(std::strstr(y.name, "IX"), nullptr);
    }
}

// Pins single rows by value, picked where a table is easy to get wrong: dd[0x64] turns H into IXH
// while dd[0x66] keeps H because its other operand is (IX%s), and dd[0xE9] takes no displacement.
TEST(Tables, EdgeRows) {
  struct Case {
    const opcode* row;
    const char* text;
    Operand operand;
    // Counts the prefix bytes too. ddcb[0x36] has 4, for DD, CB, the displacement and the row
    // byte; an unknown row on that page has 2, so a walk steps over just the two prefixes.
    int length;
    Flow flow;
    // True where control may also go on to the next instruction, as for DJNZ, CALL Z and RET Z. It
    // is separate from flow, which is the same for RET Z as for a plain return.
    bool conditional;
  };
  const Case cases[] = {
      {&mn[0x76], "HALT", Operand::none, 1, Flow::next, false},
      {&mn[0x08], "EX     AF,AF'", Operand::none, 1, Flow::next, false},
      {&mn[0xC7], "RST    0", Operand::none, 1, Flow::call, false},
      {&mn[0xFF], "RST    $38", Operand::none, 1, Flow::call, false},
      {&mn[0x10], "DJNZ   L_%04X", Operand::relative, 2, Flow::jump, true},
      {&mn[0x18], "JR     L_%04X", Operand::relative, 2, Flow::jump, false},
      {&mn[0xC3], "JP     %s", Operand::word, 3, Flow::jump, false},
      {&mn[0xE9], "JP     (HL)", Operand::none, 1, Flow::jump, false},
      {&mn[0xCC], "CALL   Z,%s", Operand::word, 3, Flow::call, true},
      {&mn[0xC8], "RET    Z", Operand::none, 1, Flow::ret, true},
      {&mn[0x9E], "SBC    A,(HL)", Operand::none, 1, Flow::next, false},
      {&mn[0x96], "SUB    (HL)", Operand::none, 1, Flow::next, false},
      {&mn[0xDE], "SBC    A,$%02X", Operand::byte, 2, Flow::next, false},
      {&mn[0xF1], "POP    AF", Operand::none, 1, Flow::next, false},
      {&cb[0x30], "SLL    B", Operand::none, 2, Flow::next, false},
      {&cb[0xFF], "SET    7,A", Operand::none, 2, Flow::next, false},
      {&ddcb[0x36], "SLL    (IX%s)", Operand::indexBit, 4, Flow::next, false},
      {&ddcb[0x00], "unknown opcode", Operand::none, 2, Flow::next, false},
      {&ed[0x63], "LD     (%s),HL", Operand::word, 4, Flow::next, false},
      {&ed[0x6B], "LD     HL,(%s)", Operand::word, 4, Flow::next, false},
      {&ed[0x71], "unknown opcode", Operand::none, 2, Flow::next, false},
      {&ed[0x70], "IN     F,(C)", Operand::none, 2, Flow::next, false},
      {&ed[0x73], "LD     (%s),SP", Operand::word, 4, Flow::next, false},
      {&ed[0x4D], "RETI", Operand::none, 2, Flow::ret, false},
      {&dd[0x76], "unknown opcode", Operand::none, 2, Flow::next, false},
      {&dd[0xCB], "unknown opcode", Operand::none, 2, Flow::next, false},
      {&dd[0x36], "LD     (IX%s),$%02X", Operand::indexByte, 4, Flow::next, false},
      {&dd[0x64], "LD     IXH,IXH", Operand::none, 2, Flow::next, false},
      {&dd[0x66], "LD     H,(IX%s)", Operand::index, 3, Flow::next, false},
      {&dd[0xE9], "JP     (IX)", Operand::none, 2, Flow::jump, false},
      {&fd[0x26], "LD     IYH,$%02X", Operand::byte, 3, Flow::next, false},
      {&fd[0xBD], "CP     IYL", Operand::none, 2, Flow::next, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(c.row->name, c.text);
    EXPECT_EQ(c.row->operand, c.operand);
    EXPECT_EQ(c.row->length, c.length);
    EXPECT_EQ(c.row->flow, c.flow);
    EXPECT_EQ(c.row->conditional, c.conditional);
  }
  // The rows that refer to data, that are undocumented and that a source
  // keeps as bytes, among the rows above and a few more.
  EXPECT_TRUE(mn[0x21].data && ed[0x63].data && dd[0x2A].data);
  // Jump and call targets are code addresses and 3Eh loads a plain byte, so none of them counts as
  // a reference to data.
  EXPECT_FALSE(mn[0xC3].data || mn[0xCD].data || mn[0x3E].data);
  EXPECT_TRUE(cb[0x30].undocumented && ed[0x70].undocumented && dd[0x64].undocumented &&
              fd[0x2E].undocumented && ddcb[0x36].undocumented);
  EXPECT_FALSE(cb[0x28].undocumented || dd[0x66].undocumented || ddcb[0x2E].undocumented);
  // LD (nn),HL and LD HL,(nn) also exist as 22h and 2Ah on the main page, so their text does not
  // tell which encoding was read. These rows are therefore kept as bytes though they are not
  // unknown.
  EXPECT_TRUE(ed[0x63].asBytes && ed[0x6B].asBytes && !ed[0x63].unknown);
  // The counterparts: ED 43 stores BC and has no main-page twin, and 22h is itself the short form.
  EXPECT_FALSE(ed[0x43].asBytes || mn[0x22].asBytes);
}

// Describes a table whose rows stand for codes first, first + step and so on, with one extra row
// at the end for codes that have no row.
struct CallTableCase {
  const CallTable& table;
  const char* prefix;    // of every row but the fall-back
  const char* fallback;  // the fall-back row's text
  unsigned last;         // code of the last row before the fall-back
};

// The last codes follow from the row counts. kOs2Calls starts at CAh and steps by 2, so its row 26
// is CAh + 34h = FEh; kOs1Calls starts at 21h and steps by 3, so its row 36 is 21h + 6Ch = 8Dh.
const CallTableCase kCallTables[] = {
    {kOs1Calls, "CALL_OZ(OS_", "CALL_OZ(UNKNOWN)", 0x8D}, {kOs2Calls, "CALL_OZ(OS_", "CALL_OZ(UNKNOWN)", 0xFE},
    {kGnCalls, "CALL_OZ(GN_", "CALL_OZ(UNKNOWN)", 0x78},  {kDcCalls, "CALL_OZ(DC_", "CALL_OZ(UNKNOWN)", 0x24},
    {kFppCalls, "FPP(FP_", "FPP(UNKNOWN)", 0xA2},
};

TEST(Tables, CallTablesEndInTheirFallBack) {
  // Shared by the five tables, so a name that appears in two different tables is caught as well as
  // one repeated within a table.
  std::set<std::string> names;
  for (const CallTableCase& c : kCallTables) {
    const CallTable& t = c.table;
    // The fall-back sits at size - 1, which makes size - 2 the index of the last row with a code
    // of its own.
    EXPECT_EQ(t.first + t.step * (t.size - 2), c.last) << c.prefix;
    const opcode& last = t.rows[t.size - 1];
    // Compares addresses: fallback() must return the table's own last row, not an equal copy.
    EXPECT_EQ(&t.fallback(), &last);
    EXPECT_STREQ(last.name, c.fallback);
    EXPECT_EQ(last.includefile, files::none);
    EXPECT_TRUE(last.asBytes);
    for (int i = 0; i < t.size; ++i) {
      const opcode& r = t.rows[i];
      SCOPED_TRACE(r.name);
      EXPECT_EQ(r.operand, Operand::none);
      // Holds for the fall-back too. A call without a name is marked by asBytes, while unknown is
      // left to the "unknown opcode" rows of the instruction pages.
      EXPECT_FALSE(r.unknown);
      EXPECT_EQ(std::strchr(r.name, '%'), nullptr);
      EXPECT_EQ(r.name[std::strlen(r.name) - 1], ')');
      // The fall-back stops here: it belongs to no include group, and "CALL_OZ(UNKNOWN)" ends four
      // of the tables, so the uniqueness check would reject it.
      if (i == t.size - 1) continue;
      EXPECT_FALSE(r.asBytes);
      const std::string text = r.name;
      // The two BYE calls do not come back to the caller, so their flow is stop; the other named
      // calls return and count as call.
      EXPECT_EQ(r.flow, text == "CALL_OZ(OS_BYE)" || text == "CALL_OZ(DC_BYE)" ? Flow::stop : Flow::call);
      EXPECT_EQ(std::strncmp(r.name, c.prefix, std::strlen(c.prefix)), 0);
      EXPECT_TRUE(names.insert(r.name).second) << "twice";
      EXPECT_NE(r.includefile, files::none);
      EXPECT_NE(r.includefile, files::intrrupt);
      if (&t == &kFppCalls) {
        EXPECT_EQ(r.includefile, files::floatp);
      }
    }
  }
}

// A row's index is (code - first) / step. OS_SI has code 8Dh, so (8Dh - 21h) / 3 = 36. Inserting
// or removing a row shifts the ones after it, and this test shows that.
TEST(Tables, CallRowsByCode) {
  struct Case {
    const opcode* row;
    const char* text;
    files group;
  };
  const Case cases[] = {
      {&kOs1Calls.rows[0], "CALL_OZ(OS_BYE)", files::director},
      {&kOs1Calls.rows[25], "CALL_OZ(OS_SR)", files::saverestore},
      {&kOs1Calls.rows[36], "CALL_OZ(OS_SI)", files::serinterface},
      {&kOs2Calls.rows[0], "CALL_OZ(OS_WTB)", files::tokens},
      {&kOs2Calls.rows[22], "CALL_OZ(OS_EXIT)", files::director},
      {&kOs2Calls.rows[26], "CALL_OZ(OS_DOM)", files::director},
      {&kOs2Calls.rows[27], "CALL_OZ(UNKNOWN)", files::none},
      {&kGnCalls.rows[0], "CALL_OZ(GN_GDT)", files::time},
      {&kGnCalls.rows[21], "CALL_OZ(GN_CLS)", files::chars},
      {&kGnCalls.rows[57], "CALL_OZ(GN_D24)", files::integer},
      {&kDcCalls.rows[1], "CALL_OZ(DC_BYE)", files::director},
      {&kDcCalls.rows[15], "CALL_OZ(DC_SCN)", files::director},
      {&kFppCalls.rows[0], "FPP(FP_AND)", files::floatp},
      {&kFppCalls.rows[43], "FPP(FP_BAS)", files::floatp},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.row->name, c.text);
    EXPECT_EQ(c.row->includefile, c.group) << c.text;
  }
}

TEST(Tables, IncludeGroups) {
  const char* const texts[] = {"none",    "stdio",  "fileio",   "director", "memory", "dor",
                               "syspar",  "saverst", "fpp",     "integer",  "serintfc",
                               "screen",  "time",   "char",     "error",    "map",    "alarm",
                               "filter",  "tokens", "misc",     "interrpt"};
  // Keeps the loop below within texts: changing the number of groups without changing this list
  // stops the build.
  static_assert(sizeof texts / sizeof *texts == kIncludeGroups);
  for (int g = 0; g < kIncludeGroups; ++g) {
    EXPECT_STREQ(gIncludeFiles[g], texts[g]);
    // No group may be marked yet, so a test that marks one has to clear it again.
    EXPECT_EQ(gIncludeList[g], false_);
  }
  // The enumerators index gIncludeFiles, and several are spelled differently from their text:
  // saverestore is 7, where the text is "saverst". Reordering either side alone would pair a call
  // with the wrong group.
  EXPECT_EQ(int(files::saverestore), 7);
  EXPECT_EQ(int(files::floatp), 8);
  EXPECT_EQ(int(files::serinterface), 10);
  EXPECT_EQ(int(files::chars), 13);
  EXPECT_EQ(int(files::intrrupt), 20);
}

// The formatter over a small code image and reference trees of its own.
class Formatter : public ::testing::Test {
 protected:
  // infile and the two trees are globals that outlive the fixture, so they are emptied here for
  // the next test. This runs before dir_ is destroyed, so code.bin is closed by then.
  void TearDown() override {
    infile.close();
    deleteall(&gLabelRef, DelLabel);
    deleteall(&gDataRef, DelAddr);
  }
  // May be called repeatedly within a test: it closes the image, overwrites the same code.bin and
  // opens it again. A failed open returns from Load alone, not from the calling test.
  void Load(std::uint16_t origin, const std::vector<unsigned char>& bytes) {
    infile.close();
    WriteBytes(dir_.file("code.bin"), bytes);
    ASSERT_TRUE(infile.open(dir_.file("code.bin").c_str()));
    SetCodeBounds(origin);
  }
  // The tree takes over the new node, and deleteall with DelLabel frees it.
  static void AddLabel(std::uint16_t addr) {
    insert(&gLabelRef, new Label{addr, true_, true_}, CmpAddrRef);
  }
  // With referenced false_ the formatter still prints the address as a number; with true_ it
  // prints a label.
  static void AddData(std::uint16_t addr, truefalse referenced) {
    insert(&gDataRef, new Data{addr, referenced, true_}, CmpDataRef);
  }
  TempDir dir_;
};

// How a case seeds the trees: kCode adds a Label, kDataOnce a Data not yet referenced, kDataTwice
// a referenced one, and kCodeAndDataOnce a Label and an unreferenced Data at the same address.
enum Ref { kNoRef, kCode, kDataOnce, kDataTwice, kCodeAndDataOnce };

struct Case {
  std::uint16_t pc;
  std::vector<unsigned char> bytes;  // loaded at pc
  Ref ref;                           // a reference at refAddr
  std::uint16_t refAddr;
  const char* text;
  // The address after the instruction, in 16 bits: two bytes at FFFEh lead to 0000h.
  std::uint16_t next;
};

TEST_F(Formatter, RendersAndMeasures) {
  // Relative targets are pc + 2 plus the signed byte: at 4000h, 7Fh gives 4081h and 80h gives
  // 3F82h. They print as labels without any reference. Words are stored low byte first and need a
  // reference at exactly that address. After E7h, a byte of 06h, 09h or 0Ch selects another table
  // and the code follows: E7 06 F6 is row (F6h - CAh) / 2 = 22, OS_EXIT. A code between two steps,
  // such as 22h after 21h, gets the fall-back.
  const Case cases[] = {
      // Words: code reference wins; data reference only once referenced.
      {0x4000, {0xC3, 0x00, 0xC0}, kCode, 0xC000, "JP     L_C000", 0x4003},
      {0x4000, {0xC3, 0x00, 0xC0}, kNoRef, 0, "JP     $C000", 0x4003},
      {0x4000, {0xC3, 0x00, 0xC0}, kCode, 0xC001, "JP     $C000", 0x4003},
      {0x4000, {0x3A, 0x00, 0x80}, kDataOnce, 0x8000, "LD     A,($8000)", 0x4003},
      {0x4000, {0x3A, 0x00, 0x80}, kDataTwice, 0x8000, "LD     A,(L_8000)", 0x4003},
      {0x4000, {0x3A, 0x00, 0x80}, kCode, 0x8000, "LD     A,(L_8000)", 0x4003},
      {0x4000, {0x3A, 0x00, 0x80}, kCodeAndDataOnce, 0x8000, "LD     A,(L_8000)", 0x4003},
      {0x4000, {0xED, 0x4B, 0x34, 0x12}, kDataTwice, 0x1234, "LD     BC,(L_1234)", 0x4004},
      {0x4000, {0xFD, 0x21, 0x34, 0x12}, kNoRef, 0, "LD     IY,$1234", 0x4004},
      {0x4000, {0xDD, 0x22, 0x00, 0x00}, kCode, 0x0000, "LD     (L_0000),IX", 0x4004},
      // Relative targets, wrapping both ways.
      {0x4000, {0x18, 0xFE}, kNoRef, 0, "JR     L_4000", 0x4002},
      {0x4000, {0x10, 0x7F}, kNoRef, 0, "DJNZ   L_4081", 0x4002},
      {0x4000, {0x38, 0x80}, kNoRef, 0, "JR     C,L_3F82", 0x4002},
      {0xFFFE, {0x18, 0x00}, kNoRef, 0, "JR     L_0000", 0x0000},
      {0xFFFE, {0x20, 0x05}, kNoRef, 0, "JR     NZ,L_0005", 0x0000},
      {0x0000, {0x18, 0xFD}, kNoRef, 0, "JR     L_FFFF", 0x0002},
      // Bytes and words read across FFFFh.
      {0xFFFF, {0x3E}, kNoRef, 0, "LD     A,$FF", 0x0001},
      {0xFFFE, {0x01, 0x34}, kNoRef, 0, "LD     BC,$FF34", 0x0001},
      // Index displacements from -128 to +127.
      {0x4000, {0xDD, 0x7E, 0x00}, kNoRef, 0, "LD     A,(IX+0)", 0x4003},
      {0x4000, {0xFD, 0x34, 0x7F}, kNoRef, 0, "INC    (IY+127)", 0x4003},
      {0x4000, {0xDD, 0x86, 0xFF}, kNoRef, 0, "ADD    A,(IX-1)", 0x4003},
      {0x4000, {0xDD, 0x36, 0x80, 0xFF}, kNoRef, 0, "LD     (IX-128),$FF", 0x4004},
      {0x4000, {0xFD, 0x36, 0x05, 0x00}, kNoRef, 0, "LD     (IY+5),$00", 0x4004},
      {0x4000, {0xFD, 0x26, 0xAB}, kNoRef, 0, "LD     IYH,$AB", 0x4003},
      {0x4000, {0xDD, 0x24}, kNoRef, 0, "INC    IXH", 0x4002},
      // DD/FD CB forms and their unknown rows.
      {0x4000, {0xDD, 0xCB, 0x05, 0x06}, kNoRef, 0, "RLC    (IX+5)", 0x4004},
      {0x4000, {0xFD, 0xCB, 0xFB, 0x46}, kNoRef, 0, "BIT    0,(IY-5)", 0x4004},
      {0x4000, {0xDD, 0xCB, 0x80, 0xFE}, kNoRef, 0, "SET    7,(IX-128)", 0x4004},
      {0x4000, {0xDD, 0xCB, 0x05, 0x00}, kNoRef, 0, "unknown opcode", 0x4002},
      {0xFFFE, {0xFD, 0xCB}, kNoRef, 0, "unknown opcode", 0x0000},  // row byte FFh beyond code
      // Holes.
      {0x4000, {0xED, 0x71}, kNoRef, 0, "unknown opcode", 0x4002},
      {0x4000, {0xDD, 0xDD}, kNoRef, 0, "unknown opcode", 0x4002},
      {0x4000, {0xFD, 0x00}, kNoRef, 0, "unknown opcode", 0x4002},
      // CB and ED pages.
      {0x4000, {0xCB, 0x36}, kNoRef, 0, "SLL    (HL)", 0x4002},
      {0x4000, {0xED, 0xB0}, kNoRef, 0, "LDIR", 0x4002},
      // The second encodings of the HL loads and stores.
      {0x4000, {0xED, 0x63, 0x34, 0x12}, kNoRef, 0, "LD     ($1234),HL", 0x4004},
      {0x4000, {0xED, 0x6B, 0x34, 0x12}, kDataTwice, 0x1234, "LD     HL,(L_1234)", 0x4004},
      // System calls: row selection with odd and out-of-range codes.
      {0x4000, {0xE7, 0x21}, kNoRef, 0, "CALL_OZ(OS_BYE)", 0x4002},
      {0x4000, {0xE7, 0x8D}, kNoRef, 0, "CALL_OZ(OS_SI)", 0x4002},
      {0x4000, {0xE7, 0x22}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4002},
      {0x4000, {0xE7, 0x90}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4002},
      {0x4000, {0xE7, 0x1E}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4002},
      {0x4000, {0xE7, 0x06, 0xF6}, kNoRef, 0, "CALL_OZ(OS_EXIT)", 0x4003},
      {0x4000, {0xE7, 0x06, 0xCA}, kNoRef, 0, "CALL_OZ(OS_WTB)", 0x4003},
      {0x4000, {0xE7, 0x06, 0xFE}, kNoRef, 0, "CALL_OZ(OS_DOM)", 0x4003},
      {0x4000, {0xE7, 0x06, 0xCB}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4003},
      {0x4000, {0xE7, 0x06, 0x10}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4003},
      {0x4000, {0xE7, 0x09, 0x06}, kNoRef, 0, "CALL_OZ(GN_GDT)", 0x4003},
      {0x4000, {0xE7, 0x09, 0x78}, kNoRef, 0, "CALL_OZ(GN_D24)", 0x4003},
      {0x4000, {0xE7, 0x09, 0x7A}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4003},
      {0x4000, {0xE7, 0x09, 0x04}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4003},
      {0x4000, {0xE7, 0x0C, 0x08}, kNoRef, 0, "CALL_OZ(DC_BYE)", 0x4003},
      {0x4000, {0xE7, 0x0C, 0x24}, kNoRef, 0, "CALL_OZ(DC_SCN)", 0x4003},
      {0x4000, {0xE7, 0x0C, 0x26}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4003},
      {0x4000, {0xE7, 0x0C, 0x07}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4003},
      {0x4000, {0xDF, 0x21}, kNoRef, 0, "FPP(FP_AND)", 0x4002},
      {0x4000, {0xDF, 0xA2}, kNoRef, 0, "FPP(FP_BAS)", 0x4002},
      {0x4000, {0xDF, 0x22}, kNoRef, 0, "FPP(UNKNOWN)", 0x4002},
      {0x4000, {0xDF, 0xA5}, kNoRef, 0, "FPP(UNKNOWN)", 0x4002},
      {0x4000, {0xDF, 0x1E}, kNoRef, 0, "FPP(UNKNOWN)", 0x4002},
      // Bytes outside the code read as FFh.
      {0x4000, {0x3E}, kNoRef, 0, "LD     A,$FF", 0x4002},
      {0x4000, {0xE7}, kNoRef, 0, "CALL_OZ(UNKNOWN)", 0x4002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Load(c.pc, c.bytes);
    if (c.ref == kCode || c.ref == kCodeAndDataOnce) AddLabel(c.refAddr);
    if (c.ref == kDataOnce || c.ref == kCodeAndDataOnce) AddData(c.refAddr, false_);
    if (c.ref == kDataTwice) AddData(c.refAddr, true_);
    char str[kDisassembleSize];
    // Filled with a non-zero byte so that a terminator Disassemble failed to write cannot be
    // hidden by zeros already in the buffer.
    std::memset(str, 'x', sizeof str);
    EXPECT_EQ(Disassemble(str, c.pc, false_), c.next);
    EXPECT_STREQ(str, c.text);
    // Emptied after each case, or a label at C000h would turn the next case's $C000 into L_C000.
    deleteall(&gLabelRef, DelLabel);
    deleteall(&gDataRef, DelAddr);
  }
}

TEST_F(Formatter, AddressPrefixOnlyForTrue) {
  // NOP at C000h, then a four-byte instruction at C001h whose displacement 80h reads as -128.
  Load(0xC000, {0x00, 0xDD, 0x36, 0x80, 0xFF});
  char str[kDisassembleSize];
  EXPECT_EQ(Disassemble(str, 0xC000, true_), 0xC001);
  EXPECT_STREQ(str, "C000\tNOP");
  EXPECT_EQ(Disassemble(str, 0xC001, true_), 0xC005);
  EXPECT_STREQ(str, "C001\tLD     (IX-128),$FF");
  // A value other than true_ gives no prefix, even a non-zero one, so the flag is compared with
  // true_ and not merely tested.
  EXPECT_EQ(Disassemble(str, 0xC000, static_cast<truefalse>(2)), 0xC001);
  EXPECT_STREQ(str, "NOP");
}

// A walk over a full 64 KiB image of mixed bytes: every text fits, the row
// InstructionRow gives has the length Disassemble steps over and is kept as
// bytes exactly when its text names no instruction, and no state changes on
// the way.
TEST_F(Formatter, WalksTheAddressSpace) {
  std::mt19937 random(88);  // fully specified, so the image is the same everywhere
  std::vector<unsigned char> bytes(0x10000);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  Load(0x0000, bytes);
  AddLabel(0x1234);
  // The tree holds one node, so an unchanged root with no children, checked after the walk, shows
  // that nothing was inserted.
  const avlnode* labels = gLabelRef;
  char str[kDisassembleSize];
  std::set<int> seen;  // first bytes met
  // pos is wider than 16 bits on purpose: a 16-bit counter would wrap from FFFFh to 0 and the loop
  // would not end.
  for (unsigned long pos = 0; pos < 0x10000;) {
    const auto pc = static_cast<std::uint16_t>(pos);
    const std::uint16_t next = Disassemble(str, pc, true_);
    // The cast makes the difference wrap as well: an instruction at FFFFh that ends at 0002h has
    // length 3.
    ASSERT_EQ(std::uint16_t(next - pc), InstructionRow(pc).length) << str;
    // Five characters for the address and tab, then at most 19 of text, which "LD
    // (IX-128),$FF" reaches.
    ASSERT_LE(std::strlen(str), 5u + 19u) << str;
    ASSERT_EQ(std::strncmp(str + 4, "\t", 1), 0);
    const std::string text = str + 5;
    // Rows with data set are left out because ED 63 and ED 6B are kept as bytes too, yet have a
    // real instruction text.
    EXPECT_EQ(InstructionRow(pc).asBytes && !InstructionRow(pc).data,
              text == "unknown opcode" || text == "CALL_OZ(UNKNOWN)" || text == "FPP(UNKNOWN)")
        << text;
    seen.insert(getbyte(pc));
    pos += std::uint16_t(next - pc);
  }
  // Proves that the image exercised every possible first byte, prefixes and call bytes included; a
  // different seed or a smaller image might not.
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(gLabelRef, labels);
  EXPECT_EQ(gLabelRef->left, nullptr);
  EXPECT_EQ(gLabelRef->right, nullptr);
  EXPECT_EQ(gDataRef, nullptr);
  // Turning code into text must not mark a group as used, even for the system calls met on the
  // way.
  for (int g = 0; g < kIncludeGroups; ++g) EXPECT_EQ(gIncludeList[g], false_);
}

// RenderInstruction is Disassemble without the prefix, with the caller's
// answer for label operands: the same text and length under the same rule,
// the row InstructionRow gives, and the address it wrote as a name.
TEST_F(Formatter, RenderInstructionAgreesWithDisassemble) {
  std::mt19937 random(16);
  std::vector<unsigned char> bytes(0x10000);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  Load(0x0000, bytes);
  // The labels include both ends of the address space, so 0000h and FFFFh are covered as operands.
  for (std::uint16_t a : {0x0000, 0x1234, 0x8000, 0xC000, 0xFFFF}) AddLabel(a);
  AddData(0x4000, true_);
  AddData(0x5000, false_);
  // The class before L_ rejects a capital letter, which keeps the "L_" inside "CALL_OZ(" from
  // counting as a label. Group 2 holds the four hex digits.
  const std::regex name("(^|[^A-Z_])L_([0-9A-F]{4})($|[^0-9A-Z_])");
  char str[kDisassembleSize];
  char text[kDisassembleSize];
  for (unsigned long pos = 0; pos < 0x10000;) {
    const auto pc = static_cast<std::uint16_t>(pos);
    const std::uint16_t next = Disassemble(str, pc, false_);
    // ReferencedOperand applies the same rule to word operands as Disassemble, which is why the
    // two texts can be compared directly.
    const InstructionText r = RenderInstruction(text, pc, ReferencedOperand);
    ASSERT_EQ(r.next, next);
    ASSERT_STREQ(text, str);
    ASSERT_EQ(r.length, int(std::strlen(text)));
    // Compares addresses: both calls must pick the same table row, not just rows with equal
    // contents.
    ASSERT_EQ(r.row, &InstructionRow(pc));
    std::cmatch m;
    // label is the address written as a name, relative targets included, or -1 if there was none.
    // It needs more than 16 bits to keep -1 apart from FFFFh.
    if (std::regex_search(text, m, name))
      ASSERT_EQ(r.label, std::stoi(m[2].str(), nullptr, 16)) << text;
    else
      ASSERT_EQ(r.label, -1) << text;
    pos += std::uint16_t(next - pc);
  }
  // Every operand a name, or none: only the word operands change.
  Load(0xC000, {0xC3, 0x00, 0x50, 0x21, 0x34, 0x12, 0x18, 0xFE});
  // Both rules expect L_C006 for the jump: its displacement of -2 leads from C008h back to C006h,
  // and a relative target is a name without asking isLabel.
  const struct {
    OperandIsLabel isLabel;
    const char* texts[3];
  } rules[] = {
      {[](std::uint16_t) { return true; }, {"JP     L_5000", "LD     HL,L_1234", "JR     L_C006"}},
      {[](std::uint16_t) { return false; }, {"JP     $5000", "LD     HL,$1234", "JR     L_C006"}},
  };
  for (const auto& rule : rules) {
    // Decoding starts afresh for each rule and follows r.next through C000h, C003h and C006h, so a
    // wrong length would also spoil the texts after it.
    std::uint16_t pc = 0xC000;
    for (const char* expected : rule.texts) {
      const InstructionText r = RenderInstruction(text, pc, rule.isLabel);
      EXPECT_STREQ(text, expected);
      pc = r.next;
    }
  }
}

}  // namespace
