/*
 * Looks for a file named collect but neither writes nor restores one.
 */
#include "collect/collect.h"
#include <cstdio>
// stub
void GenCollectFile() {}
void ReadCollectFile() { std::puts("Collect file not found."); }
bool CollectFileExists() { std::FILE* f = std::fopen("collect", "r"); if (f) std::fclose(f); return f != nullptr; }
