// The full-screen listing's model: the lines of out.asm with their
// addresses and bytes, the index from an address to its line, the operands
// Enter follows, the search and the ranges the define keys take. The screen
// itself is tested in a real terminal (tests/listing/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/listing.h"
#include "names/names.h"
#include "roundtrip/analysis.h"
#include "support/e2e.h"

namespace {

// C000 JP C005; C003 two void bytes; C005 LD HL,C00A; C008 RET; C009 void;
// C00A "Hi",0; C00D a table of one word, C00Ah.
const Bytes kCode = {0xC3, 0x05, 0xC0, 0x00, 0x00, 0x21, 0x0A, 0xC0, 0xC9,
                     0x00, 'H',  'i',  0x00, 0x0A, 0xC0};

void BuildCode(Analysis& a) {
  a.Area(0xC000, 0xC002, program).Area(0xC005, 0xC008, program);
  a.Area(0xC00A, 0xC00C, string).Area(0xC00D, 0xC00E, addrtable);
  a.CodeRef(0xC000).CodeRef(0xC005).DataRef(0xC00A).DataRef(0xC00D);
}

std::string Joined(const ListingText& text) {
  std::string all;
  for (std::size_t i = 0; i < text.size(); ++i) all += std::string(text.Text(i)) + "\n";
  return all;
}

TEST(ListingText, HoldsExactlyTheLinesOfOutAsm) {
  Analysis a(0xC000, kCode);
  BuildCode(a);
  ListingText text;
  text.Build();
  EXPECT_EQ(Joined(text), a.Source());
}

TEST(ListingText, EveryCodeByteIsWrittenByOneLineInAddressOrder) {
  for (int small = 0; small < 2; ++small) {
    Analysis a(0xC000, small ? kSmallExampleCode : kCode);
    if (small)
      BuildSmallExample(a);
    else
      BuildCode(a);
    ListingText text;
    text.Build();
    std::int32_t next = 0xC000;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const ListingLine& l = text.line(i);
      if (l.bytes == 0) continue;
      EXPECT_EQ(l.addr, next) << text.Text(i);
      next = l.addr + l.bytes;
    }
    EXPECT_EQ(next, gEndOfCode + 1);
  }
}

TEST(ListingText, AnAddressFindsItsFirstLineAndBytesFindTheirLine) {
  Analysis a(0xC000, kCode);
  BuildCode(a);
  ListingText text;
  text.Build();
  const struct {
    std::uint16_t addr;
    const char* line;  // the text of the line it finds, tabs and all
    std::uint16_t bytes;
  } kCases[] = {
      {0xC000, ".L_C000", 0},
      {0xC001, "\t\t\t\tJP     L_C005", 3},
      {0xC002, "\t\t\t\tJP     L_C005", 3},
      {0xC003, "; C003h", 0},
      {0xC004, "\t\t\t\tDEFB $00,$00\t; ..", 2},
      {0xC005, ".L_C005 ; jumps: C000", 0},
      {0xC008, "\t\t\t\tRET", 1},
      {0xC00B, "\t\t\t\tDEFM \"Hi\" & $00", 3},
      {0xC00E, "\t\t\t\tDEFW L_C00A", 2},
  };
  for (const auto& c : kCases) {
    const std::size_t i = text.LineOf(c.addr);
    ASSERT_NE(i, ListingText::npos) << std::hex << c.addr;
    EXPECT_EQ(text.Text(i), c.line) << std::hex << c.addr;
    EXPECT_EQ(text.line(i).bytes, c.bytes) << std::hex << c.addr;
    EXPECT_TRUE(text.line(i).placed);
  }
  EXPECT_EQ(text.LineOf(0xBFFF), ListingText::npos);
  EXPECT_EQ(text.LineOf(0xC00F), ListingText::npos);
  EXPECT_EQ(text.LineOf(0x0000), ListingText::npos);
  // The header has no address of its own: the first code line's is next.
  EXPECT_FALSE(text.line(0).placed);
  EXPECT_EQ(text.AddressAt(0), 0xC000);
}

TEST(ListingText, TheIndexFollowsAChangeOfTheAreas) {
  Analysis a(0xC000, kCode);
  BuildCode(a);
  ListingText text;
  text.Build();
  EXPECT_EQ(text.Text(text.LineOf(0xC003)), "; C003h");
  a.Area(0xC003, 0xC004, program);
  text.Build();
  EXPECT_EQ(text.Text(text.LineOf(0xC003)), "\t\t\t\tNOP");
  EXPECT_EQ(text.Text(text.LineOf(0xC004)), "\t\t\t\tNOP");
  EXPECT_EQ(Joined(text), a.Source());
}

TEST(ListingText, EnterFollowsTheAddressThatAnOperandNames) {
  Analysis a(0xC000, kCode);
  BuildCode(a);
  SetName(0xC005, "start");
  ListingText text;
  text.Build();
  const struct {
    std::uint16_t line;  // the address whose line it is
    int target;          // -1: none
  } kCases[] = {
      {0xC001, 0xC005},  // JP start, a given name
      {0xC006, 0xC00A},  // LD HL,L_C00A
      {0xC008, -1},      // RET
      {0xC00E, 0xC00A},  // DEFW L_C00A
      {0xC003, -1},      // a heading
      {0xC00B, -1},      // DEFM, text
  };
  for (const auto& c : kCases) {
    const std::optional<std::uint16_t> target = text.OperandTarget(text.LineOf(c.line));
    if (c.target < 0) {
      EXPECT_FALSE(target) << std::hex << c.line;
    } else {
      ASSERT_TRUE(target) << std::hex << c.line;
      EXPECT_EQ(*target, c.target) << std::hex << c.line;
    }
  }
  RemoveName(0xC005);
}

TEST(ListingText, AHexAddressOperandInsideTheCodeIsFollowedOneOutsideIsNot) {
  // C000 LD HL,$C006 (no reference recorded); C003 LD HL,$2000; C006 RET.
  Analysis a(0xC000, {0x21, 0x06, 0xC0, 0x21, 0x00, 0x20, 0xC9});
  a.Area(0xC000, 0xC006, program);
  ListingText text;
  text.Build();
  ASSERT_TRUE(text.OperandTarget(text.LineOf(0xC000)));
  EXPECT_EQ(*text.OperandTarget(text.LineOf(0xC000)), 0xC006);
  EXPECT_FALSE(text.OperandTarget(text.LineOf(0xC003)));
}

TEST(ListingText, DefineKeysTakeTheNaturalRangeAtTheCursor) {
  Analysis a(0xC000, kCode);
  BuildCode(a);
  a.Area(0xC00A, 0xC00E, vacuum);  // the string and the table are void again
  ListingText text;
  text.Build();
  const struct {
    int key;
    std::uint16_t at;
    std::uint16_t first, last;
  } kCases[] = {
      {'s', 0xC00A, 0xC00A, 0xC00C},  // up to and including the zero byte
      {'s', 0xC003, 0xC003, 0xC003},  // a zero byte at once
      {'d', 0xC00A, 0xC00A, 0xC00C},  // up to the next label (C00Dh)
      {'d', 0xC003, 0xC003, 0xC004},  // up to the end of the area
      {'a', 0xC00D, 0xC00D, 0xC00E},  // no label after it: to the end of the code
      {'v', 0xC009, 0xC009, 0xC009},  // up to the next label (C00Ah)
      {'p', 0xC005, 0xC005, 0xC008},
  };
  for (const auto& c : kCases) {
    const std::optional<AddressRange> r = NaturalRange(text, c.key, c.at);
    ASSERT_TRUE(r) << char(c.key) << std::hex << c.at;
    EXPECT_EQ(r->first, c.first) << char(c.key) << std::hex << c.at;
    EXPECT_EQ(r->last, c.last) << char(c.key) << std::hex << c.at;
  }
  EXPECT_FALSE(NaturalRange(text, 's', 0xBFFF));
  EXPECT_FALSE(NaturalRange(text, 'x', 0xC000));
}

TEST(ListingSearch, PatternsAreHexBytesOrATextInQuotes) {
  using B = std::vector<std::uint8_t>;
  const struct {
    const char* typed;
    bool valid;
    B bytes;
  } kCases[] = {
      {"C3 05 C0", true, {0xC3, 0x05, 0xC0}},
      {"c305c0", true, {0xC3, 0x05, 0xC0}},
      {" $C3,$05 ", true, {0xC3, 0x05}},
      {"C3h 0x05", true, {0xC3, 0x05}},
      {"\"Hi\"", true, {'H', 'i'}},
      {"\"a b\"", true, {'a', ' ', 'b'}},
      {"", false, {}},
      {"C3 0", false, {}},
      {"XY", false, {}},
      {"\"", false, {}},
      {"\"\"", false, {}},
      {"\"open", false, {}},
  };
  for (const auto& c : kCases) {
    const auto pattern = SearchPattern(c.typed);
    EXPECT_EQ(pattern.has_value(), c.valid) << c.typed;
    if (pattern && c.valid) {
      EXPECT_EQ(*pattern, c.bytes) << c.typed;
    }
  }
}

TEST(ListingSearch, FindsTheNextMatchAndGoesOnFromTheStart) {
  Analysis a(0xC000, kCode);
  bool wrapped = false;
  const std::vector<std::uint8_t> zero = {0x00};
  EXPECT_EQ(FindPattern(zero, 0xC000, wrapped), 0xC003);
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(FindPattern(zero, 0xC003, wrapped), 0xC004);
  EXPECT_EQ(FindPattern(zero, 0xC00C, wrapped), 0xC003);
  EXPECT_TRUE(wrapped);
  const std::vector<std::uint8_t> hi = {'H', 'i'};
  EXPECT_EQ(FindPattern(hi, 0xC00A, wrapped), 0xC00A);
  EXPECT_TRUE(wrapped);
  // A match may not run past the end of the code.
  EXPECT_FALSE(FindPattern({0xC0, 0xFF}, 0xC000, wrapped));
  EXPECT_FALSE(FindPattern({0x77}, 0xC000, wrapped));
}

// From a pipe or a file the listing is not shown, and the session goes on
// as without the key.
TEST(ListingKey, NeedsATerminalAndChangesNothingElse) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  std::string session = ReadFile(ExamplePath("hello.session"));
  const std::size_t g = session.find("\nG\n");
  ASSERT_NE(g, std::string::npos);
  session.insert(g + 1, "L\nl\n");
  const RunResult run = RunCorvane(dir.path(), session);
  ASSERT_EQ(run.status, 0);
  const std::string said = "The listing needs a terminal.\n";
  const std::size_t first = run.out.find(said);
  ASSERT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(said, first + 1), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ExamplePath("hello.out.asm")));
}

}  // namespace
