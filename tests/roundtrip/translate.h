// The round trip of "out.asm": a mechanical translation into the syntax of
// pasmo (an independent Z80 assembler from Debian), assembly, and a byte
// comparison with the code file.
//
// The translator only changes syntax, line by line, and knows every line
// shape that "out.asm" may hold; any other line is an error. It never writes
// a byte of its own choosing: what it emits comes from the line it
// translates (instructions and numbers as they stand, CALL_OZ and FPP names
// turned back into their restart and code bytes by the system call tables).
// Each label line is followed by a check that pasmo places the label at the
// address its name says: a generated name says it in its digits, a given
// name through the table of names the caller passes.
#ifndef CORVANE_TESTS_ROUNDTRIP_TRANSLATE_H
#define CORVANE_TESTS_ROUNDTRIP_TRANSLATE_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "vq/vq.h"

namespace roundtrip {

struct Translation {
  bool ok = true;
  std::string error;  // the first problem, with its line number
  std::string text;   // pasmo source, LF line ends
};

inline bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "L_" and four upper-case hex digits.
inline bool IsLabelName(const std::string& s) {
  if (s.size() != 6 || s.compare(0, 2, "L_") != 0) return false;
  for (std::size_t i = 2; i < 6; ++i)
    if (!IsHex(s[i])) return false;
  return true;
}

// An assembler identifier: a letter or "_", then letters, digits and "_".
inline bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

using Names = std::map<std::string, std::uint16_t>;

// The system call texts and the bytes that follow the restart, from the
// call tables (the last row of each is the fall-back and has no code).
inline const std::map<std::string, std::vector<std::uint8_t>>& CallCodes() {
  static const std::map<std::string, std::vector<std::uint8_t>> codes = [] {
    std::map<std::string, std::vector<std::uint8_t>> m;
    auto add = [&m](const opcode* table, int rows, int prefix, int first, int step) {
      for (int r = 0; r + 1 < rows; ++r) {
        std::vector<std::uint8_t> bytes;
        if (prefix >= 0) bytes.push_back(static_cast<std::uint8_t>(prefix));
        bytes.push_back(static_cast<std::uint8_t>(first + step * r));
        // A name given to two codes would make the translation ambiguous.
        if (!m.emplace(table[r].name, bytes).second) m[table[r].name].clear();
      }
    };
    add(os1, 38, -1, 0x21, 3);
    add(os2, 28, 0x06, 0xCA, 2);
    add(gn, 59, 0x09, 0x06, 2);
    add(dc, 17, 0x0C, 0x06, 2);
    add(fpp, 45, -1, 0x21, 3);
    return m;
  }();
  return codes;
}

// "$1F" becomes "01Fh", outside quotes; everything else stays.
inline std::string Numbers(const std::string& s) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (!quoted && s[i] == '$' && i + 1 < s.size() && IsHex(s[i + 1])) {
      std::size_t j = i + 1;
      while (j < s.size() && IsHex(s[j])) ++j;
      out += "0" + s.substr(i + 1, j - i - 1) + "h";
      i = j - 1;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Cuts the comment (from the first ';' outside double quotes) and trailing
// blanks.
inline std::string Code(const std::string& line) {
  bool quoted = false;
  std::size_t end = line.size();
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line[i] == ';') {
      end = i;
      break;
    }
  }
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(0, end);
}

class Translator {
 public:
  explicit Translator(const Names& names) : names_(names) {}

  Translation Run(const std::string& outasm) {
    std::size_t pos = 0;
    while (pos < outasm.size() && result_.ok) {
      ++lineNo_;
      const std::size_t crlf = outasm.find("\r\n", pos);
      if (crlf == std::string::npos) return Fail("last line does not end CR LF");
      const std::string line = outasm.substr(pos, crlf - pos);
      if (line.find_first_of("\r\n") != std::string::npos) return Fail("lone CR or LF");
      Line(line);
      pos = crlf + 2;
    }
    return result_;
  }

 private:
  Translation Fail(const std::string& why) {
    if (result_.ok) {
      result_.ok = false;
      result_.error = "line " + std::to_string(lineNo_) + ": " + why;
    }
    return result_;
  }

  void Emit(const std::string& s) { result_.text += s + "\n"; }

  // The address a name stands for: its digits, or its entry in the table.
  bool AddressOf(const std::string& name, std::string& hex) {
    if (IsLabelName(name)) {
      hex = name.substr(2);
      return true;
    }
    const auto it = names_.find(name);
    if (it == names_.end()) return false;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", it->second);
    hex = text;
    return true;
  }

  void Equate(const std::string& name, const std::string& hex) { Emit(name + " EQU 0" + hex + "h"); }

  void Line(const std::string& raw) {
    const std::string line = Code(raw);
    if (line.empty()) return;
    if (line.compare(0, 7, "MODULE ") == 0) return;
    if (line.compare(0, 5, "XREF ") == 0) return Xref(line.substr(5));
    if (line.compare(0, 5, "DEFC ") == 0) return Defc(line);
    if (line.compare(0, 5, "ORG $") == 0 && line.size() == 9) return Emit("\tORG " + Numbers(line.substr(4)));
    if (line[0] == '.') return LabelLine(line.substr(1));
    if (line[0] == '\t') return Statement(line.substr(line.find_first_not_of('\t')));
    Fail("unknown line: " + raw);
  }

  // XREF names are declarations; a name may be declared in both blocks.
  void Xref(const std::string& list) {
    std::size_t pos = 0;
    for (;;) {
      const std::size_t comma = list.find(", ", pos);
      const std::string name = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      std::string hex;
      if (!IsIdentifier(name) || !AddressOf(name, hex)) return (void)Fail("bad XREF name: " + name);
      if (declared_.insert(name).second) Equate(name, hex);
      if (comma == std::string::npos) return;
      pos = comma + 2;
    }
  }

  // "DEFC name = $xxxx", the value the address of the name.
  void Defc(const std::string& line) {
    const std::size_t eq = line.find(" = $");
    const std::string name = line.substr(5, eq == std::string::npos ? 0 : eq - 5);
    std::string hex;
    if (eq == std::string::npos || line.size() != eq + 8 || !IsIdentifier(name) || !AddressOf(name, hex) ||
        line.substr(eq + 4) != hex)
      return (void)Fail("bad DEFC: " + line);
    Equate(name, hex);
  }

  void LabelLine(const std::string& name) {
    std::string hex;
    if (!IsIdentifier(name) || !AddressOf(name, hex)) return (void)Fail("bad label line: ." + name);
    Emit(name + ":");
    Emit("\tIF $ NE 0" + hex + "h");
    Emit("\t.ERROR " + name + " does not stand at its address");
    Emit("\tENDIF");
  }

  void Statement(const std::string& s) {
    if (s.compare(0, 8, "INCLUDE ") == 0) return;
    if (s.compare(0, 8, "CALL_OZ(") == 0) return Call(s, "20h");
    if (s.compare(0, 4, "FPP(") == 0) return Call(s, "18h");
    if (s.compare(0, 5, "DEFM ") == 0) return Defm(s.substr(5));
    // pasmo has no mnemonic for ED 70.
    if (s == "IN     F,(C)") return Emit("\tDEFB 0EDh,070h");
    const bool quote = s.find('"') != std::string::npos || s.find('\'') != std::string::npos;
    if (quote && s != "EX     AF,AF'") return (void)Fail("quote in a statement: " + s);
    Emit("\t" + Numbers(s));
  }

  void Call(const std::string& s, const char* restart) {
    const auto it = CallCodes().find(s);
    if (it == CallCodes().end() || it->second.empty()) return (void)Fail("no call code for " + s);
    std::string bytes;
    for (std::uint8_t b : it->second) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%s0%02Xh", bytes.empty() ? "" : ",", b);
      bytes += hex;
    }
    Emit(std::string("\tRST ") + restart);
    Emit("\tDEFB " + bytes);
  }

  // Elements joined by " & ": "text" runs (as pasmo's single-quoted strings,
  // which take every character literally) and $xx bytes.
  void Defm(const std::string& list) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= list.size()) {
      std::string element;
      if (pos < list.size() && list[pos] == '"') {
        const std::size_t close = list.find('"', pos + 1);
        if (close == std::string::npos || close == pos + 1) return (void)Fail("bad DEFM run: " + list);
        element = "'";
        for (std::size_t i = pos + 1; i < close; ++i) element += list[i] == '\'' ? "''" : std::string(1, list[i]);
        element += "'";
        pos = close + 1;
      } else if (list.compare(pos, 1, "$") == 0 && pos + 3 <= list.size() && IsHex(list[pos + 1]) &&
                 IsHex(list[pos + 2])) {
        element = Numbers(list.substr(pos, 3));
        pos += 3;
      } else {
        return (void)Fail("bad DEFM element: " + list.substr(pos));
      }
      out += (out.empty() ? "" : ",") + element;
      if (pos == list.size()) break;
      if (list.compare(pos, 3, " & ") != 0) return (void)Fail("bad DEFM separator: " + list.substr(pos));
      pos += 3;
    }
    Emit("\tDEFB " + out);
  }

  const Names& names_;
  Translation result_;
  int lineNo_ = 0;
  std::set<std::string> declared_;
};

inline Translation Translate(const std::string& outasm, const Names& names = {}) {
  return Translator(names).Run(outasm);
}

// Translates the "out.asm" in dir, assembles it with pasmo and compares the
// result with code. names gives the address of every name the user gave.
inline testing::AssertionResult RoundTrip(const std::string& dir, const std::vector<std::uint8_t>& code,
                                          const Names& names = {}) {
  const std::string source = ReadFile(dir + "/out.asm");
  if (source.empty()) return testing::AssertionFailure() << "no out.asm in " << dir;
  const Translation t = Translate(source, names);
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
