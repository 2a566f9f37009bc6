// Undo in the menu: the step each changing command runs in, the U command,
// and the whole analysis that a restore keeps for its undo.
//
// The journal itself is history/history.h; the area list and the reference
// store record their own changes into it. What only the commands change
// (the include-group flags the parser sets, the analysis a restore
// replaces) is recorded here.
#ifndef CORVANE_MAIN_UNDO_H
#define CORVANE_MAIN_UNDO_H

#include <array>
#include <string>

#include "history/history.h"
#include "vq/vq.h"

// The step of one command (P, D, and the naming commands): everything the
// command changes is undone by one U. The include-group flags are compared
// when the step closes and recorded only when the command changed them.
class CommandStep {
 public:
  explicit CommandStep(std::string description = std::string());
  ~CommandStep();
  CommandStep(const CommandStep&) = delete;
  CommandStep& operator=(const CommandStep&) = delete;

 private:
  UndoStep step_;
  std::array<truefalse, kIncludeGroups> flags_;
};

// U: undoes the newest step and says what was undone, or that there is
// nothing to undo. An undo counts as a change of the analysis.
void UndoCommand();

// Moves the whole analysis (areas, references, parse stack, include flags,
// names and comments, the code file and its bounds) into the open step,
// leaving it empty, so that undoing the step puts it back in place of
// whatever replaced it. It is recorded also while recording is suspended
// for the restore; without an open step it does nothing.
void KeepAnalysisForUndo();

#endif
