// The detours' geometry: the swept box of a path stretch, the box at a
// point, the corners around a footprint (never from a zero direction) and
// the ground snap.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/actors/movement/path_detour_geometry.h"
#include "physics/geometry/oriented_box.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {

const Aabb kSoldier{-0.3f, 0.3f, -1.8f, 0.0f, -0.2f, 0.2f};

OrientedBox StandingAt(Vec3 p) {
  OrientedBox b;
  b.centre = Vec4{p.x, p.y - 0.9f, p.z, 0};
  b.halfExtents = Vec4{0.3f, 0.9f, 0.3f, 0};
  b.axes[0] = Vec4{1, 0, 0, 0};
  b.axes[1] = Vec4{0, 1, 0, 0};
  b.axes[2] = Vec4{0, 0, 1, 0};
  return b;
}

bool Finite(const OrientedBox& b) {
  const float* f = &b.halfExtents.x;
  for (int i = 0; i < 20; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

TEST(PathDetourGeometryTest, SegmentBoxSpansTheStretchAndItsDepth) {
  const OrientedBox box = Path_SegmentBox(Vec3{0, 0, 0}, Vec3{0, 0, 4}, kSoldier);
  EXPECT_FLOAT_EQ(box.centre.z, 2.0f);
  EXPECT_FLOAT_EQ(box.centre.y, -0.9f);  // standing on the start height
  EXPECT_FLOAT_EQ(box.halfExtents.z, 0.5f * (4.0f + 0.4f));
  EXPECT_FLOAT_EQ(box.halfExtents.x, 0.3f);
  EXPECT_FLOAT_EQ(box.axes[2].z, 1.0f);
  // A soldier standing 3 m ahead is met; one 2 m to the side is not.
  EXPECT_TRUE(Obb_Overlaps(box, StandingAt(Vec3{0, 0, 3})));
  EXPECT_FALSE(Obb_Overlaps(box, StandingAt(Vec3{2, 0, 3})));
  EXPECT_FALSE(Obb_Overlaps(box, StandingAt(Vec3{0, 0, 6})));
  // A stretch without length, or a vertical one, still gives a finite box.
  EXPECT_TRUE(Finite(Path_SegmentBox(Vec3{1, 0, 1}, Vec3{1, 0, 1}, kSoldier)));
  EXPECT_TRUE(Finite(Path_SegmentBox(Vec3{1, 0, 1}, Vec3{1, -3, 1}, kSoldier)));
}

TEST(PathDetourGeometryTest, BoxAtPointIsTheLocalBoxMoved) {
  const OrientedBox obstacle = StandingAt(Vec3{0, 0, 0});
  EXPECT_TRUE(Obstacle_OverlapsBoxAt(Vec3{0.5f, 0, 0}, kSoldier, obstacle));
  EXPECT_FALSE(Obstacle_OverlapsBoxAt(Vec3{0.7f, 0, 0}, kSoldier, obstacle));
  EXPECT_FALSE(Obstacle_OverlapsBoxAt(Vec3{0, -2.0f, 0}, kSoldier, obstacle));  // above it
}

TEST(PathDetourGeometryTest, FootprintCornersGoOneMetreOut) {
  Vec3 edge[4] = {{1, 0, 0}, {-1, 0, 0}};
  ASSERT_EQ(ObstacleFootprint_Expand(2, edge), 4u);
  // g = (1, 0, 0), s = (0, 0, -1).
  EXPECT_FLOAT_EQ(edge[0].x, 2.0f);
  EXPECT_FLOAT_EQ(edge[0].z, -1.0f);
  EXPECT_FLOAT_EQ(edge[1].x, -2.0f);
  EXPECT_FLOAT_EQ(edge[1].z, -1.0f);
  EXPECT_FLOAT_EQ(edge[2].z, 1.0f);
  EXPECT_FLOAT_EQ(edge[3].x, -2.0f);
  EXPECT_FLOAT_EQ(edge[3].z, 1.0f);

  Vec3 face[4] = {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}};
  ASSERT_EQ(ObstacleFootprint_Expand(4, face), 4u);
  EXPECT_FLOAT_EQ(face[0].x, 2.0f);
  EXPECT_FLOAT_EQ(face[0].z, 2.0f);
  EXPECT_FLOAT_EQ(face[2].x, -2.0f);
  EXPECT_FLOAT_EQ(face[2].z, -2.0f);

  // No direction, no corners: nothing made of NaN.
  Vec3 point[4] = {{1, 0, 1}, {1, 0, 1}};
  EXPECT_EQ(ObstacleFootprint_Expand(2, point), 0u);
  EXPECT_EQ(ObstacleFootprint_Expand(1, point), 0u);
  Vec3 flat[4] = {{1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {-1, 0, 1}};
  ASSERT_EQ(ObstacleFootprint_Expand(4, flat), 4u);
  for (const Vec3& p : flat) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

class Floor : public InstancedSceneryRays {
 public:
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    asked = q;
    const float t = floorY - q.origin.y;
    if (t < 0.0f || t >= hit->distance) return false;
    hit->distance = t;
    return true;
  }
  float floorY = 0.0f;
  RayQuery asked{};
};

TEST(PathDetourGeometryTest, GroundSnapSetsThePointDownWithin2Point5Metres) {
  Floor floor;
  Instances_SetRayService(&floor);
  floor.floorY = 1.2f;
  const Vec3 snapped = Ground_SnapPoint(Vec3{3, 0, 4});
  EXPECT_FLOAT_EQ(snapped.y, 1.2f);
  EXPECT_FLOAT_EQ(snapped.x, 3.0f);
  EXPECT_FLOAT_EQ(floor.asked.origin.y, -0.1f);
  EXPECT_FLOAT_EQ(floor.asked.direction.y, 1.0f);
  EXPECT_FLOAT_EQ(floor.asked.maxDistance, 2.5f);
  EXPECT_EQ(floor.asked.flags, 8u);
  floor.floorY = 2.5f;  // beyond reach: unchanged
  EXPECT_FLOAT_EQ(Ground_SnapPoint(Vec3{3, 0, 4}).y, 0.0f);
  Instances_SetRayService(nullptr);
}

}  // namespace
