// The command line: corvane [OPTION...] [FILE [ORIGIN]], corvane --help,
// corvane --version; its usage text, and its check against the collect file.
#ifndef CORVANE_MAIN_CMDLINE_H
#define CORVANE_MAIN_CMDLINE_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "collect/collect.h"
#include "platform/platform.h"

struct CommandLine {
  enum class Action { run, help, version, wrong };
  Action action = Action::run;
  std::string problem;                // for wrong: one line saying what is wrong
  std::optional<std::string> file;    // FILE, when given
  std::optional<std::string> origin;  // ORIGIN as typed, when given
  std::optional<std::string> collect; // --collect FILE: the collect file
  std::optional<std::string> output;  // --output NAME: the base name of G's and H's files
  bool fresh = false;                 // --new: a new analysis, whatever the collect file holds
  std::optional<Platform> platform;   // --platform NAME, when given
  std::optional<Syntax> syntax;       // --syntax NAME, when given
  std::optional<std::string> writeNames;  // --write-names FILE: the names to FILE, then the end
  bool explore = false;               // --explore: E)xplore once after start-up
};

// Reads the arguments after the program name. "--help" (or "-h") and
// "--version" win over everything else; "--" ends the options, so that a
// file name may begin with "-". An option's value follows as the next
// argument or after "=" ("--collect a.collect", "--collect=a.collect").
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage text: the arguments, the menu keys (menu as the program shows
// it), the files, the exit status and where the guide is.
void PrintUsage(std::FILE* out, const std::string& menu);

// The exit status of a command line that cannot be followed.
constexpr int kExitWrongCommandLine = 2;

// The origin ORIGIN gives; nullopt after the line that refuses it on
// standard error.
std::optional<std::int32_t> CommandLineOrigin(const std::string& origin);

// With head the collect file's (PeekCollectFile): true when FILE and the
// origin, where given, are what the collect file says, and so is the
// platform, where given (a collect file without one is for the z88).
// Otherwise one line on standard error says which differs, and false.
bool AgreesWithCollect(const CollectHead& head, const std::optional<std::string>& file,
                       const std::optional<std::int32_t>& origin, const std::optional<Platform>& platform);

#endif
