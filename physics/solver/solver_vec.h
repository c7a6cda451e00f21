// Small inline four-float vector operations of the contact and solver code.
// The fourth component is carried along and kept 0 by the callers.
#pragma once
#include <cmath>

#include "foundation/math/vec.h"

inline Vec4 SVec_Add(Vec4 a, Vec4 b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline Vec4 SVec_Sub(Vec4 a, Vec4 b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline Vec4 SVec_Scale(Vec4 a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 0.0f}; }
inline Vec4 SVec_Neg(Vec4 a) { return Vec4{-a.x, -a.y, -a.z, 0.0f}; }
inline Vec4 SVec_MulAdd(Vec4 a, Vec4 b, float s) { return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, 0.0f}; }
inline float SVec_Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec4 SVec_Cross(Vec4 a, Vec4 b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float SVec_LengthSq(Vec4 a) { return SVec_Dot(a, a); }
inline float SVec_Length(Vec4 a) { return std::sqrt(SVec_Dot(a, a)); }
// The unit vector of a; the zero vector stays zero.
inline Vec4 SVec_Normalized(Vec4 a) {
  const float l = SVec_Length(a);
  return l > 0.0f ? SVec_Scale(a, 1.0f / l) : Vec4{0, 0, 0, 0};
}
// rows * v for three rows (a symmetric tensor or a row-major matrix).
inline Vec4 SVec_MulRows(const Vec4 rows[3], Vec4 v) {
  return Vec4{SVec_Dot(rows[0], v), SVec_Dot(rows[1], v), SVec_Dot(rows[2], v), 0.0f};
}
