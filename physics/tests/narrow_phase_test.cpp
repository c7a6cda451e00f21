// The narrow phase alone: box sweeps, box-triangle penetration, sphere
// sets, portal refinement and contact clipping on hand-made shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/matrix3.h"
#include "physics/narrow/box_sweep.h"
#include "physics/narrow/contact_features.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/narrow/sphere_set.h"
#include "physics/queries/shape_cast.h"

namespace {
const Vec4 kNarrowIdentity[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
}

OrientedBox NarrowTest_Box(Vec3 centre, Vec3 half) {
  OrientedBox b;
  b.halfExtents = Vec4_FromVec3(half);
  b.centre = Vec4_FromVec3(centre);
  for (int i = 0; i < 3; ++i) b.axes[i] = kNarrowIdentity[i];
  return b;
}

// A floor triangle in the plane y = 0 whose face normal points up (-y).
void NarrowTest_Floor(Vec4 tri[3]) {
  tri[0] = Vec4{-10, 0, -10, 0};
  tri[1] = Vec4{10, 0, -10, 0};
  tri[2] = Vec4{-10, 0, 10, 0};
}

ConvexProxy NarrowTest_Sphere(Vec3 start, Vec3 end, float r) {
  ConvexProxy p;
  ConvexProxy_FromQuery(&p, Vec4{r, r, r, 0}, kNarrowIdentity, kShapeKindSphere, Vec4_FromVec3(start),
                        Vec4_FromVec3(end));
  return p;
}

TEST(NarrowBoxSweep, BoxBoxEntryMissLimitAndOverlap) {
  const OrientedBox a = NarrowTest_Box({0, 0, 0}, {1, 1, 1});
  const OrientedBox b = NarrowTest_Box({5, 0, 0}, {1, 1, 1});
  float t = 1.0f;
  Vec4 n{};
  ASSERT_TRUE(Sweep_BoxBox(a, b, Vec4{10, 0, 0, 0}, &t, &n));
  EXPECT_NEAR(t, 0.3f, 1e-5f);
  EXPECT_NEAR(n.x, -1.0f, 1e-5f);  // from the obstacle toward the moving box
  t = 1.0f;
  EXPECT_FALSE(Sweep_BoxBox(a, b, Vec4{-10, 0, 0, 0}, &t, &n));
  t = 0.2f;  // the entry at 0.3 is not before the limit
  EXPECT_FALSE(Sweep_BoxBox(a, b, Vec4{10, 0, 0, 0}, &t, &n));
  // Already overlapping on every axis: time 0, the normal against the motion.
  const OrientedBox inside = NarrowTest_Box({0.5f, 0.2f, 0}, {1, 1, 1});
  t = 1.0f;
  ASSERT_TRUE(Sweep_BoxBox(a, inside, Vec4{0, 4, 0, 0}, &t, &n));
  EXPECT_EQ(t, 0.0f);
  EXPECT_NEAR(n.y, -1.0f, 1e-6f);
}

TEST(NarrowBoxSweep, BoxTriangleResults) {
  Vec4 tri[3];
  NarrowTest_Floor(tri);
  Vec4 n{};
  uint8_t edge = 9;
  int32_t axis = -1;  // a cache that has not separated yet
  const OrientedBox above = NarrowTest_Box({0, -2, 0}, {0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(Sweep_BoxTriangle(above, Vec4{0, 4, 0, 0}, tri, &n, &axis, &edge, false), 0.375f, 1e-5f);
  EXPECT_NEAR(n.y, -1.0f, 1e-5f);
  EXPECT_EQ(edge, 0);
  // Parallel to the plane under oneSided: a miss.
  EXPECT_EQ(Sweep_BoxTriangle(above, Vec4{4, 0, 0, 0}, tri, &n, &axis, &edge, true), kSweepBoxTriangleMiss);
  // Moving away from the floor: a miss, and the separating axis is kept.
  axis = 0;
  EXPECT_EQ(Sweep_BoxTriangle(above, Vec4{0, -4, 0, 0}, tri, &n, &axis, &edge, false), kSweepBoxTriangleMiss);
  EXPECT_EQ(axis, 1);  // box x cross (C - B): the first usable axis, vertical
  EXPECT_EQ(Sweep_BoxTriangle(above, Vec4{0, -4, 0, 0}, tri, &n, &axis, &edge, false), kSweepBoxTriangleMiss);
  // Straddling the plane: penetrating.
  const OrientedBox straddling = NarrowTest_Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
  axis = 0;
  EXPECT_EQ(Sweep_BoxTriangle(straddling, Vec4{0, 4, 0, 0}, tri, &n, &axis, &edge, false),
            kSweepBoxTrianglePenetrating);
  // Touching at the start gives 0 with the face normal.
  const OrientedBox resting = NarrowTest_Box({0, -0.5f, 0}, {0.5f, 0.5f, 0.5f});
  EXPECT_EQ(Sweep_BoxTriangle(resting, Vec4{0, 1, 0, 0}, tri, &n, &axis, &edge, false), 0.0f);
  // A box straddling the plane that runs into the edge A-B side-on: an
  // edge contact at 0.25.
  const OrientedBox offEdge = NarrowTest_Box({0, -0.2f, -11}, {0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(Sweep_BoxTriangle(offEdge, Vec4{0, 0, 2, 0}, tri, &n, &axis, &edge, false), 0.25f, 1e-5f);
  EXPECT_EQ(edge, 1);
  EXPECT_NEAR(n.z, -1.0f, 1e-5f);
}

TEST(NarrowBoxSweep, PenetrationDepthAxisAndBackContacts) {
  Vec4 tri[3];
  NarrowTest_Floor(tri);
  float depth = 0.0f;
  Vec4 axis{};
  ASSERT_TRUE(Penetration_BoxTriangle(NarrowTest_Box({0, -0.3f, 0}, {0.5f, 0.5f, 0.5f}), tri, &depth, &axis));
  EXPECT_NEAR(depth, 0.2f, 1e-5f);
  EXPECT_NEAR(axis.y, -1.0f, 1e-5f);
  // The same depth from behind the triangle is refused.
  EXPECT_FALSE(Penetration_BoxTriangle(NarrowTest_Box({0, 0.3f, 0}, {0.5f, 0.5f, 0.5f}), tri, &depth, &axis));
  // A gap on the face axis: no contact.
  EXPECT_FALSE(Penetration_BoxTriangle(NarrowTest_Box({0, -1, 0}, {0.5f, 0.5f, 0.5f}), tri, &depth, &axis));
}

TEST(NarrowSphereSet, CapsuleSphereCounts) {
  struct Case {
    Vec3 half;
    uint32_t count;
    float radius;
  } cases[] = {
      {{3, 1, 0.5f}, 4, 1},        // L = 3r: int(3) + 1 = 4 stays 4
      {{1.5f, 1, 1}, 2, 1},        // L = 1.5r
      {{0.5f, 2.5f, 1}, 3, 1},     // L = 2.5r along y
      {{1, 1, 8}, 4, 1},           // long: capped at 4
  };
  for (const Case& c : cases) {
    SphereSet set;
    SphereSet_FromShape(&set, Vec4_FromVec3(c.half), Vec4{1, 2, 3, 0}, kNarrowIdentity, true);
    EXPECT_EQ(set.count, c.count);
    EXPECT_FLOAT_EQ(set.radius, c.radius);
    // The end spheres touch the shape's ends.
    const float reach = std::fmax(c.half.x, std::fmax(c.half.y, c.half.z)) - c.radius;
    const Vec3 first = Vec3_Sub(Vec4_XYZ(set.centres[0]), Vec3{1, 2, 3});
    const Vec3 last = Vec3_Sub(Vec4_XYZ(set.centres[set.count - 1]), Vec3{1, 2, 3});
    EXPECT_NEAR(Vec3_Length(first), reach, 1e-5f);
    EXPECT_NEAR(Vec3_Length(Vec3_Add(first, last)), 0.0f, 1e-5f);
  }
  SphereSet sphere;
  SphereSet_FromShape(&sphere, Vec4{0.2f, 0.7f, 0.4f, 0}, Vec4{}, kNarrowIdentity, false);
  EXPECT_EQ(sphere.count, 1u);
  EXPECT_FLOAT_EQ(sphere.radius, 0.7f);
}

TEST(NarrowSphereSet, SphereSegmentRootsAndDegenerateMotion) {
  Vec4 point{};
  float f = -1.0f;
  // A sphere of radius 1 moving along x toward a vertical segment at x = 5.
  ASSERT_TRUE(Sweep_SphereSegment(1.0f, Vec4{0, 0, 0, 0}, Vec4{10, 0, 0, 0}, Vec4{5, -1, 0, 0}, Vec4{5, 1, 0, 0},
                                  &point, &f));
  EXPECT_NEAR(f, 0.4f, 1e-5f);
  EXPECT_NEAR(point.x, 5.0f, 1e-5f);
  EXPECT_NEAR(point.y, 0.0f, 1e-5f);
  // Past the segment's end: no contact on it.
  EXPECT_FALSE(Sweep_SphereSegment(1.0f, Vec4{0, 3, 0, 0}, Vec4{10, 0, 0, 0}, Vec4{5, -1, 0, 0}, Vec4{5, 1, 0, 0},
                                   &point, &f));
  // Motion along the segment: degenerate.
  EXPECT_FALSE(Sweep_SphereSegment(1.0f, Vec4{0, 0, 0, 0}, Vec4{0, 10, 0, 0}, Vec4{0.5f, -1, 0, 0},
                                   Vec4{0.5f, 1, 0, 0}, &point, &f));
}

TEST(NarrowMpr, PenetrationOfSpheresAndBoxes) {
  Vec4 n{};
  float depth = 0.0f;
  const ConvexProxy a = NarrowTest_Sphere({0, 0, 0}, {0, 0, 0}, 1.0f);
  const ConvexProxy near = NarrowTest_Sphere({1.5f, 0, 0}, {1.5f, 0, 0}, 1.0f);
  ASSERT_EQ(Mpr_Penetration(a, near, &n, &depth), 1);
  EXPECT_NEAR(depth, 0.5f, 1e-3f);
  EXPECT_NEAR(n.x, -1.0f, 1e-3f);  // from B toward A
  const ConvexProxy far = NarrowTest_Sphere({3, 0, 0}, {3, 0, 0}, 1.0f);
  EXPECT_EQ(Mpr_Penetration(a, far, &n, &depth), 0);

  ConvexProxy boxA, boxB;
  ConvexProxy_FromQuery(&boxA, Vec4{1, 1, 1, 0}, kNarrowIdentity, kShapeKindBox, Vec4{}, Vec4{});
  ConvexProxy_FromQuery(&boxB, Vec4{1, 1, 1, 0}, kNarrowIdentity, kShapeKindBox, Vec4{0, 1.8f, 0.3f, 0},
                        Vec4{0, 1.8f, 0.3f, 0});
  ASSERT_EQ(Mpr_Penetration(boxA, boxB, &n, &depth), 1);
  EXPECT_NEAR(depth, 0.2f, 1e-3f);
  EXPECT_NEAR(n.y, -1.0f, 1e-3f);
}

TEST(NarrowMpr, DegenerateShapesEndWithoutContact) {
  // Two flat triangles in one plane and zero-size proxies: the bounded
  // portal search ends either way.
  ConvexProxy t1, t2, none;
  ConvexProxy_FromTriangle(&t1, Vec4{0, 0, 0, 0}, Vec4{1, 0, 0, 0}, Vec4{0, 0, 1, 0});
  ConvexProxy_FromTriangle(&t2, Vec4{3, 0, 0, 0}, Vec4{4, 0, 0, 0}, Vec4{3, 0, 1, 0});
  none = ConvexProxy{};
  Vec4 n{};
  float depth = 0.0f;
  EXPECT_EQ(Mpr_Penetration(t1, t2, &n, &depth), 0);
  EXPECT_EQ(Mpr_Penetration(none, none, &n, &depth), 0);
  EXPECT_FALSE(Mpr_SweptOverlap(t1, t2, &n));
}

TEST(NarrowMpr, SweptOverlapTimeAndBisection) {
  const ConvexProxy b = NarrowTest_Sphere({5, 0, 0}, {5, 0, 0}, 1.0f);
  Vec4 n{};
  EXPECT_TRUE(Mpr_SweptOverlap(NarrowTest_Sphere({0, 0, 0}, {10, 0, 0}, 1.0f), b, &n));
  EXPECT_FALSE(Mpr_SweptOverlap(NarrowTest_Sphere({0, 0, 0}, {2, 0, 0}, 1.0f), b, &n));
  EXPECT_FALSE(Mpr_SweptOverlap(NarrowTest_Sphere({0, 3, 0}, {10, 3, 0}, 1.0f), b, &n));

  // Contact at x = 3 of a motion of 10: time 0.3, value 1 - 0.3.
  float value = 0.0f;
  ASSERT_TRUE(ConvexProxy_SweepBisect(NarrowTest_Sphere({0, 0, 0}, {10, 0, 0}, 1.0f), b, &n, &value));
  EXPECT_NEAR(value, 0.7f, 1.0f / 128.0f + 1e-4f);
  EXPECT_LT(n.x, -0.9f);
  float fraction = 0.0f, depth = 0.0f;
  ASSERT_TRUE(Mpr_SweepTime(NarrowTest_Sphere({0, 0, 0}, {10, 0, 0}, 1.0f), b, &n, &fraction, &depth));
  EXPECT_NEAR(fraction, 0.7f, 0.01f);
  EXPECT_FALSE(Mpr_SweepTime(NarrowTest_Sphere({0, 0, 0}, {2, 0, 0}, 1.0f), b, &n, &fraction, &depth));
  // Touching at the start: no free fraction.
  ASSERT_TRUE(ConvexProxy_SweepBisect(NarrowTest_Sphere({1.5f, 0, 0}, {1.5f, 5, 0}, 1.0f),
                                      NarrowTest_Sphere({0, 0, 0}, {0, 0, 0}, 1.0f), &n, &value));
  EXPECT_EQ(value, 1.0f);
}

TEST(NarrowMpr, CapsuleAndBoneSupports) {
  ConvexProxy capsule;
  ConvexProxy_FromQuery(&capsule, Vec4{0.5f, 2, 0.5f, 0}, kNarrowIdentity, kShapeKindCapsule, Vec4{0, 0, 0, 0},
                        Vec4{0, 0, 0, 0});
  Vec4 p;
  ConvexProxy_Support(capsule, &p, Vec4{0, 1, 0, 0}, true);  // least far along +y: the top end
  EXPECT_NEAR(p.y, -2.0f, 1e-5f);
  ConvexProxy_Support(capsule, &p, Vec4{1, 0, 0, 0}, true);
  EXPECT_NEAR(p.x, -0.5f, 1e-5f);
  ConvexProxyBone bone{Vec4{0, 0, 0, 0}, Vec4{1, 0, 0, 0}, 0.25f, 1.0f, 1};
  ConvexProxy b;
  ConvexProxy_FromBone(&b, bone);
  ConvexProxy_Support(b, &p, Vec4{1, 0, 0, 0}, true);
  EXPECT_NEAR(p.x, -1.0f, 1e-5f);
  Vec4 tri[3];
  NarrowTest_Floor(tri);
  ConvexProxy t;
  ConvexProxy_FromTriangle(&t, tri[0], tri[1], tri[2]);
  ConvexProxy_Support(t, &p, Vec4{1, 0, 1, 0}, true);  // the first of the equal corners
  EXPECT_EQ(p.x, -10.0f);
  EXPECT_EQ(p.z, -10.0f);
}

TEST(NarrowContactFeatures, ClippingKeepsInsidePointsAndRefusesTooMany) {
  const Vec4 face[4] = {{-1, 0, -1, 0}, {1, 0, -1, 0}, {1, 0, 1, 0}, {-1, 0, 1, 0}};
  Vec4 inner[12] = {{-0.5f, 0, -0.5f, 0}, {0.5f, 0, -0.5f, 0}, {0.5f, 0, 0.5f, 0}, {-0.5f, 0, 0.5f, 0}};
  ASSERT_EQ(Polygon_ClipToFace(face, inner, 4), 4u);
  EXPECT_EQ(inner[2].x, 0.5f);
  EXPECT_EQ(inner[2].z, 0.5f);
  // A bigger square is cut to the face.
  Vec4 outer[12] = {{-3, 0, -3, 0}, {3, 0, -3, 0}, {3, 0, 3, 0}, {-3, 0, 3, 0}};
  ASSERT_EQ(Polygon_ClipToFace(face, outer, 4), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::fabs(outer[i].x), 1.0f, 1e-6f);
  // An octagon whose four axis corners are cut grows past 8 points.
  const Vec4 square[4] = {{-0.9f, 0, -0.9f, 0}, {0.9f, 0, -0.9f, 0}, {0.9f, 0, 0.9f, 0}, {-0.9f, 0, 0.9f, 0}};
  Vec4 octagon[12];
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * 0.78539816f;
    octagon[i] = Vec4{std::cos(a), 0, std::sin(a), 0};
  }
  EXPECT_EQ(Polygon_ClipToFace(square, octagon, 8), 0u);
  // Thirteen points are more than a clip takes.
  Vec4 many[16] = {};
  Vec4 out[17];
  EXPECT_EQ(Polygon_ClipByPlane(many, 13, Vec4{0, 1, 0, 0}, 0.0f, out), 0u);
  EXPECT_EQ(Polygon_ClipByPlane(face, 4, Vec4{0, 1, 0, 0}, -1.0f, out), 0u);  // all outside

  Vec4 seg[2] = {{-3, 0, 0.2f, 0}, {3, 0, 0.2f, 0}};
  ASSERT_EQ(Segment_ClipToFace(face, 4, seg), 2u);
  EXPECT_NEAR(seg[0].x, -1.0f, 1e-6f);
  EXPECT_NEAR(seg[1].x, 1.0f, 1e-6f);
  Vec4 away[2] = {{3, 0, 0, 0}, {4, 0, 0, 0}};
  EXPECT_EQ(Segment_ClipToFace(face, 4, away), 0u);
  EXPECT_EQ(Segment_ClipToFace(face, 2, seg), 0u);
}

TEST(NarrowContactFeatures, TriangleFeaturesAndPairs) {
  Vec4 tri[3];
  NarrowTest_Floor(tri);
  Vec4 pts[3];
  EXPECT_EQ(Triangle_SupportFeature(tri, pts, Vec4{0, 1, 0, 0}), 3u);
  // Perpendicular to the edge C-A (along z) and tilted: that edge.
  ASSERT_EQ(Triangle_SupportFeature(tri, pts, Vec4{0.6f, 0.8f, 0, 0}), 2u);
  EXPECT_EQ(pts[0].z, 10.0f);  // C first
  EXPECT_EQ(Triangle_SupportFeature(tri, pts, Vec4{0.3f, 0.8f, 0.52f, 0}), 1u);

  // A vertex above a face pairs with its projection.
  const Vec4 face[4] = {{-1, 0, -1, 0}, {1, 0, -1, 0}, {1, 0, 1, 0}, {-1, 0, 1, 0}};
  const Vec4 vertex[1] = {{0.3f, -0.1f, 0.2f, 0}};
  Vec4 a[8], b[8];
  ASSERT_EQ(ContactFeatures_Pair(a, b, vertex, 1, face, 4), 1u);
  EXPECT_NEAR(b[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(b[0].x, 0.3f, 1e-6f);
  // Two crossing edges meet in one pair.
  const Vec4 e1[2] = {{-1, 0, 0, 0}, {1, 0, 0, 0}};
  const Vec4 e2[2] = {{0.25f, 0.1f, -1, 0}, {0.25f, 0.1f, 1, 0}};
  ASSERT_EQ(ContactFeatures_Pair(a, b, e1, 2, e2, 2), 1u);
  EXPECT_NEAR(a[0].x, 0.25f, 1e-6f);
  EXPECT_NEAR(b[0].z, 0.0f, 1e-6f);
  // A face over a triangle face: the triangle clipped to the face.
  const Vec4 lifted[4] = {{-1, -0.1f, -1, 0}, {1, -0.1f, -1, 0}, {1, -0.1f, 1, 0}, {-1, -0.1f, 1, 0}};
  const uint32_t n = ContactFeatures_Pair(a, b, lifted, 4, tri, 3);
  ASSERT_GE(n, 3u);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_NEAR(a[i].y, -0.1f, 1e-6f);
    EXPECT_NEAR(b[i].y, 0.0f, 1e-6f);
  }
}

TEST(NarrowRotation, EulerAboutPivotKeepsThePivot) {
  Vec4 rows[3] = {kNarrowIdentity[0], kNarrowIdentity[1], kNarrowIdentity[2]};
  RotationAboutPivot out;
  const Vec3 angles{0.3f, -0.7f, 1.1f};
  const Vec3 pivot{1, 2, 3};
  Rotation_ApplyEulerAboutPivot(&out, rows, angles, pivot);
  Matrix3 m;
  Matrix3_FromEuler(angles, &m);
  // The new rows turn a local vector as M does.
  const Vec3 v{0.5f, -1, 2};
  const Vec3 turned = Vec3_Add(Vec3_Add(Vec3_Scale(Vec4_XYZ(rows[0]), v.x), Vec3_Scale(Vec4_XYZ(rows[1]), v.y)),
                               Vec3_Scale(Vec4_XYZ(rows[2]), v.z));
  const Vec3 expect = Matrix3_MulVec3(m, v);
  EXPECT_NEAR(turned.x, expect.x, 1e-5f);
  EXPECT_NEAR(turned.y, expect.y, 1e-5f);
  EXPECT_NEAR(turned.z, expect.z, 1e-5f);
  const Vec3 p = Matrix3_MulVec3(m, pivot);
  EXPECT_NEAR(out.translation.x, pivot.x - p.x, 1e-5f);
  EXPECT_NEAR(out.translation.z, pivot.z - p.z, 1e-5f);
  EXPECT_EQ(out.rows[1].y, rows[1].y);
}
