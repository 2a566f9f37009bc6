// The runs that P followed and the walk of a program area over them.
#include "runs/runs.h"

#include <algorithm>

#include "areas/areas.h"
#include "history/history.h"
#include "vq/vq.h"

std::map<std::uint16_t, std::uint16_t> gRuns;

namespace {

// Past every address: the end of the area's own decoding, and the start of
// the next run when no run is left.
constexpr std::int32_t kPast = 0x7FFFFFFF;

// The length of the instruction at addr, as the formatter decodes it.
std::int32_t Length(std::int32_t addr) {
  const std::uint16_t a = static_cast<std::uint16_t>(addr);
  return static_cast<std::uint16_t>(ReferenceOf(a).next - a);
}

}  // namespace

void NoteRun(std::uint16_t start, std::uint16_t end) {
  const auto held = gRuns.find(start);
  if (Recording()) {
    if (held == gRuns.end())
      RecordUndo([start] { gRuns.erase(start); });
    else if (held->second != end)
      RecordUndo([start, was = held->second] { gRuns[start] = was; });
  }
  gRuns[start] = end;
}

void ClearRuns() { gRuns.clear(); }

bool RunsShapeListing() {
  for (const area* a = gAreas; a; a = a->nextarea) {
    if (a->areatype != program) continue;
    std::int32_t pc = a->start;
    for (auto run = gRuns.lower_bound(a->start); run != gRuns.end() && run->first <= a->end; ++run) {
      while (pc < run->first) pc += Length(pc);
      if (pc != run->first) return true;
    }
  }
  return false;
}

ProgramWalk::ProgramWalk(std::uint16_t start, std::uint16_t end)
    : stack_{{start, start, kPast, false}},
      next_(gRuns.lower_bound(start)),
      stop_(gRuns.upper_bound(end)),
      nextStart_(next_ == stop_ ? kPast : next_->first),
      end_(end) {}

void ProgramWalk::Settle(std::int32_t pc) {
  for (;;) {
    Decoding& top = stack_.back();
    while (top.at < pc && top.at <= top.end) {
      top.prev = top.at;
      top.at += Length(top.at);
    }
    if (stack_.size() == 1) return;
    // A run covers pc while the instruction that holds pc began within it.
    const bool covers = top.at == pc ? pc <= top.end : top.at > pc && top.prev <= top.end;
    if (covers) return;
    const Decoding done = top;
    stack_.pop_back();
    if (done.sameAsBelow) {
      // The decoding below is this one from where this one began.
      stack_.back().at = done.at;
      stack_.back().prev = done.prev;
    }
  }
}

bool ProgramWalk::Begins(std::int32_t pc, Piece& hidden) {
  Settle(pc);
  if (pc == nextStart_) {
    const bool same = stack_.back().at == pc;
    stack_.push_back({pc, pc, next_->second, same});
    ++next_;
    nextStart_ = next_ == stop_ ? kPast : next_->first;
  }
  const Decoding& top = stack_.back();
  if (top.at == pc) return true;
  hidden = {PieceKind::hidden, std::min({top.at - 1, nextStart_ - 1, end_}), static_cast<std::uint16_t>(top.prev)};
  return false;
}
