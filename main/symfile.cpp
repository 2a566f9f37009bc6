// The forms of symbol files.
#include "main/symfile.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "base/base.h"
#include "base/safefile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// As Trim, as a text of its own.
std::string Trimmed(std::string_view text) { return std::string(Trim(text)); }

std::string Upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// A cursor over a line, for the fixed layouts of the tool chains' files.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  bool End() const { return at == text.size(); }
  std::size_t Blanks() {
    const std::size_t from = at;
    while (!End() && IsBlank(text[at])) ++at;
    return at - from;
  }
  std::string_view Word() {  // up to the next blank
    const std::size_t from = at;
    while (!End() && !IsBlank(text[at])) ++at;
    return text.substr(from, at - from);
  }
  std::string_view Until(char stop) {  // up to stop or a blank
    const std::size_t from = at;
    while (!End() && !IsBlank(text[at]) && text[at] != stop) ++at;
    return text.substr(from, at - from);
  }
  bool Take(std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }
  std::string_view Rest() { return text.substr(at); }
};

bool AllHex(std::string_view digits, std::size_t atLeast = 1) {
  if (digits.size() < atLeast) return false;
  for (char c : digits)
    if (!IsHex(c)) return false;
  return true;
}

// Splits "name EQU value", "name: EQU value", "name = value" and
// "DEFC name = value" (keywords in either case, a ";" comment after the
// value allowed); nullopt for any other line.
std::optional<SymbolLine> SplitDefinition(std::string line) {
  const std::size_t comment = line.find(';');
  if (comment != std::string::npos) line = line.substr(0, comment);
  line = Trimmed(line);
  bool defc = false;
  if (line.size() > 5 && Upper(line.substr(0, 4)) == "DEFC" && IsBlank(line[4])) {
    defc = true;
    line = Trimmed(line.substr(5));
  }
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ':' && line[end] != '=') ++end;
  SymbolLine symbol;
  symbol.kind = SymbolLine::Kind::definition;
  symbol.name = line.substr(0, end);
  std::string rest = line.substr(end);
  if (!defc && !rest.empty() && rest[0] == ':') rest = rest.substr(1);
  rest = Trimmed(rest);
  if (!rest.empty() && rest[0] == '=') {
    rest = rest.substr(1);
  } else if (!defc && rest.size() > 3 && Upper(rest.substr(0, 3)) == "EQU" && IsBlank(rest[3])) {
    rest = rest.substr(3);
  } else {
    return std::nullopt;
  }
  symbol.value = Trimmed(rest);
  if (symbol.name.empty() || symbol.value.empty()) return std::nullopt;
  for (char c : symbol.value)
    if (IsBlank(c)) return std::nullopt;
  return symbol;
}

// "name<TAB>EQU 0C000H", as pasmo writes its symbol table.
bool IsPasmoLine(const std::string& line) {
  Cursor c{line};
  if (c.Until('\t').empty() || c.End() || line[c.at] != '\t') return false;
  c.Blanks();
  if (!c.Take("EQU ")) return false;
  const std::string_view value = c.Rest();
  return value.size() >= 2 && value.back() == 'H' && AllHex(value.substr(0, value.size() - 1)) &&
         std::isdigit(static_cast<unsigned char>(value[0]));
}

// "name:<TAB>equ $c000", as Debian's z80asm writes its label file.
bool IsZ80asmLine(const std::string& line) {
  Cursor c{line};
  if (c.Until(':').empty() || !c.Take(":") || c.Blanks() == 0 || !c.Take("equ $")) return false;
  return AllHex(c.Rest());
}

// "DEFC name = value", with a comment or without.
bool IsDefcLine(const std::string& line) {
  return line.size() > 5 && Upper(line.substr(0, 4)) == "DEFC" && IsBlank(line[4]) && SplitDefinition(line);
}

// A z88dk map line: "name = $C000 ; kind, scope, ..." (kind addr, const or
// comput), or the older "name = $C000, G: module". Gives the kind, when it
// is one.
std::optional<std::string> Z88dkMapKind(const std::string& line) {
  Cursor c{line};
  if (c.Until('=').empty()) return std::nullopt;
  c.Blanks();
  if (!c.Take("=")) return std::nullopt;
  c.Blanks();
  if (!c.Take("$")) return std::nullopt;
  const std::size_t digits = c.at;
  while (!c.End() && IsHex(line[c.at])) ++c.at;
  if (c.at == digits) return std::nullopt;
  c.Blanks();
  if (c.Take(";")) {
    c.Blanks();
    const std::string kind(c.Until(','));
    if ((kind == "addr" || kind == "const" || kind == "comput") && c.Take(",")) return kind;
    return std::nullopt;
  }
  if (c.Take(",")) {
    c.Blanks();
    const std::string_view scope = c.Word();
    if (scope == "G:" || scope == "L:" || scope == "E:") return std::string("addr");
  }
  return std::nullopt;
}

// A symbol line of an sdcc linker map: blanks, the value in hexadecimal
// (eight digits in sdld's 32-bit maps), blanks, the name and the module.
std::optional<SymbolLine> SdccMapSymbol(const std::string& line) {
  Cursor c{line};
  if (c.Blanks() == 0) return std::nullopt;
  const std::string_view value = c.Word();
  if (!AllHex(value, 4) || c.Blanks() == 0) return std::nullopt;
  const std::string_view name = c.Word();
  if (name.empty() || AllHex(name)) return std::nullopt;
  c.Blanks();
  c.Word();  // the module, where the map names one
  c.Blanks();
  if (!c.End()) return std::nullopt;
  SymbolLine symbol;
  symbol.kind = SymbolLine::Kind::definition;
  symbol.name = std::string(name);
  symbol.value = "$" + std::string(value);
  return symbol;
}

// "DEF name 0xC000" of an sdcc NoICE file.
std::optional<SymbolLine> NoiSymbol(const std::string& line) {
  Cursor c{line};
  if (!c.Take("DEF ")) return std::nullopt;
  c.Blanks();
  const std::string_view name = c.Word();
  if (name.empty() || c.Blanks() == 0) return std::nullopt;
  const std::string_view value = c.Word();
  c.Blanks();
  if (!c.End() || !StartsWith(value, "0x") || !AllHex(value.substr(2))) return std::nullopt;
  SymbolLine symbol;
  symbol.kind = SymbolLine::Kind::definition;
  symbol.name = std::string(name);
  symbol.value = std::string(value);
  return symbol;
}

// The names sdcc's linker makes for its own areas: their starts (s__CODE),
// their lengths (l__CODE) and the absolute area; no routine or variable of
// the program.
bool LinkerOwn(const std::string& name) {
  return StartsWith(name, "s__") || StartsWith(name, "l__") || name == ".__.ABS.";
}

bool IsSdccMapHeading(const std::string& line) {
  return StartsWith(line, "Hexadecimal  [") || StartsWith(line, "ASxxxx Linker") ||
         line.find("Value  Global") != std::string::npos;
}

SymbolLine Nothing() { return SymbolLine{}; }

SymbolLine Marked(SymbolLine symbol, bool notAnAddress) {
  if (notAnAddress) symbol.kind = SymbolLine::Kind::notAnAddress;
  return symbol;
}

// The plain definitions: blank lines and ";" comments are nothing, any
// other line a definition or a fault.
SymbolLine PlainLine(const std::string& line) {
  const std::string text = Trimmed(line);
  if (text.empty() || text[0] == ';') return Nothing();
  if (std::optional<SymbolLine> symbol = SplitDefinition(text)) return *symbol;
  SymbolLine fault;
  fault.kind = SymbolLine::Kind::notDefinition;
  return fault;
}

}  // namespace

const char* SymbolFormName(SymbolForm form) {
  switch (form) {
    case SymbolForm::pasmo:
      return "a pasmo symbol table";
    case SymbolForm::z80asm:
      return "a z80asm label file";
    case SymbolForm::z88dkDefc:
      return "a z88dk DEFC list";
    case SymbolForm::z88dkMap:
      return "a z88dk map";
    case SymbolForm::sdccMap:
      return "an sdcc linker map";
    case SymbolForm::sdccNoi:
      return "an sdcc NoICE file";
    case SymbolForm::equates:
      break;
  }
  return "a list of definitions";
}

std::optional<SymbolForm> FormOfLine(const std::string& line) {
  if (IsSdccMapHeading(line)) return SymbolForm::sdccMap;
  if (NoiSymbol(line)) return SymbolForm::sdccNoi;
  if (Z88dkMapKind(Trimmed(line))) return SymbolForm::z88dkMap;
  if (IsPasmoLine(line)) return SymbolForm::pasmo;
  if (IsZ80asmLine(line)) return SymbolForm::z80asm;
  const std::string text = Trimmed(line);
  if (IsDefcLine(text)) return SymbolForm::z88dkDefc;
  if (PlainLine(text).kind == SymbolLine::Kind::definition) return SymbolForm::equates;
  return std::nullopt;
}

SymbolLine ReadSymbolLine(SymbolForm form, const std::string& line) {
  switch (form) {
    case SymbolForm::sdccMap:
      // Everything but the symbol lines is headings and area tables.
      if (std::optional<SymbolLine> symbol = SdccMapSymbol(line)) return Marked(*symbol, LinkerOwn(symbol->name));
      return Nothing();
    case SymbolForm::sdccNoi:
      // Besides DEF lines the file holds LOAD, FILE, LINE and others.
      if (std::optional<SymbolLine> symbol = NoiSymbol(Trimmed(line))) return Marked(*symbol, LinkerOwn(symbol->name));
      return Nothing();
    case SymbolForm::z88dkMap: {
      const std::string text = Trimmed(line);
      const std::optional<std::string> kind = Z88dkMapKind(text);
      if (!kind) return PlainLine(text);
      std::string definition = text.substr(0, text.find_first_of(";,"));
      std::optional<SymbolLine> symbol = SplitDefinition(definition);
      if (!symbol) return PlainLine(text);
      // Constants and computed values are no addresses of the program.
      return Marked(*symbol, *kind != "addr");
    }
    case SymbolForm::equates:
    case SymbolForm::pasmo:
    case SymbolForm::z80asm:
    case SymbolForm::z88dkDefc:
      break;
  }
  return PlainLine(line);
}

bool WriteSymbolFile(const std::string& path, const std::map<std::uint16_t, std::string>& names) {
  SafeFile out(path);
  if (!out.Open()) return false;
  for (const auto& entry : names) {
    std::fprintf(out.Stream(), "%s EQU $%04X\r\n", entry.second.c_str(), static_cast<unsigned>(entry.first));
  }
  return out.Commit();
}
