// The runs of code that P followed, and the walk of a program area's listing
// over them.
//
// P follows a run from its start to the last byte it covers; runs can
// overlap (an entry inside an instruction of another run), and a run that
// ends at an unknown instruction can be joined with the run behind it. The
// listing shows every run: no instruction of it runs across the start of a
// run, and each run's instructions are those P met on it. Every part of a
// listing that walks a program area (the source, the cross-references)
// walks it with ProgramWalk, so that they agree on every line.
#ifndef CORVANE_RUNS_RUNS_H
#define CORVANE_RUNS_RUNS_H

#include <cstdint>
#include <vector>

// A run followed: its start and the last byte it covered. A run start is a
// code label too (P follows only code labels).
struct Run {
  std::uint16_t start;
  std::uint16_t end;
};
using RunList = std::vector<Run>;

// Every run followed, in the order of their starts, one for each start.
const RunList& Runs();
// Records a run that P followed; a later run from the same start replaces
// the earlier one. While the undo history records, the change is recorded.
void NoteRun(std::uint16_t start, std::uint16_t end);
void ClearRuns();  // and gives back their memory
// Exchanges the runs followed with a list kept aside, one that Runs() gave.
void SwapRuns(RunList& kept);

// Whether the runs decide the listing anywhere: some run starts inside a
// program area at an address that a walk from the area's start, one
// instruction after the other, would pass over. When they do not, the
// listing is that walk, and nothing about the runs needs keeping.
bool RunsShapeListing();

// What a piece of a program area's listing holds.
enum class PieceKind : std::uint8_t {
  instruction,  // a whole instruction
  cut,          // the first bytes of an instruction: a run starts behind them
  hidden,       // the last bytes of an instruction that began before them, at
                // of, hidden by a run that started inside it
};

struct Piece {
  PieceKind kind;
  std::int32_t last;  // the piece's last address
  std::uint16_t of;   // the first address of the instruction it belongs to
};

// The walk of one program area, piece after piece: at each address where a
// piece begins, Begins says whether an instruction begins there; if one
// does, Instruction takes it.
class ProgramWalk {
 public:
  ProgramWalk(std::uint16_t start, std::uint16_t end);

  // At pc, where the last piece ended (the area's start at first): true
  // when an instruction begins there; otherwise false with the hidden bytes
  // that begin there in hidden.
  bool Begins(std::int32_t pc, Piece& hidden) {
    // Most pieces begin where the decoding on top goes on, with no run
    // starting there and that decoding not ended.
    if (__builtin_expect(pc < plain_ && top_.at == pc, 1)) return true;
    return Turns(pc, hidden);
  }

  // The instruction that begins at pc and ends at last, as the formatter
  // decodes it: whole, or cut before the start of a run. An instruction
  // that the area's end cuts is the caller's to write.
  Piece Instruction(std::int32_t pc, std::int32_t last) {
    top_.at = last + 1;
    if (__builtin_expect(nextStart_ > last, 1)) return {PieceKind::instruction, last, static_cast<std::uint16_t>(pc)};
    // A decoding is read at prev only where the run it covers ends inside
    // the instruction that begins there.
    top_.prev = pc;
    return {PieceKind::cut, nextStart_ - 1, static_cast<std::uint16_t>(pc)};
  }

 private:
  // One decoding of the area: the area's own from its start (never ending,
  // at the bottom), or a run's from its start up to its end.
  struct Decoding {
    std::int32_t at;    // the next instruction start not yet passed
    std::int32_t prev;  // the instruction start before at
    std::int32_t end;   // the run's last byte
    bool sameAsBelow;   // began where the decoding below had an instruction
  };
  void Settle(std::int32_t pc);
  // Begins where a run starts or ends, or inside an instruction.
  __attribute__((noinline)) bool Turns(std::int32_t pc, Piece& hidden);

  Decoding top_;                 // the decoding the listing follows
  std::vector<Decoding> below_;  // the decodings it covers, the nearest last
  RunList::const_iterator next_;
  RunList::const_iterator stop_;
  std::int32_t nextStart_;  // the start of the next run of the area, or past it
  std::int32_t end_;        // the area's last address
  // Below it no run starts and the decoding on top does not end:
  // min(nextStart_, top_.end + 1).
  std::int32_t plain_;
};

#endif
