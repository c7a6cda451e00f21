// The bounded printf-style formatter, narrow and wide.
//
// Ordinary characters, the string/character conversions and the integer
// conversions are written here; a finite floating-point value without the
// "#" flag is converted by std::to_chars (the same text as printf's, digit
// for digit) and padded here, anything else is rebuilt as a conversion for
// its value and handed to snprintf. Numbers go through a small scratch area
// on the stack.
// Nothing is allocated, nothing is written at or past `size`, and a value of
// the wrong kind (or a missing one) is read as 0 or as a null string.
#include "foundation/text/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Scratch area for one numeric conversion (characters, terminator excluded).
constexpr int kScratchChars = 120;
// Width and precision beyond this only add characters past the scratch area.
constexpr int kMaxFieldValue = 1024;

struct ConversionSpec {
  bool minus = false;
  bool plus = false;
  bool space = false;
  bool hash = false;
  bool zero = false;
  int width = -1;      // -1: not given
  int precision = -1;  // -1: not given
  bool bareDot = false;  // "." without digits or "*"
  int countH = 0;
  int countL = 0;
  bool wide64 = false;  // "ll", "I64", "I", "j", "z", "t"
};

template <class Ch>
struct Output {
  Ch* buffer;
  uint32_t size;
  uint32_t pos;

  bool Full() const { return pos >= size; }
  void Put(Ch c) {
    if (pos < size) buffer[pos++] = c;
  }
};

inline bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }

const FormatArg* NextValue(FormatArgList& values) {
  if (values.args == nullptr || values.next >= values.count) return nullptr;
  return &values.args[values.next++];
}

// A "*" width or precision: an int taken from the list (0 when absent).
int StarValue(FormatArgList& values) {
  const FormatArg* a = NextValue(values);
  if (a == nullptr) return 0;
  switch (a->kind) {
    case FormatArg::kSigned:
      if (a->i > kMaxFieldValue) return kMaxFieldValue;
      if (a->i < -kMaxFieldValue) return -kMaxFieldValue;
      return int(a->i);
    case FormatArg::kUnsigned:
      return a->u > uint64_t(kMaxFieldValue) ? kMaxFieldValue : int(a->u);
    default:
      return 0;
  }
}

int Clamp(int v) { return v > kMaxFieldValue ? kMaxFieldValue : v; }

bool IsPointerKind(const FormatArg* a) {
  return a->kind == FormatArg::kPointer || a->kind == FormatArg::kNarrow || a->kind == FormatArg::kWide ||
         a->kind == FormatArg::kIntOut;
}

uint64_t PointerBits(const FormatArg* a) { return uint64_t(reinterpret_cast<uintptr_t>(a->p)); }

// Decimal text of a non-negative int (at most kMaxFieldValue) at out; returns
// the end.
char* AppendSmallInt(char* out, int v) {
  char tmp[12];
  int n = 0;
  do {
    tmp[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) *out++ = tmp[--n];
  return out;
}

// Appends the flags, width and precision of `spec` to `out` (at least 40 chars).
char* AppendFieldText(char* out, const ConversionSpec& spec, bool withPrecision) {
  if (spec.minus) *out++ = '-';
  if (spec.plus) *out++ = '+';
  if (spec.space) *out++ = ' ';
  if (spec.hash) *out++ = '#';
  if (spec.zero) *out++ = '0';
  if (spec.width >= 0) out = AppendSmallInt(out, spec.width);
  if (withPrecision) {
    if (spec.precision >= 0) {
      *out++ = '.';
      out = AppendSmallInt(out, spec.precision);
    } else if (spec.bareDot) {
      *out++ = '.';
    }
  }
  *out = 0;
  return out;
}

// Builds the text of one conversion piece by piece, cut to `limit`
// characters: the scratch area, as snprintf's result would be, or less when
// an integer is written straight into the caller's buffer (the scratch text
// cut to the room left is the same characters).
struct ScratchWriter {
  char* out;
  int limit = kScratchChars;
  bool terminate = true;  // a terminator after the text (inside the scratch area)
  int n = 0;
  void Fill(char c, int count) {
    if (count > limit - n) count = limit - n;
    if (count <= 0) return;
    std::memset(out + n, c, size_t(count));
    n += count;
  }
  void Copy(const char* text, int count) {
    if (count > limit - n) count = limit - n;
    if (count <= 0) return;
    std::memcpy(out + n, text, size_t(count));
    n += count;
  }
  int End() {
    if (terminate) out[n] = 0;
    return n;
  }
};

// Writes one integer conversion (d i u o x X) into `scratch` with printf's
// rules for the flags, width and precision; returns its length (cut to the
// scratch area, as snprintf's result would be).
int FormatInteger(char* scratch, char conversion, const ConversionSpec& spec, bool negative, uint64_t magnitude,
                  int limit = kScratchChars, bool terminate = true) {
  // Digits, least significant last, right-aligned in `digits`.
  char digits[24];
  char* end = digits + sizeof(digits);
  char* d = end;
  if (conversion == 'x' || conversion == 'X') {
    const char* hex = conversion == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    for (uint64_t v = magnitude; v; v >>= 4) *--d = hex[v & 15];
  } else if (conversion == 'o') {
    for (uint64_t v = magnitude; v; v >>= 3) *--d = char('0' + (v & 7));
  } else {
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint64_t v = magnitude;
    while (v > 0xFFFFFFFFu) {
      const uint32_t pair = uint32_t(v % 100) * 2;
      v /= 100;
      *--d = kPairs[pair + 1];
      *--d = kPairs[pair];
    }
    // The rest in 32 bits, whose division by 100 is cheaper.
    uint32_t v32 = uint32_t(v);
    while (v32 >= 100) {
      const uint32_t pair = (v32 % 100) * 2;
      v32 /= 100;
      *--d = kPairs[pair + 1];
      *--d = kPairs[pair];
    }
    v = v32;
    if (v >= 10) {
      *--d = kPairs[v * 2 + 1];
      *--d = kPairs[v * 2];
    } else if (v > 0) {
      *--d = char('0' + v);
    }
  }
  int ndigits = int(end - d);
  // Precision: at least that many digits; 1 by default, so 0 prints "0"
  // unless a precision of 0 was asked for.
  int minDigits = spec.precision >= 0 ? spec.precision : (spec.bareDot ? 0 : 1);
  // "#" with octal: the first digit printed is a 0.
  if (conversion == 'o' && spec.hash && minDigits <= ndigits) minDigits = ndigits + 1;
  const int zeros = minDigits > ndigits ? minDigits - ndigits : 0;

  char prefix[2];
  int nprefix = 0;
  if (conversion == 'd' || conversion == 'i') {
    if (negative)
      prefix[nprefix++] = '-';
    else if (spec.plus)
      prefix[nprefix++] = '+';
    else if (spec.space)
      prefix[nprefix++] = ' ';
  } else if ((conversion == 'x' || conversion == 'X') && spec.hash && magnitude != 0) {
    prefix[nprefix++] = '0';
    prefix[nprefix++] = conversion;
  }
  const int body = nprefix + zeros + ndigits;
  const int pad = spec.width > body ? spec.width - body : 0;
  const bool zeroPad = spec.zero && !spec.minus && spec.precision < 0 && !spec.bareDot;

  ScratchWriter w{scratch, limit, terminate};
  if (!spec.minus && !zeroPad) w.Fill(' ', pad);
  w.Copy(prefix, nprefix);
  if (zeroPad) w.Fill('0', pad);
  w.Fill('0', zeros);
  w.Copy(d, ndigits);
  if (spec.minus) w.Fill(' ', pad);
  return w.End();
}

// A finite value of e E f g G without "#": the digits from std::to_chars
// (printf's own text for the same precision), then sign, padding and zeros
// as printf places them. False (nothing written) when the digits do not fit
// the conversion buffer; the caller then asks snprintf.
bool FormatFloatDigits(char* scratch, char conversion, const ConversionSpec& spec, double v, int* length) {
  char digits[352];
  const int precision = spec.precision >= 0 ? spec.precision : (spec.bareDot ? 0 : 6);
  std::chars_format style = std::chars_format::fixed;
  if (conversion == 'e' || conversion == 'E') style = std::chars_format::scientific;
  if (conversion == 'g' || conversion == 'G') style = std::chars_format::general;
  const bool negative = std::signbit(v);
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof(digits), negative ? -v : v, style, precision);
  if (r.ec != std::errc()) return false;
  const int ndigits = int(r.ptr - digits);
  if (conversion == 'E' || conversion == 'G') {
    for (int i = 0; i < ndigits; ++i)
      if (digits[i] == 'e') digits[i] = 'E';
  }
  char sign = 0;
  if (negative)
    sign = '-';
  else if (spec.plus)
    sign = '+';
  else if (spec.space)
    sign = ' ';
  const int body = ndigits + (sign ? 1 : 0);
  const int pad = spec.width > body ? spec.width - body : 0;
  ScratchWriter w{scratch};
  if (!spec.minus && !spec.zero) w.Fill(' ', pad);
  if (sign) w.Copy(&sign, 1);
  if (!spec.minus && spec.zero) w.Fill('0', pad);
  w.Copy(digits, ndigits);
  if (spec.minus) w.Fill(' ', pad);
  *length = w.End();
  return true;
}

// Formats one numeric conversion into `scratch`; returns its length. An
// integer conversion (d i o u x X p) may be given a smaller limit and no
// terminator, to write straight into the caller's buffer.
int FormatNumber(char* scratch, char conversion, const ConversionSpec& spec, const FormatArg* a,
                 int limit = kScratchChars, bool terminate = true) {
  char fmt[64];
  char* p = fmt;
  *p++ = '%';
  int written = 0;
  switch (conversion) {
    case 'd':
    case 'i': {
      int64_t v = 0;
      if (a != nullptr) {
        if (a->kind == FormatArg::kSigned) {
          v = a->i;
        } else if (a->kind == FormatArg::kUnsigned) {
          // An unsigned value that fits in 32 bits reads as the int of the
          // same bits, as a 32-bit vararg would.
          v = (!spec.wide64 && a->u <= 0xFFFFFFFFull) ? int64_t(int32_t(uint32_t(a->u))) : int64_t(a->u);
        } else if (a->kind == FormatArg::kDouble) {
          double d = a->d;
          v = (d >= -9.2e18 && d <= 9.2e18) ? int64_t(d) : 0;
        } else {
          v = int64_t(PointerBits(a));
        }
      }
      if (!spec.wide64) {
        if (spec.countH >= 2) {
          v = int64_t(static_cast<signed char>(v));
        } else if (spec.countH == 1) {
          v = int64_t(static_cast<short>(v));
        }
      }
      return FormatInteger(scratch, conversion, spec, v < 0, v < 0 ? 0 - uint64_t(v) : uint64_t(v), limit, terminate);
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      uint64_t v = 0;
      if (a != nullptr) {
        if (a->kind == FormatArg::kSigned) {
          // A negative int prints its 32-bit form unless its length letters ask for 64 bits.
          bool fits32 = a->i >= INT32_MIN && a->i <= INT32_MAX;
          v = (!spec.wide64 && fits32) ? uint64_t(uint32_t(int32_t(a->i))) : uint64_t(a->i);
        } else if (a->kind == FormatArg::kUnsigned) {
          v = a->u;
        } else if (a->kind == FormatArg::kDouble) {
          double d = a->d;
          v = (d >= 0 && d <= 1.8e19) ? uint64_t(d) : 0;
        } else {
          v = PointerBits(a);
        }
      }
      if (!spec.wide64) {
        if (spec.countH >= 2) {
          v = uint8_t(v);
        } else if (spec.countH == 1) {
          v = uint16_t(v);
        }
      }
      return FormatInteger(scratch, conversion, spec, false, v, limit, terminate);
    }
    case 'p': {
      // 16 upper-case hex digits without "0x"; only "-" and the width apply.
      uint64_t v = 0;
      if (a != nullptr) {
        if (IsPointerKind(a)) {
          v = PointerBits(a);
        } else if (a->kind == FormatArg::kSigned || a->kind == FormatArg::kUnsigned) {
          v = a->u;
        }
      }
      ConversionSpec hex;
      hex.minus = spec.minus;
      hex.width = spec.width;
      hex.precision = 16;
      return FormatInteger(scratch, 'X', hex, false, v, limit, terminate);
    }
    default: {  // e E f g G
      double v = 0.0;
      if (a != nullptr) {
        if (a->kind == FormatArg::kDouble) {
          v = a->d;
        } else if (a->kind == FormatArg::kSigned) {
          v = double(a->i);
        } else if (a->kind == FormatArg::kUnsigned) {
          v = double(a->u);
        }
      }
      int length = 0;
      if (!spec.hash && std::isfinite(v) && FormatFloatDigits(scratch, conversion, spec, v, &length)) return length;
      p = AppendFieldText(p, spec, true);
      *p++ = conversion;
      *p = 0;
      written = snprintf(scratch, kScratchChars + 1, fmt, v);
      break;
    }
  }
  if (written < 0) return 0;
  return written > kScratchChars ? kScratchChars : written;
}

// A string or character value, read in whichever width it was given.
struct TextValue {
  const char* narrow = nullptr;
  const char16_t* wide = nullptr;
  uint32_t length = 0;
  bool isNull = false;
};

template <class Ch>
Ch NarrowFromWide(char16_t c) {
  return Ch(c);
}
template <>
char NarrowFromWide<char>(char16_t c) {
  return c >= 256 ? '?' : char(uint8_t(c));
}

template <class Ch>
void PutPadding(Output<Ch>& out, const ConversionSpec& spec, uint32_t length, bool before) {
  if (spec.width < 0 || uint32_t(spec.width) <= length) return;
  bool padAfter = spec.minus || spec.zero;
  if (padAfter == before) return;
  Ch pad = Ch(spec.zero ? '0' : ' ');
  for (uint32_t n = uint32_t(spec.width) - length; n > 0 && !out.Full(); --n) out.Put(pad);
}

template <class Ch>
void PutText(Output<Ch>& out, const ConversionSpec& spec, const TextValue& t) {
  PutPadding(out, spec, t.length, true);
  if (t.isNull) {
    for (const char* s = "[NULL]"; *s; ++s) out.Put(Ch(*s));
  } else if (t.narrow != nullptr) {
    for (uint32_t i = 0; i < t.length && !out.Full(); ++i) out.Put(Ch(uint8_t(t.narrow[i])));
  } else {
    for (uint32_t i = 0; i < t.length && !out.Full(); ++i) out.Put(NarrowFromWide<Ch>(t.wide[i]));
  }
  PutPadding(out, spec, t.length, false);
}

template <class Ch>
void PutString(Output<Ch>& out, const ConversionSpec& spec, const FormatArg* a) {
  TextValue t;
  uint32_t limit = spec.precision >= 0 ? uint32_t(spec.precision) : 0xFFFFFFFFu;
  if (a != nullptr && a->kind == FormatArg::kNarrow && a->s != nullptr) {
    t.narrow = a->s;
    while (t.length < limit && t.narrow[t.length] != 0) ++t.length;
  } else if (a != nullptr && a->kind == FormatArg::kWide && a->w != nullptr) {
    t.wide = a->w;
    while (t.length < limit && t.wide[t.length] != 0) ++t.length;
  } else {
    // A null string, a missing value or a value that is not a string.
    t.isNull = true;
    t.length = 6;
  }
  PutText(out, spec, t);
}

// `wideChar`: the conversion takes a 16-bit character (else the low byte).
template <class Ch>
void PutChar(Output<Ch>& out, const ConversionSpec& spec, const FormatArg* a, bool wideChar) {
  uint64_t v = 0;
  if (a != nullptr && (a->kind == FormatArg::kSigned || a->kind == FormatArg::kUnsigned)) v = a->u;
  char16_t c = wideChar ? char16_t(v & 0xFFFF) : char16_t(v & 0xFF);
  char16_t one[1] = {c};
  TextValue t;
  t.wide = one;
  t.length = (c == 0 || spec.precision == 0) ? 0 : 1;
  PutText(out, spec, t);
}

template <class Ch>
uint32_t FormatImpl(Ch* buffer, const Ch* format, uint32_t size, FormatArgList& values, uint8_t alwaysTerminate,
                    bool wideFormatter) {
  if (buffer == nullptr || format == nullptr || size == 0) return 0;
  Output<Ch> out{buffer, size, 0};
  const Ch* f = format;
  while (*f != 0 && !out.Full()) {
    if (*f != Ch('%')) {
      // A run of ordinary characters, as far as the room allows.
      do {
        out.buffer[out.pos++] = *f++;
      } while (*f != 0 && *f != Ch('%') && out.pos < size);
      continue;
    }
    const Ch* specStart = f++;
    ConversionSpec spec;
    for (;; ++f) {
      if (*f == Ch('-')) {
        spec.minus = true;
      } else if (*f == Ch('+')) {
        spec.plus = true;
      } else if (*f == Ch(' ')) {
        spec.space = true;
      } else if (*f == Ch('#')) {
        spec.hash = true;
      } else if (*f == Ch('0')) {
        spec.zero = true;
      } else {
        break;
      }
    }
    if (*f == Ch('*')) {
      ++f;
      int w = StarValue(values);
      if (w < 0) {
        spec.minus = true;
        w = -w;
      }
      spec.width = w;
    } else if (IsDigit(uint32_t(*f))) {
      int w = 0;
      while (IsDigit(uint32_t(*f))) w = Clamp(w * 10 + int(*f++ - Ch('0')));
      spec.width = w;
    }
    if (*f == Ch('.')) {
      ++f;
      if (*f == Ch('*')) {
        ++f;
        int pr = StarValue(values);
        spec.precision = pr >= 0 ? pr : -1;
      } else if (IsDigit(uint32_t(*f))) {
        int pr = 0;
        while (IsDigit(uint32_t(*f))) pr = Clamp(pr * 10 + int(*f++ - Ch('0')));
        spec.precision = pr;
      } else {
        spec.bareDot = true;
      }
    }
    for (;;) {
      if (*f == Ch('h')) {
        ++spec.countH;
        ++f;
      } else if (*f == Ch('l')) {
        if (++spec.countL >= 2) spec.wide64 = true;
        ++f;
      } else if (*f == Ch('L')) {
        ++f;
      } else if (*f == Ch('j') || *f == Ch('z') || *f == Ch('t')) {
        spec.wide64 = true;
        ++f;
      } else if (*f == Ch('I')) {
        ++f;
        if (f[0] == Ch('6') && f[1] == Ch('4')) {
          spec.wide64 = true;
          f += 2;
        } else if (f[0] == Ch('3') && f[1] == Ch('2')) {
          f += 2;
        } else {
          spec.wide64 = true;  // pointer-sized
        }
      } else {
        break;
      }
    }
    const Ch conv = *f;
    if (conv != 0) ++f;
    switch (conv) {
      case Ch('e'):
      case Ch('E'):
      case Ch('f'):
      case Ch('g'):
      case Ch('G'):
      case Ch('d'):
      case Ch('i'):
      case Ch('o'):
      case Ch('u'):
      case Ch('x'):
      case Ch('X'):
      case Ch('p'): {
        if constexpr (sizeof(Ch) == 1) {
          if (conv != 'e' && conv != 'E' && conv != 'f' && conv != 'g' && conv != 'G') {
            // An integer goes straight into the buffer.
            const uint32_t room = size - out.pos;
            const int limit = room < uint32_t(kScratchChars) ? int(room) : kScratchChars;
            out.pos += uint32_t(FormatNumber(out.buffer + out.pos, char(conv), spec, NextValue(values), limit, false));
            break;
          }
        }
        char scratch[kScratchChars + 1];
        int n = FormatNumber(scratch, char(conv), spec, NextValue(values));
        if (uint32_t(n) > size - out.pos) n = int(size - out.pos);
        if constexpr (sizeof(Ch) == 1) {
          std::memcpy(out.buffer + out.pos, scratch, size_t(n));
        } else {
          for (int i = 0; i < n; ++i) out.buffer[out.pos + uint32_t(i)] = Ch(uint8_t(scratch[i]));
        }
        out.pos += uint32_t(n);
        break;
      }
      case Ch('%'):
        out.Put(Ch('%'));
        break;
      case Ch('s'):
      case Ch('S'):
        // The string is written in the buffer's own width whichever width it
        // was given in; the letter only says which width the caller meant.
        PutString(out, spec, NextValue(values));
        break;
      case Ch('c'):
      case Ch('C'): {
        bool wideChar = (conv == Ch('C')) != wideFormatter;
        PutChar(out, spec, NextValue(values), wideChar);
        break;
      }
      case Ch('n'):
        // Writing the count through a value is never done: the value is skipped.
        NextValue(values);
        break;
      default:
        for (const Ch* s = specStart; s < f && !out.Full(); ++s) out.Put(*s);
        break;
    }
  }
  if (out.pos < size) {
    buffer[out.pos] = 0;
    return out.pos;
  }
  if (alwaysTerminate) {
    buffer[size - 1] = 0;
    return size - 1;
  }
  return size;
}

}  // namespace

uint32_t String_VFormat(char* buffer, const char* format, uint32_t size, FormatArgList& values,
                        uint8_t alwaysTerminate) {
  return FormatImpl<char>(buffer, format, size, values, alwaysTerminate, false);
}

uint32_t String_VFormatWide(char16_t* buffer, const char16_t* format, uint32_t size, FormatArgList& values,
                            uint8_t alwaysTerminate) {
  return FormatImpl<char16_t>(buffer, format, size, values, alwaysTerminate, true);
}
