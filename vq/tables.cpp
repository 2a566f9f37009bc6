/*
 * Defines the opcode and system call tables and the include-file names with their flags. Names and
 * flags share one index, the include group; fewer names than kIncludeGroups would leave null
 * pointers at the end.
 */
#include "vq/vq.h"
// stub
const char undocumented[] = "unknown opcode";
#define U {undocumented, 0, files::none}
const opcode mn[256] = {}; const opcode cb[256] = {}; const opcode ed[256] = {};
const opcode dd[256] = {}; const opcode fd[256] = {}; const opcode ddcb[256] = {}; const opcode fdcb[256] = {};
const opcode os1[38] = {}; const opcode os2[28] = {}; const opcode gn[59] = {}; const opcode dc[17] = {}; const opcode fpp[45] = {};
const char* const gIncludeFiles[kIncludeGroups] = {"none","stdio","fileio","director","memory","dor","syspar","saverst","fpp","integer","serintfc","screen","time","char","error","map","alarm","filter","tokens","misc","interrpt"};
truefalse gIncludeList[kIncludeGroups] = {};
