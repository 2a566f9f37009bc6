// The loaded code image, the bounds of the analysis and the debug setting.
//
// The code is never held in memory: the open code file is the only copy and
// getbyte reads it through a small stream buffer of its own, so reading a
// byte that lies in the current buffer costs no system call.
#ifndef CORVANE_CODEIMAGE_CODEIMAGE_H
#define CORVANE_CODEIMAGE_CODEIMAGE_H

#include <cstdint>
#include <cstdio>

#include "base/base.h"

// The open code file, read at byte offsets through a buffer of a few KiB.
class CodeFile {
 public:
  CodeFile() = default;
  ~CodeFile();
  CodeFile(const CodeFile&) = delete;
  CodeFile& operator=(const CodeFile&) = delete;

  bool open(const char* name);  // false when the file cannot be opened
  void close();
  bool isOpen() const { return fd_ >= 0; }
  std::int64_t length() const { return length_; }  // bytes in the file
  // The byte at offset, or -1 at or past the end of the file.
  int byteAt(std::int64_t offset) {
    std::int64_t at = offset - bufStart_;
    if (bufStart_ >= 0 && at >= 0 && at < bufLen_) return buf_[at];
    return refill(offset);
  }

 private:
  int refill(std::int64_t offset);  // reads the block that holds offset
  static constexpr int kBufferSize = 4096;
  int fd_ = -1;
  std::int64_t length_ = 0;
  std::int64_t bufStart_ = -1;  // file offset of buf_[0], -1 when empty
  int bufLen_ = 0;
  unsigned char buf_[kBufferSize] = {};
};

constexpr int kCodeFileNameSize = 64;  // 63 characters and a terminator

extern char Z80codeflnm[kCodeFileNameSize];
extern CodeFile infile;
extern std::int32_t Org;
extern std::int32_t Codesize;
extern std::int32_t gEndOfCode;
extern truefalse debug;
extern std::FILE* logfile;

// The byte at a Z80 address; 0xFF outside the loaded code. Inline: every
// part of the analysis reads the code through it, byte by byte.
inline std::uint8_t getbyte(std::uint16_t pc) {
  std::uint32_t offset = static_cast<std::uint16_t>(pc - static_cast<std::uint16_t>(Org));
  if (static_cast<std::int64_t>(offset) >= Codesize) return 0xFF;
  int b = infile.byteAt(offset);
  return b < 0 ? 0xFF : static_cast<std::uint8_t>(b);
}

// Sets Codesize and gEndOfCode for code at origin org from the open file.
// Code that would run past FFFFh is cut at the end of the address space,
// with one line saying so.
void SetCodeBounds(std::int32_t org);

// The little-endian word at pc and pc + 1 (the second address wraps).
inline std::uint16_t getword(std::uint16_t pc) {
  return static_cast<std::uint16_t>(getbyte(pc) | getbyte(static_cast<std::uint16_t>(pc + 1)) << 8);
}

#endif
