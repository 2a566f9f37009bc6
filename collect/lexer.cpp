// The collect file lexer: characters of the collect stream, tokens, and
// the values of number tokens.
#include "collect/lexer.h"

#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "base/hexnumber.h"
#include "collect/collect_internal.h"

const char separators[kSeparatorCount + 1] = " &\"';,.({})+-*/%^=~|:<>!#";

const symbols ssym[kSeparatorCount] = {
    /*  0 ' ' */ symbols::space,
    /*  1 &   */ symbols::strconq,
    /*  2 "   */ symbols::dquote,
    /*  3 '   */ symbols::squote,
    /*  4 ;   */ symbols::semicolon,
    /*  5 ,   */ symbols::comma,
    /*  6 .   */ symbols::fullstop,
    /*  7 (   */ symbols::lparen,
    /*  8 {   */ symbols::lcurly,
    /*  9 }   */ symbols::rcurly,
    /* 10 )   */ symbols::rparen,
    /* 11 +   */ symbols::plus,
    /* 12 -   */ symbols::minus,
    /* 13 *   */ symbols::multiply,
    /* 14 /   */ symbols::divi,
    /* 15 %   */ symbols::mod,
    /* 16 ^   */ symbols::power,
    /* 17 =   */ symbols::assign,
    /* 18 ~   */ symbols::bin_and,
    /* 19 |   */ symbols::bin_or,
    /* 20 :   */ symbols::bin_xor,
    /* 21 <   */ symbols::less,
    /* 22 >   */ symbols::greater,
    /* 23 !   */ symbols::log_not,
    /* 24 #   */ symbols::constexpr_,
};

symbols sym = symbols::newline;
char ident[kIdentSize] = "";

namespace {

constexpr int kEndOfText = 0x1A;
constexpr int kIdentMax = kIdentSize - 1;
constexpr int kMaxHexDigits = 8;
constexpr int kMaxBinDigits = 8;
constexpr int kNoChar = -2;

bool textEnded = false;    // EOF or 1Ah has been met; nothing more is read
int pushedBack = kNoChar;  // the one character of push-back
bool identCut = false;     // the current word was longer than ident holds

// The stream is read a block at a time into a buffer of the lexer's own
// (the lexer is its only reader from ResetLexer on), so that a character
// costs a few instructions rather than a stream call.
unsigned char gBlock[4096];
std::size_t gBlockPos = 0;
std::size_t gBlockLen = 0;

int Refill() {
  if (textEnded || !collect) return EOF;
  gBlockPos = 0;
  gBlockLen = std::fread(gBlock, 1, sizeof gBlock, collect);
  if (gBlockLen == 0) {
    textEnded = true;
    return EOF;
  }
  return -3;  // read on
}

// ReadCollectChar, inline for the loops of the lexer, which read every
// character of the file through it.
inline int NextChar() {
  if (pushedBack != kNoChar) {
    int c = pushedBack;
    pushedBack = kNoChar;
    return c;
  }
  if (gBlockPos == gBlockLen && Refill() == EOF) return EOF;
  const int c = gBlock[gBlockPos++];
  if (c == kEndOfText) {
    textEnded = true;
    gBlockPos = gBlockLen = 0;
    return EOF;
  }
  return c;
}

void PushBack(int c) {
  if (c != EOF) pushedBack = c;
}

// Character classes of the 8-bit set; EOF and bytes from 80h up belong to none.
bool IsWhiteSpace(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool IsControl(int c) { return (c >= 0x00 && c <= 0x1F) || c == 0x7F; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
int ToUpper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The position of each character in separators, or -1, looked up rather
// than searched: the lexer asks for every character of the file. The
// terminator is no separator.
struct SeparatorTable {
  std::int8_t index[256];
  bool endsWord[256];
  char nameChar[256];      // what a name takes for the character, or 0
  SeparatorTable() {
    for (int c = 0; c < 256; ++c) {
      index[c] = -1;
      endsWord[c] = IsControl(c);
      nameChar[c] = IsLetter(c) || IsDigit(c) ? static_cast<char>(ToUpper(c)) : c == '_' ? '_' : '\0';
    }
    for (int i = 0; i < kSeparatorCount; ++i) {
      const unsigned char c = static_cast<unsigned char>(separators[i]);
      index[c] = static_cast<std::int8_t>(i);
      endsWord[c] = true;
    }
  }
};
const SeparatorTable kSeparatorIndex;

int SeparatorIndex(int c) { return c < 0 || c > 0xFF ? -1 : kSeparatorIndex.index[c]; }

bool EndsWord(int c) { return c >= 0 && c <= 0xFF && kSeparatorIndex.endsWord[c]; }

// Appends to ident while there is room; a longer word is cut and remembered
// as such, so that it is never taken for a number.
void Append(int& len, int c) {
  if (len < kIdentMax) {
    ident[len++] = static_cast<char>(c);
  } else {
    identCut = true;
  }
}

symbols KindOfFirst(int c) {
  if (c == '$') return symbols::hexconst;
  if (c == '@') return symbols::binconst;
  if (IsDigit(c)) return symbols::decmconst;
  if (IsLetter(c)) return symbols::name;
  return symbols::nil;
}

// A name takes letters, digits and underscores, in upper case. Any other
// character that does not end words (the end of text included) spoils it:
// it becomes nil and that character is consumed.
void ReadName(int& len) {
  for (;;) {
    int c = NextChar();
    if (c != EOF && EndsWord(c)) {
      PushBack(c);
      return;
    }
    const char n = c >= 0 && c <= 0xFF ? kSeparatorIndex.nameChar[c] : '\0';
    if (n) {
      Append(len, n);
    } else {
      sym = symbols::nil;
      return;
    }
  }
}

// Numbers and nil words take every character, unchanged, up to a control
// character, a separator or the end of text.
void ReadOtherWord(int& len) {
  for (;;) {
    int c = NextChar();
    if (c == EOF) return;
    if (EndsWord(c)) {
      PushBack(c);
      return;
    }
    Append(len, c);
  }
}

std::int32_t HexValue(const char* digits, int size) {
  const std::optional<std::uint64_t> value =
      ParseHex(std::string_view(digits, static_cast<std::size_t>(size)), kHexBare, kMaxHexDigits);
  return value ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*value)) : -1;
}

std::int32_t BinValue(const char* digits, int size) {
  if (size > kMaxBinDigits) return -1;
  std::int32_t value = 0;
  for (int i = 0; i < size; ++i) {
    if (digits[i] != '0' && digits[i] != '1') return -1;
    value = value << 1 | (digits[i] - '0');
  }
  return value;
}

std::int32_t DecValue(const char* digits, int size) {
  constexpr std::int64_t kMax = 0x7FFFFFFF;
  std::int64_t value = 0;
  for (int i = 0; i < size; ++i) {
    if (!IsDigit(static_cast<unsigned char>(digits[i]))) return -1;
    value = value * 10 + (digits[i] - '0');
    if (value > kMax) return -1;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

void ResetLexer() {
  textEnded = false;
  gBlockPos = gBlockLen = 0;
  pushedBack = kNoChar;
  identCut = false;
  ident[0] = '\0';
  sym = symbols::newline;
}

int ReadCollectChar() { return NextChar(); }

void Skipline() {
  int c;
  do {
    c = ReadCollectChar();
  } while (c != EOF && c != '\n');
}

symbols GetSym() {
  // A loop, not a call per comment line: a file of many comment lines must
  // not deepen the stack.
  for (;;) {
    ident[0] = '\0';
    identCut = false;
    int c;
    do {
      c = NextChar();
    } while (IsWhiteSpace(c));
    if (c == EOF) return sym = symbols::newline;

    int sep = SeparatorIndex(c);
    if (sep >= 0) {
      sym = ssym[sep];
      if (sym == symbols::semicolon) {
        Skipline();
        continue;
      }
      return sym;
    }

    int len = 0;
    Append(len, ToUpper(c));
    sym = KindOfFirst(c);
    if (sym == symbols::name) {
      ReadName(len);
    } else {
      ReadOtherWord(len);
    }
    ident[len] = '\0';
    return sym;
  }
}

std::int32_t GetConstant() {
  if (sym != symbols::hexconst && sym != symbols::binconst && sym != symbols::decmconst) return -1;
  if (identCut) return -1;
  int size = static_cast<int>(std::strlen(ident));
  switch (sym) {
    case symbols::hexconst:
      return size > 1 ? HexValue(ident + 1, size - 1) : -1;
    case symbols::binconst:
      return size > 1 ? BinValue(ident + 1, size - 1) : -1;
    default:
      return size > 0 ? DecValue(ident, size) : -1;
  }
}
