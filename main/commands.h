// The interactive commands of the menu that drive the analysis.
#ifndef CORVANE_MAIN_COMMANDS_H
#define CORVANE_MAIN_COMMANDS_H

#include <cstdint>

#include "areas/areas.h"

void ParseVQ();        // P
void VQpass1();        // drains the parse stack
void DispParsedArea(std::uint16_t start, std::uint16_t end);
void SampleVQ();       // S
void SampleMemory(std::uint16_t pc);  // M, and each match of F
void FindCode();       // F
truefalse CmpString(std::int32_t saddr, const std::uint8_t* sptr, std::uint8_t l);
void DefineMemory();   // D

#endif
