// The temporary file, its commit by rename and its removal.
#include "base/safefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

bool SafeFile::Open() {
  Discard();
  std::string name = target_ + ".XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  temp_ = name;
  // mkstemp creates the file for its owner only; the target gets what any
  // newly created file would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    close(fd);
    Discard();
    return false;
  }
  return true;
}

bool SafeFile::Commit() {
  if (!stream_) return false;
  bool ok = !std::ferror(stream_) && std::fflush(stream_) == 0 &&
            (durability_ == Durability::regenerable || fsync(fileno(stream_)) == 0);
  if (std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    return true;
  }
  Discard();
  return false;
}

void SafeFile::Discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}
