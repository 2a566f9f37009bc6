// The console's number replies: the spellings of a hexadecimal number that
// are accepted, the texts that are not numbers, and how a reply is taken off
// the input line by line.
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"

namespace {

struct Spelling {
  std::string text;
  std::optional<std::uint64_t> value;
};

const std::vector<Spelling> kSpellings = {
    {"C000", 0xC000},         {"c0bc", 0xC0BC},       {"$C000", 0xC000},     {"$c000", 0xC000},
    {"C000h", 0xC000},        {"C000H", 0xC000},      {"c000h", 0xC000},     {"0xC000", 0xC000},
    {"0XC000", 0xC000},       {"0x0", 0},             {"0", 0},              {"0h", 0},
    {"$0", 0},                {"FFFF", 0xFFFF},       {"$FFFF", 0xFFFF},     {"10000", 0x10000},
    {"  C000", 0xC000},       {"C000  ", 0xC000},     {"\t$C000\r", 0xC000}, {" 0xc000 \r", 0xC000},
    {"0bh", 0x0B},            {"0b", 0x0B},           {"bh", 0x0B},          {"h0", std::nullopt},
    {"FFFFFFFF", 0xFFFFFFFF}, {"100000000", 0x100000000}, {"$123456789ABCDEF", 0x100000000},
    {"00000000000000000001", 1},
    // Not numbers: an empty or lone prefix or suffix, two spellings at once,
    // characters that are not digits, signs, and more than one word.
    {"", std::nullopt},       {"   ", std::nullopt},  {"$", std::nullopt},   {"h", std::nullopt},
    {"0x", std::nullopt},     {"0xh", std::nullopt},  {"$C000h", std::nullopt}, {"0xC000h", std::nullopt},
    {"$0xC000", std::nullopt}, {"$$C000", std::nullopt}, {"C000hh", std::nullopt}, {"x10", std::nullopt},
    {"12zz", std::nullopt},   {"G00", std::nullopt},  {"-1", std::nullopt},  {"+C000", std::nullopt},
    {"C0 00", std::nullopt},  {"C000 junk", std::nullopt}, {"#C000", std::nullopt}, {"&C000", std::nullopt},
    {"C000.", std::nullopt},  {std::string("C0\0", 3), std::nullopt}, {"\x1b", std::nullopt},
};

TEST(HexNumber, AcceptsTheCommonSpellingsAndNothingElse) {
  for (const Spelling& s : kSpellings) {
    SCOPED_TRACE("'" + s.text + "'");
    EXPECT_EQ(HexNumber(s.text), s.value);
  }
}

// Feeds text to the console through a pipe and reads replies from it.
class ConsoleReplies : public ::testing::Test {
 protected:
  void Feed(const std::string& text) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds[1]);
    fd_ = fds[0];
    ConsoleSetInput(fd_);
  }
  void TearDown() override {
    ConsoleSetInput(0);
    if (fd_ >= 0) close(fd_);
  }
  int fd_ = -1;
};

// Each spelling as a whole line gives the same number as HexNumber does.
TEST_F(ConsoleReplies, EachLineIsOneReply) {
  std::string text;
  std::vector<std::optional<std::uint64_t>> want;
  for (const Spelling& s : kSpellings) {
    // Leading white space and blank lines belong to no reply; a line of
    // blanks alone would be skipped, so those are left out here.
    if (s.text.find_first_not_of(" \t\r") == std::string::npos) continue;
    text += s.text + "\n";
    want.push_back(s.value);
  }
  Feed(text + "K");
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReadHex(), want[i]);
  }
  EXPECT_EQ(GetKey(), 'K');
}

TEST_F(ConsoleReplies, BlankLinesBeforeAReplyAreSkippedAndItsLineIsConsumed) {
  Feed("\n\r\n  \n $C0BC \r\nC090h\r\nx\n0xFFFF");
  EXPECT_EQ(ReadHex(), 0xC0BCu);
  EXPECT_EQ(ReadHex(), 0xC090u);
  EXPECT_EQ(ReadHex(), std::nullopt);
  EXPECT_EQ(ReadHex(), 0xFFFFu);  // the input ends without a line break
  EXPECT_THROW(ReadHex(), EndOfInput);
}

// A reply longer than the longest one taken is refused whole, whatever
// the reader; the next reply is read as usual. One of exactly that length
// is taken.
TEST_F(ConsoleReplies, AnOverlongReplyIsRefusedWhole) {
  const std::string longest(kMaxReply, '0');
  Feed(longest + "1\nC000\n" + longest + "\n");
  EXPECT_THROW(ReadHex(), ReplyTooLong);
  EXPECT_EQ(ReadHex(), 0xC000u);
  EXPECT_EQ(ReadHex(), 0u);
  Feed("C000\n" + longest + "x\nnext\n" + longest + "\n");
  EXPECT_EQ(ReadHex(), 0xC000u);
  EXPECT_THROW(ReadLine(), ReplyTooLong);
  EXPECT_EQ(ReadLine(), "next");
  EXPECT_EQ(ReadLine(), longest);
  Feed(longest + "x\nword " + std::string(kMaxReply - 5, 'y') + "\nword " + std::string(kMaxReply - 4, 'y') +
       "\nlast\n");
  EXPECT_THROW(ReadWord(), ReplyTooLong);
  EXPECT_EQ(ReadWord(), "word");
  EXPECT_THROW(ReadWord(), ReplyTooLong);
  EXPECT_EQ(ReadWord(), "last");
}

}  // namespace
