// End-to-end tests of the program's bounds: the longest reply, what is read
// from files of any size, memory that runs short, and the undo history's
// weight.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const char kOpening[] = "hello.bin\nC000\n";
const char kRefused[] = "Reply refused: it is longer than 4096 bytes, the longest reply taken.\n";


class Limits : public testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin"))); }

  // Saves the example's analysis with 3,000 comments of 4,000 bytes added
  // to its collect file: 12 MB of analysis.
  void SaveAnalysisWithLargeComments() {
    ASSERT_EQ(RunCorvane(dir.path(), std::string(kOpening) + "PJC000\nC\nQ\n").status, 0);
    std::string collect = ReadFile(dir.file("collect"));
    std::string comments;
    char head[8];
    for (unsigned a = 0; a < 3000; ++a) {
      std::snprintf(head, sizeof head, "$%04X ", 0x1000 + a);
      comments += head + std::string(4000, 'c') + "\r\n";
    }
    const std::string section = "; Comments:\r\n{\r\n";
    ASSERT_TRUE(Has(collect, section));
    collect.insert(collect.find(section) + section.size(), comments);
    WriteFile(dir.file("collect"), collect);
  }

  TempDir dir;
};

// A reply longer than the longest the program takes is refused with one
// line at every prompt, and the command changes nothing: the collect file
// saved after it is the one saved without it. A comment of 5,000 bytes whose
// 4,096th byte lies inside a UTF-8 character is not cut there either.
TEST_F(Limits, AnOverlongReplyIsRefusedAtEveryPrompt) {
  const std::string analysis = std::string(kOpening) + "PJC000\n";
  ASSERT_EQ(RunCorvane(dir.path(), analysis + "C\nQ\n").status, 0);
  const std::string expected = ReadFile(dir.file("collect"));
  std::remove(dir.file("collect").c_str());
  const std::string hex(5000, '0');
  std::string text(4095, 'x');
  text += "\xC3\xA9";  // a two-byte character across the limit
  text += std::string(903, 'y');
  const std::string word(5000, 'w');
  const std::string prompts[] = {
      ";\n" + hex + "\n",        ";\nC000\n" + text + "\n", "N\n" + hex + "\n",      "N\nC000\n" + word + "\n",
      "S\n" + hex + "\n",        "P\nP\n" + hex + "\n",     "P\nA\n" + hex + "\n",   "P\nA\nC090\n" + hex + "\n",
      "D\nS\n" + hex + "\n",     "D\nS\nC0C0\n" + hex + "\n", "F\n" + hex + "\n",    "F\nC9\n" + hex + "\n",
      "M\n" + hex + "\n",        "X\n" + hex + "\n",        "I\n" + word + "\n",
  };
  for (const std::string& prompt : prompts) {
    SCOPED_TRACE(prompt.substr(0, 14));
    const RunResult r = RunCorvane(dir.path(), analysis + prompt + "C\nQ\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(CountOf(r.out, kRefused), 1u) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_TRUE(Has(r.out, std::string(kRefused) + "\n65.00% resolved.\n"));
    EXPECT_FALSE(Has(r.out, "Comment set"));
    EXPECT_EQ(ReadFile(dir.file("collect")), expected);
    std::remove(dir.file("collect").c_str());
  }
  // The origin is asked again; the code file name ends start-up as a name
  // that cannot be used does.
  RunResult r = RunCorvane(dir.path(), "hello.bin\n" + hex + "\nC000\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "Origin of code (hex): " + std::string(kRefused) + "Origin of code (hex): Extern areas"))
      << r.out;
  r = RunCorvane(dir.path(), word + "\nC000\nQ\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Corvane, 0.22\nEnter filename of Z80 code: " + std::string(kRefused));
}

// The same bound holds for the comments and names a collect file brings: a
// longer one is reported and left out, the others are kept.
TEST_F(Limits, AnOverlongCommentOrNameInCollectIsLeftOut) {
  ASSERT_EQ(RunCorvane(dir.path(), std::string(kOpening) + "PJC000\n;\nC000\nkept\nN\nC003\nkeptname\nC\nQ\n").status, 0);
  std::string collect = ReadFile(dir.file("collect"));
  const std::string comment = "$C000 kept\r\n";
  ASSERT_TRUE(Has(collect, comment));
  collect.insert(collect.find(comment) + comment.size(), "$C00A " + std::string(4097, 'c') + "\r\n");
  const std::string name = "$C003 keptname\r\n";
  ASSERT_TRUE(Has(collect, name));
  collect.insert(collect.find(name) + name.size(), "$C006 " + std::string(4097, 'n') + "\r\n");
  WriteFile(dir.file("collect"), collect);
  const RunResult r = RunCorvane(dir.path(), "C\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "Name at C006h left out: it is longer than 4096 bytes.\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "Comment at C00Ah left out: it is longer than 4096 bytes.\n"));
  const std::string saved = ReadFile(dir.file("collect"));
  EXPECT_TRUE(Has(saved, comment));
  EXPECT_TRUE(Has(saved, name));
  EXPECT_FALSE(Has(saved, "cccc"));
  EXPECT_FALSE(Has(saved, "nnnn"));
}

// Undo weighs what each step keeps in bytes: ten R of an analysis with 12 MB
// of comments keep only the newest few within the bound of 64 MiB, where
// counting each comment as 1 kept all ten.
TEST_F(Limits, UndoKeepsItsHistoryWithinItsBoundInBytes) {
  SaveAnalysisWithLargeComments();
  if (HasFatalFailure()) return;
  std::string keys;
  for (int i = 0; i < 10; ++i) keys += "R\n";
  for (int i = 0; i < 11; ++i) keys += "U\n";
  const RunResult r = RunCorvane(dir.path(), keys + "Q\n");
  ASSERT_EQ(r.status, 0);
  const std::size_t undone = CountOf(r.out, "Undone: R)ead Collect file.\n");
  EXPECT_GE(undone, 4u);
  EXPECT_LE(undone, 5u);
  EXPECT_EQ(CountOf(r.out, "Nothing to undo.\n"), 11 - undone);
}

// --- Memory that runs short ------------------------------------------------
//
// These run the program under a limit on its address space (RLIMIT_AS), set
// from the least it needs for the same session without the large part, so
// that they hold for any build but the sanitizer's, whose shadow memory
// does not go with such a limit.

#define SKIP_UNDER_SANITIZER()                                                            \
  if (SanitizerBuild()) GTEST_SKIP() << "AddressSanitizer's shadow memory does not go " \
                                        "with a limit on the address space (RLIMIT_AS)"

RunResult RunLimited(const std::string& dir, const std::string& input, long limit) {
  RunOptions options;
  options.memoryLimit = limit;
  return RunCorvane(dir, input, 60, options);
}

// The least address space, to 1 MiB, with which input runs to its end.
long LeastMemoryFor(const std::string& dir, const std::string& input) {
  long low = 1 << 20, high = 1L << 32;  // fails, runs
  while (high - low > (1 << 20)) {
    const long mid = low + (high - low) / 2;
    (RunLimited(dir, input, mid).status == 0 ? high : low) = mid;
  }
  return high;
}

// I reads a symbol file as a stream: a file of 256 MB (one endless line)
// costs no more memory than a small one, and the work before it is kept.
TEST_F(Limits, ImportOfAHugeSymbolFileNeedsNoMoreMemory) {
  SKIP_UNDER_SANITIZER();
  WriteFile(dir.file("small.sym"), "print EQU $C061\n");
  const long least = LeastMemoryFor(dir.path(), std::string(kOpening) + "N\nC000\nmywork\nI\nsmall.sym\nQ\n");
  ASSERT_FALSE(FileExists(dir.file("collect")));
  WriteFile(dir.file("big.sym"), "calc EQU $C06D\n");  // then 256 MB of zero bytes
  ASSERT_EQ(truncate(dir.file("big.sym").c_str(), 256L << 20), 0);
  const RunResult r =
      RunLimited(dir.path(), std::string(kOpening) + "N\nC000\nmywork\nI\nbig.sym\nC\nQ\n", least + (8L << 20));
  EXPECT_EQ(r.status, 0) << r.signal;
  EXPECT_TRUE(Has(r.out, "Line 2: longer than 4096 characters.\n")) << r.out.substr(0, 3000);
  EXPECT_TRUE(Has(ReadFile(dir.file("collect")), "$C000 mywork\r\n$C06D calc\r\n"));
}

// A collect section larger than the program keeps (here one it does not
// know, of 64 MB) is left out with one line, at start-up and by R, instead
// of being read into memory whole.
TEST_F(Limits, AHugeSectionIsLeftOutNotRead) {
  SKIP_UNDER_SANITIZER();
  ASSERT_EQ(RunCorvane(dir.path(), std::string(kOpening) + "PJC000\nC\nQ\n").status, 0);
  const std::string known = ReadFile(dir.file("collect"));
  const long least = LeastMemoryFor(dir.path(), "R\nQ\n");
  std::string big = "; Labels Of The Future:\r\n{\r\n";
  const std::string line = std::string(1000, 'f') + "\r\n";
  for (int i = 0; i < 64 * 1024; ++i) big += line;
  big += "}\r\n";
  WriteFile(dir.file("collect"), known + big);
  const std::string leftOut =
      "Section left out, larger than 16 MiB or with a line longer than 64 KiB: Labels Of The Future.\n";
  const RunResult r = RunLimited(dir.path(), "N\nC003\nmine\nR\nC\nQ\n", least + (32L << 20));
  EXPECT_EQ(r.status, 0) << r.signal;
  EXPECT_EQ(CountOf(r.out, leftOut), 2u) << r.out.substr(0, 3000);
  EXPECT_TRUE(ReadFile(dir.file("collect")) == known);  // too large to print
}

// A command that runs out of memory is refused with one line and takes
// back what it had changed: R of an analysis too large to hold beside the
// one in memory keeps that one, with the name given just before.
TEST_F(Limits, ACommandWithoutMemoryIsRefusedAndTheAnalysisKept) {
  SKIP_UNDER_SANITIZER();
  SaveAnalysisWithLargeComments();
  if (HasFatalFailure()) return;
  // Enough to restore the analysis and name an address, not to read it
  // a second time beside it.
  const long least = LeastMemoryFor(dir.path(), "N\nC003\nmine\nQ\n");
  const RunResult r = RunLimited(dir.path(), "N\nC003\nmine\nR\nC\nQ\n", least + (4L << 20));
  EXPECT_EQ(r.status, 0) << r.signal;
  EXPECT_TRUE(Has(r.out, "Reading comments...\nNot enough memory: the command is refused, and the analysis is as "
                         "it was.\n"))
      << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  const std::string saved = ReadFile(dir.file("collect"));
  EXPECT_TRUE(Has(saved, "$C003 mine\r\n"));
  EXPECT_EQ(CountOf(saved, std::string(4000, 'c')), 3000u);
}

}  // namespace
