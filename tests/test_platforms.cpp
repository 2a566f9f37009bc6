// Platforms and output syntaxes end to end: the real corvane in a temp
// directory, --platform and --syntax, what collect keeps of them, the
// names each syntax refuses, and out.asm assembled again by the assembler
// of its syntax.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "roundtrip/translate.h"
#include "support/e2e.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::uint8_t> BytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// The bundled example, parsed from its entry vector, with its strings.
const char kHelloAnalysis[] = "PJC000\nPAC090\nC097\nDAC0BC\nC0BF\nDSC0C0\nC0D5\nDSC0D6\nC0DB\n";

class Syntaxes : public testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin"))); }
  RunResult Run(const std::vector<std::string>& args, const std::string& input) {
    return RunCorvaneWith(dir.path(), args, input);
  }
  TempDir dir;
};

// Each syntax writes its own forms, and its out.asm assembles to the code.
TEST_F(Syntaxes, EachSyntaxWritesItsFormsAndAssembles) {
  struct Case {
    const char* syntax;
    Syntax id;
    std::vector<const char*> has, hasNot;
  } const cases[] = {
      {"z80asm", Syntax::z80asm, {"MODULE out\r\n", "\r\nXREF ", ".L_C000", "INCLUDE \"#", "CALL_OZ("}, {}},
      {"pasmo", Syntax::pasmo, {"L_C000:", ": EQU $", "\t; CALL_OZ("}, {"MODULE", "XREF", "INCLUDE", "DEFC", "\r\n."}},
      {"gnu-z80asm", Syntax::gnu, {"L_C000:", ": EQU $", "\t; CALL_OZ("}, {"MODULE", "XREF", "INCLUDE", "DEFC"}},
  };
  const std::string bin = ReadFile(dir.file("hello.bin"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    const RunResult r = Run({"--syntax", c.syntax, "hello.bin", "C000"}, std::string(kHelloAnalysis) + "G\nQ\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "Platform:")) << "a Z88 session says nothing of its platform";
    const std::string src = ReadFile(dir.file("out.asm"));
    for (const char* part : c.has) EXPECT_TRUE(Has(src, part)) << part;
    for (const char* part : c.hasNot) EXPECT_FALSE(Has(src, part)) << part;
    EXPECT_TRUE(roundtrip::RoundTripAs(c.id, dir.path(), BytesOf(bin)));
  }
}

// A name that is one of the syntax's own words is refused by N in one
// line; the same name is taken where the syntax does not reserve it.
TEST_F(Syntaxes, NamesTheSyntaxReservesAreRefused) {
  struct Case {
    const char* syntax;
    const char* name;
    const char* refusal;  // empty: taken
  } const cases[] = {
      {"pasmo", "high", "Name refused: high is an operator of the assembler.\n"},
      {"pasmo", "Local", "Name refused: Local is a directive of the assembler.\n"},
      {"pasmo", "OS_SI", ""},
      {"z80asm", "high", ""},
      {"z80asm", "OS_SI", "Name refused: OS_SI is the name of a Z88 system call.\n"},
      {"gnu-z80asm", "pe", "Name refused: pe is a condition of the assembler.\n"},
      {"gnu-z80asm", "local", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.syntax) + " " + c.name);
    const RunResult r =
        Run({"--syntax", c.syntax, "hello.bin", "C000"}, std::string(kHelloAnalysis) + "N\nC061\n" + c.name + "\nGQ");
    ASSERT_EQ(r.status, 0) << r.out;
    if (*c.refusal) {
      EXPECT_TRUE(Has(r.out, c.refusal)) << r.out;
    } else {
      EXPECT_FALSE(Has(r.out, "Name refused")) << r.out;
      const std::string src = ReadFile(dir.file("out.asm"));
      EXPECT_TRUE(Has(src, std::string(c.syntax) == std::string("z80asm") ? std::string(".") + c.name
                                                                         : std::string(c.name) + ":"));
    }
  }
}

// collect keeps the syntax; a file without the section is z80asm; another
// --syntax for a restored analysis is taken when every name can stand in
// it, and refused in one line (exit 2) when one cannot.
TEST_F(Syntaxes, CollectKeepsTheSyntax) {
  RunResult r = Run({"--syntax", "pasmo", "hello.bin", "C000"}, std::string(kHelloAnalysis) + "N\nC061\nhigh_\nC\nQ\n");
  ASSERT_EQ(r.status, 0);
  const std::string collect = ReadFile(dir.file("collect"));
  EXPECT_TRUE(Has(collect, "; Platform:\r\n{\r\nplatform z88\r\nsyntax pasmo\r\n}\r\n")) << collect;
  r = Run({}, "G\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "Reading platform...\n"));
  EXPECT_TRUE(Has(ReadFile(dir.file("out.asm")), "high_:"));
  r = Run({"--syntax", "gnu-z80asm"}, "G\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(ReadFile(dir.file("out.asm")), "high_:"));
  EXPECT_TRUE(roundtrip::RoundTripAs(Syntax::gnu, dir.path(), BytesOf(ReadFile(dir.file("hello.bin")))));

  // A name that pasmo reserves, given under z80asm, cannot go to pasmo.
  std::remove(dir.file("collect").c_str());
  r = Run({"hello.bin", "C000"}, std::string(kHelloAnalysis) + "N\nC061\nmacro\nC\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(Has(ReadFile(dir.file("collect")), "; Platform:")) << "a z88 z80asm analysis writes no section";
  r = Run({"--syntax", "pasmo"}, "G\nQ\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "The name macro of the collect file cannot stand in out.asm for pasmo: macro is a "
                         "directive of the assembler.\n"))
      << r.err;
}

TEST_F(Syntaxes, UnknownNamesAreCommandLineFaults) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } const cases[] = {
      {{"--syntax", "tasm"}, "corvane: unknown syntax 'tasm': z80asm|pasmo|gnu-z80asm\n"},
      {{"--syntax"}, "corvane: option '--syntax' needs a name: z80asm|pasmo|gnu-z80asm\n"},
      {{"--platform=c64"}, "corvane: unknown platform 'c64': z88|z80|spectrum|msx|cpm\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
