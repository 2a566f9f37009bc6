// The undo history: a bounded list of steps, each a list of undo actions.
#include "history/history.h"

#include <deque>
#include <exception>
#include <utility>
#include <vector>

namespace {

struct Step {
  std::string description;
  std::vector<UndoAction> actions;
  std::size_t weight = 0;
};

std::deque<Step> gSteps;
std::size_t gWeight = 0;    // of every step in gSteps
bool gStepOpen = false;     // the newest step is being recorded
int gSuspended = 0;

void DropOldest() {
  gWeight -= gSteps.front().weight;
  gSteps.pop_front();
}

bool gTooHeavy = false;  // the last step closed was too heavy to keep

// Keeps the bounds, dropping the oldest steps; a newest step that alone
// weighs more than the bound goes too.
void Trim() {
  while (gSteps.size() > kMaxUndoSteps) DropOldest();
  while (!gSteps.empty() && gWeight > kMaxUndoBytes) {
    if (gSteps.size() == 1) gTooHeavy = true;
    DropOldest();
  }
}

bool gRollbackFailed = false;

// Takes back the newest step at once, without keeping it.
void RollBack() {
  Step step = std::move(gSteps.back());
  gSteps.pop_back();
  gWeight -= step.weight;
  ++gSuspended;
  try {
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) (*it)();
  } catch (...) {
    gRollbackFailed = true;
  }
  --gSuspended;
}

}  // namespace

bool RollbackFailed() { return gRollbackFailed; }

bool Recording() { return gStepOpen && gSuspended == 0; }

void RecordUndo(UndoAction action, std::size_t weight) {
  if (!Recording()) return;
  RecordWholeUndo(std::move(action), weight);
}

bool StepOpen() { return gStepOpen; }

void RecordWholeUndo(UndoAction action, std::size_t weight) {
  if (!gStepOpen) return;
  Step& step = gSteps.back();
  step.actions.push_back(std::move(action));
  step.weight += kActionBytes + weight;
  gWeight += kActionBytes + weight;
}

UndoStep::UndoStep(std::string description)
    : outer_(!gStepOpen), exceptions_(std::uncaught_exceptions()) {
  if (!outer_) return;
  const std::size_t weight = sizeof(Step) + description.size();
  gSteps.push_back(Step{std::move(description), {}, weight});
  gWeight += weight;
  gStepOpen = true;
}

UndoStep::~UndoStep() {
  if (!outer_) return;
  gStepOpen = false;
  if (std::uncaught_exceptions() > exceptions_) {
    RollBack();
    return;
  }
  if (gSteps.back().actions.empty()) {
    gWeight -= gSteps.back().weight;
    gSteps.pop_back();
    return;
  }
  Trim();
}

void UndoStep::Describe(std::string description) { DescribeStep(std::move(description)); }

void DescribeStep(std::string description) {
  if (!gStepOpen) return;
  Step& step = gSteps.back();
  step.weight -= step.description.size();
  gWeight -= step.description.size();
  step.description = std::move(description);
  step.weight += step.description.size();
  gWeight += step.description.size();
}

SuspendRecording::SuspendRecording() { ++gSuspended; }
SuspendRecording::~SuspendRecording() { --gSuspended; }

std::optional<std::string> UndoLastStep() {
  if (gSteps.empty() || gStepOpen) return std::nullopt;
  Step step = std::move(gSteps.back());
  gSteps.pop_back();
  gWeight -= step.weight;
  SuspendRecording quiet;
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) (*it)();
  return std::move(step.description);
}

std::size_t UndoStepCount() { return gSteps.size(); }

std::size_t UndoBytes() { return gWeight; }

bool StepTooHeavy() {
  const bool heavy = gTooHeavy;
  gTooHeavy = false;
  return heavy;
}

void ClearHistory() {
  gSteps.clear();
  gWeight = 0;
}
