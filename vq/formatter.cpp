#include "vq/vq.h"
#include <cstdio>
#include "main/codeimage.h"
// stub
std::uint16_t Disassemble(char* str, std::uint16_t pc, truefalse dispaddr) {
  int n = dispaddr == true_ ? std::snprintf(str, 64, "%04X\t", pc) : 0;
  std::snprintf(str + n, 64 - n, "DEFB $%02X", getbyte(pc));
  return std::uint16_t(pc + 1);
}
