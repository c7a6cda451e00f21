// Unit quaternions {x, y, z, w}: products, rotation of vectors, blends, the
// 32-bit packed form of animation and network data, and the Euler angles.
//
// Conventions: a rotation by angle t about unit axis a is (a sin(t/2),
// cos(t/2)); Quat_Mul(a, b) is the Hamilton product a*b, which applies b
// first (parent a, local b). Quat_RotateVec3(q, v) and the matrix of
// Quat_ToMatrix3(q) multiplied with v as a column (Matrix3_MulVec3) agree.
//
//   Quat q;
//   Quat_FromEuler(&q, Vec3{0.3f, -1.0f, 2.0f});
//   uint32_t packed = Quat_Compress32(q);
//   Quat back;
//   Quat_Decompress32(packed, &back);   // within about 1e-3 of q (or -q)
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"


struct Quat {
  float x, y, z, w;
};

inline Quat Quat_Identity() { return Quat{0.0f, 0.0f, 0.0f, 1.0f}; }
inline float Quat_Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Quat Quat_Conjugate(const Quat& q) { return Quat{-q.x, -q.y, -q.z, q.w}; }
inline Quat Quat_Negate(const Quat& q) { return Quat{-q.x, -q.y, -q.z, -q.w}; }
// Component i (0 = x, 1 = y, 2 = z, 3 = w).
inline float Quat_Get(const Quat& q, int i) { return (&q.x)[i]; }
inline void Quat_Set(Quat* q, int i, float v) { (&q->x)[i] = v; }

// q scaled to unit length; a zero quaternion becomes the identity.
Quat* Quat_Normalize(Quat* q);
// out = a * b (Hamilton product). out may alias a or b. Returns out.
Quat* Quat_Mul(const Quat& a, Quat* out, const Quat& b);
// out = v rotated by q: 2((w^2 - 0.5) v + (q.v) q + w (q x v)). Returns out.
Vec3* Quat_RotateVec3(const Quat& q, Vec3* out, const Vec3& v);
// Value forms of the two above, for expressions.
inline Quat Quat_Product(const Quat& a, const Quat& b) {
  Quat out;
  Quat_Mul(a, &out, b);
  return out;
}
inline Vec3 Quat_Rotated(const Quat& q, const Vec3& v) {
  Vec3 out;
  Quat_RotateVec3(q, &out, v);
  return out;
}
// Spherical blend from a to b by t along the shorter path (b negated when
// a.b < 0); a plain linear blend when |a.b| >= 0.9994507. out may alias.
Quat* Quat_Slerp(Quat* out, const Quat& a, const Quat& b, float t);
// The shortest-arc rotation turning unit vector from into unit vector to;
// for nearly opposite vectors (dot below -0.999) a half turn about an axis
// perpendicular to from.
Quat* Quat_FromTwoVectors(Quat* out, const Vec3& from, const Vec3& to);
// The same construction on 16-byte vectors (w ignored), except that the half
// turn is taken only when |1 + from.to| < 1e-6.
Quat* Quat_FromTwoVectorsSimd(Quat* out, const Vec4& from, const Vec4& to);
// Splits a unit quaternion into a unit axis and the angle in (-pi, pi]
// (2 acos(w), less 2pi above pi). A vector part with squared length below
// 1e-6 gives angle 0 and an axis whose y is set to 1 (x and z kept).
float Quat_ToAxisAngle(const Quat& q, Vec3* axis);
// The rotation by angle (radians) about a unit axis.
Quat* Quat_FromAxisAngle(Quat* out, const Vec3& axis, float angle);
// Turns v toward t (16-byte vectors, w ignored) by the fraction
// (p3 - p2) / (p2 - p1) clamped to [0, 1] of the shortest arc between them:
// 0 leaves v, 1 gives t for unit v and t. Equal p1 and p2 (and NaN) give
// fraction 0. out.w is v.w.
void Vec3_RotateTowardByFraction(const Vec4& v, const Vec4& t, float p1, float p2, float p3, Vec4* out);
// Index of the component of largest magnitude (x, y, z, w; ties go to the
// earlier one).
uint32_t Quat_LargestComponent(const Quat& q);

// The 32-bit packed form: bits 0-1 name the first stored component i; the
// components i, i+1, i+2 (mod 4) are stored in bits 22-31, 12-21 and 2-11 as
// round(v x 722.66315 + 511); the omitted component (i + 3) & 3, the one of
// largest magnitude, is rebuilt as a non-negative value, so all stored ones
// are negated when it was negative.
uint32_t Quat_Compress32(const Quat& q);
void Quat_Decompress32(uint32_t packed, Quat* out);

// Rotation matrix rows of a unit quaternion (not normalised first).
void Quat_ToMatrix3(const Quat& q, Matrix3* out);
// The rotation of q for row vectors (v' = v x M): the transpose of the
// matrix Quat_ToMatrix3 gives.
inline Matrix3 Quat_ToRowMatrix3(const Quat& q) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  return Matrix3_Transpose(m);
}
// The same rows as three 16-byte rows (x, y, z, 0): the layout of matrices
// in the data files.
void Quat_ToMatrix3Rows(const Quat& q, float out12[12]);
// The quaternion of a rotation matrix (trace branch, else the largest
// diagonal element).
void Matrix3_ToQuat(Quat* out, const Matrix3& m);

// Euler angles in radians: q = qY(y) * qX(x) * qZ(z).
Quat* Quat_FromEuler(Quat* out, const Vec3& angles);
// The angles of a unit quaternion (x clamped to +-pi/2 at the poles); the
// inverse of Quat_FromEuler for x in (-pi/2, pi/2) and y, z in (-pi, pi).
Vec3* Quat_ToEuler(const Quat& q, Vec3* out);
