/*
 * Multiplies and compares 3 x 3 matrices, builds frames from directions and converts to and from
 * Euler angles. The frame builders get their columns from cross products, whose order fixes the
 * handedness, and Matrix3_FromForwardUp hands degenerate input to the other two.
 */
#include "foundation/math/matrix3.h"

#include <cmath>

Matrix3* Matrix3_Mul(const Matrix3& a, Matrix3* out, const Matrix3& b) {
  // Built in a local because out may be a or b, whose elements are still being read.
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  *out = r;
  return out;
}

Matrix3 Matrix3_Transpose(const Matrix3& m) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

bool Matrix3_NearlyEqual(const Matrix3& a, const Matrix3& b) {
  // The negated compare makes a NaN element count as unequal.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) < 1e-6f)) return false;
  return true;
}

void Matrix3_FromForward(Matrix3* out, const Vec3& direction) {
  Vec3 f = Vec3_Neg(direction);
  Vec3 c0, c2;
  // The helper axis must not be nearly parallel to f, or the cross product shrinks towards zero.
  // The 0.707 threshold presumes a unit direction; (0, 0, -1) gives the columns (1, 0, 0), (0, 0,
  // 1) and (0, -1, 0).
  if (std::fabs(direction.z) > 0.707f) {
    c2 = Vec3_Cross(Vec3{1.0f, 0.0f, 0.0f}, f);
    Vec3_Normalize(&c2);
    c0 = Vec3_Cross(f, c2);
  } else {
    c0 = Vec3_Cross(f, Vec3{0.0f, 0.0f, 1.0f});
    Vec3_Normalize(&c0);
    c2 = Vec3_Cross(c0, f);
  }
  Matrix3_SetColumn(out, 0, c0);
  Matrix3_SetColumn(out, 1, f);
  Matrix3_SetColumn(out, 2, c2);
}

void Matrix3_FromDirection(Matrix3* out, const Vec3& direction) {
  Vec3 d = direction;
  Vec3_Normalize(&d);
  Vec3 c0;
  if (d.x != 0.0f || d.z != 0.0f) {
    float inv = 1.0f / std::sqrt(d.x * d.x + d.z * d.z);
    c0 = Vec3{d.z * inv, 0.0f, -d.x * inv};
  } else {
    // The sign makes column 1 come out as (0, 0, 1) for both straight up and straight down.
    c0 = Vec3{d.y > 0.0f ? -1.0f : (d.y < 0.0f ? 1.0f : 0.0f), 0.0f, 0.0f};
  }
  Matrix3_SetColumn(out, 0, c0);
  Matrix3_SetColumn(out, 1, Vec3_Cross(d, c0));
  Matrix3_SetColumn(out, 2, d);
}

void Matrix3_FromForwardUp(Matrix3* out, const Vec3& direction, const Vec3& up) {
  Vec3 f = Vec3_Neg(direction);
  Vec3 side = Vec3_Cross(f, up);
  // A missing up is tested first: its cross product is zero as well.
  if (Vec3_LengthSq(up) < 1e-6f && Vec3_LengthSq(direction) >= 1e-6f) {
    Matrix3_FromForward(out, direction);
    return;
  }
  // For unit vectors this catches a direction within about 0.001 rad of up or its opposite. Up
  // then becomes column 2, the column that leans towards up in the normal case.
  if (Vec3_LengthSq(direction) < 1e-6f || Vec3_LengthSq(side) < 1e-6f) {
    Matrix3_FromDirection(out, up);
    return;
  }
  Vec3_Normalize(&side);
  Vec3 c2 = Vec3_Cross(side, f);
  Vec3_Normalize(&c2);
  Matrix3_SetColumn(out, 0, side);
  Matrix3_SetColumn(out, 1, f);
  Matrix3_SetColumn(out, 2, c2);
}

void Matrix3_FromEuler(const Vec3& a, Matrix3* out) {
  float cx = std::cos(a.x), sx = std::sin(a.x);
  float cy = std::cos(a.y), sy = std::sin(a.y);
  float cz = std::cos(a.z), sz = std::sin(a.z);
  float (*m)[3] = out->m;
  // As applied to a column vector, this turns about z first, then x, then y; Matrix3_ToEuler
  // relies on exactly this layout.
  m[0][0] = cy * cz + sy * sx * sz;
  m[0][1] = sy * sx * cz - sz * cy;
  m[0][2] = sy * cx;
  m[1][0] = sz * cx;
  m[1][1] = cz * cx;
  m[1][2] = -sx;
  m[2][0] = cy * sx * sz - cz * sy;
  m[2][1] = cy * sx * cz + sz * sy;
  m[2][2] = cy * cx;
}

Vec3 Matrix3_ToEuler(const Matrix3& mat) {
  const float (*m)[3] = mat.m;
  float s = -m[1][2];
  // At the poles only the sum or difference of yaw and roll is defined: the
  // whole of it goes to yaw.
  if (s >= 1.0f) return Vec3{1.5707964f, std::atan2(m[0][1], m[2][1]), 0.0f};
  // Here m[2][0] is -sin(yaw + roll) and m[0][0] is cos(yaw + roll), so yaw 0.3 and roll 0.2 come
  // back as yaw 0.5 and roll 0.
  if (s <= -1.0f) return Vec3{-1.5707964f, std::atan2(-m[2][0], m[0][0]), 0.0f};
  return Vec3{std::asin(s), std::atan2(m[0][2], m[2][2]), std::atan2(m[1][0], m[1][1])};
}

// Unlike Matrix3_NearlyEqual this has no tolerance: a single rounding step counts, and so does a
// NaN compared with itself.
bool Matrix3_Differs(const Matrix3& a, const Matrix3& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (a.m[r][c] != b.m[r][c]) return true;
  return false;
}
