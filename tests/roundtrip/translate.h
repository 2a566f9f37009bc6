// The round trip of "out.asm": the translation into the syntax of pasmo (an
// independent Z80 assembler from Debian) that corvane-pasmo makes, assembly,
// and a byte comparison with the code file.
#ifndef CORVANE_TESTS_ROUNDTRIP_TRANSLATE_H
#define CORVANE_TESTS_ROUNDTRIP_TRANSLATE_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "translate/translate.h"

namespace roundtrip {

using Names = PasmoNames;

// Translates the "out.asm" in dir, assembles it with pasmo and compares the
// result with code. names gives the address of every name the user gave.
inline testing::AssertionResult RoundTrip(const std::string& dir, const std::vector<std::uint8_t>& code,
                                          const Names& names = {}) {
  const std::string source = ReadFile(dir + "/out.asm");
  if (source.empty()) return testing::AssertionFailure() << "no out.asm in " << dir;
  const PasmoTranslation t = TranslateForPasmo(source, names);
  if (!t.ok) return testing::AssertionFailure() << "translation failed, " << t.error;
  WriteFile(dir + "/roundtrip.asm", t.text);
  const std::string command = "cd '" + dir + "' && pasmo roundtrip.asm roundtrip.bin > roundtrip.log 2>&1";
  const int status = std::system(command.c_str());
  const std::string log = ReadFile(dir + "/roundtrip.log");
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return testing::AssertionFailure() << "pasmo failed:\n" << log;
  if (!log.empty()) return testing::AssertionFailure() << "pasmo reported:\n" << log;
  const std::string bin = ReadFile(dir + "/roundtrip.bin");
  const std::string want(code.begin(), code.end());
  if (bin == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < bin.size() && at < want.size() && bin[at] == want[at]) ++at;
  return testing::AssertionFailure() << "assembled " << bin.size() << " bytes, code has " << want.size()
                                     << "; first difference at offset " << at;
}

inline bool HavePasmo() { return std::system("command -v pasmo > /dev/null") == 0; }

}  // namespace roundtrip

#endif
