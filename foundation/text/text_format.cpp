// The bounded printf-style formatter, narrow and wide.
//
// Ordinary characters, the string/character conversions and the integer
// conversions are written here; floating-point conversions are rebuilt for
// their value and handed to snprintf. Numbers go through a small scratch
// area on the stack.
// Nothing is allocated, nothing is written at or past `size`, and a value of
// the wrong kind (or a missing one) is read as 0 or as a null string.
#include "foundation/text/text_format.h"

#include <cstdint>
#include <cstdio>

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

// Appends the flags, width and precision of `spec` to `out` (at least 40 chars).
char* AppendFieldText(char* out, const ConversionSpec& spec, bool withPrecision) {
  if (spec.minus) *out++ = '-';
  if (spec.plus) *out++ = '+';
  if (spec.space) *out++ = ' ';
  if (spec.hash) *out++ = '#';
  if (spec.zero) *out++ = '0';
  if (spec.width >= 0) out += snprintf(out, 12, "%d", spec.width);
  if (withPrecision) {
    if (spec.precision >= 0) {
      out += snprintf(out, 13, ".%d", spec.precision);
    } else if (spec.bareDot) {
      *out++ = '.';
    }
  }
  *out = 0;
  return out;
}

// Writes one integer conversion (d i u o x X) into `scratch` with printf's
// rules for the flags, width and precision; returns its length (cut to the
// scratch area, as snprintf's result would be).
int FormatInteger(char* scratch, char conversion, const ConversionSpec& spec, bool negative, uint64_t magnitude) {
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
    while (v >= 100) {
      const uint32_t pair = uint32_t(v % 100) * 2;
      v /= 100;
      *--d = kPairs[pair + 1];
      *--d = kPairs[pair];
    }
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

  int n = 0;
  auto put = [&](char c, int count) {
    for (; count > 0 && n < kScratchChars; --count) scratch[n++] = c;
  };
  if (!spec.minus && !zeroPad) put(' ', pad);
  for (int i = 0; i < nprefix; ++i) put(prefix[i], 1);
  if (zeroPad) put('0', pad);
  put('0', zeros);
  for (const char* c = d; c < end; ++c) put(*c, 1);
  if (spec.minus) put(' ', pad);
  scratch[n] = 0;
  return n;
}

// Formats one numeric conversion into `scratch`; returns its length.
int FormatNumber(char* scratch, char conversion, const ConversionSpec& spec, const FormatArg* a) {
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
      return FormatInteger(scratch, conversion, spec, v < 0, v < 0 ? 0 - uint64_t(v) : uint64_t(v));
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
      return FormatInteger(scratch, conversion, spec, false, v);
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
      return FormatInteger(scratch, 'X', hex, false, v);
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
      out.Put(*f++);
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
        char scratch[kScratchChars + 1];
        int n = FormatNumber(scratch, char(conv), spec, NextValue(values));
        for (int i = 0; i < n && !out.Full(); ++i) out.Put(Ch(uint8_t(scratch[i])));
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
