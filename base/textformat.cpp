// The text formatter: the conversions the program's own texts use, written
// directly; any other conversion goes to vsnprintf.
#include "base/textformat.h"

#include <cstdio>
#include <cstring>

#include "base/base.h"

namespace {

// Appends to a bounded buffer while counting the full length.
struct Sink {
  char* out;
  std::size_t size;
  // Goes on counting after the buffer is full, which is how the untruncated length is known at the
  // end.
  std::size_t n = 0;
  void put(char c) {
    // Comparing n + 1 keeps the last byte free for the terminator and writes nothing when size is
    // 0, without size - 1 wrapping round.
    if (n + 1 < size) out[n] = c;
    ++n;
  }
  void put(const char* s, std::size_t len) {
    if (n + 1 < size) {
      // With size 4 and n 0, "hello" has room for 3: "hel" is copied, n becomes 5, and finish puts
      // the terminator at out[3].
      std::size_t room = size - 1 - n;
      std::memcpy(out + n, s, len < room ? len : room);
    }
    n += len;
  }
  void pad(char c, int count) {
    // A negative count does nothing, so a text wider than its field is written in full.
    for (; count > 0; --count) put(c);
  }
  void finish() {
    if (size) out[n < size ? n : size - 1] = '\0';
  }
};

struct Field {
  bool left = false, plus = false, zero = false;
  int width = 0;
};

// Pads text to the field's width. Because left is tested first, '-' overrides '0', and zeros are
// used for numbers only. signLen is how many leading characters of text are the sign: -42 under
// %05d has padding 2 and gives -0042.
void PutField(Sink& sink, const Field& field, const char* text, std::size_t len, bool numeric,
              std::size_t signLen) {
  int padding = field.width - static_cast<int>(len);
  if (field.left) {
    sink.put(text, len);
    sink.pad(' ', padding);
  } else if (field.zero && numeric) {
    sink.put(text, signLen);  // the sign goes before the zeros
    sink.pad('0', padding);
    sink.put(text + signLen, len - signLen);
  } else {
    sink.pad(' ', padding);
    sink.put(text, len);
  }
}

// Digits are produced lowest first, so they are stored backwards from the end of buf, and the sign
// is then put in front of them. 32 bytes hold the 20 decimal digits of the largest 64-bit value
// with its sign.
void PutUnsigned(Sink& sink, const Field& field, unsigned long value, unsigned base, bool upper,
                 const char* sign) {
  static const char kLower[] = "0123456789abcdef";
  const char* digits = upper ? kHexDigits : kLower;
  char buf[32];
  char* p = buf + sizeof buf;
  // The test comes after the first digit so that 0 prints as "0".
  do {
    *--p = digits[value % base];
    value /= base;
  } while (value);
  std::size_t signLen = std::strlen(sign);
  p -= signLen;
  std::memcpy(p, sign, signLen);
  PutField(sink, field, p, static_cast<std::size_t>(buf + sizeof buf - p), true, signLen);
}

}  // namespace

int VFormatText(char* out, std::size_t size, const char* format, std::va_list args) {
  // The loop uses up args as it goes; this copy still stands at the first argument if vsnprintf
  // has to take over.
  std::va_list original;
  va_copy(original, args);
  Sink sink{out, size};
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      // Plain text goes out as one run, with f left on its last character so that the loop's own
      // step reaches the '%' or the end.
      const char* run = f;
      while (f[1] && f[1] != '%') ++f;
      sink.put(run, static_cast<std::size_t>(f - run + 1));
      continue;
    }
    ++f;
    Field field;
    // Flags may come in any order. A '0' counts as a flag only before the first width digit: %010d
    // is zero with width 10.
    for (;; ++f) {
      if (*f == '-') field.left = true;
      else if (*f == '+') field.plus = true;
      else if (*f == '0') field.zero = true;
      else break;
    }
    while (*f >= '0' && *f <= '9') field.width = field.width * 10 + (*f++ - '0');
    switch (*f) {
      case '%':
        sink.put('%');
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        PutField(sink, field, s, std::strlen(s), false, 0);
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        PutField(sink, field, &c, 1, false, 0);
        break;
      }
      case 'd': {
        int v = va_arg(args, int);
        // Negating after the conversion to unsigned avoids the overflow that -v would have for the
        // lowest int: -2147483648 gives 2147483648.
        unsigned long magnitude = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        PutUnsigned(sink, field, magnitude, 10, false, v < 0 ? "-" : field.plus ? "+" : "");
        break;
      }
      case 'u':
        PutUnsigned(sink, field, va_arg(args, unsigned), 10, false, "");
        break;
      case 'x':
      case 'X':
        PutUnsigned(sink, field, va_arg(args, unsigned), 16, *f == 'X', "");
        break;
      // vsnprintf starts again at out[0] with the whole format, so whatever the sink has already
      // written is simply overwritten.
      default: {
        // Not one of ours: let the C library do the whole text.
        int n = std::vsnprintf(out, size, format, original);
        va_end(original);
        return n;
      }
    }
  }
  va_end(original);
  sink.finish();
  // A result of size or more tells the caller that the text was cut.
  return static_cast<int>(sink.n);
}

int FormatText(char* out, std::size_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  int n = VFormatText(out, size, format, args);
  va_end(args);
  return n;
}
