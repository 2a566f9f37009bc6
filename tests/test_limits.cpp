// End-to-end tests of the program's bounds: the longest reply, what is read
// from files of any size, memory that runs short, and the undo history's
// weight.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const char kOpening[] = "hello.bin\nC000\n";
const char kRefused[] = "Reply refused: it is longer than 4096 bytes, the longest reply taken.\n";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Limits : public testing::Test {
 protected:
  void SetUp() override { WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin"))); }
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
    EXPECT_EQ(Count(r.out, kRefused), 1u) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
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
  std::string keys;
  for (int i = 0; i < 10; ++i) keys += "R\n";
  for (int i = 0; i < 11; ++i) keys += "U\n";
  const RunResult r = RunCorvane(dir.path(), keys + "Q\n");
  ASSERT_EQ(r.status, 0);
  const std::size_t undone = Count(r.out, "Undone: R)ead Collect file.\n");
  EXPECT_GE(undone, 4u);
  EXPECT_LE(undone, 5u);
  EXPECT_EQ(Count(r.out, "Nothing to undo.\n"), 11 - undone);
}

}  // namespace
