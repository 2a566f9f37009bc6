// The round trip: "out.asm" assembled again by the real assembler of each
// syntax must give the bytes of the code file, for every instruction form,
// every area kind, every case in which bytes are kept as DEFB, random
// analyses and the bundled example: pasmo and Debian's z80asm read their
// forms as they stand, the z80asm form goes through corvane-pasmo's
// translation into pasmo's syntax.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "names/names.h"
#include "platform/platform.h"
#include "roundtrip/analysis.h"
#include "roundtrip/area_cases.h"
#include "roundtrip/translate.h"

namespace {

using roundtrip::RoundTrip;

// Every syntax, by its name as --syntax takes it.
const Syntax kSyntaxes[] = {Syntax::z80asm, Syntax::pasmo, Syntax::gnu};

void NeedAssembler(Syntax syntax) {
  ASSERT_TRUE(roundtrip::HavePasmo()) << "pasmo is needed for the round trip";
  if (syntax == Syntax::gnu) {
    ASSERT_TRUE(roundtrip::HaveGnuZ80asm()) << "Debian's z80asm is needed for the round trip";
  }
}

// Each test runs once for each syntax, which out.asm is then written for.
class RoundTripTest : public testing::TestWithParam<Syntax> {
 protected:
  void SetUp() override {
    NeedAssembler(GetParam());
    ChooseSyntax(GetParam());
  }
  void TearDown() override { ChooseSyntax(Syntax::z80asm); }
  static bool Z80asm() { return GetParam() == Syntax::z80asm; }
  // The start of a label line of the name: ".name" or "name:".
  static std::string LabelLineOf(const std::string& name) { return Z80asm() ? "." + name : name + ":"; }
};

std::string SyntaxTestName(const testing::TestParamInfo<Syntax>& info) {
  std::string name = SyntaxName(info.param);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

bool InCode(std::uint16_t addr) { return addr >= Org && addr <= gEndOfCode; }

// --- Every instruction form of every page -------------------------------------

// Code that holds every row of every page and every system call, with
// operands that vary from row to row, as one program area. The 16-bit
// operands and the jump targets are collected so that references can be set
// on some of them.
struct FormsImage {
  Bytes code;
  std::vector<std::uint16_t> words;
  std::vector<std::uint16_t> targets;
};

FormsImage EveryForm(std::uint16_t org) {
  FormsImage img;
  Bytes& b = img.code;
  auto operands = [&](Operand kind, int r) {
    const auto d = static_cast<std::uint8_t>(r * 7 + 128);  // index displacement, -128..127
    switch (kind) {
      case Operand::byte:
        b.push_back(static_cast<std::uint8_t>(r * 5 + 3));
        break;
      case Operand::word: {
        // Alternately inside the code and outside it.
        const std::uint16_t w = r % 2 ? static_cast<std::uint16_t>(org + (r * 97) % 0x0A00)
                                      : static_cast<std::uint16_t>(0x0100 + r * 17);
        img.words.push_back(w);
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
        break;
      }
      case Operand::relative: {
        const auto disp = static_cast<std::int8_t>((r * 11) % 200 - 100);
        img.targets.push_back(static_cast<std::uint16_t>(org + b.size() + 1 + disp));
        b.push_back(static_cast<std::uint8_t>(disp));
        break;
      }
      case Operand::indexByte:
        b.push_back(d);
        b.push_back(static_cast<std::uint8_t>(r ^ 0x5A));
        break;
      case Operand::index:
        b.push_back(d);
        break;
      case Operand::none:
      case Operand::indexBit:
        break;
    }
  };
  for (int r = 0; r < 256; ++r) {
    if (r == 0xCB || r == 0xDD || r == 0xED || r == 0xFD || r == 0xDF || r == 0xE7) continue;
    b.push_back(static_cast<std::uint8_t>(r));
    operands(mn[r].operand, r);
  }
  for (int r = 0; r < 256; ++r) b.insert(b.end(), {0xCB, static_cast<std::uint8_t>(r)});
  for (int r = 0; r < 256; ++r) {
    b.insert(b.end(), {0xED, static_cast<std::uint8_t>(r)});
    operands(ed[r].operand, r);
  }
  for (const auto& [prefix, page] : {std::pair{0xDD, &dd}, std::pair{0xFD, &fd}}) {
    for (int r = 0; r < 256; ++r) {
      if (r == 0xCB) continue;
      b.insert(b.end(), {static_cast<std::uint8_t>(prefix), static_cast<std::uint8_t>(r)});
      operands((*page)[r].operand, r);
    }
  }
  for (const auto& [prefix, page] : {std::pair{0xDD, &ddcb}, std::pair{0xFD, &fdcb}}) {
    for (int r = 0; r < 256; ++r) {
      if ((*page)[r].operand != Operand::indexBit) continue;  // holes are two bytes; one sample below
      b.insert(b.end(), {static_cast<std::uint8_t>(prefix), 0xCB, static_cast<std::uint8_t>(r * 7 + 128),
                         static_cast<std::uint8_t>(r)});
    }
    b.insert(b.end(), {static_cast<std::uint8_t>(prefix), 0xCB, 0x00, 0x00});
  }
  for (int r = 0; r < 37; ++r) b.insert(b.end(), {0xE7, static_cast<std::uint8_t>(0x21 + 3 * r)});
  for (int r = 0; r < 27; ++r) b.insert(b.end(), {0xE7, 0x06, static_cast<std::uint8_t>(0xCA + 2 * r)});
  for (int r = 0; r < 58; ++r) b.insert(b.end(), {0xE7, 0x09, static_cast<std::uint8_t>(0x06 + 2 * r)});
  for (int r = 0; r < 16; ++r) b.insert(b.end(), {0xE7, 0x0C, static_cast<std::uint8_t>(0x06 + 2 * r)});
  for (int r = 0; r < 44; ++r) b.insert(b.end(), {0xDF, static_cast<std::uint8_t>(0x21 + 3 * r)});
  // The fall-backs of the call tables.
  b.insert(b.end(), {0xE7, 0x20, 0xE7, 0x06, 0xCB, 0xE7, 0x06, 0x10, 0xE7, 0x09, 0x7A, 0xE7, 0x0C, 0x26,
                     0xDF, 0x22, 0xC9});
  return img;
}

TEST_P(RoundTripTest, EveryInstructionFormWithoutReferences) {
  const FormsImage img = EveryForm(0x8000);
  Analysis a(0x8000, img.code);
  a.Area(Org, gEndOfCode, program);
  a.Generate();
  EXPECT_TRUE(RoundTrip(a.dir(), img.code));
  const std::string s = ReadFile(a.file("out.asm"));
  for (const char* text : {"SLL    (IY", "LD     IXH,", "CALL_OZ(OS_SI)", "CALL_OZ(DC_SCN)", "FPP(FP_BAS)",
                           "IN     F,(C)", "EX     AF,AF'", "RST    0\r\n", "RST    $38"})
    EXPECT_NE(s.find(text), std::string::npos) << text;
}

TEST_P(RoundTripTest, EveryInstructionFormWithReferences) {
  const FormsImage img = EveryForm(0x8000);
  Analysis a(0x8000, img.code);
  a.Area(Org, gEndOfCode, program);
  // Every third word a referenced data address, every third a code address,
  // the rest plain numbers; every fourth jump target a code address. Many of
  // them fall inside instructions and need equates.
  for (std::size_t i = 0; i < img.words.size(); ++i) {
    const std::uint16_t w = img.words[i];
    if (i % 3 == 0) a.DataRef(w, InCode(w));
    if (i % 3 == 1) a.CodeRef(w, InCode(w));
  }
  for (std::size_t i = 0; i < img.targets.size(); i += 4) a.CodeRef(img.targets[i]);
  a.Include(files::stdio).Include(files::floatp);
  a.Generate();
  EXPECT_TRUE(RoundTrip(a.dir(), img.code));
  const std::string s = ReadFile(a.file("out.asm"));
  if (Z80asm()) {
    EXPECT_NE(s.find("\r\nXREF L_"), std::string::npos);
    EXPECT_NE(s.find("\r\nDEFC L_"), std::string::npos);
  } else {
    EXPECT_EQ(s.find("XREF"), std::string::npos);
    EXPECT_EQ(s.find("DEFC"), std::string::npos);
    EXPECT_EQ(s.find("INCLUDE"), std::string::npos);
    EXPECT_EQ(s.find("MODULE"), std::string::npos);
    EXPECT_NE(s.find(": EQU $"), std::string::npos);
  }
}

// --- Every area kind and every case kept as bytes -------------------------------

class AreaCaseRoundTrip : public testing::TestWithParam<area_cases::Case> {
 protected:
  void TearDown() override { ChooseSyntax(Syntax::z80asm); }
};

TEST_P(AreaCaseRoundTrip, Assembles) {
  const area_cases::Case& c = GetParam();
  for (Syntax syntax : kSyntaxes) {
    SCOPED_TRACE(SyntaxName(syntax));
    NeedAssembler(syntax);
    ChooseSyntax(syntax);
    Analysis a(c.org, c.code);
    area_cases::Build(a, c);
    a.Generate();
    EXPECT_TRUE(RoundTrip(a.dir(), c.code));
  }
}

INSTANTIATE_TEST_SUITE_P(Genasm, AreaCaseRoundTrip, testing::ValuesIn(area_cases::kAreaCases),
                         [](const testing::TestParamInfo<area_cases::Case>& info) {
                           return std::string(info.param.name);
                         });

// One file with every kind side by side and every mended case among them.
TEST_P(RoundTripTest, EveryKindInOneFile) {
  const Bytes code = {
      // C000 program: a call, an unknown opcode, an unknown OZ call, a jump.
      0xCD, 0x40, 0xC0, 0xED, 0x63, 0xE7, 0x06, 0x11, 0x3A, 0x28, 0xC0, 0x18, 0x04,
      // C00D program of one byte, cut inside LD BC,nn
      0x01,
      // C00E void, with a data reference at C012
      0x34, 0x12, 0x00, 0x7F, 0x80, 0x22, 0x5C, 0x27,
      // C016 data, nop, mth
      0x11, 0x22, 0x00, 0x00, 0x33,
      // C01B table, odd length
      0x00, 0xC0, 0x0E, 0xC0, 0x99,
      // C020 table of one byte
      0xAA,
      // C021 string without a reference at its start: quotes, backslash,
      // apostrophe, semicolon, ampersand, DEL, 80h
      'a', '"', 'b', '\\', '\'', ';', '&', 0x7F, 0x80, 'z',
      // C02B string with a reference inside its run
      'H', 'e', 'l', 'l', 'o', 0x00,
      // C031 void again
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      // C040 program that runs into the end of the code
      0xC9, 0x00, 0x21,
  };
  Analysis a(0xC000, code);
  a.Area(0xC000, 0xC00C, program).Area(0xC00D, 0xC00D, program);
  a.Area(0xC016, 0xC017, data).Area(0xC018, 0xC019, nop).Area(0xC01A, 0xC01A, mth);
  a.Area(0xC01B, 0xC01F, addrtable).Area(0xC020, 0xC020, addrtable);
  a.Area(0xC021, 0xC02A, string).Area(0xC02B, 0xC030, string);
  a.Area(0xC040, 0xC042, program);
  a.CodeRef(0xC000).CodeRef(0xC040).CodeRef(0xC011).CodeRef(0x0020, false);
  a.DataRef(0xC012).DataRef(0xC01B).DataRef(0xC02B).DataRef(0xC02D).DataRef(0xC028);
  a.DataRef(0x4000, false, false);
  a.Include(files::memory);
  a.Generate();
  EXPECT_TRUE(RoundTrip(a.dir(), code));
}

// --- Random analyses ------------------------------------------------------------

// Random bytes, cut into random areas of every kind, with random references
// (a few of them with the wrong local flag, as a hand-edited collect file may
// give), include groups, names and comments.
void RandomAnalysis(std::uint32_t seed, std::uint16_t org, int size, const std::string& labelStart) {
  std::mt19937 rng(seed);
  Bytes code(size);
  for (auto& byte : code) byte = static_cast<std::uint8_t>(rng());
  Analysis a(org, code);
  const atype kinds[] = {vacuum, program, addrtable, string, data, nop, mth};
  for (std::int32_t pc = Org; pc <= gEndOfCode;) {
    const std::int32_t end = std::min<std::int32_t>(gEndOfCode, pc + static_cast<std::int32_t>(rng() % 40));
    a.Area(pc, end, kinds[rng() % 7]);
    pc = end + 1;
  }
  for (int i = 0; i < size / 8; ++i) {
    const auto addr = static_cast<std::uint16_t>(rng() % 4 ? Org + rng() % size : rng());
    const bool local = rng() % 10 ? InCode(addr) : !InCode(addr);
    if (rng() % 2)
      a.CodeRef(addr, local);
    else
      a.DataRef(addr, local, rng() % 3 != 0);
  }
  for (int g = 1; g < kIncludeGroups; ++g)
    if (rng() % 4 == 0) a.Include(static_cast<files>(g));
  roundtrip::Names names;
  for (int i = 0; i < size / 16; ++i) {
    const auto addr = static_cast<std::uint16_t>(rng() % 8 ? Org + rng() % size : rng());
    const std::string name = "n" + std::to_string(i);
    for (auto it = names.begin(); it != names.end(); ++it)
      if (it->second == addr) {
        names.erase(it);
        break;
      }
    SetName(addr, name);
    names[name] = addr;
  }
  for (int i = 0; i < size / 32; ++i)
    SetComment(static_cast<std::uint16_t>(Org + rng() % size), "say \"" + std::to_string(i) + "\"; {&} ' \\");
  a.Generate();
  const std::string source = ReadFile(a.file("out.asm"));
  EXPECT_NE(source.find("\r\n" + labelStart), std::string::npos) << "no named label line, seed " << seed;
  EXPECT_NE(source.find("\r\n; say \""), std::string::npos) << "no comment line, seed " << seed;
  EXPECT_TRUE(RoundTrip(a.dir(), code, names)) << "seed " << seed;
}

TEST_P(RoundTripTest, RandomAnalyses) {
  const std::uint16_t origins[] = {0x0000, 0x4000, 0xC000, 0xF000};
  // On every platform: their restarts decode apart (a system call on the
  // Z88 only), and a data area behind an RST 28h is a calculator program
  // on the Spectrum.
  for (Platform platform : {Platform::z88, Platform::z80, Platform::spectrum, Platform::msx, Platform::cpm}) {
    SCOPED_TRACE(PlatformName(platform));
    ChoosePlatform(platform);
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      const std::uint16_t org = origins[seed % 4];
      RandomAnalysis(seed, org, org == 0xF000 ? 0x1000 : 0x0C00, Z80asm() ? ".n" : "n");  // F000h: up to FFFFh
    }
  }
  ChoosePlatform(Platform::z88);
}

// --- The check itself -----------------------------------------------------------

// The round trip must be able to fail: out.asm files that are wrong in the
// ways the generator must avoid.
struct Broken {
  const char* name;
  const char* source;  // LF line ends here; made CR LF unless crlf is false
  const char* reason;  // a part of the failure message
  bool crlf = true;
};

const Broken kBroken[] = {
    {"UnknownOpcodeText", "ORG $C000\n\t\t\t\tunknown opcode\n", "pasmo failed"},
    {"UnknownCall", "ORG $C000\n\t\t\t\tCALL_OZ(UNKNOWN)\n", "no call code for CALL_OZ(UNKNOWN)"},
    {"LabelAtWrongAddress", "ORG $C000\n\t\t\t\tNOP\n.L_C000\n\t\t\t\tNOP\n", "L_C000 does not stand at its address"},
    {"UndefinedName", "ORG $C000\n\t\t\t\tJP     L_C000\n", "pasmo failed"},
    {"NameDefinedTwice", "ORG $C000\n.L_C000\n\t\t\t\tJP     L_C000\nDEFC L_C000 = $C000\n", "pasmo failed"},
    {"QuoteInsideRun", "ORG $C000\n\t\t\t\tDEFM \"a\"b\" & $00\n", "bad DEFM"},
    {"JumpAcrossTheTop", "ORG $FFFE\n\t\t\t\tJR     L_0000\nDEFC L_0000 = $0000\n", "pasmo failed"},
    {"WrongBytes", "ORG $C000\n\t\t\t\tDEFB $00,$01\n", "first difference at offset 1"},
    {"LfLineEnds", "ORG $C000\n\t\t\t\tNOP\n", "does not end CR LF", false},
    {"UnknownLine", "ORG $C000\nNOP\n", "unknown line"},
};

// The translator's check, of the z80asm form.
TEST(RoundTripCheck, WrongFilesFail) {
  ASSERT_TRUE(roundtrip::HavePasmo());
  for (const Broken& b : kBroken) {
    TempDir dir;
    std::string text = b.source;
    if (b.crlf) {
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      text = crlf;
    }
    WriteFile(dir.file("out.asm"), text);
    const Bytes want = std::string(b.name) == "JumpAcrossTheTop" ? Bytes{0x18, 0x00} : Bytes{0x00, 0x00};
    const testing::AssertionResult r = RoundTrip(dir.path(), want);
    EXPECT_FALSE(r) << b.name;
    EXPECT_NE(std::string(r.message()).find(b.reason), std::string::npos) << b.name << ": " << r.message();
  }
}

// --- The bundled example --------------------------------------------------------

struct Session {
  const char* name;
  const char* input;  // what the user types after the file name and origin
};

const Session kSessions[] = {
    {"NothingClassified", "GQ"},
    {"EntryOnly", "PPC00A\nGQ"},
    {"FullAnalysis",
     "PJC000\n"       // the entry vector
     "PAC090\nC097\n"  // the handlers, reached through their table
     "DAC0BC\nC0BF\n"  // the table of texts
     "DSC0C0\nC0D5\n"  // the greeting
     "DSC0D6\nC0DB\n"  // the application name
     "GQ"},
};

TEST_P(RoundTripTest, BundledExample) {
  const std::string bin = ReadFile(ExamplePath("hello.bin"));
  ASSERT_FALSE(bin.empty()) << "examples/hello.bin is missing";
  const Bytes code(bin.begin(), bin.end());
  for (const Session& s : kSessions) {
    TempDir dir;
    WriteFile(dir.file("hello.bin"), bin);
    const RunResult r =
        RunCorvaneWith(dir.path(), {"--syntax", SyntaxName(GetParam())}, std::string("hello.bin\nC000\n") + s.input);
    ASSERT_EQ(r.status, 0) << s.name << "\n" << r.out;
    EXPECT_NE(r.out.find("Assembler Source Generation completed."), std::string::npos) << s.name;
    EXPECT_TRUE(RoundTrip(dir.path(), code)) << s.name;
  }
}

// The bundled collect file restored against a code file that has since
// become shorter or longer: one line gives both sizes, the areas are cut or
// followed by a void one and otherwise stay as saved (the two strings side
// by side stay two), the share never passes 100%, and out.asm assembles to
// the code file as it is now.
TEST_P(RoundTripTest, RestoreAgainstACodeFileOfAnotherSize) {
  const std::string bin = ReadFile(ExamplePath("hello.bin"));
  ASSERT_EQ(bin.size(), 0xDCu);
  const struct {
    std::string code;
    const char* size;
    const char* lastAreas;  // the last line of A's listing
  } cases[] = {
      {bin.substr(0, 0x80), "80h", "\nC000h-C008h [program]\tC009h-C009h [void]\tC00Ah-C07Fh [program]\t\n"},
      {bin.substr(0, 0x10), "10h", "\nC000h-C008h [program]\tC009h-C009h [void]\tC00Ah-C00Fh [program]\t\n"},
      {bin.substr(0, 0xDB), "DBh", "\nC0C0h-C0D5h [string]\tC0D6h-C0DAh [string]\t\n"},
      {bin + std::string(0x40, '\x00'), "11Ch", "\nC0C0h-C0D5h [string]\tC0D6h-C0DBh [string]\tC0DCh-C11Bh [void]\t\n"},
      {bin + "\xC9", "DDh", "\nC0C0h-C0D5h [string]\tC0D6h-C0DBh [string]\tC0DCh-C0DCh [void]\t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    WriteFile(dir.file("hello.bin"), c.code);
    WriteFile(dir.file("collect"), ReadFile(ExamplePath("hello.collect")));
    const RunResult r = RunCorvaneWith(dir.path(), {"--syntax", SyntaxName(GetParam())}, "A\nG\nQ\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("Saved areas cover DCh bytes, the code file ") + c.size +
                         ": areas are cut at the end of the code, and code they do not cover is void.\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(c.lastAreas), std::string::npos) << r.out;
    for (std::size_t at = r.out.find("% resolved."); at != std::string::npos;
         at = r.out.find("% resolved.", at + 1)) {
      const std::size_t from = r.out.rfind('\n', at) + 1;
      EXPECT_LE(std::stod(r.out.substr(from, at - from)), 100.0) << r.out.substr(from, at - from);
    }
    EXPECT_NE(r.out.find("Assembler Source Generation completed."), std::string::npos);
    EXPECT_TRUE(RoundTrip(dir.path(), Bytes(c.code.begin(), c.code.end())));
  }
}

INSTANTIATE_TEST_SUITE_P(Syntaxes, RoundTripTest, testing::ValuesIn(kSyntaxes), SyntaxTestName);

}  // namespace
