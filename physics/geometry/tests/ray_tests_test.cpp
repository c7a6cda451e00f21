#include "physics/geometry/ray_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>

static void RayTestExpectVec(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A brute-force slab test of a ray from outside the box: false for a miss,
// else the entry distance and the length of the chord inside.
static bool RayTestSlabEntry(const Vec3& o, const Vec3& d, const Aabb& b, float* entry, float* chord) {
  const float lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  float tNear = 0.0f, tFar = 1e30f;
  for (int i = 0; i < 3; ++i) {
    if (dd[i] == 0.0f) {
      if (oo[i] < lo[i] || oo[i] > hi[i]) return false;
      continue;
    }
    float t1 = (lo[i] - oo[i]) / dd[i], t2 = (hi[i] - oo[i]) / dd[i];
    if (t1 > t2) std::swap(t1, t2);
    tNear = std::max(tNear, t1);
    tFar = std::min(tFar, t2);
  }
  *entry = tNear;
  *chord = tFar - tNear;
  return tNear <= tFar;
}


TEST(RayPrimitives, TriangleTable) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};  // normal +z
  struct Case {
    Vec3 origin, direction;
    float t;  // kRayMiss for a miss
    uint8_t front;
  } cases[] = {
      {{0.25f, 0.25f, 1}, {0, 0, -1}, 1.0f, 1},     // against the normal
      {{0.25f, 0.25f, -2}, {0, 0, 1}, 2.0f, 0},     // back face: distance kept
      {{0.5f, 0.5f, 1}, {0, 0, -1}, 1.0f, 1},       // on the edge u + v = 1
      {{0, 0, 1}, {0, 0, -1}, 1.0f, 1},             // on a corner
      {{0.25f, 0.25f, -1}, {0, 0, -1}, -1.0f, 1},   // behind the origin: negative t
      {{0.6f, 0.6f, 1}, {0, 0, -1}, kRayMiss, 0},   // outside
      {{-2, 0.2f, 0}, {1, 0, 0}, kRayMiss, 0},      // in the plane
  };
  for (const Case& k : cases) {
    uint8_t front = 7;
    float t = Ray_TriangleTest(k.origin, k.direction, a, b, c, &front);
    if (k.t == kRayMiss) {
      EXPECT_EQ(t, kRayMiss);
      EXPECT_EQ(front, 7);  // untouched on a miss
      continue;
    }
    EXPECT_NEAR(t, k.t, 1e-6f);
    EXPECT_EQ(front, k.front);
    float t4 = Ray_TriangleTestSimd(Vec4_FromVec3(k.origin, 9.0f), Vec4_FromVec3(k.direction, -3.0f),
                                    Vec4_FromVec3(a, 1.0f), Vec4_FromVec3(b), Vec4_FromVec3(c), nullptr);
    EXPECT_EQ(t4, t);
  }
  // A determinant just inside +-1e-7 misses, just outside hits.
  const Vec3 tinyC{0, 1e-4f, 0}, tinyB{1e-4f, 0, 0};  // det = 1e-8 along z
  EXPECT_EQ(Ray_TriangleTest(Vec3{1e-5f, 1e-5f, 1}, Vec3{0, 0, -1}, a, tinyB, tinyC, nullptr), kRayMiss);
  const Vec3 bigB{2e-3f, 0, 0};  // det = 2e-7
  EXPECT_NEAR(Ray_TriangleTest(Vec3{1e-5f, 1e-5f, 1}, Vec3{0, 0, -1}, a, bigB, tinyC, nullptr), 1.0f, 1e-5f);
}

TEST(RayPrimitives, Sphere) {
  const Vec3 centre{0, 0, 5};
  float t = -1.0f;
  EXPECT_TRUE(Ray_SphereTest(Vec3{0, 0, 0}, Vec3{0, 0, 1}, centre, 2.0f, &t));
  EXPECT_NEAR(t, 3.0f, 1e-6f);
  EXPECT_TRUE(Ray_SphereTest(Vec3{0, 0, 3}, Vec3{0, 0, 1}, centre, 2.0f, &t));  // on the surface
  EXPECT_EQ(t, 0.0f);
  t = -1.0f;
  EXPECT_TRUE(Ray_SphereTest(Vec3{0, 1, 5}, Vec3{1, 0, 0}, centre, 2.0f, &t));  // inside
  EXPECT_EQ(t, 0.0f);
  EXPECT_FALSE(Ray_SphereTest(Vec3{0, 0, 0}, Vec3{0, 0, -1}, centre, 2.0f, &t));  // pointing away
  EXPECT_FALSE(Ray_SphereTest(Vec3{2.5f, 0, 0}, Vec3{0, 0, 1}, centre, 2.0f, nullptr));  // passes beside
  EXPECT_TRUE(Ray_SphereTest(Vec3{2.0f, 0, 0}, Vec3{0, 0, 1}, centre, 2.0f, nullptr));   // grazes
}

TEST(RayPrimitives, BoxEntryFacesTiesAndParallelRays) {
  const Aabb box{0, 1, 0, 1, 0, 1};
  float t = -1.0f;
  Vec3 p, n;
  uint8_t inside = 9;
  // From inside: t = 0, the origin, startedInside, normal = -direction.
  EXPECT_TRUE(Aabb_RayIntersect(Vec3{0.5f, 0.5f, 0.5f}, Vec3{0, 0.6f, 0.8f}, box, &t, &p, &inside, &n));
  EXPECT_EQ(t, 0.0f);
  RayTestExpectVec(p, Vec3{0.5f, 0.5f, 0.5f}, 0.0f);
  EXPECT_EQ(inside, 1);
  RayTestExpectVec(n, Vec3{0, -0.6f, -0.8f}, 0.0f);
  EXPECT_TRUE(Aabb_RayIntersect(Vec3{0, 1, 0.5f}, Vec3{1, 0, 0}, box, nullptr, nullptr, nullptr, nullptr));

  struct Case {
    Vec3 origin, direction;
    bool hit;
    float t;
    Vec3 point, normal;
  } cases[] = {
      {{-2, 0.5f, 0.5f}, {1, 0, 0}, true, 2, {0, 0.5f, 0.5f}, {-1, 0, 0}},
      {{3, 0.5f, 0.5f}, {-1, 0, 0}, true, 2, {1, 0.5f, 0.5f}, {1, 0, 0}},
      {{0.5f, 0.5f, -1}, {0, 0, 1}, true, 1, {0.5f, 0.5f, 0}, {0, 0, -1}},
      // Parallel to the x faces inside their slab: hits the y face.
      {{0.5f, -1, 0.5f}, {0, 1, 0}, true, 1, {0.5f, 0, 0.5f}, {0, -1, 0}},
      // Parallel and outside the x slab: a miss.
      {{-0.5f, -1, 0.5f}, {0, 1, 0}, false, 0, {}, {}},
      // A component within the +-1e-30 limit counts as parallel.
      {{-0.5f, 0.5f, 0.5f}, {1e-31f, 1, 0}, false, 0, {}, {}},
      // Through the edge where the x and y candidates are equal: the x face,
      // both coordinates on their planes.
      {{-1, -1, 0.5f}, {0.70710677f, 0.70710677f, 0}, true, 1.4142135f, {0, 0, 0.5f}, {-1, 0, 0}},
      // x and z equal: x again; y strictly larger wins.
      {{-1, 0.5f, -1}, {0.70710677f, 0, 0.70710677f}, true, 1.4142135f, {0, 0.5f, 0}, {-1, 0, 0}},
      {{-1, -1.5f, 0.5f}, {0.6f, 0.8f, 0}, true, 1.875f, {0.125f, 0, 0.5f}, {0, -1, 0}},
      // The entry plane is reached outside the other slabs.
      {{-1, 3, 0.5f}, {1, 0.1f, 0}, false, 0, {}, {}},
      {{-1, 0.5f, 0.5f}, {-1, 0, 0}, false, 0, {}, {}},
  };
  for (const Case& k : cases) {
    bool hit = Aabb_RayIntersect(k.origin, k.direction, box, &t, &p, &inside, &n);
    ASSERT_EQ(hit, k.hit) << k.origin.x << "," << k.origin.y << "," << k.origin.z;
    if (!hit) continue;
    EXPECT_NEAR(t, k.t, 1e-5f);
    RayTestExpectVec(p, k.point, 1e-5f);
    RayTestExpectVec(n, k.normal, 0.0f);
    EXPECT_EQ(inside, 0);
  }
  // Random rays from outside agree with a slab test.
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-3.0f, 4.0f);
  int hits = 0;
  std::uniform_real_distribution<float> aim(-0.4f, 1.4f);
  for (int i = 0; i < 2000; ++i) {
    Vec3 o{u(rng), u(rng), u(rng)};
    if (Aabb_ContainsPoint(box, o)) continue;
    // Aimed at points around the box, so about half of them hit.
    Vec3 target{aim(rng), aim(rng), aim(rng)};
    Vec3 d = Vec3_Normalized(Vec3_Sub(target, o));
    float entry = 0.0f, chord = 0.0f;
    bool expected = RayTestSlabEntry(o, d, box, &entry, &chord);
    bool hit = Aabb_RayIntersect(o, d, box, &t, &p, nullptr, nullptr);
    if (expected && chord < 1e-4f) continue;  // grazing an edge: rounding decides
    EXPECT_EQ(hit, expected) << i;
    if (hit && expected) {
      EXPECT_NEAR(t, entry, 1e-4f) << i;
      EXPECT_TRUE(Aabb_ContainsPoint(Aabb{-1e-4f, 1.0001f, -1e-4f, 1.0001f, -1e-4f, 1.0001f}, p)) << i;
      ++hits;
    }
  }
  EXPECT_GT(hits, 500);
}

TEST(RayPrimitives, BoxSurfacePointLeavesFromInside) {
  const Aabb box{0, 2, 0, 1, 0, 1};
  Vec3 p, n;
  // From outside: the entry point as Aabb_RayIntersect gives it.
  EXPECT_TRUE(Aabb_RaySurfacePoint(Vec3{-1, 0.5f, 0.5f}, Vec3{1, 0, 0}, box, &p, &n));
  RayTestExpectVec(p, Vec3{0, 0.5f, 0.5f}, 0.0f);
  RayTestExpectVec(n, Vec3{-1, 0, 0}, 0.0f);
  // From inside: the exit point, normal against the direction.
  EXPECT_TRUE(Aabb_RaySurfacePoint(Vec3{0.5f, 0.5f, 0.5f}, Vec3{1, 0, 0}, box, &p, &n));
  RayTestExpectVec(p, Vec3{2, 0.5f, 0.5f}, 0.0f);
  RayTestExpectVec(n, Vec3{-1, 0, 0}, 0.0f);
  EXPECT_TRUE(Aabb_RaySurfacePoint(Vec3{0.5f, 0.5f, 0.5f}, Vec3{0, -0.6f, 0.8f}, box, &p, &n));
  RayTestExpectVec(p, Vec3{0.5f, 0.125f, 1}, 1e-6f);
  RayTestExpectVec(n, Vec3{0, 0, -1}, 0.0f);
  // An x / y tie leaves through x.
  EXPECT_TRUE(Aabb_RaySurfacePoint(Vec3{1.5f, 0.5f, 0.5f}, Vec3{0.70710677f, 0.70710677f, 0}, box, &p, &n));
  RayTestExpectVec(n, Vec3{-1, 0, 0}, 0.0f);
  RayTestExpectVec(p, Vec3{2, 1, 0.5f}, 1e-6f);
  EXPECT_FALSE(Aabb_RaySurfacePoint(Vec3{-1, 3, 0.5f}, Vec3{1, 0, 0}, box, nullptr, nullptr));
}

TEST(RayPrimitives, PointOffset) {
  Vec3 out;
  Ray_PointOffset(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{5, 2, -1}, &out);
  RayTestExpectVec(out, Vec3{0, 2, -1}, 0.0f);
  Ray_PointOffset(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{-3, 2, 0}, &out);  // behind: point - origin
  RayTestExpectVec(out, Vec3{-3, 2, 0}, 0.0f);
}

TEST(RayPrimitives, CylinderParts) {
  const Vec3 base{0, 0, 0}, axis{0, 2, 0};  // height 2 along y, radius 1
  struct Case {
    Vec3 origin, direction;
    bool hit;
    float t;
    int32_t part;
  } cases[] = {
      {{0, 0.5f, 0}, {1, 0, 0}, true, 0, 0},         // inside
      {{0.5f, 1, 0}, {0, 1, 0}, true, 0, 0},         // inside, along the axis
      {{0, -3, 0}, {0, 1, 0}, true, 3, -1},          // below the base along the axis
      {{0.5f, 5, 0}, {0, -1, 0}, true, 3, 1},        // onto the top
      {{-5, 1, 0}, {1, 0, 0}, true, 4, 0},           // the side
      {{0, -0.5f, -5}, {0, 0.28f, 0.96f}, true, 4.0f / 0.96f, 0},  // the side, slanting up
      {{-5, 3, 0}, {1, 0, 0}, false, 0, 0},          // passes above the top
      {{-5, 1, 3}, {1, 0, 0}, false, 0, 0},          // passes beside
      {{3, 1, 0}, {0, 1, 0}, false, 0, 0},           // parallel outside the radius
      {{0, -3, 0}, {0, -1, 0}, false, 0, 0},         // below, going away
      {{0, 5, 0}, {0, 1, 0}, false, 0, 0},           // above, going away
      {{5, 1, 0}, {1, 0, 0}, false, 0, 0},           // the cylinder lies behind
      {{-5, -1, 0}, {1, 0, 0}, false, 0, 0},         // below the base, level
  };
  for (const Case& k : cases) {
    float t = -1.0f;
    int32_t part = 9;
    bool hit = Ray_CylinderTest(k.origin, k.direction, base, axis, 1.0f, &t, &part);
    ASSERT_EQ(hit, k.hit) << k.origin.x << "," << k.origin.y << "," << k.origin.z;
    if (!hit) continue;
    EXPECT_NEAR(t, k.t, 1e-5f);
    EXPECT_EQ(part, k.part);
  }
}

TEST(RayPrimitives, OrientedBoxRays) {
  // Half extents (2, 1, 1) about (10, 0, 0), turned 90 degrees about z: its
  // long axis runs along world y.
  OrientedBox box{{2, 1, 1, 0}, {10, 0, 0, 0}, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}};
  Vec4 p;
  EXPECT_TRUE(OrientedBox_RayTest(Vec4{0, 0, 0, 5}, Vec4{1, 0, 0, 5}, box));
  EXPECT_TRUE(OrientedBox_RaySurfacePoint(Vec4{0, 0, 0, 0}, Vec4{1, 0, 0, 0}, box, &p));
  EXPECT_NEAR(p.x, 9.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  EXPECT_EQ(p.w, 0.0f);
  // From inside: the exit along world y at the long half extent.
  EXPECT_TRUE(OrientedBox_RaySurfacePoint(Vec4{10, 0, 0, 0}, Vec4{0, 1, 0, 0}, box, &p));
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  EXPECT_TRUE(OrientedBox_RayTest(Vec4{10, 0, 0, 0}, Vec4{0, 1, 0, 0}, box));
  // Beside the bounding sphere, and inside it but beside the box.
  EXPECT_FALSE(OrientedBox_RayTest(Vec4{0, 10, 0, 0}, Vec4{1, 0, 0, 0}, box));
  EXPECT_FALSE(OrientedBox_RayTest(Vec4{0, 0, 1.5f, 0}, Vec4{1, 0, 0, 0}, box));
  EXPECT_FALSE(OrientedBox_RaySurfacePoint(Vec4{0, 0, 0, 0}, Vec4{-1, 0, 0, 0}, box, nullptr));
  // Faces count as inside.
  EXPECT_TRUE(OrientedBox_ContainsPoint(Vec4{11, 2, 1, 0}, box));
  EXPECT_FALSE(OrientedBox_ContainsPoint(Vec4{11.01f, 0, 0, 0}, box));
}
