#include "parse/parse.h"
#include "main/codeimage.h"
// stub
const std::int8_t mainlookup[256] = {}; const std::int8_t indexlookup[256] = {};
const std::int8_t cbindexlookup[256] = {}; const std::int8_t edlookup[256] = {};
std::uint16_t ParseArea(std::int32_t pc) { return std::uint16_t(pc); }
