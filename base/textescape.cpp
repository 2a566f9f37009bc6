// The escape of text values in line-based files.
#include "base/textescape.h"

#include "base/base.h"

namespace {

constexpr char kEscape = '\\';

// Shared by both directions: EscapeText writes these bytes raw and UnescapeText refuses any other
// raw byte, so a change here changes which stored texts can still be read.
bool KeptAsItself(unsigned char c) {
  return c >= 0x20 && c <= 0x7E && c != '\\' && c != '{' && c != '}' && c != ';' && c != '"';
}

}  // namespace

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only the outermost blanks need the escape: " a b " becomes \20a b\20, with the inner blank
    // kept.
    const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == text.size());
    if (KeptAsItself(c) && !edgeBlank) {
      out += static_cast<char>(c);
    } else {
      out += kEscape;
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> UnescapeText(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(escaped[i]);
    if (c != kEscape) {
      if (!KeptAsItself(c)) return std::nullopt;
      out += static_cast<char>(c);
      continue;
    }
    // Both digits must lie inside the text: \7D at the very end passes with i + 2 equal to size -
    // 1, while \7 is refused.
    if (i + 2 >= escaped.size()) return std::nullopt;
    // Lower-case digits are accepted here too, although EscapeText writes upper case.
    const int high = HexDigitValue(escaped[i + 1]);
    const int low = HexDigitValue(escaped[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return out;
}

namespace {

// Meant for a byte that belongs to no well-formed UTF-8 character; inside one, 80h to 9Fh are
// ordinary continuation bytes.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

void PutDollarHex(std::string& out, unsigned char c) {
  out += '$';
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 0x0F];
}

}  // namespace

std::size_t Utf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  // Four lead bytes narrow this range: E0h and F0h to shut out overlong forms, EDh the surrogates,
  // F4h values above 10FFFFh. So E0h 80h 80h gives 0, because 80h is below A0h.
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0h and C1h could only start overlong forms of ASCII, so two-byte leads begin at C2h.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The sequence is measured before the control test, so E2h 82h ACh is copied whole while a
    // lone 82h comes out as $82.
    const std::size_t length = c >= 0x80 ? Utf8Length(text.substr(i)) : 0;
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control in its UTF-8 form.
      PutDollarHex(out, c);
      PutDollarHex(out, static_cast<unsigned char>(text[i + 1]));
    } else if (length > 0) {
      out.append(text.substr(i, length));
    } else if (IsControl(c)) {
      PutDollarHex(out, c);
    } else {
      out += static_cast<char>(c);
    }
    // A malformed sequence costs one byte only, so a good character right after a stray lead byte
    // is still recognised.
    i += length > 0 ? length : 1;
  }
  return out;
}
