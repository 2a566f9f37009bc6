// The listing on the screen: every ncurses call of the program is here.
//
// The screen is the listing window over two status lines: the first says
// where the cursor is (its address, its area's kind and range, the name
// there, the mark, the resolved share), the second holds a message, a
// prompt or the keys. A key press draws only the rows whose line or look
// changed; a scroll moves the rows that stay on the terminal (ncurses
// scrolls them there) and draws the new ones.
#include <curses.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "codeimage/codeimage.h"
#include "console/console.h"
#include "history/history.h"
#include "listing/listing.h"
#include "names/names.h"
#include "xref/xref.h"

namespace {

constexpr int kEsc = 27;
constexpr int kCtrlH = 8;
constexpr int kDel = 127;
constexpr std::size_t kHistory = 1000;  // places that Backspace goes back to
constexpr int kTabWidth = 4;
constexpr int kEscDelayMs = 50;
constexpr std::size_t kMaxTyped = 200;  // characters of a prompt's reply
const char kReplyCut[] = "Reply refused: it is longer than 200 characters, the longest reply taken here.";
constexpr int kStatusLines = 2;
constexpr int kEmptyReadsAtEnd = 3;
constexpr int kRedrawn = -2;  // no key: the screen was drawn again
// A row: the address, the cursor's or the mark's sign, the area's letter,
// the bytes and then the line: "C000>p C3 10 C0 00+ ". The columns that
// hold something on most rows come first, so that a terminal is sent one
// gap a row.
constexpr int kPrefix = 20;
constexpr int kSignColumn = 4;
constexpr int kKindColumn = 5;
constexpr int kBytesColumn = 7;

const char kKeysWide[] =
    "Up Down PgUp PgDn Home End  g go  Enter follow  Backspace back  / find  n next  "
    "Space mark  p parse  d define  N name  ; comment  x xrefs  u undo  e explore  q menu";
const char kKeysNarrow[] = "g go  / find  n next  Enter follow  BS back  Space mark  p d N ; x u e  q menu";
const char kDefineKeys[] = "Define:  P)rogram  A)ddress table  S)tring  D)ata  V)oid";
const char kAskAddress[] = "Go to address (hex): ";
const char kAskSearch[] = "Find (hex bytes or \"text\"): ";
const char kAskName[] = "Enter name (empty to remove): ";
const char kAskComment[] = "Enter comment (empty to remove): ";
const char kNotHex[] = "Not a hexadecimal number.";
const char kAbove16Bit[] = "Address out of range (0000h-FFFFh).";
const char kOutside[] = "%04Xh is outside the code.";
const char kNoOperand[] = "No address in the code on this line.";
const char kNoPlaceBack[] = "No place to go back to.";
const char kBadPattern[] = "Give bytes in hex (C3 10 C0) or a text in quotes (\"Hello\").";
const char kNoSearch[] = "Nothing to find again: / asks for what to find.";
const char kNotFound[] = "Not found.";
const char kWrapped[] = "Found from the start of the code.";
const char kMarkSet[] = "Mark set at %04Xh; Esc drops it.";
const char kMarkDropped[] = "Mark dropped.";
const char kNoAddress[] = "This line has no address.";
const char kNoReferrers[] = "Nothing refers to %04Xh.";
const char kNotAvailable[] = "E)xplore is not available yet.";
const char kXrefTitle[] = " References to %04Xh: Enter goes there, Esc closes ";

enum Pair : short { kPairProgram = 1, kPairTable, kPairString, kPairData, kPairVoid, kPairOther, kPairComment, kPairStatus };

volatile sig_atomic_t gResized = 0;
bool gContinued = false;  // the program went on after Ctrl-Z stopped it

extern "C" void NoteResize(int) { gResized = 1; }

void LeaveForStop() { endwin(); }
void BackFromStop() { gContinued = true; }

std::string Format(const char* format, unsigned value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The terminal in the view's hands while the object lives; the destructor
// gives it back as it was, whichever way the view ends.
class Terminal {
 public:
  Terminal() {
    std::fflush(stdout);
    const int fd = dup(STDOUT_FILENO);
    if (fd < 0 || !(out_ = fdopen(fd, "w"))) {
      if (fd >= 0) close(fd);
      throw std::runtime_error("the terminal cannot be written");
    }
    // A resize interrupts the wait for a key (which is never restarted),
    // but never a write of the screen half way.
    struct sigaction sa {};
    sa.sa_handler = NoteResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &oldWinch_);
    screen_ = newterm(nullptr, out_, stdin);
    if (!screen_) {
      sigaction(SIGWINCH, &oldWinch_, nullptr);
      std::fclose(out_);
      throw std::runtime_error("the terminal's type is not known (TERM)");
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    typeahead(-1);
    set_escdelay(kEscDelayMs);
    curs_set(0);
    if (has_colors()) {
      start_color();
      use_default_colors();
      init_pair(kPairProgram, -1, -1);
      init_pair(kPairTable, COLOR_MAGENTA, -1);
      init_pair(kPairString, COLOR_YELLOW, -1);
      init_pair(kPairData, COLOR_CYAN, -1);
      init_pair(kPairVoid, COLOR_RED, -1);
      init_pair(kPairOther, COLOR_BLUE, -1);
      init_pair(kPairComment, COLOR_GREEN, -1);
      init_pair(kPairStatus, COLOR_BLACK, COLOR_CYAN);
    }
    gResized = 0;
    gContinued = false;
    SetStopHooks(LeaveForStop, BackFromStop);
  }
  ~Terminal() {
    SetStopHooks(nullptr, nullptr);
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    sigaction(SIGWINCH, &oldWinch_, nullptr);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

 private:
  std::FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  struct sigaction oldWinch_ {};
};

// A window that is deleted with its owner.
struct WindowDeleter {
  void operator()(WINDOW* w) const {
    if (w) delwin(w);
  }
};
using Window = std::unique_ptr<WINDOW, WindowDeleter>;

char KindLetter(atype kind) {
  static const char kLetters[] = "vpasdnm";
  return kind < 7 ? kLetters[kind] : ' ';
}

short PairOfKind(atype kind) {
  switch (kind) {
    case program:
      return kPairProgram;
    case addrtable:
      return kPairTable;
    case string:
      return kPairString;
    case data:
      return kPairData;
    case vacuum:
      return kPairVoid;
    default:
      return kPairOther;
  }
}


// Where the cursor or the mark stands: a line, and the address inside it
// that it was sent to (by g, Enter or a search) when that is not the line's
// first.
struct Position {
  std::size_t line;
  std::optional<std::uint16_t> exact;
};

// How a row looks besides its line.
enum Look : int { kPlain, kMarked, kCursor };

class View {
 public:
  explicit View(const ListingActions& actions) : actions_(actions) {
    text_.Build();
    Layout();
    // The cursor starts on the first line of the code.
    const std::size_t first = text_.LineOf(static_cast<std::uint16_t>(Org));
    if (first != ListingText::npos) cursor_ = first;
  }

  void Run() {
    for (;;) {
      Draw();
      const int key = ReadKey();
      message_.clear();
      if (!Handle(key)) return;
    }
  }

 private:
  // --- Keys ------------------------------------------------------------------

  // The next key; the screen follows a resize or a return from Ctrl-Z while
  // the view waits for it. ncurses may hold keys it has read already (a
  // resize comes with the keys typed after it), so it is asked first, and
  // the wait for the terminal comes only when it has none.
  // The next key. A resize, or a return from a stop, draws the listing
  // again first; with redrawn, ReadKey then gives kRedrawn at once, so that
  // a window over the listing is drawn again too.
  int ReadKey(bool redrawn = false) {
    int emptyReads = 0;
    for (;;) {
      if (gResized || gContinued) {
        Refit();
        Draw();
        if (prompting_) DrawPrompt();
        if (redrawn) return kRedrawn;
      }
      errno = 0;
      int c = wgetch(list_.get());
      // A resize is seen to above, by the size the terminal gives: the key
      // that ncurses makes of it says nothing more.
      if (c == KEY_RESIZE) continue;
      if (c != ERR) return c;
      if (!WaitForInput(-1)) continue;
      if (gResized || gContinued) continue;
      errno = 0;
      c = wgetch(list_.get());
      if (c == KEY_RESIZE) continue;
      if (c != ERR) return c;
      if (errno == EINTR) continue;
      // Input that is there and reads as nothing, again and again: the
      // terminal is gone.
      if (++emptyReads >= kEmptyReadsAtEnd) InputEnded();
    }
  }

  // False when the view ends.
  bool Handle(int key) {
    const std::size_t rows = static_cast<std::size_t>(ListRows());
    if (key == KEY_UP || key == KEY_DOWN || key == KEY_PPAGE || key == KEY_NPAGE || key == KEY_HOME ||
        key == KEY_END)
      exact_.reset();
    switch (key) {
      case KEY_UP:
        if (cursor_ > 0) --cursor_;
        break;
      case KEY_DOWN:
        if (cursor_ + 1 < text_.size()) ++cursor_;
        break;
      case KEY_PPAGE:
        cursor_ = cursor_ > rows ? cursor_ - rows : 0;
        top_ = top_ > rows ? top_ - rows : 0;
        break;
      case KEY_NPAGE:
        cursor_ = std::min(cursor_ + rows, LastLine());
        top_ = std::min(top_ + rows, LastLine());
        break;
      case KEY_HOME:
        cursor_ = 0;
        break;
      case KEY_END:
        cursor_ = LastLine();
        break;
      case 'g':
        AskGoTo();
        break;
      case '\r':
      case '\n':
      case KEY_ENTER:
        Follow();
        break;
      case KEY_BACKSPACE:
      case kDel:
      case kCtrlH:
        GoBack();
        break;
      case '/':
        AskSearch();
        break;
      case 'n':
        FindNext();
        break;
      case ' ':
        SetMark();
        break;
      case kEsc:
        if (!mark_) return false;
        mark_.reset();
        message_ = kMarkDropped;
        break;
      case 'q':
        return false;
      case 'p':
        Parse();
        break;
      case 'd':
        Define();
        break;
      case 'N':
        Note(actions_.name, kAskName, NameOf);
        break;
      case ';':
        Note(actions_.comment, kAskComment, CommentOf);
        break;
      case 'x':
        ShowReferrers();
        break;
      case 'u':
        if (actions_.undo) Changed(actions_.undo());
        break;
      case 'e':
        if (actions_.explore)
          Changed(actions_.explore());
        else
          message_ = kNotAvailable;
        break;
      default:
        break;
    }
    return true;
  }

  std::size_t LastLine() const { return text_.size() ? text_.size() - 1 : 0; }

  // The cursor's address: the one it was sent to inside its line, or its
  // line's.
  std::optional<std::uint16_t> Here() const { return exact_ ? exact_ : text_.AddressAt(cursor_); }

  std::optional<std::uint16_t> CursorAddress() {
    const std::optional<std::uint16_t> addr = Here();
    if (!addr) message_ = kNoAddress;
    return addr;
  }

  // --- Places ----------------------------------------------------------------

  void GoTo(std::uint16_t addr, bool remember) {
    const std::size_t line = text_.LineOf(addr);
    if (line == ListingText::npos) {
      message_ = Format(kOutside, addr);
      return;
    }
    if (remember) {
      if (const auto here = Here()) {
        history_.push_back(*here);
        if (history_.size() > kHistory) history_.pop_front();
      }
    }
    cursor_ = line;
    // An address inside the bytes of its line stays the cursor's own.
    exact_.reset();
    if (text_.line(line).placed && text_.line(line).addr != addr) exact_ = addr;
    const std::size_t rows = static_cast<std::size_t>(ListRows());
    if (cursor_ < top_ || cursor_ >= top_ + rows) top_ = cursor_ > rows / 3 ? cursor_ - rows / 3 : 0;
  }

  void AskGoTo() {
    const std::optional<std::string> typed = Ask(kAskAddress, "");
    if (!typed) return;
    const std::optional<std::uint64_t> addr = HexNumber(*typed);
    if (!addr) {
      message_ = kNotHex;
    } else if (*addr > 0xFFFF) {
      message_ = kAbove16Bit;
    } else {
      GoTo(static_cast<std::uint16_t>(*addr), true);
    }
  }

  void Follow() {
    const std::optional<std::uint16_t> target = text_.OperandTarget(cursor_);
    if (!target) {
      message_ = kNoOperand;
      return;
    }
    GoTo(*target, true);
  }

  void GoBack() {
    if (history_.empty()) {
      message_ = kNoPlaceBack;
      return;
    }
    const std::uint16_t addr = history_.back();
    history_.pop_back();
    GoTo(addr, false);
  }

  void AskSearch() {
    const std::optional<std::string> typed = Ask(kAskSearch, "");
    if (!typed) return;
    const std::optional<std::vector<std::uint8_t>> pattern = SearchPattern(*typed);
    if (!pattern) {
      message_ = kBadPattern;
      return;
    }
    search_ = *pattern;
    FindNext();
  }

  void FindNext() {
    if (search_.empty()) {
      message_ = kNoSearch;
      return;
    }
    const std::optional<std::uint16_t> from = Here();
    bool wrapped = false;
    const std::optional<std::uint16_t> at =
        FindPattern(search_, from ? *from : static_cast<std::uint16_t>(gEndOfCode), wrapped);
    if (!at) {
      message_ = kNotFound;
      return;
    }
    GoTo(*at, true);
    // The line of the match itself, not a label or comment above it.
    cursor_ = text_.PastLabels(cursor_, *at);
    if (wrapped) message_ = kWrapped;
  }

  // --- The mark and the actions ------------------------------------------------

  void SetMark() {
    const std::optional<std::uint16_t> addr = CursorAddress();
    if (!addr) return;
    mark_ = Position{cursor_, exact_};
    message_ = Format(kMarkSet, *addr);
  }

  // The last line at or before i that has an address.
  std::size_t PlacedAtOrBefore(std::size_t i) const {
    while (i > 0 && !text_.line(i).placed) --i;
    return i;
  }

  // The first and the last address of a position: a line from its address
  // to its last byte, or the one address the cursor was sent to.
  std::optional<AddressRange> Span(const Position& at) const {
    if (at.exact) return AddressRange{*at.exact, *at.exact};
    const std::optional<std::uint16_t> first = text_.AddressAt(at.line);
    if (!first) return std::nullopt;
    const std::size_t last = PlacedAtOrBefore(at.line);
    const std::uint16_t end = text_.line(last).placed && text_.line(last).addr == *first
                                  ? text_.LastAddressOf(last)
                                  : *first;
    return AddressRange{*first, end};
  }

  // From the mark to the cursor, whichever comes first.
  std::optional<AddressRange> MarkedRange() const {
    if (!mark_) return std::nullopt;
    const std::optional<AddressRange> a = Span(*mark_);
    const std::optional<AddressRange> b = Span(Position{cursor_, exact_});
    if (!a || !b) return std::nullopt;
    return AddressRange{std::min(a->first, b->first), std::max(a->last, b->last)};
  }

  bool IsMarked(std::size_t line) const {
    return mark_ && line >= std::min(mark_->line, cursor_) && line <= std::max(mark_->line, cursor_);
  }

  // After an action: its message, and the listing made again with the
  // cursor on the address where it stood.
  void Changed(const std::string& said) {
    const std::optional<std::uint16_t> addr = Here();
    const std::size_t offset = cursor_ >= top_ ? cursor_ - top_ : 0;
    mark_.reset();
    text_.Build();
    exact_.reset();
    if (addr && text_.LineOf(*addr) != ListingText::npos) {
      GoTo(*addr, false);
    } else {
      cursor_ = std::min(cursor_, LastLine());
    }
    top_ = cursor_ > offset ? cursor_ - offset : 0;
    message_ = said;
    Invalidate();
  }

  void Parse() {
    if (const std::optional<AddressRange> range = MarkedRange()) {
      if (actions_.parseTable) Changed(actions_.parseTable(*range));
      return;
    }
    if (const auto addr = CursorAddress())
      if (actions_.parseFrom) Changed(actions_.parseFrom(*addr));
  }

  void Define() {
    message_ = kDefineKeys;
    Draw();
    const int key = ReadKey();
    message_.clear();
    const int kind = key >= 0 && key < 0x80 ? std::tolower(key) : 0;
    if (kind != 'p' && kind != 'a' && kind != 's' && kind != 'd' && kind != 'v') return;
    std::optional<AddressRange> range = MarkedRange();
    if (!range) {
      const std::optional<std::uint16_t> addr = CursorAddress();
      if (!addr) return;
      range = NaturalRange(text_, kind, *addr);
      if (!range) {
        message_ = Format(kOutside, *addr);
        return;
      }
    }
    if (actions_.define) Changed(actions_.define(kind, *range));
  }

  void Note(const std::function<std::string(std::uint16_t, const std::string&)>& action, const char* ask,
            const std::string* (*now)(std::uint16_t)) {
    const std::optional<std::uint16_t> addr = CursorAddress();
    if (!addr || !action) return;
    const std::string* given = now(*addr);
    const std::optional<std::string> typed = Ask(ask, given ? *given : std::string());
    if (!typed) return;
    Changed(action(*addr, *typed));
  }

  // --- Cross-references ------------------------------------------------------------

  void ShowReferrers() {
    const std::optional<std::uint16_t> addr = CursorAddress();
    if (!addr) return;
    std::vector<std::uint16_t> from;
    BuildCrossRefs();
    for (RefUse use : kRefUses) {
      const Referrers refs = ReferrersOf(*addr, use);
      from.insert(from.end(), refs.first, refs.last);
    }
    ReleaseCrossRefs();
    if (from.empty()) {
      message_ = Format(kNoReferrers, *addr);
      return;
    }
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    std::vector<std::string> rows;
    for (std::uint16_t f : from) {
      char head[8];
      std::snprintf(head, sizeof head, "%04X  ", static_cast<unsigned>(f));
      std::string row = head;
      const std::size_t line = text_.LineOf(f);
      if (line != ListingText::npos) row += Expand(text_.Text(text_.PastLabels(line, f)));
      rows.push_back(row);
    }
    std::size_t chosen = 0;
    for (;;) {
      const int height = std::max(3, std::min(static_cast<int>(rows.size()) + 2, ListRows()));
      const int width = std::max(20, std::min(cols_ - 2, 76));
      Window frame(newwin(height, width, std::max(0, (ListRows() - height) / 2), std::max(0, (cols_ - width) / 2)));
      if (!frame) return;
      WINDOW* const w = frame.get();
      keypad(w, TRUE);
      const int inside = height - 2;
      const std::size_t first =
          chosen >= static_cast<std::size_t>(inside) ? chosen - static_cast<std::size_t>(inside) + 1 : 0;
      werase(w);
      box(w, 0, 0);
      mvwaddnstr(w, 0, 2, Format(kXrefTitle, *addr).c_str(), width - 4);
      for (int r = 0; r < inside && first + static_cast<std::size_t>(r) < rows.size(); ++r) {
        const std::size_t i = first + static_cast<std::size_t>(r);
        std::string shown = rows[i];
        shown.resize(static_cast<std::size_t>(width - 2), ' ');
        wattrset(w, i == chosen ? A_REVERSE : A_NORMAL);
        mvwaddnstr(w, r + 1, 1, shown.c_str(), width - 2);
      }
      wattrset(w, A_NORMAL);
      wnoutrefresh(w);
      doupdate();
      const int key = ReadKey(true);
      if (key == kRedrawn) continue;
      if (key == KEY_UP && chosen > 0) --chosen;
      if (key == KEY_DOWN && chosen + 1 < rows.size()) ++chosen;
      if (key == kEsc || key == 'q' || key == '\r' || key == '\n' || key == KEY_ENTER) {
        frame.reset();
        Invalidate();
        touchwin(list_.get());
        if (key != kEsc && key != 'q') GoTo(from[chosen], true);
        return;
      }
      Draw();
    }
  }

  // --- Prompts -----------------------------------------------------------------

  // A reply typed in the status line; nullopt when Esc cancels it.
  std::optional<std::string> Ask(const char* prompt, std::string typed) {
    prompt_ = prompt;
    prompting_ = true;
    bool tooLong = false;  // a key was typed past the longest reply
    for (;;) {
      typed_ = typed;
      DrawPrompt();
      const int key = ReadKey();
      if (key == kEsc) break;
      if (key == '\r' || key == '\n' || key == KEY_ENTER) {
        prompting_ = false;
        shownStatus_[1].clear();
        curs_set(0);
        // A reply that could not be typed whole is refused, never taken cut;
        // so is a text given before (a comment from the menu) that is
        // longer than a reply here.
        if (tooLong || typed.size() > kMaxTyped) {
          message_ = kReplyCut;
          return std::nullopt;
        }
        return typed;
      }
      if (key == KEY_BACKSPACE || key == kDel || key == kCtrlH) {
        if (!typed.empty()) typed.pop_back();
        if (typed.size() < kMaxTyped) tooLong = false;
      } else if (key >= 0x20 && key < 0x7F) {
        if (typed.size() < kMaxTyped) {
          typed.push_back(static_cast<char>(key));
        } else {
          tooLong = true;
          beep();
        }
      }
    }
    prompting_ = false;
    shownStatus_[1].clear();
    curs_set(0);
    return std::nullopt;
  }

  void DrawPrompt() {
    // A text given before (a comment being edited) may hold control bytes.
    std::string line = Expand(prompt_ + typed_);
    // The end of a long reply stays in view.
    const std::size_t width = static_cast<std::size_t>(std::max(1, cols_ - 1));
    if (line.size() > width) line = line.substr(line.size() - width);
    WINDOW* w = status_.get();
    wmove(w, 1, 0);
    waddnstr(w, line.c_str(), cols_);
    wclrtoeol(w);
    shownStatus_[1] = line;
    curs_set(1);
    wnoutrefresh(w);
    doupdate();
  }

  // --- The screen ----------------------------------------------------------------

  int ListRows() const { return std::max(1, rows_ - kStatusLines); }

  // Windows for the terminal's size now.
  void Layout() {
    rows_ = std::max(LINES, kStatusLines + 1);
    cols_ = std::max(COLS, 1);
    list_.reset();
    status_.reset();
    list_.reset(newwin(ListRows(), cols_, 0, 0));
    status_.reset(newwin(kStatusLines, cols_, ListRows(), 0));
    if (!list_ || !status_) throw std::runtime_error("no room for the listing's windows");
    keypad(list_.get(), TRUE);
    idlok(list_.get(), TRUE);
    // Keys are waited for by the console, which sees to the signals.
    wtimeout(list_.get(), 0);
    if (has_colors()) wbkgdset(status_.get(), COLOR_PAIR(kPairStatus));
    Invalidate();
  }

  // After a resize, or back from a stop: the size asked of the terminal,
  // and everything drawn again.
  void Refit() {
    gResized = 0;
    gContinued = false;
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    Layout();
  }

  void Invalidate() {
    shown_.assign(static_cast<std::size_t>(ListRows()), Shown{});
    shownStatus_[0].clear();
    shownStatus_[1].clear();
    redrawAll_ = true;
  }

  struct Shown {
    std::size_t line = ListingText::npos - 1;  // no line drawn yet
    Look look = kPlain;
    bool operator!=(const Shown& o) const { return line != o.line || look != o.look; }
  };

  // A text with its tabs expanded, a character a column, as DrawRow shows
  // a line: a control byte and a byte above 7Fh as '?', a C1 control in
  // its UTF-8 form (C2h 80h-9Fh) as one.
  static std::string Expand(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char u = static_cast<unsigned char>(text[i]);
      if (u == '\t') {
        do out.push_back(' ');
        while (out.size() % kTabWidth != 0);
        continue;
      }
      if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
          static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        ++i;
      out.push_back(u < 0x20 || u >= 0x7F ? '?' : static_cast<char>(u));
    }
    return out;
  }

  // A row is put together as cells (a character and its look) and copied
  // into the window whole, blanks to its end included: no character is
  // looked at twice on the way.
  void DrawRow(int row, std::size_t index, Look look) {
    const std::size_t width = static_cast<std::size_t>(cols_);
    if (cells_.size() < width + 1) cells_.resize(width + 1);
    chtype* const cells = cells_.data();
    const attr_t base = look == kCursor ? A_REVERSE : look == kMarked ? A_BOLD : A_NORMAL;
    const chtype blank = ' ' | base;
    std::fill(cells, cells + width, blank);
    if (index < text_.size()) {
      const ListingLine& line = text_.line(index);
      char prefix[kPrefix];
      std::fill(prefix, prefix + kPrefix, ' ');
      atype kind = notfound;
      if (line.placed) {
        PutHex4(prefix, line.addr);
        char* out = prefix + kBytesColumn;
        const int shown = std::min<int>(line.bytes, 4);
        for (int i = 0; i < shown; ++i) {
          out = PutHex2(out, getbyte(static_cast<std::uint16_t>(line.addr + i)));
          if (i + 1 < shown) ++out;
        }
        if (line.bytes > 4) *out = '+';
        kind = SearchArea(gAreas, line.addr);
        prefix[kKindColumn] = KindLetter(kind);
      }
      prefix[kSignColumn] = look == kCursor ? '>' : look == kMarked ? '|' : ' ';
      // The whole row in its area's colour (a comment's in its own): a
      // terminal is sent one change of colour a row at most, none between
      // rows of one area.
      short pair = kind == notfound ? 0 : PairOfKind(kind);
      if (line.kind == LineKind::comment) pair = kPairComment;
      const attr_t colour = has_colors() ? COLOR_PAIR(pair) : A_NORMAL;
      const attr_t cellLook = base | colour | (line.kind == LineKind::label ? A_BOLD : A_NORMAL);
      const std::size_t head = std::min<std::size_t>(width, kPrefix);
      for (std::size_t i = 0; i < head; ++i) cells[i] = static_cast<unsigned char>(prefix[i]) | cellLook;
      // The text, its tabs expanded, up to the end of the row.
      std::size_t column = 0;
      const std::size_t room = width > kPrefix ? width - kPrefix : 0;
      chtype* const body = cells + head;
      const std::string_view text = text_.Text(index);
      for (std::size_t i = 0; i < text.size() && column < room; ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u == '\t') {
          const std::size_t next = std::min(room, (column / kTabWidth + 1) * kTabWidth);
          for (; column < next; ++column) body[column] = ' ' | cellLook;
          continue;
        }
        // A control byte would control the terminal, and a byte above 7Fh
        // has no column of its own here: each is shown as '?', a C1
        // control in its UTF-8 form (C2h 80h-9Fh) as one.
        if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
          ++i;
        body[column++] = (u < 0x20 || u >= 0x7F ? '?' : u) | cellLook;
      }
      if (look == kCursor)
        for (; column < room; ++column) body[column] = ' ' | cellLook;
    }
    mvwaddchnstr(list_.get(), row, 0, cells, cols_);
  }

  std::string StatusText() const {
    std::string s;
    const std::optional<std::uint16_t> addr = Here();
    char piece[128];
    if (addr) {
      std::snprintf(piece, sizeof piece, " %04Xh", static_cast<unsigned>(*addr));
      s += piece;
      if (const area* a = LocalAreaAt(*addr)) {
        std::snprintf(piece, sizeof piece, "  %s %04Xh-%04Xh", gAreaTypes[a->areatype],
                      static_cast<unsigned>(a->start), static_cast<unsigned>(a->end));
        s += piece;
      }
      if (const std::string* name = NameOf(*addr)) {
        s += "  " + *name;
      } else if (text_.HasLabelLine(*addr)) {
        char label[kLabelNameSize];
        LabelName(*addr, label);
        s += std::string("  ") + label;
      }
    }
    if (const std::optional<AddressRange> range = MarkedRange()) {
      std::snprintf(piece, sizeof piece, "  marked %04Xh-%04Xh", static_cast<unsigned>(range->first),
                    static_cast<unsigned>(range->last));
      s += piece;
    }
    std::snprintf(piece, sizeof piece, "%.2f%% resolved ", static_cast<double>(ResolvedAreas()));
    const std::size_t room = static_cast<std::size_t>(std::max(cols_, 1));
    if (s.size() + 2 + std::strlen(piece) <= room) s.resize(room - std::strlen(piece), ' ');
    else s += "  ";
    return s + piece;
  }

  void DrawStatus() {
    WINDOW* w = status_.get();
    const std::string lines[kStatusLines] = {
        StatusText(),
        !message_.empty() ? " " + message_ : std::string(" ") + (cols_ >= 160 ? kKeysWide : kKeysNarrow)};
    for (int i = 0; i < kStatusLines; ++i) {
      if (prompting_ && i == 1) continue;
      if (lines[i] == shownStatus_[i]) continue;
      shownStatus_[i] = lines[i];
      wmove(w, i, 0);
      wattrset(w, i == 0 ? A_REVERSE : A_NORMAL);
      if (has_colors()) wattrset(w, i == 0 ? COLOR_PAIR(kPairStatus) : A_NORMAL);
      std::string shown = lines[i];
      if (i == 0) shown.resize(static_cast<std::size_t>(cols_), ' ');
      waddnstr(w, shown.c_str(), cols_);
      wattrset(w, A_NORMAL);
      if (getcury(w) == i && getcurx(w) < cols_) wclrtoeol(w);
    }
    wnoutrefresh(w);
  }

  void Draw() {
    const std::size_t rows = static_cast<std::size_t>(ListRows());
    if (cursor_ >= text_.size()) cursor_ = LastLine();
    if (top_ > LastLine()) top_ = LastLine();
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + rows) top_ = cursor_ - rows + 1;
    // Rows that stay on the screen are scrolled there, not drawn again.
    if (!redrawAll_ && top_ != shownTop_) {
      const long shift = static_cast<long>(top_) - static_cast<long>(shownTop_);
      if (shift > -static_cast<long>(rows) && shift < static_cast<long>(rows)) {
        scrollok(list_.get(), TRUE);
        wscrl(list_.get(), static_cast<int>(shift));
        scrollok(list_.get(), FALSE);
        std::vector<Shown> moved(rows);
        for (std::size_t r = 0; r < rows; ++r) {
          const long from = static_cast<long>(r) + shift;
          if (from >= 0 && from < static_cast<long>(rows)) moved[r] = shown_[static_cast<std::size_t>(from)];
        }
        shown_ = std::move(moved);
      } else {
        // A screen of other lines: written afresh after a clear, which
        // costs the terminal less than line by line changes (and ncurses
        // less work to find them).
        clearok(curscr, TRUE);
      }
    }
    redrawAll_ = false;
    shownTop_ = top_;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t index = top_ + r;
      Shown want{index, index == cursor_ ? kCursor : IsMarked(index) ? kMarked : kPlain};
      if (index >= text_.size()) want = Shown{ListingText::npos, kPlain};
      if (shown_[r] != want) {
        DrawRow(static_cast<int>(r), want.line, want.look);
        shown_[r] = want;
      }
    }
    wnoutrefresh(list_.get());
    DrawStatus();
    doupdate();
  }

  const ListingActions& actions_;
  ListingText text_;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;
  std::optional<std::uint16_t> exact_;  // the cursor's address inside its line, when sent there
  std::optional<Position> mark_;
  std::deque<std::uint16_t> history_;
  std::vector<std::uint8_t> search_;
  std::string message_;
  bool prompting_ = false;
  std::string prompt_;
  std::string typed_;

  Window list_;
  Window status_;
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Shown> shown_;
  std::vector<chtype> cells_;  // the row being drawn
  std::size_t shownTop_ = 0;
  bool redrawAll_ = true;
  std::string shownStatus_[kStatusLines];
};

}  // namespace

bool ListingCanRun() { return SessionOnTerminal(); }

void RunListing(const ListingActions& actions) {
  std::string failure;
  try {
    Terminal terminal;
    View view(actions);
    view.Run();
  } catch (const SignalArrived&) {
    throw;
  } catch (const EndOfInput&) {
    throw;
  } catch (const std::bad_alloc&) {
    // The step that ran short was taken back as it closed; when that failed
    // too, the analysis cannot be trusted, and the menu's own handling ends
    // the program.
    if (RollbackFailed()) throw;
    failure = "not enough memory";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) std::printf("The listing failed: %s.\n", failure.c_str());
}
