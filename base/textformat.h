// A small formatter for the program's own output texts.
//
// It understands what those texts use (%s, %c, %d, %u, %x, %X with the flags
// '+', '-', '0' and a width, and %%) and gives exactly what snprintf gives
// for them, at a fraction of the cost: the disassembler and the source
// writer format tens of thousands of lines per run. Any other conversion is
// handed to vsnprintf.
#ifndef CORVANE_BASE_TEXTFORMAT_H
#define CORVANE_BASE_TEXTFORMAT_H

#include <cstdarg>
#include <cstddef>

// As snprintf: writes at most size - 1 characters and a terminator, and
// returns the length the whole text would have.
int FormatText(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int VFormatText(char* out, std::size_t size, const char* format, std::va_list args);

#endif
