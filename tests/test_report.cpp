// The HTML report: escaping, the map's scale and cells, and the listing as
// the same lines as out.asm with anchors and links, from analyses built by
// hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "names/names.h"
#include "report/report.h"
#include "roundtrip/analysis.h"
#include "support/e2e.h"

namespace {

TEST(Report, EscapesEveryCharacterThatMeansMarkup) {
  const struct {
    const char* text;
    const char* escaped;
  } kCases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b", "a &amp; b"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
      {"&amp;", "&amp;amp;"},
      {"<<>>", "&lt;&lt;&gt;&gt;"},
      // UTF-8 stays; a byte that is not part of a sequence becomes the
      // character of its number, so the page stays valid UTF-8.
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"caf\xE9", "caf&#xE9;"},
      {"\xC3<", "&#xC3;&lt;"},
      {"\xE2\x82", "&#xE2;&#x82;"},
      {"\xED\xA0\x80 \xC0\xAF \xFF", "&#xED;&#xA0;&#x80; &#xC0;&#xAF; &#xFF;"},
  };
  for (const auto& c : kCases) {
    std::string out = "x";
    AppendEscaped(out, c.text);
    EXPECT_EQ(out, std::string("x") + c.escaped) << c.text;
  }
}

TEST(Report, MapScaleKeepsAtMost4096CellsAndAtMost16BytesEach) {
  const struct {
    std::int32_t size;
    int perCell;
  } kCases[] = {{0, 1},     {1, 1},     {220, 1},   {4096, 1},   {4097, 2},   {8192, 2},
                {8193, 4},  {16384, 4}, {32768, 8}, {32769, 16}, {65536, 16}};
  for (const auto& c : kCases) EXPECT_EQ(MapBytesPerCell(c.size), c.perCell) << c.size;
}

// What a page holds as text inside its <pre> blocks: the tags dropped and
// the character references read back. That is the listing, byte for byte
// the text of out.asm.
std::string ListingText(const std::string& page) {
  std::string text;
  for (std::size_t at = page.find("<pre>\r\n"); at != std::string::npos; at = page.find("<pre>\r\n", at)) {
    at += 7;
    const std::size_t end = page.find("</pre>", at);
    for (std::size_t i = at; i < end; ++i) {
      if (page[i] == '<') {
        i = page.find('>', i);
        continue;
      }
      if (page[i] == '&') {
        const std::size_t semi = page.find(';', i);
        const std::string ref = page.substr(i, semi - i + 1);
        static const std::map<std::string, char> kRefs = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        if (ref.size() == 6 && ref.compare(0, 3, "&#x") == 0) {  // a byte that is not UTF-8
          text += static_cast<char>(std::stoi(ref.substr(3, 2), nullptr, 16));
        } else {
          EXPECT_EQ(kRefs.count(ref), 1u) << ref;
          text += kRefs.count(ref) ? kRefs.at(ref) : '?';
        }
        i = semi;
        continue;
      }
      text += page[i];
    }
    at = end;
  }
  return text;
}

// The number of map cells of each kind, by class letter.
std::map<char, int> MapCells(const std::string& page) {
  std::map<char, int> cells;
  const std::size_t begin = page.find("<div id=map>");
  const std::size_t end = page.find("</div>", begin);
  for (std::size_t at = page.find(" class=", begin); at < end; at = page.find(" class=", at + 1))
    ++cells[page[at + 7]];
  return cells;
}


class ReportPage : public testing::Test {
 protected:
  void SetUp() override { std::strcpy(Z80codeflnm, "code.bin"); }
  void TearDown() override { Z80codeflnm[0] = '\0'; }
};

TEST_F(ReportPage, ListingHoldsTheLinesOfOutAsmInTheirOrder) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildSmallExample(a);
  a.Generate();
  const std::string page = ReportHtml();
  EXPECT_EQ(ListingText(page), ReadFile(a.file("out.asm")));
}

TEST_F(ReportPage, LinesCarryTheirAddressesAndNamesLinkToTheirDefinitions) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildSmallExample(a);
  const std::string page = ReportHtml();
  for (const char* part : {
           // The first line at each address carries its id; the next line
           // at the same address does not.
           "\r\n<span id=C000>.L_C000 ; jumps: <a href=#C002>C002</a>; data: <a href=#C01B>C01B</a></span>\r\n"
           "\t\t\t\tLD     A,$41\r\n",
           "\r\n<span id=C002>\t\t\t\tJR     <a href=#C000>L_C000</a></span>\r\n",
           "\r\n<span id=C005>; C005h</span>\r\n\t\t\t\tDEFB $00,",
           "\r\n<span id=C015>.L_C015</span>\r\n\t\t\t\tDEFM &quot;Hi&quot; &amp; $0D",
           "\r\n<span id=C01D>\t\t\t\tDEFW <a href=#C004>L_C004</a></span>\r\n",
           // Declarations and equates are anchors of their own.
           "\r\nXREF <span id=x0010>L_0010</span>\r\n",
           "\r\nXREF <span id=x4000>L_4000</span>\r\n",
           "\r\n<span id=eC004>DEFC <a href=#C004>L_C004</a> = $C004</span>\r\n",
           // Each area opens with its heading.
           "</pre>\r\n<h2 class=p>C000h-C004h [program]</h2>\r\n<pre>\r\n<span id=C000>",
           "</pre>\r\n<h2 class=v>C005h-C014h [void]</h2>\r\n<pre>\r\n<span id=C005>",
           "</pre>\r\n<h2 class=s>C015h-C01Ah [string]</h2>\r\n<pre>\r\n<span id=C015>",
           "</pre>\r\n<h2 class=t>C01Bh-C01Eh [addrtable]</h2>\r\n<pre>\r\n<span id=C01B>",
       })
    EXPECT_TRUE(Has(page, part)) << part;
}

TEST_F(ReportPage, MapHasOneCellPerByteOfSmallCodeColouredByKind) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildSmallExample(a);
  const std::string page = ReportHtml();
  EXPECT_EQ(MapCells(page), (std::map<char, int>{{'p', 5}, {'v', 16}, {'s', 6}, {'t', 4}}));
  // A cell inside an instruction opens the instruction's line.
  EXPECT_TRUE(Has(page, "<a href=#C002 class=p title=\"C003h program\"></a>"));
  EXPECT_TRUE(Has(page, "<tr class=p><td><i></i></td><td>program</td><td>5</td><td>16.13%</td></tr>"));
  EXPECT_TRUE(Has(page, "<tr class=v><td><i></i></td><td>void</td><td>16</td><td>51.61%</td></tr>"));
  EXPECT_TRUE(Has(page, "<p id=resolved>48.39% resolved. One cell for 1 byte.</p>"));
  EXPECT_TRUE(Has(page, "<p id=external>External ranges: 0000h-BFFFh, C01Fh-FFFFh.</p>"));
  // A comment on the second byte of the jump stands above the jump's line;
  // the jump's cell still opens the jump's line, and the byte's cell the
  // comment.
  SetComment(0xC003, "inside the jump");
  const std::string commented = ReportHtml();
  ClearNames();
  EXPECT_TRUE(Has(commented, "<span id=C003>; inside the jump</span>\r\n<span id=C002>\t\t\t\tJR     "))
      << commented;
  EXPECT_TRUE(Has(commented, "<a href=#C002 class=p title=\"C002h program\"></a>"));
  EXPECT_TRUE(Has(commented, "<a href=#C003 class=p title=\"C003h program\"></a>"));
  EXPECT_TRUE(Has(commented, "<a href=#C004 class=p title=\"C004h program\"></a>"));
}

TEST_F(ReportPage, CellsOfSeveralKindsShowTheMajorityAndTheLegendSaysSo) {
  Bytes code(8193, 0x00);  // four bytes a cell
  Analysis a(0x0000, code);
  a.Area(0x0000, 0x0002, program);  // cell 0: three program bytes, one void
  a.Area(0x0006, 0x0009, string);   // cell 1: two void, two string; cell 2: two string, two void
  const std::string page = ReportHtml();
  EXPECT_TRUE(Has(page, "<a href=#0000 class=p title=\"0000h-0003h program, mixed\"></a>"));
  EXPECT_TRUE(Has(page, "class=v title=\"0004h-0007h void, mixed\"></a>"));
  EXPECT_TRUE(Has(page, "class=s title=\"0008h-000Bh string, mixed\"></a>"));
  EXPECT_TRUE(Has(page, "class=v title=\"2000h void\"></a></div>"));
  EXPECT_TRUE(Has(page, "One cell for 4 bytes; 3 cells cover more than one kind and show the kind of most of their bytes."));
  EXPECT_EQ(MapCells(page).at('p') + MapCells(page).at('v') + MapCells(page).at('s'), 2049);
}

TEST_F(ReportPage, TextFromTheCodeAndTheFileNameIsEscaped) {
  const std::string hostile = "<script>alert(1)</script>&\"'";
  Bytes code(hostile.begin(), hostile.end());
  Analysis a(0xC000, code);
  a.Area(0xC000, static_cast<std::int32_t>(0xC000 + code.size() - 1), string).DataRef(0xC000);
  std::strcpy(Z80codeflnm, "<img src=x onerror=alert(1)>.bin");
  const std::string page = ReportHtml();
  EXPECT_FALSE(Has(page, "<script")) << page;
  EXPECT_FALSE(Has(page, "<img"));
  EXPECT_TRUE(Has(page, "<title>Corvane: &lt;img src=x onerror=alert(1)&gt;.bin</title>"));
  EXPECT_TRUE(Has(page, "DEFM &quot;&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot; &amp; $22 &amp; &quot;&#39;&quot;"));
  a.Generate();
  EXPECT_EQ(ListingText(page), ReadFile(a.file("out.asm")));
}

TEST_F(ReportPage, GivenNamesLinkAndCommentsShowAsText) {
  Analysis a(0xC000, kSmallExampleCode);
  BuildSmallExample(a);
  SetName(0xC000, "Start");
  SetName(0xC004, "CAFE");  // a name that reads as hex digits too
  SetName(0x0010, "Restart");
  SetComment(0xC000, "<script>alert(1)</script> & \"quoted\"");
  SetComment(0xC01D, "second word");
  SetComment(0xC01B, "caf\xC3\xA9 and caf\xE9");
  a.Generate();
  const std::string page = ReportHtml();
  ClearNames();
  EXPECT_EQ(ListingText(page), ReadFile(a.file("out.asm")));
  for (const char* part : {
           // The comment is the first line at its address, above the label.
           "<h2 class=p>C000h-C004h [program]</h2>\r\n<pre>\r\n"
           "<span id=C000>; &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quoted&quot;</span>\r\n.Start ",
           "\r\n<span id=C002>\t\t\t\tJR     <a href=#C000>Start</a></span>\r\n",
           "\r\n<span id=C01D>; second word</span>\r\n\t\t\t\tDEFW <a href=#C004>CAFE</a>\r\n",
           "\r\nXREF <span id=x0010>Restart</span>\r\n",
           "; caf\xC3\xA9 and caf&#xE9;</span>\r\n",
       })
    EXPECT_TRUE(Has(page, part)) << part << "\n" << page.substr(page.find("<pre>"));
  EXPECT_FALSE(Has(page, "<script"));
}

TEST_F(ReportPage, ExternalRangesAreListed) {
  Analysis a(0xC000, {0xC9});
  a.Area(0xC000, 0xC000, program);
  EXPECT_TRUE(Has(ReportHtml(), "<p id=external>External ranges: 0000h-BFFFh, C001h-FFFFh.</p>"));
  DeleteAreas(gExtern);  // as a restore whose external areas were lost
  gExtern = nullptr;
  EXPECT_TRUE(Has(ReportHtml(), "<p id=external>External ranges: none.</p>"));
}

// --- The H key ------------------------------------------------------------------

std::string Session(const char* afterG) {
  std::string session = ReadFile(ExamplePath("hello.session"));
  session.replace(session.find("\nG\n"), 3, std::string("\nG\n") + afterG);
  return session;
}

int FilesIn(const std::string& dir) {
  int count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) count += e->d_name[0] != '.';
    closedir(d);
  }
  return count;
}

TEST(ReportKey, WritesOutHtmlBesideOutAsmAndSaysSo) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  WriteFile(dir.file("out.html"), "old page");
  const RunResult run = RunCorvane(dir.path(), Session("H\n"));
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Q)uit\nHTML report written to out.html.\n\n99.55% resolved.\n"),
            std::string::npos)
      << run.out;
  const std::string page = ReadFile(dir.file("out.html"));
  EXPECT_EQ(page.compare(0, 17, "<!DOCTYPE html>\r\n"), 0);
  EXPECT_EQ(ListingText(page), ReadFile(dir.file("out.asm")));
  // Every line of the page ends CR LF, as in every file the program writes.
  EXPECT_EQ(Analysis::Lf(page).size() + std::count(page.begin(), page.end(), '\n'), page.size());
  EXPECT_EQ(FilesIn(dir.path()), 4);  // code, out.asm, out.html, collect: no temporary file left
  struct stat st {};
  ASSERT_EQ(stat(dir.file("out.html").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IRGRP, 0u) << "readable like the other files written";
}

TEST(ReportKey, PageThatCannotBeWrittenLeavesNothingBehind) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  ASSERT_EQ(mkdir(dir.file("out.html").c_str(), 0755), 0);  // nothing can be renamed over it
  const RunResult run = RunCorvane(dir.path(), Session("H\n"));
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\nCouldn't write the HTML report; out.html is unchanged.\n"), std::string::npos);
  EXPECT_EQ(FilesIn(dir.path()), 4);  // code, out.asm, the directory, collect
  EXPECT_EQ(FilesIn(dir.file("out.html")), 0);
}

}  // namespace
