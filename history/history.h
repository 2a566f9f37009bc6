// The undo history: what each command changed in the analysis, kept as
// steps of undo actions, so that U can take the commands back one by one.
//
// A command that changes the analysis runs inside one step (UndoStep opens
// it and closes it when it goes). While a step is open, every layer that
// changes analysis state records with RecordUndo an action that puts back
// what that one change altered: the area list the areas a range held, the
// reference store the records it added and the flags it flipped, the
// commands anything else they change. Undoing a step runs its actions
// newest first, so each action meets the state its change left. An action
// costs about as much as its change did, never a copy of the whole analysis
// (a restore, which replaces everything, is the one step that keeps all of
// the analysis it replaced).
//
// Memory stays bounded: the history keeps at most kMaxUndoSteps steps, and
// drops its oldest steps while all of them together weigh more than
// kMaxUndoBytes. An action's weight is the bytes it keeps: the action
// itself (kActionBytes) and what it holds, a text, a run of areas, a
// whole analysis. A step that alone weighs more than the bound is not kept
// at all: its command cannot be undone, and StepTooHeavy says so once.
#ifndef CORVANE_HISTORY_HISTORY_H
#define CORVANE_HISTORY_HISTORY_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

constexpr std::size_t kMaxUndoSteps = 1000;
constexpr std::size_t kMaxUndoBytes = std::size_t(64) << 20;
// What an action costs besides what it holds: the action and its captures.
constexpr std::size_t kActionBytes = sizeof(std::function<void()>) + 32;

using UndoAction = std::function<void()>;

// True while a step is open and recording is not suspended: only then is
// there anything to record into.
bool Recording();

// Adds an action to the open step; does nothing when Recording() is false.
// weight is the bytes the action holds beyond kActionBytes.
void RecordUndo(UndoAction action, std::size_t weight = 0);

// Adds an action to the open step even while recording is suspended: the
// action that takes back, whole, a change made with recording suspended (a
// restore). Does nothing when no step is open.
void RecordWholeUndo(UndoAction action, std::size_t weight);
bool StepOpen();

// Opens a step for one command and closes it when it goes (see below for a
// step closed by an exception); a step that recorded nothing is dropped, so a command that changed nothing leaves no
// step behind. The description is the text U shows after "Undone: ", for
// example "D)efine C0BCh-C0BFh as string."; it may be set once the command
// knows its replies. Steps do not nest: an inner one adds to the outer.
class UndoStep {
 public:
  explicit UndoStep(std::string description = std::string());
  ~UndoStep();
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;
  void Describe(std::string description);

 private:
  bool outer_;
  int exceptions_;  // in flight when the step was opened
};

// A step that is closed by an exception (a command cut short by memory that
// ran out, by a signal) is not kept: its actions are run at once, newest
// first, so that the analysis is as it was before the command. True when
// such a rollback itself failed (an action threw): the analysis may then
// be neither the old one nor the new.
bool RollbackFailed();

// Sets the description of the open step, when one is open: for a command
// that learns what it does only from its replies.
void DescribeStep(std::string description);

// Keeps changes made while it lives out of the open step (a restore builds
// a whole analysis that one action takes back at once).
class SuspendRecording {
 public:
  SuspendRecording();
  ~SuspendRecording();
  SuspendRecording(const SuspendRecording&) = delete;
  SuspendRecording& operator=(const SuspendRecording&) = delete;
};

// Runs the newest step's actions, newest first, and forgets the step; its
// description, or nullopt when there is no step. Nothing is recorded while
// it runs.
std::optional<std::string> UndoLastStep();

std::size_t UndoStepCount();
// The bytes the kept steps weigh together.
std::size_t UndoBytes();
// True once after a step was not kept because it alone weighed more than
// kMaxUndoBytes.
bool StepTooHeavy();
// Forgets every step, releasing what they keep.
void ClearHistory();

#endif
