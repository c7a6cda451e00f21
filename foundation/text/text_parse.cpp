// One-pass parsers over narrow and wide text; nothing is allocated.
#include "foundation/text/text_parse.h"

#include "foundation/text/text_util.h"

namespace {

template <class Ch>
inline bool IsDigit(Ch c) {
  return c >= Ch('0') && c <= Ch('9');
}

template <class Ch>
inline int HexDigit(Ch c) {
  if (c >= Ch('0') && c <= Ch('9')) return int(c - Ch('0'));
  if (c >= Ch('a') && c <= Ch('f')) return int(c - Ch('a')) + 10;
  if (c >= Ch('A') && c <= Ch('F')) return int(c - Ch('A')) + 10;
  return -1;
}

template <class Ch>
inline bool EndsValue(Ch c) {
  return c == 0 || Char_IsSpace(uint32_t(c));
}

inline const char* SkipSpace(const char* p) { return String_SkipSpaces(p); }
inline const char16_t* SkipSpace(const char16_t* p) { return WString_SkipSpaces(p); }

template <class Ch>
bool ParseInt(const Ch* text, int32_t* out) {
  if (text == nullptr || *text == 0) return false;
  const Ch* p = SkipSpace(text);
  bool negative = false;
  if (*p == Ch('+') || *p == Ch('-')) negative = *p++ == Ch('-');
  uint64_t value = 0;
  if (p[0] == Ch('0') && (p[1] == Ch('x') || p[1] == Ch('X'))) {
    p += 2;
    if (HexDigit(*p) < 0) return false;
    for (int d; (d = HexDigit(*p)) >= 0; ++p) {
      value = value * 16 + uint64_t(d);
      if (value > 0xFFFFFFFFull) return false;
    }
  } else {
    if (!IsDigit(*p)) return false;
    if (p[0] == Ch('0') && IsDigit(p[1])) return false;  // no octal, no leading zeros
    // "-2147483648" is the one value whose magnitude exceeds INT32_MAX.
    const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    for (; IsDigit(*p); ++p) {
      value = value * 10 + uint64_t(*p - Ch('0'));
      if (value > limit) return false;
    }
  }
  if (!EndsValue(*p)) return false;
  uint32_t bits = uint32_t(value);
  if (negative) bits = 0u - bits;
  if (out) *out = int32_t(bits);
  return true;
}

template <class Ch>
bool ParseFloat(const Ch* text, float* out) {
  if (text == nullptr || *text == 0) return false;
  const Ch* p = SkipSpace(text);
  bool negative = false;
  if (*p == Ch('+') || *p == Ch('-')) negative = *p++ == Ch('-');
  if (!IsDigit(*p) && *p != Ch('.')) return false;
  float sum = 0.0f;
  for (; IsDigit(*p); ++p) sum = sum * 10.0f + float(int(*p - Ch('0')));
  if (*p == Ch('.')) {
    ++p;
    float weight = 0.1f;
    for (; IsDigit(*p); ++p) {
      sum += float(int(*p - Ch('0'))) * weight;
      weight *= 0.1f;
    }
  }
  if (*p == Ch('f')) ++p;
  if (!EndsValue(*p)) return false;
  if (out) *out = negative ? -sum : sum;
  return true;
}

template <class Ch>
bool EqualsNoCase(const Ch* a, const char* word) {
  for (; *word; ++a, ++word) {
    Ch c = *a;
    if (c >= Ch('A') && c <= Ch('Z')) c = Ch(c - Ch('A') + Ch('a'));
    if (c != Ch(*word)) return false;
  }
  return *a == 0;
}

template <class Ch>
bool ParseBool(const Ch* text, uint8_t* out) {
  if (text == nullptr || *text == 0) return false;
  const Ch* p = SkipSpace(text);
  uint8_t v;
  if (EqualsNoCase(p, "1") || EqualsNoCase(p, "true")) {
    v = 1;
  } else if (EqualsNoCase(p, "0") || EqualsNoCase(p, "false")) {
    v = 0;
  } else {
    return false;
  }
  if (out) *out = v;
  return true;
}

}  // namespace

bool Orvex_StringUtil::GetIntValue(const char* text, int32_t* out) { return ParseInt(text, out); }
bool WString_ParseInt(const char16_t* text, int32_t* out) { return ParseInt(text, out); }
bool String_ParseFloat(const char* text, float* out) { return ParseFloat(text, out); }
bool WString_ParseFloat(const char16_t* text, float* out) { return ParseFloat(text, out); }
bool String_ParseBool(const char* text, uint8_t* out) { return ParseBool(text, out); }
bool WString_ParseBool(const char16_t* text, uint8_t* out) { return ParseBool(text, out); }
