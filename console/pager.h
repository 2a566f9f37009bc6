// Long listings on a terminal: what a command lists is collected and then
// shown a screenful at a time, each followed by the line
// "-- more -- (Space: next page, q: stop)". Keys from a pipe or a file, or
// output that is no terminal, get the whole text at once, as it is written.
#ifndef CORVANE_CONSOLE_PAGER_H
#define CORVANE_CONSOLE_PAGER_H

#include <cstddef>
#include <cstdio>

class Pager {
 public:
  Pager();
  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // Where the listing is written: standard output itself when there is
  // nothing to page.
  std::FILE* out() const { return out_; }

  // Shows what was written, pausing after each screenful; q (or Esc) at the
  // pause drops the rest. May throw as a key read does (end of input, a
  // signal); what is not shown then is dropped.
  void Show();

 private:
  std::FILE* out_ = stdout;
  char* text_ = nullptr;
  std::size_t size_ = 0;
};

#endif
