#include "foundation/text/text_util.h"

#include <cstring>
#include <type_traits>

#include "foundation/memory/heap.h"
#include "foundation/containers/string.h"

namespace {

inline char Fold(char c) { return Char_ToLowerAscii(c); }
inline char16_t Fold(char16_t c) { return WChar_ToLowerAscii(c); }

template <class Ch>
uint32_t Length(const Ch* text) {
  if (text == nullptr) return 0;
  const Ch* p = text;
  while (*p) ++p;
  return uint32_t(p - text);
}

template <class Ch>
const Ch* SkipSpaces(const Ch* text) {
  if (text == nullptr) return nullptr;
  while (*text != 0 && Char_IsSpace(uint32_t(static_cast<std::make_unsigned_t<Ch>>(*text)))) ++text;
  return text;
}

template <class Ch>
Ch* Duplicate(const Ch* text) {
  if (text == nullptr) return nullptr;
  uint64_t count = uint64_t(Length(text)) + 1;
  Ch* copy = static_cast<Ch*>(Heap_AllocArray(sizeof(Ch), count));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, count * sizeof(Ch));
  return copy;
}

template <class Ch>
bool StartsWith(const Ch* text, const Ch* prefix, bool ignoreCase) {
  if (text == nullptr || prefix == nullptr) return false;
  for (;; ++text, ++prefix) {
    if (*prefix == 0) return true;
    Ch a = *text, b = *prefix;
    if (ignoreCase) {
      a = Fold(a);
      b = Fold(b);
    }
    if (a != b) return false;  // includes the text ending first
  }
}

// Compares as unsigned characters so bytes above 0x7F sort after ASCII.
template <class Ch>
int Compare(const Ch* a, const Ch* b, bool ignoreCase) {
  using U = std::make_unsigned_t<Ch>;
  for (;; ++a, ++b) {
    Ch ca = *a, cb = *b;
    if (ignoreCase) {
      ca = Fold(ca);
      cb = Fold(cb);
    }
    if (ca != cb) return int(U(ca)) - int(U(cb));
    if (ca == 0) return 0;
  }
}

template <class Ch>
int CompareNoCase(const Ch* a, const Ch* b) {
  bool emptyA = a == nullptr || *a == 0;
  bool emptyB = b == nullptr || *b == 0;
  if (emptyA && emptyB) return 0;
  if (emptyA) return -1;
  if (emptyB) return 1;
  return Compare(a, b, true);
}

// Needle occurrence search: true and the start when found.
template <class Ch>
bool FindNoCase(const Ch* text, const Ch* needle, uint32_t* offset) {
  if (text == nullptr || needle == nullptr || *text == 0) return false;
  for (const Ch* start = text; *start != 0; ++start) {
    const Ch* t = start;
    const Ch* n = needle;
    while (*n != 0 && *t != 0 && Fold(*t) == Fold(*n)) {
      ++t;
      ++n;
    }
    if (*n == 0) {
      if (offset) *offset = uint32_t(start - text);
      return true;
    }
    if (*t == 0) return false;  // the needle runs past the end from here on
  }
  return false;
}

template <class Ch>
uint32_t CopyN(Ch* dest, const Ch* source, uint32_t capacity) {
  if (dest == nullptr || capacity == 0) return 0;
  uint32_t n = 0;
  if (source != nullptr) {
    while (n + 1 < capacity && source[n] != 0) {
      dest[n] = source[n];
      ++n;
    }
  }
  dest[n] = 0;
  return n;
}

template <class Ch>
uint32_t AppendN(Ch* dest, const Ch* source, uint32_t capacity) {
  if (dest == nullptr || capacity == 0) return 0;
  uint32_t pos = 0;
  while (pos < capacity && dest[pos] != 0) ++pos;
  if (pos == capacity) return capacity;  // not terminated within the capacity
  return pos + CopyN(dest + pos, source, capacity - pos);
}

bool FromDigits(uint64_t magnitude, bool negative, String* out) {
  if (out == nullptr) return false;
  char digits[16];
  char* p = digits + sizeof(digits);
  *--p = 0;
  do {
    *--p = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return String_Append(out, p);
}

}  // namespace

uint32_t String_Length(const char* text) { return Length(text); }
uint32_t WString_Length(const char16_t* text) { return Length(text); }

const char* String_SkipSpaces(const char* text) { return SkipSpaces(text); }
const char16_t* WString_SkipSpaces(const char16_t* text) { return SkipSpaces(text); }

char* String_Duplicate(const char* text) { return Duplicate(text); }
char16_t* WString_Duplicate(const char16_t* text) { return Duplicate(text); }

bool String_FromInt(int32_t value, String* out) {
  bool negative = value < 0;
  uint64_t magnitude = negative ? uint64_t(-int64_t(value)) : uint64_t(value);
  return FromDigits(magnitude, negative, out);
}

bool String_FromUInt(uint32_t value, String* out) { return FromDigits(value, false, out); }

bool String_StartsWith(const char* text, const char* prefix, bool ignoreCase) {
  return StartsWith(text, prefix, ignoreCase);
}
bool WString_StartsWith(const char16_t* text, const char16_t* prefix, bool ignoreCase) {
  return StartsWith(text, prefix, ignoreCase);
}

int String_Compare(const char* a, const char* b) { return Compare(a ? a : "", b ? b : "", false); }
int WString_Compare(const char16_t* a, const char16_t* b) { return Compare(a ? a : u"", b ? b : u"", false); }
int String_CompareNoCase(const char* a, const char* b) { return CompareNoCase(a, b); }
int WString_CompareNoCase(const char16_t* a, const char16_t* b) { return CompareNoCase(a, b); }

// Iterative glob match: on a mismatch after a "*", the "*" takes one more
// character and matching resumes after it. This gives the same answers as
// trying every split recursively, in time bounded by text x pattern and
// without recursion over the pattern.
bool String_MatchWildcard(const char* text, const char* pattern, bool ignoreCase) {
  if (text == nullptr || pattern == nullptr) return false;
  const char* t = text;
  const char* p = pattern;
  const char* starPattern = nullptr;  // just after the last "*" seen
  const char* starText = nullptr;     // where that "*" match resumes
  for (;;) {
    if (*p == '*') {
      while (*p == '*') ++p;
      starPattern = p;
      starText = t;
      continue;
    }
    if (*t == 0) {
      if (*p == 0) return true;
    } else if (*p == '?') {
      ++t;
      ++p;
      continue;
    } else if (*p != 0) {
      char a = *t, b = *p;
      if (ignoreCase) {
        a = Fold(a);
        b = Fold(b);
      }
      if (a == b) {
        ++t;
        ++p;
        continue;
      }
    }
    // Mismatch: let the last "*" swallow one more character, if any remain.
    if (starPattern == nullptr || *starText == 0) return false;
    t = ++starText;
    p = starPattern;
  }
}

bool String_FindNoCase(const char* text, const char* needle, uint32_t* offset) {
  return FindNoCase(text, needle, offset);
}
bool WString_ContainsNoCase(const char16_t* text, const char16_t* needle) {
  return FindNoCase(text, needle, nullptr);
}

uint32_t String_CopyN(char* dest, const char* source, uint32_t capacity) { return CopyN(dest, source, capacity); }
uint32_t String_AppendN(char* dest, const char* source, uint32_t capacity) {
  return AppendN(dest, source, capacity);
}
uint32_t WString_CopyN(char16_t* dest, const char16_t* source, uint32_t capacity) {
  return CopyN(dest, source, capacity);
}
uint32_t WString_AppendN(char16_t* dest, const char16_t* source, uint32_t capacity) {
  return AppendN(dest, source, capacity);
}
