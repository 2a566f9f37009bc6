// End-to-end tests of the command line: corvane [FILE [ORIGIN]], --help,
// --version and wrong command lines, each without and with a "collect" file
// in the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const std::string kBanner = "Corvane, 0.22\n";
const std::string kAskFile = "Enter filename of Z80 code: ";
const std::string kAskOrigin = "Origin of code (hex): ";
const std::string kUsageHead = "Usage: corvane [OPTION...] [FILE [ORIGIN]]\n";
const std::string kStartC000 =
    "Extern areas: \n0000h-BFFFh [void]\tC0DCh-FFFFh [void]\t\n\nCode area to be parsed is C000h-C0DBh\n";
const std::string kBye = "Releasing allocated memory...\nKestrix ended.\n";
// A few commands after start-up, so that the runs compare on more than the
// start: parse the entry vector, list the areas, write out.asm.
const std::string kCommands = "P\nJ\nC000\nA\nG\nQ\n";

// Every file of a directory with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    files[e.path().filename().string()] = ReadFile(e.path().string());
  }
  return files;
}

class CommandLineTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    if (withCollect()) WriteFile(dir.file("collect"), ReadFile(ExamplePath("hello.collect")));
  }
  bool withCollect() const { return GetParam(); }
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunCorvaneWith(dir.path(), args, input);
  }
  TempDir dir;
};

// --help and --version answer on standard output, whatever else the command
// line holds, and do nothing else: no restore, no prompt, no file.
TEST_P(CommandLineTest, HelpAndVersionAnswerAndEnd) {
  const auto before = Snapshot(dir.path());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"hello.bin", "C000", "--help"}, {"--bogus", "--help"}, {"a", "b", "c", "-h"}}) {
    SCOPED_TRACE(args.front() + " ...");
    RunResult r = Run(args, "hello.bin\nC000\nQ\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(kUsageHead, 0), 0u) << r.out;
    // The arguments, the keys (the menu as the program shows it), the
    // files and where the guide is.
    for (const std::string& part : {std::string("FILE"), std::string("ORIGIN"), std::string(kMenuText),
                                    std::string("out.asm"), std::string("out.html"), std::string("collect"),
                                    std::string("README.md"), std::string("--collect FILE"),
                                    std::string("FILE.rescue"), std::string("--output NAME"),
                                    std::string("--new"), std::string("--platform NAME"),
                                    std::string("--syntax NAME")}) {
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(r.err, "");
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"hello.bin", "--version"}, {"x", "y", "z", "--version"}}) {
    RunResult r = Run(args, "Q\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Corvane 0.22\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// A command line that cannot be followed: one line saying why and the usage
// on standard error, exit status 2, nothing else done.
TEST_P(CommandLineTest, WrongCommandLinesGiveTheUsageAndStatus2) {
  const RunResult help = Run({"--help"});
  const auto before = Snapshot(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--bogus"}, "corvane: unknown option '--bogus'"},
      {{"-x", "hello.bin"}, "corvane: unknown option '-x'"},
      {{"hello.bin", "C000", "--verbose"}, "corvane: unknown option '--verbose'"},
      {{"hello.bin", "C000", "extra"}, "corvane: too many arguments"},
      {{"--", "hello.bin", "C000", "--help"}, "corvane: too many arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult r = Run(c.args, "hello.bin\nC000\nQ\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line + "\n\n" + help.out);
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// An ORIGIN that is not a number, or lies above FFFFh, is refused with the
// line the origin prompt gives, on standard error, with status 2 and before
// anything is done.
TEST_P(CommandLineTest, AnOriginThatCannotBeUsedIsRefusedBeforeAnythingIsDone) {
  const auto before = Snapshot(dir.path());
  const std::string notHex = "Not a hexadecimal number.\n";
  const std::string range = "Origin out of range: it must lie from 0000h to FFFFh.\n";
  const std::pair<std::string, std::string> cases[] = {
      {"zz", notHex},        {"", notHex},          {"$", notHex},    {"0x", notHex},
      {"C000 C0DB", notHex}, {"$C000h", notHex},    {"+1", notHex},   {"12zz", notHex},
      {"10000", range},      {"$FFFFFFFFF", range}, {"0x10000", range}, {"-1", notHex},
      {"-0x10", notHex}};
  for (const auto& [origin, message] : cases) {
    SCOPED_TRACE("'" + origin + "'");
    RunResult r = Run({"hello.bin", origin}, "C000\nQ\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message);
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "WithCollect" : "WithoutCollect");
                         });

// ------------------------------------------------------------ without collect

class WithoutCollect : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin"))); }
  TempDir dir;
};

std::string Without(std::string text, const std::string& cut) {
  const std::size_t at = text.find(cut);
  if (at != std::string::npos) text.erase(at, cut.size());
  return text;
}

// FILE and ORIGIN skip their prompts: everything else is what typing the
// two replies gives, and so is out.asm.
TEST_F(WithoutCollect, FileAndOriginSkipTheirPrompts) {
  const RunResult typed = RunCorvane(dir.path(), "hello.bin\nC000\n" + kCommands);
  ASSERT_EQ(typed.status, 0);
  ASSERT_EQ(typed.out.rfind(kBanner + kAskFile + kAskOrigin + kStartC000, 0), 0u) << typed.out;
  const std::string source = ReadFile(dir.file("out.asm"));
  ASSERT_FALSE(source.empty());

  RunResult fileOnly = RunCorvaneWith(dir.path(), {"hello.bin"}, "C000\n" + kCommands);
  EXPECT_EQ(fileOnly.status, 0);
  EXPECT_EQ(fileOnly.out, Without(typed.out, kAskFile));
  EXPECT_EQ(fileOnly.err, "");
  EXPECT_EQ(ReadFile(dir.file("out.asm")), source);

  for (const char* origin :
       {"C000", "c000", "$C000", "$c000", "C000h", "C000H", "0xC000", "0XC000", " C000 ", "0000C000"}) {
    SCOPED_TRACE(std::string("'") + origin + "'");
    std::filesystem::remove(dir.file("out.asm"));
    RunResult r = RunCorvaneWith(dir.path(), {"hello.bin", origin}, kCommands);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Without(Without(typed.out, kAskFile), kAskOrigin));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir.file("out.asm")), source);
  }
}

// The code file named on the command line meets the checks of a typed name,
// with the same messages and status 255.
// A code file named on the command line that cannot be used: the status of
// a typed name, but one line on standard error with the program's name, the
// file's name and the reason, as the other tools say it. The typed name
// keeps the prompt's lines.
TEST_F(WithoutCollect, ACodeFileThatCannotBeUsedIsRefusedOnStandardError) {
  WriteFile(dir.file("empty.bin"), "");
  WriteFile(dir.file("locked.bin"), "x");
  ::chmod(dir.file("locked.bin").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads a file without read permission
  const std::string tooLong(4096, 'n');
  struct Case {
    std::string name;
    std::string typedMessage;  // after the prompt, when typed
    std::string error;         // on standard error, when given as FILE
  };
  const std::vector<Case> cases = {
      {"nosuch.bin", "Code file not found.\n", "corvane: cannot open 'nosuch.bin': No such file or directory\n"},
      {".", "Code file is not a regular file.\n", "corvane: cannot open '.': Is a directory\n"},
      {"/dev/null", "Code file is not a regular file.\n", "corvane: cannot use '/dev/null': not a regular file\n"},
      {"empty.bin", "Code file is empty.\n", "corvane: cannot use 'empty.bin': the file is empty\n"},
      {tooLong, "File name too long: at most 4095 characters.\n",
       "corvane: cannot open '" + tooLong + "': File name too long\n"},
      {"a}b.bin", "File name cannot be saved in the collect file: it holds \"}\" or a control character.\n",
       "corvane: cannot use 'a}b.bin': the collect file cannot store a name with \"}\" or a control character\n"},
      {"locked.bin", "Code file not found.\n", "corvane: cannot open 'locked.bin': Permission denied\n"},
      {"", "", "corvane: cannot open '': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    if (root && c.name == "locked.bin") continue;
    if (!c.name.empty()) {
      const RunResult typed = RunCorvane(dir.path(), c.name + "\nC000\nQ\n");
      EXPECT_EQ(typed.status, 255);
      EXPECT_EQ(typed.out, kBanner + kAskFile + c.typedMessage);
      EXPECT_EQ(typed.err, "");
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{c.name}, {c.name, "C000"}}) {
      RunResult r = RunCorvaneWith(dir.path(), args, "hello.bin\nC000\nQ\n");
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, kBanner);
      EXPECT_EQ(r.err, c.error);
      EXPECT_FALSE(FileExists(dir.file("out.asm")));
    }
  }
}

// "--" ends the options, so a code file may be named like one.
TEST_F(WithoutCollect, DoubleDashLetsAFileNameBeginWithADash) {
  WriteFile(dir.file("-h.bin"), ReadFile(ExamplePath("hello.bin")));
  RunResult r = RunCorvaneWith(dir.path(), {"--", "-h.bin", "C000h"}, "Q\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind(kBanner + kStartC000, 0), 0u) << r.out;
}

// ------------------------------------------------------------ with collect

class WithCollect : public WithoutCollect {
 protected:
  void SetUp() override {
    WithoutCollect::SetUp();
    WriteFile(dir.file("collect"), ReadFile(ExamplePath("hello.collect")));
  }
};

// A FILE (and ORIGIN) that agree with the collect file restore it exactly as
// a start without arguments does.
TEST_F(WithCollect, ArgumentsThatAgreeRestoreAsToday) {
  const std::string input = "A\nG\nQ\n";
  const RunResult plain = RunCorvane(dir.path(), input);
  ASSERT_EQ(plain.status, 0);
  ASSERT_NE(plain.out.find("Reading collect file...\nFilename: hello.bin\n"), std::string::npos);
  ASSERT_EQ(plain.out.find(kAskFile), std::string::npos);
  const std::string source = ReadFile(dir.file("out.asm"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"hello.bin"}, {"./hello.bin"}, {dir.file("hello.bin")}, {"hello.bin", "C000"},
           {"hello.bin", "$C000"}, {"./hello.bin", "c000h"}, {"hello.bin", "0xC000"}}) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args.back() : ""));
    std::filesystem::remove(dir.file("out.asm"));
    RunResult r = RunCorvaneWith(dir.path(), args, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir.file("out.asm")), source);
  }
}

// A code file that is gone is still the one the collect file names when it
// is spelled another way: the restore runs and ends as without arguments.
TEST_F(WithCollect, ArgumentsNamingTheSameMissingFileRestoreAsToday) {
  WriteFile(dir.file("collect"), "; File:\r\n{gone.bin}\r\n");
  const RunResult plain = RunCorvane(dir.path(), "Q\n");
  ASSERT_EQ(plain.status, 255);
  for (const std::string& name : {std::string("./gone.bin"), dir.file("gone.bin")}) {
    SCOPED_TRACE(name);
    RunResult r = RunCorvaneWith(dir.path(), {name}, "Q\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
  }
}

// A FILE that is another file than the collect file names, or an ORIGIN
// other than the one it gives: one line, status 2, and no file is touched.
TEST_F(WithCollect, ArgumentsThatDisagreeEndWithOneLineAndTouchNothing) {
  WriteFile(dir.file("other.bin"), ReadFile(ExamplePath("hello.bin")));
  const auto before = Snapshot(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"other.bin"}, "The collect file here is for 'hello.bin', not for 'other.bin'.\n"},
      {{"nosuch.bin"}, "The collect file here is for 'hello.bin', not for 'nosuch.bin'.\n"},
      {{"other.bin", "C000"}, "The collect file here is for 'hello.bin', not for 'other.bin'.\n"},
      {{"hello.bin", "8000"}, "The collect file here gives origin C000h, not 8000h.\n"},
      {{"hello.bin", "$0"}, "The collect file here gives origin C000h, not 0000h.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunResult r = RunCorvaneWith(dir.path(), c.args, "A\nG\nC\nQ\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.line);
  }
  EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
