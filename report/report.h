// The HTML report: one self-contained page of the analysis, "out.html",
// with a map of the code's address range coloured by area kind and the
// whole source as out.asm holds it, every line anchored by its address and
// every name a link to its definition.
//
// The page fetches nothing: its styles are inside it, it has no script, and
// it opens from disk. Every text that comes from the code or the user is
// escaped.
#ifndef CORVANE_REPORT_REPORT_H
#define CORVANE_REPORT_REPORT_H

#include <cstdint>
#include <string>
#include <string_view>

// The H command: writes "out.html" in the current directory through a
// temporary file renamed over the old one, and says so in one line.
// Changes no analysis state.
void GenHtmlReport();

// The page of the current analysis.
std::string ReportHtml();

// Bytes per map cell for code of size bytes: 1, 2, 4, 8 or 16, the smallest
// that keeps the map within kMapMaxCells cells.
constexpr int kMapMaxCells = 4096;
int MapBytesPerCell(std::int32_t size);

// Appends text with &, <, >, " and ' written as character references.
void AppendEscaped(std::string& out, std::string_view text);

#endif
