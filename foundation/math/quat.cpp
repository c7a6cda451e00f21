/*
 * Implements rotation quaternions: product, blending, shortest arcs, a 32-bit packed form and
 * conversions to and from axis and angle, matrices and Euler angles. Most of the formulas hold for
 * unit quaternions only, so the functions that build one from unscaled parts finish with
 * Quat_Normalize, while the plain conversions trust their input. Rotation sense and Euler order
 * match those of matrix3.cpp, so results from either side can be mixed.
 */
#include "foundation/math/quat.h"

#include <cmath>

#include "foundation/math/angle.h"
#include "foundation/math/matrix3.h"

Quat* Quat_Normalize(Quat* q) {
  float len = std::sqrt(Quat_Dot(*q, *q));
  // Zero length has no direction to keep, and dividing by it would fill q with NaN or infinity.
  if (len == 0.0f) {
    *q = Quat_Identity();
    return q;
  }
  float inv = 1.0f / len;
  q->x *= inv;
  q->y *= inv;
  q->z *= inv;
  q->w *= inv;
  return q;
}

Quat* Quat_Mul(const Quat& a, Quat* out, const Quat& b) {
  // The local lets out be a or b. Under Quat_RotateVec3 the product turns by b first, then by a.
  Quat r;
  r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
  r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
  r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
  r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
  *out = r;
  return out;
}

Vec3* Quat_RotateVec3(const Quat& q, Vec3* out, const Vec3& v) {
  Vec3 u{q.x, q.y, q.z};
  // Expands q v q* for a unit q, without building a matrix. A quarter turn about z (z = w = 0.707)
  // has a = 0 and d = 0 for v = (1, 0, 0), and the cross term alone gives (0, 1, 0).
  float a = q.w * q.w - 0.5f;
  float d = Vec3_Dot(u, v);
  Vec3 c = Vec3_Cross(u, v);
  Vec3 r{2.0f * (a * v.x + d * u.x + q.w * c.x), 2.0f * (a * v.y + d * u.y + q.w * c.y),
         2.0f * (a * v.z + d * u.z + q.w * c.z)};
  *out = r;
  return out;
}

Quat* Quat_Slerp(Quat* out, const Quat& a, const Quat& b, float t) {
  float c = Quat_Dot(a, b);
  Quat e = b;
  // At d = 0 both paths are equally long; b is negated there too, so that
  // the blend direction depends only on the sign rule, never on rounding.
  if (c <= 0.0f) {
    c = -c;
    e = Quat_Negate(b);
  }
  float wa, wb;
  // Below about 0.033 rad sin(angle) is too small to divide by reliably, so the weights become
  // linear and the final normalise restores unit length.
  if (c >= 0.9994507f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    float angle = std::acos(c);
    float inv = 1.0f / std::sin(angle);
    wa = std::sin((1.0f - t) * angle) * inv;
    wb = std::sin(t * angle) * inv;
  }
  Quat r{a.x * wa + e.x * wb, a.y * wa + e.y * wb, a.z * wa + e.z * wb, a.w * wa + e.w * wb};
  *out = r;
  return Quat_Normalize(out);
}

Quat* Quat_FromTwoVectors(Quat* out, const Vec3& from, const Vec3& to) {
  float c = Vec3_Dot(from, to);
  // For unit vectors, (cross, 1 + cos) is the half-angle quaternion times a common factor, so
  // normalising replaces any trigonometry: x to y gives (0, 0, 1, 1), then (0, 0, 0.707, 0.707).
  // Near opposite vectors the cross product fades, so a half turn about an axis perpendicular to
  // from is used, and it lands on -from rather than exactly on to.
  if (c >= -0.999f) {
    Vec3 axis = Vec3_Cross(from, to);
    *out = Quat{axis.x, axis.y, axis.z, 1.0f + c};
  } else if (std::fabs(from.y) > 0.999f) {
    *out = Quat{-from.y, 0.0f, 0.0f, 0.0f};
  } else {
    *out = Quat{from.z, 0.0f, -from.x, 0.0f};
  }
  return Quat_Normalize(out);
}

Quat* Quat_FromTwoVectorsSimd(Quat* out, const Vec4& from, const Vec4& to) {
  float c = Vec4_Dot3(from, to);
  // Much narrower than the limit in Quat_FromTwoVectors: vectors one degree short of opposite
  // still get their true arc here.
  if (!(std::fabs(1.0f + c) < 1e-6f)) {
    Vec3 axis = Vec3_Cross(Vec4_XYZ(from), Vec4_XYZ(to));
    *out = Quat{axis.x, axis.y, axis.z, 1.0f + c};
  } else if (std::fabs(from.y) > 0.999f) {
    *out = Quat{-from.y, 0.0f, 0.0f, 0.0f};
  } else {
    *out = Quat{from.z, 0.0f, -from.x, 0.0f};
  }
  return Quat_Normalize(out);
}

float Quat_ToAxisAngle(const Quat& q, Vec3* axis) {
  *axis = Vec3{q.x, q.y, q.z};
  // Turns below about 0.002 rad have no dependable axis; y is set to 1 so that the caller still
  // gets a usable one.
  if (Vec3_LengthSq(*axis) < 1e-6f) {
    axis->y = 1.0f;
    return 0.0f;
  }
  Vec3_Normalize(axis);
  // A quaternion a rounding step off unit length has |w| just above 1.
  float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
  float angle = 2.0f * std::acos(w);
  // Takes the shorter way round: w = -0.707 gives 3pi/2, which becomes -pi/2 about the same axis.
  if (angle > kPi) angle -= kTwoPi;
  return angle;
}

// The axis must be a unit vector, as nothing here normalises the result.
Quat* Quat_FromAxisAngle(Quat* out, const Vec3& axis, float angle) {
  float s = std::sin(angle * 0.5f);
  *out = Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
  return out;
}

// Turns v along the shortest arc to t, both unit vectors, by a clamped share of that arc; v.w is
// carried over. The share is (p3 - p2) / (p2 - p1), so 0, 10 and 15 give half the arc, and a zero
// span gives no turn.
void Vec3_RotateTowardByFraction(const Vec4& v, const Vec4& t, float p1, float p2, float p3, Vec4* out) {
  Quat arc;
  Quat_FromTwoVectorsSimd(&arc, v, t);
  Vec3 axis;
  float angle = Quat_ToAxisAngle(arc, &axis);
  float span = p2 - p1;
  float fraction = span != 0.0f ? (p3 - p2) / span : 0.0f;
  if (!(fraction > 0.0f)) fraction = 0.0f;  // also NaN
  if (fraction > 1.0f) fraction = 1.0f;
  Quat turn;
  Quat_FromAxisAngle(&turn, axis, fraction * angle);
  Vec3 r;
  Quat_RotateVec3(turn, &r, Vec4_XYZ(v));
  *out = Vec4{r.x, r.y, r.z, v.w};
}

uint32_t Quat_LargestComponent(const Quat& q) {
  uint32_t best = 0;
  float bestAbs = std::fabs(q.x);
  for (int i = 1; i < 4; ++i) {
    float a = std::fabs(Quat_Get(q, i));
    // The strict compare gives ties to the lowest index, so four equal components yield 0.
    if (a > bestAbs) {
      bestAbs = a;
      best = uint32_t(i);
    }
  }
  return best;
}

namespace {
constexpr float kQuatPackScale = 722.66315f;     // 1022 / sqrt(2)
constexpr float kQuatUnpackScale = 0.0013837706f;  // sqrt(2) / 1022
constexpr float kQuatUnpackBias = 0.70710677f;

uint32_t QuatPack_Field(float v) {
  // Maps -0.7071..0.7071 to 0..1022 with zero at exactly 511. In a unit quaternion no component
  // but the largest can lie outside that range. The clamps below keep the field within 10 bits, or
  // it would spill into its neighbour in the packed word.
  float f = std::nearbyint(v * kQuatPackScale + 511.0f);
  if (!(f >= 0.0f)) f = 0.0f;  // also catches NaN
  if (f > 1023.0f) f = 1023.0f;
  return uint32_t(f);
}
}  // namespace

uint32_t Quat_Compress32(const Quat& q) {
  uint32_t omitted = Quat_LargestComponent(q);
  uint32_t first = (omitted + 1) & 3;
  // q and -q are the same rotation, so the signs are flipped to make the omitted component
  // non-negative, which is the root Quat_Decompress32 takes.
  float sign = Quat_Get(q, int(omitted)) < 0.0f ? -1.0f : 1.0f;
  uint32_t a = QuatPack_Field(sign * Quat_Get(q, int(first)));
  uint32_t b = QuatPack_Field(sign * Quat_Get(q, int((first + 1) & 3)));
  uint32_t c = QuatPack_Field(sign * Quat_Get(q, int((first + 2) & 3)));
  // The low two bits name the first stored component, not the omitted one. The identity omits w
  // (3), stores 511 three times and has 0 in those bits.
  return (a << 22) | (b << 12) | (c << 2) | first;
}

void Quat_Decompress32(uint32_t p, Quat* out) {
  uint32_t i = p & 3;
  float a = float((p >> 22) & 0x3FF) * kQuatUnpackScale - kQuatUnpackBias;
  float b = float((p >> 12) & 0x3FF) * kQuatUnpackScale - kQuatUnpackBias;
  float c = float((p >> 2) & 0x3FF) * kQuatUnpackScale - kQuatUnpackBias;
  Quat_Set(out, int(i), a);
  Quat_Set(out, int((i + 1) & 3), b);
  Quat_Set(out, int((i + 2) & 3), c);
  float sum = a * a + b * b + c * c;
  // The omitted component follows from unit length. Large fields can sum past 1 (three of 1022
  // make 1.5), and the square root would then be NaN.
  Quat_Set(out, int((i + 3) & 3), sum < 1.0f ? std::sqrt(1.0f - sum) : 0.0f);
}

void Quat_ToMatrix3(const Quat& q, Matrix3* out) {
  float x = q.x, y = q.y, z = q.z, w = q.w;
  float (*m)[3] = out->m;
  // The elements are those of Quat_RotateVec3 written out, so Matrix3_MulVec3 with this matrix
  // turns a vector the same way. A q off unit length gives a matrix that is no pure rotation.
  m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  m[0][1] = 2.0f * x * y - 2.0f * w * z;
  m[0][2] = 2.0f * x * z + 2.0f * w * y;
  m[1][0] = 2.0f * x * y + 2.0f * w * z;
  m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  m[1][2] = 2.0f * y * z - 2.0f * w * x;
  m[2][0] = 2.0f * x * z - 2.0f * w * y;
  m[2][1] = 2.0f * y * z + 2.0f * w * x;
  m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void Quat_ToMatrix3Rows(const Quat& q, float out12[12]) {
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  for (int r = 0; r < 3; ++r) {
    // Rows are four floats apart, the fourth being zero padding, so row 1 starts at out12[4].
    for (int c = 0; c < 3; ++c) out12[r * 4 + c] = m.m[r][c];
    out12[r * 4 + 3] = 0.0f;
  }
}

void Matrix3_ToQuat(Quat* out, const Matrix3& mat) {
  const float (*m)[3] = mat.m;
  float trace = m[0][0] + m[1][1] + m[2][2];
  // For a rotation the trace is 4w^2 - 1, so a positive one means |w| > 0.5 and the division by s
  // is well conditioned.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f);
    float t = 0.5f / s;
    out->w = s * 0.5f;
    out->x = (m[2][1] - m[1][2]) * t;
    out->y = (m[0][2] - m[2][0]) * t;
    out->z = (m[1][0] - m[0][1]) * t;
    return;
  }
  int i;
  // With |w| at most 0.5, the largest of x, y and z is at least 0.5, so solving for it first keeps
  // s at 1 or more. A half turn about x has the diagonal (1, -1, -1): i = 0, s = 2, x = 1 and w =
  // 0.
  float larger = m[0][0] > m[1][1] ? m[0][0] : m[1][1];
  if (m[2][2] > larger) {
    i = 2;
  } else {
    i = m[0][0] < m[1][1] ? 1 : 0;
  }
  static const int kNext[3] = {1, 2, 0};
  int j = kNext[i], k = kNext[j];
  float s = std::sqrt(m[i][i] - (m[k][k] + m[j][j]) + 1.0f);
  float t = 0.5f / s;
  float q[3];
  q[i] = s * 0.5f;
  q[j] = (m[i][j] + m[j][i]) * t;
  q[k] = (m[i][k] + m[k][i]) * t;
  out->x = q[0];
  out->y = q[1];
  out->z = q[2];
  out->w = (m[k][j] - m[j][k]) * t;
}

Quat* Quat_FromEuler(Quat* out, const Vec3& angles) {
  float cx = std::cos(angles.x * 0.5f), sx = std::sin(angles.x * 0.5f);
  float cy = std::cos(angles.y * 0.5f), sy = std::sin(angles.y * 0.5f);
  float cz = std::cos(angles.z * 0.5f), sz = std::sin(angles.z * 0.5f);
  // The product of the y, x and z turns in that order, written out, so that z acts first as in
  // Matrix3_FromEuler.
  out->w = cy * cx * cz + sy * sx * sz;
  out->x = cy * sx * cz + sy * cx * sz;
  out->y = sy * cx * cz - cy * sx * sz;
  out->z = cy * cx * sz - sy * sx * cz;
  return out;
}

Vec3* Quat_ToEuler(const Quat& q, Vec3* out) {
  // This is -m[1][2] of the matrix form, the sine of the x angle. Rounding can carry it past 1 in
  // size, where asin would return NaN, so the ends are handled apart; a NaN takes the first
  // branch.
  float s = 2.0f * (q.w * q.x - q.z * q.y);
  const float halfPi = 1.5707964f;
  if (!(s > -1.0f)) {
    out->x = -halfPi;
  } else if (s >= 1.0f) {
    out->x = halfPi;
  } else {
    out->x = std::asin(s);
  }
  out->y = std::atan2(2.0f * (q.w * q.y + q.z * q.x), 1.0f - 2.0f * (q.y * q.y + q.x * q.x));
  out->z = std::atan2(2.0f * (q.w * q.z + q.y * q.x), 1.0f - 2.0f * (q.z * q.z + q.x * q.x));
  return out;
}
