// The collect sections of what E)xplore marked: the ranges it classified
// with their kinds, the user's void ranges, and the routines whose inline
// rule it declared.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "collect/extensions.h"
#include "explore/explore.h"

namespace {

void AppendRange(std::string& body, const MarkedRange& r, bool withKind) {
  char line[48];
  if (withKind) {
    std::snprintf(line, sizeof line, "$%04X, $%04X %s\r\n", static_cast<unsigned>(r.start),
                  static_cast<unsigned>(r.end), gAreaTypes[r.kind]);
  } else {
    std::snprintf(line, sizeof line, "$%04X, $%04X\r\n", static_cast<unsigned>(r.start),
                  static_cast<unsigned>(r.end));
  }
  body += line;
}

// "$start, $end" and, when withKind, a blank and an area kind other than
// void; the whole line, and start not above end.
bool ParseRange(const std::string& line, bool withKind, MarkedRange& r) {
  const std::size_t comma = line.find(',');
  if (comma == std::string::npos) return false;
  if (!ParseAddress(std::string_view(line).substr(0, comma), r.start)) return false;
  std::string rest = line.substr(comma + 1);
  const std::size_t first = rest.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  rest = rest.substr(first);
  const std::size_t blank = rest.find(' ');
  const std::string end = rest.substr(0, blank);
  if (!ParseAddress(end, r.end) || r.start > r.end) return false;
  r.kind = vacuum;
  if (!withKind) return blank == std::string::npos;
  if (blank == std::string::npos) return false;
  const std::string kind = rest.substr(rest.find_first_not_of(' ', blank));
  for (int k = program; k < notfound; ++k) {
    if (kind == gAreaTypes[k]) {
      r.kind = static_cast<atype>(k);
      return true;
    }
  }
  return false;
}

// Reads every line as a range and, when all are, hands them to set.
bool ReadRanges(const std::vector<std::string>& lines, bool withKind,
                void (*set)(const std::vector<MarkedRange>&)) {
  std::vector<MarkedRange> ranges;
  for (const std::string& line : lines) {
    MarkedRange r{};
    if (!ParseRange(line, withKind, r)) return false;
    ranges.push_back(r);
  }
  set(ranges);
  return true;
}

}  // namespace

void WriteExploredAreas(std::string& body) {
  for (const MarkedRange& r : ExploredRanges()) AppendRange(body, r, true);
}

bool ReadExploredAreas(const std::vector<std::string>& lines) { return ReadRanges(lines, true, SetExploredRanges); }

void WriteUserVoidAreas(std::string& body) {
  for (const MarkedRange& r : UserVoidRanges()) AppendRange(body, r, false);
}

bool ReadUserVoidAreas(const std::vector<std::string>& lines) { return ReadRanges(lines, false, SetUserVoidRanges); }

void WriteExploredGuesses(std::string& body) {
  for (const MarkedRange& r : GuessedRanges()) AppendRange(body, r, false);
}

bool ReadExploredGuesses(const std::vector<std::string>& lines) { return ReadRanges(lines, false, SetGuessedRanges); }

void WriteExploredRules(std::string& body) { AppendAddressList(body, ExploredRules()); }

bool ReadExploredRules(const std::vector<std::string>& lines) {
  const std::optional<std::vector<std::uint16_t>> routines = ParseAddressList(lines);
  if (!routines) return false;
  SetExploredRules(*routines);
  return true;
}
