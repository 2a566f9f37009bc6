// The names of the analysis's files.
#include "base/workfiles.h"

namespace {

// A static inside a function is built at the first call, so the name is ready even for code that
// runs during static initialisation.
std::string& CollectName() {
  static std::string name = "collect";
  return name;
}

std::string& Output() {
  static std::string name = kDefaultOutputName;
  return name;
}

bool gOutputGiven = false;  // named on the command line

}  // namespace

const std::string& CollectFileName() { return CollectName(); }
void SetCollectFileName(const std::string& name) { CollectName() = name; }
// Put together at each call, so it follows a later SetCollectFileName.
std::string RescueFileName() { return CollectName() + ".rescue"; }

const std::string& OutputName() { return Output(); }
void SetOutputName(const std::string& name) {
  Output() = name;
  gOutputGiven = true;
}
// The flag makes the command line's name win whichever of the two setters runs first.
void TakeSavedOutputName(const std::string& name) {
  if (!gOutputGiven) Output() = name;
}
std::string SourceFileName() { return Output() + ".asm"; }
std::string ReportFileName() { return Output() + ".html"; }
