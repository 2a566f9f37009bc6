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

// A collect file of the format before platforms (the bundled one) is a
// Z88 analysis for z80asm: G writes what it always wrote, and C gives the
// file back without a Platform section.
TEST_F(Syntaxes, ACollectFileOfBeforeIsAZ88AnalysisForZ80asm) {
  const std::string saved = ReadFile(ExamplePath("hello.collect"));
  WriteFile(dir.file("collect"), saved);
  const RunResult r = Run({}, "GCQ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "Platform:"));
  EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ExamplePath("hello.out.asm")));
  EXPECT_FALSE(Has(ReadFile(dir.file("collect")), "; Platform:"));
  EXPECT_EQ(Run({"--platform", "z88"}, "Q").status, 0);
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

// --- Platforms ---------------------------------------------------------------

class Platforms : public testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args, const std::string& input) {
    return RunCorvaneWith(dir.path(), args, input);
  }
  std::string Source() { return ReadFile(dir.file("out.asm")); }
  TempDir dir;
};

// A Spectrum program written for this test, at 8000h: a calculator program
// behind RST 28h whose stk-data literal holds a 38h byte, an error code
// behind RST 08h, and the plain restart RST 10h.
const std::string kSpectrumCode = std::string(
    "\x3E\x02"                  // LD A,2
    "\xCD\x01\x16"              // CALL CHAN_OPEN
    "\xEF"                      // RST 28h
    "\x34\x40\xB0\x00\x38"      // stk-data: exponent byte B0h, mantissa 00 38
    "\xA1\x0F\x38"              // stk-one, addition, end-calc
    "\xCD\xE3\x2D"              // CALL PRINT_FP
    "\x3E\x41\xD7"              // LD A,'A'; RST 10h
    "\x2A\x3D\x5C"              // LD HL,(ERR_SP)
    "\xCF\x0A"                  // RST 08h, error code 0Ah
    "\xC9",                     // RET
    26);

TEST_F(Platforms, SpectrumCalculatorAndErrorRestartsAreData) {
  WriteFile(dir.file("calc.bin"), kSpectrumCode);
  for (const char* syntax : {"pasmo", "gnu-z80asm", "z80asm"}) {
    SCOPED_TRACE(syntax);
    std::remove(dir.file("collect").c_str());
    const RunResult r = Run({"--platform", "spectrum", "--syntax", syntax, "calc.bin", "8000"}, "PP8000\nAGCQ");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("Corvane, 0.22\nPlatform: spectrum.\n", 0), 0u) << r.out;
    EXPECT_TRUE(Has(r.out, "[8000h-8005h]\t[800Eh-8017h]\t[8019h-8019h]")) << r.out;
    EXPECT_TRUE(Has(r.out, "8000h-8005h [program]\t8006h-800Dh [data]\t800Eh-8017h [program]\t\n"
                           "8018h-8018h [data]\t8019h-8019h [program]\t"))
        << r.out;
    const std::string src = Source();
    for (const char* part : {"\t\t\t\tRST    $28\r\n", "DEFB $34,$40,$B0,$00,$38\t; stk-data\r\n",
                             "DEFB $A1\t; stk-one\r\n", "DEFB $0F\t; addition\r\n", "DEFB $38\t; end-calc\r\n",
                             "CALL   CHAN_OPEN\r\n", "CALL   PRINT_FP\r\n", "LD     HL,(ERR_SP)\r\n",
                             "RST    $10\r\n", "RST    $08\r\n"})
      EXPECT_TRUE(Has(src, part)) << part << "\n" << src;
    EXPECT_FALSE(Has(src, "CALL_OZ"));
    EXPECT_FALSE(Has(src, "FPP("));
    EXPECT_FALSE(Has(src, "INCLUDE"));
    roundtrip::Names names;
    ASSERT_TRUE(NamesFromCollect(ReadFile(dir.file("collect")), names));
    EXPECT_EQ(names.at("ERR_NR"), 0x5C3A) << "the known names count as names in collect";
    EXPECT_TRUE(roundtrip::RoundTripAs(*SyntaxNamed(syntax), dir.path(), BytesOf(kSpectrumCode), names));
  }
}

// An MSX program at 4000h: an inter-slot call by RST 30h, then RST 20h,
// which is a plain restart here, before LD A,FFh and a JR NZ.
const std::string kMsxCode = std::string(
    "\x3E\x48\xCD\xA2\x00"      // LD A,'H'; CALL CHPUT
    "\xF7\x80\x5F\x01"          // RST 30h: slot 80h, address 015Fh
    "\x01\x08\x00"              // LD BC,8
    "\xE7\x3E\xFF\x20\x01"      // RST 20h; LD A,FFh; JR NZ,+1
    "\x00\xC9",                 // NOP; RET
    19);

TEST_F(Platforms, MsxInterSlotCallAndPlainRestarts) {
  WriteFile(dir.file("m.bin"), kMsxCode);
  const RunResult r = Run({"--platform", "msx", "m.bin", "4000"}, "PP4000\nAGHQ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "Platform: msx.\n"));
  EXPECT_TRUE(Has(r.out, "4000h-4005h [program]\t4006h-4008h [data]\t4009h-4012h [program]\t")) << r.out;
  const std::string src = Source();
  for (const char* part : {"CALL   CHPUT\r\n", "RST    $30\r\n", "DEFB $80,$5F,$01", "RST    $20\r\n",
                           "LD     A,$FF\r\n", "JR     NZ,L_4012\r\n", "L_4012: ; jumps: 400F", "CHPUT: EQU $00A2"})
    EXPECT_TRUE(Has(src, part)) << part << "\n" << src;
  EXPECT_FALSE(Has(src, "CALL_OZ"));
  EXPECT_FALSE(Has(src, "INCLUDE"));
  EXPECT_TRUE(roundtrip::RoundTripAs(Syntax::pasmo, dir.path(), BytesOf(kMsxCode)));
  // In out.html the name links to its equate, as to an XREF of z80asm.
  const std::string html = ReadFile(dir.file("out.html"));
  EXPECT_TRUE(Has(html, "<span id=e00A2>")) << html;
  EXPECT_TRUE(Has(html, "<a href=#e00A2>CHPUT</a>")) << html;
}

// Plain Z80 and CP/M: every restart plain, no system calls, no INCLUDE;
// CP/M code starts at 0100h without a prompt, and its BDOS has its name.
TEST_F(Platforms, PlainZ80AndCpm) {
  const std::string code("\xE7\x3E\xFF\x20\x01\x00\xDF\x21\x0E\x09\xCD\x05\x00\xC9", 14);
  WriteFile(dir.file("p.bin"), code);
  RunResult r = Run({"--platform", "z80", "p.bin", "8000"}, "PE\nPP8000\nGQ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "Nothing new to parse: no entry point of the platform lies in the code.\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "Platform: z80.\n"));
  std::string src = Source();
  for (const char* part : {"RST    $20\r\n", "JR     NZ,L_8006\r\n", "RST    $18\r\n", "CALL   L_0005\r\n"})
    EXPECT_TRUE(Has(src, part)) << part << "\n" << src;
  EXPECT_FALSE(Has(src, "CALL_OZ"));
  EXPECT_FALSE(Has(src, "FPP("));
  EXPECT_FALSE(Has(src, "INCLUDE"));

  r = Run({"--platform", "cpm", "p.bin"}, "PE\nPE\nGQ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "\nParse: P)rogram  J)P vector table  A)ddress table  E)ntry points\n"));
  EXPECT_TRUE(Has(r.out, "\n[0100h-010Dh]")) << r.out;
  EXPECT_TRUE(Has(r.out, "Nothing new to parse: the entry points lie in code already parsed.\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "Origin of code")) << r.out;
  EXPECT_TRUE(Has(r.out, "Code area to be parsed is 100h-10Dh\n")) << r.out;
  src = Source();
  EXPECT_TRUE(Has(src, "CALL   BDOS\r\n")) << src;
  EXPECT_TRUE(Has(src, "BDOS: EQU $0005\r\n")) << src;
  EXPECT_TRUE(roundtrip::RoundTripAs(Syntax::pasmo, dir.path(), BytesOf(code)));
}

// The platform is kept in collect; a --platform that differs from the one
// collect holds (none: z88) is one line and exit 2, as FILE and ORIGIN are.
TEST_F(Platforms, CollectKeepsThePlatform) {
  WriteFile(dir.file("calc.bin"), kSpectrumCode);
  RunResult r = Run({"--platform", "spectrum", "calc.bin", "8000"}, "PP8000\nC\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(ReadFile(dir.file("collect")), "; Platform:\r\n{\r\nplatform spectrum\r\nsyntax pasmo\r\n}\r\n"));
  r = Run({}, "AGQ");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Corvane, 0.22\nPlatform: spectrum.\n", 0), 0u) << r.out;
  EXPECT_TRUE(Has(Source(), "DEFB $38\t; end-calc"));
  r = Run({"--platform", "spectrum"}, "Q");
  EXPECT_EQ(r.status, 0);
  r = Run({"--platform", "z88"}, "Q");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "The collect file here is for platform spectrum, not for z88.\n");
  EXPECT_TRUE(r.out.empty());

  std::remove(dir.file("collect").c_str());
  r = Run({"calc.bin", "8000"}, "C\nQ\n");
  ASSERT_EQ(r.status, 0);
  r = Run({"--platform", "msx"}, "Q");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "The collect file here is for platform z88, not for msx.\n");
}

// Start-up reads the platform of collect by the rules its restore reads it
// by: a damaged Platform section is left out, and the analysis is the z88's
// at once, in the banner and against --platform.
TEST_F(Platforms, ADamagedPlatformSectionIsTheZ88sFromTheStart) {
  WriteFile(dir.file("calc.bin"), kSpectrumCode);
  ASSERT_EQ(Run({"--platform", "spectrum", "calc.bin", "8000"}, "C\nQ\n").status, 0);
  const std::string saved = ReadFile(dir.file("collect"));
  const std::string good = "platform spectrum\r\n";
  for (const std::string& body : {good + good, std::string("platform spectre\r\n"), std::string("syntax pasmo\r\n")}) {
    SCOPED_TRACE(body);
    std::string collect = saved;
    const std::size_t at = collect.find(good);
    ASSERT_NE(at, std::string::npos);
    collect.replace(at, good.size() + std::string("syntax pasmo\r\n").size(), body);
    WriteFile(dir.file("collect"), collect);
    RunResult r = Run({}, "Q");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Corvane, 0.22\nReading", 0), 0u) << r.out;
    EXPECT_TRUE(Has(r.out, "Damaged section left out: Platform.\n")) << r.out;
    r = Run({"--platform", "z88"}, "Q");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"--platform", "spectrum"}, "Q");
    EXPECT_EQ(r.status, 2);
  }
}

// A known name is offered, never forced: renamed or removed as any name,
// and the user's name is what out.asm writes.
TEST_F(Platforms, KnownNamesGiveWayToTheUsers) {
  WriteFile(dir.file("calc.bin"), kSpectrumCode);
  const RunResult r =
      Run({"--platform", "spectrum", "calc.bin", "8000"}, "PP8000\nN\n1601\nopen_channel\nN\n5C3D\n\nGQ");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string src = Source();
  EXPECT_TRUE(Has(src, "CALL   open_channel\r\n")) << src;
  EXPECT_TRUE(Has(src, "LD     HL,($5C3D)\r\n")) << src;
  EXPECT_FALSE(Has(src, "ERR_SP"));
  EXPECT_FALSE(Has(src, "CHAN_OPEN"));
  EXPECT_TRUE(roundtrip::RoundTripAs(Syntax::pasmo, dir.path(), BytesOf(kSpectrumCode)));
}

}  // namespace

// --- Inline data rules of the user ------------------------------------------------

namespace {

// A print routine at 8010h that takes the zero-terminated string behind
// each call (EX (SP),HL ... EX (SP),HL; RET), called twice. Decoded as
// code, "Yo!" and its zero swallow the RET behind them into LD HL,C900h.
const std::string kPrintCode = std::string(
    "\xCD\x10\x80Hi\x00\xCD\x10\x80Yo!\x00\xC9\x00\x00"
    "\xE3\x7E\x23\xB7\x28\x04\xD3\x98\x18\xF7\xE3\xC9",
    28);
const char kRuleOnPrint[] = "DI8010\nS\n";
const char kAreasWithRule[] =
    "8000h-8002h [program]\t8003h-8005h [string]\t8006h-8008h [program]\t\n"
    "8009h-800Ch [string]\t800Dh-800Dh [program]\t800Eh-800Fh [void]\t\n"
    "8010h-801Bh [program]\t\nInline data rules:\n8010h: zero-terminated string\n";

class InlineRules : public testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("p.bin"), kPrintCode); }
  // A session from the start; what it saved and wrote.
  struct Outcome {
    RunResult run;
    std::string collect, source;
  };
  Outcome Session(const std::string& input) {
    std::remove(dir.file("collect").c_str());
    Outcome o{RunCorvaneWith(dir.path(), {"--platform", "z80", "p.bin", "8000"}, input + "GCQ"), "", ""};
    o.collect = ReadFile(dir.file("collect"));
    o.source = ReadFile(dir.file("out.asm"));
    return o;
  }
  TempDir dir;
};

TEST_F(InlineRules, DeclaredBeforeOrAfterTheParseTheResultIsTheSame) {
  const Outcome first = Session(std::string(kRuleOnPrint) + "PP8000\nA");
  const Outcome later = Session(std::string("PP8000\n") + kRuleOnPrint + "A");
  ASSERT_EQ(first.run.status, 0);
  ASSERT_EQ(later.run.status, 0);
  EXPECT_TRUE(Has(first.run.out, kAreasWithRule)) << first.run.out;
  EXPECT_TRUE(Has(later.run.out, kAreasWithRule)) << later.run.out;
  EXPECT_EQ(first.collect, later.collect);
  EXPECT_EQ(first.source, later.source);
  EXPECT_TRUE(Has(first.collect, "; Inline Data Rules:\r\n{\r\n$8010 string\r\n}\r\n"));
  EXPECT_TRUE(Has(first.source, "\t\t\t\tCALL   L_8010\r\n\r\n\r\n\t\t\t\tDEFM \"Hi\",$00\r\n\r\nL_8006:\r\n")) << first.source;
  EXPECT_FALSE(Has(first.source, "C900")) << "the flow a decode of the string found is taken back";
  EXPECT_TRUE(roundtrip::RoundTripAs(Syntax::pasmo, dir.path(), BytesOf(kPrintCode)));
}

TEST_F(InlineRules, UndoTakesTheRuleBackAndCollectRestoresIt) {
  const Outcome without = Session("PP8000\n");
  const Outcome undone = Session(std::string("PP8000\n") + kRuleOnPrint + "UA");
  ASSERT_EQ(undone.run.status, 0);
  EXPECT_TRUE(Has(undone.run.out, "Undone: D)efine inline data after calls of 8010h.\n"));
  EXPECT_TRUE(Has(undone.run.out, "\n8000h-801Bh [program]\t\n100.00% resolved.")) << undone.run.out;
  EXPECT_EQ(without.collect, undone.collect);
  EXPECT_EQ(without.source, undone.source);
  EXPECT_TRUE(Has(without.source, "LD     HL,$C900"));

  // Saved and restored: A lists the rule, and a later call is parsed by it.
  const Outcome with = Session(std::string(kRuleOnPrint));
  const RunResult r = RunCorvaneWith(dir.path(), {}, "PP8000\nAGQ");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "Reading inline data rules...\n"));
  EXPECT_TRUE(Has(r.out, kAreasWithRule)) << r.out;

  // Every kind, and N)one to remove a rule.
  const Outcome kinds = Session("DI8010\nC\n2\nDI0010\nE\nFF\nDI0020\nC\n3\nDI0020\nN\nDI0030\nN\nA");
  EXPECT_TRUE(Has(kinds.run.out, "Inline data after calls of 8010h: 2 bytes.\n"));
  EXPECT_TRUE(Has(kinds.run.out, "Inline data after calls of 0010h: up to and including FFh.\n"));
  EXPECT_TRUE(Has(kinds.run.out, "No inline data after calls of 0020h any more.\n"));
  EXPECT_TRUE(Has(kinds.run.out, "0030h has no inline data rule.\n"));
  EXPECT_TRUE(Has(kinds.run.out, "Inline data rules:\n0010h: up to and including FFh\n8010h: 2 bytes\n"))
      << kinds.run.out;
  EXPECT_TRUE(Has(kinds.collect, "{\r\n$0010 end $FF\r\n$8010 count $02\r\n}\r\n"));
}

}  // namespace

// --- Operand marks -------------------------------------------------------------

namespace {

// LD BC,8 on the MSX: the known name SYNCHR (0008h) stands for the number
// until the operand is marked; LD HL,4142h and LD DE,0041h are numbers too.
const std::string kMarkCode("\x01\x08\x00\x21\x42\x41\x11\x41\x00\xC9", 10);

TEST(OperandMarks, EachFormIsWrittenAndAssemblesAndAddressBringsTheReferenceBack) {
  struct Case {
    const char* keys;
    const char* text;
  } const cases[] = {
      {"H", "LD     BC,$0008\r\n"},
      {"D", "LD     BC,8\r\n"},
      {"B", "LD     BC,%0000000000001000\r\n"},
  };
  for (const char* syntax : {"pasmo", "gnu-z80asm", "z80asm"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(syntax) + " " + c.keys);
      TempDir dir;
      WriteFile(dir.file("m.bin"), kMarkCode);
      const RunResult r = RunCorvaneWith(dir.path(), {"--platform", "msx", "--syntax", syntax, "m.bin", "4000"},
                                         std::string("PP4000\nGO4000\n") + c.keys + "O4006\nCS4000\n\x1bGHCQ");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(Has(r.out, std::string("Operand at 4000h written as ")));
      EXPECT_TRUE(Has(r.out, "Operand at 4006h written as character.\n"));
      EXPECT_TRUE(Has(r.out, std::string("4000\t") + std::string(c.text).substr(0, std::string(c.text).size() - 2)))
          << "S shows the mark\n" << r.out;
      const std::string src = ReadFile(dir.file("out.asm"));
      EXPECT_TRUE(Has(src, c.text)) << src;
      EXPECT_TRUE(Has(src, "LD     DE,'A'\r\n")) << src;
      EXPECT_FALSE(Has(src, "SYNCHR")) << "no name replaces a number";
      EXPECT_TRUE(Has(ReadFile(dir.file("out.html")), c.text));
      EXPECT_TRUE(Has(ReadFile(dir.file("collect")), "; Operand Marks:\r\n{\r\n$4000 "));
      roundtrip::Names names;
      ASSERT_TRUE(NamesFromCollect(ReadFile(dir.file("collect")), names));
      EXPECT_TRUE(roundtrip::RoundTripAs(*SyntaxNamed(syntax), dir.path(), BytesOf(kMarkCode), names));
    }
  }
  // Restored; U takes the mark back; A)ddress makes it an address again.
  TempDir dir;
  WriteFile(dir.file("m.bin"), kMarkCode);
  RunResult r = RunCorvaneWith(dir.path(), {"--platform", "msx", "m.bin", "4000"}, "PP4000\nO4000\nDCQ");
  ASSERT_EQ(r.status, 0);
  r = RunCorvaneWith(dir.path(), {}, "GUGQ");
  EXPECT_TRUE(Has(r.out, "Reading operand marks...\n"));
  EXPECT_TRUE(Has(r.out, "Nothing to undo.")) << "a restore brings no step";
  r = RunCorvaneWith(dir.path(), {}, "O4000\nHGUG" "O4000\nAGQ");
  EXPECT_TRUE(Has(r.out, "Undone: O)perand at 4000h as hex.\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "Operand at 4000h is an address again.\n")) << r.out;
  EXPECT_TRUE(Has(ReadFile(dir.file("out.asm")), "LD     BC,SYNCHR\r\n"));
  r = RunCorvaneWith(dir.path(), {}, "O4003\nAO4009\nQ");
  EXPECT_TRUE(Has(r.out, "The operand at 4003h is not marked.\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "No 16-bit number operand at 4009h.\n")) << r.out;
}

}  // namespace
