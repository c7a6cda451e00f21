/*
 * Implements box, matrix and quaternion arithmetic as free functions that share no state.
 * Rotations act on row vectors throughout, so the quaternion conversion, the products and the
 * point transforms must keep the same layout to agree with each other. The 32-bit rotation packing
 * is a pair: both directions use the same step, bias and shifts, and a change to one needs the
 * same change in the other.
 */
#include "foundation/spatial/provisional_math.h"

#include <cmath>

Aabb Aabb_Empty() { return Aabb{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f}; }

void Aabb_Add(Aabb* box, const Aabb& o) {
  // fmin and fmax return the other operand when one is NaN, so a NaN side in `o` leaves that side
  // of the box as it was.
  box->minX = std::fmin(box->minX, o.minX);
  box->maxX = std::fmax(box->maxX, o.maxX);
  box->minY = std::fmin(box->minY, o.minY);
  box->maxY = std::fmax(box->maxY, o.maxY);
  box->minZ = std::fmin(box->minZ, o.minZ);
  box->maxZ = std::fmax(box->maxZ, o.maxZ);
}

Aabb Aabb_Transform(const Aabb& box, const Matrix3& r) {
  // Centre and half extents: the rotated box's half extent on axis j is the
  // sum of |r[i][j]| x half extent i.
  const float c[3] = {(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
  const float e[3] = {(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
  float nc[3], ne[3];
  for (int j = 0; j < 3; ++j) {
    nc[j] = c[0] * r.m[0][j] + c[1] * r.m[1][j] + c[2] * r.m[2][j];
    // Absolute values, as a negative term would shrink the box. A quarter turn about z takes half
    // extents 1, 2, 3 to 2, 1, 3.
    ne[j] = e[0] * std::fabs(r.m[0][j]) + e[1] * std::fabs(r.m[1][j]) + e[2] * std::fabs(r.m[2][j]);
  }
  return Aabb{nc[0] - ne[0], nc[0] + ne[0], nc[1] - ne[1], nc[1] + ne[1], nc[2] - ne[2], nc[2] + ne[2]};
}

float Aabb_HalfDiagonal(const Aabb& b) {
  const float dx = b.maxX - b.minX, dy = b.maxY - b.minY, dz = b.maxZ - b.minZ;
  return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

Matrix3 Matrix3_Identity() { return Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// Assumes unit length; nothing is normalised here. A quarter turn about z, q = (0, 0, 0.7071,
// 0.7071), gives first row (0, 1, 0), so +x turns to +y.
Matrix3 Quat_ToMatrix3(const Quat& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // The transpose of the column-vector rotation matrix.
  return Matrix3{{{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)},
                  {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)},
                  {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)}}};
}

Matrix3 Matrix3_Mul(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

Vec3 Vec3_MulMatrix3(const Vec3& v, const Matrix3& m) {
  return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Mat44 Mat44_Identity() { return Mat44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

Mat44 Mat44_Mul(const Mat44& a, const Mat44& b) {
  Mat44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// The fourth column is ignored and nothing is divided by w, so m must be affine.
Vec3 Mat44_TransformPoint(const Mat44& m, const Vec3& v) {
  return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
              v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

Matrix3 Mat44_Rotation(const Mat44& m) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[i][j];
  return r;
}

// The strict comparison lets the lowest index win a tie: four equal components give 0.
int32_t Quat_LargestComponent(const Quat& q) {
  const float c[4] = {std::fabs(q.x), std::fabs(q.y), std::fabs(q.z), std::fabs(q.w)};
  int32_t best = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (c[i] > c[best]) best = i;
  return best;
}

namespace {
constexpr float kQuatPackStep = 0.0013837706f;
constexpr float kQuatPackBias = 0.70710677f;
constexpr uint32_t kQuatPackShifts[3] = {22, 12, 2};
}  // namespace

uint32_t Quat_Compress32(const Quat& q) {
  const int32_t drop = Quat_LargestComponent(q);
  float c[4] = {q.x, q.y, q.z, q.w};
  // q and -q are the same rotation, so the sign can be flipped freely. The dropped component is
  // then non-negative and its sign needs no bit.
  if (c[drop] < 0.0f)
    for (float& v : c) v = -v;
  uint32_t out = uint32_t(drop);
  int32_t field = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (i == drop) continue;
    // For a unit quaternion the three kept components lie within +-0.7071, which maps to 0..1022,
    // with 0 at 511. The identity packs as three fields of 511 and drop index 3.
    float f = std::round((c[i] + kQuatPackBias) / kQuatPackStep);
    f = f < 0.0f ? 0.0f : (f > 1023.0f ? 1023.0f : f);
    out |= uint32_t(f) << kQuatPackShifts[field++];
  }
  return out;
}

Quat Quat_Decompress32(uint32_t p) {
  const int32_t drop = int32_t(p & 3);
  float c[4];
  float sum = 0.0f;
  int32_t field = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (i == drop) continue;
    c[i] = float((p >> kQuatPackShifts[field++]) & 0x3FF) * kQuatPackStep - kQuatPackBias;
    sum += c[i] * c[i];
  }
  // Rounding, or fields that are all near their limits, can bring the sum to 1 or more; the test
  // avoids the root of a negative number.
  c[drop] = sum < 1.0f ? std::sqrt(1.0f - sum) : 0.0f;
  return Quat{c[0], c[1], c[2], c[3]};
}
