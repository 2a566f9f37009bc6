// The console: the input buffer, raw key reads with their escape sequences,
// replies, questions, and the signals that end or stop the program.
#include "console/console.h"

#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/base.h"
#include "base/hexnumber.h"

namespace {

constexpr int kEsc = 27;
constexpr int kCtrlD = 4;
// The bytes of one escape sequence arrive together; an ESC that nothing
// follows for this long is the ESC key itself.
constexpr int kSequenceGapMs = 50;
constexpr int kMaxSequence = 32;  // a longer sequence is dropped unread to its end

int gFd = 0;
unsigned char gBuf[4096];
std::size_t gPos = 0;
std::size_t gLen = 0;
bool gEof = false;
// The last reply ended at a CR, whose LF may follow.
bool gEndedAtCr = false;

// --- Signals -------------------------------------------------------------------

volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gStopRequested = 0;
// SIGHUP ends the program (it was not ignored when the program started).
bool gHangUpEnds = false;

// The flags standard output had before a signal made its writes
// non-blocking, or -1 while they are as they were.
volatile std::sig_atomic_t gStdoutFlags = -1;

extern "C" void RecordEnd(int sig) {
  if (!gEndSignal) gEndSignal = sig;
  // A write to output that nobody reads (a stopped pager, a full pipe)
  // would keep the program from ever getting to its end: from now on such
  // writes fail at once, and the program ends at its next read. fcntl may
  // be called here; errno is kept for the code the signal interrupted.
  if (gStdoutFlags < 0) {
    const int savedErrno = errno;
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0) gStdoutFlags = flags;
    errno = savedErrno;
  }
}

// Standard output blocking again, as it was before the signal, for whoever
// shares it after the program (a terminal's shell).
void RestoreStdoutFlags() {
  if (gStdoutFlags >= 0) fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(gStdoutFlags));
  gStdoutFlags = -1;
}

extern "C" void RecordStop(int) { gStopRequested = 1; }

const int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT};

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read comes back at once
  sigaction(sig, &sa, nullptr);
}

bool IsIgnored(int sig) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  return old.sa_handler == SIG_IGN;
}

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  sigaddset(&set, SIGTSTP);
  return set;
}

// --- The terminal ----------------------------------------------------------------

struct termios gSaved;  // the terminal as it was before the current raw read
bool gRaw = false;

// Called around a stop, for a view that has the terminal in a mode of its own.
void (*gLeaveForStop)() = nullptr;
void (*gBackFromStop)() = nullptr;

void MakeRaw() {
  struct termios raw = gSaved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(gFd, TCSANOW, &raw);
  gRaw = true;
}

void RestoreTerminal() {
  if (!gRaw) return;
  tcsetattr(gFd, TCSANOW, &gSaved);
  gRaw = false;
}

// Raw mode for as long as the object lives, however the read ends.
class RawMode {
 public:
  RawMode() { MakeRaw(); }
  ~RawMode() { RestoreTerminal(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

// Stops the program as Ctrl-Z asks, with the terminal as it was before the
// program started; once continued, a raw read is raw again.
void StopHere() {
  const bool wasRaw = gRaw;
  RestoreTerminal();
  if (gLeaveForStop) gLeaveForStop();
  std::fflush(stdout);
  SetHandler(SIGTSTP, SIG_DFL);
  std::raise(SIGTSTP);
  SetHandler(SIGTSTP, RecordStop);
  if (wasRaw && tcgetattr(gFd, &gSaved) == 0) MakeRaw();
  if (gBackFromStop) gBackFromStop();
}

// Waits until there is input (or the read will report trouble) for at most
// timeoutMs, for ever when it is negative; false when the time ran out, or,
// when interruptible, when a signal that is not recorded here came.
// Signals are blocked between looking at what was recorded and waiting, so
// none can slip in between and leave the wait blocked.
bool WaitInput(int timeoutMs, bool interruptible = false) {
  const sigset_t watched = WatchedSignals();
  for (;;) {
    sigset_t old;
    sigprocmask(SIG_BLOCK, &watched, &old);
    if (gEndSignal) {
      sigprocmask(SIG_SETMASK, &old, nullptr);
      throw SignalArrived{gEndSignal};
    }
    if (gStopRequested) {
      gStopRequested = 0;
      sigprocmask(SIG_SETMASK, &old, nullptr);
      StopHere();
      // A view draws its screen again before it waits on.
      if (interruptible) return false;
      continue;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(gFd, &readable);
    struct timespec wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    int r = pselect(gFd + 1, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &wait, &old);
    int err = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // A signal that came with the input is seen to first: the input may be
    // gone (Ctrl-C and Ctrl-Z drop what was typed, and the wait may still
    // have found it there), and then the read would wait for the next key
    // with the signal already handled.
    if (gEndSignal || gStopRequested) continue;
    if (r > 0) return true;
    if (r == 0) return false;
    if (err != EINTR) return true;
    if (interruptible) return false;
  }
}

// A read gave no byte (n is 0, or -1 with err): when the input is a
// terminal that was closed, that is recorded as its SIGHUP. The kernel
// sends the signal to the session leader only, and only after the reads
// already see the terminal gone; a shell that leads the session passes it
// on later, or not at all. A closed terminal fails its reads with EIO, or
// gives nothing and fails as a terminal with EIO; one that is still there
// and gives nothing had Ctrl-D typed at it.
void NoteHangUp(ssize_t n, int err) {
  if (!gHangUpEnds || gEndSignal) return;
  struct termios t;
  const bool closed = tcgetattr(gFd, &t) == 0 ? n < 0 && err == EIO : errno == EIO;
  if (closed) gEndSignal = SIGHUP;
}

// --- The input buffer ------------------------------------------------------------

// Refills the buffer; false at the end of input.
bool Fill() {
  if (gEof) return false;
  for (;;) {
    WaitInput(-1);
    ssize_t n = ::read(gFd, gBuf, sizeof gBuf);
    if (n > 0) {
      gPos = 0;
      gLen = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    NoteHangUp(n, errno);
    CheckSignals();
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

[[noreturn]] void RefuseLongReply() {
  std::fputs(kReplyTooLong, stdout);
  throw ReplyTooLong{};
}

// Skips white space before a reply; throws at the end of input.
void SkipSpace() {
  CheckSignals();
  std::fflush(stdout);
  for (;;) {
    int c = PeekChar();
    if (c < 0) throw EndOfInput{};
    if (!IsSpace(c)) return;
    ++gPos;
  }
}

// A reply consumes the rest of its line: up to a CR or an LF, whichever
// comes first. The LF of a CR LF is left; every read skips it. Returns the
// count of bytes consumed before the line end.
std::size_t SkipRestOfLine() {
  std::size_t count = 0;
  int c = NextChar();
  for (; c >= 0 && c != '\n' && c != '\r'; c = NextChar()) ++count;
  gEndedAtCr = c == '\r';
  return count;
}

// Reads the rest of the reply line, from c on, into line. A line longer
// than the longest reply is read to its end, refused with its line, and
// nothing of it is kept.
void ReadReplyLine(int c, std::string& line) {
  for (; c >= 0 && c != '\n' && c != '\r'; c = NextChar()) {
    if (line.size() == kMaxReply) {
      line.clear();
      line.shrink_to_fit();
      SkipRestOfLine();
      RefuseLongReply();
    }
    line.push_back(static_cast<char>(c));
  }
  gEndedAtCr = c == '\r';
}

// --- Keys at a terminal ---------------------------------------------------------------

// One byte from the terminal; -1 when it gives no more input.
int TerminalByte() {
  for (;;) {
    WaitInput(-1);
    unsigned char c = 0;
    ssize_t n = ::read(gFd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    NoteHangUp(n, errno);
    return -1;
  }
}

// The next byte of an escape sequence, or -1 when none follows in time.
int SequenceByte() { return WaitInput(kSequenceGapMs) ? TerminalByte() : -1; }

// What follows an ESC: kEsc for the ESC key alone, a movement key, or 0 for
// any other sequence (a key with no meaning in this program). A control
// sequence runs to its final byte (40h to 7Eh), an SS3 one has one byte
// after its O, and any other byte after ESC is Alt plus that key. Alt plus
// a key that sends a sequence itself is an ESC before that sequence (some
// terminals send Alt-Right as ESC ESC [ C): the sequence is read whole too.
int EscapeKey() {
  int c = SequenceByte();
  if (c < 0) return kEsc;
  if (c == kEsc) {
    c = SequenceByte();
    if (c < 0) return 0;  // Alt-ESC
  }
  if (c == 'O') {
    int f = SequenceByte();
    return f == 'A' ? kKeyUp : f == 'B' ? kKeyDown : 0;
  }
  if (c != '[') return 0;
  char params[kMaxSequence + 1];
  int count = 0;
  for (;;) {
    int b = SequenceByte();
    if (b < 0x20 || b > 0x7E) return 0;
    if (b >= 0x40) {
      params[count] = '\0';
      const bool bare = count == 0 || params[0] == '1';  // ESC [ A, or with modifiers ESC [ 1 ; 5 A
      if (b == 'A' && bare) return kKeyUp;
      if (b == 'B' && bare) return kKeyDown;
      if (b == '~' && count == 1 && params[0] == '5') return kKeyPageUp;
      if (b == '~' && count == 1 && params[0] == '6') return kKeyPageDown;
      return 0;
    }
    if (count == kMaxSequence) return 0;
    params[count++] = static_cast<char>(b);
  }
}

// A key read raw; -1 at Ctrl-D or when the terminal gives no more input
// (only the latter ends the input for good).
int RawKey(bool moves) {
  if (tcgetattr(gFd, &gSaved) != 0) {
    std::fflush(stdout);
    return NextChar();
  }
  RawMode raw;
  // Flush only now: whoever sees the prompt may type at once, and the key
  // must not be echoed by a terminal that is not raw yet.
  std::fflush(stdout);
  for (;;) {
    int c = TerminalByte();
    if (c < 0) {
      CheckSignals();
      gEof = true;
      return -1;
    }
    if (c == kCtrlD) return -1;  // ends the input, as it does at a prompt
    if (c != kEsc) return c;
    int key = EscapeKey();
    if (key == kEsc) return kEsc;
    if (moves && key != 0) return key;
    // Any other sequence is no key at all: the read goes on.
  }
}

int ReadKey(bool moves) {
  CheckSignals();
  int c;
  if (gPos == gLen && !gEof && isatty(gFd)) {
    c = RawKey(moves);
  } else {
    std::fflush(stdout);
    do {
      c = NextChar();
    } while (c == '\r' || c == '\n');
  }
  if (c < 0) throw EndOfInput{};
  return c;
}

}  // namespace

void InstallSignalHandlers() {
  // A signal ignored when the program starts (nohup, a background job
  // without job control) stays ignored.
  for (int sig : kEndSignals) {
    if (!IsIgnored(sig)) SetHandler(sig, RecordEnd);
  }
  gHangUpEnds = !IsIgnored(SIGHUP);
  if (!IsIgnored(SIGTSTP)) SetHandler(SIGTSTP, RecordStop);
  std::signal(SIGPIPE, SIG_IGN);
  // A signal that comes once the program no longer reads (as it shuts
  // down) leaves no non-blocking output behind for the shell either.
  std::atexit(RestoreStdoutFlags);
}

void CheckSignals() {
  if (gEndSignal) throw SignalArrived{gEndSignal};
  if (gStopRequested) {
    gStopRequested = 0;
    StopHere();
  }
}

void EndBySignal(int signo) {
  RestoreTerminal();
  std::fflush(stdout);
  RestoreStdoutFlags();
  SetHandler(signo, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signo);
  _exit(128 + signo);
}

void ConsoleSetInput(int fd) {
  gFd = fd;
  gPos = gLen = 0;
  gEof = false;
}

int GetKey() { return ReadKey(false); }

bool WaitForInput(int timeoutMs) { return WaitInput(timeoutMs, true); }

void SetStopHooks(void (*leave)(), void (*back)()) {
  gLeaveForStop = leave;
  gBackFromStop = back;
}

void InputEnded() {
  NoteHangUp(-1, errno);
  CheckSignals();
  gEof = true;
  throw EndOfInput{};
}

int GetMoveKey() { return ReadKey(true); }

// A terminal that was closed is still the one the keys came from: it
// fails with EIO where anything else fails with ENOTTY.
bool InputIsTerminal() { return isatty(gFd) == 1 || errno == EIO; }
bool SessionOnTerminal() { return InputIsTerminal() && isatty(STDOUT_FILENO) == 1; }

bool AskYes(const char* question) {
  std::fputs(question, stdout);
  gPos = gLen = 0;
  gEof = false;
  tcflush(gFd, TCIFLUSH);
  int c = RawKey(false);
  std::fputs("\n", stdout);
  if (c < 0 && gEof) throw EndOfInput{};
  return c == 'Y' || c == 'y';
}

std::optional<std::uint64_t> HexNumber(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsSpace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && IsSpace(static_cast<unsigned char>(text[last - 1]))) --last;
  return ParseHex(text.substr(first, last - first), kHexBare | kHexDollar | kHexZeroX | kHexSuffix);
}

// The whole rest of the line is the reply; it ends where SkipRestOfLine
// would stop.
std::optional<std::uint64_t> ReadHex() {
  SkipSpace();
  std::string line;
  ReadReplyLine(NextChar(), line);
  return HexNumber(line);
}

std::string ReadLine() {
  std::fflush(stdout);
  int c = NextChar();
  // The LF of a CR LF that ended the reply before belongs to that reply.
  if (gEndedAtCr && c == '\n') c = NextChar();
  gEndedAtCr = false;
  if (c < 0) throw EndOfInput{};
  std::string line;
  ReadReplyLine(c, line);
  return line;
}

std::string ReadWord() {
  SkipSpace();
  std::string word;
  for (int c = PeekChar(); c >= 0 && !IsSpace(c); c = PeekChar()) {
    ++gPos;
    if (word.size() == kMaxReply) {
      SkipRestOfLine();
      RefuseLongReply();
    }
    word.push_back(static_cast<char>(c));
  }
  if (word.size() + SkipRestOfLine() > kMaxReply) RefuseLongReply();
  return word;
}
