// Console layer: key reads, formatted replies and the end of input.
//
// Keys and replies come from one input buffer over standard input. On a
// terminal a key is read raw (no echo, no Enter) and the terminal is put back
// as it was right after; from a pipe or a file a key is the next character
// that is not CR or LF. A formatted reply skips leading white space, reads
// its token and then consumes the rest of its line, line break included.
//
// When standard input ends, every read throws EndOfInput; main catches it
// and shuts down exactly as after Q.
#ifndef CORVANE_CONSOLE_CONSOLE_H
#define CORVANE_CONSOLE_CONSOLE_H

#include <cstdint>
#include <optional>
#include <string>

struct EndOfInput {};

// One key, unconverted. ESC is 27.
int GetKey();

// A hexadecimal reply ("%lx"/"%hx"): digits 0-9, a-f, A-F, with an optional
// 0x prefix. Returns nullopt when the reply does not begin with a hex digit.
// Values too large for 32 bits are returned as 0x100000000 so that callers
// can tell them from every real address.
std::optional<std::uint64_t> ReadHex();

// One word ("%s"): the characters up to the first white space.
std::string ReadWord();

// Lets tests feed the console from a file descriptor other than stdin.
void ConsoleSetInput(int fd);

#endif
