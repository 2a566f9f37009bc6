// The command line, its usage text, and its check against the collect file.
#include "main/cmdline.h"

#include <filesystem>
#include <system_error>

#include "codeimage/codeimage.h"
#include "base/textescape.h"
#include "collect/collect.h"
#include "console/console.h"
#include "main/lifecycle.h"

namespace {

// The text stops at a heading with nothing under it because PrintUsage writes the menu's key list
// straight after it. Keep that heading last. The name limit of 4095 bytes is written out here,
// while ParseCommandLine tests against kCodeFileNameSize, so the two have to be changed together.
const char kUsage[] =
    "Usage: corvane [OPTION...] [FILE [ORIGIN]]\n"
    "       corvane --help | --version\n"
    "\n"
    "Corvane disassembles raw Z80 code of the Cambridge Z88 (and of other Z80\n"
    "machines) interactively and writes it out again as assembler source.\n"
    "\n"
    "  FILE    the code file: raw Z80 bytes, a name (absolute or relative) of\n"
    "          at most 4095 bytes. Asked for at start-up when not given.\n"
    "  ORIGIN  the address the code is loaded at, in hexadecimal: C000, C000h,\n"
    "          0xC000 or $C000 (quote a $ from the shell). Asked for when not\n"
    "          given.\n"
    "  When the collect file exists, the analysis saved in it is restored\n"
    "  instead; FILE and ORIGIN, when given, must be what it says.\n"
    "\n"
    "Options:\n"
    "  --collect FILE  the collect file (default collect): read at start-up\n"
    "                  and by R, written by C; unsaved work goes to\n"
    "                  FILE.rescue (or FILE.rescue.1, .2 ... when that is\n"
    "                  taken) when a signal ends the program.\n"
    "  --output NAME   the base name of the files G and H write (default out:\n"
    "                  out.asm and out.html).\n"
    "  --new           start a new analysis even where the collect file\n"
    "                  exists (C then replaces it): a session script that\n"
    "                  begins with FILE and ORIGIN runs the same either way.\n"
    "  --platform NAME the machine: z88 (the default), z80, spectrum, msx or\n"
    "                  cpm: what follows its restarts, the names of its\n"
    "                  fixed addresses; kept in the collect file.\n"
    "  --syntax NAME   the assembler out.asm is written for: z80asm (the Z88\n"
    "                  Development Kit's, the default on z88), pasmo (the\n"
    "                  default elsewhere) or gnu-z80asm (Debian's z80asm);\n"
    "                  kept in the collect file.\n"
    "  --write-names FILE  restore the analysis from the collect file, write\n"
    "                  its names to FILE as a symbol file (name EQU $C000, one\n"
    "                  a line, by address) and end, as W does at the menu.\n"
    "  --explore       run E)xplore once after start-up, then the menu as\n"
    "                  usual.\n"
    "  --help, -h      this text;  --version  the version.\n"
    "\n"
    "Keys at the menu (one key, no Enter needed on a terminal):\n";

// Printed after the key list, so the leading newline is what separates the two.
const char kFilesAndMore[] =
    "\n"
    "Files, in the current directory unless named with a path: the code\n"
    "file (only read); out.asm, the assembler source, written by G;\n"
    "out.html, the report, written by H; collect, the saved analysis,\n"
    "written by C and read at start-up and by R; collect.rescue (or\n"
    "collect.rescue.1, .2 ...), unsaved work when a signal ends the program.\n"
    "\n"
    "Exit status: 0 after Q or at the end of the input; 2 for a command line\n"
    "that cannot be followed; 255 when the code file cannot be used; 3 when\n"
    "memory ran out.\n"
    "\n"
    "The full guide is README.md at the top of the Corvane sources.\n";

// The same file, however it is spelled: the same one on disk, or, where
// there is none, the same path once made absolute and normal.
bool SameFile(const std::string& a, const std::string& b) {
  // Equal spellings agree without a look at the disk, so a name that cannot be opened still equals
  // itself.
  if (a == b) return true;
  std::error_code ec;
  // The error_code form reports a file that does not exist through ec instead of throwing, and the
  // comparison then falls through to the paths.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto normal = [](const std::string& name) {
    std::error_code err;
    return std::filesystem::absolute(name, err).lexically_normal();
  };
  // An empty name matches only another empty name, through the first test. Otherwise "./a.bin" and
  // "sub/../a.bin" both reduce to a.bin in the current directory and agree.
  return !a.empty() && !b.empty() && normal(a) == normal(b);
}

}  // namespace

// Makes one pass from left to right. A mistake is recorded and the loop goes on, so a later --help
// or --version still replaces the wrong action. ORIGIN is kept as text here; CommandLineOrigin
// converts it.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine cl;
  bool optionsEnded = false;
  int positional = 0;
  // Only the first problem is kept, so the message is about the earliest mistake.
  const auto wrong = [&cl](const std::string& problem) {
    if (cl.action == CommandLine::Action::wrong) return;
    cl.action = CommandLine::Action::wrong;
    cl.problem = problem;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option's value: behind its "=", or the next argument.
    const auto valueOf = [&](const std::string& option) -> std::optional<std::string> {
      // The option is the argument cut at its first "=", so it is shorter only when there was one.
      // For "--output=foo" the option has 8 characters and the value starts at index 9;
      // "--output=" gives an empty value.
      if (option.size() < arg.size()) return arg.substr(option.size() + 1);
      // The next argument is taken whatever it looks like: "--collect --new" names a file "--new".
      // Advancing i keeps the loop from reading it again as an argument of its own.
      if (i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    // The options that take a value.
    std::optional<std::string>* valued = nullptr;
    std::string option = arg;
    if (!optionsEnded) {
      // Without an "=", find gives npos and substr returns the whole argument.
      option = arg.substr(0, arg.find('='));
      if (option == "--collect") valued = &cl.collect;
      if (option == "--output") valued = &cl.output;
      if (option == "--write-names") valued = &cl.writeNames;
    }
    // The options that take a name of their list.
    if (!optionsEnded && (option == "--platform" || option == "--syntax")) {
      const bool isPlatform = option == "--platform";
      const std::string names = isPlatform ? PlatformNames() : SyntaxNames();
      const std::optional<std::string> value = valueOf(option);
      // The else branch both assigns and tests: an unknown name leaves the field empty and is
      // reported with the list of known ones.
      if (!value) {
        wrong("corvane: option '" + option + "' needs a name: " + names);
      } else if (isPlatform ? !(cl.platform = PlatformNamed(*value)) : !(cl.syntax = SyntaxNamed(*value))) {
        wrong("corvane: unknown " + std::string(isPlatform ? "platform" : "syntax") + " '" + *value + "': " +
              names);
      }
      continue;
    }
    if (valued) {
      const std::optional<std::string> value = valueOf(option);
      // An empty name is refused as if no value had been given. When an option is repeated, the
      // last acceptable value stands.
      if (!value || value->empty()) {
        wrong("corvane: option '" + option + "' needs a file name");
      } else if (value->size() >= kCodeFileNameSize) {
        wrong("corvane: the name given to '" + option + "' is too long");
      } else {
        *valued = *value;
      }
      continue;
    }
    // This and the flags below compare the whole argument, so "--new=x" does not match and ends up
    // as an unknown option.
    if (!optionsEnded && arg == "--new") {
      cl.fresh = true;
      continue;
    }
    // Returns at once, so arguments after it are not checked.
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      cl.action = CommandLine::Action::help;
      return cl;
    }
    if (!optionsEnded && arg == "--version") {
      cl.action = CommandLine::Action::version;
      return cl;
    }
    if (!optionsEnded && arg == "--explore") {
      cl.explore = true;
      continue;
    }
    // From here on every argument is positional, even one with a leading dash or a second "--".
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // After FILE, a dash and a digit is a (negative, so refused) ORIGIN,
    // not an option.
    const bool negativeOrigin = positional == 1 && arg.size() > 1 && arg[0] == '-' &&
                                arg[1] >= '0' && arg[1] <= '9';
    // A lone "-" has size 1 and passes as a positional argument. "-5" is an unknown option in
    // first place but ORIGIN once FILE has been counted.
    if (!optionsEnded && !negativeOrigin && arg.size() > 1 && arg[0] == '-') {
      wrong("corvane: unknown option '" + arg + "'");
      continue;
    }
    ++positional;
    if (positional == 1) {
      cl.file = arg;
    } else if (positional == 2) {
      cl.origin = arg;
    } else {
      wrong("corvane: too many arguments");
    }
  }
  return cl;
}

void PrintUsage(std::FILE* out, const std::string& menu) {
  std::fputs(kUsage, out);
  std::fputs(menu.c_str(), out);
  std::fputs(kFilesAndMore, out);
}

std::optional<std::int32_t> CommandLineOrigin(const std::string& origin) {
  return OriginOf(HexNumber(origin), stderr);
}

// Compares only what both sides state; a value absent from the command line or the head cannot
// disagree, except the platform. The first mismatch is printed and ends the check.
bool AgreesWithCollect(const CollectHead& head, const std::optional<std::string>& file,
                       const std::optional<std::int32_t>& origin, const std::optional<Platform>& platform) {
  if (platform) {
    // A head that records no platform counts as z88, so asking for z88 agrees with it and asking
    // for msx is refused.
    const Platform saved = head.platform.value_or(Platform::z88);
    if (saved != *platform) {
      std::fprintf(stderr, "The collect file here is for platform %s, not for %s.\n", PlatformName(saved),
                   PlatformName(*platform));
      return false;
    }
  }
  if (file && head.name && !SameFile(*file, *head.name)) {
    // The temporary strings behind c_str() last until the whole fprintf call is done.
    std::fprintf(stderr, "The collect file here is for '%s', not for '%s'.\n", TerminalText(*head.name).c_str(),
                 TerminalText(*file).c_str());
    return false;
  }
  if (origin && head.origin && *origin != *head.origin) {
    std::fprintf(stderr, "The collect file here gives origin %04Xh, not %04Xh.\n",
                 static_cast<unsigned>(*head.origin), static_cast<unsigned>(*origin));
    return false;
  }
  return true;
}
