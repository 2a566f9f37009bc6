// The output formatter must give exactly what snprintf gives for every form
// the program uses.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "base/textformat.h"

namespace {

// Compares the returned length as well as the text, with equal buffer sizes on both sides.
template <typename... Args>
void ExpectSame(const char* format, Args... args) {
  char ours[64], theirs[64];
  int a = FormatText(ours, sizeof ours, format, args...);
  int b = std::snprintf(theirs, sizeof theirs, format, args...);
  EXPECT_EQ(a, b) << format;
  EXPECT_STREQ(ours, theirs) << format;
}

TEST(TextFormat, MatchesTheCLibrary) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    unsigned w = rng() & 0xFFFF;
    // Shifts 0..255 to -128..127, so both signs and zero can come up.
    int d = static_cast<int>(rng() % 256) - 128;
    ExpectSame("L_%04X", w);
    ExpectSame("$%02X", w & 0xFF);
    ExpectSame("%+d", d);
    ExpectSame("%d", d);
    ExpectSame("(IX%s),$%02X", d < 0 ? "-5" : "+5", w & 0xFF);
    ExpectSame("%-7s|%5d|%-3u|%x|%c|%%", "LD", d, w, w, 'A' + int(w % 26));
    ExpectSame("%05d", d);
    ExpectSame("\r\nXREF L_%04X", w);
  }
  // Spelled as a subtraction because 2147483648 does not fit an int; this value has no positive
  // int counterpart.
  ExpectSame("%d", -2147483647 - 1);
  ExpectSame("no conversion at all");
}

TEST(TextFormat, TruncatesLikeSnprintf) {
  char small[5];
  // Returns the untruncated length, 6 for "L_C000", while the five bytes hold "L_C0" and the
  // terminator.
  EXPECT_EQ(FormatText(small, sizeof small, "L_%04X", 0xC000u), 6);
  EXPECT_STREQ(small, "L_C0");
  EXPECT_EQ(FormatText(nullptr, 0, "%s", "abc"), 3);
}

TEST(TextFormat, HandsOtherConversionsToTheCLibrary) {
  char out[32];
  // "12.50" is already wider than 3, so no padding appears.
  FormatText(out, sizeof out, "%-3.2f%%", 12.5);
  EXPECT_STREQ(out, "12.50%");
}

}  // namespace
