#include "foundation/text/name_hash.h"

#include "foundation/text/text_util.h"

namespace {
inline uint32_t HashStep(uint32_t h, char c) {
  c = c == '\\' ? '/' : Char_ToLowerAscii(c);
  return h * 31u + uint32_t(int32_t(static_cast<signed char>(c)));
}
}  // namespace

NameHash NameHash_Continue(NameHash hash, const char* text) {
  if (!text) return hash;
  for (const char* p = text; *p; ++p) hash = HashStep(hash, *p);
  return hash;
}

NameHash NameHash_Compute(const char* text) { return NameHash_Continue(0, text); }

NameHash NameHash_ComputeNoExtension(const char* text) {
  if (!text || !*text) return 0;
  const char* dot = nullptr;
  for (const char* p = text; *p; ++p)
    if (*p == '.') dot = p;
  uint32_t h = 0;
  for (const char* p = text; *p && p != dot; ++p) h = HashStep(h, *p);
  return h;
}
