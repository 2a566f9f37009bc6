// The runs that P followed and the walk of a program area over them.
#include "runs/runs.h"

#include <algorithm>

#include "areas/areas.h"
#include "base/addressbits.h"
#include "history/history.h"
#include "vq/vq.h"

namespace {

// The runs in the order P noted them: those up to gSorted in the order of
// their starts, the later ones behind them as they came, so that a pass of
// thousands of runs costs no more than one sort when a listing asks for
// them. gStarts holds every start.
RunList gRuns;
std::size_t gSorted = 0;
AddressBits gStarts;

// Past every address: the end of the area's own decoding, and the start of
// the next run when no run is left.
constexpr std::int32_t kPast = 0x7FFFFFF0;

// The length of the instruction at addr, as the formatter decodes it.
std::int32_t Length(std::int32_t addr) { return InstructionRow(static_cast<std::uint16_t>(addr)).length; }

bool Before(const Run& run, std::uint16_t addr) { return run.start < addr; }

RunList& Sorted() {
  if (gSorted < gRuns.size()) {
    const auto tail = gRuns.begin() + static_cast<std::ptrdiff_t>(gSorted);
    const auto byStart = [](const Run& a, const Run& b) { return a.start < b.start; };
    std::sort(tail, gRuns.end(), byStart);
    std::inplace_merge(gRuns.begin(), tail, gRuns.end(), byStart);
    gSorted = gRuns.size();
  }
  return gRuns;
}

// The first run that starts at or after addr.
RunList::const_iterator From(std::uint16_t addr) {
  return std::lower_bound(Runs().begin(), Runs().end(), addr, Before);
}

// The run that starts at start; there must be one.
Run& At(std::uint16_t start) {
  RunList& runs = Sorted();
  return *std::lower_bound(runs.begin(), runs.end(), start, Before);
}

// Takes the run at start out, if there is one: the newest in place, any
// other from the ordered list.
void Forget(std::uint16_t start) {
  if (!gStarts.test(start)) return;
  gStarts.clear(start);
  if (gRuns.back().start != start) {
    RunList& runs = Sorted();
    runs.erase(std::lower_bound(runs.begin(), runs.end(), start, Before));
  } else {
    gRuns.pop_back();
  }
  if (gSorted > gRuns.size()) gSorted = gRuns.size();
}

}  // namespace

const RunList& Runs() { return Sorted(); }

void NoteRun(std::uint16_t start, std::uint16_t end) {
  if (!gStarts.test(start)) {
    gRuns.push_back(Run{start, end});
    gStarts.set(start);
    if (Recording()) RecordUndo([start] { Forget(start); });
    return;
  }
  Run& held = At(start);
  if (held.end == end) return;
  if (Recording()) {
    RecordUndo([start, was = held.end] {
      if (gStarts.test(start)) At(start).end = was;
    });
  }
  held.end = end;
}

void ClearRuns() {
  for (const Run& run : gRuns) gStarts.clear(run.start);
  RunList().swap(gRuns);
  gSorted = 0;
}

void SwapRuns(RunList& kept) {
  Sorted();
  for (const Run& run : gRuns) gStarts.clear(run.start);
  gRuns.swap(kept);
  for (const Run& run : gRuns) gStarts.set(run.start);
  gSorted = gRuns.size();
}

bool RunsShapeListing() {
  const RunList& runs = Runs();
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype != program) continue;
    std::int32_t pc = a->start;
    for (auto run = From(a->start); run != runs.end() && run->start <= a->end; ++run) {
      while (pc < run->start) pc += Length(pc);
      if (pc != run->start) return true;
    }
  }
  return false;
}

ProgramWalk::ProgramWalk(std::uint16_t start, std::uint16_t end)
    : top_{start, start, kPast, false},
      next_(From(start)),
      stop_(end == 0xFFFF ? Runs().end() : From(static_cast<std::uint16_t>(end + 1))),
      nextStart_(next_ == stop_ ? kPast : next_->start),
      end_(end),
      plain_(nextStart_) {}

void ProgramWalk::Settle(std::int32_t pc) {
  for (;;) {
    while (top_.at < pc && top_.at <= top_.end) {
      top_.prev = top_.at;
      top_.at += Length(top_.at);
    }
    if (below_.empty()) return;
    // A run covers pc while the instruction that holds pc began within it.
    const bool covers = top_.at == pc ? pc <= top_.end : top_.at > pc && top_.prev <= top_.end;
    if (covers) return;
    const Decoding done = top_;
    top_ = below_.back();
    below_.pop_back();
    if (done.sameAsBelow) {
      // The decoding below is this one from where this one began.
      top_.at = done.at;
      top_.prev = done.prev;
    }
  }
}

bool ProgramWalk::Turns(std::int32_t pc, Piece& hidden) {
  Settle(pc);
  if (pc == nextStart_) {
    below_.push_back(top_);
    top_ = {pc, pc, next_->end, below_.back().at == pc};
    ++next_;
    nextStart_ = next_ == stop_ ? kPast : next_->start;
  }
  plain_ = std::min(nextStart_, top_.end + 1);
  if (top_.at == pc) return true;
  hidden = {PieceKind::hidden, std::min({top_.at - 1, nextStart_ - 1, end_}), static_cast<std::uint16_t>(top_.prev)};
  return false;
}
