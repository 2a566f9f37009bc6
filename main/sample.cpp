// The S and M commands: an instruction listing and a byte dump, for looking
// at the code before and while classifying it. Neither changes the analysis;
// both step through addresses in 16 bits and wrap from FFFFh to 0000h.
#include <cctype>
#include <cstdio>

#include "base/textescape.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "main/commands.h"
#include "names/names.h"
#include "vq/vq.h"

namespace {

const char kAskSampleAddress[] = "\nEnter VQ address to evaluate (hex): ";
const char kPressEscToStop[] = "Press <ESC> to stop\n";
const char kSampleOutOfRange[] = "VQ address out of program range.\n";
const char kCommentLine[] = "; %s\n";
// Where a page passes the last byte of the code: what follows is FFh.
const char kEndOfCode[] = "---- end of the code at %04Xh ----\n";
constexpr int kEndOfCodeSize = sizeof "---- end of the code at FFFFh ----\n" - 1;

constexpr int kEsc = 27;
constexpr int kLinesPerPage = 16;
constexpr int kDumpRows = 8;
constexpr int kDumpColumns = 16;
constexpr std::uint16_t kDumpPage = kDumpRows * kDumpColumns;
// One row: "%04X ", then "%02X " for every byte, the text column and a
// line feed.
constexpr int kDumpRowSize = 5 + 3 * kDumpColumns + kDumpColumns + 1;

void Say(const char* text) { std::fputs(text, stdout); }

// One page of the listing; gives the address of the next instruction.
std::uint16_t SamplePage(std::uint16_t pc) {
  char mnemonic[kDisassembleSize] = {};
  for (int lines = 0; lines < kLinesPerPage; ++lines) {
    const std::uint16_t next = Disassemble(mnemonic, pc, true_);
    // The comments of the instruction's bytes stand above it, as in out.asm.
    for (std::uint16_t b = pc; b != next; b = static_cast<std::uint16_t>(b + 1))
      if (const std::string* comment = CommentOf(b)) std::printf(kCommentLine, TerminalText(*comment).c_str());
    std::printf("%s\n", mnemonic);
    // The instruction that holds the last byte of the code.
    const auto last = static_cast<std::uint16_t>(gEndOfCode);
    if (static_cast<std::uint16_t>(last - pc) < static_cast<std::uint16_t>(next - pc)) {
      std::printf(kEndOfCode, static_cast<unsigned>(last));
    }
    pc = next;
  }
  return pc;
}

// The text column shows 20h to 7Fh as themselves, everything else as a dot.
int DumpChar(std::uint8_t b) { return b >= 0x20 && b <= 0x7F ? b : '.'; }

// A page is put together by hand and written at once: F shows one for
// every match, and printf per byte was most of its cost.
void DumpPage(std::uint16_t pc) {
  char page[1 + kDumpRows * kDumpRowSize + kEndOfCodeSize + 1];
  char* out = page;
  *out++ = '\n';
  for (int rows = 0; rows < kDumpRows; ++rows) {
    std::uint16_t b = static_cast<std::uint16_t>(pc + kDumpColumns * rows);
    out = PutHex4(out, b);
    *out++ = ' ';
    for (int columns = 0; columns < kDumpColumns; ++columns) {
      out = PutHex2(out, getbyte(static_cast<std::uint16_t>(b + columns)));
      *out++ = ' ';
    }
    for (int columns = 0; columns < kDumpColumns; ++columns) {
      *out++ = static_cast<char>(DumpChar(getbyte(static_cast<std::uint16_t>(b + columns))));
    }
    *out++ = '\n';
    // The row that holds the last byte of the code.
    if (static_cast<std::uint16_t>(static_cast<std::uint16_t>(gEndOfCode) - b) < kDumpColumns) {
      out += std::snprintf(out, kEndOfCodeSize + 1, kEndOfCode, static_cast<unsigned>(gEndOfCode & 0xFFFF));
    }
  }
  std::fwrite(page, 1, static_cast<std::size_t>(out - page), stdout);
}

}  // namespace

void SampleVQ() {
  Say(kAskSampleAddress);
  std::optional<std::uint16_t> reply = ReadAddress16Reply(kAddressNot16Bit);
  if (!reply) return;
  std::uint16_t pc = *reply;
  Say(kPressEscToStop);
  if (!InsideCode(pc)) {
    Say(kSampleOutOfRange);
    return;
  }
  // Once started the listing runs on past the end of the code.
  do {
    pc = SamplePage(pc);
  } while (GetKey() != kEsc);
}

ViewEnd SampleMemory(std::uint16_t pc, bool inSearch) {
  for (;;) {
    DumpPage(pc);
    int key;
    do {
      key = GetMoveKey();
      // The movement keys of a terminal page as Q and A do.
      if (key == kKeyUp || key == kKeyPageUp) key = 'Q';
      else if (key == kKeyDown || key == kKeyPageDown) key = 'A';
      else key = std::toupper(key);
    } while (key != kEsc && key != 'Q' && key != 'A' && !(inSearch && key == 'X'));
    if (key == kEsc || key == 'X') {
      std::printf("\n");
      return key == 'X' ? ViewEnd::endSearch : ViewEnd::next;
    }
    pc = static_cast<std::uint16_t>(key == 'Q' ? pc - kDumpPage : pc + kDumpPage);
  }
}
