// Source generator: writes "out.asm" from the area map, the references and
// the instruction formatter.
//
// The file holds every byte of the local areas once and in address order and
// assembles back to the code: program areas as instructions, void, data, nop
// and mth areas as DEFB rows, address tables as DEFW words, strings as DEFM
// text. Bytes that no assembler could take back as an instruction (unknown
// opcodes and unknown system calls, relative jumps across the end of the
// address space, an instruction cut by the end of its area) are written as
// DEFB lines. Every label name the file uses is defined in it once: by a
// label line, by an XREF declaration, or by a DEFC equate in a closing block.
#ifndef CORVANE_GENASM_GENASM_H
#define CORVANE_GENASM_GENASM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// The G command: writes "out.asm" in the current directory, replacing an
// existing file, and reports on the console. Changes no analysis state.
void VQpass2();

// What a line of the source stands for, for a reader that shows the source
// rather than assembling it (the HTML report).
enum class LineKind : std::uint8_t {
  other,    // header, declarations, origin, includes, equates: no address
  heading,  // the comment line that opens a void area
  label,    // a label line
  code,     // an instruction
  bytes,    // a DEFB row
  words,    // a DEFW word
  text,     // a DEFM line
  comment,  // a comment line of the user's
};

// From offset on, up to the next mark, the lines belong to addr (unused for
// other) and are of kind. Marks stand at line starts, in text order, one at
// a line start at most.
struct LineMark {
  std::uint32_t offset;
  std::uint16_t addr;
  LineKind kind;
  // False for an instruction whose operands name no label (most of them):
  // its line holds no label name.
  bool named = true;
};

struct SourceText {
  // Exactly the bytes that G writes to out.asm, with a NUL after them for
  // the C string functions. The generator writes them in place, so that the
  // text is never copied.
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::vector<LineMark> marks;

  std::string_view text() const { return {bytes.get(), size}; }
  const char* c_str() const { return bytes ? bytes.get() : ""; }
};

// The source as G would write it, into memory, with its line marks.
// Changes no analysis state.
void GenerateSource(SourceText& out);

#endif
