#include "foundation/text/name_hash.h"

#include <cstdint>

// The block path reads whole aligned 16-byte blocks, past a text's end
// inside the block that holds it: sound on the hardware, but a read every
// sanitizer flags (a freed neighbour, another thread's bytes). Sanitizer
// builds hash byte by byte, with the same hashes.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ORVEX_NAME_HASH_BYTEWISE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ORVEX_SANITIZED)
#define ORVEX_NAME_HASH_BYTEWISE 1
#endif
#if defined(__SSE2__) && !defined(ORVEX_NAME_HASH_BYTEWISE)
#define ORVEX_NAME_HASH_BLOCKS 1
#include <emmintrin.h>
#endif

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
// read once every byte before it is known not to end the text. Leaves *at
// on the byte where it stopped (the end or stop).
__attribute__((always_inline)) inline uint32_t NameHashRunBytes(uint32_t h, const char** at, const char* stop) {
  const char* p = *at;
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
    *at = p;
    return h;
  }
}

#if defined(ORVEX_NAME_HASH_BLOCKS)
// Thirty-two bytes a step (then sixteen): h * 31^32 + sum of c_i * 31^(31-i).
// The terms are made in the vector (case, "\\", sign), and the sum of
// products mod 2^32 comes from 16-bit multiply-adds: each power P is split
// as P = high * 65536 + low with low a signed 16-bit value, so that
// sum(c * P) = sum(c * low) + 65536 * sum(c * high) in wrapping arithmetic,
// and every product of a term (-128..127) with a 16-bit half fits exactly.
struct NameHashBlockPowers {
  int16_t low[32];  // for byte i of a 32-byte step: the halves of 31^(31-i)
  int16_t high[32];
  uint32_t pow16, pow32;
  constexpr NameHashBlockPowers() : low(), high(), pow16(1), pow32(1) {
    uint32_t p = 1;
    for (int i = 31; i >= 0; --i) {
      const int32_t lo = int32_t(p & 0xFFFFu) - ((p & 0x8000u) ? 0x10000 : 0);
      low[i] = int16_t(lo);
      high[i] = int16_t(uint16_t((p - uint32_t(lo)) >> 16));
      p *= 31u;
      if (i == 16) pow16 = p;
    }
    pow32 = p;
  }
};
constexpr NameHashBlockPowers kBlockPowers;

struct NameHashTermMaker {
  __m128i zero = _mm_setzero_si128();
  __m128i beforeA = _mm_set1_epi8('A' - 1), afterZ = _mm_set1_epi8('Z' + 1);
  __m128i caseBit = _mm_set1_epi8(0x20), backslash = _mm_set1_epi8('\\');
  __m128i slashStep = _mm_set1_epi8('\\' - '/');
  // The 16 terms of a block as two vectors of eight 16-bit values.
  inline void Terms(__m128i c, __m128i* first, __m128i* second) const {
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(c, beforeA), _mm_cmpgt_epi8(afterZ, c));
    c = _mm_add_epi8(c, _mm_and_si128(upper, caseBit));
    c = _mm_sub_epi8(c, _mm_and_si128(_mm_cmpeq_epi8(c, backslash), slashStep));
    const __m128i sign = _mm_cmpgt_epi8(zero, c);
    *first = _mm_unpacklo_epi8(c, sign);
    *second = _mm_unpackhi_epi8(c, sign);
  }
};

inline __m128i NameHashPowers(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The low 32 bits of the lanes' sum.
inline uint32_t NameHashLaneSum(__m128i sum) {
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(_mm_cvtsi128_si32(sum));
}

// Whether the text at p ends inside the 16-aligned block that holds p (the
// block is read whole: see below).
inline bool NameHashEndsInBlock(const char* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(at & ~uintptr_t(15)));
  return (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128()))) >> (at & 15)) != 0;
}

// Whole blocks from a 16-aligned p while none holds the end of the text. An
// aligned block never crosses a page, so reading the block that holds the
// terminator (and what follows it inside the block) is safe; that block and
// any rest are left to the byte loop.
uint32_t NameHashRunBlocks(uint32_t h, const char** at) {
  const char* p = *at;
  const NameHashTermMaker terms;
  const __m128i low0 = NameHashPowers(kBlockPowers.low), low1 = NameHashPowers(kBlockPowers.low + 8);
  const __m128i low2 = NameHashPowers(kBlockPowers.low + 16), low3 = NameHashPowers(kBlockPowers.low + 24);
  const __m128i high0 = NameHashPowers(kBlockPowers.high), high1 = NameHashPowers(kBlockPowers.high + 8);
  const __m128i high2 = NameHashPowers(kBlockPowers.high + 16), high3 = NameHashPowers(kBlockPowers.high + 24);
  for (;;) {
    // The second block is read only once the first is known to hold no
    // end: it may lie on the next page.
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, terms.zero)) != 0) break;
    __m128i t0, t1, t2, t3;
    terms.Terms(a, &t0, &t1);
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(b, terms.zero)) != 0) {
      // The first block alone (its powers are those of the second half of a
      // step, 31^15 .. 1).
      const __m128i low = _mm_add_epi32(_mm_madd_epi16(t0, low2), _mm_madd_epi16(t1, low3));
      const __m128i high = _mm_add_epi32(_mm_madd_epi16(t0, high2), _mm_madd_epi16(t1, high3));
      h = h * kBlockPowers.pow16 + NameHashLaneSum(_mm_add_epi32(low, _mm_slli_epi32(high, 16)));
      p += 16;
      break;
    }
    terms.Terms(b, &t2, &t3);
    const __m128i low = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(t0, low0), _mm_madd_epi16(t1, low1)),
                                      _mm_add_epi32(_mm_madd_epi16(t2, low2), _mm_madd_epi16(t3, low3)));
    const __m128i high = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(t0, high0), _mm_madd_epi16(t1, high1)),
                                       _mm_add_epi32(_mm_madd_epi16(t2, high2), _mm_madd_epi16(t3, high3)));
    h = h * kBlockPowers.pow32 + NameHashLaneSum(_mm_add_epi32(low, _mm_slli_epi32(high, 16)));
    p += 32;
  }
  *at = p;
  return h;
}
#endif

uint32_t NameHashRun(uint32_t h, const char* p, const char* stop) {
#if defined(ORVEX_NAME_HASH_BLOCKS)
  // A name that ends in the 16-byte block it starts in goes to the bytes
  // at once; longer ones take bytes up to the first 16-byte boundary, then
  // whole blocks, then the rest.
  if (stop == nullptr && !NameHashEndsInBlock(p)) {
    const char* aligned = reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
    h = NameHashRunBytes(h, &p, aligned);
    if (p != aligned) return h;
    h = NameHashRunBlocks(h, &p);
  }
#endif
  return NameHashRunBytes(h, &p, stop);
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
