// Source generator: writes "out.asm" from the area map, the references and
// the instruction formatter.
#ifndef CORVANE_GENASM_GENASM_H
#define CORVANE_GENASM_GENASM_H

// The G command: writes "out.asm" in the current directory and reports on
// the console.
void VQpass2();

#endif
