// The code image: the code as read from its file, its bounds and the debug
// setting.
#include "codeimage/codeimage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

bool CodeFile::open(const char* name) {
  // Every way out either closes, which blanks the bytes, or fills what the
  // file did not: the bytes are not blanked ahead of the read.
  open_ = false;
  length_ = 0;
  // Without O_NONBLOCK opening a FIFO would wait for a writer.
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    close();
    failure_ = Failure::notFound;
    return false;
  }
  struct stat st;
  const bool statted = fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    error_ = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    close();
    failure_ = Failure::notRegular;
    return false;
  }
  std::int64_t got = 0;
  while (got < kMaxUsed) {
    ssize_t n = ::read(fd, bytes_.data() + got, static_cast<std::size_t>(kMaxUsed - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      ::close(fd);
      close();
      failure_ = Failure::unreadable;
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  std::fill(bytes_.begin() + got, bytes_.end(), std::uint8_t(0xFF));
  // Past the first 64 KiB only the length matters: it is reported when the
  // code does not fit the address space.
  length_ = got == kMaxUsed && st.st_size > got ? static_cast<std::int64_t>(st.st_size) : got;
  open_ = true;
  failure_ = Failure::none;
  error_ = 0;
  return true;
}

void CodeFile::close() {
  bytes_.fill(0xFF);
  open_ = false;
  length_ = 0;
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

