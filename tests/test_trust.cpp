// End-to-end tests of what keeps the user's work safe: the code as it was
// read, the files the program writes, the line ends it accepts and the exit
// status when output is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

std::string ExampleSession() { return ReadFile(ExamplePath("hello.session")); }

// The bundled session, with the code file given and its origin answered
// first, so that a test can do something to the files in between.
const char kOpening[] = "hello.bin\nC000\n";

const char kParseFromC000[] = "P\nP\nC000\n";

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

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A file that G, H or C replaces keeps the mode the user gave it; a file
// they make anew gets the mode the umask leaves, as the rescue file does.
TEST(Files, AReplacedFileKeepsItsModeAndANewOneTakesTheUmask) {
  const char* files[] = {"collect", "out.asm", "out.html"};
  // Put back however the test ends, so that no later test runs under it.
  struct Umask {
    const mode_t old = umask(027);
    ~Umask() { umask(old); }
  } mask;
  {
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    RunResult r = RunCorvane(dir.path(), std::string(kOpening) + "G\nH\nC\nQ\n");
    EXPECT_EQ(r.status, 0);
    for (const char* name : files) EXPECT_EQ(ModeOf(dir.file(name)), 0640u) << name;
    for (const mode_t mode : {mode_t(0600), mode_t(0604), mode_t(0664)}) {
      for (const char* name : files) ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
      r = RunCorvane(dir.path(), "G\nH\nC\nQ\n");
      EXPECT_EQ(r.status, 0);
      for (const char* name : files) EXPECT_EQ(ModeOf(dir.file(name)), mode) << name;
    }
    PipeSession s(dir.path());
    s.Type(kParseFromC000);
    s.Expect("Q)uit\n");
    s.Expect("Q)uit\n");
    s.Signal(SIGTERM);
    EXPECT_EQ(s.ReadToEnd(), "Unsaved changes written to collect.rescue.\n");
    s.Wait();
    EXPECT_EQ(ModeOf(dir.file("collect.rescue")), 0640u);
  }
}

// --- Files that cannot be used -------------------------------------------------------

const char kNotRegular[] = "Code file is not a regular file.\n";
const char kCollectNotRegular[] = "Collect file is not a regular file.\n";

// Something that is not a regular file, made under name in dir.
enum class Odd { directory, fifo, device, empty };

void MakeOdd(const TempDir& dir, const std::string& name, Odd kind) {
  const std::string path = dir.file(name);
  switch (kind) {
    case Odd::directory:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      break;
    case Odd::fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Odd::device:
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
      break;
    case Odd::empty:
      WriteFile(path, "");
      break;
  }
}

// A code file or a collect file that is a directory, a FIFO or a device is
// refused in one line, wherever it is named, and start-up ends with status
// 255; nothing waits or spins.
TEST(Files, OnlyRegularFilesAreRead) {
  const struct {
    Odd kind;
    const char* message;
  } kinds[] = {{Odd::directory, kNotRegular},
               {Odd::fifo, kNotRegular},
               {Odd::device, kNotRegular},
               {Odd::empty, "Code file is empty.\n"}};
  const std::string banner = "Corvane, 0.22\n";
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    {  // typed at the prompt
      TempDir dir;
      MakeOdd(dir, "code.bin", k.kind);
      RunResult r = RunCorvane(dir.path(), "code.bin\nC000\nQ\n", 20);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, banner + "Enter filename of Z80 code: " + k.message);
    }
    {  // named in collect
      TempDir dir;
      MakeOdd(dir, "code.bin", k.kind);
      WriteFile(dir.file("collect"), "; File:\r\n{code.bin}\r\n");
      RunResult r = RunCorvane(dir.path(), "A\nQ\n", 20);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, banner + "Reading collect file...\nFilename: code.bin\n" + k.message);
    }
    if (k.kind == Odd::empty) continue;
    {  // collect itself
      TempDir dir;
      WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
      MakeOdd(dir, "collect", k.kind);
      RunResult r = RunCorvane(dir.path(), std::string(kOpening) + "Q\n", 20);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, 255);
      EXPECT_EQ(r.out, banner + kCollectNotRegular);
    }
    {  // collect itself, with the code file given on the command line
      TempDir dir;
      WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
      MakeOdd(dir, "collect", k.kind);
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"hello.bin"}, std::vector<std::string>{"hello.bin", "C000"}}) {
        RunResult r = RunCorvaneWith(dir.path(), args, "Q\n", 20);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, banner + kCollectNotRegular);
      }
    }
  }
}

// R keeps the analysis in memory when the collect file, or the code file it
// names, cannot be used; it is replaced only once the new code file is open.
TEST(Files, ReadKeepsTheAnalysisWhenTheRestoreCannotBeMade) {
  const std::string gone = "; File:\r\n{gone.bin}\r\n";
  const struct {
    const char* title;
    std::function<void(const TempDir&)> make;
    std::string lines;
  } cases[] = {
      {"code file gone", [&](const TempDir& d) { WriteFile(d.file("collect"), gone); },
       "Reading collect file...\nFilename: gone.bin\n'gone.bin' not found.\n"},
      {"code file empty",
       [&](const TempDir& d) {
         WriteFile(d.file("empty.bin"), "");
         WriteFile(d.file("collect"), "{empty.bin}");
       },
       "Reading collect file...\nFilename: empty.bin\nCode file is empty.\n"},
      {"code file a directory",
       [&](const TempDir& d) {
         MakeOdd(d, "sub", Odd::directory);
         WriteFile(d.file("collect"), "{sub}");
       },
       std::string("Reading collect file...\nFilename: sub\n") + kNotRegular},
      {"collect a FIFO", [&](const TempDir& d) { MakeOdd(d, "collect", Odd::fifo); }, kCollectNotRegular},
      {"collect without a name", [&](const TempDir& d) { WriteFile(d.file("collect"), "{hello.bin"); },
       "Reading collect file...\nUnexpected end of collect file.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
    PipeSession s(dir.path());
    s.Type(std::string(kOpening) + kParseFromC000 + "A\n");
    std::string before = s.Expect("Q)uit\n");
    before = s.Expect("Q)uit\n");
    before = s.Expect("Q)uit\n");  // the areas after the parse
    c.make(dir);
    s.Type("R\nA\nQ\n");
    s.CloseInput();
    std::string after = s.ReadToEnd();
    EXPECT_TRUE(WIFEXITED(s.Wait()));
    const std::string kept = c.lines + "The analysis in memory is kept.\n";
    EXPECT_EQ(after.rfind(kept, 0), 0u) << after;
    // A shows the same areas as before R, and nothing was released before Q.
    EXPECT_NE(after.find(before), std::string::npos) << after;
    EXPECT_EQ(after.find("Releasing"), after.size() - std::string("Releasing allocated memory...\nKestrix ended.\n").size());
  }
}

// A name that the collect file could not give back unchanged is refused at
// the prompt, even when a file of that name is there.
TEST(Files, NamesCollectCannotCarryAreRefused) {
  for (const std::string name : {"hello}.bin", "he\x01llo.bin", "\x7F" "hello.bin"}) {
    TempDir dir;
    WriteFile(dir.file(name), ReadFile(ExamplePath("hello.bin")));
    RunResult r = RunCorvane(dir.path(), name + "\nC000\nC\nQ\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out,
              "Corvane, 0.22\nEnter filename of Z80 code: "
              "File name cannot be saved in the collect file: it holds \"}\" or a control character.\n");
    EXPECT_FALSE(FileExists(dir.file("collect")));
  }
}

// --- Signals -------------------------------------------------------------------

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

// A signal that comes while G, H or C writes its file ends the program
// only once the file is complete: the directory then holds the finished
// file, the same as without the signal, and no temporary file.
TEST(Rescue, ASignalDuringAWriteLeavesNoTemporaryFile) {
  std::string code(0x10000, '\0');
  std::uint32_t seed = 12345;
  for (char& c : code) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const std::string opening = "big.bin\n0\n";
  const struct {
    const char* key;
    const char* file;
  } writes[] = {{"G\n", "out.asm"}, {"H\n", "out.html"}, {"C\n", "collect"}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.key);
    TempDir ref;
    WriteFile(ref.file("big.bin"), code);
    ASSERT_EQ(RunCorvane(ref.path(), opening + w.key + "Q\n").status, 0);
    TempDir dir;
    WriteFile(dir.file("big.bin"), code);
    PipeSession s(dir.path());
    std::string keys = opening;
    for (int i = 0; i < 200; ++i) keys += w.key;
    s.Type(keys);
    s.Expect("Q)uit\n");
    s.Expect("Q)uit\n");  // the first write is done, the next ones follow
    s.Signal(SIGTERM);
    s.ReadToEnd();
    const int status = s.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(DirNames(dir.path()), (std::vector<std::string>{"big.bin", w.file}));
    EXPECT_EQ(ReadFile(dir.file(w.file)), ReadFile(ref.file(w.file)));
  }
}

// The state letter of a process (R running, S sleeping ...), from /proc.
char ProcessState(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

// With standard output a pipe whose reader has stopped reading, the
// program waits in a write in the middle of a long listing (A over 32,768
// areas); one SIGTERM still writes the rescue file and ends it.
TEST(Rescue, OneSignalEndsAProgramWhoseOutputIsBlocked) {
  TempDir dir;
  WriteFile(dir.file("big.bin"), std::string(0x10000, '\0'));
  std::string collect = "; File:\r\n{big.bin}\r\n\r\n; Local Areas:\r\n{";
  char entry[64];
  for (unsigned a = 0; a < 0x10000; a += 2) {
    std::snprintf(entry, sizeof entry, "\r\n($%04X, $%04X data), ($%04X, $%04X void)", a, a, a + 1, a + 1);
    collect += entry;
  }
  collect += "\r\n}\r\n\r\n; External Areas:\r\n{\r\n}\r\n\r\n";
  WriteFile(dir.file("collect"), collect);
  PipeSession s(dir.path());
  s.Type("N\n0000\nfirst\nA\n");
  s.Expect("0000h is named first.\n");
  // Nothing more is read: once the pipe is full the program sleeps in its
  // write (the listing is megabytes long).
  for (int i = 0; i < 10000 && ProcessState(s.pid()) != 'S'; ++i) usleep(1000);
  ASSERT_EQ(ProcessState(s.pid()), 'S');
  s.Signal(SIGTERM);
  const int status = s.Wait(10);
  EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_NE(ReadFile(dir.file("collect.rescue")).find("$0000 first\r\n"), std::string::npos);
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

// A rescue never replaces another: each session that is hung up with
// unsaved work writes the next free name beside the first rescue file, and
// start-up names every rescue file there is.
TEST(Rescue, ASecondRescueIsWrittenBesideTheFirst) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  const std::string found =
      " holds unsaved work of an earlier session; rename it to collect to go on with it.\n";
  const char* sessions[] = {"N\nC061\nprint\n", "N\nC06D\ncalc\n", ";\nC000\nentry\n"};
  std::vector<std::string> rescues;
  std::vector<std::string> texts;
  for (const char* keys : sessions) {
    SCOPED_TRACE(keys);
    PipeSession s(dir.path());
    s.Type(std::string(kOpening) + keys);
    std::string out = s.Expect("Q)uit\n");
    out += s.Expect("Q)uit\n");
    std::string banner = "Corvane, 0.22\n";
    for (const std::string& name : rescues) banner += name + found;
    EXPECT_EQ(out.rfind(banner + "Enter filename of Z80 code: ", 0), 0u) << out;
    s.Signal(SIGHUP);
    const std::string name = rescues.empty() ? "collect.rescue" : "collect.rescue." + std::to_string(rescues.size());
    EXPECT_EQ(s.ReadToEnd(), "Unsaved changes written to " + name + ".\n");
    const int status = s.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    rescues.push_back(name);
    texts.push_back(ReadFile(dir.file(name)));
    for (std::size_t i = 0; i < rescues.size(); ++i) EXPECT_EQ(ReadFile(dir.file(rescues[i])), texts[i]);
  }
  EXPECT_NE(texts[0].find("$C061 print"), std::string::npos);
  EXPECT_NE(texts[1].find("$C06D calc"), std::string::npos);
  EXPECT_NE(texts[2].find("$C000 entry"), std::string::npos);
  EXPECT_EQ(DirNames(dir.path()),
            (std::vector<std::string>{"collect.rescue", "collect.rescue.1", "collect.rescue.2", "hello.bin"}));
}

// Control bytes in a comment (C1 controls such as CSI, raw or in UTF-8) and
// in the code file's name are shown escaped on the terminal, by S, U and at
// start-up, as in the name of the file W writes; collect and out.asm keep
// them as they are.
TEST(Terminal, ControlBytesOfCommentsAndNamesAreShownEscaped) {
  TempDir dir;
  const std::string code = "hello\x9B.bin";
  WriteFile(dir.file(code), ReadFile(ExamplePath("hello.bin")));
  const std::string comment = "red \x9B" "31m and \xC2\x9B" "2J caf\xC3\xA9";
  RunResult r = RunCorvane(dir.path(), code + "\nC000\nPJC000\n;\nC000\n" + comment + "\nC\nG\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(ReadFile(dir.file("out.asm")).find("; " + comment + "\r\n"), std::string::npos);
  const std::string collect = ReadFile(dir.file("collect"));
  EXPECT_NE(collect.find("{" + code + "}"), std::string::npos);
  EXPECT_NE(collect.find("$C000 red \\9B31m and \\C2\\9B2J caf\\C3\\A9\r\n"), std::string::npos);
  r = RunCorvane(dir.path(), "S\nC000\n\x1B;\nC000\n\nU\nW\nnames\x9B.sym\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Filename: hello$9B.bin\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" written to names$9B.sym.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; red $9B31m and $C2$9B2J caf\xC3\xA9\n"), std::string::npos) << r.out;
  for (const char* raw : {"\x9B", "\xC2\x9B"}) EXPECT_EQ(r.out.find(raw), std::string::npos);
}

// Sections this version does not know (a misspelt heading, a section of a
// newer version) are kept as they were read: start-up names each, C writes
// them back after the known sections byte for byte, and R and U carry them
// with the analysis they belong to.
TEST(Collect, UnknownSectionsAreKeptAndWrittenBack) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  ASSERT_EQ(RunCorvane(dir.path(), std::string(kOpening) + kParseFromC000 + "C\nQ\n").status, 0);
  const std::string known = ReadFile(dir.file("collect"));
  const std::string unknown =
      "; Comment:\r\n{\r\n$C000 a comment under a misspelt heading\r\n}\r\n\r\n"
      "; Labels Of The Future:\r\n{\r\n  ; a comment of its own\r\n$C000 start ; kept\r\n\r\n"
      "\t{ nested } text\r\n}\r\n\r\n";
  WriteFile(dir.file("collect"), known + unknown);
  RunResult r = RunCorvane(dir.path(), "N\nC003\nsecond\nC\nQ\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Section kept as read: Comment.\nSection kept as read: Labels Of The Future.\n"),
            std::string::npos)
      << r.out;
  std::string saved = ReadFile(dir.file("collect"));
  ASSERT_GE(saved.size(), unknown.size());
  EXPECT_EQ(saved.substr(saved.size() - unknown.size()), unknown);
  EXPECT_NE(saved.find("$C003 second\r\n"), std::string::npos);
  // R of a collect without them lets them go; U brings them back.
  WriteFile(dir.file("collect"), known + unknown);
  PipeSession s(dir.path());
  s.Expect("Q)uit\n");
  WriteFile(dir.file("collect"), known);
  s.Type("R\nC\n");
  s.Expect("Collect file created.\n");
  EXPECT_EQ(ReadFile(dir.file("collect")), known);
  s.Type("U\nC\nQ\n");
  s.CloseInput();
  s.ReadToEnd();
  s.Wait();
  EXPECT_EQ(ReadFile(dir.file("collect")), known + unknown);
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
