// The runs that P followed and the walk of a program area over them.
#include "runs/runs.h"

#include <algorithm>

#include "areas/areas.h"
#include "history/history.h"
#include "vq/vq.h"

RunList gRuns;

namespace {

// Past every address: the end of the area's own decoding, and the start of
// the next run when no run is left.
constexpr std::int32_t kPast = 0x7FFFFFF0;

// The length of the instruction at addr, as the formatter decodes it.
std::int32_t Length(std::int32_t addr) {
  const std::uint16_t a = static_cast<std::uint16_t>(addr);
  return static_cast<std::uint16_t>(ReferenceOf(a).next - a);
}

// The first run that starts at or after addr.
RunList::iterator From(std::uint16_t addr) {
  return std::lower_bound(gRuns.begin(), gRuns.end(), addr,
                          [](const Run& run, std::uint16_t a) { return run.start < a; });
}

// The run that starts at start, or gRuns.end().
RunList::iterator At(std::uint16_t start) {
  const auto run = From(start);
  return run != gRuns.end() && run->start == start ? run : gRuns.end();
}

}  // namespace

void NoteRun(std::uint16_t start, std::uint16_t end) {
  const auto held = From(start);
  if (held == gRuns.end() || held->start != start) {
    gRuns.insert(held, Run{start, end});
    if (Recording()) {
      RecordUndo([start] {
        if (const auto run = At(start); run != gRuns.end()) gRuns.erase(run);
      });
    }
  } else if (held->end != end) {
    if (Recording()) {
      RecordUndo([start, was = held->end] {
        if (const auto run = At(start); run != gRuns.end()) run->end = was;
      });
    }
    held->end = end;
  }
}

void ClearRuns() { gRuns.clear(); }

bool RunsShapeListing() {
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype != program) continue;
    std::int32_t pc = a->start;
    for (auto run = From(a->start); run != gRuns.end() && run->start <= a->end; ++run) {
      while (pc < run->start) pc += Length(pc);
      if (pc != run->start) return true;
    }
  }
  return false;
}

ProgramWalk::ProgramWalk(std::uint16_t start, std::uint16_t end)
    : top_{start, start, kPast, false},
      next_(From(start)),
      stop_(end == 0xFFFF ? gRuns.end() : From(static_cast<std::uint16_t>(end + 1))),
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
