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

}  // namespace
