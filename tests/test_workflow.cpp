// End-to-end tests of the ways a session fits the user's work: files named
// on the command line (--collect, --output, --new), long code file names,
// the command line's error lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const std::string kBanner = "Corvane, 0.22\n";
const std::string kParse = "P\nJ\nC000\n";

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string HelloBytes() { return ReadFile(ExamplePath("hello.bin")); }

// A collect text of hello.bin as the collect text of another code file.
std::string ForFile(const std::string& collect, const std::string& name) {
  const std::string from = "{hello.bin}";
  return collect.substr(0, collect.find(from)) + "{" + name + "}" + collect.substr(collect.find(from) + from.size());
}

// The files of the bundled session, written in a directory of their own
// with the default names: what a named analysis must give byte for byte.
struct Reference {
  std::string collect, asmText, html;
};
Reference ReferenceRun(const std::string& keys) {
  TempDir ref;
  WriteFile(ref.file("hello.bin"), HelloBytes());
  RunCorvaneWith(ref.path(), {"hello.bin", "C000"}, keys + "G\nH\nC\nQ\n");
  return {ReadFile(ref.file("collect")), ReadFile(ref.file("out.asm")), ReadFile(ref.file("out.html"))};
}

// The section that keeps an output name other than "out" with the analysis.
std::string OutputSection(const std::string& name) { return "; Output Files:\r\n{\r\nname " + name + "\r\n}\r\n\r\n"; }

// The output name belongs to the analysis: U of an R takes the name R
// restored back with it, and G writes the output of the analysis before.
TEST(NamedFiles, UndoOfARestoreGivesBackTheOutputName) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), HelloBytes());
  ASSERT_EQ(RunCorvaneWith(dir.path(), {"--output", "bee", "hello.bin", "C000"}, "C\nQ\n").status, 0);
  const RunResult r = RunCorvaneWith(dir.path(), {"--new", "hello.bin", "C000"}, "R\nU\nG\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(FileExists(dir.file("out.asm"))) << r.out;
  EXPECT_FALSE(FileExists(dir.file("bee.asm")));
}

// Two analyses side by side in one directory, each with its own collect
// file, output files and rescue file; a restore from a.collect saves to
// a.collect again and G writes a.asm again, without options but --collect.
TEST(NamedFiles, TwoAnalysesShareADirectory) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), HelloBytes());
  WriteFile(dir.file("copy.bin"), HelloBytes());
  const Reference parsed = ReferenceRun(kParse);
  const Reference bare = ReferenceRun("");

  RunResult a = RunCorvaneWith(dir.path(), {"--collect", "a.collect", "--output", "a", "hello.bin", "C000"},
                               kParse + "G\nH\nC\nQ\n");
  EXPECT_EQ(a.status, 0);
  EXPECT_NE(a.out.find("HTML report written to a.html.\n"), std::string::npos) << a.out;
  RunResult b = RunCorvaneWith(dir.path(), {"--collect=b.collect", "--output=sub/b", "copy.bin", "C000"},
                               "G\nQ\n");
  EXPECT_NE(b.out.find("Couldn't open assembler output file.\n"), std::string::npos) << b.out;  // no sub/ yet
  std::filesystem::create_directory(dir.file("sub"));
  b = RunCorvaneWith(dir.path(), {"--collect=b.collect", "--output=sub/b", "copy.bin", "C000"}, "G\nH\nC\nQ\n");
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"a.asm", "a.collect", "a.html", "b.collect", "copy.bin", "hello.bin", "sub"}));
  EXPECT_EQ(ReadFile(dir.file("a.asm")), parsed.asmText);
  EXPECT_EQ(ReadFile(dir.file("a.html")), parsed.html);
  EXPECT_EQ(ReadFile(dir.file("a.collect")), parsed.collect + OutputSection("a"));
  EXPECT_EQ(ReadFile(dir.file("sub/b.asm")), bare.asmText);

  // a.collect is restored (no prompt, the areas of the parse) and saved
  // again by C; R reads it again.
  std::filesystem::remove(dir.file("a.asm"));
  RunResult again = RunCorvaneWith(dir.path(), {"--collect", "a.collect"}, "N\nC000\nstart\nR\nC\nG\nQ\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out.find("Enter filename"), std::string::npos) << again.out;
  EXPECT_EQ(ReadFile(dir.file("a.collect")), parsed.collect + OutputSection("a"));  // R dropped the name before C
  EXPECT_EQ(ReadFile(dir.file("a.asm")), parsed.asmText);
  again = RunCorvaneWith(dir.path(), {"--collect", "a.collect"}, "N\nC000\nstart\nC\nQ\n");
  EXPECT_NE(ReadFile(dir.file("a.collect")).find("start"), std::string::npos);
  EXPECT_NE(ReadFile(dir.file("a.collect")).find(OutputSection("a")), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file("b.collect")), ForFile(bare.collect, "copy.bin") + OutputSection("sub/b"));
  // The command line's --output holds over the kept one, and is kept then.
  again = RunCorvaneWith(dir.path(), {"--collect", "a.collect", "--output", "other"}, "G\nC\nQ\n");
  EXPECT_TRUE(FileExists(dir.file("other.asm")));
  EXPECT_NE(ReadFile(dir.file("a.collect")).find(OutputSection("other")), std::string::npos);
  std::filesystem::remove(dir.file("other.asm"));

  // A signal with unsaved work: the rescue goes beside that analysis's
  // collect file, and start-up names it next time.
  {
    PipeSession s(dir.path(), {"--collect", "b.collect"});
    s.Type(kParse);
    s.Expect("Q)uit\n");
    s.Expect("Q)uit\n");
    s.Signal(SIGTERM);
    EXPECT_EQ(s.ReadToEnd(), "Unsaved changes written to b.collect.rescue.\n");
    const int status = s.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  }
  EXPECT_EQ(ReadFile(dir.file("b.collect.rescue")), ForFile(parsed.collect, "copy.bin") + OutputSection("sub/b"));
  EXPECT_FALSE(FileExists(dir.file("collect.rescue")));
  RunResult next = RunCorvaneWith(dir.path(), {"--collect", "b.collect"}, "Q\n");
  EXPECT_EQ(next.out.rfind(kBanner +
                               "b.collect.rescue holds unsaved work of an earlier session; rename it to "
                               "b.collect to go on with it.\n",
                           0),
            0u)
      << next.out;
  next = RunCorvaneWith(dir.path(), {"--collect", "a.collect"}, "Q\n");
  EXPECT_EQ(next.out.find("rescue"), std::string::npos) << next.out;
  EXPECT_FALSE(FileExists(dir.file("collect")));
  EXPECT_FALSE(FileExists(dir.file("out.asm")));
}

// The bundled session script begins with the code file and its origin:
// with --new it gives the same out.asm whether or not a collect file is
// there, and C replaces the collect file.
TEST(NamedFiles, NewStartsAFreshAnalysisWhereACollectExists) {
  const std::string script = ReadFile(ExamplePath("hello.session"));
  TempDir plain;
  WriteFile(plain.file("hello.bin"), HelloBytes());
  ASSERT_EQ(RunCorvane(plain.path(), script).status, 0);
  for (bool withCollect : {false, true}) {
    SCOPED_TRACE(withCollect);
    TempDir dir;
    WriteFile(dir.file("hello.bin"), HelloBytes());
    if (withCollect) WriteFile(dir.file("collect"), ReadFile(ExamplePath("hello.collect")));
    RunResult r = RunCorvaneWith(dir.path(), {"--new"}, script);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(dir.file("out.asm")), ReadFile(plain.file("out.asm")));
    EXPECT_EQ(ReadFile(dir.file("collect")), ReadFile(plain.file("collect")));
  }
}

// A collect file named with --collect that exists but cannot be used ends
// start-up with one line on standard error and status 255; one that does
// not exist starts a new analysis. Options without a value are refused.
TEST(NamedFiles, CollectOptionRefusals) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), HelloBytes());
  std::filesystem::create_directory(dir.file("adir"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--collect", "adir"}, 255, "corvane: cannot open 'adir': Is a directory\n"},
      {{"--collect", "/dev/null"}, 255, "corvane: cannot use '/dev/null': not a regular file\n"},
      {{"--collect"}, 2, "corvane: option '--collect' needs a file name\n"},
      {{"--collect="}, 2, "corvane: option '--collect' needs a file name\n"},
      {{"--output", ""}, 2, "corvane: option '--output' needs a file name\n"},
      {{"--collect", std::string(5000, 'c')}, 2, "corvane: the name given to '--collect' is too long\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1].substr(0, 20) : ""));
    RunResult r = RunCorvaneWith(dir.path(), c.args, "hello.bin\nC000\nQ\n");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    if (c.status == 255) {
      EXPECT_EQ(r.out, "");
    }
  }
  RunResult fresh = RunCorvaneWith(dir.path(), {"--collect", "new.collect"}, "hello.bin\nC000\nC\nQ\n");
  EXPECT_EQ(fresh.status, 0);
  EXPECT_TRUE(FileExists(dir.file("new.collect")));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"adir", "hello.bin", "new.collect"}));
}

// A code file of a 300-byte absolute path: taken from the command line and
// at the prompt, kept in the collect file and restored from it.
TEST(LongNames, AThreeHundredByteAbsolutePathIsKept) {
  TempDir dir;
  std::string path = dir.path();
  // Folders of 50 bytes, then a file name that makes the path 300 bytes.
  while (path.size() + 51 + 60 < 300) {
    path += "/" + std::string(50, 'd');
    std::filesystem::create_directory(path);
  }
  path += "/" + std::string(300 - path.size() - 5, 'f') + ".bin";
  ASSERT_EQ(path.size(), 300u);
  WriteFile(path, HelloBytes());
  const Reference ref = ReferenceRun(kParse);

  TempDir work;
  RunResult r = RunCorvaneWith(work.path(), {path, "C000"}, kParse + "G\nC\nQ\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ReadFile(work.file("out.asm")), ref.asmText);
  const std::string collect = ReadFile(work.file("collect"));
  EXPECT_EQ(collect.rfind("; File:\r\n{" + path + "}\r\n", 0), 0u);
  EXPECT_EQ(collect.substr(collect.find("; Local Areas")),
            ref.collect.substr(ref.collect.find("; Local Areas")));

  // Restored without arguments, and with the path given again.
  std::filesystem::remove(work.file("out.asm"));
  r = RunCorvane(work.path(), "G\nQ\n");
  EXPECT_NE(r.out.find("Filename: " + path + "\n"), std::string::npos);
  EXPECT_EQ(ReadFile(work.file("out.asm")), ref.asmText);
  r = RunCorvaneWith(work.path(), {path}, "Q\n");
  EXPECT_EQ(r.status, 0) << r.err;

  // Typed at the prompt.
  TempDir typed;
  r = RunCorvane(typed.path(), path + "\nC000\n" + kParse + "G\nQ\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(typed.file("out.asm")), ref.asmText);
}

// What a session on the example says, from start-up to the end.
std::string RunHello(const std::string& keys) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), HelloBytes());
  return RunCorvaneWith(dir.path(), {"hello.bin", "C000"}, keys + "Q\n").out;
}

// D over a range that begins or ends inside an instruction of a program
// area says so in one line, and defines the range all the same.
TEST(Warnings, DefineThatCutsAnInstructionSaysSo) {
  struct Case {
    std::string define;
    std::string line;  // empty: nothing is said
  };
  const std::vector<Case> cases = {
      {"D\nC001\nC001\n", "The range cuts an instruction of a program area: C000h-C002h.\n"},
      {"S\nC00B\nC011\n", "The range cuts instructions of a program area: C00Ah-C00Ch and C010h-C013h.\n"},
      {"D\nC00A\nC011\n", "The range cuts an instruction of a program area: C010h-C013h.\n"},
      {"D\nC00A\nC00C\n", ""},
      {"D\nC009\nC009\n", ""},  // void, between two program areas
      {"D\nC0C2\nC0C3\n", ""},  // inside a string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.define);
    const std::string out = RunHello(kParse + "D\n" + c.define + "A\n");
    EXPECT_EQ(out.find("The range cuts"), c.line.empty() ? std::string::npos : out.find(c.line)) << out;
    // Defined all the same.
    const std::string start = c.define.substr(2, 4);
    EXPECT_TRUE(out.find("\n" + start + "h-") != std::string::npos ||
                out.find("\t" + start + "h-") != std::string::npos)
        << out;
  }
}

// A comment at an address outside the code is refused with one line; one
// inside it is taken as before.
TEST(Warnings, CommentOutsideTheCodeIsRefused) {
  const std::string out = RunHello(";\nB000\nnowhere\n;\nC0DC\nnowhere\n;\nC0DB\nlast byte\nG\n");
  EXPECT_NE(out.find("Comment refused: B000h lies outside the code (C000h-C0DBh).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Comment refused: C0DCh lies outside the code (C000h-C0DBh).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Comment set at C0DBh"), std::string::npos) << out;
}

// S and M mark the end of the code with one line where their page passes
// it; a page that does not reach it has no such line.
TEST(Warnings, SampleAndMemoryViewMarkTheEndOfTheCode) {
  const std::string endLine = "---- end of the code at C0DBh ----\n";
  std::string out = RunHello("S\nC0D0\n\x1b");
  EXPECT_NE(out.find("C0DB\tNOP\n" + endLine + "C0DC\tRST    $38\n"), std::string::npos) << out;
  out = RunHello("M\nC0C0\n\x1b");
  EXPECT_NE(out.find("C0D0 38 38 21 0D 0A 00 48 65 6C 6C 6F 00 FF FF FF FF 88!...Hello.....\n" + endLine +
                     "C0E0 FF"),
            std::string::npos)
      << out;
  out = RunHello("S\nC000\n\x1bM\nC000\n\x1b");
  EXPECT_EQ(out.find("end of the code"), std::string::npos) << out;
}

}  // namespace
