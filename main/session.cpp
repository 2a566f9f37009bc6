// The unsaved-changes flag of the session.
#include "main/session.h"

namespace {
bool gUnsaved = false;
}  // namespace

void MarkChanged() { gUnsaved = true; }
void MarkSaved() { gUnsaved = false; }
bool HasUnsavedChanges() { return gUnsaved; }
