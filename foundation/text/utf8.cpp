#include "foundation/text/utf8.h"

uint32_t Wide_ToUtf8(const char16_t* text, char* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  uint32_t n = 0;
  if (text != nullptr) {
    for (; *text != 0; ++text) {
      uint32_t c = *text;
      uint32_t need = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
      if (uint64_t(n) + need + 1 > capacity) break;
      if (need == 1) {
        out[n++] = char(c);
      } else if (need == 2) {
        out[n++] = char(0xC0 | (c >> 6));
        out[n++] = char(0x80 | (c & 0x3F));
      } else {
        out[n++] = char(0xE0 | (c >> 12));
        out[n++] = char(0x80 | ((c >> 6) & 0x3F));
        out[n++] = char(0x80 | (c & 0x3F));
      }
    }
  }
  out[n] = 0;
  return n;
}

uint32_t Utf8_ToWide(const char* text, char16_t* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  uint32_t n = 0;
  if (text != nullptr) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0 && n + 1 < capacity) {
      uint32_t b = *p;
      uint32_t c;
      if (b >= 0xE0) {
        if (p[1] == 0 || p[2] == 0) break;  // cut short: never read past the end
        c = ((b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        p += 3;
      } else if (b >= 0xC0) {
        if (p[1] == 0) break;
        c = ((b & 0x1F) << 6) | (p[1] & 0x3Fu);
        p += 2;
      } else {
        c = b;
        p += 1;
      }
      out[n++] = char16_t(c);
    }
  }
  out[n] = 0;
  return n;
}

namespace {
// Length of the well-formed sequence at p (1 to 4) and its value, or 0 when
// the bytes there do not form one.
uint32_t Utf8Strict_Sequence(const unsigned char* p, uint32_t* value) {
  const uint32_t b = p[0];
  uint32_t need, c, min;
  if (b < 0x80) {
    *value = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    need = 2, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (uint32_t i = 1; i < need; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the terminator
    c = (c << 6) | (p[i] & 0x3Fu);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *value = c;
  return need;
}
}  // namespace

uint32_t Utf8_ToWideStrict(const char* text, char16_t* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  uint32_t n = 0;
  if (text != nullptr) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0 && n + 1 < capacity) {
      uint32_t c = 0;
      uint32_t len = Utf8Strict_Sequence(p, &c);
      if (len == 0) {
        out[n++] = char16_t(0xFFFD);
        p += 1;
        continue;
      }
      if (c >= 0x10000) {
        if (n + 2 >= capacity) break;
        c -= 0x10000;
        out[n++] = char16_t(0xD800 | (c >> 10));
        out[n++] = char16_t(0xDC00 | (c & 0x3FF));
      } else {
        out[n++] = char16_t(c);
      }
      p += len;
    }
  }
  out[n] = 0;
  return n;
}
