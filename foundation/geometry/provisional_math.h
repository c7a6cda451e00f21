// Provisional plain records for the curve and blend helpers of this folder:
// a three-float vector, a quaternion and an axis-aligned box, with the few
// operations those helpers need. The engine's shared math types replace
// them; until then they stay minimal and are used only here and by the
// affector pools.
#pragma once

struct ProvVec3 {
  float x = 0, y = 0, z = 0;
};

struct ProvQuat {
  float x = 0, y = 0, z = 0, w = 1;
};

// {minX, maxX, minY, maxY, minZ, maxZ}, the order boxes are stored in.
struct ProvAabb {
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};

inline ProvVec3 ProvVec3_Add(ProvVec3 a, ProvVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline ProvVec3 ProvVec3_Sub(ProvVec3 a, ProvVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline ProvVec3 ProvVec3_Scale(ProvVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float ProvVec3_Dot(ProvVec3 a, ProvVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline ProvVec3 ProvVec3_Cross(ProvVec3 a, ProvVec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float ProvVec3_Length(ProvVec3 a);

// The shortest-arc rotation turning direction `from` into `to`: (from x to,
// 1 + from . to) normalised; a half turn about an axis perpendicular to
// `from` when the two are opposite (dot below -0.999).
ProvQuat ProvQuat_FromTwoVectors(ProvVec3 from, ProvVec3 to);
// Spherical interpolation from the identity to q by t (t is not clamped).
ProvQuat ProvQuat_SlerpFromIdentity(ProvQuat q, float t);
// v rotated by the unit quaternion q.
ProvVec3 ProvQuat_Rotate(ProvQuat q, ProvVec3 v);
