// The translator of "out.asm" into pasmo's syntax.
#include "translate/translate.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/base.h"
#include "base/hexnumber.h"
#include "vq/vq.h"

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Four upper-case hex digits, as out.asm writes an address.
bool IsAddress(const std::string& s) { return s.size() == 4 && ParseHex(s, kHexBare | kHexUpperOnly, 4); }

// "L_" and four upper-case hex digits.
bool IsLabelName(const std::string& s) { return s.size() == 6 && s.compare(0, 2, "L_") == 0 && IsAddress(s.substr(2)); }

// An assembler identifier: a letter or "_", then letters, digits and "_".
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The system call texts and the bytes that follow the restart, from the
// call tables (the last row of each is the fall-back and has no code).
const std::map<std::string, std::vector<std::uint8_t>>& CallCodes() {
  static const std::map<std::string, std::vector<std::uint8_t>> codes = [] {
    std::map<std::string, std::vector<std::uint8_t>> m;
    auto add = [&m](const CallTable& table, int prefix) {
      for (int r = 0; r + 1 < table.size; ++r) {
        std::vector<std::uint8_t> bytes;
        if (prefix >= 0) bytes.push_back(static_cast<std::uint8_t>(prefix));
        bytes.push_back(static_cast<std::uint8_t>(table.first + table.step * r));
        // A name given to two codes would make the translation ambiguous.
        if (!m.emplace(table.rows[r].name, bytes).second) m[table.rows[r].name].clear();
      }
    };
    add(kOs1Calls, -1);
    add(kOs2Calls, 0x06);
    add(kGnCalls, 0x09);
    add(kDcCalls, 0x0C);
    add(kFppCalls, -1);
    return m;
  }();
  return codes;
}

// "$1F" becomes "01Fh", outside quotes; everything else stays.
std::string Numbers(const std::string& s) {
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
std::string Code(const std::string& line) {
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

// A statement whose only quotes are those of one character operand, 'c'
// (an operand marked as a character), which pasmo reads as it stands.
bool CharacterOperand(const std::string& s) {
  const std::size_t open = s.find('\'');
  if (open == std::string::npos || open + 2 >= s.size() || s[open + 2] != '\'') return false;
  const char c = s[open + 1];
  return c != '\'' && c != '"' && s.find_first_of("'\"", open + 3) == std::string::npos;
}

class Translator {
 public:
  explicit Translator(const PasmoNames& names) : names_(names) {}

  PasmoTranslation Run(const std::string& outasm) {
    FindGivenNames(outasm);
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
  PasmoTranslation Fail(const std::string& why) {
    if (result_.ok) {
      result_.ok = false;
      result_.error = "line " + std::to_string(lineNo_) + ": " + why;
    }
    return result_;
  }

  void Emit(const std::string& s) { result_.text += s + "\r\n"; }

  // The names out.asm defines or declares that the user gave (every name
  // but the generated ones): those of its label lines, XREF and DEFC lines.
  void FindGivenNames(const std::string& outasm) {
    auto add = [this](const std::string& name) {
      if (IsIdentifier(name) && !IsLabelName(name)) given_.insert(name);
    };
    for (std::size_t pos = 0; pos < outasm.size();) {
      std::size_t end = outasm.find("\r\n", pos);
      if (end == std::string::npos) end = outasm.size();
      const std::string line = Code(outasm.substr(pos, end - pos));
      pos = end + 2;
      if (line.compare(0, 1, ".") == 0) {
        add(line.substr(1));
      } else if (line.compare(0, 5, "DEFC ") == 0) {
        add(line.substr(5, line.find(" = ") == std::string::npos ? 0 : line.find(" = ") - 5));
      } else if (line.compare(0, 5, "XREF ") == 0) {
        for (std::size_t at = 5; at <= line.size();) {
          const std::size_t comma = line.find(", ", at);
          add(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
          if (comma == std::string::npos) break;
          at = comma + 2;
        }
      }
    }
  }

  // A given name as pasmo is to read it: behind "G_", so that a name that
  // is one of pasmo's own words (HIGH, MOD, MACRO, LOCAL ...) is not read
  // as that word. No word of pasmo begins so, and since every given name
  // gets the same prefix, two names never become one.
  std::string Pasmo(const std::string& name) const { return given_.count(name) ? "G_" + name : name; }

  // A statement with every given name in it spelled for pasmo; words
  // inside quotes and the digits of a "$" number stay as they are.
  std::string GivenNames(const std::string& s) const {
    if (given_.empty()) return s;
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size();) {
      const char c = s[i];
      const bool starts = std::isalpha(static_cast<unsigned char>(c)) || c == '_';
      if (quoted || !starts || (i > 0 && (s[i - 1] == '$' || std::isalnum(static_cast<unsigned char>(s[i - 1]))))) {
        if (c == '"') quoted = !quoted;
        out += c;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      out += Pasmo(s.substr(i, j - i));
      i = j;
    }
    return out;
  }

  // The address a name stands for: its digits, or its entry in the table.
  bool AddressOf(const std::string& name, std::string& hex) const {
    if (IsLabelName(name)) {
      hex = name.substr(2);
      return true;
    }
    const auto it = names_.find(name);
    if (it == names_.end()) return false;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(it->second));
    hex = text;
    return true;
  }

  void Equate(const std::string& name, const std::string& hex) { Emit(Pasmo(name) + " EQU 0" + hex + "h"); }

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
      if (!IsIdentifier(name)) return (void)Fail("bad XREF name: " + name);
      std::string hex;
      if (!AddressOf(name, hex)) return (void)Fail("no address known for the XREF name " + name);
      if (declared_.insert(name).second) Equate(name, hex);
      if (comma == std::string::npos) return;
      pos = comma + 2;
    }
  }

  // "DEFC name = $xxxx": the value must be the address of the name where
  // that is known; a given name not in the table takes the value.
  void Defc(const std::string& line) {
    const std::size_t eq = line.find(" = $");
    const std::string name = line.substr(5, eq == std::string::npos ? 0 : eq - 5);
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 4);
    std::string hex;
    if (!IsIdentifier(name) || !IsAddress(value) || (AddressOf(name, hex) && value != hex))
      return (void)Fail("bad DEFC: " + line);
    Equate(name, value);
  }

  // The label is followed by a check that it stands at its address, when
  // the name says the address or the table knows it.
  void LabelLine(const std::string& name) {
    if (!IsIdentifier(name)) return (void)Fail("bad label line: ." + name);
    Emit(Pasmo(name) + ":");
    std::string hex;
    if (!AddressOf(name, hex)) return;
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
    if (quote && s != "EX     AF,AF'" && !CharacterOperand(s)) return (void)Fail("quote in a statement: " + s);
    Emit("\t" + Numbers(GivenNames(s)));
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

  const PasmoNames& names_;
  PasmoTranslation result_;
  int lineNo_ = 0;
  std::set<std::string> declared_;
  std::set<std::string> given_;
};

}  // namespace

PasmoTranslation TranslateForPasmo(const std::string& outasm, const PasmoNames& names) {
  return Translator(names).Run(outasm);
}

namespace {

std::string Trimmed(std::string_view s) { return std::string(Trim(s, " \t\r")); }

// A section heading: a comment line naming it, with or without a colon.
bool IsNamesHeading(const std::string& line) {
  if (line.empty() || line[0] != ';') return false;
  std::string name = Trimmed(line.substr(1));
  if (!name.empty() && name.back() == ':') name = Trimmed(name.substr(0, name.size() - 1));
  if (name.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != "names"[i]) return false;
  return true;
}

// "$" and four hex digits (either case), blanks, a name.
bool NameEntry(const std::string& line, std::uint16_t& addr, std::string& name) {
  if (line.size() < 7 || line[0] != '$') return false;
  unsigned value = 0;
  for (std::size_t i = 1; i < 5; ++i) {
    const int c = std::toupper(static_cast<unsigned char>(line[i]));
    if (!IsHex(static_cast<char>(c))) return false;
    value = value << 4 | static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  if (line[5] != ' ' && line[5] != '\t') return false;
  addr = static_cast<std::uint16_t>(value);
  name = Trimmed(line.substr(5));
  return IsIdentifier(name);
}

}  // namespace

bool NamesFromCollect(const std::string& collect, PasmoNames& names) {
  PasmoNames found;
  enum { outside, heading, body } where = outside;
  std::size_t pos = 0;
  while (pos < collect.size()) {
    std::size_t end = collect.find('\n', pos);
    if (end == std::string::npos) end = collect.size();
    const std::string line = Trimmed(collect.substr(pos, end - pos));
    pos = end + 1;
    if (where == outside) {
      if (IsNamesHeading(line)) where = heading;
    } else if (where == heading) {
      if (line.empty()) continue;
      if (line != "{") return false;
      where = body;
    } else if (line == "}") {
      where = outside;
    } else if (!line.empty()) {
      std::uint16_t addr = 0;
      std::string name;
      if (!NameEntry(line, addr, name)) return false;
      found[name] = addr;
    }
  }
  if (where != outside) return false;
  for (const auto& entry : found) names[entry.first] = entry.second;
  return true;
}
