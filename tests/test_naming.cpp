// The naming commands end to end: N, ;, X and I on the bundled example, the
// out.asm they give (assembled again by pasmo), every refusal, and names
// and comments through save, restore and undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roundtrip/translate.h"
#include "support/e2e.h"

namespace {

// The bundled example analysed as its session does, without G, C and Q.
const char kAnalysis[] =
    "hello.bin\nC000\n"
    "PJC000\n"
    "PAC090\nC097\n"
    "DAC0BC\nC0BF\n"
    "DSC0C0\nC0D5\n"
    "DSC0D6\nC0DB\n";

// Names by N (a routine, a table, a string, an external address used as an
// operand, an address without a reference, a number that an instruction
// loads),
// comments by ; (above a label, inside an instruction, in a byte row, in a
// string), and two routines named by the symbol file.
const char kNaming[] =
    "N\nC00A\nmain\n"
    "N\nC0BC\ntexts\n"
    "N\nC0C0\ngreeting\n"
    "N\n2000\ncounter\n"
    "N\nC009\npad\n"
    "N\n0032\ndelay_ticks\n"
    ";\nC000\nentry vector: three jumps\n"
    ";\nC00B\nthe text to print, said \"twice\"; {braces} & 50%\n"
    ";\nC009\nnever reached\n"
    ";\nC0C6\nafter \"Hello \"\n"
    "I\nhello.sym\n";

const roundtrip::Names kNames = {
    {"main", 0xC00A},  {"texts", 0xC0BC}, {"greeting", 0xC0C0}, {"counter", 0x2000},
    {"pad", 0xC009},   {"delay_ticks", 0x0032}, {"print", 0xC061},    {"calc", 0xC06D},
};

class Naming : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    WriteFile(dir.file("hello.sym"), ReadFile(ExamplePath("hello.sym")));
  }
  RunResult Run(const std::string& input) { return RunCorvane(dir.path(), input); }
  std::string Source() { return ReadFile(dir.file("out.asm")); }
  TempDir dir;
};


TEST_F(Naming, NamesAndCommentsStandEverywhereAndTheSourceAssembles) {
  const RunResult r = Run(std::string(kAnalysis) + kNaming + "G\nQ\n");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line : {"C00Ah is named main.\n", "2000h is named counter.\n", "Comment set at C000h.\n",
                           "2 names taken, 0 replaced, 0 unchanged, 0 ignored.\n"})
    EXPECT_TRUE(Has(r.out, line)) << line;
  const std::string src = Source();
  for (const char* part : {
           // Label lines, with their cross-references, and the comments above.
           "\r\n; entry vector: three jumps\r\n.L_C000\r\n\t\t\t\tJP     main\r\n",
           // A comment inside an instruction stands above the instruction's
           // label line.
           "\r\n; the text to print, said \"twice\"; {braces} & 50%\r\n.main ; jumps: C000\r\n"
           "\t\t\t\tLD     HL,greeting\r\n\t\t\t\tCALL   print\r\n",
           "\r\n.print ; calls: C00D, C042; jumps: C003, C067\r\n",
           "\r\n.calc ; calls: C01C; jumps: C006\r\n",
           "\r\n; C009h\r\n; never reached\r\n.pad\r\n\t\t\t\tDEFB $00",
           "\r\n.texts ; Data reference\r\n\t\t\t\tDEFW greeting\r\n",
           "\r\n.greeting ; data: C00A, C03F, C098, C0BC\r\n\t\t\t\tDEFM \"Hello \"\r\n; after \"Hello \"\r\n"
           "\t\t\t\tDEFM \"from the Z88!\"",
           // Operands and the XREF line of external names.
           "\t\t\t\tLD     A,(counter)\r\n",
           "\t\t\t\tLD     HL,(counter)\r\n",
           "\t\t\t\tLD     BC,delay_ticks\r\n",
           "\r\nXREF L_0006, delay_ticks, counter, L_2100, L_2108, L_2110\r\n",
       })
    EXPECT_TRUE(Has(src, part)) << part << "\n" << src;
  EXPECT_FALSE(Has(src, "L_C00A")) << src;
  EXPECT_FALSE(Has(src, "L_C061")) << src;
  EXPECT_FALSE(Has(src, "L_C0C0")) << src;
  EXPECT_FALSE(Has(src, "L_2000")) << src;
  ASSERT_TRUE(roundtrip::HavePasmo());
  const std::string bin = ReadFile(ExamplePath("hello.bin"));
  EXPECT_TRUE(roundtrip::RoundTrip(dir.path(), std::vector<std::uint8_t>(bin.begin(), bin.end()), kNames));
}

TEST_F(Naming, SamplerAndXrefShowNamesAndComments) {
  const RunResult r = Run(std::string(kAnalysis) + kNaming + "S\nC000\n\x1bX\nC061\nX\nC0C0\nX\nC001\nQ\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "Press <ESC> to stop\n; entry vector: three jumps\nC000\tJP     main\nC003\tJP     print\n"
                         "C006\tJP     calc\n; never reached\nC009\tNOP\n"
                         "; the text to print, said \"twice\"; {braces} & 50%\nC00A\tLD     HL,greeting\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "(hex): C00D\tCALL   print\nC042\tCALL   print\nC003\tJP     print\nC067\tJR     print\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "(hex): C00A\tLD     HL,greeting\nC03F\tLD     HL,greeting\nC098\tLD     HL,greeting\n"
                         "C0BC\tDEFW greeting\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "(hex): Nothing refers to C001h.\n")) << r.out;
}

// Each refusal is one line, and the analysis is as it was: the same out.asm
// as without the refused commands.
TEST_F(Naming, EveryRefusalGivesItsLineAndChangesNothing) {
  struct Refusal {
    const char* input;
    const char* line;
  };
  const Refusal kRefusals[] = {
      {"N\nC061\nld\n", "Name refused: ld is a mnemonic of the assembler.\n"},
      {"N\nC061\nHL\n", "Name refused: HL is a register of the assembler.\n"},
      {"N\nC061\nnz\n", "Name refused: nz is a condition of the assembler.\n"},
      {"N\nC061\nDefb\n", "Name refused: Defb is a directive of the assembler.\n"},
      {"N\nC061\n2print\n", "Name refused: a name must begin with a letter or _.\n"},
      {"N\nC061\nprint text\n", "Name refused: a name holds only letters, digits and _.\n"},
      {"N\nC061\nabcdefghijklmnopqrstuvwxyz0123456\n", "Name refused: a name has at most 32 characters.\n"},
      {"N\nC061\nL_C062\n", "Name refused: L_C062 has the form of a generated name.\n"},
      {"N\nC062\nMAIN\n", "Name refused: main already names C00Ah.\n"},
      {"N\n10000\n", "Address out of range (0000h-FFFFh).\n"},
      {"N\nzz\n", "Not a hexadecimal number.\n"},
      {";\nC061\ntab\there\n", "Comment refused: a comment may not hold a line break or another control character.\n"},
      {";\nC061\nescape \x1b[7m\n", "Comment refused: a comment may not hold a line break or another control character.\n"},
      {"I\nno-such.sym\n", "Symbol file not found.\n"},
      {"I\n.\n", "Symbol file is not a regular file.\n"},
      {"N\nC062\n\n", "C062h has no name.\n"},
      {";\nC062\n\n", "C062h has no comment.\n"},
  };
  const std::string valid = std::string(kAnalysis) + "N\nC00A\nmain\n;\nC000\nentry\n";
  ASSERT_EQ(Run(valid + "G\nQ\n").status, 0);
  const std::string expected = Source();
  for (const Refusal& c : kRefusals) {
    const RunResult r = Run(valid + c.input + "G\nQ\n");
    ASSERT_EQ(r.status, 0) << c.input;
    EXPECT_TRUE(Has(r.out, c.line)) << c.input << "\n" << r.out;
    EXPECT_EQ(Source(), expected) << c.input;
  }
}

TEST_F(Naming, ImportReadsEveryFormAndReportsBadLines) {
  WriteFile(dir.file("all.sym"),
            "; every form\n"
            "\n"
            "one EQU $C061\n"
            "two: EQU 0C069h\r\n"
            "three = 0xC06D\n"
            "DEFC four = 49272 ; C078h\n"
            "   five   equ   $C098   \n"
            "six EQUALS $C09F\n"
            "seven EQU\n"
            "eight EQU $10000\n"
            "ld EQU $C0A9\n"
            "nine EQU $C0A9\n"
            "ten EQU C0B1\n"
            "one EQU $C0B7\n"
            "DEFC eleven: = $C0B7\n"
            "twelve EQU $C0B1\rthirteen EQU $C0B7\r");
  const RunResult r = Run(std::string(kAnalysis) + "I\nall.sym\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "symbol file name: Reading it as a list of definitions.\n"
                         "Line 8: not a symbol definition.\n"
                         "Line 9: not a symbol definition.\n"
                         "Line 10: value above FFFFh.\n"
                         "Line 11: ld is a mnemonic of the assembler.\n"
                         "Line 13: not a symbol definition.\n"
                         "Line 14: one already names C061h.\n"
                         "Line 15: not a symbol definition.\n"
                         "8 names taken, 0 replaced, 0 unchanged, 7 ignored.\n"))
      << r.out;
  const std::string src = Source();
  for (const char* label : {"\r\n.one ", "\r\n.two ", "\r\n.three ", "\r\n.four ", "\r\n.five ", "\r\n.nine ",
                            "\r\n.twelve ", "\r\n.thirteen "})
    EXPECT_TRUE(Has(src, label)) << label;
}

// A byte-order mark before the first definition is no part of it, and a
// line too long for any definition is reported and passed over whole.
TEST_F(Naming, ImportSkipsAByteOrderMarkAndPassesOverOverlongLines) {
  WriteFile(dir.file("bom.sym"), "\xEF\xBB\xBFone EQU $C061\r\n" + std::string(5000, 'x') +
                                     " EQU $C069\r\ntwo EQU $C06D\r\n");
  const RunResult r = Run(std::string(kAnalysis) + "I\nbom.sym\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "symbol file name: Reading it as a list of definitions.\n"
                         "Line 2: longer than 4096 characters.\n2 names taken, 0 replaced, 0 unchanged, 1 ignored.\n")) << r.out;
  EXPECT_TRUE(Has(Source(), "\r\n.one ")) << Source();
  EXPECT_TRUE(Has(Source(), "\r\n.two "));
}

// A name that out.asm would show nowhere (inside an instruction, at an
// address outside the code that nothing uses) is taken, and the reply says
// that no line stands at its address.
TEST_F(Naming, ANameWithoutALineSaysSo) {
  const struct {
    const char* input;
    const char* line;
  } cases[] = {
      {"N\nC001\ninside\n", "inside is named, but no line of out.asm stands at C001h.\n"},
      {"N\n8000\nfaraway\n", "faraway is named, but no line of out.asm stands at 8000h.\n"},
      {"N\nC000\nstart\n", "C000h is named start.\n"},
      {"N\n2000\ncounter\n", "2000h is named counter.\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = Run(std::string(kAnalysis) + c.input + "Q\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.out, c.line)) << c.input << r.out;
  }
}

TEST_F(Naming, SaveAndRestoreKeepNamesAndComments) {
  ASSERT_EQ(Run(std::string(kAnalysis) + kNaming + "G\nC\nQ\n").status, 0);
  const std::string named = Source();
  const std::string collect = ReadFile(dir.file("collect"));
  EXPECT_TRUE(Has(collect, "\r\n; Names:\r\n{\r\n$0032 delay_ticks\r\n$2000 counter\r\n$C009 pad\r\n")) << collect;
  EXPECT_TRUE(Has(collect, "\r\n$C00B the text to print, said \\22twice\\22\\3B \\7Bbraces\\7D & 50%\r\n")) << collect;

  // The restore at start-up, and R, give the same source and the same file.
  RunResult again = Run("G\nR\nC\nQ\n");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(Source(), named);
  EXPECT_EQ(ReadFile(dir.file("collect")), collect);
}

// N, ; and I are one undo step each; an import is one step however many
// names it took, and a rename comes back to the name before.
TEST_F(Naming, UndoTakesBackOneNamingCommandAPress) {
  ASSERT_EQ(Run(std::string(kAnalysis) + "G\nQ\n").status, 0);
  const std::string plain = Source();
  ASSERT_EQ(Run(std::string(kAnalysis) + "N\nC00A\nmain\n;\nC000\nentry\nG\nQ\n").status, 0);
  const std::string named = Source();
  ASSERT_NE(named, plain);

  RunResult r = Run(std::string(kAnalysis) + "N\nC00A\nmain\n;\nC000\nentry\nI\nhello.sym\nU\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "\nUndone: I)mport of names from hello.sym.\n")) << r.out;
  EXPECT_EQ(Source(), named);

  r = Run(std::string(kAnalysis) + "N\nC00A\nmain\n;\nC000\nentry\nN\nC00A\nstart\n;\nC000\nfirst\nU\nU\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "\nUndone: ;)Comment at C000h.\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "\nUndone: N)ame of C00Ah.\n")) << r.out;
  EXPECT_EQ(Source(), named);

  // A refused name or comment leaves no step: U takes back the comment
  // and then the name before it.
  r = Run(std::string(kAnalysis) + "N\nC00A\nmain\n;\nC000\nentry\nN\nC00B\nld\n;\nC000\nbad\tone\nU\nU\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Source(), plain);
  // A name, a comment or an import that is given again changes nothing and
  // leaves no step: U goes on to the commands before them.
  r = Run(std::string(kAnalysis) +
          "N\nC00A\nmain\n;\nC000\nentry\nI\nhello.sym\nN\nC00A\nmain\n;\nC000\nentry\nI\nhello.sym\nU\nU\nU\nU\nQ\n");
  ASSERT_EQ(r.status, 0);
  std::string undone;
  for (std::size_t at = r.out.find("Undone: "); at != std::string::npos; at = r.out.find("Undone: ", at + 1))
    undone += r.out.substr(at, r.out.find('\n', at) - at + 1);
  EXPECT_EQ(undone,
            "Undone: I)mport of names from hello.sym.\nUndone: ;)Comment at C000h.\nUndone: N)ame of C00Ah.\n"
            "Undone: D)efine C0D6h-C0DBh as string.\n");
  // Removing is undone too.
  r = Run(std::string(kAnalysis) + "N\nC00A\nmain\n;\nC000\nentry\nN\nC00A\n\n;\nC000\n\nU\nU\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "Name of C00Ah removed.\n")) << r.out;
  EXPECT_EQ(Source(), named);
}

}  // namespace

namespace {

// Replies may end CR LF, LF or CR alone: the name and the comment are the
// line after the address, whatever ends it.
TEST(NamingReplies, AnyLineEndEndsTheAddressAndTheName) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    const std::string e = end;
    const RunResult r = RunCorvane(dir.path(), "hello.bin" + e + "C000" + e + "N" + e + "C00A" + e + "main" + e +
                                                   ";" + e + "C00A" + e + "the start" + e + "Q" + e);
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("C00Ah is named main.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Comment set at C00Ah.\n"), std::string::npos) << r.out;
  }
}

}  // namespace
