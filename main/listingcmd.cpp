// The L command: the full-screen listing, handed the menu's own operations
// as its actions. Each runs in its undo step as the menu command does, and
// what it writes on the console becomes the listing's message.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "listing/listing.h"
#include "main/commands.h"
#include "main/undo.h"

namespace {

const char kNeedsTerminal[] = "The listing needs a terminal.\n";
const char kDefined[] = "%04Xh-%04Xh is now %s.";

// Standard output goes into a file in memory while the object lives; what
// was written is taken by Text. The terminal's own stream (the screen's) is
// a descriptor of its own, which this leaves alone.
class CapturedOutput {
 public:
  CapturedOutput() {
    std::fflush(stdout);
    sink_ = memfd_create("corvane-message", 0);
    if (sink_ < 0) {
      std::FILE* f = std::tmpfile();
      if (f) {
        sink_ = dup(fileno(f));
        std::fclose(f);
      }
    }
    if (sink_ < 0) return;
    saved_ = dup(STDOUT_FILENO);
    if (saved_ < 0 || dup2(sink_, STDOUT_FILENO) < 0) Restore();
  }
  ~CapturedOutput() {
    Restore();
    if (sink_ >= 0) close(sink_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Everything written so far; standard output is the terminal again.
  std::string Text() {
    Restore();
    std::string text;
    if (sink_ < 0) return text;
    char buf[4096];
    for (off_t at = 0;;) {
      const ssize_t n = pread(sink_, buf, sizeof buf, at);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  int sink_ = -1;
  int saved_ = -1;
};

// The message of an operation: the last line it wrote that is not blank.
std::string LastLine(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
  if (end == 0) return std::string();
  const std::size_t lineEnd = text.find_last_of("\r\n", end - 1);
  const std::size_t begin = lineEnd == std::string::npos ? 0 : lineEnd + 1;
  std::string line = text.substr(begin, end - begin);
  for (char& c : line)
    if (c == '\t') c = ' ';
  return line;
}

// Runs a changing operation in its own undo step, as the menu does.
std::string InStep(const std::function<void()>& operation, const char* description = "") {
  CapturedOutput output;
  {
    CommandStep step(description);
    operation();
  }
  return LastLine(output.Text());
}

}  // namespace

void ShowListing() {
  if (!ListingCanRun()) {
    std::fputs(kNeedsTerminal, stdout);
    return;
  }
  ListingActions actions;
  actions.parseFrom = [](std::uint16_t addr) { return InStep([&] { ParseFrom(addr); }); };
  actions.parseTable = [](AddressRange r) { return InStep([&] { ParseTable(r.first, r.last); }); };
  actions.define = [](int key, AddressRange r) {
    bool defined = false;
    std::string said = InStep([&] { defined = DefineRange(key, r.first, r.last); });
    if (defined && said.empty())
      said = ShortText(kDefined, static_cast<unsigned>(r.first), static_cast<unsigned>(r.last), DefineKindName(key));
    return said;
  };
  actions.name = [](std::uint16_t addr, const std::string& text) {
    return InStep([&] { NameAddress(addr, text); });
  };
  actions.comment = [](std::uint16_t addr, const std::string& text) {
    return InStep([&] { CommentAddress(addr, text); });
  };
  actions.explore = [] { return InStep(ExploreCode, "E)xplore."); };
  actions.undo = [] {
    CapturedOutput output;
    UndoCommand();
    return LastLine(output.Text());
  };
  RunListing(actions);
}
