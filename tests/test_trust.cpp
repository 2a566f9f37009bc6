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

// --- Signals -------------------------------------------------------------------

const char kParseFromC000[] = "P\nP\nC000\n";

// The collect file the scripted session saves after P, P, C000.
std::string SavedAfterParse() {
  TempDir ref;
  WriteFile(ref.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  RunCorvane(ref.path(), std::string(kOpening) + kParseFromC000 + "C\nQ\n");
  return ReadFile(ref.file("collect"));
}

// SIGTERM and SIGINT end the program with the status of the signal; unsaved
// work goes to collect.rescue, and only unsaved work.
TEST(Rescue, SignalsWriteTheRescueFileOnlyForUnsavedWork) {
  const std::string saved = SavedAfterParse();
  const struct {
    const char* keys;
    int menus;  // the menus they bring, the first one included
    bool unsaved;
  } cases[] = {{"", 1, false}, {kParseFromC000, 2, true}, {"P\nP\nC000\nC\n", 3, false}};
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(signo) + " after " + c.keys);
      TempDir dir;
      WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
      PipeSession s(dir.path());
      s.Type(std::string(kOpening) + c.keys);
      for (int menus = 0; menus < c.menus; ++menus) s.Expect("Q)uit\n");
      s.Signal(signo);
      std::string out = s.ReadToEnd();
      int status = s.Wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signo) << status;
      EXPECT_EQ(out, c.unsaved ? "Unsaved changes written to collect.rescue.\n" : "");
      EXPECT_EQ(FileExists(dir.file("collect.rescue")), c.unsaved);
      if (c.unsaved) {
        EXPECT_EQ(ReadFile(dir.file("collect.rescue")), saved);
        EXPECT_FALSE(FileExists(dir.file("collect")));
      }
    }
  }
}

TEST(Rescue, StartUpSaysWhenARescueFileIsThere) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  WriteFile(dir.file("collect.rescue"), SavedAfterParse());
  RunResult r = RunCorvane(dir.path(), std::string(kOpening) + "Q\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Corvane, 0.22\n"
                        "collect.rescue holds unsaved work of an earlier session; "
                        "rename it to collect to go on with it.\n"
                        "Enter filename of Z80 code: ",
                        0),
            0u)
      << r.out;
}

// --- Line ends and output ---------------------------------------------------------

// The bundled session with every line ended by CR, and by CR LF, runs as
// with LF: the same dialogue and the same files.
TEST(Input, EveryUsualLineEndEndsAReply) {
  TempDir ref;
  WriteFile(ref.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  RunResult expected = RunCorvane(ref.path(), ExampleSession());
  for (const char* end : {"\r", "\r\n"}) {
    std::string session;
    for (char c : ExampleSession()) session += c == '\n' ? std::string(end) : std::string(1, c);
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    RunResult r = RunCorvane(dir.path(), session);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ref.file("out.asm")));
    EXPECT_EQ(ReadFile(dir.file("collect")), ReadFile(ref.file("collect")));
  }
}

// Output that cannot be written (a full disk, a pipe nobody reads) gives a
// non-zero status; the session itself still runs, and writes its files.
TEST(Output, WriteErrorsShowInTheExitStatus) {
  RunOptions full;
  full.stdoutPath = "/dev/full";
  RunOptions closed;
  closed.stdoutClosedPipe = true;
  for (const RunOptions* options : {&full, &closed}) {
    if (!options->stdoutPath.empty() && access(options->stdoutPath.c_str(), W_OK) != 0) continue;
    SCOPED_TRACE(options->stdoutClosedPipe ? "closed pipe" : "/dev/full");
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    RunResult r = RunCorvane(dir.path(), ExampleSession(), 60, *options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(ExamplePath("hello.out.asm")));
  }
}

}  // namespace
