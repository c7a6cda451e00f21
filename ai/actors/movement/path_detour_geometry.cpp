/*
 * Turns character boxes, obstacle footprints and ground points into shapes and positions for path
 * tests. Nothing is kept between calls: each function works from its arguments, and only the
 * ground snap queries the world. The two box builders share one convention, half extents and unit
 * axes in four-lane vectors with a zero fourth lane, so their boxes can meet in the same overlap
 * test.
 */
#include "ai/actors/movement/path_detour_geometry.h"

#include <cmath>

#include "foundation/math/matrix3.h"
#include "physics/geometry/oriented_box.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"

namespace {
constexpr float kSnapLift = 0.1f;
constexpr float kSnapDepth = 2.5f;
constexpr uint32_t kSnapRayFlags = 8;

Vec4 Lane(Vec3 v) { return Vec4{v.x, v.y, v.z, 0.0f}; }
}  // namespace

OrientedBox Path_SegmentBox(const Vec3& from, const Vec3& to, const Aabb& localBox) {
  const Vec3 d = Vec3_Sub(to, from);
  const float length = Vec3_Length(d);
  // Guards the division: coinciding ends pass a zero direction on.
  const Vec3 u = length != 0.0f ? Vec3_Scale(d, 1.0f / length) : d;
  Matrix3 frame;
  Matrix3_FromDirection(&frame, u);
  const float depth = std::fabs(localBox.maxZ - localBox.minZ);
  const float height = std::fabs(localBox.maxY - localBox.minY);
  OrientedBox box;
  // Y grows downward, so subtracting half the height lifts the centre: a 1.8 m box on a level
  // stretch is centred 0.9 m above from.y.
  box.centre = Vec4{0.5f * (from.x + to.x), from.y - 0.5f * depth * u.y - 0.5f * height, 0.5f * (from.z + to.z), 0.0f};
  box.halfExtents = Vec4{0.5f * (localBox.maxX - localBox.minX), 0.5f * (localBox.maxY - localBox.minY),
                         0.5f * (length + depth), 0.0f};
  for (int k = 0; k < 3; ++k) box.axes[k] = Lane(Matrix3_Column(frame, k));
  return box;
}

bool Obstacle_OverlapsBoxAt(const Vec3& point, const Aabb& localBox, const OrientedBox& obstacle) {
  OrientedBox here;
  // The local box need not be centred on the position: minY -1.8 and maxY 0 put the centre 0.9 m
  // above the point.
  here.centre = Vec4{point.x + 0.5f * (localBox.minX + localBox.maxX), point.y + 0.5f * (localBox.minY + localBox.maxY),
                     point.z + 0.5f * (localBox.minZ + localBox.maxZ), 0.0f};
  here.halfExtents = Vec4{0.5f * (localBox.maxX - localBox.minX), 0.5f * (localBox.maxY - localBox.minY),
                          0.5f * (localBox.maxZ - localBox.minZ), 0.0f};
  here.axes[0] = Vec4{1, 0, 0, 0};
  here.axes[1] = Vec4{0, 1, 0, 0};
  here.axes[2] = Vec4{0, 0, 1, 0};
  return Obb_Overlaps(here, obstacle);
}

uint32_t ObstacleFootprint_Expand(uint32_t count, Vec3* points) {
  if (count == 2) {
    const Vec3 a = points[0], b = points[1];
    const Vec3 g = Vec3_Normalized(Vec3_Sub(a, b));
    if (Vec3_LengthSq(g) == 0.0f) return 0;
    const Vec3 s{g.z, 0.0f, -g.x};
    // Edge (2,0,0)-(0,0,0) gives (3,0,-1), (-1,0,-1), (3,0,1), (-1,0,1): two corners per side, not
    // a ring.
    points[0] = Vec3_Add(Vec3_Add(a, s), g);
    points[1] = Vec3_Sub(Vec3_Add(b, s), g);
    points[2] = Vec3_Add(Vec3_Sub(a, s), g);
    points[3] = Vec3_Sub(Vec3_Sub(b, s), g);
    return 4;
  }
  if (count != 4) return 0;
  // Kept apart because each corner is measured from its neighbours' unmoved positions.
  Vec3 moved[4];
  for (uint32_t i = 0; i < 4; ++i) {
    const Vec3 p = points[i];
    const Vec3 fromPrevious = Vec3_Normalized(Vec3_Sub(p, points[(i + 3) & 3]));
    const Vec3 fromNext = Vec3_Normalized(Vec3_Sub(p, points[(i + 1) & 3]));
    moved[i] = Vec3_Add(Vec3_Add(p, fromPrevious), fromNext);
  }
  for (uint32_t i = 0; i < 4; ++i) points[i] = moved[i];
  return 4;
}

Vec3 Ground_SnapPoint(const Vec3& point) {
  RayQuery q{};
  q.origin = Vec3{point.x, point.y - kSnapLift, point.z};
  q.direction = Vec3{0.0f, 1.0f, 0.0f};
  q.maxDistance = kSnapDepth;
  q.flags = kSnapRayFlags;
  q.ignoreGuid = 0;
  q.includeMask = -1;
  RayHit hit{};
  hit.distance = kSnapDepth;
  hit.partIndex = -1;
  hit.subObjectId = -1;
  // Both casts run before the test, since a short-circuit would skip scenery whenever the world
  // was hit.
  const bool world = WorldCollision_RayCast(q, &hit);
  const bool scenery = Instances_RayCast(q, &hit);
  if (!world && !scenery) return point;
  // Takes the lift back off: a hit at 0.1 leaves the height unchanged.
  return Vec3{point.x, point.y + hit.distance - kSnapLift, point.z};
}
