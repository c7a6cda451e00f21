#include "foundation/text/name_hash.h"

namespace {

// Each byte's term: "A"-"Z" lower-cased, "\" as "/", the byte taken as a
// signed 8-bit value.
struct NameHashByteTable {
  uint32_t term[256];
  constexpr NameHashByteTable() : term() {
    for (int b = 0; b < 256; ++b) {
      int c = b == '\\' ? '/' : b;
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      term[b] = uint32_t(int32_t(static_cast<signed char>(c)));
    }
  }
};
constexpr NameHashByteTable kNameHashBytes;

constexpr uint32_t kPow31[9] = {1u,         31u,         961u,         29791u,       923521u,
                                28629151u,  887503681u,  1742810335u,  2487512833u};

inline uint32_t NameHashTerm(const char* p, int i) { return kNameHashBytes.term[uint8_t(p[i])]; }

// h = h * 31 + c over the bytes, eight at a time where the text allows:
// h * 31^8 + c0 * 31^7 + ... + c7 is the same sum in wrapping arithmetic,
// with one multiply on the chain through h instead of eight. A byte is only
// read once every byte before it is known not to end the text.
uint32_t NameHashRun(uint32_t h, const char* p, const char* stop) {
  for (;;) {
    if (stop == nullptr || stop - p >= 8) {
      int n = 0;
      while (n < 8 && p[n]) ++n;
      if (n == 8) {
        h = h * kPow31[8] + NameHashTerm(p, 0) * kPow31[7] + NameHashTerm(p, 1) * kPow31[6] +
            NameHashTerm(p, 2) * kPow31[5] + NameHashTerm(p, 3) * kPow31[4] + NameHashTerm(p, 4) * kPow31[3] +
            NameHashTerm(p, 5) * kPow31[2] + NameHashTerm(p, 6) * kPow31[1] + NameHashTerm(p, 7);
        p += 8;
        continue;
      }
    }
    for (; *p && p != stop; ++p) h = h * 31u + NameHashTerm(p, 0);
    return h;
  }
}

}  // namespace

NameHash NameHash_Continue(NameHash hash, const char* text) {
  if (!text) return hash;
  return NameHashRun(hash, text, nullptr);
}

NameHash NameHash_Compute(const char* text) { return NameHash_Continue(0, text); }

NameHash NameHash_ComputeNoExtension(const char* text) {
  if (!text || !*text) return 0;
  const char* dot = nullptr;
  for (const char* p = text; *p; ++p)
    if (*p == '.') dot = p;
  return NameHashRun(0, text, dot);
}
