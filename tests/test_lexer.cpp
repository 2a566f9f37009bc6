// The collect file lexer: token kinds, texts and values, read from a stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "collect/collect_internal.h"
#include "collect/lexer.h"

namespace {

// The defaults are what a separator must show, an empty ident and no constant, so such a token is
// written with its kind alone.
struct Tok {
  symbols kind;
  std::string text = "";
  std::int32_t value = -1;  // what GetConstant gives for it
};

// The text is a std::string and not a char pointer because some cases hold zero bytes, which only
// an explicit length carries through.
struct LexCase {
  const char* title;
  std::string text;
  std::vector<Tok> tokens;  // then the end of text, twice
};

using S = symbols;

// Opens the text as the collect stream.
class LexerTest : public testing::Test {
 protected:
  // std::tmpfile opens in binary mode, so CR LF pairs and 1Ah reach the lexer as written. The
  // rewind is needed between writing and reading the same stream, and the reset starts each text
  // afresh, as one test opens many.
  void Open(const std::string& text) {
    collect = std::tmpfile();
    ASSERT_NE(collect, nullptr);
    std::fwrite(text.data(), 1, text.size(), collect);
    std::rewind(collect);
    ResetLexer();
  }
  // Runs twice after the table test, once by hand and once by the framework; the null left in
  // collect makes the second run do nothing. Closing the stream also deletes the temporary file.
  void TearDown() override {
    if (collect) std::fclose(collect);
    collect = nullptr;
  }
};

// These strings must stay above kCases, which copies them while it is initialized in order of
// definition.
const std::string kLongName(300, 'a');
const std::string kCutName(254, 'A');
const std::string kFitNumber = std::string(253, '0') + "5";  // 254 characters
// 300 characters. The cut to 254 drops the final 5 and leaves only zeros, which must give -1 and
// not 0.
const std::string kLongNumber = std::string(299, '0') + "5";

// A value of -1 means no number. Digits are counted with leading zeros, so $000000001 fails with
// nine although its value is 1. A name needs a character after it: "abc" at the end of text is
// nil, while "$01" there is still a hexconst. A hex escape swallows every hex digit behind it, so
// the character after one must not be 0-9 or a-f, or the literal has to be split.
const std::vector<LexCase> kCases = {
    {"comment then brace", "; File:\r\n{", {{S::lcurly}}},
    {"comment last", "{\n; the end", {{S::lcurly}}},
    {"comment lines in a row", ";a\n;b\r\n  ;c\n}", {{S::rcurly}}},
    {"comment at end of text", ";", {}},
    {"white space only", " \t\r\n\v\f", {}},
    {"empty text", "", {}},
    {"hex mixed case", "$C0fF", {{S::hexconst, "$C0fF", 0xC0FF}}},
    {"hex lower case", "$abc ", {{S::hexconst, "$abc", 0xABC}}},
    {"lone dollar", "$", {{S::hexconst, "$", -1}}},
    {"bad hex digit", "$12G4", {{S::hexconst, "$12G4", -1}}},
    {"hex eight digits", "$7FFFFFFF", {{S::hexconst, "$7FFFFFFF", 0x7FFFFFFF}}},
    {"hex nine digits", "$100000000", {{S::hexconst, "$100000000", -1}}},
    {"hex nine digits leading zero", "$000000001", {{S::hexconst, "$000000001", -1}}},
    {"binary", "@101", {{S::binconst, "@101", 5}}},
    {"binary eight digits", "@11111111", {{S::binconst, "@11111111", 255}}},
    {"binary nine digits", "@111111111", {{S::binconst, "@111111111", -1}}},
    {"lone at", "@", {{S::binconst, "@", -1}}},
    {"bad binary digit", "@102", {{S::binconst, "@102", -1}}},
    {"decimal", "49152", {{S::decmconst, "49152", 49152}}},
    {"decimal with letters", "12ab", {{S::decmconst, "12ab", -1}}},
    {"hex suffix is no number", "12h", {{S::decmconst, "12h", -1}}},
    {"decimal largest", "2147483647", {{S::decmconst, "2147483647", 2147483647}}},
    {"decimal too large", "2147483648", {{S::decmconst, "2147483648", -1}}},
    {"decimal far too large", "99999999999999999999", {{S::decmconst, "99999999999999999999", -1}}},
    {"number then separator",
     "$C000,12-3)",
     {{S::hexconst, "$C000", 0xC000},
      {S::comma},
      {S::decmconst, "12", 12},
      {S::minus},
      {S::decmconst, "3", 3},
      {S::rparen}}},
    {"name then paren", "program)", {{S::name, "PROGRAM"}, {S::rparen}}},
    {"name with underscore", "Pro_Gram ", {{S::name, "PRO_GRAM"}}},
    {"name with digits", "ab12 ", {{S::name, "AB12"}}},
    {"minus splits names", "pro-gram ", {{S::name, "PRO"}, {S::minus}, {S::name, "GRAM"}}},
    {"question mark spoils a name", "a?b ", {{S::nil, "A"}, {S::name, "B"}}},
    {"underscore first", "_x ", {{S::nil, "_x"}}},
    {"name last in text", "abc", {{S::nil, "ABC"}}},
    {"name before 1Ah", "abc\x1A", {{S::nil, "ABC"}}},
    {"number last in text", "$01", {{S::hexconst, "$01", 1}}},
    {"name ended by a control character", "ab\x01 ", {{S::name, "AB"}, {S::nil, "\x01"}}},
    {"high byte first", "\x80x ", {{S::nil, "\x80x"}}},
    {"high byte in a name", "a\xE4z ", {{S::nil, "A"}, {S::name, "Z"}}},
    {"zero byte first", std::string("\0ab ", 4), {{S::nil, ""}}},
    {"zero byte ends a name", std::string("ab\0", 3), {{S::name, "AB"}, {S::nil, ""}}},
    {"zero byte ends a number",
     std::string("$12\0", 4),
     {{S::hexconst, "$12", 0x12}, {S::nil, ""}}},
    {"every separator",
     "&\"',.({})+-*/%^=~|:<>!#",
     {{S::strconq}, {S::dquote}, {S::squote},  {S::comma},   {S::fullstop},  {S::lparen},
      {S::lcurly},  {S::rcurly}, {S::rparen},  {S::plus},    {S::minus},     {S::multiply},
      {S::divi},    {S::mod},    {S::power},   {S::assign},  {S::bin_and},   {S::bin_or},
      {S::bin_xor}, {S::less},   {S::greater}, {S::log_not}, {S::constexpr_}}},
    {"1Ah ends the text", "{\x1A}", {{S::lcurly}}},
    {"1Ah inside a comment", ";a\x1A\n}", {}},
    {"1Ah ends a number", "$12\x1A$34", {{S::hexconst, "$12", 0x12}}},
    {"CR LF and LF",
     "$01\r\n$02\n$03\r\n",
     {{S::hexconst, "$01", 1}, {S::hexconst, "$02", 2}, {S::hexconst, "$03", 3}}},
    {"long name is cut", kLongName + " ", {{S::name, kCutName}}},
    {"long name then token", kLongName + "}", {{S::name, kCutName}, {S::rcurly}}},
    {"number that fits", kFitNumber + " ", {{S::decmconst, kFitNumber, 5}}},
    {"cut number is no number",
     kLongNumber + " ",
     {{S::decmconst, kLongNumber.substr(0, 254), -1}}},
};

TEST_F(LexerTest, TokensTextsAndValues) {
  for (const LexCase& c : kCases) {
    SCOPED_TRACE(c.title);
    Open(c.text);
    for (const Tok& t : c.tokens) {
      EXPECT_EQ(static_cast<int>(GetSym()), static_cast<int>(t.kind));
      EXPECT_EQ(static_cast<int>(sym), static_cast<int>(t.kind));
      EXPECT_EQ(std::string(ident), t.text);
      // Asked after each token, names and separators too, where it must give -1 and not the value
      // of an earlier number.
      EXPECT_EQ(GetConstant(), t.value);
    }
    // The end of text must repeat: a further GetSym gives newline again, with ident emptied.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(static_cast<int>(GetSym()), static_cast<int>(S::newline));
      EXPECT_STREQ(ident, "");
      EXPECT_EQ(GetConstant(), -1);
    }
    // Closes this case's stream before the next Open overwrites collect.
    TearDown();
  }
}

TEST_F(LexerTest, SeparatorTableMatchesTokenValues) {
  // Fatal on mismatch, since the loop below relies on a character's index being its token value:
  // '#' stands at index 24, the value of constexpr_.
  ASSERT_EQ(std::string(separators), " &\"';,.({})+-*/%^=~|:<>!#");
  for (int i = 0; i < kSeparatorCount; ++i) EXPECT_EQ(static_cast<int>(ssym[i]), i);
  EXPECT_EQ(static_cast<int>(S::constexpr_), 24);
  EXPECT_EQ(static_cast<int>(S::newline), 25);
  EXPECT_EQ(static_cast<int>(S::name), 29);
  EXPECT_EQ(static_cast<int>(S::hexconst), 32);
  EXPECT_EQ(static_cast<int>(S::nil), 36);
}

TEST_F(LexerTest, SkiplineDiscardsTheRestOfTheLine) {
  Open("abc def\r\n$12 ; x\n");
  EXPECT_EQ(GetSym(), S::name);
  // GetSym took only "abc", so this drops "def" and the line end, and the next token is $12.
  Skipline();
  EXPECT_EQ(GetSym(), S::hexconst);
  Skipline();
  Skipline();  // at the end of text: returns at once
  EXPECT_EQ(GetSym(), S::newline);
}

// GetSym must read '(' to see that the name has ended, then give it back. The direct reads prove
// that it is neither lost nor doubled.
TEST_F(LexerTest, PushedBackCharacterIsReadOnce) {
  Open("ab(c");
  EXPECT_EQ(GetSym(), S::name);
  EXPECT_EQ(ReadCollectChar(), '(');
  EXPECT_EQ(ReadCollectChar(), 'c');
  EXPECT_EQ(ReadCollectChar(), EOF);
  EXPECT_EQ(ReadCollectChar(), EOF);
}

// A single GetSym call passes all 200000 comments here. Skipping each by a nested call would take
// a stack frame per line.
TEST_F(LexerTest, ManyCommentLinesDoNotDeepenTheStack) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += ";\n";
  Open(text + "{");
  EXPECT_EQ(GetSym(), S::lcurly);
}

}  // namespace
