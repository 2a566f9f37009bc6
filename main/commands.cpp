// Reply helpers shared by the interactive commands. The commands themselves
// live one to a file: parsecmd.cpp (P), sample.cpp (S, M), findcode.cpp (F)
// and define.cpp (D).
#include "main/commands.h"

#include <cstdio>

#include "codeimage/codeimage.h"
#include "console/console.h"

const char kNotHexNumber[] = "Not a hexadecimal number.\n";

const char kAddressNot16Bit[] = "Address out of range (0000h-FFFFh).\n";

std::optional<std::int64_t> ReadAddressReply() {
  std::optional<std::uint64_t> reply = ReadHex();
  if (!reply) {
    std::fputs(kNotHexNumber, stdout);
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*reply);
}

std::optional<std::uint16_t> ReadAddress16Reply(const char* tooLarge,
                                                std::optional<std::uint16_t> keep) {
  std::optional<std::uint64_t> reply = ReadHex();
  if (!reply) {
    if (!keep) std::fputs(kNotHexNumber, stdout);
    return keep;
  }
  if (*reply > 0xFFFF) {
    std::fputs(tooLarge, stdout);
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(*reply);
}

bool InsideCode(std::int64_t addr) {
  return addr >= static_cast<std::int64_t>(Org) && addr <= static_cast<std::int64_t>(gEndOfCode);
}
