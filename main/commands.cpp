#include "main/commands.h"
// stub
void ParseVQ() {} void VQpass1() {} void DispParsedArea(std::uint16_t, std::uint16_t) {}
void SampleVQ() {} void SampleMemory(std::uint16_t) {} void FindCode() {}
truefalse CmpString(std::int32_t, const std::uint8_t*, std::uint8_t) { return false_; }
void DefineMemory() {}
