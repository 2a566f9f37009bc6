// The listing to work in: the whole source as G writes it, one line of
// out.asm a line of the screen behind its address, its bytes and the kind
// of its area, scrolled and acted on in place on a terminal.
//
// Its lines are the source writer's own (GenerateSource), so the view shows
// exactly what out.asm will hold. The actions that change the analysis are
// not the view's: the caller hands them in (ListingActions), so that every
// change goes through the menu's own operations, checks and messages.
//
// ListingText is the view's model and has no terminal: the lines, the index
// from an address to its line, the operand an address line names, the search
// and the natural ranges of the define keys. RunListing is the screen.
#ifndef CORVANE_LISTING_LISTING_H
#define CORVANE_LISTING_LISTING_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "genasm/genasm.h"

// One line of the source.
struct ListingLine {
  std::uint32_t offset = 0;  // where its text begins in the source
  std::uint32_t length = 0;  // its text, without the line end
  std::uint16_t addr = 0;    // meaningful when placed
  std::uint16_t bytes = 0;   // code bytes written by this line (0 for labels, comments)
  LineKind kind = LineKind::other;
  bool placed = false;  // the line belongs to an address (a blank line never does)
};

// An inclusive range of addresses.
struct AddressRange {
  std::uint16_t first;
  std::uint16_t last;
};

class ListingText {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Generates the source of the current analysis and splits it into lines,
  // with the index from address to line. Called again after every command
  // that changes the analysis.
  void Build();

  std::size_t size() const { return lines_.size(); }
  const ListingLine& line(std::size_t i) const { return lines_[i]; }
  std::string_view Text(std::size_t i) const {
    return {source_.c_str() + lines_[i].offset, lines_[i].length};
  }

  // The first line of addr (its comment or label line when it has one), or
  // of the line whose bytes hold addr; npos for an address outside the
  // listed code.
  std::size_t LineOf(std::uint16_t addr) const;
  // From line i of addr on, past the lines of its comment and its label:
  // the line of addr that writes its bytes, or the last of them.
  std::size_t PastLabels(std::size_t i, std::uint16_t addr) const;
  // The address of line i, or, for a line without one, of the next line
  // that has one (npos-free: nullopt past the last).
  std::optional<std::uint16_t> AddressAt(std::size_t i) const;
  // The last address that line i covers: its address when it writes no bytes.
  std::uint16_t LastAddressOf(std::size_t i) const;

  // The address in the code that the operand of line i names: a label
  // name, a given name or a hexadecimal address ($C0D6) inside the code;
  // the last one when the line has several. Comments do not count.
  std::optional<std::uint16_t> OperandTarget(std::size_t i) const;

  // Whether a label line stands at addr.
  bool HasLabelLine(std::uint16_t addr) const;
  // The first address after addr where a label line stands; nullopt when
  // none does.
  std::optional<std::uint16_t> NextLabelAfter(std::uint16_t addr) const;

 private:
  SourceText source_;
  std::vector<ListingLine> lines_;
  // For every address from the origin, its line; npos outside the code.
  std::vector<std::uint32_t> index_;
  std::vector<std::uint16_t> labels_;  // addresses with a label line, ascending
};

// The bytes a search looks for: hexadecimal bytes (C3 10 C0, C310C0, $C3
// $10) or a text in double quotes ("Hello"). nullopt for anything else.
std::optional<std::vector<std::uint8_t>> SearchPattern(std::string_view typed);

// The first match of pattern in the code after from, going on from the
// start of the code after its end; nullopt when there is none.
// wrapped tells whether the match lies at or before from.
std::optional<std::uint16_t> FindPattern(const std::vector<std::uint8_t>& pattern, std::uint16_t from,
                                         bool& wrapped);

// The range that the define key (p, a, s, d, v) takes at addr without a
// mark: a string up to and including its zero byte, an address table up to
// the next label, program code, data or void up to the next label or the
// end of the area. nullopt outside the code.
std::optional<AddressRange> NaturalRange(const ListingText& text, int key, std::uint16_t addr);

// What the view asks of the caller: each action runs the menu's operation
// and gives back the last line it wrote on the console that is not blank
// (its message), which the status line shows. An empty action is not
// available.
struct ListingActions {
  std::function<std::string(std::uint16_t)> parseFrom;                           // P P
  std::function<std::string(AddressRange)> parseTable;                           // P A
  std::function<std::string(int key, AddressRange)> define;                      // D
  std::function<std::string(std::uint16_t, const std::string&)> name;            // N
  std::function<std::string(std::uint16_t, const std::string&)> comment;         // ;
  std::function<std::string()> undo;                                             // U
  std::function<std::string()> explore;                                          // E
};

// True when the listing can be shown: keys and screen are a terminal.
bool ListingCanRun();

// The view, until q or Esc. The terminal is given back as it was however
// the view ends: SignalArrived and EndOfInput pass through (a signal or a
// closed terminal), and any other failure of the view is reported on the
// console after the terminal is back.
void RunListing(const ListingActions& actions);

#endif
