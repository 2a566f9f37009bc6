// The code image: the open code file, its bounds and the debug setting.
#include "codeimage/codeimage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>

#ifndef CORVANE_DEBUG_SETTING
#define CORVANE_DEBUG_SETTING 0
#endif

char Z80codeflnm[kCodeFileNameSize] = "";
CodeFile infile;
std::int32_t Org = 0;
std::int32_t Codesize = 0;
std::int32_t gEndOfCode = 0;
truefalse debug = CORVANE_DEBUG_SETTING ? true_ : false_;
std::FILE* logfile = nullptr;

CodeFile::~CodeFile() { close(); }

bool CodeFile::open(const char* name) {
  close();
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  off_t end = -1;
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  length_ = end;
  bufStart_ = -1;
  bufLen_ = 0;
  return true;
}

void CodeFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  length_ = 0;
  bufStart_ = -1;
  bufLen_ = 0;
}

int CodeFile::refill(std::int64_t offset) {
  if (fd_ < 0 || offset < 0 || offset >= length_) return -1;
  std::int64_t block = offset - offset % kBufferSize;
  ssize_t n;
  do {
    n = ::pread(fd_, buf_, kBufferSize, block);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    bufStart_ = -1;
    bufLen_ = 0;
    return -1;
  }
  bufStart_ = block;
  bufLen_ = static_cast<int>(n);
  if (offset >= bufStart_ + bufLen_) return -1;
  return buf_[offset - bufStart_];
}

void SetCodeBounds(std::int32_t org) {
  Org = org;
  std::int64_t size = infile.length();
  std::int64_t room = 0x10000 - static_cast<std::int64_t>(org & 0xFFFF);
  if (size > room) {
    std::printf("Code file does not fit the address space from %04Xh; only its first %" PRIX64
                "h bytes are used.\n",
                static_cast<unsigned>(org & 0xFFFF), room);
    size = room;
  }
  Codesize = static_cast<std::int32_t>(size);
  gEndOfCode = Org + Codesize - 1;
}

