#include "foundation/streams/byte_hash.h"

uint32_t ByteHash_Update(uint32_t hash, const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Four bytes per step: h*M^4 + b0*M^3 + b1*M^2 + b2*M + b3, the same value
  // as four single steps.
  constexpr uint32_t m2 = kByteHashMultiplier * kByteHashMultiplier;
  constexpr uint32_t m3 = m2 * kByteHashMultiplier;
  constexpr uint32_t m4 = m3 * kByteHashMultiplier;
  size_t i = 0;
  for (; i + 4 <= len; i += 4) {
    hash = hash * m4 + uint32_t(p[i]) * m3 + uint32_t(p[i + 1]) * m2 + uint32_t(p[i + 2]) * kByteHashMultiplier +
           uint32_t(p[i + 3]);
  }
  for (; i < len; ++i) hash = hash * kByteHashMultiplier + p[i];
  return hash;
}
