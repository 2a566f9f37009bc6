// End-to-end tests of start-up, the menu loop and shut-down, running the
// real program with a scripted standard input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

// Runs the program on scripted input and judges it by its exit status, its console text and the
// files it leaves. A test fills a fresh temporary directory, passes RunCorvane a string holding
// the typed lines, then compares the result; the constants below are the texts that several tests
// expect. Typed input is not echoed, so in the expected output a prompt runs straight into the
// next message. Status 0 goes with quitting or running out of input, 255 with a code file that
// cannot be used.
const std::string kMenu = kMenuText;
const std::string kResolved0 = "\n0.00% resolved.\n";
// Ends the output after Q and after the end of input alike; the exact texts expected with status
// 255 do not contain it.
const std::string kBye = "Releasing allocated memory...\nKestrix ended.\n";

// The fill hardly matters to the callers here: they check sizes, areas and messages, not decoded
// instructions.
void WriteCode(const TempDir& dir, std::size_t size, unsigned char fill = 0) {
  WriteBytes(dir.file("code.bin"), std::vector<unsigned char>(size, fill));
}

// 4000h bytes from C000h end exactly at FFFFh, so only the area below the code is listed as
// external.
TEST(Startup, CodeAtC000FillsTheAddressSpaceAndListsAreas) {
  TempDir dir;
  WriteCode(dir, 0x4000);
  RunResult r = RunCorvane(dir.path(), "code.bin\nC000\nA\nV\nq\n");
  EXPECT_EQ(r.status, 0);
  // The whole output is compared. The key noted beside each menu is the one read at that menu, so
  // its effect is the text that follows.
  EXPECT_EQ(r.out,
            "Corvane, 0.22\n"
            "Enter filename of Z80 code: Origin of code (hex): "
            "Extern areas: \n0000h-BFFFh [void]\t\n\n"
            "Code area to be parsed is C000h-FFFFh\n" +
                kResolved0 + kMenu +                     // A
                "\nC000h-FFFFh [void]\t" + kResolved0 + kMenu +  // V
                "\nC000h-FFFFh [void]\t\n" + kResolved0 + kMenu + kBye);
}

// origin is typed as it stands and may hold several lines. The last address is origin + size - 1:
// F000h with FFFh bytes ends at FFFEh, leaving the one-byte area FFFFh-FFFFh above it.
struct BoundsCase {
  const char* origin;
  std::size_t size;
  const char* externs;
  const char* range;
};

class StartupBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(StartupBounds, ExternalAreasSurroundTheCode) {
  const BoundsCase& c = GetParam();
  TempDir dir;
  WriteCode(dir, c.size);
  RunResult r = RunCorvane(dir.path(), std::string("code.bin\n") + c.origin + "\nQ\n");
  EXPECT_EQ(r.status, 0);
  // One contiguous text is searched for, so an extra or missing area fails the test; with empty
  // externs the heading must be followed directly by the blank line.
  EXPECT_NE(r.out.find(std::string("Extern areas: ") + c.externs + "\n\nCode area to be parsed is " +
                       c.range + "\n"),
            std::string::npos)
      << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Origins, StartupBounds,
    ::testing::Values(BoundsCase{"0", 0x100, "\n0100h-FFFFh [void]\t", "0h-FFh"},
                      BoundsCase{"100", 0x20, "\n0000h-00FFh [void]\t0120h-FFFFh [void]\t", "100h-11Fh"},
                      BoundsCase{"F000", 0xFFF, "\n0000h-EFFFh [void]\tFFFFh-FFFFh [void]\t", "F000h-FFFEh"},
                      BoundsCase{"0", 0x10000, "", "0h-FFFFh"},
                      BoundsCase{"not-a-number\n0", 0x10, "\n0010h-FFFFh [void]\t", "0h-Fh"}));

// Every reply that asks for a hexadecimal number takes the common spellings:
// a whole session typed in each of them gives the same console output and
// the same files as the one typed with bare digits.
TEST(Replies, EverySpellingOfANumberGivesTheSameSession) {
  // These are printf formats, each with a single unsigned conversion; some add blanks, a tab or a
  // carriage return around the number.
  const std::vector<std::string> styles = {"%X", "%x", "$%X", "$%x", "%Xh", "%XH", "%xh",
                                           "0x%X", "0X%x", "  %X  ", "\t$%X \r", " 0x%x\r"};
  auto session = [](const std::string& style) {
    auto n = [&style](unsigned v) {
      char text[32];
      std::snprintf(text, sizeof text, style.c_str(), v);
      return std::string(text) + "\n";
    };
    // The escape character and the text after it must stay separate literals: in "\x1bF" the F
    // would be taken as another digit of the hex escape. C9 is typed the same in every style.
    return "hello.bin\n" + n(0xC000) + "P\nJ\n" + n(0xC000) + "P\nA\n" + n(0xC090) + n(0xC097) +
           "D\nA\n" + n(0xC0BC) + n(0xC0BF) + "D\nS\n" + n(0xC0C0) + n(0xC0D5) + "D\nS\n" + n(0xC0D6) +
           n(0xC0DB) + "S\n" + n(0xC000) + "\x1b" + "M\n" + n(0xC0C0) + "\x1b" + "F\nC9\n" +
           n(0xC000) + "\x1b\x1b\x1b\x1b\x1b\x1b" + "P\nP\n" + n(0xC0A0) + "V\nG\nC\nQ\n";
  };
  TempDir plain;
  WriteFile(plain.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  const RunResult want = RunCorvane(plain.path(), session("%X"));
  ASSERT_EQ(want.status, 0);
  // These checks keep the reference run meaningful; otherwise two sessions that failed alike would
  // compare equal. C000h-C0DBh is 220 bytes, and 99.55% corresponds to 219 of them.
  ASSERT_EQ(want.out.find("Not a hexadecimal number."), std::string::npos) << want.out;
  ASSERT_NE(want.out.find("Code area to be parsed is C000h-C0DBh\n"), std::string::npos) << want.out;
  ASSERT_NE(want.out.find("\n99.55% resolved.\n"), std::string::npos) << want.out;
  for (const std::string& style : styles) {
    SCOPED_TRACE(style);
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    const RunResult r = RunCorvane(dir.path(), session(style));
    EXPECT_EQ(r.status, 0);
    // Equality is exact, so neither the spelling typed nor the directory's path may show up in the
    // output.
    EXPECT_EQ(r.out, want.out);
    EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(plain.file("out.asm")));
    EXPECT_EQ(ReadFile(dir.file("collect")), ReadFile(plain.file("collect")));
  }
}

// The program ends before asking for the origin, so the C000 line is never used.
TEST(Startup, MissingCodeFileEndsWithStatus255) {
  TempDir dir;
  RunResult r = RunCorvane(dir.path(), "nosuch.bin\nC000\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Corvane, 0.22\nEnter filename of Z80 code: Code file not found.\n");
}

TEST(Startup, EmptyOrUnnamedCodeFilesAreRefused) {
  TempDir dir;
  WriteCode(dir, 0);
  RunResult empty = RunCorvane(dir.path(), "code.bin\nC000\n");
  EXPECT_EQ(empty.status, 255);
  EXPECT_NE(empty.out.find("Code file is empty.\n"), std::string::npos);

  // 4096 characters is one more than the longest name accepted.
  RunResult longName = RunCorvane(dir.path(), std::string(4096, 'a') + "\n");
  EXPECT_EQ(longName.status, 255);
  EXPECT_NE(longName.out.find("File name too long: at most 4095 characters.\n"), std::string::npos);
}

// 10000 is a valid hexadecimal number but one above FFFFh, so the reply gets the range message and
// the prompt comes again.
TEST(Startup, OriginAboveFFFFIsAskedAgain) {
  TempDir dir;
  WriteCode(dir, 0x10);
  RunResult r = RunCorvane(dir.path(), "code.bin\n10000\nC000\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Origin of code (hex): Origin out of range: it must lie from 0000h to FFFFh.\n"
                       "Origin of code (hex): Extern areas:"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Code area to be parsed is C000h-C00Fh\n"), std::string::npos);
}

// From FF00h only 10000h - FF00h = 100h bytes fit, so most of the 70000 are dropped and the code
// area ends at FFFFh.
TEST(Startup, CodeBeyondTheAddressSpaceIsCutAtFFFF) {
  TempDir dir;
  WriteCode(dir, 70000);
  RunResult r = RunCorvane(dir.path(), "code.bin\nFF00\nA\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Code file does not fit the address space from FF00h; only its first 100h "
                       "bytes are used.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Code area to be parsed is FF00h-FFFFh\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nFF00h-FFFFh [void]\t\n0.00% resolved."), std::string::npos);
}

TEST(Menu, LowerCaseQuitsAndUnknownKeysRedrawTheMenu) {
  TempDir dir;
  WriteCode(dir, 0x10);
  RunResult upper = RunCorvane(dir.path(), "code.bin\n0\nz\n#\nQ\n");
  RunResult lower = RunCorvane(dir.path(), "code.bin\n0\nz\n#\nq\n");
  EXPECT_EQ(upper.status, 0);
  EXPECT_EQ(upper.out, lower.out);
  // One menu at the start and one after each of the two unknown keys; Q draws none.
  EXPECT_EQ(CountOf(upper.out, kResolved0 + kMenu), 3u);
  EXPECT_EQ(upper.out.substr(upper.out.size() - kBye.size()), kBye);
}

// The two z keys each redraw the first menu, giving three, and q works without a line break after
// it.
TEST(Menu, KeysMayShareALineInAScript) {
  TempDir dir;
  WriteCode(dir, 0x10);
  RunResult r = RunCorvane(dir.path(), "code.bin\r\n0\r\nzzq");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOf(r.out, kMenu), 3u);
}

// Input that ends at any point shuts the program down as Q does.
TEST(Menu, EndOfInputAnywhereShutsDownWithStatus0) {
  TempDir dir;
  WriteCode(dir, 0x10);
  // The input runs out at the file name, at the origin, at the first menu and after an unknown
  // key.
  for (const char* input : {"", "code.bin\n", "code.bin\nC000\n", "code.bin\nC000\nx\n"}) {
    RunResult r = RunCorvane(dir.path(), input);
    EXPECT_EQ(r.status, 0) << input;
    // Guards against a program that keeps asking once its input has ended.
    EXPECT_FALSE(r.timedOut) << input;
    EXPECT_EQ(r.out.substr(r.out.size() - kBye.size()), kBye) << input;
  }
}

}  // namespace

namespace {

// A collect file whose code file has gone: the analysis cannot be restored,
// start-up ends as with a typed name that cannot be used, and the collect
// file stays.
TEST(Startup, ACollectFileWhoseCodeFileIsGoneEndsWithStatus255) {
  TempDir dir;
  const std::string saved = "; File:\r\n{gone.bin}\r\n";
  WriteFile(dir.file("collect"), saved);
  // The keys would drive the menu if start-up went on; the exact output and the absence of out.asm
  // show that none was acted on.
  RunResult r = RunCorvane(dir.path(), "S\nP\nM\nD\nF\nG\nC\nA\nV\nQ\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Corvane, 0.22\nReading collect file...\nFilename: gone.bin\n'gone.bin' not found.\n");
  EXPECT_EQ(ReadFile(dir.file("collect")), saved);
  EXPECT_FALSE(FileExists(dir.file("out.asm")));
}

}  // namespace

namespace {

// In the include section a token that is not a number ends the section with
// "Unknown parameter.", and so does the end of the text there (the file's
// end or 1Ah); the flags read before it stay and the program goes on.
TEST(Restore, IncludeSectionEndsAtATokenThatIsNotANumber) {
  // The local area matches the 10h bytes of code at C000h, and name and areas come from this text,
  // so the script needs only menu keys.
  const std::string head =
      "; File:\r\n{code.bin}\r\n\r\n; Local Areas:\r\n{\r\n($C000, $C00F void)\r\n}\r\n\r\n"
      "; External Areas:\r\n{\r\n($0000, $BFFF void), ($C010, $FFFF void)\r\n}\r\n\r\n"
      "{\r\n}\r\n{\r\n}\r\n{\r\n}\r\n{\r\n}\r\n\r\n; Include files referenced in code:\r\n{\r\n"
      "\t1 ; 'stdio.def'\r\n";
  const std::string restored = "Reading Include file references...\nUnknown parameter.\n";
  // The tails are a token that is no number, the end of the file, and 1Ah with a well-formed entry
  // behind it that must not be read.
  for (const std::string& tail : {std::string("\tx ; 'fileio.def'\r\n}\r\n"), std::string(""),
                                  std::string("\x1A\t1 ; 'fileio.def'\r\n}\r\n")}) {
    SCOPED_TRACE(tail);
    TempDir dir;
    WriteCode(dir, 0x10);
    WriteFile(dir.file("collect"), head + tail);
    RunResult r = RunCorvane(dir.path(), "G\nQ\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(restored + kResolved0 + kMenu), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Unexpected end of collect file."), std::string::npos) << r.out;
    // The group read before the end is still written.
    const std::string source = ReadFile(dir.file("out.asm"));
    // The blank line right after this INCLUDE shows that no entry for fileio.def follows it.
    EXPECT_NE(source.find("\tINCLUDE \"#stdio_def\"\r\n\r\n"), std::string::npos) << source;
  }
}

}  // namespace
