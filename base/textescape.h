// Text values written into line-based files: an escape that lets any text,
// whatever bytes it holds, stand on one line and come back unchanged.
//
// The escaped form keeps the printable characters 20h to 7Eh as they are,
// except the backslash, both braces, the semicolon and the double quote;
// those, every other byte, and a blank that begins or ends the text are
// written as a backslash and two upper-case hexadecimal digits ("}" becomes
// \7D, a line feed \0A). So an escaped text holds no brace, no comment, no
// quote and no line break, and trimming the blanks around it loses nothing.
#ifndef CORVANE_BASE_TEXTESCAPE_H
#define CORVANE_BASE_TEXTESCAPE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

std::string EscapeText(std::string_view text);
// The text that EscapeText gave escaped; nullopt when escaped holds a
// backslash without two hexadecimal digits after it, or a character that
// EscapeText never writes as itself (a brace, a semicolon, a quote, a
// control byte).
std::optional<std::string> UnescapeText(std::string_view escaped);

// A text as it may go to a terminal: bytes that a terminal would take as
// control (00h-1Fh, 7Fh, the C1 controls 80h-9Fh, and C1 controls in their
// UTF-8 form C2h 80h-9Fh) are shown as "$" and two upper-case hexadecimal
// digits, as the string bytes of code are shown ("$9B", "$C2$9B"); every
// other byte, UTF-8 characters included, stays as it is. Texts kept in
// files (collect, out.asm) are never passed through it.
std::string TerminalText(std::string_view text);

// The length of the well-formed UTF-8 character at the start of text, or 0
// when none starts there (a lone byte of 80h or above, a cut sequence).
std::size_t Utf8Length(std::string_view text);

#endif
