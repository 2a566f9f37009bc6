#include "console/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

constexpr std::uint64_t kTooLarge = 0x100000000ULL;
constexpr std::size_t kMaxWord = 4096;  // longer words are cut; callers refuse them

int gFd = 0;
unsigned char gBuf[4096];
std::size_t gPos = 0;
std::size_t gLen = 0;
bool gEof = false;

// Terminal state saved while a key is read raw, so that a signal arriving in
// the middle of the read can put the terminal back before the process dies.
struct termios gSaved;
volatile std::sig_atomic_t gRaw = 0;

void RestoreTerminal() {
  if (gRaw) {
    tcsetattr(gFd, TCSANOW, &gSaved);
    gRaw = 0;
  }
}

extern "C" void OnFatalSignal(int sig) {
  RestoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) std::signal(sig, OnFatalSignal);
}

// Refills the buffer; false at the end of input.
bool Fill() {
  if (gEof) return false;
  for (;;) {
    ssize_t n = ::read(gFd, gBuf, sizeof gBuf);
    if (n > 0) {
      gPos = 0;
      gLen = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    gEof = true;
    return false;
  }
}

int NextChar() {
  if (gPos == gLen && !Fill()) return -1;
  return gBuf[gPos++];
}

int PeekChar() {
  if (gPos == gLen && !Fill()) return -1;
  return gBuf[gPos];
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space before a reply; throws at the end of input.
void SkipSpace() {
  std::fflush(stdout);
  for (;;) {
    int c = PeekChar();
    if (c < 0) throw EndOfInput{};
    if (!IsSpace(c)) return;
    ++gPos;
  }
}

// A reply consumes the rest of its line, the line break included.
void SkipRestOfLine() {
  for (int c = NextChar(); c >= 0 && c != '\n'; c = NextChar()) {
  }
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int RawKey() {
  InstallSignalHandlers();
  struct termios raw;
  if (tcgetattr(gFd, &gSaved) != 0) {
    std::fflush(stdout);
    return NextChar();
  }
  raw = gSaved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  gRaw = 1;
  tcsetattr(gFd, TCSANOW, &raw);
  // Flush only now: whoever sees the prompt may type at once, and the key
  // must not be echoed by a terminal that is not raw yet.
  std::fflush(stdout);
  unsigned char c = 0;
  ssize_t n;
  do {
    n = ::read(gFd, &c, 1);
  } while (n < 0 && errno == EINTR);
  RestoreTerminal();
  // Ctrl-D ends the input on a terminal, as it does at a prompt.
  if (n <= 0 || c == 0x04) {
    gEof = true;
    return -1;
  }
  return c;
}

}  // namespace

void ConsoleSetInput(int fd) {
  gFd = fd;
  gPos = gLen = 0;
  gEof = false;
}

int GetKey() {
  int c;
  if (gPos == gLen && !gEof && isatty(gFd)) {
    c = RawKey();
  } else {
    std::fflush(stdout);
    do {
      c = NextChar();
    } while (c == '\r' || c == '\n');
  }
  if (c < 0) throw EndOfInput{};
  return c;
}

std::optional<std::uint64_t> ReadHex() {
  SkipSpace();
  std::uint64_t value = 0;
  bool any = false;
  if (PeekChar() == '0') {  // an optional 0x prefix, as scanf's %x allows
    ++gPos;
    any = true;
    int x = PeekChar();
    if (x == 'x' || x == 'X') ++gPos;
  }
  for (int d = HexDigit(PeekChar()); d >= 0; d = HexDigit(PeekChar())) {
    ++gPos;
    any = true;
    value = value * 16 + static_cast<std::uint64_t>(d);
    if (value >= kTooLarge) value = kTooLarge;
  }
  SkipRestOfLine();
  if (!any) return std::nullopt;
  return value;
}

std::string ReadWord() {
  SkipSpace();
  std::string word;
  for (int c = PeekChar(); c >= 0 && !IsSpace(c); c = PeekChar()) {
    ++gPos;
    if (word.size() < kMaxWord) word.push_back(static_cast<char>(c));
  }
  SkipRestOfLine();
  return word;
}
