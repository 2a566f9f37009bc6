// The escape of text values: every text comes back unchanged, and the
// escaped form holds nothing that ends a line, a section or a value.
#include <gtest/gtest.h>

#include <string>

#include "base/textescape.h"

namespace {

struct EscapeCase {
  std::string text;
  std::string escaped;
};

const EscapeCase kCases[] = {
    {"", ""},
    {"L_C000", "L_C000"},
    {"print a line", "print a line"},
    {" padded ", "\\20padded\\20"},
    {" ", "\\20"},
    {"}", "\\7D"},
    {"{x}", "\\7Bx\\7D"},
    {"a\\b", "a\\5Cb"},
    {"say \"hi\"; done", "say \\22hi\\22\\3B done"},
    {"line\r\nnext", "line\\0D\\0Anext"},
    {std::string("\x00\x1A\x7F\x80\xFF", 5), "\\00\\1A\\7F\\80\\FF"},
};

TEST(TextEscape, EscapesAndComesBack) {
  for (const EscapeCase& c : kCases) {
    EXPECT_EQ(EscapeText(c.text), c.escaped) << c.text;
    EXPECT_EQ(UnescapeText(c.escaped), c.text) << c.escaped;
  }
}

TEST(TextEscape, EveryByteComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& text : {all, " " + all + " ", std::string(300, '}')}) {
    const std::string escaped = EscapeText(text);
    for (char c : escaped) {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E && c != '{' && c != '}' && c != ';' && c != '"');
    }
    EXPECT_NE(escaped.front(), ' ');
    EXPECT_NE(escaped.back(), ' ');
    EXPECT_EQ(UnescapeText(escaped), text);
  }
}

TEST(TextEscape, RefusesWhatItNeverWrites) {
  for (const char* bad : {"\\", "\\7", "\\G0", "a\\x", "}", "{", ";", "\"", "tab\there"})
    EXPECT_EQ(UnescapeText(bad), std::nullopt) << bad;
  EXPECT_EQ(UnescapeText("\\7d"), "}");  // either case of digit
}

// What goes to a terminal: control bytes, C0, DEL and C1 (also in their
// UTF-8 form), are shown as "$" and two digits; other UTF-8 stays.
TEST(TerminalText, ShowsControlBytesAsTheirValues) {
  const EscapeCase cases[] = {
      {"plain text", "plain text"},
      {"\x9B" "31m", "$9B31m"},
      {"\xC2\x9B" "2J", "$C2$9B2J"},
      {"\x1B[2J", "$1B[2J"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
      {"\x80\x9F\x7F", "$80$9F$7F"},
      {"end\xC2", "end\xC2"},
      {"\xE2\x9B\x84 snow, cut \xE2\x9B", "\xE2\x9B\x84 snow, cut \xE2$9B"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"latin-1 \xE9\xA0", "latin-1 \xE9\xA0"},
      {std::string("a\0b", 3), "a$00b"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(TerminalText(c.text), c.escaped) << c.text;
}

}  // namespace
