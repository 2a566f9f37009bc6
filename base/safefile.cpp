// The temporary file, its commit by rename and its removal.
#include "base/safefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

bool SafeFile::Open() {
  Discard();
  std::string name = target_ + ".XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  temp_ = name;
  // mkstemp creates the file for its owner only. A file that replaces
  // another keeps what the user gave that one; a new one gets what any newly
  // created file would. The group goes first: giving it may clear mode bits.
  struct stat old;
  if (lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not a group of the user's: the file keeps the user's own.
    }
    fchmod(fd, old.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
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
  const bool synced = durability_ == Durability::synced;
  bool ok = !std::ferror(stream_) && std::fflush(stream_) == 0 && (!synced || fsync(fileno(stream_)) == 0);
  if (std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
    temp_.clear();
    return true;
  }
  Discard();
  return false;
}

bool SafeFile::CommitBeside(std::string& taken) {
  if (!stream_) return false;
  bool ok = !std::ferror(stream_) && std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
  if (std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  // A second link fails where the name is taken, so no file of another
  // session is ever replaced, even one made in between.
  for (int n = 0; ok && n < kMaxBeside; ++n) {
    const std::string name = n == 0 ? target_ : target_ + "." + std::to_string(n);
    if (link(temp_.c_str(), name.c_str()) == 0) {
      taken = name;
      Discard();  // the temporary name goes; the text stays under name
      return true;
    }
    if (errno == EEXIST) continue;
    // A file system without links: a name seen free is taken by a rename.
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) continue;
    if (std::rename(temp_.c_str(), name.c_str()) != 0) break;
    temp_.clear();
    taken = name;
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
