// The command line, its usage text, and its check against "collect".
#include "main/cmdline.h"

#include <filesystem>
#include <system_error>

#include "collect/collect.h"
#include "console/console.h"
#include "main/lifecycle.h"

namespace {

const char kUsage[] =
    "Usage: corvane [FILE [ORIGIN]]\n"
    "       corvane --help | --version\n"
    "\n"
    "Corvane disassembles raw Z80 code of the Cambridge Z88 interactively and\n"
    "writes it out again as assembler source.\n"
    "\n"
    "  FILE    the code file: raw Z80 bytes, a name of at most 63 characters.\n"
    "          Asked for at start-up when not given.\n"
    "  ORIGIN  the address the code is loaded at, in hexadecimal: C000, C000h,\n"
    "          0xC000 or $C000 (quote a $ from the shell). Asked for when not\n"
    "          given.\n"
    "  When the current directory holds a file \"collect\", the analysis saved\n"
    "  in it is restored instead; FILE and ORIGIN, when given, must be what it\n"
    "  says.\n"
    "\n"
    "Keys at the menu (one key, no Enter needed on a terminal):\n";

const char kFilesAndMore[] =
    "\n"
    "Files, all in the current directory: the code file (only read);\n"
    "out.asm, the assembler source, written by G; out.html, the report,\n"
    "written by H; collect, the saved analysis, written by C and read at\n"
    "start-up and by R.\n"
    "\n"
    "Exit status: 0 after Q or at the end of the input; 2 for a command line\n"
    "that cannot be followed; 255 when the code file cannot be used.\n"
    "\n"
    "The full guide is README.md at the top of the Corvane sources.\n";

// The same file, however it is spelled: the same one on disk, or, where
// there is none, the same path once made absolute and normal.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto normal = [](const std::string& name) {
    std::error_code err;
    return std::filesystem::absolute(name, err).lexically_normal();
  };
  return !a.empty() && !b.empty() && normal(a) == normal(b);
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine cl;
  bool optionsEnded = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      cl.action = CommandLine::Action::help;
      return cl;
    }
    if (!optionsEnded && arg == "--version") {
      cl.action = CommandLine::Action::version;
      return cl;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // After FILE, a dash and a digit is a (negative, so refused) ORIGIN,
    // not an option.
    const bool negativeOrigin = positional == 1 && arg.size() > 1 && arg[0] == '-' &&
                                arg[1] >= '0' && arg[1] <= '9';
    if (!optionsEnded && !negativeOrigin && arg.size() > 1 && arg[0] == '-') {
      if (cl.action != CommandLine::Action::wrong) {
        cl.action = CommandLine::Action::wrong;
        cl.problem = "corvane: unknown option '" + arg + "'";
      }
      continue;
    }
    ++positional;
    if (positional == 1) {
      cl.file = arg;
    } else if (positional == 2) {
      cl.origin = arg;
    } else if (cl.action != CommandLine::Action::wrong) {
      cl.action = CommandLine::Action::wrong;
      cl.problem = "corvane: too many arguments";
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

bool AgreesWithCollect(const std::optional<std::string>& file, const std::optional<std::int32_t>& origin) {
  if (!file && !origin) return true;
  const CollectHead head = PeekCollectFile();
  if (file && head.name && !SameFile(*file, *head.name)) {
    std::fprintf(stderr, "The collect file here is for '%s', not for '%s'.\n", head.name->c_str(),
                 file->c_str());
    return false;
  }
  if (origin && head.origin && *origin != *head.origin) {
    std::fprintf(stderr, "The collect file here gives origin %04Xh, not %04Xh.\n",
                 static_cast<unsigned>(*head.origin), static_cast<unsigned>(*origin));
    return false;
  }
  return true;
}
