// The escape of text values in line-based files.
#include "base/textescape.h"

#include "base/base.h"

namespace {

constexpr char kEscape = '\\';

bool KeptAsItself(unsigned char c) {
  return c >= 0x20 && c <= 0x7E && c != '\\' && c != '{' && c != '}' && c != ';' && c != '"';
}

}  // namespace

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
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
    if (i + 2 >= escaped.size()) return std::nullopt;
    const int high = HexDigitValue(escaped[i + 1]);
    const int low = HexDigitValue(escaped[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return out;
}
