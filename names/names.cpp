// The store of names and comments, and the rules a name must follow.
#include "names/names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "base/addressbits.h"
#include "base/base.h"
#include "base/hexnumber.h"
#include "history/history.h"

std::map<std::uint16_t, std::string> gNames;
std::map<std::uint16_t, std::string> gComments;

namespace {

constexpr std::size_t kAddressSpace = 0x10000;

// Direct lookups into the two maps, one slot per address: the source writer
// and the formatter ask for every label and every line. Map nodes stay
// where they are until erased, so the pointers stay valid. A bit per
// address says which slots are filled, so that a lookup of an address
// without one reads the bits alone: the slots of a whole address space
// are half a megabyte that a listing would otherwise read page by page.
class AddressSlots {
 public:
  bool has(std::uint16_t a) const { return filled_.test(a); }
  const std::string* get(std::uint16_t a) const { return has(a) ? slots_[a] : nullptr; }
  void set(std::uint16_t a, const std::string* text) {
    slots_[a] = text;
    if (text)
      filled_.set(a);
    else
      filled_.clear(a);
  }

 private:
  AddressBits filled_;
  std::array<const std::string*, kAddressSpace> slots_{};
};

AddressSlots gNameAt;
AddressSlots gCommentAt;
// Every name in upper case, with its address: names are unique whatever
// their case, as the assembler may not tell them apart.
std::map<std::string, std::uint16_t> gNameIndex;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// "L_" and four hex digits, in either case: the spelling of a name the
// program makes up itself.
bool LooksGenerated(const std::string& name) {
  return name.size() == 6 && (name[0] == 'L' || name[0] == 'l') && name[1] == '_' &&
         ParseHex(std::string_view(name).substr(2), kHexBare, 4);
}


std::string Hex4(std::uint16_t addr) {
  char text[5] = {kHexDigits[addr >> 12], kHexDigits[(addr >> 8) & 15], kHexDigits[(addr >> 4) & 15],
                  kHexDigits[addr & 15], '\0'};
  return text;
}

}  // namespace

std::string NameKey(const std::string& word) {
  std::string up = word;
  std::transform(up.begin(), up.end(), up.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return up;
}

std::string NameRefusal(const std::string& name, std::uint16_t addr) {
  if (name.empty()) return "the name is empty.";
  if (name.size() > static_cast<std::size_t>(kMaxNameLength))
    return "a name has at most " + std::to_string(kMaxNameLength) + " characters.";
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (!IsLetter(first) && first != '_') return "a name must begin with a letter or _.";
  for (unsigned char c : name)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return "a name holds only letters, digits and _.";
  if (const char* kind = ReservedWordKind(name)) {
    if (std::strcmp(kind, "system call") == 0) return name + " is the name of a Z88 system call.";
    if (std::strcmp(kind, "unknown call") == 0)
      return name + " is what out.asm writes for a system call it does not know.";
    return name + (kind[0] == 'o' ? " is an " : " is a ") + kind + " of the assembler.";
  }
  if (LooksGenerated(name)) return name + " has the form of a generated name.";
  auto taken = gNameIndex.find(NameKey(name));
  if (taken != gNameIndex.end() && taken->second != addr)
    return *gNameAt.get(taken->second) + " already names " + Hex4(taken->second) + "h.";
  return "";
}

namespace {

// What undoes a change of addr's entry in one of the two stores: the state
// before it, put back by that store's own setter or remover.
template <void (*set)(std::uint16_t, const std::string&), void (*remove)(std::uint16_t)>
void RecordEntry(const AddressSlots& slots, std::uint16_t addr) {
  if (!Recording()) return;
  if (const std::string* before = slots.get(addr))
    RecordUndo([addr, text = *before] { set(addr, text); }, before->size());
  else
    RecordUndo([addr] { remove(addr); });
}

void RecordName(std::uint16_t addr) { RecordEntry<SetName, RemoveName>(gNameAt, addr); }
void RecordComment(std::uint16_t addr) { RecordEntry<SetComment, RemoveComment>(gCommentAt, addr); }

void EraseName(std::uint16_t addr) {
  auto it = gNames.find(addr);
  if (it == gNames.end()) return;
  gNameIndex.erase(NameKey(it->second));
  gNameAt.set(addr, nullptr);
  gNames.erase(it);
}

}  // namespace

void SetName(std::uint16_t addr, const std::string& name) {
  if (const std::string* now = gNameAt.get(addr); now && *now == name) return;
  RecordName(addr);
  EraseName(addr);
  auto it = gNames.emplace(addr, name).first;
  gNameAt.set(addr, &it->second);
  gNameIndex[NameKey(name)] = addr;
}

void RemoveName(std::uint16_t addr) {
  if (!gNameAt.get(addr)) return;
  RecordName(addr);
  EraseName(addr);
}

const std::string* NameOf(std::uint16_t addr) { return gNameAt.get(addr); }
bool HasName(std::uint16_t addr) { return gNameAt.has(addr); }

std::optional<std::uint16_t> AddressNamed(const std::string& name) {
  const auto it = gNameIndex.find(NameKey(name));
  if (it == gNameIndex.end()) return std::nullopt;
  return it->second;
}

int LabelName(std::uint16_t addr, char* buf) {
  if (const std::string* name = gNameAt.get(addr)) {
    const std::size_t len = name->size();
    std::memcpy(buf, name->data(), len);
    buf[len] = '\0';
    return static_cast<int>(len);
  }
  buf[0] = 'L';
  buf[1] = '_';
  PutHex4(buf + 2, addr);
  buf[6] = '\0';
  return 6;
}

std::string CommentRefusal(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return "a comment may not hold a line break or another control character.";
  return "";
}

void SetComment(std::uint16_t addr, const std::string& text) {
  if (const std::string* now = gCommentAt.get(addr); now && *now == text) return;
  RecordComment(addr);
  auto it = gComments.insert_or_assign(addr, text).first;
  gCommentAt.set(addr, &it->second);
}

void RemoveComment(std::uint16_t addr) {
  if (!gCommentAt.get(addr)) return;
  RecordComment(addr);
  gComments.erase(addr);
  gCommentAt.set(addr, nullptr);
}

const std::string* CommentOf(std::uint16_t addr) { return gCommentAt.get(addr); }
bool HasComment(std::uint16_t addr) { return gCommentAt.has(addr); }

std::map<std::uint16_t, NumberForm> gOperandMarks;

namespace {

// Which addresses have a mark: the formatter asks for every operand.
AddressBits gMarked;

void RecordMark(std::uint16_t addr) {
  if (!Recording()) return;
  const auto it = gOperandMarks.find(addr);
  if (it != gOperandMarks.end())
    RecordUndo([addr, form = it->second] { SetOperandMark(addr, form); });
  else
    RecordUndo([addr] { RemoveOperandMark(addr); });
}

const char* const kFormNames[] = {"hex", "decimal", "character", "binary"};

}  // namespace

void SetOperandMark(std::uint16_t addr, NumberForm form) {
  const auto it = gOperandMarks.find(addr);
  if (it != gOperandMarks.end() && it->second == form) return;
  RecordMark(addr);
  gOperandMarks[addr] = form;
  gMarked.set(addr);
}

void RemoveOperandMark(std::uint16_t addr) {
  if (!gOperandMarks.count(addr)) return;
  RecordMark(addr);
  gOperandMarks.erase(addr);
  gMarked.clear(addr);
}

const NumberForm* OperandMarkOf(std::uint16_t addr) {
  if (!gMarked.test(addr)) return nullptr;
  const auto it = gOperandMarks.find(addr);
  return it != gOperandMarks.end() ? &it->second : nullptr;
}

const char* NumberFormName(NumberForm form) { return kFormNames[static_cast<int>(form)]; }

bool NumberFormNamed(const std::string& name, NumberForm& form) {
  for (int f = 0; f < 4; ++f)
    if (name == kFormNames[f]) {
      form = static_cast<NumberForm>(f);
      return true;
    }
  return false;
}

bool NumberFits(std::uint16_t w, NumberForm form) {
  if (form != NumberForm::character) return true;
  return w >= 0x20 && w <= 0x7E && w != '\'' && w != '"' && w != '\\';
}

char* PutNumber(char* out, std::uint16_t w, NumberForm form) {
  switch (form) {
    case NumberForm::hex:
      *out++ = '$';
      return PutHex4(out, w);
    case NumberForm::decimal: {
      char digits[6];
      int n = 0;
      do digits[n++] = static_cast<char>('0' + w % 10);
      while ((w /= 10) != 0);
      while (n) *out++ = digits[--n];
      return out;
    }
    case NumberForm::character:
      *out++ = '\'';
      *out++ = static_cast<char>(w);
      *out++ = '\'';
      return out;
    case NumberForm::binary:
      *out++ = '%';
      for (int bit = 15; bit >= 0; --bit) *out++ = static_cast<char>('0' + (w >> bit & 1));
      return out;
  }
  return out;
}

void ClearNames() {
  for (const auto& entry : gOperandMarks) gMarked.clear(entry.first);
  gOperandMarks.clear();
  for (const auto& entry : gNames) gNameAt.set(entry.first, nullptr);
  for (const auto& entry : gComments) gCommentAt.set(entry.first, nullptr);
  gNames.clear();
  gComments.clear();
  gNameIndex.clear();
}
