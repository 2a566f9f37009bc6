// Writing a file so that it is either complete or left as it was.
//
// The text goes to a temporary file beside the target (same directory, so
// that the rename stays on one file system). Commit syncs and closes it and
// renames it over the target: a symbolic link of that name is replaced,
// never followed, and a failure at any step leaves the target untouched.
// A file the program can write again from what it holds in memory may skip
// the sync: the rename still never shows a half-written file to a reader,
// but after a crash of the machine the new text may be lost.
// A SafeFile that goes without a successful commit removes its temporary
// file.
#ifndef CORVANE_BASE_SAFEFILE_H
#define CORVANE_BASE_SAFEFILE_H

#include <cstdio>
#include <string>

class SafeFile {
 public:
  // Whether Commit waits until the text is on disk before the rename: the
  // user's work (collect) must be; a file derived from it (out.asm, out.html)
  // can be written again.
  enum class Durability { synced, regenerable };

  explicit SafeFile(std::string target, Durability durability = Durability::synced)
      : target_(std::move(target)), durability_(durability) {}
  ~SafeFile() { Discard(); }
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Creates the temporary file, with the permissions of the file it will
  // replace (its mode, and its group where the system lets the owner give
  // it), or those a newly created file gets under the umask when there is
  // none; false when it cannot be created.
  bool Open();
  // The stream to write to while the file is open; null otherwise.
  std::FILE* Stream() const { return stream_; }
  // True when every write succeeded and the file is now in place under the
  // target name. On false the temporary file is gone and the target is as
  // it was.
  bool Commit();
  // As Commit, but never in place of a file: the text takes the first of
  // the names target, target.1, target.2 ... that nothing has, and taken
  // is set to it.
  bool CommitBeside(std::string& taken);
  // Drops what was written; the target stays as it was.
  void Discard();

 private:
  std::string target_;
  Durability durability_;
  std::string temp_;
  std::FILE* stream_ = nullptr;
  static constexpr int kMaxBeside = 10000;  // names tried by CommitBeside
};

#endif
