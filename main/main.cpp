// Corvane: an interactive disassembler for Z80 code of the Cambridge Z88.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/textescape.h"
#include "areas/areas.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "console/console.h"
#include "console/pager.h"
#include "genasm/genasm.h"
#include "main/cmdline.h"
#include "main/commands.h"
#include "main/lifecycle.h"
#include "main/session.h"
#include "main/undo.h"
#include "names/names.h"
#include "platform/platform.h"
#include "refs/refs.h"
#include "report/report.h"

namespace {

const char _prog_name[] = "Corvane";
const char _vers[] = "0.22";

const char kMenuTop[] =
    "S)ample VQ   P)arse VQ   A)reas   V)oid Areas   M)emory View  D)efine Area\n"
    "F)ind code  G)enerate Source   C)reate Collect file   R)ead Collect file\n";
const char kMenuEnd[] = "Q)uit\n";

// The keys beyond the first two menu lines, in the order of their line.
// Each entry is switched on once its command works; the line shows the
// entries that are on, and is left out while none is.
struct MenuEntry {
  const char* text;
  bool on;
};
const MenuEntry kMenuExtra[] = {
    {"N)ame label", true}, {";)Comment", true},       {"X)ref", true},
    {"I)mport names", true}, {"U)ndo", true},        {"H)TML report", true},
    {"E)xplore", true},     {"L)isting", true},     {"W)rite names", true},
    {"O)perand", true},
};

// The added lines hold as many entries as fit in this many columns, so the
// menu stays readable on an 80-column terminal.
constexpr std::size_t kMenuWidth = 79;

std::string BuildMenu() {
  std::string menu = kMenuTop;
  std::string line;
  for (const MenuEntry& entry : kMenuExtra) {
    if (!entry.on) continue;
    const std::string text = entry.text;
    if (!line.empty() && line.size() + 3 + text.size() > kMenuWidth) {
      menu += line + "\n";
      line.clear();
    }
    if (!line.empty()) line += "   ";
    line += text;
  }
  if (!line.empty()) menu += line + "\n";
  return menu + kMenuEnd;
}

constexpr int kExitNoCodeFile = 255;
constexpr int kExitOutputLost = 1;  // standard output could not be written

// The questions asked on a terminal before unsaved work is dropped.
const char kAskQuit[] = "Unsaved changes will be lost. Quit anyway (Y/N)? ";
const char kAskRead[] = "Unsaved changes will be lost. Read the collect file anyway (Y/N)? ";

// Where unsaved work goes when a signal ends the program: the rescue file
// beside the collect file (base/workfiles.h), or beside that one, numbered,
// when its name is taken, so that a rescue never replaces another.
const char kRescueFound[] =
    "%s holds unsaved work of an earlier session; rename it to %s to go on with it.\n";
const char kRescueWritten[] = "Unsaved changes written to %s.\n";
const char kRescueFailed[] = "Couldn't write %s.\n";

// Writes the unsaved work to a rescue file of its own and says which; true
// when it is written.
bool WriteRescue() {
  const std::string base = RescueFileName();
  const std::optional<std::string> taken = WriteCollectBeside(base);
  std::printf(taken ? kRescueWritten : kRescueFailed, TerminalText(taken ? *taken : base).c_str());
  return taken.has_value();
}

// The rescue files earlier sessions left: the base name, then its numbered
// ones in the order of their numbers.
std::vector<std::string> RescuesFound() {
  const std::filesystem::path base = RescueFileName();
  const std::filesystem::path dir = base.has_parent_path() ? base.parent_path() : ".";
  const std::string stem = base.filename().string();
  std::vector<std::pair<unsigned long, std::string>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == stem) {
      found.emplace_back(0, name);
      continue;
    }
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size() + 1, stem + ".") != 0) continue;
    const std::string number = name.substr(stem.size() + 1);
    if (number.size() > 9 || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
      continue;
    found.emplace_back(std::stoul(number), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (const auto& entry : found) names.push_back((dir / entry.second).lexically_normal().string());
  return names;
}

const char kMsgNoMemory[] = "Not enough memory: the command is refused, and the analysis is as it was.\n";
const char kMsgOutOfMemory[] = "Not enough memory to go on.\n";
constexpr int kExitNoMemory = 3;
const char kMsgTooHeavy[] = "This command cannot be undone: what it replaced holds more than %zu MiB.\n";
const char kOutputLost[] = "Corvane: standard output could not be written.\n";

// True when the analysis may be dropped: nothing unsaved, keys that do not
// come from a terminal (scripts never stop to ask), or a Y to the question.
bool MayDropWork(const char* question) {
  if (!HasUnsavedChanges() || !InputIsTerminal()) return true;
  try {
    return AskYes(question);
  } catch (const EndOfInput&) {
    // Nobody can answer: input ended again, or the terminal is gone while
    // SIGHUP is ignored. The work is kept in the rescue file rather than
    // dropped; nothing is left unsaved after that, so the program then ends
    // as at the end of input, or as a signal that came meanwhile says.
    CheckSignals();
    if (!WriteRescue()) return true;
    MarkSaved();
    CheckSignals();
    return false;
  }
}

// A name the collect file can store and give back unchanged: it ends at
// "}" and is read up to it, so neither that nor a control character may be
// in it.
bool CollectCanCarry(const std::string& name) {
  for (unsigned char c : name) {
    if (c == '}' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

const char kMsgNameTooLong[] = "File name too long: at most %d characters.\n";
const char kMsgNameNotCarried[] =
    "File name cannot be saved in the collect file: it holds \"}\" or a control character.\n";

// A file named on the command line that cannot be used: one line on
// standard error, as the other tools say it.
void CommandLineFileError(const char* verb, const std::string& name, const char* reason) {
  std::fprintf(stderr, "corvane: cannot %s '%s': %s\n", verb, TerminalText(name).c_str(), reason);
}

// Opens the code file named on the command line or, without one, the file
// the user names at the prompt. False when the program must end. A typed
// name is refused with the prompt's lines; one from the command line with
// one line on standard error.
bool OpenNamedCodeFile(const std::optional<std::string>& given) {
  std::string name;
  if (given) {
    name = *given;
  } else {
    std::printf("Enter filename of Z80 code: ");
    try {
      name = ReadWord();
    } catch (const ReplyTooLong&) {
      return false;  // its line said why
    }
  }
  if (name.size() >= sizeof Z80codeflnm) {
    if (given) {
      CommandLineFileError("open", name, std::strerror(ENAMETOOLONG));
    } else {
      std::printf(kMsgNameTooLong, static_cast<int>(sizeof Z80codeflnm) - 1);
    }
    return false;
  }
  if (!CollectCanCarry(name)) {
    if (given) {
      CommandLineFileError("use", name, "the collect file cannot store a name with \"}\" or a control character");
    } else {
      std::fputs(kMsgNameNotCarried, stdout);
    }
    return false;
  }
  std::strcpy(Z80codeflnm, name.c_str());
  if (!infile.open(Z80codeflnm)) {
    const bool notRegular = infile.failure() == CodeFile::Failure::notRegular;
    if (!given) {
      std::fputs(notRegular ? kMsgCodeNotRegular : "Code file not found.\n", stdout);
    } else if (notRegular && infile.error() == 0) {
      CommandLineFileError("use", name, "not a regular file");
    } else {
      CommandLineFileError(infile.failure() == CodeFile::Failure::unreadable ? "read" : "open", name,
                           std::strerror(infile.error()));
    }
    return false;
  }
  if (infile.length() == 0) {
    if (given) {
      CommandLineFileError("use", name, "the file is empty");
    } else {
      std::fputs(kMsgCodeEmpty, stdout);
    }
    infile.close();
    return false;
  }
  return true;
}

// The commands that read code bytes need an open code file. Every way into
// the menu opens one (a restore that cannot open its code file ends
// start-up, and R keeps the analysis it cannot replace); this stays a guard.
bool CodeFileReady() {
  if (infile.isOpen()) return true;
  std::printf("No code file is open.\n");
  return false;
}

void MemoryView(std::uint16_t& pc) {
  std::printf("View Memory Address (hex): ");
  // A reply that is not a number shows the page last viewed again.
  std::optional<std::uint16_t> reply = ReadAddress16Reply(kAddressNot16Bit, pc);
  if (!reply) return;
  pc = *reply;
  std::printf("Press <ESC> to abort, <Q>, <A> to move one page up, down.\n\n");
  SampleMemory(pc);
}

// What R releases once the new code file is open: the analysis, kept for
// undo, and the code file it was made on.
void ReleaseForRestore() {
  KeepAnalysisForUndo();
  ClearDataStructs();
  infile.close();
}

void ReadCollectAgain() {
  // Look for the file before anything is released, so that a missing file
  // never costs the user the analysis in memory.
  if (!CollectFileExists()) {
    std::printf("Collect file not found.\n");
    return;
  }
  if (!MayDropWork(kAskRead)) return;
  // The analysis in memory goes only once the new code file is open, and
  // then into the undo step: the restore is undone whole.
  UndoStep step("R)ead Collect file.");
  SuspendRecording quiet;
  if (ReadCollectFileReplacing(ReleaseForRestore)) MarkSaved();
}

void RunCommand(int key, std::uint16_t& pc);

void CommandLoop() {
  std::uint16_t pc = 0;  // the M command's address, kept between commands
  const std::string menu = BuildMenu();
  for (;;) {
    CheckSignals();
    std::printf("\n%-3.2f%% resolved.\n", static_cast<double>(ResolvedAreas()));
    std::fputs(menu.c_str(), stdout);
    const int key = std::toupper(GetKey());
    try {
      RunCommand(key, pc);
    } catch (const ReplyTooLong&) {
      // Its line has said so; the command changed nothing.
    } catch (const std::bad_alloc&) {
      // What the command changed was taken back as its step closed; when
      // that failed too, the program cannot go on with the analysis.
      if (RollbackFailed()) throw;
      std::fputs(kMsgNoMemory, stdout);
    }
    if (StepTooHeavy()) std::printf(kMsgTooHeavy, kMaxUndoBytes >> 20);
    if (key == 'Q' && MayDropWork(kAskQuit)) return;
  }
}

// One command of the menu.
void RunCommand(int key, std::uint16_t& pc) {
  switch (key) {
    case 'S':
      if (CodeFileReady()) SampleVQ();
      break;
    case 'P':
      if (CodeFileReady()) {
        CommandStep step;
        ParseVQ();
      }
      break;
    case 'A': {
      Pager pager;
      DispAreas(pager.out(), gAreas);
      DispExploredAreas(pager.out());
      ListInlineRules(pager.out());
      pager.Show();
      break;
    }
    case 'V': {
      Pager pager;
      DispVoidAreas(pager.out(), gAreas);
      pager.Show();
      break;
    }
    case 'M':
      if (CodeFileReady()) MemoryView(pc);
      break;
    case 'D':
      if (CodeFileReady()) {
        CommandStep step;
        DefineMemory();
      }
      break;
    case 'F':
      if (CodeFileReady()) FindCode();
      break;
    case 'G':
      if (CodeFileReady()) VQpass2();
      break;
    case 'H':
      if (CodeFileReady()) GenHtmlReport();
      break;
    case 'C':
      // Without a code file there is no analysis to save, and saving the
      // empty one would replace the user's collect file.
      if (CodeFileReady() && GenCollectFile()) MarkSaved();
      break;
    case 'N': {
      CommandStep step;
      NameLabel();
      break;
    }
    case 'O':
      if (CodeFileReady()) {
        CommandStep step;
        MarkOperand();
      }
      break;
    case ';': {
      CommandStep step;
      CommentLine();
      break;
    }
    case 'X':
      if (CodeFileReady()) ShowXrefs();
      break;
    case 'W':
      WriteNames();
      break;
    case 'I': {
      CommandStep step;
      ImportNames();
      break;
    }
    case 'L':
      if (CodeFileReady()) ShowListing();
      break;
    case 'E':
      if (CodeFileReady()) {
        CommandStep step("E)xplore.");
        ExploreCode();
      }
      break;
    case 'R':
      ReadCollectAgain();
      break;
    case 'U':
      UndoCommand();
      break;
    default:
      break;
  }
}

// The menu until Q; end of input shuts down as Q does, after the same
// question.
void RunSession() {
  for (;;) {
    try {
      CommandLoop();
      return;
    } catch (const EndOfInput&) {
      std::printf("\n");
      if (MayDropWork(kAskQuit)) return;
    }
  }
}

// A signal ends the program: unsaved work goes to the rescue file, never
// to "collect", and the program ends as the signal would have ended it.
[[noreturn]] void EndOnSignal(int signo) {
  try {
    if (HasUnsavedChanges()) WriteRescue();
  } catch (const std::bad_alloc&) {
    std::fputs(kMsgOutOfMemory, stdout);
  }
  EndBySignal(signo);
}


// Chooses syntax for the analysis, unless one of its names cannot stand in
// it: then one line on standard error names it, and false.
bool SwitchSyntax(Syntax syntax) {
  const Syntax before = CurrentSyntax();
  ChooseSyntax(syntax);
  for (const auto& entry : gNames) {
    const std::string why = NameRefusal(entry.second, entry.first);
    if (!why.empty()) {
      std::fprintf(stderr, "The name %s of the collect file cannot stand in out.asm for %s: %s\n",
                   entry.second.c_str(), SyntaxName(syntax), why.c_str());
      ChooseSyntax(before);
      return false;
    }
  }
  return true;
}

// A collect file named with --collect that exists must be a regular file
// that can be read; otherwise one line on standard error says why.
bool CollectFileUsable(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    CommandLineFileError("open", name, std::strerror(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      CommandLineFileError("open", name, std::strerror(EISDIR));
    } else {
      CommandLineFileError("use", name, "not a regular file");
    }
    return false;
  }
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    CommandLineFileError("open", name, std::strerror(errno));
    return false;
  }
  std::fclose(f);
  return true;
}

// The exit status, made non-zero when standard output could not be written
// (a closed pipe, a full disk): nobody saw the whole dialogue.
int FinalStatus(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fputs(kOutputLost, stderr);
  return status != 0 ? status : kExitOutputLost;
}

// Memory ran out where the program cannot go on: unsaved work goes to the
// rescue file first.
int EndOutOfMemory() {
  std::fputs(kMsgOutOfMemory, stdout);
  try {
    if (HasUnsavedChanges()) WriteRescue();
  } catch (const std::bad_alloc&) {
    std::printf(kRescueFailed, TerminalText(RescueFileName()).c_str());
  }
  return FinalStatus(kExitNoMemory);
}

void ShutDown() {
  ClearHistory();
  ClearDataStructs();
  // The code image is left as it is: closing would only blank its 64 KiB
  // on the way out.
  std::printf("Kestrix ended.\n");
  std::fflush(stdout);
  if (logfile) {
    std::fclose(logfile);
    logfile = nullptr;
  }
}

}  // namespace

namespace {

int Run(int argc, char** argv) {
  const CommandLine cl = ParseCommandLine(argc, argv);
  switch (cl.action) {
    case CommandLine::Action::help:
      PrintUsage(stdout, BuildMenu());
      return FinalStatus(0);
    case CommandLine::Action::version:
      std::printf("%s %s\n", _prog_name, _vers);
      return FinalStatus(0);
    case CommandLine::Action::wrong:
      std::fprintf(stderr, "%s\n\n", TerminalText(cl.problem).c_str());
      PrintUsage(stderr, BuildMenu());
      return kExitWrongCommandLine;
    case CommandLine::Action::run:
      break;
  }
  // Everything the command line says is checked before anything is done.
  std::optional<std::int32_t> origin;
  if (cl.origin) {
    origin = CommandLineOrigin(*cl.origin);
    if (!origin) return kExitWrongCommandLine;
  }
  if (cl.collect) SetCollectFileName(*cl.collect);
  if (cl.output) SetOutputName(*cl.output);
  const bool restore = !cl.fresh && CollectFileExists();
  if (cl.writeNames && !restore) {
    std::fprintf(stderr, "corvane: --write-names needs the analysis of a collect file: '%s' %s\n",
                 TerminalText(CollectFileName()).c_str(), cl.fresh ? "is not read with --new" : "does not exist");
    return kExitWrongCommandLine;
  }
  if (restore && cl.collect && !CollectFileUsable(*cl.collect)) return kExitNoCodeFile;
  const CollectHead head = restore ? PeekCollectFile() : CollectHead{};
  if (restore && !AgreesWithCollect(head, cl.file, origin, cl.platform)) return kExitWrongCommandLine;
  // The platform of a new analysis, or the one the collect file names.
  const Platform platform = restore ? head.platform.value_or(Platform::z88) : cl.platform.value_or(Platform::z88);

  // The console flushes its output before every read, so a full buffer
  // loses nothing: it saves system calls, and on a terminal it keeps the
  // menu back until the key read has put the terminal in raw mode, so that
  // a key typed at once is never echoed.
  static char outbuf[1 << 16];
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
  // A file that may not grow any further (a size limit) fails its write,
  // which the writers report, instead of ending the session.
  std::signal(SIGXFSZ, SIG_IGN);

  gParseAddress.clear();
  gLabelRef = nullptr;
  gDataRef = nullptr;
  gAreas = nullptr;
  gExtern = nullptr;

  InstallSignalHandlers();
  std::printf("%s, %s\n", _prog_name, _vers);
  if (platform != Platform::z88) std::printf("Platform: %s.\n", PlatformName(platform));
  for (const std::string& rescue : RescuesFound())
    std::printf(kRescueFound, TerminalText(rescue).c_str(), TerminalText(CollectFileName()).c_str());
  try {
    try {
      if (restore) {
        // A restore that cannot be made ends start-up as an unusable typed
        // name does.
        if (!ReadCollectFile()) return FinalStatus(kExitNoCodeFile);
        // Another syntax for the analysis restored, when every name can
        // stand in it.
        if (cl.syntax && !SwitchSyntax(*cl.syntax)) {
          ShutDown();
          return FinalStatus(kExitWrongCommandLine);
        }
      } else {
        ChoosePlatform(platform);
        ChooseSyntax(cl.syntax.value_or(PlatformOf(platform).syntax));
        if (!OpenNamedCodeFile(cl.file)) return FinalStatus(kExitNoCodeFile);
        const std::int32_t defaultOrigin = PlatformOf(platform).defaultOrigin;
        if (origin) {
          InitVQAt(*origin);
        } else if (defaultOrigin >= 0) {
          InitVQAt(defaultOrigin);
        } else {
          InitVQ();
        }
        OfferKnownNames();
      }
      if (debug == true_) logfile = std::fopen("log.txt", "w");
      if (cl.writeNames) {
        const bool written = WriteNamesTo(*cl.writeNames, stdout);
        ShutDown();
        return FinalStatus(written ? 0 : kExitOutputLost);
      }
    } catch (const EndOfInput&) {
      std::printf("\n");
      ShutDown();
      return FinalStatus(0);
    }
    if (cl.explore && CodeFileReady()) {
      CommandStep step("E)xplore.");
      ExploreCode();
    }
    RunSession();
  } catch (const SignalArrived& s) {
    EndOnSignal(s.signo);
  } catch (const std::bad_alloc&) {
    return EndOutOfMemory();
  }
  ShutDown();
  return FinalStatus(0);
}

}  // namespace

// Memory that runs out before the session or after it has nothing to
// lose; within the session it is handled where it happens.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    return EndOutOfMemory();
  }
}
