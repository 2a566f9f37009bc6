#include "genasm/genasm.h"
#include <cstdio>
// stub
void VQpass2() { std::puts("Generating assembler source..."); }
