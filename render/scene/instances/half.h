// IEEE 754 binary16 conversions of the instanced scenery's packed matrices
// and sway rotations.
//
//   uint16_t h = Half_FromFloat(0.5f);   // 0x3800
//   float f = Half_ToFloat(h);
#pragma once
#include <cstdint>

// Truncates the mantissa (no rounding); magnitudes below 2^-24 become zero
// (keeping the sign only from 2^-25 up), overflow becomes infinity, NaN
// stays NaN.
uint16_t Half_FromFloat(float value);
float Half_ToFloat(uint16_t half);
inline uint16_t Half_Negate(uint16_t half) { return uint16_t(half ^ 0x8000u); }
