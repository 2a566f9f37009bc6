// Names and comments: the rules a name must follow, the store, the label
// spelling, and the reserved words held against the instruction tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "names/names.h"
#include "vq/vq.h"

namespace {

// The store of names is global, so a name left by one test could make NameRefusal report a clash
// in a later one. TearDown runs even when an ASSERT has ended the test body early, so each test
// starts without the names of the one before.
class NamesTest : public testing::Test {
 protected:
  void TearDown() override { ClearNames(); }
};

struct RuleCase {
  const char* name;
  const char* refusal;  // "" when the name is taken
};

// The entries stand in pairs around each limit: 32 characters pass and 33 do not; L_ with three or
// five hex digits passes and with exactly four does not, in either case. Reserved words match
// whatever their case, but only whole, so OS_OUTX passes beside os_out. The refusal quotes the
// word as it was typed.
const RuleCase kRuleCases[] = {
    {"print_str", ""},
    {"_start", ""},
    {"Loop2", ""},
    {"a2345678901234567890123456789012", ""},  // 32 characters
    {"L_C00", ""},                             // too short to look generated
    {"L_C0000", ""},                           // too long to
    {"L_C0G0", ""},                            // not hex
    {"LD_ok", ""},
    {"a23456789012345678901234567890123", "a name has at most 32 characters."},
    {"2print", "a name must begin with a letter or _."},
    {"$C000", "a name must begin with a letter or _."},
    {"print-str", "a name holds only letters, digits and _."},
    {"print str", "a name holds only letters, digits and _."},
    {"na\xe9me", "a name holds only letters, digits and _."},
    {"ld", "ld is a mnemonic of the assembler."},
    {"Djnz", "Djnz is a mnemonic of the assembler."},
    {"call_oz", "call_oz is a mnemonic of the assembler."},
    {"HL", "HL is a register of the assembler."},
    {"ixh", "ixh is a register of the assembler."},
    {"C", "C is a register of the assembler."},
    {"nz", "nz is a condition of the assembler."},
    {"PO", "PO is a condition of the assembler."},
    {"defb", "defb is a directive of the assembler."},
    {"XREF", "XREF is a directive of the assembler."},
    {"Module", "Module is a directive of the assembler."},
    {"endif", "endif is a directive of the assembler."},
    {"DEFGROUP", "DEFGROUP is a directive of the assembler."},
    {"asmpc", "asmpc is a directive of the assembler."},
    {"os_out", "os_out is the name of a Z88 system call."},
    {"GN_Sop", "GN_Sop is the name of a Z88 system call."},
    {"FP_ADD", "FP_ADD is the name of a Z88 system call."},
    {"OS_OUTX", ""},
    {"Unknown", "Unknown is what out.asm writes for a system call it does not know."},
    {"L_C000", "L_C000 has the form of a generated name."},
    {"l_00ff", "l_00ff has the form of a generated name."},
    {"", "the name is empty."},
};

TEST_F(NamesTest, RulesOfAName) {
  // The store is empty here, so no refusal can come from a clash. The address is C000h, which
  // shows that L_C000 is refused even for the address whose generated name it is.
  for (const RuleCase& c : kRuleCases) EXPECT_EQ(NameRefusal(c.name, 0xC000), c.refusal) << c.name;
}

TEST_F(NamesTest, NamesAreUniqueWhateverTheirCase) {
  SetName(0xC061, "print_str");
  EXPECT_EQ(NameRefusal("print_str", 0xC061), "");  // its own name again
  // The refusal quotes the stored spelling, print_str, not the Print_Str that was asked for.
  EXPECT_EQ(NameRefusal("Print_Str", 0xC000), "print_str already names C061h.");
  SetName(0xC061, "out_text");  // renaming frees the old name
  // Asked for another address than C061h, so the empty answer means the name is free, not that it
  // is the address's own.
  EXPECT_EQ(NameRefusal("print_str", 0xC000), "");
  RemoveName(0xC061);
  EXPECT_EQ(NameRefusal("out_text", 0xC000), "");
  EXPECT_FALSE(HasName(0xC061));
  // Removing a name takes its entry out of the store; no empty name stays behind.
  EXPECT_TRUE(gNames.empty());
}

TEST_F(NamesTest, LabelNameIsTheNameOrTheGeneratedOne) {
  char buf[kLabelNameSize];
  // The result is the length without the closing zero: L_ and four digits make 6.
  EXPECT_EQ(LabelName(0xC0BC, buf), 6);
  EXPECT_STREQ(buf, "L_C0BC");
  // Address 0 keeps its leading zeros, so a generated name has four digits at both ends of the
  // range.
  EXPECT_EQ(LabelName(0x0000, buf), 6);
  EXPECT_STREQ(buf, "L_0000");
  const std::string longest(kMaxNameLength, 'x');
  SetName(0xFFFF, longest);
  EXPECT_EQ(LabelName(0xFFFF, buf), kMaxNameLength);
  // Comparing with a std::string reads buf up to its closing zero, so this also fails if the
  // longest name leaves no room for it.
  EXPECT_EQ(buf, longest);
  ClearNames();
  EXPECT_EQ(LabelName(0xFFFF, buf), 6);
  EXPECT_STREQ(buf, "L_FFFF");
  // NameOf gives only names that were set; the generated one comes from LabelName alone.
  EXPECT_EQ(NameOf(0xFFFF), nullptr);
}

TEST_F(NamesTest, CommentsTakeAnyTextButControlCharacters) {
  const char kRefusal[] = "a comment may not hold a line break or another control character.";
  // The byte E9h is refused in a name but taken in a comment. Where char is signed it is negative,
  // so a plain test for values below 20h would wrongly refuse it. The ~ is 7Eh, the last code
  // before the refused 7Fh.
  for (const char* ok : {"print the greeting", "50% \"quoted\" {braces} ; semicolon \\", "caf\xe9", "~"})
    EXPECT_EQ(CommentRefusal(ok), "") << ok;
  for (const char* bad : {"two\nlines", "cr\r", "tab\there", "\x1b[7m", "del\x7f"})
    EXPECT_EQ(CommentRefusal(bad), kRefusal) << bad;
  SetComment(0xC000, "entry");
  SetComment(0xC000, "the entry");
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(CommentOf(0xC000), nullptr);
  EXPECT_EQ(*CommentOf(0xC000), "the entry");
  EXPECT_EQ(gComments.size(), 1u);
  RemoveComment(0xC000);
  EXPECT_FALSE(HasComment(0xC000));
}

// Every mnemonic the decoder writes is reserved, so that no name can be
// read as an instruction.
TEST_F(NamesTest, EveryMnemonicOfTheTablesIsReserved) {
  std::set<std::string> words;
  auto collect = [&words](const opcode* table, int rows) {
    for (int r = 0; r < rows; ++r) {
      if (!table[r].name[0] || table[r].unknown) continue;
      const std::string text = table[r].name;
      // Cuts at the first blank or opening parenthesis, whichever comes first: CALL_OZ(OS_BYE)
      // gives CALL_OZ. A text with neither, such as RET, is taken whole, since npos as a length
      // means up to the end.
      words.insert(text.substr(0, text.find_first_of(" (")));
    }
  };
  for (const Page* page : {&mn, &cb, &ed, &dd, &fd, &ddcb, &fdcb}) collect(page->data(), 256);
  collect(kOs1Calls.rows, kOs1Calls.size);
  collect(kFppCalls.rows, kFppCalls.size);
  // Without this floor, tables that yielded no words would let the loop below pass without
  // checking anything.
  ASSERT_GT(words.size(), 60u);
  for (const std::string& w : words) EXPECT_STREQ(ReservedWordKind(w), "mnemonic") << w;
}

// The name of every system call the decoder writes is reserved: the
// definition files that out.asm includes define them.
TEST_F(NamesTest, EverySystemCallOfTheTablesIsReserved) {
  int calls = 0;
  auto check = [&calls](const opcode* table, int rows) {
    for (int r = 0; r + 1 < rows; ++r) {  // the last row is the fall-back
      const std::string text = table[r].name;
      const std::size_t open = text.find('(');
      // An ASSERT in a lambda leaves only the lambda, so the remaining tables are still checked.
      // It also guards the arithmetic below, which needs a real position.
      ASSERT_NE(open, std::string::npos) << text;
      // Takes what stands between the parentheses: in CALL_OZ(OS_BYE), open is 7 and the size 15,
      // so 15 - 7 - 2 = 6 characters, OS_BYE.
      const std::string call = text.substr(open + 1, text.size() - open - 2);
      EXPECT_STREQ(ReservedWordKind(call), "system call") << call;
      ++calls;
    }
  };
  for (const CallTable* t : {&kOs1Calls, &kOs2Calls, &kGnCalls, &kDcCalls, &kFppCalls}) check(t->rows, t->size);
  EXPECT_GT(calls, 150);
}

// The registers and conditions of the tables' operands are reserved too.
TEST_F(NamesTest, OperandWordsOfTheTablesAreReserved) {
  std::set<std::string> words;
  for (const Page* page : {&mn, &cb, &ed, &dd, &fd, &ddcb, &fdcb}) {
    for (int r = 0; r < 256; ++r) {
      if (!(*page)[r].name[0]) continue;
      std::string text = (*page)[r].name;
      // The conversions go first, because the L_ and X in them are capitals that the scan below
      // would collect as operand words.
      for (const char* conversion : {"L_%04X", "%02X", "%s"})
        for (std::size_t at; (at = text.find(conversion)) != std::string::npos;)
          text.erase(at, std::string(conversion).size());
      const std::size_t blank = text.find(' ');
      if (blank == std::string::npos) continue;
      std::string word;
      // Runs one step past the end, where a blank is supplied, so that a word closing the text is
      // stored too. From LD     A,(HL) the scan takes A and HL; digits and punctuation only
      // separate words.
      for (std::size_t i = blank; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if ((c >= 'A' && c <= 'Z') || c == '_') {
          word += c;
        } else {
          if (!word.empty()) words.insert(word);
          word.clear();
        }
      }
    }
  }
  for (const std::string& w : words) {
    const char* kind = ReservedWordKind(w);
    // Building a std::string from a null pointer is undefined, so an unreserved word must end the
    // test here.
    ASSERT_NE(kind, nullptr) << w;
    // Either kind will do, since a word such as C is both a register and a condition and has only
    // one answer.
    EXPECT_TRUE(std::string(kind) == "register" || std::string(kind) == "condition") << w;
  }
}

}  // namespace
