// The 3 x 3 rotation matrix: three rows of three floats, m[r][c]. Frames
// built from directions are defined by their columns; a vector is turned by
// a matrix as a column (Matrix3_MulVec3), which is what Aabb_Transform and
// Quat_ToMatrix3 use.
//
//   Matrix3 frame;
//   Matrix3_FromForward(&frame, normal);        // column 1 = -normal
//   Matrix3 both;
//   Matrix3_Mul(a, &both, b);                   // both = a x b
#pragma once

#include "foundation/math/vec.h"

struct Matrix3 {
  float m[3][3];
};

inline Matrix3 Matrix3_Identity() { return Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline Vec3 Matrix3_Column(const Matrix3& m, int c) { return Vec3{m.m[0][c], m.m[1][c], m.m[2][c]}; }
inline void Matrix3_SetColumn(Matrix3* m, int c, Vec3 v) {
  m->m[0][c] = v.x;
  m->m[1][c] = v.y;
  m->m[2][c] = v.z;
}
// m x v (v as a column).
inline Vec3 Matrix3_MulVec3(const Matrix3& m, Vec3 v) {
  return Vec3{m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
              m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
              m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}
// v x m (v as a row).
inline Vec3 Vec3_MulMatrix3(Vec3 v, const Matrix3& m) {
  return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
              v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// out = a x b; out may alias a or b. Returns out.
Matrix3* Matrix3_Mul(const Matrix3& a, Matrix3* out, const Matrix3& b);
Matrix3 Matrix3_Transpose(const Matrix3& m);
// True when all nine elements differ by less than 1e-6.
bool Matrix3_NearlyEqual(const Matrix3& a, const Matrix3& b);

// Frame with column 1 = -direction (not normalised again); the helper axis is
// x when |direction.z| > 0.707, else z. A zero cross product is left as it is.
void Matrix3_FromForward(Matrix3* out, const Vec3& direction);
// Frame with column 2 = the normalised direction and a horizontal column 0
// (y is up); a vertical direction gives column 0 = (-sign(y), 0, 0).
void Matrix3_FromDirection(Matrix3* out, const Vec3& direction);
// Frame with column 1 = -direction and column 0 perpendicular to up; falls
// back to Matrix3_FromDirection(up) for a tiny or parallel direction and to
// Matrix3_FromForward for a tiny up.
void Matrix3_FromForwardUp(Matrix3* out, const Vec3& direction, const Vec3& up);

// The rotation of Euler angles (radians); equals Quat_ToMatrix3 of
// Quat_FromEuler of the same angles.
void Matrix3_FromEuler(const Vec3& angles, Matrix3* out);
// The angles of a rotation matrix made by Matrix3_FromEuler.
Vec3 Matrix3_ToEuler(const Matrix3& m);
// True when any of the nine elements differ (exact compare).
bool Matrix3_Differs(const Matrix3& a, const Matrix3& b);
