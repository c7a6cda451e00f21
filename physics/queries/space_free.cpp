/*
 * Answers whether a box can stand at a place by looking for the first thing it touches. Both box
 * queries turn away NaN input, look for bodies in the broadphase grids with an oriented box, then
 * gather the world triangles around the box into a temporary cache and test them one by one. A hit
 * at any stage ends the query with false. The ray and segment tests at the end are independent of
 * this and keep no state.
 */
#include "physics/queries/space_free.h"

#include <cmath>

#include "foundation/math/aabb.h"
#include "physics/geometry/box_volume.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {

bool SpaceFreeHasNan(const Aabb& box, const Vec3& position) {
  return std::isnan(box.minX) || std::isnan(box.maxX) || std::isnan(box.minY) || std::isnan(box.maxY) ||
         std::isnan(box.minZ) || std::isnan(box.maxZ) || std::isnan(position.x) || std::isnan(position.y) ||
         std::isnan(position.z);
}

bool SpaceFreeBodyFound(BroadphaseGridId grid, const OrientedBox& box, int32_t ignoreBodyId) {
  // The static grid can be out of date until this runs, so the rebuild has to come before the
  // lookup; the other grids are queried as they stand.
  if (grid == kBroadphaseStatic) Physics_RebuildStaticBroadphase();  // only when dirty
  return BroadphaseGrid_AnyShapeOverlap(Broadphase_Grid(grid), box, ignoreBodyId);
}

// A temporary triangles-only cache around worldBox; true when a gathered
// triangle passes the overlap test.
template <class Overlaps>
bool SpaceFreeTriangleFound(const Aabb& worldBox, uint16_t excludeMask, Overlaps overlaps) {
  OverlapCache cache;
  cache.materialFilter = 0;
  cache.excludeMask = excludeMask;
  cache.flags = kOverlapCacheTrianglesOnly;
  OverlapCache_Update(&cache, worldBox, 0.0f);
  bool found = false;
  for (const OverlapTriangleNode* n = cache.triangles; n && !found; n = n->next) found = overlaps(n->triangleId);
  // Reached after a hit as well, because the loop ends through the flag; a return inside it would
  // skip this cleanup.
  OverlapCache_Clear(&cache);
  return found;
}

OrientedBox SpaceFreeBox(const Aabb& local, const Vec3& centre) {
  OrientedBox box;
  box.halfExtents = Vec4{(local.maxX - local.minX) * 0.5f, (local.maxY - local.minY) * 0.5f,
                         (local.maxZ - local.minZ) * 0.5f, 0.0f};
  box.centre = Vec4_FromVec3(centre);
  box.axes[0] = Vec4{1, 0, 0, 0};
  box.axes[1] = Vec4{0, 1, 0, 0};
  box.axes[2] = Vec4{0, 0, 1, 0};
  return box;
}

}  // namespace

bool Physics_IsSpaceFree(const Vec3& position, const BoxVolume& shape, uint16_t excludeMask, int32_t ignoreBodyId) {
  const Aabb& local = shape.box;
  // A NaN would slip past every overlap test and read as free.
  if (SpaceFreeHasNan(local, position)) return false;
  // position is the shape's reference point, not its centre: a local y range of 0 to 1.8 at
  // position y 10 gives a centre at 10.9 and a half extent of 0.9.
  const OrientedBox box = SpaceFreeBox(local, Vec3_Add(position, Aabb_Centre(local)));
  if (SpaceFreeBodyFound(kBroadphaseDynamic, box, ignoreBodyId) ||
      SpaceFreeBodyFound(kBroadphaseKinematic, box, ignoreBodyId) ||
      SpaceFreeBodyFound(kBroadphaseStatic, box, ignoreBodyId))
    return false;
  const Aabb world{local.minX + position.x, local.maxX + position.x, local.minY + position.y,
                   local.maxY + position.y, local.minZ + position.z, local.maxZ + position.z};
  return !SpaceFreeTriangleFound(world, excludeMask,
                                 [&world](uint32_t id) { return Triangle_OverlapsBoxById(id, world); });
}

bool Physics_IsSpaceFreeOriented(const Vec3& position, const Matrix3& rotation, const BoxVolume& shape,
                                 uint16_t excludeMask, int32_t ignoreBodyId, bool testStatic, bool testMoving) {
  const Aabb& local = shape.box;
  if (SpaceFreeHasNan(local, position) || !Aabb_IsValid(local)) return false;
  if (testStatic || testMoving) {
    // The box turns about its reference point, so the centre offset is rotated before position is
    // added.
    OrientedBox box = SpaceFreeBox(local, Vec3_Add(Matrix3_MulVec3(rotation, Aabb_Centre(local)), position));
    for (int k = 0; k < 3; ++k) box.axes[k] = Vec4_FromVec3(Matrix3_Column(rotation, k));
    if (testMoving && (SpaceFreeBodyFound(kBroadphaseDynamic, box, ignoreBodyId) ||
                       SpaceFreeBodyFound(kBroadphaseKinematic, box, ignoreBodyId)))
      return false;
    if (testStatic && SpaceFreeBodyFound(kBroadphaseStatic, box, ignoreBodyId)) return false;
  }
  Aabb world;
  // The upright box around the turned one is at least as large and only selects candidates; the
  // test on each triangle uses the turned box.
  Aabb_Transform(&world, local, rotation, false);
  world = Aabb{world.minX + position.x, world.maxX + position.x, world.minY + position.y,
               world.maxY + position.y, world.minZ + position.z, world.maxZ + position.z};
  return !SpaceFreeTriangleFound(world, excludeMask, [&](uint32_t id) {
    return Triangle_OverlapsOrientedBox(id, local, position, rotation);
  });
}

bool Triangle_RayIntersect(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
                           bool* frontFacing, float* t) {
  const Vec3 e1 = Vec3_Sub(b, a), e2 = Vec3_Sub(c, a);
  const Vec3 p = Vec3_Cross(direction, e2);
  const float det = Vec3_Dot(p, e1);
  // For a = (0,0,0), b = (1,0,0), c = (0,1,0), origin (0.25,0.25,1) and direction (0,0,-1), det is
  // 1, u and v are 0.25 and t is 1. A miss leaves both outputs untouched.
  if (det > -0.00001f && det < 0.00001f) return false;
  const Vec3 s = Vec3_Sub(origin, a);
  const float u = Vec3_Dot(s, p) / det;
  if (u < 0.0f || u > 1.0f) return false;
  const Vec3 q = Vec3_Cross(s, e1);
  const float v = Vec3_Dot(direction, q) / det;
  if (v < 0.0f || u + v > 1.0f) return false;
  *frontFacing = det >= 0.0f;
  *t = Vec3_Dot(e2, q) / det;
  return true;
}

bool Segment_ClosestParameters(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, float* s, float* t) {
  const Vec3 d1 = Vec3_Sub(p1, p0), d2 = Vec3_Sub(q1, q0), r = Vec3_Sub(p0, q0);
  const float a = Vec3_Dot(d1, d1), e = Vec3_Dot(d2, d2), b = Vec3_Dot(d1, d2);
  const float denominator = a * e - b * b;
  // Also catches a segment of zero length. For p (0,0,0) to (2,0,0) and q (1,-1,1) to (1,3,1) the
  // denominator is 64, s is 0.5 and t is 0.25.
  if (denominator <= 0.00001f) return false;
  const float c = Vec3_Dot(d1, r), f = Vec3_Dot(d2, r);
  *s = (b * f - e * c) / denominator;
  *t = (a * f - b * c) / denominator;
  return *s > 0.0f && *s < 1.0f && *t > 0.0f && *t < 1.0f;
}
