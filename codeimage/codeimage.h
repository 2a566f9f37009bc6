// The loaded code image, the bounds of the analysis and the debug setting.
//
// The code file is read once, when it is opened: the used part of it (at
// most 64 KiB, the whole Z80 address space) is held in memory, so nothing
// done to the file later changes the analysis.
#ifndef CORVANE_CODEIMAGE_CODEIMAGE_H
#define CORVANE_CODEIMAGE_CODEIMAGE_H

#include <array>
#include <cstdint>
#include <cstdio>

#include "base/base.h"

// The code file as it was read when it was opened.
class CodeFile {
 public:
  static constexpr std::int64_t kMaxUsed = 0x10000;  // bytes that can ever be used

  // Why the last open failed.
  enum class Failure { none, notFound, notRegular, unreadable };

  // Reads the file; false when it cannot be opened, is not a regular file
  // (a directory, a FIFO or a device) or cannot be read.
  bool open(const char* name);
  void close();
  Failure failure() const { return failure_; }
  // The system's error number of the last failed open or read (EISDIR for
  // a directory, 0 for another file that is not a regular one).
  int error() const { return error_; }
  bool isOpen() const { return open_; }
  std::int64_t length() const { return length_; }  // bytes in the file when it was read
  // The first kMaxUsed bytes of the file; FFh past its end.
  const std::array<std::uint8_t, kMaxUsed>& bytes() const { return bytes_; }

 private:
  bool open_ = false;
  Failure failure_ = Failure::none;
  int error_ = 0;
  std::int64_t length_ = 0;
  std::array<std::uint8_t, kMaxUsed> bytes_ = Blank();
  // Constant, so that a CodeFile of static storage starts blank without
  // code that blanks it when the program starts.
  static constexpr std::array<std::uint8_t, kMaxUsed> Blank() {
    std::array<std::uint8_t, kMaxUsed> b{};
    for (std::uint8_t& byte : b) byte = 0xFF;
    return b;
  }
};

constexpr int kCodeFileNameSize = 4096;  // 4,095 bytes (a path as long as Linux takes) and a terminator

// Why a code file cannot be used, wherever it was named.
constexpr char kMsgCodeNotRegular[] = "Code file is not a regular file.\n";
constexpr char kMsgCodeEmpty[] = "Code file is empty.\n";

extern char Z80codeflnm[kCodeFileNameSize];
extern CodeFile infile;
extern std::int32_t Org;
extern std::int32_t Codesize;
extern std::int32_t gEndOfCode;
extern truefalse debug;
extern std::FILE* logfile;

// The byte at a Z80 address; 0xFF outside the loaded code. Inline: every
// part of the analysis reads the code through it, byte by byte.
// The offset is 16 bits wide, so the lookup can never leave the array.
inline std::uint8_t getbyte(std::uint16_t pc) {
  std::uint16_t offset = static_cast<std::uint16_t>(pc - static_cast<std::uint16_t>(Org));
  return offset < Codesize ? infile.bytes()[offset] : 0xFF;
}

// Sets Codesize and gEndOfCode for code at origin org from the open file.
// Code that would run past FFFFh is cut at the end of the address space,
// with one line saying so.
void SetCodeBounds(std::int32_t org);

// The little-endian word at pc and pc + 1 (the second address wraps).
inline std::uint16_t getword(std::uint16_t pc) {
  return static_cast<std::uint16_t>(getbyte(pc) | getbyte(static_cast<std::uint16_t>(pc + 1)) << 8);
}

// The four bytes at pc to pc + 3 as getbyte gives them (the addresses wrap),
// the first in the low byte: one read where all four lie in the code. No
// Z80 instruction is longer, so a decoder reads an instruction at once.
inline std::uint32_t getfour(std::uint16_t pc) {
  const std::uint16_t offset = static_cast<std::uint16_t>(pc - static_cast<std::uint16_t>(Org));
  if (__builtin_expect(offset + 4u <= static_cast<std::uint32_t>(Codesize), 1)) {
    const std::uint8_t* b = infile.bytes().data() + offset;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  }
  std::uint32_t bytes = 0;
  for (int i = 3; i >= 0; --i) bytes = bytes << 8 | getbyte(static_cast<std::uint16_t>(pc + i));
  return bytes;
}

#endif
