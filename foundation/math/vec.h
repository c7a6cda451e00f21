// The engine's vector records and their small inline operations. Every
// subsystem takes its vectors from here.
//
//   Vec3 d = Vec3_Sub(b, a);
//   float len = Vec3_Normalize(&d);   // d is now unit length (unless len is 0)
//   float c = Vec3_Dot(d, up);
//
// Vec3 is three floats (12 bytes, the layout of positions in the data files);
// Vec4 is the 16-byte vector that SIMD-minded records hold (w usually 0).
#pragma once
#include <cmath>
#include <cstdint>

struct Vec3 {
  float x, y, z;
};

struct Vec4 {
  float x, y, z, w;
};

inline Vec3 Vec3_Make(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 Vec3_Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Vec3_Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Vec3_Scale(Vec3 a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
inline Vec3 Vec3_Neg(Vec3 a) { return Vec3{-a.x, -a.y, -a.z}; }
inline float Vec3_Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Vec3_Cross(Vec3 a, Vec3 b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3_LengthSq(Vec3 a) { return Vec3_Dot(a, a); }
inline float Vec3_Length(Vec3 a) { return std::sqrt(Vec3_Dot(a, a)); }
inline float Vec3_DistanceSq(Vec3 a, Vec3 b) { return Vec3_LengthSq(Vec3_Sub(a, b)); }
// a + (b - a) t.
inline Vec3 Vec3_Lerp(Vec3 a, Vec3 b, float t) {
  return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline Vec3 Vec3_Min(Vec3 a, Vec3 b) {
  return Vec3{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vec3 Vec3_Max(Vec3 a, Vec3 b) {
  return Vec3{a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
// Component i (0 = x, 1 = y, 2 = z).
inline float Vec3_Get(const Vec3& v, int i) { return (&v.x)[i]; }

// Scales v to unit length in place and returns the length it had; a zero
// vector is left as it is (result 0).
inline float Vec3_Normalize(Vec3* v) {
  float len = Vec3_Length(*v);
  if (len != 0.0f) {
    float inv = 1.0f / len;
    v->x *= inv;
    v->y *= inv;
    v->z *= inv;
  }
  return len;
}
// The normalised copy (a zero vector stays zero).
inline Vec3 Vec3_Normalized(Vec3 v) {
  Vec3_Normalize(&v);
  return v;
}

// The horizontal octant of a direction (x and z; y is up): 0..7 going round
// from +z through +x, -z and -x; 0 for a vertical or zero direction. The
// opposite octant of o is Vec3_OppositeOctant(o).
uint32_t Vec3_Octant(Vec3 d);
inline uint32_t Vec3_OppositeOctant(uint32_t o) { return (o - 4u) & 7u; }

// The direction of v with its part along the unit axis removed, scaled to
// |v| (zero when v lies along the axis).
inline Vec3 Vec3_PerpendicularComponent(Vec3 axis, Vec3 v) {
  Vec3 p = Vec3_Sub(v, Vec3_Scale(axis, Vec3_Dot(axis, v)));
  const float len = Vec3_Length(p);
  if (len < 1e-6f) return Vec3{0, 0, 0};
  return Vec3_Scale(p, Vec3_Length(v) / len);
}

inline Vec4 Vec4_Make(float x, float y, float z, float w) { return Vec4{x, y, z, w}; }
inline Vec4 Vec4_FromVec3(Vec3 v, float w = 0.0f) { return Vec4{v.x, v.y, v.z, w}; }
inline Vec3 Vec4_XYZ(Vec4 v) { return Vec3{v.x, v.y, v.z}; }
inline float Vec4_Dot3(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// a when a equals b or t <= 0, b when t >= 1, else (1 - t) a + t b.
inline float Math_LerpClamped(float a, float b, float t) {
  if (a == b || t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return (1.0f - t) * a + t * b;
}
