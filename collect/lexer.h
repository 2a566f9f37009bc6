// Inside the collect module: the collect file lexer, which splits the text
// of "collect" into tokens and turns number tokens into values.
//
// It reads the stream `collect` (collect/collect_internal.h) one character
// at a time with one character of push-back. The end of the file and the
// character 1Ah both end the text; from then on nothing more is read and
// every GetSym returns newline. Line breaks are white space, so CR LF and LF
// read alike.
#ifndef CORVANE_COLLECT_LEXER_H
#define CORVANE_COLLECT_LEXER_H

#include <cstdint>

// Token kinds. The values of space to constexpr_ are the positions of their
// characters in `separators`.
enum class symbols {
  space,       //  0
  strconq,     //  1
  dquote,      //  2
  squote,      //  3
  semicolon,   //  4
  comma,       //  5
  fullstop,    //  6
  lparen,      //  7
  lcurly,      //  8
  rcurly,      //  9
  rparen,      // 10
  plus,        // 11
  minus,       // 12
  multiply,    // 13
  divi,        // 14
  mod,         // 15
  power,       // 16
  assign,      // 17
  bin_and,     // 18
  bin_or,      // 19
  bin_xor,     // 20
  less,        // 21
  greater,     // 22
  log_not,     // 23
  constexpr_,  // 24
  newline,     // 25
  lessequal,   // 26
  greatequal,  // 27
  notequal,    // 28
  name,        // 29
  number,      // 30
  decmconst,   // 31
  hexconst,    // 32
  binconst,    // 33
  charconst,   // 34
  negated,     // 35
  nil          // 36
};

constexpr int kSeparatorCount = 25;
constexpr int kIdentSize = 255;  // 254 characters and a terminator

extern const char separators[kSeparatorCount + 1];
extern const symbols ssym[kSeparatorCount];

extern symbols sym;             // the kind of the token read last
extern char ident[kIdentSize];  // its text; empty after a separator

// Starts a new text: forgets the end of text and any pushed-back character.
// Call it each time `collect` has been opened.
void ResetLexer();

// The next character of the text, or EOF once the text has ended.
int ReadCollectChar();

symbols GetSym();

// The value of the current number token, or -1 when it is not a valid number.
// Also -1 for a word that was too long for ident, a "$" number of more than
// 8 digits and a decimal number above 2147483647.
std::int32_t GetConstant();

// Discards the rest of the line, its line feed included.
void Skipline();

#endif
