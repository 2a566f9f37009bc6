// Runs the program in a real pseudo-terminal, as a person would use it:
// menu keys are read raw (no echo, no Enter) and the terminal is put back
// as it was when the program ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e.h"

namespace {

const std::string kNotSeen = "(not seen: ";

class PtySession {
 public:
  // Starts the program in dir, followed by "stty -a" so that the test can
  // see the terminal settings the program left behind.
  explicit PtySession(const std::string& dir)
      : PtySession(dir, {"/bin/sh", "-c", std::string("'") + CORVANE_BIN + "'; echo \"status=$?\"; stty -a"}) {}

  // Runs argv in dir as the terminal's session leader.
  PtySession(const std::string& dir, const std::vector<std::string>& argv) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(121);
    }
  }
  ~PtySession() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Closes the terminal, as when its window is closed: the session leader
  // gets SIGHUP.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // The wait status of the session leader, once it has ended.
  int Wait() {
    int status = -1;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }

  // Reads until text appears; returns what was read since the last call.
  std::string Expect(const std::string& text, int timeoutMs = 10000) {
    std::string got = reader_.Expect(master_, text, timeoutMs);
    if (got.compare(0, kNotSeen.size(), kNotSeen) == 0) ADD_FAILURE() << "did not see \"" << text << "\" in:\n" << got;
    return got;
  }

  // Everything until the other side closes the terminal.
  std::string ReadToEnd(int timeoutMs = 10000) { return reader_.ReadToEnd(master_, timeoutMs); }

  // Waits until a job of the session leader has the terminal and keeps it
  // raw: the program reads its keys again. False when that never comes.
  bool WaitUntilAJobReadsKeys(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      struct termios t;
      const pid_t owner = tcgetpgrp(master_);
      if (owner > 0 && owner != pid_ && tcgetattr(master_, &t) == 0 && !(t.c_lflag & ICANON)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  OutputReader reader_;
};

const char kMenuEnd[] = "Q)uit\r\n";

TEST(Terminal, KeysAreReadRawAndTheTerminalIsRestored) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  PtySession s(dir.path());
  s.Expect("Enter filename of Z80 code: ");
  s.Type("hello.bin\r");
  // Replies are typed in the terminal's own line mode, so they are echoed.
  EXPECT_EQ(s.Expect("Origin of code (hex): "), "hello.bin\r\nOrigin of code (hex): ");
  s.Type("C000\r");
  s.Expect(kMenuEnd);

  // One key, no Enter: the listing follows at once and the key is not echoed.
  s.Type("v");
  EXPECT_EQ(s.Expect(kMenuEnd),
            "\r\nC000h-C0DBh [void]\t\r\n\r\n0.00% resolved.\r\n" + OnTerminal(kMenuText));

  s.Type("q");
  EXPECT_EQ(s.Expect("status=0"), "Releasing allocated memory...\r\nKestrix ended.\r\nstatus=0");
  std::string settings = s.ReadToEnd();
  ASSERT_NE(settings.find("icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
}

// hello.bin opened at C000, waiting at the menu.
void OpenHello(PtySession& s) {
  s.Expect("Enter filename of Z80 code: ");
  s.Type("hello.bin\r");
  s.Expect("Origin of code (hex): ");
  s.Type("C000\r");
  s.Expect(kMenuEnd);
}

// P, P, C000: the analysis changes.
void ParseFromC000(PtySession& s) {
  s.Type("p");
  s.Expect("Parse: P)rogram  J)P vector table  A)ddress table\r\n");
  s.Type("p");
  s.Expect("Enter VQ parse address: ");
  s.Type("C000\r");
  s.Expect(kMenuEnd);
}

std::string HelloDir(const TempDir& dir) {
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  return dir.path();
}

const std::string kVoidListing = "\r\nC000h-C0DBh [void]\t\r\n\r\n0.00% resolved.\r\n" + OnTerminal(kMenuText);

bool TerminalIsCooked(const std::string& settings) {
  return settings.find("icanon") != std::string::npos && settings.find("-icanon") == std::string::npos &&
         settings.find("-echo ") == std::string::npos;
}

TEST(Terminal, EscapeSequencesAreOneKeyAndNeverACommand) {
  TempDir dir;
  PtySession s(HelloDir(dir));
  OpenHello(s);
  // Right and Left arrows (their last bytes are C and D), Up in its SS3
  // form, Page Up, F5, Ctrl-Right, Alt-C and Alt-D, and Alt-Right and
  // Alt-Left as terminals send them that put an ESC before the arrow's own
  // sequence: none is a command, and the V typed after them is the first
  // key the menu sees.
  s.Type("\x1b[C\x1b[D\x1bOA\x1b[5~\x1b[15~\x1b[1;5C\x1b" "c\x1b" "d\x1b\x1b[C\x1b\x1bOD");
  s.Type("v");
  EXPECT_EQ(s.Expect(kMenuEnd), kVoidListing);
  EXPECT_FALSE(FileExists(dir.file("collect")));

  // In the memory view the arrows and Page Up/Down page as Q and A do; an
  // Alt key is ignored, and ESC alone still ends the view.
  s.Type("m");
  s.Expect("View Memory Address (hex): ");
  s.Type("C000\r");
  s.Expect("\r\nC070 ");
  const struct {
    const char* keys;
    const char* page;  // the first row of the page they show
  } moves[] = {
      {"\x1b[B", "C080"}, {"\x1b[6~", "C100"}, {"\x1bOA", "C080"}, {"\x1b[5~", "C000"},
      {"\x1b[A", "BF80"}, {"\x1bOB", "C000"}, {"\x1bq" "a", "C080"},
  };
  for (const auto& m : moves) {
    s.Type(m.keys);
    // The rest of the page before, then the new one.
    const std::string start = "\r\n\r\n" + std::string(m.page) + " ";
    std::string shown = s.Expect(start);
    EXPECT_EQ(shown.find("\r\n\r\n"), shown.size() - start.size()) << "after " << m.keys + 1;
  }
  s.Type("\x1b");
  EXPECT_NE(s.Expect(kMenuEnd).find("\r\n\r\n0.00% resolved.\r\n"), std::string::npos);
  s.Type("q");
  EXPECT_NE(s.Expect("status=0").find("Kestrix ended."), std::string::npos);
}

// Ctrl-Z, then fg, twice, under shells with job control: each time the
// shell gets its terminal as it was, and the program its raw key read.
TEST(Terminal, StopAndContinueTwice) {
  for (const char* shell : {"/bin/dash", "/bin/bash"}) {
    if (access(shell, X_OK) != 0) continue;
    SCOPED_TRACE(shell);
    TempDir dir;
    std::vector<std::string> argv = {"/usr/bin/env", "PS1=ready> ", shell};
    if (std::string(shell) == "/bin/bash") {
      argv.push_back("--norc");
      argv.push_back("--noprofile");
    }
    argv.push_back("-i");
    PtySession s(HelloDir(dir), argv);
    s.Expect("ready> ");
    s.Type(std::string("'") + CORVANE_BIN + "'\r");
    OpenHello(s);
    for (int round = 0; round < 2; ++round) {
      s.Type("\x1a");
      s.Expect("ready> ");
      s.Type("stty -a\r");
      std::string settings = s.Expect("ready> ");
      EXPECT_TRUE(TerminalIsCooked(settings)) << settings;
      s.Type("fg\r");
      // A key typed before the shell hands the terminal back and the
      // program makes it raw again would be echoed.
      ASSERT_TRUE(s.WaitUntilAJobReadsKeys());
      s.Type("v");
      std::string shown = s.Expect(kMenuEnd);
      EXPECT_NE(shown.find(kVoidListing), std::string::npos) << shown;
      EXPECT_EQ(shown.find("v\r\nC000h"), std::string::npos) << shown;
    }
    s.Type("q");
    s.Expect("Kestrix ended.");
    s.Expect("ready> ");
    s.Type("stty -a\r");
    EXPECT_TRUE(TerminalIsCooked(s.Expect("ready> ")));
    s.Type("exit\r");
  }
}

const char kAskQuit[] = "Unsaved changes will be lost. Quit anyway (Y/N)? ";
const char kAskRead[] = "Unsaved changes will be lost. Read the collect file anyway (Y/N)? ";

// With unsaved changes Q, Ctrl-D and R ask first, and only Y goes ahead;
// once saved with C, Q ends at once.
TEST(Terminal, UnsavedWorkIsAskedForBeforeItIsDropped) {
  TempDir dir;
  PtySession s(HelloDir(dir));
  OpenHello(s);
  s.Type("q");
  EXPECT_NE(s.Expect("status=0").find("Kestrix ended."), std::string::npos);  // nothing changed yet
  s.ReadToEnd();

  struct Case {
    const char* key;
    const char* question;
  } cases[] = {{"q", kAskQuit}, {"\x04", kAskQuit}, {"r", kAskRead}};
  TempDir dir2;
  PtySession t(HelloDir(dir2));
  OpenHello(t);
  ParseFromC000(t);
  t.Type("c");
  t.Expect(kMenuEnd);  // saved: the restore below has a collect file to read
  ParseFromC000(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    t.Type(c.key);
    t.Expect(c.question);
    for (const char* answer : {"n", "\x1b", "\r"}) {
      t.Type(answer);
      std::string back = t.Expect(kMenuEnd);
      EXPECT_EQ(back.find("Releasing"), std::string::npos) << back;
      t.Type(c.key);
      t.Expect(c.question);
    }
    t.Type("n");
    t.Expect(kMenuEnd);
  }
  t.Type("r");
  t.Expect(kAskRead);
  t.Type("y");
  EXPECT_NE(t.Expect(kMenuEnd).find("Reading collect file...\r\n"), std::string::npos);
  t.Type("q");  // just restored: nothing unsaved
  EXPECT_NE(t.Expect("status=0").find("Kestrix ended."), std::string::npos);
  t.ReadToEnd();

  for (const char* key : {"q", "\x04"}) {
    TempDir dir3;
    PtySession u(HelloDir(dir3));
    OpenHello(u);
    ParseFromC000(u);
    u.Type(key);
    u.Expect(kAskQuit);
    u.Type("Y");
    EXPECT_NE(u.Expect("status=0").find("Kestrix ended."), std::string::npos);
    EXPECT_FALSE(FileExists(dir3.file("collect")));
  }
}

// An undo changes the analysis: after a save, U makes Q ask again. So do a
// name, a comment and an import that took a name, each after a save.
TEST(Terminal, AnUndoIsUnsavedWork) {
  TempDir dir;
  WriteFile(dir.file("one.sym"), "start EQU $C000\n");
  PtySession s(HelloDir(dir));
  OpenHello(s);
  ParseFromC000(s);
  const char* const changes[] = {"n" "C00A\r" "main\r", ";" "C00A\r" "the start\r", "i" "one.sym\r"};
  for (const char* keys : changes) {
    SCOPED_TRACE(keys);
    s.Type("c");
    s.Expect(kMenuEnd);
    s.Type(keys);
    s.Expect(kMenuEnd);
    s.Type("q");
    s.Expect(kAskQuit);
    s.Type("n");
    s.Expect(kMenuEnd);
  }
  s.Type("c");
  s.Expect(kMenuEnd);
  s.Type("u");
  EXPECT_NE(s.Expect(kMenuEnd).find("Undone: I)mport of names from one.sym.\r\n"), std::string::npos);
  s.Type("q");
  s.Expect(kAskQuit);
  s.Type("y");
  EXPECT_NE(s.Expect("status=0").find("Kestrix ended."), std::string::npos);
  s.ReadToEnd();
}

// The collect file the scripted session would save after P, P, C000.
std::string SavedAfterParse() {
  TempDir ref;
  WriteFile(ref.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  RunCorvane(ref.path(), "hello.bin\nC000\nP\nP\nC000\nC\nQ\n");
  return ReadFile(ref.file("collect"));
}

// A closed terminal ends the program as SIGHUP does; unsaved work goes to
// collect.rescue, never to collect, and without changes nothing is written.
// The signal goes to the session leader: the program itself, or a shell
// that keeps it (the program's reads find the terminal gone all the same).
// Where SIGHUP is ignored the closed terminal ends the input, and the work
// is rescued all the same.
TEST(Terminal, ClosedTerminalRescuesUnsavedWork) {
  const std::string bin = std::string("'") + CORVANE_BIN + "'";
  const struct {
    const char* leader;
    std::string script;
    std::vector<std::string> statuses;  // one of them, as the shell writes it; none: the program leads
  } leaders[] = {
      {"program", "exec " + bin, {}},
      {"shell", "trap true HUP; " + bin + "; echo $? >status", {"129\n"}},
      // The end of input, the output lost or not (the terminal may take
      // it while it closes).
      {"shell ignoring SIGHUP", "trap '' HUP; " + bin + "; echo $? >status", {"0\n", "1\n"}},
  };
  for (const auto& l : leaders) {
    for (bool changed : {true, false}) {
      SCOPED_TRACE(std::string(l.leader) + (changed ? ", with unsaved changes" : ", without changes"));
      TempDir dir;
      PtySession s(HelloDir(dir), {"/bin/sh", "-c", l.script});
      OpenHello(s);
      if (changed) ParseFromC000(s);
      s.HangUp();
      const int status = s.Wait();
      if (!l.statuses.empty()) {
        const std::string shown = ReadFile(dir.file("status"));
        EXPECT_NE(std::find(l.statuses.begin(), l.statuses.end(), shown), l.statuses.end()) << shown;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
      }
      EXPECT_EQ(FileExists(dir.file("collect.rescue")), changed);
      EXPECT_FALSE(FileExists(dir.file("collect")));
      if (changed) {
        EXPECT_EQ(ReadFile(dir.file("collect.rescue")), SavedAfterParse());
      }
    }
  }
}

// Ctrl-C in the middle of a raw key read: the work is rescued, the terminal
// put back, and the status is that of SIGINT.
TEST(Terminal, CtrlCRescuesAndRestoresTheTerminal) {
  TempDir dir;
  PtySession s(HelloDir(dir),
               {"/bin/sh", "-c",
                std::string("trap 'echo' INT; '") + CORVANE_BIN + "'; echo \"status=$?\"; stty -a"});
  OpenHello(s);
  ParseFromC000(s);
  s.Type("\x03");
  s.Expect("Unsaved changes written to collect.rescue.\r\n");
  s.Expect("status=130");
  EXPECT_TRUE(TerminalIsCooked(s.ReadToEnd()));
  EXPECT_EQ(ReadFile(dir.file("collect.rescue")), SavedAfterParse());
  EXPECT_FALSE(FileExists(dir.file("collect")));
}

}  // namespace

namespace {

// At a terminal, the code file named on the command line skips its prompt,
// the origin prompt refuses what is not a number and asks again, and a
// number typed in another common spelling is taken.
TEST(Terminal, CommandLineFileAndASpelledOrigin) {
  TempDir dir;
  PtySession s(HelloDir(dir), {CORVANE_BIN, "hello.bin"});
  EXPECT_EQ(s.Expect("Origin of code (hex): "), "Corvane, 0.22\r\nOrigin of code (hex): ");
  s.Type("zz\r");
  EXPECT_EQ(s.Expect("Origin of code (hex): "), "zz\r\nNot a hexadecimal number.\r\nOrigin of code (hex): ");
  s.Type(" $c000 \r");
  EXPECT_NE(s.Expect(kMenuEnd).find("Code area to be parsed is C000h-C0DBh\r\n"), std::string::npos);
  s.Type("q");
  s.Expect("Kestrix ended.\r\n");
  const int status = s.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// 300 bytes of RET at C000h: F for C9 finds 300 matches.
std::string RetsDir(const TempDir& dir) {
  WriteFile(dir.file("rets.bin"), std::string(300, '\xC9'));
  return dir.path();
}

// On a terminal F lists many matches first and asks; after a Y the views
// name their keys, and one X ends the whole search at once.
TEST(Terminal, FindListsManyMatchesAndOneKeyEndsTheSearch) {
  TempDir dir;
  PtySession s(RetsDir(dir), {CORVANE_BIN, "rets.bin", "C000"});
  s.Expect(kMenuEnd);
  s.Type("f");
  s.Expect("Input hex codes (joined):");
  s.Type("C9\r");
  s.Expect("Search address: ");
  s.Type("C000\r");
  const std::string list = s.Expect("View each of them (Y/N)? ");
  EXPECT_NE(list.find("300 matches at:\r\n  C000h  C001h  C002h  C003h  C004h  C005h  C006h  C007h\r\n"
                      "  C008h  C009h"),
            std::string::npos)
      << list;
  EXPECT_EQ(CountOf(list, "h  C"), 300u - 38u);  // 8 a line: 38 lines
  EXPECT_NE(list.find("\r\n  C128h  C129h  C12Ah  C12Bh\r\n"), std::string::npos) << list;
  s.Type("y");
  const std::string view = s.Expect("C070 C9 ");
  EXPECT_NE(view.find("Press <ESC> for the next match, <X> to end the search, <Q>, <A> to move one page up, "
                      "down.\r\nSearching from C000.\r\n\r\nC000 C9 "),
            std::string::npos)
      << view;
  s.Type("\x1b");
  s.Expect("C001 C9 ");
  s.Type("x");
  const std::string end = s.Expect(kMenuEnd);
  EXPECT_NE(end.find("Search ended at C001h: 2 of 300 matches viewed.\r\n"), std::string::npos) << end;
  EXPECT_EQ(end.find("C002 C9"), std::string::npos) << end;

  // N to the question: the list, and no view at all.
  s.Type("f");
  s.Expect("Input hex codes (joined):");
  s.Type("C9C9\r");
  s.Expect("Search address: ");
  s.Type("C000\r");
  s.Expect("View each of them (Y/N)? ");
  s.Type("n");
  const std::string none = s.Expect(kMenuEnd);
  EXPECT_EQ(none.find("C000 C9"), std::string::npos) << none;
  EXPECT_NE(none.find("299 matches were found.\r\n"), std::string::npos) << none;
  s.Type("q");
  s.Expect("Kestrix ended.\r\n");
}

// A collect file of rets.bin with about 300 areas: a one-byte string at
// every other address, void between them.
void ManyAreas(const TempDir& dir) {
  std::string keys = "rets.bin\nC000\n";
  for (int i = 0; i < 150; ++i) {
    char define[40];
    std::snprintf(define, sizeof define, "D\nS\n%04X\n%04X\n", 0xC000 + 2 * i, 0xC000 + 2 * i);
    keys += define;
  }
  ASSERT_EQ(RunCorvane(dir.path(), keys + "C\nQ\n").status, 0);
}

// A pauses after each screenful on a terminal; Space shows the next, q
// stops. The same keys from a pipe give the whole list without a pause.
TEST(Terminal, AreaListPausesAfterEachScreenful) {
  TempDir dir;
  RetsDir(dir);
  ManyAreas(dir);
  const RunResult piped = RunCorvane(dir.path(), "A\nQ\n");
  EXPECT_EQ(piped.out.find("-- more --"), std::string::npos);
  const std::string lastLine = "C12Ah-C12Ah [string]\tC12Bh-C12Bh [void]\t";
  ASSERT_NE(piped.out.find(lastLine), std::string::npos) << piped.out;

  PtySession s(dir.path(), {CORVANE_BIN});
  s.Expect(kMenuEnd);
  s.Type("a");
  const std::string first = s.Expect("-- more -- (Space: next page, q: stop)");
  // A screenful of a terminal of unknown height: 23 lines, then the pause.
  EXPECT_EQ(CountOf(first, "\r\n"), 23u) << first;
  EXPECT_EQ(first.find("\r\nC000h-C000h [string]"), 0u) << first;
  s.Type(" ");
  const std::string second = s.Expect("-- more -- (Space: next page, q: stop)");
  EXPECT_EQ(second.find("\r                                      \r"), 0u) << second;
  EXPECT_EQ(CountOf(second, "\r\n"), 23u) << second;
  s.Type("q");
  const std::string rest = s.Expect(kMenuEnd);
  EXPECT_EQ(rest.find(lastLine), std::string::npos) << rest;
  EXPECT_EQ(rest.find("\r                                      \r"), 0u) << rest;

  // Space to the end: every line, and the menu after the last. V lists
  // 150 void areas, 50 lines: three screenfuls.
  s.Type("v");
  s.Expect("-- more -- (Space: next page, q: stop)");
  s.Type(" ");
  s.Expect("-- more -- (Space: next page, q: stop)");
  s.Type(" ");
  const std::string voids = s.Expect(kMenuEnd);
  EXPECT_EQ(voids.find("-- more --"), std::string::npos) << voids;
  s.Type("q");
  s.Expect("Kestrix ended.\r\n");
}

// X pauses too: a hundred calls of one routine, a screenful at a time.
TEST(Terminal, CrossReferencesPauseAfterEachScreenful) {
  TempDir dir;
  std::string calls;
  for (int i = 0; i < 100; ++i) calls += std::string("\xCD\x00\xC0", 3);
  WriteFile(dir.file("calls.bin"), calls);
  PtySession s(dir.path(), {CORVANE_BIN, "calls.bin", "C000"});
  s.Expect(kMenuEnd);
  s.Type("p");
  s.Expect("Parse: P)rogram  J)P vector table  A)ddress table\r\n");
  s.Type("p");
  s.Expect("Enter VQ parse address: ");
  s.Type("C000\r");
  s.Expect(kMenuEnd);
  s.Type("x");
  s.Expect("Enter address for cross-references (hex): ");
  s.Type("C000\r");
  const std::string first = s.Expect("-- more -- (Space: next page, q: stop)");
  EXPECT_NE(first.find("C000\tCALL   L_C000\r\n"), std::string::npos) << first;
  EXPECT_EQ(first.find("C129\t"), std::string::npos) << first;
  s.Type("q");
  const std::string rest = s.Expect(kMenuEnd);
  EXPECT_EQ(rest.find("C129\t"), std::string::npos) << rest;
  s.Type("q");
  s.Expect("Quit anyway (Y/N)? ");  // the parse is unsaved
  s.Type("y");
  s.Expect("Kestrix ended.\r\n");
}

}  // namespace
