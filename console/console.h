// Console layer: key reads, formatted replies, questions, the end of input
// and the signals that end or stop the program.
//
// Keys and replies come from one input buffer over standard input. On a
// terminal a key is read raw (no echo, no Enter) and the terminal is put back
// as it was right after; a key that sends an escape sequence (an arrow, Page
// Up, Alt plus a key) is read whole as one key. From a pipe or a file a key
// is the next character that is not CR or LF. A reply skips leading white
// space (blank lines too) and consumes the rest of its line: a number reply
// is that whole rest of the line, a word reply its first word. CR, LF and
// CR LF each end a line.
//
// When standard input ends, every read throws EndOfInput; main catches it
// and shuts down exactly as after Q.
//
// SIGHUP, SIGINT, SIGTERM and SIGQUIT are only recorded by their handler;
// every read (and CheckSignals) then throws SignalArrived, with the terminal
// already put back. A terminal that was closed is recorded as its SIGHUP
// as soon as a read finds it gone, for the signal itself may come later or
// never (while SIGHUP is ignored it is just the end of input). Ctrl-Z
// (SIGTSTP) stops the program from within the read that notices it, with
// the terminal as it was before the program started, and the read goes on,
// raw again where it was raw, once the program is continued.
#ifndef CORVANE_CONSOLE_CONSOLE_H
#define CORVANE_CONSOLE_CONSOLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct EndOfInput {};

// The longest reply taken at any prompt, in bytes, without its line end.
// A longer reply is refused whole, never cut: the read prints
// kReplyTooLong and throws ReplyTooLong, and the command it belongs to ends
// with nothing changed.
constexpr std::size_t kMaxReply = 4096;
constexpr char kReplyTooLong[] = "Reply refused: it is longer than 4096 bytes, the longest reply taken.\n";
struct ReplyTooLong {};

struct SignalArrived {
  int signo;
};

// Installs the handlers described above and ignores SIGPIPE, so that output
// to a closed pipe is a write error. Handlers interrupt blocked reads.
void InstallSignalHandlers();

// Throws SignalArrived when a signal that ends the program was recorded.
void CheckSignals();

// Ends the process as the signal would have: its default action, or exit
// status 128 plus its number when that action does not end it.
[[noreturn]] void EndBySignal(int signo);

// One key, unconverted. ESC is 27. On a terminal, keys sending escape
// sequences are skipped: the read goes on to the next key.
int GetKey();

// Movement keys of a terminal, as GetMoveKey gives them.
constexpr int kKeyUp = 0x101;
constexpr int kKeyDown = 0x102;
constexpr int kKeyPageUp = 0x103;
constexpr int kKeyPageDown = 0x104;

// As GetKey, but on a terminal the Up and Down arrows and Page Up and Page
// Down come back as the codes above.
int GetMoveKey();

// For a full-screen view that reads the terminal itself: waits at most
// timeoutMs (for ever when negative) until the input has a byte, seeing to
// the signals as every read does (SignalArrived for one that ends the
// program; Ctrl-Z stops it, see SetStopHooks). False when the time ran out,
// the program went on after a stop, or another signal (a change of the
// window size) ended the wait.
bool WaitForInput(int timeoutMs);

// Functions called when Ctrl-Z stops the program: leave before it stops,
// back once it goes on; null for none. A view that holds the terminal in a
// mode of its own gives it back in leave and takes it again in back.
void SetStopHooks(void (*leave)(), void (*back)());

// For such a view, whose read of the input gave nothing: the input is at
// its end. A terminal that was closed is recorded as its SIGHUP (and
// SignalArrived thrown) as every read does; otherwise EndOfInput.
[[noreturn]] void InputEnded();

// True when keys are read from a terminal.
bool InputIsTerminal();
// True when keys are read from a terminal and the output goes to one: the
// session is a user's at the terminal, and may page or take the screen.
bool SessionOnTerminal();

// On a terminal: prints the question, reads one key and ends the line;
// true only for Y or y; Ctrl-D, like any other key, is a no. Keys typed
// before the question are dropped. When the terminal gives no more input
// at all (it was closed) there is no answer: EndOfInput is thrown.
bool AskYes(const char* question);

// A hexadecimal number as people write it: digits 0-9, a-f, A-F, bare
// (C000) or in one of the common spellings $C000, C000h, C000H, 0xC000,
// 0XC000, with blanks (white space) around it. nullopt for any other text.
// Values too large for 32 bits are returned as 0x100000000 so that callers
// can tell them from every real address.
std::optional<std::uint64_t> HexNumber(std::string_view text);

// A hexadecimal reply: the rest of the line after any leading white space
// (blank lines included), read as HexNumber reads it. nullopt when it is
// not one number. Throws ReplyTooLong for a line longer than kMaxReply.
std::optional<std::uint64_t> ReadHex();

// One word ("%s"): the characters up to the first white space; the rest
// of the line is consumed. Throws ReplyTooLong when the line is longer than
// kMaxReply.
std::string ReadWord();

// The next line as it was typed, without its line end (CR LF or LF); an
// empty line gives an empty text. Unlike the other replies it skips nothing
// before it: it is the reply to a prompt that follows another reply, which
// has consumed its own line. Throws ReplyTooLong for a line longer than
// kMaxReply.
std::string ReadLine();

// Lets tests feed the console from a file descriptor other than stdin.
void ConsoleSetInput(int fd);

#endif
