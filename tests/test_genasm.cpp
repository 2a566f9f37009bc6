// The source generator: "out.asm" byte for byte, from analyses built by hand.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "roundtrip/analysis.h"
#include "roundtrip/area_cases.h"

namespace {

using namespace area_cases;

// The areas' part of a generated file: what follows "ORG $xxxx", its empty
// line, the include lines and the empty line after them.
std::string Body(const std::string& file) {
  // The leading newline ties the search to the start of a line, so the same text inside a comment
  // line is not taken for the ORG line. Each failed step returns a message in angle brackets
  // instead of throwing, so the comparison in the calling test prints what was missing.
  std::size_t pos = file.find("\nORG $");
  if (pos == std::string::npos) return "<no ORG line>";
  pos = file.find("\n\n", pos + 1);
  if (pos == std::string::npos) return "<no empty line after ORG>";
  // The position found is the newline that ends the ORG line; two further on is the first
  // character behind the empty line. That is an INCLUDE line, or, in a file without includes, the
  // second empty line, which the check below the loop accepts just the same.
  pos += 2;
  while (file.compare(pos, 9, "\tINCLUDE ") == 0) pos = file.find('\n', pos) + 1;
  if (file.compare(pos, 1, "\n") != 0) return "<no empty line after the includes>";
  return file.substr(pos + 1);
}

// Compared for equality with all that Generate returns, so an extra message or a missing one fails
// the test too.
const std::string kDone = "Generating assembler source...\nAssembler Source Generation completed.\n";

class AreaLines : public testing::TestWithParam<Case> {};

TEST_P(AreaLines, MatchByteForByte) {
  const Case& c = GetParam();
  // Every case gets its own analysis at its own origin, so no area, name or comment carries over
  // from the case before.
  Analysis a(c.org, c.code);
  Build(a, c);
  EXPECT_EQ(Body(a.Source()), c.body);
}

// The case's name becomes part of the test's name. GoogleTest wants these unique and made of
// letters, digits and underscores only, which binds the names given in kAreaCases.
INSTANTIATE_TEST_SUITE_P(Genasm, AreaLines, testing::ValuesIn(kAreaCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// --- The file as a whole ---------------------------------------------------------

void BuildExample(Analysis& a) {
  // The areas and references come from the shared small example; the two groups added here account
  // for the two INCLUDE lines in kExampleFile.
  BuildSmallExample(a);
  a.Include(files::stdio).Include(files::fileio);
}

// Written with plain newlines; the test converts the CRLF file before comparing. The row at C005h
// covers 16 bytes: its text column shows $20-$7F as they are, $7F included, and a dot for the
// others, so $00,$01,$1F,$20,$41 reads as three dots, a space and A. The word table refers to
// L_C004, the RET, which has no label line, so a DEFC at the end gives that name its value.
const char kExampleFile[] =
    "MODULE out\n"
    "\n"
    "\n"
    "; External Call References:\n"
    "\n"
    "XREF L_0010\n"
    "\n"
    "\n"
    "; External Data References:\n"
    "\n"
    "XREF L_4000\n"
    "\n"
    "\n"
    "ORG $C000\n"
    "\n"
    "\tINCLUDE \"#stdio_def\"\n"
    "\tINCLUDE \"#fileio_def\"\n"
    "\n"
    ".L_C000 ; jumps: C002; data: C01B\n"
    "\t\t\t\tLD     A,$41\n"
    "\t\t\t\tJR     L_C000\n"
    "\t\t\t\tRET\n"
    "\n"
    "; C005h\n"
    "\t\t\t\tDEFB $00,$01,$1F,$20,$41,$7E,$7F,$80,$FF,$22,$3B,$5C,$61,$7A,$09,$0D\t; ... A~\x7F..\";\\az..\n"
    "\n"
    "\n"
    ".L_C015\n"
    "\t\t\t\tDEFM \"Hi\" & $0D & \"yo\" & $00\n"
    "\n"
    ".L_C01B ; Data reference\n"
    "\t\t\t\tDEFW L_C000\n"
    "\t\t\t\tDEFW L_C004\n"
    "\n"
    "; Labels Without a Label Line:\n"
    "\n"
    "DEFC L_C004 = $C004\n";

TEST(Genasm, ExampleFileByteForByte) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildExample(a);
  EXPECT_EQ(a.Generate(), kDone);
  const std::string crlf = ReadFile(a.file("out.asm"));
  EXPECT_EQ(Analysis::Lf(crlf), kExampleFile);
  // The comparison above works on converted text, so the raw file is checked separately for a
  // carriage return written twice.
  EXPECT_EQ(crlf.find("\r\r"), std::string::npos);
}

// Each line of the example file with the address and kind its marks give
// it ("-" for lines that belong to no address; "*" after the kind for
// lines marked as holding no label name).
std::string MarkedLines(const SourceText& src) {
  // Walks text and marks side by side, which needs the marks in ascending order of offset. A mark
  // holds until the next one, so a line without its own mark, such as the empty line after a row
  // of bytes, is shown with the address and kind of the line before it.
  const std::string text(src.text());
  std::string out;
  std::size_t mark = 0;
  bool marked = false;
  LineMark current{};
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    // Takes every mark up to the start of this line; if several apply, the last one wins.
    while (mark < src.marks.size() && src.marks[mark].offset <= begin) {
      current = src.marks[mark++];
      marked = true;
    }
    // Indexed by the numeric value of LineKind, so the order here must follow the enum. A kind
    // added there needs its word here at the same place, or the lookup gives the wrong word or
    // reads past the end.
    static const char* const kKinds[] = {"other", "heading", "label", "code", "bytes", "words", "text", "comment"};
    char where[16] = "-";
    if (marked && current.kind != LineKind::other) std::snprintf(where, sizeof where, "%04X", current.addr);
    // Only the first 12 characters of a line are kept, a tab counting as one: four tabs, LD, five
    // spaces and A make exactly 12.
    out += std::string(where) + " " + (marked ? kKinds[static_cast<int>(current.kind)] : "other") +
           (marked && !current.named ? "*" : "") + "|" +
           text.substr(begin, end - begin).substr(0, 12) + "\n";
    begin = end + 2;
  }
  return out;
}

TEST(Genasm, SourceInMemoryIsTheFileWithItsLineMarks) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildExample(a);
  a.Generate();
  SourceText src;
  GenerateSource(src);
  // Compared raw, with CRLF line ends, since the offsets in the marks count both characters.
  EXPECT_EQ(src.text(), ReadFile(a.file("out.asm")));
  const std::string body = MarkedLines(src);
  EXPECT_EQ(body.substr(body.find("- other|ORG")),
            "- other|ORG $C000\n"
            "- other|\n"
            "- other|\tINCLUDE \"#s\n"
            "- other|\tINCLUDE \"#f\n"
            "- other|\n"
            "C000 label|.L_C000 ; ju\n"
            "C000 code*|\t\t\t\tLD     A\n"
            "C002 code|\t\t\t\tJR     L\n"
            "C004 code*|\t\t\t\tRET\n"
            "C004 code*|\n"
            "C005 heading|; C005h\n"
            "C005 bytes|\t\t\t\tDEFB $00\n"
            "C005 bytes|\n"
            "C005 bytes|\n"
            "C015 label|.L_C015\n"
            "C015 text|\t\t\t\tDEFM \"Hi\n"
            "C015 text|\n"
            "C01B label|.L_C01B ; Da\n"
            "C01B words|\t\t\t\tDEFW L_C\n"
            "C01D words|\t\t\t\tDEFW L_C\n"
            "- other|\n"
            "- other|; Labels Wit\n"
            "- other|\n"
            "- other|DEFC L_C004 \n");
  // G itself records nothing.
  a.Generate();
  EXPECT_EQ(ReadFile(a.file("out.asm")), src.text());
}

TEST(Genasm, SourceInMemoryGrowsPastTheRoomItStartsWith) {
  // Comments much longer than the code: a text many times the room the
  // code's size asks for, with one piece longer than G's whole block.
  Analysis a(0xC000, Bytes(16, 0x00));
  // The comments alone come to 100000 + 15 * 5000 = 175000 characters for 16 bytes of code, which
  // is where the lower bound of 170000 below comes from.
  SetComment(0xC000, std::string(100000, 'a'));
  for (std::uint16_t addr = 0xC001; addr < 0xC010; ++addr) SetComment(addr, std::string(5000, 'b'));
  a.Generate();
  SourceText src;
  GenerateSource(src);
  EXPECT_EQ(src.text(), ReadFile(a.file("out.asm")));
  EXPECT_GT(src.size, 170000u);
  // The terminator sits at index size and is not counted in it, so growing the buffer has to leave
  // room for one character more than the text.
  EXPECT_EQ(src.c_str()[src.size], '\0');
}

TEST(Genasm, SecondGenerationIsIdentical) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildExample(a);
  a.Generate();
  const std::string first = ReadFile(a.file("out.asm"));
  a.Generate();
  EXPECT_EQ(ReadFile(a.file("out.asm")), first);
  // Two equal files could both lack the declaration; this makes sure that the first one, and so
  // the second, has it.
  EXPECT_NE(first.find("\r\nXREF L_0010\r\n"), std::string::npos);
}

TEST(Genasm, GenerationChangesNoAnalysisState) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildExample(a);
  a.Generate();
  int areas = 0;
  for (const area* p = gAreas; p; p = p->nextarea) ++areas;
  // The areas start at C000, C005, C015 and C01B; a generator that split or merged areas while
  // writing would change the count.
  EXPECT_EQ(areas, 4);
  EXPECT_EQ(gIncludeList[static_cast<int>(files::stdio)], true_);
  EXPECT_EQ(gIncludeList[static_cast<int>(files::memory)], false_);
}

TEST(Genasm, EmptyAreaMapGivesCompleteFile) {
  Analysis a(0xC000, {});
  // Makes sure the case is really the one without any area: the headings, both None lines and the
  // ORG line must come out with no list to walk.
  ASSERT_EQ(gAreas, nullptr);
  EXPECT_EQ(a.Source(),
            "MODULE out\n\n\n; External Call References:\n; None.\n\n\n"
            "\n; External Data References:\n; None.\n\n\n"
            "\nORG $C000\n\n\n");
}

TEST(Genasm, OriginZeroAndNoIncludes) {
  Analysis a(0x0000, {0xC9});
  a.Area(0x0000, 0x0000, program);
  // Zero is an ordinary origin and is printed with four digits. Without includes, two empty lines
  // stand between ORG and the first instruction.
  EXPECT_EQ(a.Source(),
            "MODULE out\n\n\n; External Call References:\n; None.\n\n\n"
            "\n; External Data References:\n; None.\n\n\n"
            "\nORG $0000\n\n\n\t\t\t\tRET\n\n");
}

TEST(Genasm, IncludeLinesInGroupOrderWithTheirTexts) {
  Analysis a(0xC000, {0xC9});
  a.Area(0xC000, 0xC000, program);
  // Added out of order on purpose: the INCLUDE lines follow the fixed order of the groups, not
  // that of these calls, and the group none gives no line at all.
  a.Include(files::intrrupt).Include(files::saverestore).Include(files::none).Include(files::floatp);
  a.Include(files::chars).Include(files::serinterface);
  const std::string s = a.Source();
  EXPECT_NE(s.find("\nORG $C000\n\n"
                   "\tINCLUDE \"#saverst_def\"\n\tINCLUDE \"#fpp_def\"\n\tINCLUDE \"#serintfc_def\"\n"
                   "\tINCLUDE \"#char_def\"\n\tINCLUDE \"#interrpt_def\"\n\n\t\t\t\tRET\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find("none_def"), std::string::npos);
}

// --- External declarations -------------------------------------------------------

struct DeclCase {
  const char* name;
  // Addresses to enter as references, in this order. The extern lists go in as not local, and only
  // those can show up in an XREF line.
  std::vector<std::uint16_t> localCode, externCode, localData, externData;
  std::string blocks;  // from the first heading to the ORG line, exclusive
};

// GoogleTest calls this to print the parameter of a failing case; without it the output would be a
// dump of the struct's bytes.
void PrintTo(const DeclCase& c, std::ostream* os) { *os << c.name; }

// "None." stands only where there are no references of that sort at all; with local ones alone, as
// in AllLocal, the heading is followed by nothing. Names come sorted by address, eight to a line:
// of the nine in NinthOpensSecondLine, F000 is the highest and moves to the second line. In
// CountsOnlyExternals the data address 0001 is already declared among the calls, so only L_0010 is
// left for the data block.
const std::vector<DeclCase> kDeclCases = {
    {"NoReferences", {}, {}, {}, {},
     "\n; External Call References:\n; None.\n\n\n\n; External Data References:\n; None.\n\n\n"},
    {"AllLocal", {0xC000}, {}, {0xC001}, {},
     "\n; External Call References:\n\n\n\n; External Data References:\n\n\n"},
    {"EightOnOneLine", {}, {8, 7, 6, 5, 4, 3, 2, 1}, {}, {},
     "\n; External Call References:\n\nXREF L_0001, L_0002, L_0003, L_0004, L_0005, L_0006, L_0007, L_0008\n\n"
     "\n; External Data References:\n; None.\n\n\n"},
    {"NinthOpensSecondLine", {0xC000}, {0xF000, 9, 0x8000, 1, 2, 3, 4, 5, 6}, {}, {},
     "\n; External Call References:\n\nXREF L_0001, L_0002, L_0003, L_0004, L_0005, L_0006, L_0009, L_8000"
     "\nXREF L_F000\n\n"
     "\n; External Data References:\n; None.\n\n\n"},
    {"CountsOnlyExternals", {0x0003, 0x0005}, {0x0001, 0x0002, 0x0004}, {0x0002}, {0x0001, 0x0010},
     "\n; External Call References:\n\nXREF L_0001, L_0002, L_0004\n\n"
     "\n; External Data References:\n\nXREF L_0010\n\n"},
    // An address that is both is declared once, with the code references.
    {"BothDeclaredOnce", {}, {0xF380}, {}, {0xF380},
     "\n; External Call References:\n\nXREF L_F380\n\n"
     "\n; External Data References:\n\n\n"},
};

class Declarations : public testing::TestWithParam<DeclCase> {};

TEST_P(Declarations, BlocksMatch) {
  const DeclCase& c = GetParam();
  Analysis a(0xC000, {0xC9});
  a.Area(0xC000, 0xC000, program);
  for (auto r : c.localCode) a.CodeRef(r);
  for (auto r : c.externCode) a.CodeRef(r, false);
  for (auto r : c.localData) a.DataRef(r);
  for (auto r : c.externData) a.DataRef(r, false);
  const std::string s = a.Source();
  const std::string head = "MODULE out\n\n";
  ASSERT_EQ(s.compare(0, head.size(), head), 0);
  const std::size_t org = s.find("\nORG $C000\n");
  ASSERT_NE(org, std::string::npos);
  // The cut starts right behind the module heading and ends before the newline that precedes ORG,
  // so each expected text begins with the empty line above its first heading.
  EXPECT_EQ(s.substr(head.size(), org - head.size()), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Genasm, Declarations, testing::ValuesIn(kDeclCases),
                         [](const testing::TestParamInfo<DeclCase>& info) { return std::string(info.param.name); });

TEST(Genasm, UnreferencedExternalDataIsDeclared) {
  Analysis a(0xC000, {0xC9});
  a.Area(0xC000, 0xC000, program);
  // Entered with both flags false, neither local nor referenced, and still declared.
  a.DataRef(0x4000, false, false);
  EXPECT_NE(a.Source().find("\n; External Data References:\n\nXREF L_4000\n\n\nORG"), std::string::npos);
}

// --- Failures ------------------------------------------------------------------

// Writes fail once a file would grow past limit bytes, as on a full disk;
// the limit and the signal it raises are put back afterwards.
class FileSizeLimit {
 public:
  // Lowers only the soft limit. The hard limit stays, because an unprivileged process could not
  // raise it again afterwards. The limit applies to every file the process writes, so an object of
  // this class should live no longer than the call under test.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lower);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
    // generator can report.
    oldXfsz_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldXfsz_);
  }

 private:
  rlimit saved_{};
  void (*oldXfsz_)(int) = nullptr;
};

const char kNotWritten[] =
    "Generating assembler source...\nCouldn't write assembler output file; out.asm is unchanged.\n";

// Only out.asm and the code file are left in the directory: no temporary file.
std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  // A directory iterator gives no fixed order, so the names are sorted to be comparable with a
  // literal list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Genasm, OutputThatCannotBeCreated) {
  Analysis a(0xC000, {0xC9});
  ASSERT_EQ(chmod(a.dir().c_str(), 0500), 0);
  // A privileged user such as root can write in spite of mode 0500, and then the failure cannot be
  // provoked.
  if (access(a.dir().c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not hold for this user";
  EXPECT_EQ(a.Generate(), "Generating assembler source...\nCouldn't open assembler output file.\n");
  // Files can be removed from a directory only while it is writable, so the permission is put back
  // for the clean-up.
  chmod(a.dir().c_str(), 0700);
}

TEST(Genasm, ADirectoryNamedOutAsmStays) {
  Analysis a(0xC000, {0xC9});
  ASSERT_EQ(mkdir(a.file("out.asm").c_str(), 0755), 0);
  // The message is that of a failed write, not that of a file that cannot be opened: the obstacle
  // is met only when the name out.asm itself is to be taken.
  EXPECT_EQ(a.Generate(), kNotWritten);
  struct stat st;
  ASSERT_EQ(stat(a.file("out.asm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(DirNames(a.dir()), (std::vector<std::string>{"code.bin", "out.asm"}));
}

TEST(Genasm, FailedWriteLeavesThePreviousFileAndNoTemporaryFile) {
  for (std::size_t codeSize : {std::size_t{0x40}, std::size_t{0x8000}}) {  // the second far more than one buffer
    Analysis a(0x0000, Bytes(codeSize, 0x00));
    WriteFile(a.file("out.asm"), "previous\r\n");
    {
      // The old file is written before the limit is set, and the inner block lifts it before the
      // checks. 200 bytes are too few even for the small case, whose 64 bytes take four characters
      // each as "$00,".
      FileSizeLimit limit(200);
      EXPECT_EQ(a.Generate(), kNotWritten);
    }
    EXPECT_EQ(ReadFile(a.file("out.asm")), "previous\r\n");
    EXPECT_EQ(DirNames(a.dir()), (std::vector<std::string>{"code.bin", "out.asm"}));
  }
}

// The old file is replaced, not written over: another name of it keeps the
// old text, and nothing but the new out.asm is left beside it.
TEST(Genasm, AnOldOutAsmIsReplacedAndNothingIsLeftBeside) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildExample(a);
  WriteFile(a.file("out.asm"), "previous\r\n");
  ASSERT_EQ(link(a.file("out.asm").c_str(), a.file("kept").c_str()), 0);
  EXPECT_EQ(a.Generate(), kDone);
  EXPECT_EQ(ReadFile(a.file("kept")), "previous\r\n");
  EXPECT_NE(ReadFile(a.file("out.asm")).find("ORG $C000"), std::string::npos);
  EXPECT_EQ(DirNames(a.dir()), (std::vector<std::string>{"code.bin", "kept", "out.asm"}));
}

TEST(Genasm, ALinkNamedOutAsmIsReplacedNotFollowed) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildExample(a);
  TempDir elsewhere;
  WriteFile(elsewhere.file("target"), "keep\n");
  ASSERT_EQ(symlink(elsewhere.file("target").c_str(), a.file("out.asm").c_str()), 0);
  EXPECT_EQ(a.Generate(), kDone);
  EXPECT_EQ(ReadFile(elsewhere.file("target")), "keep\n");
  struct stat st;
  // lstat looks at the name itself; stat would follow a link that was still there and report its
  // target as a regular file.
  ASSERT_EQ(lstat(a.file("out.asm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_NE(ReadFile(a.file("out.asm")).find("ORG $C000"), std::string::npos);
}

}  // namespace

namespace {

// --- Names, comments and cross-references -----------------------------------

TEST(Genasm, NamesAndCommentsStandWhereTheirAddressesAre) {
  const Bytes code = {
      0xCD, 0x10, 0xC0,  // C000 CALL C010
      0x21, 0x14, 0xC0,  // C003 LD HL,C014: a named address with no reference
      0x3A, 0x00, 0x40,  // C006 LD A,(4000): a named external address
      0x01, 0x05, 0xC0,  // C009 LD BC,C005: named, inside an instruction
      0xC3, 0x00, 0x00,  // C00C JP 0000: external code reference
      0x00,              // C00F
      0xC9,              // C010 RET
      'A',  'B',  'C',   // C011 void, named at C012
      'H',  'i',         // C014 string, named, comment at C015
      0x10, 0xC0,        // C016 table
  };
  // C011-C013 is given no kind here, so it is written as plain bytes under an address heading.
  Analysis a(0xC000, code);
  a.Area(0xC000, 0xC010, program).Area(0xC014, 0xC015, string).Area(0xC016, 0xC017, addrtable);
  a.CodeRef(0xC000).CodeRef(0xC010).CodeRef(0x0000, false).DataRef(0x4000, false);
  SetName(0xC010, "done");
  SetName(0xC014, "greeting");
  SetName(0x4000, "ram_flag");
  SetName(0xC005, "inside");
  SetName(0xC012, "bytes");
  SetName(0x0000, "reset");
  SetComment(0xC000, "entry: say hello");
  SetComment(0xC004, "within the second instruction");
  SetComment(0xC011, "left void");
  SetComment(0xC015, "the second letter");
  SetComment(0xC016, "handlers");
  SetComment(0x1234, "outside the code: nowhere in the file");
  const std::string file = a.Source();
  EXPECT_NE(file.find("\nXREF reset\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nXREF ram_flag\n"), std::string::npos) << file;
  // A comment inside an instruction, as at C004, goes above that instruction, and a name there, as
  // at C005, gets a DEFC at the end. In bytes and strings, a name or comment splits the row
  // instead: C012 starts a second DEFB and C015 a second DEFM. The list behind a label comes from
  // the operands and table words themselves: C014 shows "data: C003" although no reference to it
  // was entered.
  EXPECT_EQ(Body(file),
            "; entry: say hello\n"
            ".L_C000\n"
            "\t\t\t\tCALL   done\n"
            "; within the second instruction\n"
            "\t\t\t\tLD     HL,greeting\n"
            "\t\t\t\tLD     A,(ram_flag)\n"
            "\t\t\t\tLD     BC,inside\n"
            "\t\t\t\tJP     reset\n"
            "\t\t\t\tNOP\n"
            ".done ; calls: C000; data: C016\n"
            "\t\t\t\tRET\n"
            "\n"
            "; C011h\n"
            "; left void\n"
            "\t\t\t\tDEFB $41\t; A\n"
            ".bytes\n"
            "\t\t\t\tDEFB $42,$43\t; BC\n"
            "\n"
            "\n"
            ".greeting ; data: C003\n"
            "\t\t\t\tDEFM \"H\"\n"
            "; the second letter\n"
            "\t\t\t\tDEFM \"i\"\n"
            "\n"
            "; handlers\n"
            "\t\t\t\tDEFW done\n"
            "\n"
            "; Labels Without a Label Line:\n"
            "\n"
            "DEFC inside = $C005\n");
  EXPECT_EQ(file.find("nowhere"), std::string::npos);
}

TEST(Genasm, CrossReferencesShowEightAddressesAGroupAndCountTheRest) {
  Bytes code;
  // Eleven calls of three bytes fill C000-C020, the last one at C01E. The JR at C021 counts from
  // C023, and C023 + 0D = C030. The padding then brings the RET to exactly that address.
  for (int i = 0; i < 11; ++i) code.insert(code.end(), {0xCD, 0x30, 0xC0});  // C000.. CALL C030
  code.insert(code.end(), {0x18, 0x0D});                                     // C021 JR C030
  code.resize(0x30, 0x00);
  code.push_back(0xC9);  // C030 RET
  Analysis a(0xC000, code);
  a.Area(0xC000, 0xC030, program).CodeRef(0xC030);
  const std::string body = Body(a.Source());
  // Eight callers are listed, C000 to C015; C018, C01B and C01E are the "3 more". Jumps form a
  // group with a count of its own, so C021 is still shown.
  EXPECT_NE(body.find("\n.L_C030 ; calls: C000, C003, C006, C009, C00C, C00F, C012, C015 and 3 more; "
                      "jumps: C021\n\t\t\t\tRET\n"),
            std::string::npos)
      << body;
}

}  // namespace
