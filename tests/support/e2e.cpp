// Running the real program for the end-to-end tests.
#include "support/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs the built corvane binary as a child process and hands its output and end state to the
// tests, with small file and text helpers beside it. RunCorvane does one complete run: input comes
// from a file, output returns through a file or a pipe, and the parent polls until the program
// ends or the deadline passes. PipeSession keeps a child alive between calls, with Type feeding
// its input and an OutputReader collecting its output. Text read too early stays in that reader
// for the next call. Wait reaps the child and sets pid_ to -1, which leaves the destructor nothing
// to kill.
TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "corvane-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so it gets the string's own buffer and templ
  // holds the real name afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // With an error_code, a removal that fails is dropped instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string OnTerminal(const std::string& text) {
  std::string out;
  for (char c : text) {
    // "a\nb" becomes "a\r\nb". A CR already in the text is not looked for, so the input should
    // have bare LF line ends.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A missing file and an empty one both give "", which RoundTripAs relies on to notice that there
  // is no out.asm.
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// GCC announces the sanitizer with a macro, Clang through __has_feature. The second test is nested
// because a preprocessor without __has_feature could not parse the call in the same condition.
bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string ExamplePath(const std::string& name) {
  return std::string(CORVANE_SOURCE_DIR) + "/examples/" + name;
}

RunResult RunCorvane(const std::string& dir, const std::string& input, int timeoutSeconds,
                     const RunOptions& options) {
  RunResult result;
  std::string inPath = dir + "/.stdin";
  std::string outPath = options.stdoutPath.empty() ? dir + "/.stdout" : options.stdoutPath;
  // Standard error is kept in a file, except under a file size limit.
  const std::string errPath = options.fileSizeLimit >= 0 ? "" : dir + "/.stderr";
  WriteFile(inPath, input);
  // execv takes writable char pointers, so the arguments are copied; argv points into args and
  // name, which must stay unchanged until the fork.
  std::vector<std::string> args = options.args;
  std::string name = "corvane";
  std::vector<char*> argv{name.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int closedPipe[2] = {-1, -1};
  if (options.stdoutClosedPipe) {
    if (pipe(closedPipe) != 0) throw std::runtime_error("pipe failed");
    close(closedPipe[0]);  // before the program starts: its very first write fails
  }
  // Under a file size limit the output is read through a pipe, which the
  // limit does not touch.
  const bool capturePipe = options.fileSizeLimit >= 0 && options.stdoutPath.empty();
  int capture[2] = {-1, -1};
  if (capturePipe && pipe(capture) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out;
    if (options.stdoutClosedPipe) {
      out = closedPipe[1];
    } else if (capturePipe) {
      close(capture[0]);
      out = capture[1];
    } else {
      out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // _exit skips the exit handlers and stdio buffers the child inherited from the test. Status
    // 120 means the setup failed, 121 that execv did.
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(120);
    if (options.fileSizeLimit >= 0) {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      // Only the soft limit is lowered, and only in the child, so the test process keeps its own
      // limits.
      limit.rlim_cur = static_cast<rlim_t>(options.fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.memoryLimit >= 0) {
      rlimit limit{};
      getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = static_cast<rlim_t>(options.memoryLimit);
      setrlimit(RLIMIT_AS, &limit);
    }
    // An ignored signal stays ignored across execv, so both are put back to their default here,
    // whatever the test process had set.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (!errPath.empty()) {
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0) _exit(120);
      dup2(err, 2);
      close(err);
    }
    dup2(in, 0);
    dup2(out, 1);
    close(in);
    close(out);
    execv(CORVANE_BIN, argv.data());
    _exit(121);
  }
  if (options.stdoutClosedPipe) close(closedPipe[1]);
  if (capturePipe) {
    close(capture[1]);
    // A blocking read would hold the loop below while the program is silent, and the deadline
    // would never be checked.
    fcntl(capture[0], F_SETFL, O_NONBLOCK);
  }
  auto drain = [&] {
    char buf[4096];
    ssize_t n;
    while (capturePipe && (n = read(capture[0], buf, sizeof buf)) > 0) result.out.append(buf, n);
  };
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    // The pipe is emptied on every turn, because a full one would block the program in its write
    // until the deadline.
    drain();
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The wait after the kill may block: it reaps the child, so that no zombie is left behind.
      waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The program can write between the last drain and its end; those bytes are still in the pipe.
  drain();
  if (capturePipe) close(capture[0]);
  // After a timeout status stays -1 and signal 0, so the SIGKILL sent above is not taken for the
  // program's own end.
  if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (!result.timedOut && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  unlink(inPath.c_str());
  if (!errPath.empty()) {
    result.err = ReadFile(errPath);
    unlink(errPath.c_str());
    // Shown in the test's log as well: a sanitizer's report lands there.
    std::fputs(result.err.c_str(), stderr);
  }
  // Only the default capture file is read back and removed. A file named by stdoutPath is left for
  // the test to examine.
  if (options.stdoutPath.empty() && !options.stdoutClosedPipe && !capturePipe) {
    result.out = ReadFile(outPath);
    unlink(outPath.c_str());
  }
  return result;
}

RunResult RunCorvaneWith(const std::string& dir, const std::vector<std::string>& args, const std::string& input,
                         int timeoutSeconds) {
  RunOptions options;
  options.args = args;
  return RunCorvane(dir, input, timeoutSeconds, options);
}

PipeSession::PipeSession(const std::string& dir, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("corvane"));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The child must drop its copy of in[1] in particular: while it held a writing end itself,
    // CloseInput could never give it an end of file.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execv(CORVANE_BIN, argv.data());
    _exit(121);
  }
  close(in[0]);
  // With this copy open, reading would not see the end of the output when the program closes it,
  // and ReadToEnd would sit out its timeout.
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

PipeSession::~PipeSession() {
  CloseInput();
  CloseOutput();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void PipeSession::Type(const std::string& keys) {
  // A program that has gone must not take the test with it.
  struct sigaction ignore {}, old {};
  // With the signal ignored, a write to a closed pipe returns -1. The old handling is restored
  // before the length check throws.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  ssize_t n = write(in_, keys.data(), keys.size());
  sigaction(SIGPIPE, &old, nullptr);
  if (n != static_cast<ssize_t>(keys.size())) throw std::runtime_error("cannot type");
}

void PipeSession::CloseInput() {
  if (in_ >= 0) close(in_);
  // The -1 makes a second call do nothing, which the destructor needs after a test has closed an
  // end itself.
  in_ = -1;
}

void PipeSession::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

std::string OutputReader::Expect(int fd, const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t at;
  // Text kept from an earlier read is searched before the descriptor is touched. The deadline
  // covers the whole wait, not each read.
  while ((at = pending_.find(text)) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || fd < 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    pending_.append(buf, static_cast<size_t>(n));
  }
  if (at == std::string::npos) {
    std::string all = pending_;
    pending_.clear();
    return "(not seen: " + text + ")\n" + all;
  }
  std::string upto = pending_.substr(0, at + text.size());
  // With "ab> cd" pending and "> " awaited, "ab> " is returned and "cd" stays for the next call.
  pending_.erase(0, at + text.size());
  return upto;
}

std::string OutputReader::ReadToEnd(int fd, int timeoutMs) {
  std::string all = pending_;
  pending_.clear();
  while (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    // Each poll gets the full timeoutMs again, so a program that keeps writing can hold this call
    // for longer than that.
    if (poll(&p, 1, timeoutMs) <= 0) break;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  return all;
}

std::string PipeSession::Expect(const std::string& text, int timeoutMs) {
  return reader_.Expect(out_, text, timeoutMs);
}

std::string PipeSession::ReadToEnd(int timeoutMs) { return reader_.ReadToEnd(out_, timeoutMs); }

void PipeSession::Signal(int signo) { kill(pid_, signo); }

int PipeSession::Wait(int timeoutSeconds) {
  // This -1 is also the answer when the child has already been reaped, since the loop is then not
  // entered.
  int status = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (pid_ > 0) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search goes on behind each match, so "aa" is counted twice in "aaaa", at 0 and 2.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}
