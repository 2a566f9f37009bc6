// The pager of long listings.
#include "console/pager.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/console.h"

namespace {

const char kMore[] = "-- more -- (Space: next page, q: stop)";
constexpr int kEsc = 27;
constexpr int kDefaultRows = 24;

// Takes the pause line off the screen again.
void ClearMore() {
  std::printf("\r%*s\r", static_cast<int>(sizeof kMore - 1), "");
}

// The lines of a screenful, less the pause line: the terminal's height less
// one, or 23 when the height cannot be had.
int PageLines() {
  struct winsize ws {};
  const int rows = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 1 ? ws.ws_row : kDefaultRows;
  return rows - 1;
}

}  // namespace

Pager::Pager() {
  if (!SessionOnTerminal()) return;
  std::FILE* memory = open_memstream(&text_, &size_);
  // Without memory for the text it is written as it comes.
  if (memory) out_ = memory;
}

Pager::~Pager() {
  if (out_ != stdout) std::fclose(out_);
  std::free(text_);
}

void Pager::Show() {
  if (out_ == stdout) return;
  std::fclose(out_);
  out_ = stdout;
  const int page = PageLines();
  int lines = 0;
  for (std::size_t at = 0; at < size_;) {
    const char* end = static_cast<const char*>(std::memchr(text_ + at, '\n', size_ - at));
    const std::size_t next = end ? static_cast<std::size_t>(end - text_) + 1 : size_;
    if (lines == page) {
      std::fputs(kMore, stdout);
      const int key = GetKey();
      ClearMore();
      if (key == 'q' || key == 'Q' || key == kEsc) return;
      lines = 0;
    }
    std::fwrite(text_ + at, 1, next - at, stdout);
    ++lines;
    at = next;
  }
}
