// The collect file: saves and restores the whole analysis as text.
#ifndef CORVANE_COLLECT_COLLECT_H
#define CORVANE_COLLECT_COLLECT_H

// The C command: writes "collect" in the current directory.
void GenCollectFile();

// Restores the analysis from "collect" into the (empty) analysis state and
// opens the code file it names. Prints its own messages.
void ReadCollectFile();

// True when a file named "collect" can be opened for reading.
bool CollectFileExists();

#endif
