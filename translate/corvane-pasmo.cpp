// corvane-pasmo: translates an "out.asm" written by Corvane into a source
// that Debian's pasmo assembles back to the bytes of the code file.
//
//   corvane-pasmo out.asm out.pasmo.asm && pasmo out.pasmo.asm out.bin
#include <cstdio>
#include <string>

#include "base/safefile.h"
#include "translate/translate.h"

namespace {

const char kUsage[] =
    "Usage: corvane-pasmo SOURCE TARGET [COLLECT]\n"
    "\n"
    "Translates SOURCE, an out.asm written by Corvane (Z88 assembler syntax),\n"
    "into TARGET, a source for Debian's pasmo, which assembles it back to the\n"
    "bytes of the code file:\n"
    "\n"
    "  corvane-pasmo out.asm out.pasmo.asm && pasmo out.pasmo.asm out.bin\n"
    "\n"
    "COLLECT, the collect file of the analysis, gives the addresses of the\n"
    "names given with N or I: out.asm declares a named external address by\n"
    "its name alone. With it, every label line of a given name is checked too.\n"
    "\n"
    "Exit status: 0 when TARGET was written; 1 when SOURCE or COLLECT cannot be\n"
    "read, SOURCE holds a line that out.asm never holds or COLLECT a damaged\n"
    "Names section, or TARGET cannot be written (TARGET is then left as it\n"
    "was); 2 for a wrong command line.\n";

// These values are the ones kUsage lists under "Exit status", so the two must change together.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Appends to text, so the caller passes an empty string; after a failed read it may hold part of
// the file. Binary mode keeps the CR LF line ends that the translator demands.
bool ReadWhole(const std::string& name, std::string& text) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
  // and it needs the stream still open.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string source = argv[1];
  const std::string target = argv[2];
  std::string text;
  if (!ReadWhole(source, text)) {
    std::fprintf(stderr, "corvane-pasmo: cannot read %s\n", source.c_str());
    return kExitFailed;
  }
  // The translator accepts empty text and returns an empty result, which would replace TARGET with
  // an empty file.
  if (text.empty()) {
    std::fprintf(stderr, "corvane-pasmo: %s is empty\n", source.c_str());
    return kExitFailed;
  }
  // Stays empty without COLLECT: labels with given names then go unchecked, and an XREF of one
  // fails the translation.
  PasmoNames names;
  if (argc == 4) {
    const std::string collect = argv[3];
    std::string saved;
    if (!ReadWhole(collect, saved)) {
      std::fprintf(stderr, "corvane-pasmo: cannot read %s\n", collect.c_str());
      return kExitFailed;
    }
    // A collect file without a Names section passes and adds no names.
    if (!NamesFromCollect(saved, names)) {
      std::fprintf(stderr, "corvane-pasmo: %s has a damaged Names section\n", collect.c_str());
      return kExitFailed;
    }
  }
  const PasmoTranslation t = TranslateForPasmo(text, names);
  if (!t.ok) {
    std::fprintf(stderr, "corvane-pasmo: %s, %s\n", source.c_str(), t.error.c_str());
    return kExitFailed;
  }
  SafeFile out(target);
  // The order matters: Commit is reached only after Open succeeded and fwrite took the full count,
  // so a short write never gets committed.
  if (!out.Open() || std::fwrite(t.text.data(), 1, t.text.size(), out.Stream()) != t.text.size() ||
      !out.Commit()) {
    std::fprintf(stderr, "corvane-pasmo: cannot write %s\n", target.c_str());
    return kExitFailed;
  }
  return 0;
}
