// The listing shows every run of code that P followed: over random images
// and random entry points, every branch written in a program area targets a
// code label that P followed, every run start that P shows begins a line of
// the listing, and out.asm assembles to the code's bytes. Also the pieces
// themselves: a run entered inside an instruction of another, a run that
// ends at an unknown instruction joined with the run behind it, the bytes a
// run hides, the cross-references, undo and the collect file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "main/commands.h"
#include "refs/refs.h"
#include "roundtrip/analysis.h"
#include "roundtrip/translate.h"
#include "runs/runs.h"
#include "xref/xref.h"

namespace {

// Follows each entry as P does, one after the other; returns the runs P
// showed, as their starts.
std::vector<std::uint16_t> Follow(const std::vector<std::uint16_t>& entries) {
  testing::internal::CaptureStdout();
  for (std::uint16_t entry : entries) {
    PushItem(entry, &gParseAddress);
    StoreAddrRef(entry);
    VQpass1();
  }
  const std::string said = testing::internal::GetCapturedStdout();
  std::vector<std::uint16_t> starts;
  static const std::regex kRun(R"(\[([0-9A-F]{4})h-[0-9A-F]{4}h\])");
  for (auto it = std::sregex_iterator(said.begin(), said.end(), kRun); it != std::sregex_iterator(); ++it)
    starts.push_back(static_cast<std::uint16_t>(std::stoul((*it)[1].str(), nullptr, 16)));
  return starts;
}

// The text of the line that begins at offset, without its line end.
std::string LineAt(const SourceText& src, std::uint32_t offset) {
  const std::string_view text = src.text();
  const std::size_t end = text.find("\r\n", offset);
  return std::string(text.substr(offset, end - offset));
}

// The branch target an instruction line names: the L_ name of JP, JR,
// CALL and DJNZ (conditional or not); -1 for a line that is no such branch
// or branches through a register. A branch written with a number instead
// of a name is a target P never recorded: -2.
std::int32_t BranchTarget(const std::string& line) {
  static const std::regex kBranch(R"(^\t+(JP|JR|CALL|DJNZ) +(?:[A-Z]+,)?(\S+)$)");
  std::smatch m;
  if (!std::regex_match(line, m, kBranch)) return -1;
  const std::string target = m[2];
  if (target.front() == '(') return -1;
  if (target.size() == 6 && target.compare(0, 2, "L_") == 0) return static_cast<std::int32_t>(std::stoul(target.substr(2), nullptr, 16));
  return -2;
}

struct Block {
  std::uint32_t firstSeed;
  int images;
};

class BoundaryProperty : public testing::TestWithParam<Block> {
 protected:
  void SetUp() override { ASSERT_TRUE(roundtrip::HavePasmo()) << "pasmo is needed for the round trip"; }
};

TEST_P(BoundaryProperty, ListingShowsEveryRunFollowed) {
  const Block block = GetParam();
  int overlapping = 0;
  for (std::uint32_t seed = block.firstSeed; seed < block.firstSeed + block.images; ++seed) {
    std::mt19937 rng(seed);
    const std::uint16_t org = static_cast<std::uint16_t>(rng() % 0xF000);
    std::vector<std::uint8_t> code(32 + rng() % 224);
    // Mostly the bytes of real code: many short instructions, branches and
    // prefixes (the four-byte loads ED 63h and ED 6Bh among them), so that
    // runs meet and overlap.
    for (auto& byte : code) {
      static const std::uint8_t kCommon[] = {0x00, 0x3E, 0x21, 0xC3, 0x18, 0x20, 0xCD, 0xC9, 0xDD,
                                             0xFD, 0xED, 0xCB, 0x10, 0x01, 0x28, 0xE7, 0x63, 0x6B};
      byte = rng() % 3 ? static_cast<std::uint8_t>(rng()) : kCommon[rng() % std::size(kCommon)];
    }
    Analysis a(org, code);
    std::vector<std::uint16_t> entries(1 + rng() % 12);
    for (auto& entry : entries) entry = static_cast<std::uint16_t>(org + rng() % code.size());
    const std::vector<std::uint16_t> starts = Follow(entries);
    if (RunsShapeListing()) ++overlapping;

    SourceText src;
    GenerateSource(src);
    std::set<std::uint16_t> lineStarts;
    for (const LineMark& m : src.marks)
      if (m.kind == LineKind::code || m.kind == LineKind::bytes) lineStarts.insert(m.addr);
    std::set<std::string> declared;
    static const std::regex kDeclared(R"((?:\nXREF |, )(L_[0-9A-F]{4}))");
    const std::string text(src.text());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kDeclared); it != std::sregex_iterator(); ++it)
      declared.insert((*it)[1].str());
    for (std::uint16_t start : starts)
      EXPECT_TRUE(lineStarts.count(start)) << "seed " << seed << ": the run at " << std::hex << start
                                           << " begins no line\n" << src.text();
    for (const LineMark& m : src.marks) {
      if (m.kind != LineKind::code) continue;
      const std::string line = LineAt(src, m.offset);
      const std::int32_t target = BranchTarget(line);
      if (target == -1) continue;
      ASSERT_GE(target, 0) << "seed " << seed << ": " << line;
      const std::uint16_t t = static_cast<std::uint16_t>(target);
      const Label* label = static_cast<const Label*>(find(gLabelRef, &t, CmpAddrRef2));
      ASSERT_TRUE(label) << "seed " << seed << ": a branch P never followed at " << std::hex << m.addr << ": "
                         << line << "\n" << src.text();
      // A label that P followed stands in the file as a label line (or, the
      // target hidden inside an instruction, as an equate), an external one
      // as a declaration.
      if (label->local != true_) {
        EXPECT_TRUE(declared.count(line.substr(line.size() - 6))) << line;
      }
    }
    a.Generate();
    EXPECT_TRUE(roundtrip::RoundTrip(a.dir(), code)) << "seed " << seed;
    if (HasFailure()) return;
  }
  // The images hold many runs that overlap or join: the walk is tested on
  // them, not only on the plain listing.
  EXPECT_GT(overlapping, block.images / 20);
}

INSTANTIATE_TEST_SUITE_P(RandomImages, BoundaryProperty,
                         testing::Values(Block{1, 250}, Block{251, 250}, Block{501, 250}, Block{751, 250}));

// --- The pieces, in sessions of the real program ---------------------------------

// The listing part of out.asm: the lines from the origin on, LF-ended.
std::string Listing(const std::string& dir) {
  const std::string lf = Analysis::Lf(ReadFile(dir + "/out.asm"));
  return lf.substr(lf.find("ORG $"));
}

struct Overlap {
  const char* name;
  Bytes code;
  const char* input;    // after the code file and its origin 4000h
  const char* listing;  // out.asm from its ORG line on
};

const Overlap kOverlaps[] = {
    // P at 4001h follows JP 5000h; P at 4000h meets FD C3, an unknown
    // instruction, and ends there: the run behind it keeps its JP.
    {"UnknownEndJoinsTheRunBehind", {0xFD, 0xC3, 0x00, 0x50, 0xC9}, "PP4001\nPP4000\nGQ",
     "ORG $4000\n\n\n.L_4000\n\t\t\t\tDEFB $FD\t; FD prefix of the instruction at 4000h\n"
     ".L_4001\n\t\t\t\tJP     L_5000\n\n; 4004h\n\t\t\t\tDEFB $C9\t; .\n\n"},
    // The run at 4001h is a RET inside LD BC,00C9h of the run at 4000h: the
    // first byte of LD BC stands alone, then the RET, then the rest of LD BC
    // that the RET hides, then the run at 4000h goes on.
    {"RunInsideAnInstruction", {0x01, 0xC9, 0x00, 0xC9}, "PP4001\nPP4000\nGQ",
     "ORG $4000\n\n\n.L_4000\n\t\t\t\tDEFB $01\t; LD     BC,$00C9\n.L_4001\n\t\t\t\tRET\n"
     "\t\t\t\tDEFB $00\t; rest of the instruction at 4000h\n\t\t\t\tRET\n\n"},
    // The same entries in the other order: the run at 4000h is parsed
    // first, and 4001h, inside its LD BC, is code already parsed; P follows
    // nothing there, and the listing is the one run's (the label, which
    // nothing uses, has no line).
    {"EntryInCodeAlreadyParsed", {0x01, 0xC9, 0x00, 0xC9}, "PP4000\nPP4001\nGQ",
     "ORG $4000\n\n\n.L_4000\n\t\t\t\tLD     BC,$00C9\n\t\t\t\tRET\n\n"},
    // Undone, the second P takes its run with it.
    {"UndoneRun", {0xFD, 0xC3, 0x00, 0x50, 0xC9}, "PP4001\nPP4000\nUGQ",
     "ORG $4000\n\n\n; 4000h\n\t\t\t\tDEFB $FD\t; .\n\n.L_4001\n\t\t\t\tJP     L_5000\n\n"
     "; 4004h\n\t\t\t\tDEFB $C9\t; .\n\n"},
};

TEST(Boundaries, OverlappingRuns) {
  for (const Overlap& c : kOverlaps) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.file("code.bin"), std::string(c.code.begin(), c.code.end()));
    const RunResult r = RunCorvane(dir.path(), std::string("code.bin\n4000\n") + c.input);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Listing(dir.path()), c.listing);
    EXPECT_TRUE(roundtrip::RoundTrip(dir.path(), c.code));
  }
}

// D says which instruction its range cuts as the listing shows the runs:
// the JP of the run at 4001h, not the bytes that a walk from 4000h reads.
TEST(Boundaries, DefineSaysTheCutOfTheListing) {
  const struct {
    const char* range;
    const char* said;  // null: no cut
  } cases[] = {
      {"4003\n4003\n", "The range cuts an instruction of a program area: 4001h-4003h.\n"},
      {"4001\n4001\n", "The range cuts an instruction of a program area: 4001h-4003h.\n"},
      {"4001\n4003\n", nullptr},
      {"4000\n4000\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    TempDir dir;
    WriteFile(dir.file("code.bin"), std::string("\xFD\xC3\x00\x50\xC9", 5));
    const RunResult r = RunCorvane(dir.path(), std::string("code.bin\n4000\nPP4001\nPP4000\nDD") + c.range + "Q");
    ASSERT_EQ(r.status, 0) << r.out;
    if (c.said)
      EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out.find("The range cuts"), std::string::npos) << r.out;
  }
}

// The HTML report lists the same lines, the run's start with its anchor.
TEST(Boundaries, ReportShowsTheRun) {
  TempDir dir;
  WriteFile(dir.file("code.bin"), std::string("\xFD\xC3\x00\x50\xC9", 5));
  ASSERT_EQ(RunCorvane(dir.path(), "code.bin\n4000\nPP4001\nPP4000\nHQ").status, 0);
  const std::string html = ReadFile(dir.file("out.html"));
  EXPECT_NE(html.find("<span id=4000>.L_4000</span>\r\n\t\t\t\tDEFB $FD\t; FD prefix of the instruction at 4000h\r\n"
                      "<span id=4001>.L_4001</span>\r\n\t\t\t\tJP     <a href=#x5000>L_5000</a>\r\n"),
            std::string::npos)
      << html;
}

// The runs go into the collect file only when they decide the listing, and
// come back from it: the restored analysis writes the same out.asm. A file
// without them (any file written before they were kept) lists each program
// area from its start, as it always did.
TEST(Boundaries, RunsInTheCollectFile) {
  const std::string code("\x01\xC9\x00\xC9", 4);
  const struct {
    const char* input;
    bool kept;
  } cases[] = {{"PP4001\nPP4000\nGCQ", true}, {"PP4000\nPP4001\nGCQ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    WriteFile(dir.file("code.bin"), code);
    ASSERT_EQ(RunCorvane(dir.path(), std::string("code.bin\n4000\n") + c.input).status, 0);
    const std::string written = ReadFile(dir.file("out.asm"));
    const std::string collect = ReadFile(dir.file("collect"));
    EXPECT_EQ(collect.find("; Runs Followed:") != std::string::npos, c.kept) << collect;
    if (c.kept) {
      EXPECT_NE(collect.find("\r\n{\r\n$4000-$4003, $4001-$4001\r\n}\r\n"), std::string::npos) << collect;
    }
    const RunResult again = RunCorvane(dir.path(), "GQ");
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out.find("Reading runs followed...") != std::string::npos, c.kept) << again.out;
    EXPECT_EQ(ReadFile(dir.file("out.asm")), written);
    if (!c.kept) continue;
    // The same file without the section reads as before.
    WriteFile(dir.file("collect"), collect.substr(0, collect.find("; Runs Followed:")));
    ASSERT_EQ(RunCorvane(dir.path(), "GQ").status, 0);
    EXPECT_EQ(Listing(dir.path()), "ORG $4000\n\n\n.L_4000\n\t\t\t\tLD     BC,$00C9\n\t\t\t\tRET\n\n");
  }
}

// A section of runs that cannot be read is left out whole.
TEST(Boundaries, DamagedRunsSection) {
  for (const char* body : {"$4001", "$4003-$4001", "$4001-$4001, x"}) {
    SCOPED_TRACE(body);
    TempDir dir;
    WriteFile(dir.file("code.bin"), std::string("\x01\xC9\x00\xC9", 4));
    ASSERT_EQ(RunCorvane(dir.path(), "code.bin\n4000\nPP4001\nPP4000\nCQ").status, 0);
    std::string collect = ReadFile(dir.file("collect"));
    const std::size_t at = collect.find("$4000-$4003, $4001-$4001");
    ASSERT_NE(at, std::string::npos) << collect;
    collect.replace(at, std::strlen("$4000-$4003, $4001-$4001"), body);
    WriteFile(dir.file("collect"), collect);
    const RunResult r = RunCorvane(dir.path(), "GQ");
    EXPECT_NE(r.out.find("Damaged section left out: Runs Followed.\n"), std::string::npos) << r.out;
    EXPECT_NE(Listing(dir.path()).find("\t\t\t\tLD     BC,$00C9\n"), std::string::npos);
  }
}

// The cross-references count what the listing writes as instructions: a
// CALL whose first bytes stand alone before a run is no call there, and
// the run's own instructions are counted once.
TEST(Boundaries, CrossReferencesWalkThePieces) {
  // 4000 CALL 4005h, 4003 RET; a run at 4002h: LD B,B, RET; 4005 RET.
  const Bytes code = {0xCD, 0x05, 0x40, 0xC9, 0x00, 0xC9};
  Analysis a(0x4000, code);
  Follow({0x4002, 0x4000});
  BuildCrossRefs();
  EXPECT_TRUE(ReferrersOf(0x4005, RefUse::call).empty());
  EXPECT_FALSE(HasReferrers(0x4002));
  ClearRuns();
  BuildCrossRefs();
  const Referrers calls = ReferrersOf(0x4005, RefUse::call);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(*calls.first, 0x4000);
  ReleaseCrossRefs();
}

}  // namespace
