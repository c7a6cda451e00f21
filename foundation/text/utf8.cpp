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
