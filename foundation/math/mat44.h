// The 4 x 4 transform of bones and model instances, for row vectors
// (v' = v x M): rows 0 to 2 hold the rotation, row 3 the translation.
//
//   Mat44 world = Mat44_Mul(local, parentWorld);   // local first, then parent
//   Vec3 p = Mat44_TransformPoint(world, bonePoint);
#pragma once
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Mat44 {
  float m[4][4];
};

inline Mat44 Mat44_Identity() { return Mat44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// a x b (row vectors: first a, then b).
inline Mat44 Mat44_Mul(const Mat44& a, const Mat44& b) {
  Mat44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// The point v transformed by m (rotation rows, then the translation).
inline Vec3 Mat44_TransformPoint(const Mat44& m, const Vec3& v) {
  return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
              v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

// The upper 3 x 3 of m.
inline Matrix3 Mat44_Rotation(const Mat44& m) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[i][j];
  return r;
}
