/*
 * Computes MD5 digests incrementally. Input gathers in a 64-byte buffer inside the context, and
 * whole blocks go through the compression step, which folds them into four state words. The bit
 * count doubles as the buffer's fill level, so no separate length is kept. A digest needs
 * initialisation first, then updates in message order, then finalisation, which feeds padding and
 * length through the same update path.
 */
#include "foundation/streams/md5.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// Assembled byte by byte, so the result does not depend on the host's byte order and p needs no
// alignment.
inline uint32_t LoadLe(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLe(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void Md5_Init(Md5Context* c) {
  c->state[0] = 0x67452301;
  c->state[1] = 0xefcdab89;
  c->state[2] = 0x98badcfe;
  c->state[3] = 0x10325476;
  c->count[0] = c->count[1] = 0;
  memset(c->buffer, 0, sizeof c->buffer);
}

void Md5_Transform(Md5Context* c, const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLe(block + 4 * i);
  uint32_t a = c->state[0], b = c->state[1], cc = c->state[2], d = c->state[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16) {
      f = (b & cc) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & cc);
      // The g formulas visit the sixteen words in a different order per round: here i = 16 gives
      // 81 & 15 = 1 and i = 17 gives 86 & 15 = 6.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ cc ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = cc ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // d is saved before the rotation overwrites it; a must stay untouched until the sum below has
    // used it.
    uint32_t t = d;
    d = cc;
    cc = b;
    b = b + Rotl(a + f + kSine[i] + m[g], kShift[i]);
    a = t;
  }
  c->state[0] += a;
  c->state[1] += b;
  c->state[2] += cc;
  c->state[3] += d;
}

void Md5_Update(Md5Context* c, const void* data, uint64_t length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // Bytes already waiting in the buffer, taken from the count before this call's length is added.
  uint32_t have = (c->count[0] >> 3) & 63;
  uint64_t bits = (uint64_t(c->count[1]) << 32 | c->count[0]) + (length << 3);
  c->count[0] = uint32_t(bits);
  c->count[1] = uint32_t(bits >> 32);
  if (have) {
    // With 60 bytes waiting and 10 arriving, 4 complete the block and the last 6 start the buffer
    // afresh.
    uint32_t need = 64 - have;
    if (length < need) {
      memcpy(c->buffer + have, in, size_t(length));
      return;
    }
    memcpy(c->buffer + have, in, need);
    Md5_Transform(c, c->buffer);
    in += need;
    length -= need;
  }
  while (length >= 64) {
    Md5_Transform(c, in);
    in += 64;
    length -= 64;
  }
  if (length) memcpy(c->buffer, in, size_t(length));
}

void Md5_Final(Md5Context* c, uint8_t out[16]) {
  uint8_t bits[8];
  // The message length is captured before padding, because Md5_Update counts the pad bytes too.
  StoreLe(bits, c->count[0]);
  StoreLe(bits + 4, c->count[1]);
  uint32_t have = (c->count[0] >> 3) & 63;
  // Padding ends at byte 56 of a block: 3 waiting bytes take 53, while 56 take a full 64, spilling
  // into another block.
  uint32_t padLen = have < 56 ? 56 - have : 120 - have;
  static const uint8_t pad[64] = {0x80};
  Md5_Update(c, pad, padLen);
  // These 8 bytes fill the block exactly, so the last transform runs before the state is read.
  Md5_Update(c, bits, 8);
  for (int i = 0; i < 4; ++i) StoreLe(out + 4 * i, c->state[i]);
  memset(c, 0, sizeof *c);
}

void Md5_Digest(const void* data, uint64_t length, uint8_t out[16]) {
  Md5Context c;
  Md5_Init(&c);
  Md5_Update(&c, data, length);
  Md5_Final(&c, out);
}
