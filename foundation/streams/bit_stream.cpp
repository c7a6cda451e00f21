#include "foundation/streams/bit_stream.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"

namespace {
// Range selectors of the packed float: integer and fraction bits.
constexpr uint32_t kBitStreamPackedIntBits[4] = {0, 4, 9, 16};
constexpr uint32_t kBitStreamPackedFracBits[4] = {10, 8, 6, 4};

uint32_t BitStreamSelector(float x) {
  const float a = std::fabs(x);
  if (!(a >= 1.0f)) return 0;  // also NaN
  if (a < 16.0f) return 1;
  if (a < 512.0f) return 2;
  return 3;
}
}  // namespace

void BitWriter_Init(BitWriter* w, uint8_t* buffer, uint32_t capacity, bool ownsBuffer) {
  *w = BitWriter{};
  w->buffer = buffer;
  w->capacity = buffer ? capacity : 0;
  w->ownsBuffer = ownsBuffer;
}

bool BitWriter_Create(BitWriter* w, uint32_t capacity) {
  uint8_t* buffer = capacity ? static_cast<uint8_t*>(AlignedAlloc(capacity, 16)) : nullptr;
  if (capacity && !buffer) {
    BitWriter_Init(w, nullptr, 0, false);
    return false;
  }
  if (buffer) std::memset(buffer, 0, capacity);
  BitWriter_Init(w, buffer, capacity, buffer != nullptr);
  return true;
}

void BitWriter_Destroy(BitWriter* w) {
  if (w->ownsBuffer && w->buffer) AlignedFree(w->buffer);
  w->buffer = nullptr;
  w->ownsBuffer = false;
  w->capacity = 0;
  w->bitPosition = 0;
}

bool BitWriter_WriteBits(BitWriter* w, uint32_t value, uint32_t n) {
  if (n == 0 || n > 32) return false;
  if (uint64_t(w->bitPosition) + n > uint64_t(w->capacity) * 8) {
    w->overflow = true;
    return false;
  }
  uint32_t word = n == 32 ? value : value << (32 - n);
  uint32_t byte = w->bitPosition / 8;
  const uint32_t used = w->bitPosition % 8;
  if (used) {
    const uint32_t room = 8 - used;
    w->buffer[byte++] |= uint8_t(word >> (32 - room));
    const uint32_t moved = n < room ? n : room;
    word <<= moved;
  }
  // Bytes whose bits are all zero are not stored: the buffer starts zeroed.
  while (word) {
    w->buffer[byte++] = uint8_t(word >> 24);
    word <<= 8;
  }
  w->bitPosition += n;
  return true;
}

void FixedPoint_Pack(float x, uint32_t* word, uint32_t i, uint32_t f) {
  if (i + f > 31) {
    *word = 0;
    return;
  }
  const bool negative = std::signbit(x) || std::isnan(x);
  // Double keeps the fraction of every float exact; NaN counts as zero and
  // an infinity as the largest integer part.
  double a = std::isnan(x) ? 0.0 : std::fabs(double(x));
  const double maxInt = double((uint32_t(1) << i) - 1);
  double whole = std::floor(a);
  double frac = std::isinf(a) ? 0.0 : a - whole;
  if (whole > maxInt) whole = maxInt;
  uint32_t fracBits = uint32_t(frac * double(uint32_t(1) << f));  // below 2^f
  *word = (uint32_t(whole) << (f + 1)) | (fracBits << 1) | (negative ? 1u : 0u);
}

void FixedPoint_Unpack(uint32_t word, float* out, uint32_t f) {
  if (f > 30) {
    *out = 0.0f;
    return;
  }
  const uint32_t whole = word >> (f + 1);
  const float frac = float((word >> 1) & ((uint32_t(1) << f) - 1)) / float(uint32_t(1) << f);
  const float v = float(whole) + frac;
  *out = (word & 1) ? -v : v;
}

bool BitWriter_WritePackedFloat(BitWriter* w, float x) {
  const uint32_t sel = BitStreamSelector(x);
  const uint32_t wordBits = 1 + kBitStreamPackedIntBits[sel] + kBitStreamPackedFracBits[sel];
  // Checked as one message so that a refused value leaves no half behind.
  if (uint64_t(w->bitPosition) + 2 + wordBits > uint64_t(w->capacity) * 8) {
    w->overflow = true;
    return false;
  }
  uint32_t word = 0;
  FixedPoint_Pack(x, &word, kBitStreamPackedIntBits[sel], kBitStreamPackedFracBits[sel]);
  BitWriter_WriteBits(w, sel, 2);
  return BitWriter_WriteBits(w, word, wordBits);
}

bool BitWriter_WriteUnitVector(BitWriter* w, const float* v) {
  if (uint64_t(w->bitPosition) + 17 > uint64_t(w->capacity) * 8) {
    w->overflow = true;
    return false;
  }
  uint32_t q[2];
  const float c[2] = {v[0], v[2]};
  for (int k = 0; k < 2; ++k) {
    // Nearest integer, ties to even (the default rounding mode); only the
    // low 8 bits travel, so components outside -1..1 wrap. NaN and huge
    // values are kept inside the range of the conversion.
    float s = std::nearbyint((c[k] + 1.0f) * 255.0f * 0.5f);
    if (!(s > -1e9f && s < 1e9f)) s = 0.0f;
    q[k] = uint32_t(int64_t(s)) & 0xFF;
  }
  BitWriter_WriteBits(w, q[0], 8);
  BitWriter_WriteBits(w, q[1], 8);
  return BitWriter_WriteBits(w, v[1] < 0.0f ? 1u : 0u, 1);
}

void BitReader_Init(BitReader* r, const uint8_t* data, uint32_t bitCount) {
  r->data = data;
  r->bitPosition = 0;
  r->bitsLeft = data ? int32_t(bitCount > uint32_t(INT32_MAX) ? uint32_t(INT32_MAX) : bitCount) : 0;
}

bool BitReader_ReadBit(BitReader* r) {
  if (r->bitsLeft <= 0) {
    r->bitsLeft = 0;
    return false;
  }
  const uint32_t p = r->bitPosition++;
  --r->bitsLeft;
  return (r->data[p / 8] >> (7 - p % 8)) & 1;
}

uint32_t BitReader_ReadBits(BitReader* r, uint32_t n) {
  if (n == 0) return 0;
  if (n > 32 || r->bitsLeft < int32_t(n)) {
    r->bitsLeft = 0;
    return 0;
  }
  uint32_t v = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t p = r->bitPosition + k;
    v = (v << 1) | ((r->data[p / 8] >> (7 - p % 8)) & 1);
  }
  r->bitPosition += n;
  r->bitsLeft -= int32_t(n);
  return v;
}

void BitReader_ReadFixedFloat(BitReader* r, float* out, uint32_t i, uint32_t f) {
  if (i + f > 31) {
    r->bitsLeft = 0;
    *out = 0.0f;
    return;
  }
  const uint32_t n = 1 + i + f;
  if (r->bitsLeft < int32_t(n)) {
    r->bitsLeft = 0;
    *out = 0.0f;
    return;
  }
  FixedPoint_Unpack(BitReader_ReadBits(r, n), out, f);
}

void BitReader_ReadPackedFloat(BitReader* r, float* out) {
  const uint32_t sel = BitReader_ReadBits(r, 2);  // 0 when fewer than 2 bits are left
  BitReader_ReadFixedFloat(r, out, kBitStreamPackedIntBits[sel], kBitStreamPackedFracBits[sel]);
}

float BitReader_ReadRangedFloat(BitReader* r, float min, float max, uint32_t n) {
  if (n == 32) {
    const uint32_t bits = BitReader_ReadBits(r, 32);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // No bits give no steps to divide the range into: the result is min.
  if (n == 0 || n > 32) return min;
  const uint32_t v = BitReader_ReadBits(r, n);
  return float(double(v) * double(max - min) / double((uint32_t(1) << n) - 1)) + min;
}

void BitReader_ReadUnitVector(BitReader* r, float* out) {
  const float x = BitReader_ReadRangedFloat(r, -1.0f, 1.0f, 8);
  const float z = BitReader_ReadRangedFloat(r, -1.0f, 1.0f, 8);
  const float rad = 1.0f - x * x - z * z;
  float y = rad > 0.0f ? std::sqrt(rad) : 0.0f;
  if (BitReader_ReadBit(r)) y = -y;
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
