// PROVISIONAL: the few plain math records and operations the model,
// animation, IK and region code needs until the shared math module lands in
// foundation/math; it is to be folded into that module (same names, same
// conventions) and this header removed.
//
// Conventions: row vectors (v' = v x M); a 4 x 4 matrix keeps its
// translation in the fourth row; an Aabb is min x, max x, min y, max y,
// min z, max z.
#pragma once
#include <cstdint>

struct Vec3 {
  float x, y, z;
};

struct Quat {
  float x, y, z, w;
};

// Three rows.
struct Matrix3 {
  float m[3][3];
};

// Four rows; row 3 holds the translation.
struct Mat44 {
  float m[4][4];
};

struct Aabb {
  float minX, maxX, minY, maxY, minZ, maxZ;
};

constexpr float kPi = 3.14159265358979f;

// The empty box: min +1e30 and max -1e30 on every axis (adding any box to it
// gives that box).
Aabb Aabb_Empty();
// Grows `box` to hold `other`.
void Aabb_Add(Aabb* box, const Aabb& other);
// The box around `box` rotated by `rotation` (row vectors, no translation).
Aabb Aabb_Transform(const Aabb& box, const Matrix3& rotation);
// Half the length of the box's diagonal.
float Aabb_HalfDiagonal(const Aabb& box);

Matrix3 Matrix3_Identity();
// The rotation matrix of a unit quaternion, for row vectors.
Matrix3 Quat_ToMatrix3(const Quat& q);
// a x b.
Matrix3 Matrix3_Mul(const Matrix3& a, const Matrix3& b);
Vec3 Vec3_MulMatrix3(const Vec3& v, const Matrix3& m);

Mat44 Mat44_Identity();
// a x b (row vectors: first a, then b).
Mat44 Mat44_Mul(const Mat44& a, const Mat44& b);
// The point v transformed by m (rotation rows then translation).
Vec3 Mat44_TransformPoint(const Mat44& m, const Vec3& v);
// The upper 3 x 3 of m.
Matrix3 Mat44_Rotation(const Mat44& m);

// Index (0 x, 1 y, 2 z, 3 w) of the component with the largest magnitude.
int32_t Quat_LargestComponent(const Quat& q);
// The 32-bit smallest-three packing of compressed rotations: bits 0-1 the
// omitted (largest) component, the other three in order in bits 22-31,
// 12-21 and 2-11, each field x 0.0013837706 - 0.70710677; the omitted one is
// sqrt(1 - sum of squares) (the quaternion is negated to make it positive).
uint32_t Quat_Compress32(const Quat& q);
Quat Quat_Decompress32(uint32_t packed);
