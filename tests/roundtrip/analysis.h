// An analysis built by hand for the source generator's tests: a code file in
// a fresh directory, areas, references and include groups, and "out.asm"
// generated in that directory.
#ifndef CORVANE_TESTS_ROUNDTRIP_ANALYSIS_H
#define CORVANE_TESTS_ROUNDTRIP_ANALYSIS_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "genasm/genasm.h"
#include "main/lifecycle.h"
#include "names/names.h"
#include "refs/refs.h"
#include "support/e2e.h"
#include "vq/vq.h"

using Bytes = std::vector<std::uint8_t>;

class Analysis {
 public:
  // Code loaded at org and laid out as a fresh analysis has it: one void
  // local area over the code, void external areas around it.
  Analysis(std::uint16_t org, const Bytes& code) : code_(code) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) oldDir_ = cwd;
    WriteBytes(dir_.file("code.bin"), std::vector<unsigned char>(code.begin(), code.end()));
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    EXPECT_TRUE(infile.open("code.bin"));
    LayOutAnalysis(org);
  }

  ~Analysis() {
    ReleaseAnalysis();
    infile.close();
    if (!oldDir_.empty()) {
      EXPECT_EQ(chdir(oldDir_.c_str()), 0);
    }
  }

  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  Analysis& Area(std::int32_t start, std::int32_t end, atype t) {
    EXPECT_EQ(InsertArea(&gAreas, start, end, t), 1);
    return *this;
  }

  // A reference to an address that has one already changes nothing, as the
  // store operations keep one record per address.
  Analysis& CodeRef(std::uint16_t addr, bool local = true) {
    if (find(gLabelRef, &addr, CmpAddrRef2)) return *this;
    Label* l = InitLabelRef(addr);
    l->local = local ? true_ : false_;
    insert(&gLabelRef, l, CmpAddrRef);
    return *this;
  }

  Analysis& DataRef(std::uint16_t addr, bool local = true, bool referenced = true) {
    if (find(gDataRef, &addr, CmpDataRef2)) return *this;
    Data* d = InitDataRef(addr);
    d->local = local ? true_ : false_;
    d->referenced = referenced ? true_ : false_;
    insert(&gDataRef, d, CmpDataRef);
    return *this;
  }

  Analysis& Include(files group) {
    gIncludeList[static_cast<int>(group)] = true_;
    return *this;
  }

  // Runs the G command; returns what it printed on the console.
  std::string Generate() {
    testing::internal::CaptureStdout();
    VQpass2();
    return testing::internal::GetCapturedStdout();
  }

  // Generates and returns "out.asm" with its CR LF line ends made "\n", after
  // checking that every line ends CR LF and nothing else holds a CR or LF.
  std::string Source() {
    Generate();
    return Lf(ReadFile(file("out.asm")));
  }

  static std::string Lf(const std::string& crlf) {
    std::string out;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
      if (crlf[i] == '\r') {
        EXPECT_TRUE(i + 1 < crlf.size() && crlf[i + 1] == '\n') << "lone CR at " << i;
        continue;
      }
      if (crlf[i] == '\n') {
        EXPECT_TRUE(i > 0 && crlf[i - 1] == '\r') << "lone LF at " << i;
      }
      out += crlf[i];
    }
    EXPECT_TRUE(out.empty() || out.back() == '\n') << "last line without its line end";
    return out;
  }

  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& dir() const { return dir_.path(); }
  const Bytes& code() const { return code_; }

 private:
  TempDir dir_;
  std::string oldDir_;
  Bytes code_;
};

// A small analysis that shows every kind of line: a program run, a byte row
// with printable and unprintable bytes, a string and an address table at
// C000h, a code and a data reference outside the code.
inline const Bytes kSmallExampleCode = {
    0x3E, 0x41, 0x18, 0xFC, 0xC9,                          // C000 program
    0x00, 0x01, 0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80,        // C005 void
    0xFF, 0x22, 0x3B, 0x5C, 0x61, 0x7A, 0x09, 0x0D,
    'H',  'i',  0x0D, 'y',  'o',  0x00,                    // C015 string
    0x00, 0xC0, 0x04, 0xC0,                                // C01B table
};

inline void BuildSmallExample(Analysis& a) {
  a.Area(0xC000, 0xC004, program).Area(0xC015, 0xC01A, string).Area(0xC01B, 0xC01E, addrtable);
  a.CodeRef(0xC000).CodeRef(0x0010, false);
  a.DataRef(0x4000, false).DataRef(0xC015).DataRef(0xC01B);
}

#endif
