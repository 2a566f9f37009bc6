// The names of the files an analysis is kept in and written to: the
// collect file (and its rescue file beside it) and the output files of G
// and H. The command line sets them once at start-up; every module that
// opens one of them asks here.
#ifndef CORVANE_BASE_WORKFILES_H
#define CORVANE_BASE_WORKFILES_H

#include <string>

// The collect file: "collect" unless the command line names another.
const std::string& CollectFileName();
void SetCollectFileName(const std::string& name);

// The file unsaved work goes to when the program is ended by a signal: the
// collect file's name with ".rescue" added.
std::string RescueFileName();

// The base name of the output files: "out" unless the command line names
// another or the analysis restored keeps one; G writes it with ".asm"
// added, H with ".html".
const std::string& OutputName();
// The name the command line gives: it holds for the whole session.
void SetOutputName(const std::string& name);
// The name a restored analysis keeps ("out" for one that keeps none): it
// holds unless the command line named one.
void TakeSavedOutputName(const std::string& name);
// The name every file without one of its own means.
constexpr char kDefaultOutputName[] = "out";
std::string SourceFileName();
std::string ReportFileName();

#endif
