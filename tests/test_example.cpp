// The bundled example analysed end to end by its scripted session, saved,
// restored and generated again, and its out.asm assembled back by the
// commands the README gives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

class ExampleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    first = RunCorvane(dir.path(), ReadFile(ExamplePath("hello.session")));
  }
  TempDir dir;
  RunResult first;
};

TEST_F(ExampleSession, ReachesItsResolvedShareAndWritesBothFiles) {
  ASSERT_EQ(first.status, 0);
  for (const char* share : {"\n65.00% resolved.\n", "\n85.00% resolved.\n", "\n86.82% resolved.\n",
                            "\n96.82% resolved.\n", "\n99.55% resolved.\n"}) {
    EXPECT_NE(first.out.find(share), std::string::npos) << share;
  }
  EXPECT_NE(first.out.find("\nC009h-C009h [void]\t\n"), std::string::npos);
  EXPECT_NE(first.out.find("Assembler Source Generation completed.\n"), std::string::npos);
  EXPECT_NE(first.out.find("Collect file created.\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ExamplePath("hello.out.asm")));
  EXPECT_EQ(ReadFile(dir.file("collect")), ReadFile(ExamplePath("hello.collect")));
}

TEST_F(ExampleSession, SaveRestoreSaveGivesTheSameFiles) {
  ASSERT_EQ(first.status, 0);
  const std::string collect = ReadFile(dir.file("collect"));
  const std::string source = ReadFile(dir.file("out.asm"));

  // With "collect" present, start-up restores it without asking anything.
  RunResult again = RunCorvane(dir.path(), "C\nR\nG\nC\nQ\n");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(again.out.find("Enter filename"), std::string::npos);
  EXPECT_NE(again.out.find("\n99.55% resolved.\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("collect")), collect);

  // The restored analysis is the saved one: the same source.
  EXPECT_EQ(ReadFile(dir.file("out.asm")), source);
}

// A name is declared once in out.asm, also when a hand-edited collect file
// lists an address twice.
TEST_F(ExampleSession, AnAddressListedTwiceIsDeclaredOnce) {
  ASSERT_EQ(first.status, 0);
  std::string collect = ReadFile(dir.file("collect"));
  const std::string externs = "; External Data References:\r\n{\r\n$2000, $2100";
  ASSERT_NE(collect.find(externs), std::string::npos);
  collect.replace(collect.find(externs), externs.size(),
                  "; External Data References:\r\n{\r\n$2000, $2000, $2100");
  WriteFile(dir.file("collect"), collect);
  ASSERT_EQ(RunCorvane(dir.path(), "G\nQ\n").status, 0);
  EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ExamplePath("hello.out.asm")));
}

// A row of the byte rows shows its own bytes as text, and only those.
TEST_F(ExampleSession, TheOneByteRowShowsOneCharacter) {
  ASSERT_EQ(first.status, 0);
  EXPECT_NE(ReadFile(dir.file("out.asm")).find("; C009h\r\n\t\t\t\tDEFB $00\t; .\r\n\r\n"),
            std::string::npos);
}

// The indented lines of the README's code block that holds the given text.
std::vector<std::string> ReadmeBlock(const std::string& holding) {
  std::istringstream readme(ReadFile(std::string(CORVANE_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> block;
  bool found = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("    ", 0) == 0) {
      block.push_back(line.substr(4));
      found = found || line.find(holding) != std::string::npos;
    } else if (found) {
      break;
    } else {
      block.clear();
    }
  }
  if (!found) block.clear();
  return block;
}

// The README shows how to get the code file's bytes back from out.asm with
// Debian's pasmo, run in scratch/ beside build/ after the session. Those very
// lines are run here, in the same layout, on the session's out.asm.
TEST_F(ExampleSession, ReadmeCommandsAssembleOutAsmBackWithPasmo) {
  ASSERT_EQ(first.status, 0);
  const std::vector<std::string> commands = ReadmeBlock("corvane-pasmo out.asm");
  ASSERT_EQ(commands.size(), 2u) << "the README's block with corvane-pasmo";
  EXPECT_EQ(commands[1], "cmp out.bin hello.bin");
  TempDir root;
  namespace fs = std::filesystem;
  fs::create_directory_symlink(fs::path(CORVANE_PASMO_BIN).parent_path(), root.file("build"));
  fs::create_directory(root.file("scratch"));
  for (const char* name : {"hello.bin", "out.asm"}) fs::copy_file(dir.file(name), root.file("scratch/") + name);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string line = "cd '" + root.file("scratch") + "' && { " + command + " ; } > ../log 2>&1";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(root.file("log"));
  }
  EXPECT_EQ(ReadFile(root.file("scratch/out.bin")), ReadFile(ExamplePath("hello.bin")));
}

// The walk-through's last step: the symbol file names two routines of the
// restored analysis.
TEST_F(ExampleSession, SymbolFileNamesTwoRoutines) {
  ASSERT_EQ(first.status, 0);
  WriteFile(dir.file("hello.sym"), ReadFile(ExamplePath("hello.sym")));
  RunResult named = RunCorvane(dir.path(), ReadFile(ExamplePath("hello.names.session")));
  ASSERT_EQ(named.status, 0);
  EXPECT_NE(named.out.find("Enter symbol file name: Reading it as a list of definitions.\n"
                                 "2 names taken, 0 replaced, 0 unchanged, 0 ignored.\n"), std::string::npos) << named.out;
  const std::string source = ReadFile(dir.file("out.asm"));
  EXPECT_EQ(source, ReadFile(ExamplePath("hello.names.out.asm")));
  for (const char* part : {"\r\n.print ; calls: C00D, C042; jumps: C003, C067\r\n", "\tJP     calc\r\n",
                           "\tCALL   print\r\n", "\r\n.calc ; calls: C01C; jumps: C006\r\n"})
    EXPECT_NE(source.find(part), std::string::npos) << part;
  EXPECT_NE(ReadFile(dir.file("collect")).find("\r\n; Names:\r\n{\r\n$C061 print\r\n$C06D calc\r\n}\r\n"),
            std::string::npos);
}

}  // namespace
