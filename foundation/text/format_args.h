// The engine's printf-style formatter takes its values as a type-tagged list,
// so a conversion that does not match its value cannot read stray memory.
// Callers use the variadic templates (String_Format, Console_Printf, ...);
// the list is built on the stack, one FormatArg per value.
#pragma once
#include <cstddef>
#include <cstdint>

struct FormatArg {
  enum Kind : uint8_t {
    kSigned,    // any signed integer (also char, bool)
    kUnsigned,  // any unsigned integer (also char16_t used as a character)
    kDouble,    // float or double
    kPointer,   // any other pointer (%p, %x of a pointer)
    kNarrow,    // const char* string (may be null)
    kWide,      // const char16_t* string (may be null)
    kIntOut,    // int* (a "%n" target; never written)
  };
  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const void* p;
    const char* s;
    const char16_t* w;
  };

  FormatArg(bool v) : kind(kSigned), i(v ? 1 : 0) {}
  FormatArg(char v) : kind(kSigned), i(v) {}
  FormatArg(signed char v) : kind(kSigned), i(v) {}
  FormatArg(unsigned char v) : kind(kUnsigned), u(v) {}
  FormatArg(short v) : kind(kSigned), i(v) {}
  FormatArg(unsigned short v) : kind(kUnsigned), u(v) {}
  FormatArg(char16_t v) : kind(kUnsigned), u(v) {}
  FormatArg(int v) : kind(kSigned), i(v) {}
  FormatArg(unsigned v) : kind(kUnsigned), u(v) {}
  FormatArg(long v) : kind(kSigned), i(v) {}
  FormatArg(unsigned long v) : kind(kUnsigned), u(v) {}
  FormatArg(long long v) : kind(kSigned), i(v) {}
  FormatArg(unsigned long long v) : kind(kUnsigned), u(v) {}
  FormatArg(float v) : kind(kDouble), d(v) {}
  FormatArg(double v) : kind(kDouble), d(v) {}
  FormatArg(const char* v) : kind(kNarrow), s(v) {}
  FormatArg(const char16_t* v) : kind(kWide), w(v) {}
  FormatArg(int* v) : kind(kIntOut), p(v) {}
  FormatArg(const void* v) : kind(kPointer), p(v) {}
  FormatArg(std::nullptr_t) : kind(kPointer), p(nullptr) {}
};

// A read cursor over the values of one format call.
struct FormatArgList {
  const FormatArg* args;
  uint32_t count;
  uint32_t next;
};

