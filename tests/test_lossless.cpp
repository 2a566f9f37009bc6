// Saving and restoring loses nothing: for the bundled example, a compiled
// program whose strings are split at their labels and seeded random
// analyses, G, A, V and the resolved share are the same before C and after
// the restore of that collect file, at start-up and with R. A collect file
// written before the extension sections restores as it always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

// What a session shows of its analysis at the end: the listings of A and V,
// each with the share line after it, and the out.asm that G wrote.
struct Shown {
  std::string areas, voids, source;
};

// The output between the menus of the last four commands: A, V, G, Q.
Shown RunAndShow(const TempDir& dir, const std::string& script) {
  RunResult r = RunCorvane(dir.path(), script + "A\nV\nG\nQ\n");
  EXPECT_EQ(r.status, 0);
  std::vector<std::size_t> menus;
  for (std::size_t at = r.out.find(kMenuText); at != std::string::npos;
       at = r.out.find(kMenuText, at + 1))
    menus.push_back(at + std::string(kMenuText).size());
  Shown shown;
  if (menus.size() < 4) {
    ADD_FAILURE() << r.out;
    return shown;
  }
  auto piece = [&](std::size_t i) { return r.out.substr(menus[i], r.out.find(kMenuText, menus[i]) - menus[i]); };
  const std::size_t n = menus.size();
  shown.areas = piece(n - 4);
  shown.voids = piece(n - 3);
  shown.source = ReadFile(dir.file("out.asm"));
  return shown;
}

// Runs the analysis script (after the code file name) and saves it, then
// compares what the analysis showed with what the restored one shows, at
// start-up and with R.
void ExpectLossless(const std::vector<unsigned char>& code, const std::string& analysis) {
  TempDir dir;
  WriteBytes(dir.file("code.bin"), code);
  const Shown before = RunAndShow(dir, "code.bin\n" + analysis + "C\n");
  ASSERT_TRUE(FileExists(dir.file("collect")));
  const std::string collect = ReadFile(dir.file("collect"));
  const Shown atStart = RunAndShow(dir, "");
  const Shown withR = RunAndShow(dir, "R\n");
  for (const Shown* after : {&atStart, &withR}) {
    EXPECT_EQ(after->areas, before.areas);
    EXPECT_EQ(after->voids, before.voids);
    EXPECT_EQ(after->source, before.source);
  }
  // A save of the restored analysis is the same file.
  RunCorvane(dir.path(), "C\nQ\n");
  EXPECT_EQ(ReadFile(dir.file("collect")), collect);
}

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Lossless, TheBundledExample) {
  // The session after the file name, without its closing G, C and Q.
  std::string analysis = ReadFile(ExamplePath("hello.session"));
  analysis.erase(0, analysis.find('\n') + 1);
  const std::size_t tail = analysis.rfind("G\nC\nQ\n");
  ASSERT_NE(tail, std::string::npos);
  analysis.erase(tail);
  ExpectLossless(Bytes(ReadFile(ExamplePath("hello.bin"))), analysis);
}

// A compiled program: code that loads the address of each message once and
// prints it, and the messages back to back behind it, defined as one
// string. Each message keeps its own label line and DEFM line only if the
// data references met once survive the save.
TEST(Lossless, ACompiledProgramWithStringsSplitAtTheirLabels) {
  std::vector<unsigned char> code;
  const std::vector<std::string> messages = {"Hello", "World\r", "Bye", "!"};
  const unsigned org = 0x8000;
  const unsigned codeSize = static_cast<unsigned>(messages.size()) * 6 + 1;
  unsigned at = org + codeSize;
  for (const std::string& m : messages) {
    code.insert(code.end(), {0x21, static_cast<unsigned char>(at), static_cast<unsigned char>(at >> 8)});
    code.insert(code.end(), {0xCD, 0x00, 0x90});  // CALL 9000h, outside the code
    at += static_cast<unsigned>(m.size()) + 1;
  }
  code.push_back(0xC9);
  for (const std::string& m : messages) {
    code.insert(code.end(), m.begin(), m.end());
    code.push_back(0x00);
  }
  char script[80];
  std::snprintf(script, sizeof script, "%X\nPP%X\nDS%X\n%X\n", org, org, org + codeSize,
                org + static_cast<unsigned>(code.size()) - 1);
  ExpectLossless(code, script);

  // The split is what is kept: one DEFM line per message.
  TempDir dir;
  WriteBytes(dir.file("code.bin"), code);
  RunCorvane(dir.path(), std::string("code.bin\n") + script + "C\nQ\n");
  RunCorvane(dir.path(), "G\nQ\n");
  const std::string source = ReadFile(dir.file("out.asm"));
  std::size_t lines = 0;
  for (std::size_t p = source.find("DEFM "); p != std::string::npos; p = source.find("DEFM ", p + 1)) ++lines;
  EXPECT_EQ(lines, messages.size()) << source;
}

// Random code and random commands of every kind; each seed is one analysis.
std::string RandomAnalysis(std::mt19937& rng, unsigned org, unsigned size) {
  std::string script;
  char line[64];
  auto addr = [&] { return org + rng() % size; };
  const int commands = 4 + static_cast<int>(rng() % 10);
  for (int i = 0; i < commands; ++i) {
    const unsigned a = addr();
    // Odd lengths, so that address tables fit; one past the code at worst.
    const unsigned b = std::min(org + size, a + static_cast<unsigned>(rng() % 24) * 2 + 1);
    switch (rng() % 8) {
      case 0: case 1: std::snprintf(line, sizeof line, "PP%X\n", a); break;
      case 2: std::snprintf(line, sizeof line, "PJ%X\n", a); break;
      case 3: std::snprintf(line, sizeof line, "PA%X\n%X\n", a, std::min(org + size - 1, a + 7)); break;
      default: {
        const char kinds[] = "PASDV";
        std::snprintf(line, sizeof line, "D%c%X\n%X\n", kinds[rng() % 5], a, b);
        break;
      }
    }
    script += line;
  }
  return script;
}

TEST(Lossless, SeededRandomAnalyses) {
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const unsigned org = 0x4000 + (rng() % 64) * 0x100;
    const unsigned size = 0x80 + rng() % 0x180;
    std::vector<unsigned char> code(size);
    // Mostly loads, calls, jumps and returns, so that flow goes somewhere.
    const unsigned char common[] = {0x21, 0x11, 0x01, 0xCD, 0xC3, 0x18, 0x20, 0xC9, 0x3A, 0x32, 0x3E, 0x00, 0x41};
    for (unsigned char& b : code) b = rng() % 3 ? common[rng() % sizeof common] : static_cast<unsigned char>(rng());
    for (unsigned i = 0; i + 2 < size; i += 1 + rng() % 7) {
      if (code[i] == 0x21 || code[i] == 0xCD || code[i] == 0xC3 || code[i] == 0x3A || code[i] == 0x32) {
        const unsigned target = rng() % 4 ? org + rng() % size : rng() % 0x10000;
        code[i + 1] = static_cast<unsigned char>(target);
        code[i + 2] = static_cast<unsigned char>(target >> 8);
      }
    }
    char start[16];
    std::snprintf(start, sizeof start, "%X\n", org);
    ExpectLossless(code, start + RandomAnalysis(rng, org, size));
  }
}

// hello-base-only.collect was written before the extension sections: it is
// restored exactly as before (its output is kept from then, with the menu
// of that time), and a save keeps its eight blocks unchanged.
TEST(Lossless, ACollectFileFromBeforeTheExtensionSections) {
  TempDir dir;
  WriteFile(dir.file("hello.bin"), ReadFile(ExamplePath("hello.bin")));
  const std::string fixtures = std::string(CORVANE_SOURCE_DIR) + "/tests/collect/";
  const std::string old = ReadFile(fixtures + "hello-base-only.collect");
  WriteFile(dir.file("collect"), old);
  RunResult r = RunCorvane(dir.path(), "A\nV\nC\nQ\n");
  std::string expected = ReadFile(fixtures + "hello-base-only.out");
  const std::string top = "F)ind code  G)enerate Source   C)reate Collect file   R)ead Collect file\n";
  const std::string oldMenu = top + "Q)uit\n";
  const std::string menu = std::string(kMenuText).substr(std::string(kMenuText).find(top));
  for (std::size_t at = expected.find(oldMenu); at != std::string::npos; at = expected.find(oldMenu, at + menu.size())) {
    expected.replace(at, oldMenu.size(), menu);
  }
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(ReadFile(dir.file("collect")),
            old + "; Single Data References:\r\n{\r\n}\r\n\r\n; Names:\r\n{\r\n}\r\n\r\n; Comments:\r\n{\r\n}\r\n\r\n");
}

}  // namespace
