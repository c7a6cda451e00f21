/*
 * Converts between float and 16-bit half patterns by moving the sign, exponent and mantissa fields
 * with integer shifts, reaching the float's bits through memcpy.
 */
#include "render/scene/instances/half.h"

#include <cstring>

uint16_t Half_FromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
  const int32_t exponent = int32_t((bits >> 23) & 0xFFu);
  const uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) {
    if (mantissa == 0) return uint16_t(sign | 0x7C00u);
    // A NaN keeps its top payload bits and stays a NaN when they are zero.
    return uint16_t(sign | 0x7C00u | (mantissa >> 13) | 0x200u);
  }
  const int32_t e = exponent - 127;
  if (e > 15) return uint16_t(sign | 0x7C00u);
  // The exponent bias goes from 127 to 15: 0.5 has e = -1, so 14 << 10 gives 0x3800.
  if (e >= -14) return uint16_t(sign | uint32_t(e + 15) << 10 | (mantissa >> 13));
  // A subnormal counts steps of 2^-24 with its leading one written out: 2^-15 shifts 0x800000
  // right by 14 and gives 0x200.
  if (e >= -24) return uint16_t(sign | ((mantissa | 0x800000u) >> uint32_t(-(e + 1))));
  return e == -25 ? sign : uint16_t(0);
}

float Half_ToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal: shift the leading one into the implicit place.
    uint32_t e = 113;
    // Every shift doubles the mantissa, so e drops by one to match: 0x200 shifts once and leaves
    // 112, the float exponent of 2^-15.
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --e;
    }
    bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
