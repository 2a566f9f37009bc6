// Runs the program in a real pseudo-terminal, as a person would use it:
// menu keys are read raw (no echo, no Enter) and the terminal is put back
// as it was when the program ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/e2e.h"

namespace {

class PtySession {
 public:
  // Starts the program in dir, followed by "stty -a" so that the test can
  // see the terminal settings the program left behind.
  explicit PtySession(const std::string& dir) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      std::string cmd = std::string("'") + CORVANE_BIN + "'; echo \"status=$?\"; stty -a";
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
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

  // Reads until text appears; returns what was read since the last call.
  std::string Expect(const std::string& text, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t at;
    while ((at = pending_.find(text)) == std::string::npos) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      pending_.append(buf, static_cast<size_t>(n));
    }
    if (at == std::string::npos) {
      ADD_FAILURE() << "did not see \"" << text << "\" in:\n" << pending_;
      std::string all = pending_;
      pending_.clear();
      return all;
    }
    std::string upto = pending_.substr(0, at + text.size());
    pending_.erase(0, at + text.size());
    return upto;
  }

  // Everything until the other side closes the terminal.
  std::string ReadToEnd(int timeoutMs = 10000) {
    std::string all = pending_;
    pending_.clear();
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      all.append(buf, static_cast<size_t>(n));
    }
    return all;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string pending_;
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

}  // namespace
