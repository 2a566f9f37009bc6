// The P command: the entry points that the user has found, and the first pass
// that follows the code from them as far as control flow reaches.
#include <cctype>
#include <cstdio>
#include <string>

#include "codeimage/codeimage.h"
#include "console/console.h"
#include "explore/explore.h"
#include "history/history.h"
#include "main/commands.h"
#include "main/session.h"
#include "parse/parse.h"
#include "platform/platform.h"
#include "refs/refs.h"
#include "runs/runs.h"

namespace {

const char kParseMenu[] = "\nParse: P)rogram  J)P vector table  A)ddress table\n";
const char kParseMenuWithEntries[] = "\nParse: P)rogram  J)P vector table  A)ddress table  E)ntry points\n";
const char kDescribeEntries[] = "P)arse from the platform's entry points.";
const char kNoEntryInCode[] = "Nothing new to parse: no entry point of the platform lies in the code.\n";
const char kNothingFromEntries[] = "Nothing new to parse: the entry points lie in code already parsed.\n";
const char kAskProgram[] = "\nEnter VQ parse address: ";
const char kAskJpTable[] = "\nEnter address of JP vector table: ";
const char kAskTableStart[] = "Enter start address of lookup table: ";
const char kAskTableEnd[] = "Enter end address of lookup table: ";
const char kProgramOutOfRange[] = "VQ address out of program range.\n";
const char kJpTableOutOfRange[] = "JP vector table out of program range.\n";
const char kTableOutOfRange[] = "Lookup table out of program range.\n";
const char kIllegalRange[] = "Illegal range.\n";
const char kNothingInCode[] = "Nothing new to parse: %04Xh lies in code already parsed.\n";
const char kNothingClassified[] = "Nothing new to parse: %04Xh is already classified as %s.\n";
const char kNothingFrom[] = "Nothing new to parse from %04Xh.\n";
const char kNothingInTable[] = "Nothing new to parse: no entry leads to new code.\n";
const char kNoJpAt[] = "Nothing new to parse: no JP instruction at %04Xh.\n";
const char kDescribeProgram[] = "P)arse from %04Xh.";
const char kDescribeJpTable[] = "P)arse of the JP vector table at %04Xh.";
const char kDescribeTable[] = "P)arse of the address table %04Xh-%04Xh.";
const char kDataWarning[] = "Warning: parsing code inside data area!\n";
// A run is shown as "[%04Xh-%04Xh]", after a line feed when it opens a line
// of the listing and after a tab otherwise; put together by hand, since a
// pass can show thousands.
constexpr char kRunOpensLine = '\n';
constexpr char kRunOnLine = '\t';
const char kRunTrace[] = "<%04Xh-%04Xh>\t";

constexpr int kRunsPerLine = 4;
constexpr std::uint8_t kJpOpcode = 0xC3;  // JP nn, one entry of a vector table
constexpr int kJpLength = 3;

// Runs shown since the program started. Never reset, so that a later P
// command goes on with a line that an earlier one left unfinished.
std::int16_t gRunsShown = 0;

void Say(const char* text) { std::fputs(text, stdout); }

// Why an entry address gave no new run.
void SayNothingFrom(std::uint16_t pc) {
  const atype kind = SearchArea(gAreas, pc);
  if (kind == program) {
    std::printf(kNothingInCode, static_cast<unsigned>(pc));
  } else if (kind != vacuum && kind != data && kind != notfound) {
    std::printf(kNothingClassified, static_cast<unsigned>(pc), gAreaTypes[kind]);
  } else {
    std::printf(kNothingFrom, static_cast<unsigned>(pc));
  }
}

// One entry point: put on the parse stack, recorded as a code label, and
// followed before the next entry is read.
void FollowEntry(std::uint16_t addr) {
  MarkChanged();
  PushItem(addr, &gParseAddress);
  StoreAddrRef(addr);
  VQpass1();
}

void ParseProgramEntry() {
  Say(kAskProgram);
  std::optional<std::int64_t> pc = ReadAddressReply();
  if (!pc) return;
  ParseFrom(*pc);
}

// Each entry is a JP instruction; the entry itself becomes the labelled run
// and the parser follows its jump. The walk stays inside the code: a file of
// C3h bytes filling the address space would otherwise be walked for ever.
void ParseJpTable() {
  Say(kAskJpTable);
  std::optional<std::int64_t> reply = ReadAddressReply();
  if (!reply) return;
  if (!InsideCode(*reply)) {
    Say(kJpTableOutOfRange);
    return;
  }
  DescribeStep(ShortText(kDescribeJpTable, static_cast<unsigned>(*reply)));
  const std::int16_t runsBefore = gRunsShown;
  bool followed = false;
  for (std::int64_t pc = *reply; InsideCode(pc) && getbyte(static_cast<std::uint16_t>(pc)) == kJpOpcode;
       pc += kJpLength) {
    FollowEntry(static_cast<std::uint16_t>(pc));
    followed = true;
  }
  if (!followed)
    std::printf(kNoJpAt, static_cast<unsigned>(*reply));
  else if (gRunsShown == runsBefore)
    Say(kNothingInTable);
}

// A table of little-endian code addresses from start to end, both inclusive;
// an odd last byte belongs to the table but holds no entry. The table is
// classified after its entries were parsed, so it wins over any run that
// reached into it.
void ParseAddressTable() {
  Say(kAskTableStart);
  std::optional<std::int64_t> start = ReadAddressReply();
  if (!start) return;
  Say(kAskTableEnd);
  std::optional<std::int64_t> end = ReadAddressReply();
  if (!end) return;
  ParseTable(*start, *end);
}

// Whether an address taken off the stack is to be parsed: a local code label
// inside the code that is still void, or that lies in a data area (with a
// warning). A map built by this program never has a local label outside the
// code; one restored from an edited collect file might, and such an address
// must not put an area outside the code.
bool NeedsParsing(std::uint16_t pc) {
  if (LocalLabel(pc) != true_) return false;
  if (!InsideCode(pc)) return false;
  switch (SearchArea(gAreas, pc)) {
    case data:
      Say(kDataWarning);
      return true;
    case vacuum:
    case notfound:
      return true;
    default:
      return false;
  }
}

// The last address of a run as it enters the map. An instruction that ends a
// run while straddling the end of the code makes the parser answer an address
// past gEndOfCode, wrapped to the lowest addresses when the code ends at
// FFFFh; the run is cut at gEndOfCode so that the local list keeps ending
// there. A run within the code never wraps.
std::uint16_t RunEnd(std::uint16_t start, std::uint16_t parsedend) {
  if (parsedend < start || parsedend > gEndOfCode) return static_cast<std::uint16_t>(gEndOfCode);
  return parsedend;
}

}  // namespace

void ParseFrom(std::int64_t pc) {
  if (!InsideCode(pc)) {
    Say(kProgramOutOfRange);
    return;
  }
  const std::uint16_t entry = static_cast<std::uint16_t>(pc);
  DescribeStep(ShortText(kDescribeProgram, static_cast<unsigned>(entry)));
  const std::int16_t runsBefore = gRunsShown;
  FollowEntry(entry);
  if (gRunsShown == runsBefore) SayNothingFrom(entry);
}

void ParseTable(std::int64_t start, std::int64_t end) {
  if (!InsideCode(start) || !InsideCode(end)) {
    Say(kTableOutOfRange);
    return;
  }
  if (start > end) {
    Say(kIllegalRange);
    return;
  }
  MarkChanged();
  DescribeStep(ShortText(kDescribeTable, static_cast<unsigned>(start), static_cast<unsigned>(end)));
  StoreDataRef(static_cast<std::uint16_t>(start));
  const std::int16_t runsBefore = gRunsShown;
  bool followed = false;
  for (std::int64_t pc = start; pc < end; pc += 2) {
    std::uint16_t pointer = getword(static_cast<std::uint16_t>(pc));
    FollowEntry(pointer);
    followed = true;
  }
  if (followed && gRunsShown == runsBefore) Say(kNothingInTable);
  if (InsertArea(&gAreas, static_cast<std::int32_t>(start), static_cast<std::int32_t>(end), addrtable)) {
    NoteUserArea(static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), addrtable);
  }
}

namespace {

// The platform's entry points that lie in the code (a ROM's restarts, a
// CP/M program's start), each followed as an entry of P)rogram.
void ParsePlatformEntries() {
  const PlatformTable& table = CurrentPlatformTable();
  DescribeStep(kDescribeEntries);
  const std::int16_t runsBefore = gRunsShown;
  bool any = false;
  for (std::size_t i = 0; i < table.entryCount; ++i) {
    if (!InsideCode(table.entries[i])) continue;
    FollowEntry(table.entries[i]);
    any = true;
  }
  if (!any)
    Say(kNoEntryInCode);
  else if (gRunsShown == runsBefore)
    Say(kNothingFromEntries);
}

}  // namespace

void ParseVQ() {
  // The platform's entry points are offered where it has any; the Z88's
  // menu stays as it was.
  const bool entries = CurrentPlatformTable().entryCount > 0;
  Say(entries ? kParseMenuWithEntries : kParseMenu);
  switch (std::toupper(GetKey())) {
    case 'E':
      if (entries) ParsePlatformEntries();
      break;
    case 'P':
      ParseProgramEntry();
      break;
    case 'J':
      ParseJpTable();
      break;
    case 'A':
      ParseAddressTable();
      break;
    default:
      break;
  }
}

void VQpass1() {
  while (!gParseAddress.empty()) {
    std::uint16_t pc = PopItem(&gParseAddress);
    if (!NeedsParsing(pc)) continue;
    std::uint16_t endarea = RunEnd(pc, ParseArea(pc));
    DispParsedArea(pc, endarea);
    if (debug == true_ && logfile) {
      std::fprintf(logfile, kRunTrace, static_cast<unsigned>(pc), static_cast<unsigned>(endarea));
    }
    if (!InsertArea(&gAreas, pc, endarea, program)) {
      // The addresses still on the stack wait for the next pass.
      Say(kNoRoom);
      return;
    }
    NoteRun(pc, endarea);
    // Inline data behind the run's last call: classified, and the flow
    // goes on behind it.
    const InlineBytes in = LastInlineBytes();
    if (in.found && in.last >= in.first) {
      if (!InsertArea(&gAreas, in.first, in.last, in.string ? string : data)) {
        Say(kNoRoom);
        return;
      }
      // The routine returns behind them: a code label, as every run start.
      if (in.last < gEndOfCode) {
        PushItem(static_cast<std::uint16_t>(in.last + 1), &gParseAddress);
        StoreAddrRef(static_cast<std::uint16_t>(in.last + 1));
      }
    }
  }
  JoinAreas(gAreas);
}

void DispParsedArea(std::uint16_t start, std::uint16_t end) {
  char line[16];
  char* out = line;
  *out++ = gRunsShown % kRunsPerLine == 0 ? kRunOpensLine : kRunOnLine;
  *out++ = '[';
  out = PutHex4(out, start);
  *out++ = 'h';
  *out++ = '-';
  out = PutHex4(out, end);
  *out++ = 'h';
  *out++ = ']';
  std::fwrite(line, 1, static_cast<std::size_t>(out - line), stdout);
  gRunsShown = static_cast<std::int16_t>(gRunsShown + 1);
}
