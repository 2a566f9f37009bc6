// Corvane: an interactive disassembler for Z80 code of the Cambridge Z88.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "areas/areas.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "console/console.h"
#include "genasm/genasm.h"
#include "main/lifecycle.h"
#include "main/commands.h"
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
    {"N)ame label", false}, {";)Comment", false},     {"X)ref", false},
    {"I)mport names", false}, {"U)ndo", false},       {"H)TML report", true},
};

std::string BuildMenu() {
  std::string menu = kMenuTop;
  std::string extra;
  for (const MenuEntry& entry : kMenuExtra) {
    if (!entry.on) continue;
    if (!extra.empty()) extra += "   ";
    extra += entry.text;
  }
  if (!extra.empty()) menu += extra + "\n";
  return menu + kMenuEnd;
}

constexpr int kExitNoCodeFile = 255;

// Opens the code file the user names. False when the program must end.
bool OpenNamedCodeFile() {
  std::printf("Enter filename of Z80 code: ");
  std::string name = ReadWord();
  if (name.size() >= sizeof Z80codeflnm) {
    std::printf("File name too long: at most %d characters.\n",
                static_cast<int>(sizeof Z80codeflnm) - 1);
    return false;
  }
  std::strcpy(Z80codeflnm, name.c_str());
  if (!infile.open(Z80codeflnm)) {
    std::printf("Code file not found.\n");
    return false;
  }
  if (infile.length() == 0) {
    std::printf("Code file is empty.\n");
    infile.close();
    return false;
  }
  return true;
}

// The commands that read code bytes need an open code file; after a failed
// restore there is none.
bool CodeFileReady() {
  if (infile.isOpen()) return true;
  std::printf("No code file is open.\n");
  return false;
}

void MemoryView(std::uint16_t& pc) {
  std::printf("View Memory Address (hex): ");
  std::optional<std::uint64_t> reply = ReadHex();
  if (reply && *reply > 0xFFFF) {
    std::fputs(kAddressNot16Bit, stdout);
    return;
  }
  if (reply) pc = static_cast<std::uint16_t>(*reply);
  std::printf("Press <ESC> to abort, <Q>, <A> to move one page up, down.\n\n");
  SampleMemory(pc);
}

void ReadCollectAgain() {
  // Look for the file before anything is released, so that a missing file
  // never costs the user the analysis in memory.
  if (!CollectFileExists()) {
    std::printf("Collect file not found.\n");
    return;
  }
  ClearDataStructs();
  infile.close();
  ReadCollectFile();
}

void CommandLoop() {
  std::uint16_t pc = 0;  // the M command's address, kept between commands
  const std::string menu = BuildMenu();
  for (;;) {
    std::printf("\n%-3.2f%% resolved.\n", static_cast<double>(ResolvedAreas()));
    std::fputs(menu.c_str(), stdout);
    int key = std::toupper(GetKey());
    switch (key) {
      case 'S':
        if (CodeFileReady()) SampleVQ();
        break;
      case 'P':
        if (CodeFileReady()) ParseVQ();
        break;
      case 'A':
        DispAreas(stdout, gAreas);
        break;
      case 'V':
        DispVoidAreas(stdout, gAreas);
        break;
      case 'M':
        if (CodeFileReady()) MemoryView(pc);
        break;
      case 'D':
        if (CodeFileReady()) DefineMemory();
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
        if (CodeFileReady()) GenCollectFile();
        break;
      case 'R':
        ReadCollectAgain();
        break;
      case 'Q':
        return;
      default:
        break;
    }
  }
}

void ShutDown() {
  ClearDataStructs();
  infile.close();
  std::printf("Kestrix ended.\n");
  std::fflush(stdout);
  if (logfile) {
    std::fclose(logfile);
    logfile = nullptr;
  }
}

}  // namespace

int main() {
  // The console flushes its output before every read, so a full buffer
  // loses nothing: it saves system calls, and on a terminal it keeps the
  // menu back until the key read has put the terminal in raw mode, so that
  // a key typed at once is never echoed.
  static char outbuf[1 << 16];
  std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
  // A file that may not grow any further (a size limit) fails its write,
  // which the writers report, instead of ending the session.
  std::signal(SIGXFSZ, SIG_IGN);

  gParseAddress = nullptr;
  gLabelRef = nullptr;
  gDataRef = nullptr;
  gAreas = nullptr;
  gExtern = nullptr;

  std::printf("%s, %s\n", _prog_name, _vers);
  try {
    if (CollectFileExists()) {
      ReadCollectFile();
    } else {
      if (!OpenNamedCodeFile()) return kExitNoCodeFile;
      InitVQ();
    }
    if (debug == true_) logfile = std::fopen("log.txt", "w");
    CommandLoop();
  } catch (const EndOfInput&) {
    std::printf("\n");
  }
  ShutDown();
  return 0;
}
