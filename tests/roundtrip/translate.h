// The round trip of "out.asm": assembly with the real assembler of its
// syntax and a byte comparison with the code file. pasmo and Debian's
// z80asm read their syntaxes as they stand; the z80asm form of the Z88
// Development Kit goes through the translation into pasmo's syntax that
// corvane-pasmo makes.
#ifndef CORVANE_TESTS_ROUNDTRIP_TRANSLATE_H
#define CORVANE_TESTS_ROUNDTRIP_TRANSLATE_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/e2e.h"
#include "translate/translate.h"

namespace roundtrip {

using Names = PasmoNames;

// Assembles the "out.asm" in dir, written for syntax, and compares the
// result with code. For the z80asm form it is translated first; names gives
// the translator the address of every name the user gave.
inline testing::AssertionResult RoundTripAs(Syntax syntax, const std::string& dir,
                                            const std::vector<std::uint8_t>& code, const Names& names = {}) {
  const std::string source = ReadFile(dir + "/out.asm");
  if (source.empty()) return testing::AssertionFailure() << "no out.asm in " << dir;
  std::string command = "cd '" + dir + "' && ";
  const char* assembler = "pasmo";
  if (syntax == Syntax::z80asm) {
    const PasmoTranslation t = TranslateForPasmo(source, names);
    if (!t.ok) return testing::AssertionFailure() << "translation failed, " << t.error;
    WriteFile(dir + "/roundtrip.asm", t.text);
    command += "pasmo roundtrip.asm roundtrip.bin > roundtrip.log 2>&1";
  } else if (syntax == Syntax::pasmo) {
    command += "pasmo out.asm roundtrip.bin > roundtrip.log 2>&1";
  } else {
    assembler = "z80asm";
    command += "z80asm -o roundtrip.bin out.asm > roundtrip.log 2>&1";
  }
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(dir + "/roundtrip.log");
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return testing::AssertionFailure() << assembler << " failed:\n" << log;
  if (!log.empty()) return testing::AssertionFailure() << assembler << " reported:\n" << log;
  const std::string bin = ReadFile(dir + "/roundtrip.bin");
  const std::string want(code.begin(), code.end());
  if (bin == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < bin.size() && at < want.size() && bin[at] == want[at]) ++at;
  return testing::AssertionFailure() << "assembled " << bin.size() << " bytes, code has " << want.size()
                                     << "; first difference at offset " << at;
}

// The round trip in the syntax of the analysis.
inline testing::AssertionResult RoundTrip(const std::string& dir, const std::vector<std::uint8_t>& code,
                                          const Names& names = {}) {
  return RoundTripAs(CurrentSyntax(), dir, code, names);
}

inline bool HavePasmo() { return std::system("command -v pasmo > /dev/null") == 0; }
inline bool HaveGnuZ80asm() { return std::system("command -v z80asm > /dev/null") == 0; }

}  // namespace roundtrip

#endif
