// What the session knows about its analysis beyond the analysis itself:
// whether it has changed since it was last restored or saved.
#ifndef CORVANE_MAIN_SESSION_H
#define CORVANE_MAIN_SESSION_H

// Every command that changes the analysis (parsing, defining, naming,
// undoing, restoring another analysis) calls MarkChanged; a successful save
// or restore calls MarkSaved.
void MarkChanged();
void MarkSaved();
bool HasUnsavedChanges();

#endif
