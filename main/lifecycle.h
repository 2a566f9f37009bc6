// Starting and releasing an analysis: the origin dialogue that lays out the
// first areas, and the release of every list, tree and stack of the state.
#ifndef CORVANE_MAIN_LIFECYCLE_H
#define CORVANE_MAIN_LIFECYCLE_H

#include "areas/areas.h"

// Asks for the origin of the open code file, sets the code bounds and lays
// one void local area over the code and void external areas around it.
void InitVQ();

// Releases the parse stack, both area lists, both reference trees and the
// names and comments, and clears the include-group flags, leaving an empty
// analysis.
void ClearDataStructs();

void DelLabel(void* labelptr);
void DelAddr(void* labelptr);

#endif
