// The undo history: a bounded list of steps, each a list of undo actions.
#include "history/history.h"

#include <deque>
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

// Keeps the bounds; the newest step stays whatever it weighs.
void Trim() {
  while (gSteps.size() > kMaxUndoSteps) DropOldest();
  while (gSteps.size() > 1 && gWeight > kMaxUndoWeight) DropOldest();
}

}  // namespace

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
  step.weight += weight;
  gWeight += weight;
}

UndoStep::UndoStep(std::string description) : outer_(!gStepOpen) {
  if (!outer_) return;
  gSteps.push_back(Step{std::move(description), {}, 0});
  gStepOpen = true;
}

UndoStep::~UndoStep() {
  if (!outer_) return;
  gStepOpen = false;
  if (gSteps.back().actions.empty()) {
    gSteps.pop_back();
    return;
  }
  Trim();
}

void UndoStep::Describe(std::string description) { DescribeStep(std::move(description)); }

void DescribeStep(std::string description) {
  if (gStepOpen) gSteps.back().description = std::move(description);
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

void ClearHistory() {
  gSteps.clear();
  gWeight = 0;
}
