// End-to-end tests of the symbol files of the tool chains: each made by its
// tool chain in the test (sdcc, pasmo, Debian's z80asm) or kept as a fixture
// written from its documented form (a z88dk map), read by I with the form
// it was told by and the counts of what it did; and the symbol file that W
// and --write-names write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {


size_t CountLines(const std::string& text, const std::string& head) {
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, head.size(), head) == 0) ++n;
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return n;
}

class SymbolFiles : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin"))); }
  // Runs a tool chain's command in the test's directory.
  void Tool(const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && " + command + " >tool.txt 2>&1").c_str()), 0)
        << command << "\n" << ReadFile(dir.file("tool.txt"));
  }
  // hello.bin at C000, parsed from its entry vector, then the keys, then G.
  RunResult Run(const std::string& keys) {
    return RunCorvaneWith(dir.path(), {"hello.bin", "C000"}, "P\nJ\nC000\n" + keys + "G\nQ\n");
  }
  std::string Import(const std::string& file) { return "I\n" + file + "\n"; }
  std::string Source() { return ReadFile(dir.file("out.asm")); }
  TempDir dir;
};

// sdcc's linker map and NoICE file of a compiled program: the program's
// names are taken, the linker's own (area starts and lengths) ignored.
// The second file names the same addresses again: all unchanged.
TEST_F(SymbolFiles, SdccMapAndNoiceFile) {
  WriteFile(dir.file("prog.c"),
            "int counter;\n"
            "int add(int a, int b) { return a + b; }\n"
            "void main(void) { counter = add(counter, 2); }\n");
  Tool("sdcc -mz80 --code-loc 0xC000 --data-loc 0x2000 --no-std-crt0 prog.c");
  const std::string noi = ReadFile(dir.file("prog.noi"));
  const size_t linkers = CountLines(noi, "DEF s__") + CountLines(noi, "DEF l__") + CountLines(noi, "DEF .__.ABS.");
  ASSERT_GT(linkers, 0u);
  ASSERT_TRUE(Has(noi, "DEF _add 0xC000\n")) << noi;

  RunResult r = Run(Import("prog.map") + Import("prog.noi"));
  ASSERT_EQ(r.status, 0);
  const std::string ignored = std::to_string(linkers) + " ignored.\n";
  EXPECT_TRUE(Has(r.out, "Enter symbol file name: Reading it as an sdcc linker map.\n"
                         "3 names taken, 0 replaced, 0 unchanged, " + ignored))
      << r.out;
  EXPECT_TRUE(Has(r.out, "Enter symbol file name: Reading it as an sdcc NoICE file.\n"
                         "0 names taken, 0 replaced, 3 unchanged, " + ignored))
      << r.out;
  const std::string src = Source();
  for (const char* part : {"\r\n._add", "\r\n._main", "_counter"}) EXPECT_TRUE(Has(src, part)) << part;
  EXPECT_FALSE(Has(src, "s__CODE"));
}

// pasmo's symbol table, with one address named by hand before: that name
// is replaced, and the report says which.
TEST_F(SymbolFiles, PasmoSymbolTableReplacesAHandGivenName) {
  WriteFile(dir.file("names.asm"),
            "        ORG 0C000h\n"
            "start:  JP main\n"
            "        DEFS 7\n"
            "main:   DEFS 87\n"
            "print:  DEFS 12\n"
            "calc:   RET\n");
  Tool("pasmo names.asm names.bin names.sym");
  ASSERT_TRUE(Has(ReadFile(dir.file("names.sym")), "EQU 0C061H")) << ReadFile(dir.file("names.sym"));
  RunResult r = Run("N\nC061\nmyprint\n" + Import("names.sym") + Import("names.sym"));
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "Reading it as a pasmo symbol table.\n"
                         "3 names taken, 1 replaced, 0 unchanged, 0 ignored.\n"
                         "Replaced at C061h: myprint by print.\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "Reading it as a pasmo symbol table.\n"
                         "0 names taken, 0 replaced, 4 unchanged, 0 ignored.\n"))
      << r.out;
  EXPECT_TRUE(Has(Source(), "\tCALL   print\r\n"));
}

// Debian's z80asm writes its label file with -L.
TEST_F(SymbolFiles, Z80asmLabelFile) {
  WriteFile(dir.file("names.z80"),
            "        org 0xc000\n"
            "start:  jp main\n"
            "        defs 7\n"
            "main:   defs 87\n"
            "print:  defs 12\n"
            "calc:   ret\n");
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && z80asm -i names.z80 -o names.bin -L 2>names.lab").c_str()), 0);
  ASSERT_TRUE(Has(ReadFile(dir.file("names.lab")), "print:\tequ $c061")) << ReadFile(dir.file("names.lab"));
  RunResult r = Run(Import("names.lab"));
  EXPECT_TRUE(Has(r.out, "Reading it as a z80asm label file.\n4 names taken, 0 replaced, 0 unchanged, 0 ignored.\n"))
      << r.out;
  EXPECT_TRUE(Has(Source(), "\tJP     calc\r\n"));
}

// A z88dk map (kept as a fixture in its documented form): the addresses
// are taken, the constants ignored. A DEFC list and the plain definitions
// are told apart too.
TEST_F(SymbolFiles, Z88dkMapAndDefcList) {
  WriteFile(dir.file("hello.map"), ReadFile(std::string(CORVANE_SOURCE_DIR) + "/tests/symbols/hello.z88dk.map"));
  WriteFile(dir.file("hello.def"), "DEFC print = $C061 ; hello\r\nDEFC calc = $C06D ; hello\r\n");
  RunResult r = Run(Import("hello.map") + Import("hello.def"));
  EXPECT_TRUE(Has(r.out, "Reading it as a z88dk map.\n5 names taken, 0 replaced, 0 unchanged, 4 ignored.\n"))
      << r.out;
  EXPECT_TRUE(Has(r.out, "Reading it as a z88dk DEFC list.\n0 names taken, 0 replaced, 2 unchanged, 0 ignored.\n"))
      << r.out;
  for (const char* part : {"\r\n.main ", "\r\n.again ", "LD     HL,greeting\r\n", "\tCALL   print\r\n"})
    EXPECT_TRUE(Has(Source(), part)) << part;
}

// Three lines naming one address keep the last, as before, and count as one
// name and two ignored; a file of no known form is refused in one line and
// changes nothing; more replaced names than are shown end in a count.
TEST_F(SymbolFiles, CountsAndRefusals) {
  WriteFile(dir.file("three.sym"), "one EQU $C061\ntwo EQU $C061\nthree EQU $C061\n");
  static const char kJunk[] = "\x01\x02\xFF\x00garbage\n\x7F\x80 no definitions here\n";
  WriteFile(dir.file("junk.bin"), std::string(kJunk, sizeof kJunk - 1));
  WriteFile(dir.file("empty.sym"), "");
  std::string many, renamed;
  for (int i = 0; i < 7; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "n%d EQU $C0%02X\n", i, 0x10 + i);
    many += line;
    std::snprintf(line, sizeof line, "m%d EQU $C0%02X\n", i, 0x10 + i);
    renamed += line;
  }
  WriteFile(dir.file("many.sym"), many);
  WriteFile(dir.file("renamed.sym"), renamed);
  RunResult r = Run(Import("three.sym") + Import("junk.bin") + Import("empty.sym") + Import("many.sym") +
                    Import("renamed.sym"));
  EXPECT_TRUE(Has(r.out, "Reading it as a list of definitions.\n1 name taken, 0 replaced, 0 unchanged, 2 ignored.\n"))
      << r.out;
  const std::string refused =
      "Enter symbol file name: Symbol file not read: no line of it is a symbol definition of a known form.\n";
  EXPECT_EQ(CountLines(r.out, refused.substr(0, 40)), 2u) << r.out;
  EXPECT_TRUE(Has(r.out, "7 names taken, 0 replaced, 0 unchanged, 0 ignored.\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "0 names taken, 7 replaced, 0 unchanged, 0 ignored.\n"
                         "Replaced at C010h: n0 by m0.\nReplaced at C011h: n1 by m1.\nReplaced at C012h: n2 by m2.\n"
                         "Replaced at C013h: n3 by m3.\nReplaced at C014h: n4 by m4.\n... and 2 more replaced.\n"))
      << r.out;
  EXPECT_TRUE(Has(Source(), "\r\n.three ")) << Source();
}

// W writes the names as "name EQU $xxxx" lines sorted by address, which I
// reads back; --write-names does the same for a saved analysis and ends.
TEST_F(SymbolFiles, WriteNamesAndReadThemBack) {
  RunResult r = Run("N\nC06D\ncalc\nN\nC061\nprint\nN\n2000\ncounter\nW\nout.sym\nC\n");
  EXPECT_TRUE(Has(r.out, "Enter name of the symbol file to write: 3 names written to out.sym.\n")) << r.out;
  const std::string written = "counter EQU $2000\r\nprint EQU $C061\r\ncalc EQU $C06D\r\n";
  EXPECT_EQ(ReadFile(dir.file("out.sym")), written);

  RunResult option = RunCorvaneWith(dir.path(), {"--write-names", "again.sym"}, "");
  EXPECT_EQ(option.status, 0);
  EXPECT_TRUE(Has(option.out, "3 names written to again.sym.\nReleasing allocated memory...\n")) << option.out;
  EXPECT_EQ(ReadFile(dir.file("again.sym")), written);
  RunResult none = RunCorvaneWith(dir.path(), {"--new", "--write-names", "x.sym"}, "");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "corvane: --write-names needs the analysis of a collect file: 'collect' is not read with --new\n");

  TempDir fresh;
  WriteFile(fresh.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  WriteFile(fresh.file("out.sym"), written);
  RunResult back = RunCorvaneWith(fresh.path(), {"hello.bin", "C000"}, "I\nout.sym\nQ\n");
  EXPECT_TRUE(Has(back.out, "Reading it as a list of definitions.\n3 names taken, 0 replaced, 0 unchanged, 0 ignored.\n"))
      << back.out;
}

}  // namespace
