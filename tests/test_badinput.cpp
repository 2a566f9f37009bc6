// End-to-end tests of the real program against bad input: random key and
// reply streams, code files of awkward sizes, awkward origins, replies that
// are not numbers, and input that ends anywhere. Every run must end by
// itself with the right exit status, and the program must write nothing but
// its own files, and only in its current directory.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kTimeout = 30;  // seconds; only a hang comes near it
const std::string kEsc = "\x1b";
const std::string kCode = "hello.bin";
const std::string kStart = kCode + "\nC000\n";  // the two start-up replies for the example
const std::string kBye = "Releasing allocated memory...\nKestrix ended.\n";
const std::string kMenu = std::string("\n0.00% resolved.\n") + kMenuText;
const std::string kNotHex = "Not a hexadecimal number.\n";

// What the collect reader says when a saved file does not restore cleanly.
const char* const kRestoreComplaints[] = {"Unexpected end of collect file.",
                                          "Area start not identified.",
                                          "Illegal Constant.",
                                          "Missing area end.",
                                          "Area end before area start.",
                                          "Missing area name.",
                                          "Area name not recognized.",
                                          "Missing ).",
                                          "Label reference address not identified.",
                                          "Data reference address not identified.",
                                          "No room",
                                          "Unknown parameter.",
                                          "not found.",
                                          "File name too long"};

std::string Printable(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// The program runs in outer/work. TMPDIR points at outer while the sandbox
// lives, so a temporary file made through the environment shows up there too;
// outer must never hold anything but work.
class Sandbox {
 public:
  Sandbox() : work_(outer_.file("work")) {
    std::filesystem::create_directory(work_);
    const char* old = std::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    if (old) oldTmpdir_ = old;
    setenv("TMPDIR", outer_.path().c_str(), 1);
  }
  ~Sandbox() {
    if (hadTmpdir_) {
      setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::string file(const std::string& name) const { return work_ + "/" + name; }
  void Own(const std::string& name, const std::string& bytes) {
    WriteFile(file(name), bytes);
    own_.insert(name);
  }
  void OwnExample() { Own(kCode, ReadFile(ExamplePath(kCode))); }  // the bundled code file
  RunResult Run(const std::string& input) const { return RunCorvane(work_, input, kTimeout); }

  // Nothing but the program's own files and the test's own files in the
  // working directory, nothing new beside it.
  ::testing::AssertionResult Clean() const {
    std::set<std::string> outer = Entries(outer_.path());
    if (outer != std::set<std::string>{"work"}) {
      std::string list;
      for (const auto& n : outer) list += " '" + n + "'";
      return ::testing::AssertionFailure() << "written beside the working directory:" << list;
    }
    for (const auto& n : Entries(work_)) {
      if (n == "out.asm" || n == "out.html" || n == "collect" || n == "log.txt" || own_.count(n)) continue;
      return ::testing::AssertionFailure() << "unexpected file in the working directory: '" << n << "'";
    }
    return ::testing::AssertionSuccess();
  }

 private:
  TempDir outer_;
  std::string work_;
  std::set<std::string> own_;
  bool hadTmpdir_ = false;
  std::string oldTmpdir_;
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Tail(const std::string& text, size_t n = 300) {
  return Printable(text.substr(text.size() - std::min(text.size(), n)));
}

// Exit status 0 with the normal shut-down, or the refusal status 255.
::testing::AssertionResult Ended(const RunResult& r, int status) {
  if (r.timedOut) return ::testing::AssertionFailure() << "no end within " << kTimeout << " s";
  if (r.status != status) {
    return ::testing::AssertionFailure()
           << "exit status " << r.status << ", expected " << status << "; output ends: " << Tail(r.out);
  }
  if (status == 0 && !EndsWith(r.out, kBye)) {
    return ::testing::AssertionFailure() << "no closing line; output ends: " << Tail(r.out);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RestoredCleanly(const RunResult& r) {
  for (const char* c : kRestoreComplaints) {
    if (r.out.find(c) != std::string::npos)
      return ::testing::AssertionFailure() << "restore says '" << c << "'";
  }
  return ::testing::AssertionSuccess();
}

// Every "n.nn% resolved." line shows a share from 0 to 100.
::testing::AssertionResult SharesInRange(const std::string& out) {
  const std::string tag = "% resolved.\n";
  for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
    size_t from = out.rfind('\n', at);
    std::string num = out.substr(from + 1, at - from - 1);
    // E)xplore's summary line ends in "; 97.12% resolved.".
    const size_t semicolon = num.rfind("; ");
    if (num.rfind("Explore: ", 0) == 0 && semicolon != std::string::npos) num = num.substr(semicolon + 2);
    char* end = nullptr;
    double v = std::strtod(num.c_str(), &end);
    if (num.empty() || *end != '\0' || !(v >= 0.0 && v <= 100.0)) {
      return ::testing::AssertionFailure() << "resolved line '" << Printable(num) << "'";
    }
  }
  return ::testing::AssertionSuccess();
}

std::string Hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

Bytes RandomBytes(size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<unsigned char>(rng() >> 24);
  return b;
}

// ------------------------------------------------------------ random streams

// A stream for the example at C000h: half of it commands with their
// sub-menu keys and replies (mostly addresses in and around the code, some
// far outside it, some not numbers at all), the rest loose keys, hex digits,
// line ends, ESC and junk bytes. Q is rare, so that most streams run to
// their end.
class StreamMaker {
 public:
  explicit StreamMaker(std::uint32_t seed) : rng_(seed) {}

  std::string Make() {
    size_t length = 100 + rng_() % 300;
    std::string s;
    while (s.size() < length) s += rng_() % 2 ? Command() : Noise();
    s.resize(length);
    return s;
  }

 private:
  char Pick(const std::string& from) { return from[rng_() % from.size()]; }

  std::string Reply() {
    static const char* const kOdd[] = {"C0DB",      "C0DC", "BFFF", "0",    "FFFF",   "10000",
                                       "c0bc",      "C090", "C097", "C0C0", "0xC003", "FFFFFFFF",
                                       "100000000", "xyz",  "-1",   "",     " C0D5",  "C0D6 junk",
                                       "$C0BC",     "C090h", "0XC097", " $c0c0 "};
    std::string r;
    switch (rng_() % 4) {
      case 0:
      case 1:
        r = Hex(0xC000 + rng_() % 0xDC);
        break;
      case 2:
        r = kOdd[rng_() % (sizeof kOdd / sizeof *kOdd)];
        break;
      default:
        for (unsigned n = 1 + rng_() % 12; n > 0; --n) r += Pick(kHexDigits);
    }
    return r + (rng_() % 4 ? "\n" : "\r\n");
  }

  // Keys for a sampler page or a memory view, mostly ending in ESC.
  std::string PageKeys() {
    std::string k;
    for (unsigned n = rng_() % 4; n > 0; --n) k += Pick("QAqax \n");
    return rng_() % 4 ? k + kEsc : k;
  }

  std::string Command() {
    const char key = Pick("SPAVMDFGCRspavmdfgcr");
    std::string c(1, key);
    switch (std::toupper(static_cast<unsigned char>(key))) {
      case 'P':
        c += Pick("PJApja?\x1B");
        c += rng_() % 3 ? "\n" : "";
        return c + Reply() + (rng_() % 2 ? Reply() : "");
      case 'D':
        c += Pick("PASpas?\x1B");
        c += rng_() % 3 ? "\n" : "";
        return c + Reply() + Reply();
      case 'S':
      case 'M':
        return c + "\n" + Reply() + PageKeys();
      case 'F': {
        static const char* const kPatterns[] = {"C3", "e7", "48656C6C6F", "C9", "00", "3E0", "zz", "FF"};
        return c + "\n" + kPatterns[rng_() % (sizeof kPatterns / sizeof *kPatterns)] + "\n" + Reply() +
               PageKeys() + PageKeys();
      }
      default:
        return c + (rng_() % 2 ? "\n" : "");
    }
  }

  std::string Noise() {
    static const std::string kJunk("\x00\xFF\x7F\x04\x1A\x80 \t-x#Z+\x1B\x1B\n\n\r", 19);
    unsigned r = rng_() % 100;
    if (r < 30) return std::string(1, Pick("SPAVMDFGCRspavmdfgcrPJAS"));
    if (r < 45) return std::string(1, Pick(kHexDigits));
    if (r < 99) return std::string(1, Pick(kJunk));
    return std::string(1, Pick("Qq"));
  }

  static const std::string kHexDigits;
  std::mt19937 rng_;
};

const std::string StreamMaker::kHexDigits = "0123456789ABCDEFabcdef";

TEST(BadInput, RandomKeyAndReplyStreams) {
  StreamMaker maker(20240607);
  for (int i = 0; i < 200; ++i) {
    const std::string stream = maker.Make();
    const bool withCollect = i % 2 == 1;  // half of them start from the bundled collect file
    SCOPED_TRACE("stream " + std::to_string(i) + (withCollect ? " with" : " without") +
                 " collect: " + Printable(stream));
    Sandbox box;
    box.OwnExample();
    if (withCollect) WriteFile(box.file("collect"), ReadFile(ExamplePath("hello.collect")));
    RunResult r = box.Run(withCollect ? stream : kStart + stream);
    ASSERT_TRUE(Ended(r, 0));
    EXPECT_TRUE(SharesInRange(r.out));
    ASSERT_TRUE(box.Clean());
    // A collect file saved by the stream restores without complaint, and
    // saving the restored analysis gives the same file back.
    if (r.out.find("Collect file created.\n") != std::string::npos) {
      std::string saved = ReadFile(box.file("collect"));
      RunResult again = box.Run("C\nQ\n");
      ASSERT_TRUE(Ended(again, 0));
      EXPECT_TRUE(RestoredCleanly(again)) << Printable(again.out);
      EXPECT_EQ(ReadFile(box.file("collect")), saved);
      ASSERT_TRUE(box.Clean());
    }
  }
}

// ------------------------------------------------------------ sizes and origins

struct StartCase {
  const char* name;
  size_t size;
  std::string origin;    // the replies to the origin prompt
  std::string messages;  // expected from the origin prompt to the code range line
};

// Every command once, over the whole code from org to end.
std::string Tour(std::uint32_t org, std::uint32_t end) {
  const std::string o = Hex(org), e = Hex(end);
  return "S\n" + o + "\nx" + kEsc +                          // two pages of the sampler
         "M\n" + o + "\nqa" + kEsc +                         // memory view, up and down
         "P\nP\n" + o + "\n" +                               //
         "P\nJ\n" + o + "\n" +                               //
         "P\nA\n" + o + "\n" + e + "\n" +                    //
         "D\nS\n" + e + "\n" + e + "\n" +                    //
         "D\nA\n" + o + "\n" + e + "\n" +                    //
         "D\nP\n" + o + "\n" + e + "\n" +                    //
         "F\n0123456789ABCDEF0123456789ABCD\n" + o + "\n" +  // 15 bytes that random code lacks
         "A\nV\nG\nC\n";
}

class CodeSizes : public ::testing::TestWithParam<StartCase> {};

// The start-up messages, then every command over the code as the program
// bounds it, then a second start that restores what was saved.
TEST_P(CodeSizes, EveryCommandRunsAndTheAnalysisRestores) {
  const StartCase& c = GetParam();
  Sandbox box;
  Bytes code = RandomBytes(c.size, static_cast<std::uint32_t>(c.size));
  box.Own("code.bin", std::string(code.begin(), code.end()));
  // The code range as the program reports it: "Code area to be parsed is Xh-Yh".
  const std::string range = "Code area to be parsed is ";
  size_t at = c.messages.find(range);
  ASSERT_NE(at, std::string::npos);
  std::uint32_t org =
      static_cast<std::uint32_t>(std::stoul(c.messages.substr(at + range.size()), nullptr, 16));
  std::uint32_t end =
      static_cast<std::uint32_t>(std::stoul(c.messages.substr(c.messages.find('-', at) + 1), nullptr, 16));

  RunResult first = box.Run("code.bin\n" + c.origin + Tour(org, end) + "Q\n");
  ASSERT_TRUE(Ended(first, 0));
  ASSERT_TRUE(box.Clean());
  const std::string head = "Enter filename of Z80 code: Origin of code (hex): ";
  at = first.out.find(head);
  ASSERT_NE(at, std::string::npos) << Printable(first.out.substr(0, 400));
  EXPECT_EQ(first.out.compare(at + head.size(), c.messages.size(), c.messages), 0)
      << Printable(first.out.substr(at + head.size(), c.messages.size() + 100));
  EXPECT_TRUE(SharesInRange(first.out));
  EXPECT_EQ(first.out.find(kNotHex), std::string::npos);
  EXPECT_NE(first.out.find("Collect file created.\n"), std::string::npos);
  EXPECT_FALSE(ReadFile(box.file("out.asm")).empty());
  const std::string saved = ReadFile(box.file("collect"));

  // The next start restores the analysis; saving it again gives the same
  // file (only references met once are not saved, so none are lost here).
  RunResult second = box.Run("A\nG\nC\nR\nQ\n");
  ASSERT_TRUE(Ended(second, 0));
  ASSERT_TRUE(box.Clean());
  EXPECT_TRUE(RestoredCleanly(second)) << Printable(second.out);
  EXPECT_TRUE(ReadFile(box.file("collect")) == saved);  // not EXPECT_EQ: no diff of 200 KB
  EXPECT_FALSE(ReadFile(box.file("out.asm")).empty());
  // The restored local areas still end where the code ends.
  char last[16];
  std::snprintf(last, sizeof last, "%04Xh [", static_cast<unsigned>(end));
  EXPECT_NE(second.out.find(last), std::string::npos) << Printable(second.out);
}

std::string Cut(const char* from, const char* used) {
  return std::string("Code file does not fit the address space from ") + from + "h; only its first " + used +
         "h bytes are used.\n";
}
const std::string kAgain = "Origin out of range: it must lie from 0000h to FFFFh.\nOrigin of code (hex): ";
const std::string kExtNone = "Extern areas: \n\n";

INSTANTIATE_TEST_SUITE_P(
    BadInput, CodeSizes,
    ::testing::Values(
        StartCase{"One0", 1, "0\n",
                  "Extern areas: \n0001h-FFFFh [void]\t\n\nCode area to be parsed is 0h-0h\n"},
        StartCase{"OneFFFF", 1, "FFFF\n",
                  "Extern areas: \n0000h-FFFEh [void]\t\n\nCode area to be parsed is FFFFh-FFFFh\n"},
        StartCase{"One10000", 1, "10000\n0\n",
                  kAgain + "Extern areas: \n0001h-FFFFh [void]\t\n\nCode area to be parsed is 0h-0h\n"},
        StartCase{"Full0", 0x10000, "0\n", kExtNone + "Code area to be parsed is 0h-FFFFh\n"},
        StartCase{"FullFFFF", 0x10000, "FFFF\n",
                  Cut("FFFF", "1") +
                      "Extern areas: \n0000h-FFFEh [void]\t\n\nCode area to be parsed is FFFFh-FFFFh\n"},
        StartCase{"Full10000", 0x10000, "10000\nFFFFFFFF\nFFFF\n",
                  kAgain + kAgain + Cut("FFFF", "1") +
                      "Extern areas: \n0000h-FFFEh [void]\t\n\nCode area to be parsed is FFFFh-FFFFh\n"},
        StartCase{"Over0", 70000, "0\n",
                  Cut("0000", "10000") + kExtNone + "Code area to be parsed is 0h-FFFFh\n"},
        StartCase{"OverFFFF", 70000, "FFFF\n",
                  Cut("FFFF", "1") +
                      "Extern areas: \n0000h-FFFEh [void]\t\n\nCode area to be parsed is FFFFh-FFFFh\n"},
        StartCase{"Over10000", 70000, "10000\n0\n",
                  kAgain + Cut("0000", "10000") + kExtNone + "Code area to be parsed is 0h-FFFFh\n"}),
    [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

// The refusals at start-up end with status 255 and write nothing.
TEST(BadInput, StartupRefusals) {
  struct Case {
    std::string file;  // the code file the test provides, if any
    size_t size;
    std::string input;
    int status;
    std::string message;  // what follows the file name prompt
  };
  const std::string name63(63, 'n');
  const Case cases[] = {
      {"code.bin", 0, "code.bin\n0\n", 255, "Code file is empty.\n"},
      {"code.bin", 0, "code.bin", 255, "Code file is empty.\n"},
      {"", 0, "nosuch.bin\n0\n", 255, "Code file not found.\n"},
      {"", 0, ".\n0\n", 255, "Code file is not a regular file.\n"},  // a directory
      {"", 0, std::string(4096, 'n') + "\n", 255, "File name too long: at most 4095 characters.\n"},
      {"", 0, std::string(5000, 'n'), 255,
       "Reply refused: it is longer than 4096 bytes, the longest reply taken.\n"},
      {name63, 1, name63 + "\n0\nQ\n", 0, "Origin of code (hex): Extern areas: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.input.substr(0, 80)));
    Sandbox box;
    if (!c.file.empty()) box.Own(c.file, std::string(c.size, '\0'));
    RunResult r = box.Run(c.input);
    EXPECT_TRUE(Ended(r, c.status));
    EXPECT_EQ(r.out.rfind("Corvane, 0.22\nEnter filename of Z80 code: " + c.message, 0), 0u)
        << Printable(r.out);
    EXPECT_TRUE(box.Clean());
  }
}

// ------------------------------------------------------------ replies that are not numbers

// The origin cannot be changed later: a reply that is not a number is
// refused and the prompt comes again, as often as it takes.
TEST(BadInput, OriginThatIsNotANumberIsAskedAgain) {
  const std::string ask = "Origin of code (hex): ";
  for (const std::string& reply :
       std::vector<std::string>{"xyz", "-", "\xFF", std::string("\0", 1), kEsc, "G00", "$", "0x", "h",
                                "C000hh", "$0xC000", "0xC000h", "12zz", "C0 00h"}) {
    SCOPED_TRACE(Printable(reply));
    Sandbox box;
    box.OwnExample();
    RunResult r = box.Run(kCode + "\n" + reply + "\n" + reply + "\nC000\nQ\n");
    EXPECT_TRUE(Ended(r, 0));
    EXPECT_NE(r.out.find(ask + kNotHex + ask + kNotHex + ask +
                         "Extern areas: \n0000h-BFFFh [void]\tC0DCh-FFFFh [void]\t\n\n"
                         "Code area to be parsed is C000h-C0DBh\n" +
                         kMenu + kBye),
              std::string::npos)
        << Printable(r.out);
    EXPECT_TRUE(box.Clean());
  }
}

// At every other numeric prompt such a reply is refused, nothing changes,
// its line is consumed and the menu comes back.
TEST(BadInput, RepliesThatAreNotNumbersAreRefused) {
  struct Case {
    const char* keys;  // up to the prompt
    const char* prompt;
  };
  const Case cases[] = {
      {"S\n", "\nEnter VQ address to evaluate (hex): "},
      {"P\nP\n", "\nEnter VQ parse address: "},
      {"P\nJ\n", "\nEnter address of JP vector table: "},
      {"P\nA\n", "Enter start address of lookup table: "},
      {"P\nA\nC090\n", "Enter end address of lookup table: "},
      {"D\nP\n", "\nEnter program area start: "},
      {"D\nP\nC000\n", "Enter program area end: "},
      {"D\nA\n", "\nEnter start address of data lookup table: "},
      {"D\nA\nC0BC\n", "Enter end address of data lookup table: "},
      {"D\nS\n", "\nEnter start address of DEFM string: "},
      {"D\nS\nC0C0\n", "Enter end address of DEFM string: "},
      {"F\nC3\n", "Search address: "},
  };
  for (const Case& c : cases) {
    for (const std::string& reply :
         std::vector<std::string>{"xyz", "-1", "\xFF", std::string("\0", 1), kEsc, "G0 C000", "$", "0x",
                                  "C000 C0FF", "$C000h"}) {
      SCOPED_TRACE(std::string(Printable(c.keys)) + " then " + Printable(reply));
      Sandbox box;
      box.OwnExample();
      RunResult r = box.Run(kStart + c.keys + reply + "\nQ\n");
      EXPECT_TRUE(Ended(r, 0));
      std::string tail = c.prompt + kNotHex + kMenu + kBye;
      EXPECT_TRUE(EndsWith(r.out, tail)) << Tail(r.out, tail.size() + 80);
      EXPECT_TRUE(box.Clean());
    }
  }
}

// The search pattern is not a number either: a word that is not an even run
// of hexadecimal digits is refused before the address is asked.
TEST(BadInput, SearchPatternsThatAreNotHexAreRefused) {
  for (const std::string& reply : std::vector<std::string>{"xyz1", "C3G0", "3E0", "-", "\xFF\xFF", kEsc + "0",
                                                           std::string(32, 'A'), std::string(5000, '0')}) {
    SCOPED_TRACE(Printable(reply.substr(0, 40)));
    Sandbox box;
    box.OwnExample();
    RunResult r = box.Run(kStart + "F\n" + reply + "\nQ\n");
    EXPECT_TRUE(Ended(r, 0));
    // A reply longer than any reply taken is refused as such.
    const std::string refusal = reply.size() > 4096
                                    ? "Reply refused: it is longer than 4096 bytes, the longest reply taken.\n"
                                    : "Illegal hex string!\n";
    std::string tail = "Input hex codes (joined):" + refusal + kMenu + kBye;
    EXPECT_TRUE(EndsWith(r.out, tail)) << Tail(r.out, tail.size() + 80);
    EXPECT_TRUE(box.Clean());
  }
}

// The memory view keeps its address from one M to the next: a reply that is
// not a number opens the view where the last one was.
TEST(BadInput, MemoryViewKeepsItsAddressOnAReplyThatIsNotANumber) {
  Sandbox box;
  box.OwnExample();
  RunResult r = box.Run(kStart + "M\nzz\n" + kEsc + "M\nC0C0\n" + kEsc + "M\n?\n" + kEsc + "Q\n");
  EXPECT_TRUE(Ended(r, 0));
  const std::string ask =
      "View Memory Address (hex): Press <ESC> to abort, <Q>, <A> to move one page up, down.\n\n\n";
  size_t first = r.out.find(ask);
  size_t second = r.out.find(ask, first + 1);
  size_t third = r.out.find(ask, second + 1);
  ASSERT_NE(third, std::string::npos) << Printable(r.out);
  EXPECT_EQ(r.out.compare(first + ask.size(), 5, "0000 "), 0);
  EXPECT_EQ(r.out.compare(second + ask.size(), 5, "C0C0 "), 0);
  EXPECT_EQ(r.out.compare(third + ask.size(), 5, "C0C0 "), 0);
  EXPECT_TRUE(box.Clean());
}

// ------------------------------------------------------------ input that ends anywhere

// The bundled session, extended by the commands it does not use (S, M, F,
// P with a program address, D with a program area, R), cut after every
// character: whatever prompt, sub-menu, page or reply the input ends in, the
// program shuts down as after Q. Only a file name cut short is refused. The
// same without the two start-up replies, when the analysis is restored from
// the bundled collect file.
TEST(BadInput, InputThatEndsAnywhere) {
  std::string session = ReadFile(ExamplePath("hello.session"));
  ASSERT_GE(session.size(), 2u);
  ASSERT_EQ(session.substr(session.size() - 2), "Q\n");
  session.resize(session.size() - 2);
  session += "S\nC000\nx" + kEsc + "M\nC0C0\nqa" + kEsc + "F\n48656C6C6F\nC000\n" + kEsc + kEsc +
             "P\nP\nC000\nD\nP\nC009\nC009\nR\nA\nQ\n";
  ASSERT_EQ(session.rfind(kStart, 0), 0u);
  for (bool withCollect : {false, true}) {
    const std::string full = withCollect ? session.substr(kStart.size()) : session;
    for (size_t n = 0; n <= full.size(); ++n) {
      const std::string input = full.substr(0, n);
      SCOPED_TRACE(std::string(withCollect ? "with collect, " : "") + "input: " + Printable(input));
      const std::string name = withCollect ? "" : input.substr(0, input.find('\n'));
      Sandbox box;
      box.OwnExample();
      if (withCollect) WriteFile(box.file("collect"), ReadFile(ExamplePath("hello.collect")));
      RunResult r = box.Run(input);
      ASSERT_TRUE(Ended(r, !name.empty() && name != kCode ? 255 : 0));
      ASSERT_TRUE(box.Clean());
    }
  }
}

}  // namespace
