// The corvane-pasmo command: what it writes for an out.asm, and how it
// refuses a command line, a missing source and a line out.asm never holds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/e2e.h"

namespace {

// Runs corvane-pasmo in dir with the given arguments; its exit status.
int RunTool(const TempDir& dir, const std::string& args) {
  const std::string line =
      "cd '" + dir.path() + "' && '" + CORVANE_PASMO_BIN + "' " + args + " > stdout.txt 2> stderr.txt";
  const int status = std::system(line.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PasmoTool, TranslatesTheExampleWithCrLfLines) {
  TempDir dir;
  WriteFile(dir.file("out.asm"), ReadFile(ExamplePath("hello.out.asm")));
  ASSERT_EQ(RunTool(dir, "out.asm out.pasmo.asm"), 0) << ReadFile(dir.file("stderr.txt"));
  const std::string text = ReadFile(dir.file("out.pasmo.asm"));
  EXPECT_NE(text.find("\tORG 0C000h\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("INCLUDE"), std::string::npos);
  EXPECT_EQ(text.find("CALL_OZ"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("stdout.txt")), "");
  EXPECT_EQ(ReadFile(dir.file("stderr.txt")), "");
}

TEST(PasmoTool, RefusesAndLeavesTheTargetAsItWas) {
  struct Case {
    const char* title;
    std::optional<std::string> source;  // the text of in.asm, when the case has one
    std::string args;
    int status;
    std::string err;  // the start of what standard error shows
  };
  const Case cases[] = {
      {"no arguments", std::nullopt, "", 2, "Usage: corvane-pasmo SOURCE TARGET [COLLECT]\n"},
      {"one argument", "MODULE out\r\n", "in.asm", 2, "Usage: corvane-pasmo SOURCE TARGET [COLLECT]\n"},
      {"four arguments", "MODULE out\r\n", "in.asm target.asm collect more", 2, "Usage: corvane-pasmo"},
      {"missing collect", "MODULE out\r\n", "in.asm target.asm nosuch", 1, "corvane-pasmo: cannot read nosuch\n"},
      {"missing source", std::nullopt, "nosuch.asm target.asm", 1, "corvane-pasmo: cannot read nosuch.asm\n"},
      {"directory as source", std::nullopt, ". target.asm", 1, "corvane-pasmo: cannot read .\n"},
      {"empty source", "", "in.asm target.asm", 1, "corvane-pasmo: in.asm is empty\n"},
      {"unknown line", "MODULE out\r\n\r\nhello\r\n", "in.asm target.asm", 1,
       "corvane-pasmo: in.asm, line 3: unknown line: hello\n"},
      {"LF line ends", "MODULE out\n", "in.asm target.asm", 1,
       "corvane-pasmo: in.asm, line 1: last line does not end CR LF\n"},
      {"unknown system call", "\tCALL_OZ(OS_Nothing)\r\n", "in.asm target.asm", 1,
       "corvane-pasmo: in.asm, line 1: no call code for CALL_OZ(OS_Nothing)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    if (c.source) WriteFile(dir.file("in.asm"), *c.source);
    WriteFile(dir.file("target.asm"), "before\n");
    EXPECT_EQ(RunTool(dir, c.args), c.status);
    EXPECT_EQ(ReadFile(dir.file("stderr.txt")).rfind(c.err, 0), 0u) << ReadFile(dir.file("stderr.txt"));
    EXPECT_EQ(ReadFile(dir.file("target.asm")), "before\n");
  }
}

// Names given to addresses, external ones too, and names that are words of
// pasmo: with the collect file, the translation assembles to the code file.
TEST(PasmoTool, NamesComeFromTheCollectFile) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  std::string session = ReadFile(ExamplePath("hello.session"));
  session.erase(session.rfind("G\nC\nQ\n"));
  session +=
      "N\nC061\nhigh\nN\nC06D\nmacro\nN\nC069\nnul\nN\nC0B1\nlocal\nN\nC0C0\n_\nN\nC0D6\n_9\n"
      "N\n2000\nmod\nN\n0006\nG_mod\nG\nC\nQ\n";
  ASSERT_EQ(RunCorvane(dir.path(), session).status, 0);
  EXPECT_EQ(RunTool(dir, "out.asm plain.asm"), 1);
  EXPECT_NE(ReadFile(dir.file("stderr.txt")).find("no address known for the XREF name"), std::string::npos);
  ASSERT_EQ(RunTool(dir, "out.asm out.pasmo.asm collect"), 0) << ReadFile(dir.file("stderr.txt"));
  ASSERT_EQ(std::system(("cd '" + dir.path() + "' && pasmo out.pasmo.asm out.bin > pasmo.txt 2>&1").c_str()), 0)
      << ReadFile(dir.file("pasmo.txt"));
  EXPECT_EQ(ReadFile(dir.file("out.bin")), ReadFile(ExamplePath("hello.bin")));

  // A Names section the tool cannot read is refused, and nothing is written.
  const std::string collect = ReadFile(dir.file("collect"));
  WriteFile(dir.file("collect"), collect.substr(0, collect.find("$C061 high")) + "$C0G1 high\r\n}\r\n");
  WriteFile(dir.file("target.asm"), "before\n");
  EXPECT_EQ(RunTool(dir, "out.asm target.asm collect"), 1);
  EXPECT_EQ(ReadFile(dir.file("stderr.txt")), "corvane-pasmo: collect has a damaged Names section\n");
  EXPECT_EQ(ReadFile(dir.file("target.asm")), "before\n");
}

TEST(PasmoTool, HelpGoesToStandardOutput) {
  TempDir dir;
  EXPECT_EQ(RunTool(dir, "--help"), 0);
  EXPECT_EQ(ReadFile(dir.file("stdout.txt")).rfind("Usage: corvane-pasmo SOURCE TARGET [COLLECT]\n", 0), 0u);
}

}  // namespace
