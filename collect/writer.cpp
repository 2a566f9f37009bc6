// The collect file writer.
//
// The file is written in binary with CR LF line ends spelled out in the
// formats below. It goes to a temporary file beside the target that is
// renamed over it only once every byte is on disk (base/safefile.h), so a
// failed save never costs the previous one.
#include <cstdio>

#include "base/safefile.h"
#include "base/workfiles.h"
#include "codeimage/codeimage.h"
#include "collect/collect.h"
#include "collect/collect_internal.h"
#include "collect/extensions.h"
#include "refs/refs.h"
#include "vq/vq.h"

std::FILE* collect = nullptr;

namespace {

// The eight base blocks, in file order; the extension sections follow.
const char kFileBlock[] = "; File:\r\n{%s}\r\n\r\n";
const char kLocalAreasHead[] = "; Local Areas:\r\n";
const char kExternAreasHead[] = "; External Areas:\r\n";
const char kAreaBlockEnd[] = "\r\n";
const char kLocalLabelsHead[] = "; Local Label References:\r\n{";
const char kExternLabelsHead[] = "; External Label References:\r\n{";
const char kLocalDataHead[] = "; Local Data References:\r\n{";
const char kExternDataHead[] = "; External Data References:\r\n{";
const char kRefListEnd[] = "\r\n}\r\n\r\n";
const char kIncludeHead[] = "; Include files referenced in code:\r\n";

// An area list: four entries a line.
const char kAreaListOpen[] = "{";
const char kAreaNewLine[] = "\r\n($%04X, $%04X %s)";
const char kAreaSameLine[] = ", ($%04X, $%04X %s)";
const char kAreaListClose[] = "\r\n}\r\n";
constexpr int kAreasPerLine = 4;

// A reference list: eight addresses a line.
const char kAddrNewLine[] = "\r\n$%04X";
const char kAddrSameLine[] = ", $%04X";
constexpr int kAddrsPerLine = 8;

// The include block: one line per group 1 to 20.
const char kIncludeOpen[] = "{\r\n";
const char kGroupOn[] = "\t1 ; '%s.def'\r\n";
const char kGroupOff[] = "\t0 ; '%s.def'\r\n";
const char kIncludeClose[] = "}\r\n\r\n";

const char kMsgCannotCreate[] = "Couldn't create collect file.\n";
const char kMsgCreating[] = "Creating Collect file...\n";
const char kMsgCreated[] = "Collect file created.\n";

std::int16_t counter = 0;  // addresses written so far on the current reference list

void WriteAddress(std::uint16_t addr) {
  std::fprintf(collect, counter % kAddrsPerLine == 0 ? kAddrNewLine : kAddrSameLine,
               static_cast<unsigned>(addr));
  counter = static_cast<std::int16_t>(counter + 1);
}

void WriteRefBlock(const char* heading, avlnode* tree, avlaction item) {
  std::fputs(heading, collect);
  counter = 0;
  if (tree) inorder(tree, item);
  std::fputs(kRefListEnd, collect);
}

void WriteBlocks() {
  std::fprintf(collect, kFileBlock, Z80codeflnm);
  std::fputs(kLocalAreasHead, collect);
  ListAreas(gAreas);
  std::fputs(kAreaBlockEnd, collect);
  std::fputs(kExternAreasHead, collect);
  ListAreas(gExtern);
  std::fputs(kAreaBlockEnd, collect);
  WriteRefBlock(kLocalLabelsHead, gLabelRef, LocAddrItem);
  WriteRefBlock(kExternLabelsHead, gLabelRef, ExtAddrItem);
  WriteRefBlock(kLocalDataHead, gDataRef, LocDataItem);
  WriteRefBlock(kExternDataHead, gDataRef, ExtDataItem);
  std::fputs(kIncludeHead, collect);
  ListIncludeFiles();
  WriteExtensionSections();
}

// Writes the analysis into out; true when it is now in place.
bool WriteAndCommit(SafeFile& out) {
  collect = out.Stream();
  WriteBlocks();
  collect = nullptr;
  return out.Commit();
}

}  // namespace

bool GenCollectFile() {
  SafeFile out(CollectFileName());
  if (!out.Open()) {
    std::printf("%s", kMsgCannotCreate);
    return false;
  }
  std::printf("%s", kMsgCreating);
  if (!WriteAndCommit(out)) {
    std::printf("%s", kMsgCannotCreate);
    return false;
  }
  std::printf("%s", kMsgCreated);
  return true;
}

std::optional<std::string> WriteCollectBeside(const std::string& name) {
  SafeFile out(name);
  if (!out.Open()) return std::nullopt;
  collect = out.Stream();
  WriteBlocks();
  collect = nullptr;
  std::string taken;
  if (!out.CommitBeside(taken)) return std::nullopt;
  return taken;
}

void ListAreas(const area* currarea) {
  std::fputs(kAreaListOpen, collect);
  for (int count = 0; currarea; currarea = currarea->nextarea, ++count) {
    atype t = currarea->areatype <= mth ? currarea->areatype : vacuum;
    std::fprintf(collect, count % kAreasPerLine == 0 ? kAreaNewLine : kAreaSameLine,
                 static_cast<unsigned>(currarea->start), static_cast<unsigned>(currarea->end),
                 gAreaTypes[t]);
  }
  std::fputs(kAreaListClose, collect);
}

void LocAddrItem(void* itemptr) {
  const Label* item = static_cast<const Label*>(itemptr);
  if (item->local == true_) WriteAddress(item->addr);
}

void ExtAddrItem(void* itemptr) {
  const Label* item = static_cast<const Label*>(itemptr);
  if (item->local != true_) WriteAddress(item->addr);
}

void LocDataItem(void* itemptr) {
  const Data* item = static_cast<const Data*>(itemptr);
  if (item->local == true_ && item->referenced == true_) WriteAddress(item->addr);
}

void ExtDataItem(void* itemptr) {
  const Data* item = static_cast<const Data*>(itemptr);
  if (item->local != true_ && item->referenced == true_) WriteAddress(item->addr);
}

void ListIncludeFiles() {
  std::fputs(kIncludeOpen, collect);
  for (int i = kFirstWrittenGroup; i <= kLastWrittenGroup; ++i) {
    std::fprintf(collect, gIncludeList[i] == true_ ? kGroupOn : kGroupOff, gIncludeFiles[i]);
  }
  std::fputs(kIncludeClose, collect);
}
