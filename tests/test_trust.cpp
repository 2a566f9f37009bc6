// End-to-end tests of what keeps the user's work safe: the code as it was
// read, the files the program writes, the line ends it accepts and the exit
// status when output is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

std::string ExampleSession() { return ReadFile(ExamplePath("hello.session")); }

// The bundled session, with the code file given and its origin answered
// first, so that a test can do something to the files in between.
const char kOpening[] = "hello.bin\nC000\n";

std::string SessionAfterOpening() {
  std::string all = ExampleSession();
  EXPECT_EQ(all.compare(0, 15, kOpening), 0);
  return all.substr(15);
}

TEST(CodeImage, ChangingTheCodeFileDuringASessionChangesNothing) {
  TempDir ref;
  WriteFile(ref.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  RunResult expected = RunCorvane(ref.path(), ExampleSession());
  ASSERT_EQ(expected.status, 0);

  // Truncated and rewritten in place, shortened, and removed.
  const std::string changes[] = {std::string(0xDC, '\x76'), std::string(5, '\xC9'), ""};
  for (const std::string& change : changes) {
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    PipeSession s(dir.path());
    s.Type(kOpening);
    std::string out = s.Expect("Q)uit\n");
    if (change.empty()) {
      std::remove(dir.file("hello.bin").c_str());
    } else {
      WriteFile(dir.file("hello.bin"), change);
    }
    s.Type(SessionAfterOpening());
    s.CloseInput();
    out += s.ReadToEnd();
    int status = s.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, expected.out) << "change of " << change.size() << " bytes";
    EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ref.file("out.asm")));
    EXPECT_EQ(ReadFile(dir.file("collect")), ReadFile(ref.file("collect")));
  }
}

std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, ALinkNamedOutAsmIsReplacedAndItsTargetKept) {
  TempDir dir, elsewhere;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  WriteFile(elsewhere.file("precious"), "precious\n");
  ASSERT_EQ(symlink(elsewhere.file("precious").c_str(), dir.file("out.asm").c_str()), 0);
  RunResult r = RunCorvane(dir.path(), ExampleSession());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(elsewhere.file("precious")), "precious\n");
  struct stat st;
  ASSERT_EQ(lstat(dir.file("out.asm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ExamplePath("hello.out.asm")));
}

// Files may not grow past a few hundred bytes, as on a full disk: G and C
// fail part way, say so, and leave the previous files and nothing else.
TEST(Files, FailedWritesKeepThePreviousFilesAndLeaveNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  WriteFile(dir.file("out.asm"), "previous out.asm\r\n");
  RunOptions small;
  small.fileSizeLimit = 300;
  RunResult r = RunCorvane(dir.path(), ExampleSession(), 60, small);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Generating assembler source...\n"
                       "Couldn't write assembler output file; out.asm is unchanged.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Creating Collect file...\nCouldn't create collect file.\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("out.asm")), "previous out.asm\r\n");
  EXPECT_EQ(DirNames(dir.path()), (std::vector<std::string>{"hello.bin", "out.asm"}));
}

}  // namespace
