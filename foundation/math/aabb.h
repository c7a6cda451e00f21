// Axis-aligned boxes {minX, maxX, minY, maxY, minZ, maxZ} (the order of the
// data files) and the oriented box record.
//
//   Aabb box = Aabb_Empty();            // +1e30 minima, -1e30 maxima
//   Aabb_AddPoint(&box, p);             // now the point's box
//   Aabb turned;
//   Aabb_Transform(&turned, box, frame, false);
#pragma once

#include "foundation/math/vec.h"

struct Matrix3;

struct Aabb {
  float minX, maxX, minY, maxY, minZ, maxZ;
};

constexpr float kAabbEmptyValue = 1e30f;

inline Aabb Aabb_Empty() {
  return Aabb{kAabbEmptyValue, -kAabbEmptyValue, kAabbEmptyValue, -kAabbEmptyValue, kAabbEmptyValue,
              -kAabbEmptyValue};
}
inline Aabb Aabb_FromMinMax(Vec3 lo, Vec3 hi) { return Aabb{lo.x, hi.x, lo.y, hi.y, lo.z, hi.z}; }
inline Vec3 Aabb_Min(const Aabb& b) { return Vec3{b.minX, b.minY, b.minZ}; }
inline Vec3 Aabb_Max(const Aabb& b) { return Vec3{b.maxX, b.maxY, b.maxZ}; }
inline Vec3 Aabb_Centre(const Aabb& b) {
  return Vec3{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
}
// Grows box to enclose other.
inline void Aabb_AddBox(Aabb* box, const Aabb& other) {
  if (other.maxX > box->maxX) box->maxX = other.maxX;
  if (other.minX < box->minX) box->minX = other.minX;
  if (other.maxY > box->maxY) box->maxY = other.maxY;
  if (other.minY < box->minY) box->minY = other.minY;
  if (other.maxZ > box->maxZ) box->maxZ = other.maxZ;
  if (other.minZ < box->minZ) box->minZ = other.minZ;
}
// Grows box to enclose p; an empty box becomes the point's box.
inline void Aabb_AddPoint(Aabb* box, const Vec3& p) {
  if (p.x > box->maxX) box->maxX = p.x;
  if (p.x < box->minX) box->minX = p.x;
  if (p.y > box->maxY) box->maxY = p.y;
  if (p.y < box->minY) box->minY = p.y;
  if (p.z > box->maxZ) box->maxZ = p.z;
  if (p.z < box->minZ) box->minZ = p.z;
}
// True when min <= max on every axis (false for an empty box and for NaN).
inline bool Aabb_IsValid(const Aabb& b) { return b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ; }
// Touching boxes overlap.
inline bool Aabb_Overlaps(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY && a.minZ <= b.maxZ &&
         b.minZ <= a.maxZ;
}
inline bool Aabb_ContainsPoint(const Aabb& b, const Vec3& p) {
  return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY && p.z >= b.minZ && p.z <= b.maxZ;
}
// 2(xy + yz + zx) of the box's extents.
inline float Aabb_SurfaceArea(const Aabb& b) {
  float x = b.maxX - b.minX, y = b.maxY - b.minY, z = b.maxZ - b.minZ;
  return 2.0f * (x * y + y * z + z * x);
}
// Half the length of the box's diagonal (the radius of the sphere around it).
inline float Aabb_HalfDiagonal(const Aabb& b) {
  float x = b.maxX - b.minX, y = b.maxY - b.minY, z = b.maxZ - b.minZ;
  return 0.5f * std::sqrt(x * x + y * y + z * z);
}

// The axis-aligned box enclosing `box` turned by m (half extents from the
// absolute matrix rows). With keepCentre the centre stays, otherwise it is
// turned as well. The box must be valid (Aabb_IsValid; asserted): an empty
// or inverted one would come out as a meaningless box. Returns out.
Aabb* Aabb_Transform(Aabb* out, const Aabb& box, const Matrix3& m, bool keepCentre);

// A box with its own axes: half extents, centre and three unit axes, each a
// 16-byte vector.
struct OrientedBox {
  Vec4 halfExtents;
  Vec4 centre;
  Vec4 axes[3];
};
// Inside (boundaries included) when the point relative to the centre lies
// within the half extent on each of the box's axes.
bool OrientedBox_ContainsPoint(const Vec4& point, const OrientedBox& box);
