// End-to-end tests of what keeps the user's work safe: the code as it was
// read, the files the program writes, the line ends it accepts and the exit
// status when output is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>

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

}  // namespace
