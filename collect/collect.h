// The collect file: saves and restores the whole analysis as text.
//
// The collect file (CollectFileName(), "collect" unless the command line
// names another) holds the code file name, both area lists, the code and
// data references split by their local standing, and the include-group
// flags, in eight brace-delimited blocks of CR LF lines, followed by the
// extension sections (collect/extensions.h).
#ifndef CORVANE_COLLECT_COLLECT_H
#define CORVANE_COLLECT_COLLECT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

// The C command: writes the collect file. The text goes to a temporary
// file first, which replaces the collect file only when it was written and
// closed without error; otherwise the file stays as it was.
// True when the analysis is now saved.
bool GenCollectFile();

// Writes the analysis in the same format, in the same safe way, printing
// nothing, under name or, where a file has that name already, beside it as
// name.1, name.2 ...: it never replaces a file. The name it took, or
// nullopt when it could not be written. The rescue file is written so.
std::optional<std::string> WriteCollectBeside(const std::string& name);

// Restores the analysis from "collect" into the (empty) analysis state and
// opens the code file it names. Prints its own messages. False, with one
// line saying why, when "collect" is not a regular file or cannot be read up
// to the code file name, or when that code file cannot be used (missing,
// not a regular file, empty); nothing is restored then. Saved local areas
// that end elsewhere than the code are fitted to it, with one line.
bool ReadCollectFile();

// The same for an analysis in memory: release() is called to let it go
// only once the new code file has been opened. When the restore cannot go
// on, the lines say why and the analysis in memory is kept.
bool ReadCollectFileReplacing(void (*release)());

// True when something named "collect" is there (of whatever file type).
bool CollectFileExists();

// What "collect" holds at its head, read without restoring or printing
// anything: the code file name, the origin a restore would take (the
// lowest start of the local areas), and the platform its Platform section
// gives, read by the rules a restore reads it by. Each is empty when the
// file does not hold it in a readable form (or cannot be opened); a file
// without a readable Platform section restores as one for the z88.
struct CollectHead {
  std::optional<std::string> name;
  std::optional<std::int32_t> origin;
  std::optional<Platform> platform;
};
CollectHead PeekCollectFile();

// The sections of the collect file that this version does not know (a
// misspelt heading, a section of a newer version), kept as they were read:
// the heading line and the body lines, without their line ends. They belong
// to the analysis: C writes them back after the known sections, byte for
// byte, and they are released, replaced and undone with it.
struct KeptSection {
  std::string heading;             // the whole heading line, "; Name:"
  std::vector<std::string> lines;  // the body between "{" and "}"
  std::size_t size() const;        // the bytes it holds
};
extern std::vector<KeptSection> gKeptSections;

// The largest extension section read, in bytes of its body: a larger one
// is left out with one line, so that no file can make the program read
// more into memory than this at once. Kept sections together hold at most
// as much.
constexpr std::size_t kMaxSectionBytes = std::size_t(16) << 20;

#endif
