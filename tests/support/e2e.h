// Helpers for tests that run the real corvane binary.
#ifndef CORVANE_TESTS_SUPPORT_E2E_H
#define CORVANE_TESTS_SUPPORT_E2E_H

#include <cstddef>
#include <string>
#include <vector>

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;       // exit status, or -1 when the program did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timedOut = false;
  std::string out;       // everything written to standard output
  std::string err;       // everything written to standard error (not under a file size limit)
};

// How the program's surroundings differ from the usual for one run.
struct RunOptions {
  long fileSizeLimit = -1;    // bytes a file may grow to (writes past it fail), -1 for none
  std::string stdoutPath;     // standard output goes there instead of being captured
  bool stdoutClosedPipe = false;  // standard output is a pipe nobody reads
  std::vector<std::string> args;  // the command-line arguments
  long memoryLimit = -1;          // bytes of address space the program may take (RLIMIT_AS), -1 for none
};

// True in a build with AddressSanitizer, whose shadow memory does not go
// with a limit on the address space: tests of such limits skip there.
bool SanitizerBuild();

// Runs corvane in dir with input fed on standard input (a file, not a
// terminal), stopping it after timeoutSeconds.
RunResult RunCorvane(const std::string& dir, const std::string& input, int timeoutSeconds = 60,
                     const RunOptions& options = {});

// The same with command-line arguments.
RunResult RunCorvaneWith(const std::string& dir, const std::vector<std::string>& args, const std::string& input,
                         int timeoutSeconds = 60);

// What a running program writes to one descriptor, read as a test waits
// for it: the part read past the awaited text is kept for the next call.
class OutputReader {
 public:
  // Reads from fd until text appears; returns what was read since the last
  // call up to the end of text; when it does not come, all that was read,
  // after a first line "(not seen: text)".
  std::string Expect(int fd, const std::string& text, int timeoutMs);
  // Everything still to come, until the other side closes fd or is silent
  // for timeoutMs.
  std::string ReadToEnd(int fd, int timeoutMs);

 private:
  std::string pending_;
};

// The program running in dir with pipes for standard input and output, so
// that a test can type, wait for output, change files and send signals in
// the middle of a session.
class PipeSession {
 public:
  explicit PipeSession(const std::string& dir, const std::vector<std::string>& args = {});
  ~PipeSession();
  PipeSession(const PipeSession&) = delete;
  PipeSession& operator=(const PipeSession&) = delete;

  void Type(const std::string& keys);
  void CloseInput();
  // Reads until text appears; returns what was read since the last call.
  std::string Expect(const std::string& text, int timeoutMs = 10000);
  // Everything still to come, until the program closes its output.
  std::string ReadToEnd(int timeoutMs = 10000);
  void CloseOutput();  // the reading end goes, as when a pager quits
  void Signal(int signo);
  // The wait status (as waitpid gives it), once the program has ended; -1
  // when it had not ended after timeoutSeconds (it is killed then).
  int Wait(int timeoutSeconds = 30);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  OutputReader reader_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool FileExists(const std::string& path);

// The menu as the program prints it (lines end in LF), and the same with
// the CR LF a terminal shows.
constexpr char kMenuText[] =
    "S)ample VQ   P)arse VQ   A)reas   V)oid Areas   M)emory View  D)efine Area\n"
    "F)ind code  G)enerate Source   C)reate Collect file   R)ead Collect file\n"
    "N)ame label   ;)Comment   X)ref   I)mport names   U)ndo   H)TML report\n"
    "E)xplore   L)isting   W)rite names   O)perand\n"
    "Q)uit\n";
std::string OnTerminal(const std::string& text);

// The bundled example code file.
std::string ExamplePath(const std::string& name);

// Whether text holds part, and how many times: each match counted from the
// end of the one before.
bool Has(const std::string& text, const std::string& part);
std::size_t CountOf(const std::string& text, const std::string& part);

#endif
