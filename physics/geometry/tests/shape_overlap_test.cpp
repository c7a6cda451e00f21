#include "physics/geometry/shape_overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

static void OverlapTestExpectVec(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

static Quat OverlapTestAxisAngle(Vec3 axis, float angle) {
  Quat q;
  return *Quat_FromAxisAngle(&q, Vec3_Normalized(axis), angle);
}


TEST(ShapeOverlap, RotatedBoxContainsPoint) {
  // w = -1 is no turn but takes the rotated path: faces stay inside exactly.
  RotatedBox same{{-1, 3, -1, 1, -1, 1}, {0, 0, 0, -1}};
  EXPECT_TRUE(RotatedBox_ContainsPoint(same, Vec3{3, 0.5f, 0}));
  EXPECT_TRUE(RotatedBox_ContainsPoint(same, Vec3{-1, -1, 1}));
  EXPECT_FALSE(RotatedBox_ContainsPoint(same, Vec3{3.01f, 0, 0}));
  RotatedBox plain{{-1, 3, -1, 1, -1, 1}, {0, 0, 0, 1}};
  EXPECT_TRUE(RotatedBox_ContainsPoint(plain, Vec3{3, 1, 1}));
  // A half turn about z about the centre (1, 0, 0) maps the box onto itself.
  RotatedBox half{{-1, 3, -1, 1, -1, 1}, {0, 0, 1, 0}};
  EXPECT_TRUE(RotatedBox_ContainsPoint(half, Vec3{3, 0.5f, 0}));
  EXPECT_FALSE(RotatedBox_ContainsPoint(half, Vec3{3.01f, 0, 0}));
  // A long box turned 90 degrees about z now runs along y.
  RotatedBox turned{{0, 4, 0, 1, 0, 1}, OverlapTestAxisAngle(Vec3{0, 0, 1}, 1.5707964f)};
  EXPECT_TRUE(RotatedBox_ContainsPoint(turned, Vec3{2, 2.4f, 0.5f}));
  EXPECT_FALSE(RotatedBox_ContainsPoint(turned, Vec3{3.5f, 0.5f, 0.5f}));
}

TEST(ShapeOverlap, RotatedBoxAgainstAabb) {
  const Aabb cube{-1, 1, -1, 1, -1, 1};
  // No rotation: the plain box test, touching counts.
  EXPECT_TRUE(RotatedBox_OverlapsAabb(Quat{0, 0, 0, 1}, cube, Aabb{1, 2, 0, 1, 0, 1}));
  EXPECT_FALSE(RotatedBox_OverlapsAabb(Quat{0, 0, 0, 1}, cube, Aabb{1.01f, 2, 0, 1, 0, 1}));
  // Turned 45 degrees about y its corners reach x = sqrt 2.
  Quat q = OverlapTestAxisAngle(Vec3{0, 1, 0}, 0.78539816f);
  EXPECT_TRUE(RotatedBox_OverlapsAabb(q, cube, Aabb{1.3f, 2, -0.5f, 0.5f, -0.1f, 0.1f}));
  EXPECT_FALSE(RotatedBox_OverlapsAabb(q, cube, Aabb{1.5f, 2, -0.5f, 0.5f, -0.1f, 0.1f}));
  // Boxes the unturned bounds would touch, beyond the turned box's slanted side.
  EXPECT_FALSE(RotatedBox_OverlapsAabb(q, cube, Aabb{0.9f, 2, -0.5f, 0.5f, 0.9f, 2}));
}

TEST(ShapeOverlap, OrientedBoxesBySeparatingAxes) {
  const Vec3 unitHalf{1, 1, 1};
  // Parallel edges, faces just touching: overlap (no epsilon); the crosses
  // of parallel axes are zero and separate nothing.
  BoxRelation b{{2, 0, 0}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {1, 1, 1}};
  EXPECT_TRUE(OrientedBox_OverlapsOrientedBox(unitHalf, b));
  b.offset = Vec3{2.001f, 0, 0};
  EXPECT_FALSE(OrientedBox_OverlapsOrientedBox(unitHalf, b));
  // Separated only along one of B's axes.
  const float c = 0.70710677f;
  BoxRelation diamond{{1.7f, 1.7f, 0}, {{c, c, 0}, {-c, c, 0}, {0, 0, 1}}, {1, 1, 1}};
  EXPECT_TRUE(OrientedBox_OverlapsOrientedBox(unitHalf, diamond));
  diamond.offset = Vec3{2.3f, 2.3f, 0};
  EXPECT_FALSE(OrientedBox_OverlapsOrientedBox(unitHalf, diamond));
  // Separated only along an edge-edge cross axis.
  BoxRelation tilted{{-1.9f, -1.9f, 0}, {{c, 0.5f, 0.5f}, {-c, 0.5f, 0.5f}, {0, -c, c}}, {1, 1, 1}};
  EXPECT_TRUE(OrientedBox_OverlapsOrientedBox(unitHalf, tilted));
  tilted.offset = Vec3{-2.12f, -2.12f, 0};
  EXPECT_FALSE(OrientedBox_OverlapsOrientedBox(unitHalf, tilted));
}

TEST(ShapeOverlap, DistanceSquaredToBox) {
  const Aabb box{0, 1, 0, 2, 0, 3};
  EXPECT_EQ(Aabb_DistanceSquaredToPoint(box, Vec3{0.5f, 1, 1}), 0.0f);
  EXPECT_EQ(Aabb_DistanceSquaredToPoint(box, Vec3{1, 2, 3}), 0.0f);  // a corner
  EXPECT_EQ(Aabb_DistanceSquaredToPoint(box, Vec3{4, 1, 1}), 9.0f);
  EXPECT_EQ(Aabb_DistanceSquaredToPoint(box, Vec3{-1, 4, 5}), 1.0f + 4.0f + 4.0f);
}

TEST(ShapeOverlap, SupportPoints) {
  BoxHalfAxes box{{1, 1, 1}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}};
  Vec3 p;
  BoxHalfAxes_SupportPoint(box, &p, Vec3{1, -1, 1});
  OverlapTestExpectVec(p, Vec3{0, 3, -2}, 0.0f);
  BoxHalfAxes_SupportPoint(box, &p, Vec3{0, 0, 0});  // d . h = 0 counts as >= 0
  OverlapTestExpectVec(p, Vec3{0, -1, -2}, 0.0f);
  OrientedBox ob{{1, 2, 3, 0}, {5, 0, 0, 0}, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}};
  BoxHalfAxes halves;
  OrientedBox_ToHalfAxes(&halves, ob);
  OverlapTestExpectVec(halves.centre, Vec3{5, 0, 0}, 0.0f);
  OverlapTestExpectVec(halves.halfAxes[0], Vec3{0, 1, 0}, 0.0f);
  OverlapTestExpectVec(halves.halfAxes[1], Vec3{-2, 0, 0}, 0.0f);
  OverlapTestExpectVec(halves.halfAxes[2], Vec3{0, 0, 3}, 0.0f);

  Cylinder cyl{{0, 0, 0}, {0, 1, 0}, 1.0f, 2.0f};
  Cylinder_SupportPoint(cyl, &p, Vec3{1, 0, 0});
  OverlapTestExpectVec(p, Vec3{-1, -2, 0}, 1e-6f);
  Cylinder_SupportPoint(cyl, &p, Vec3{0, -1, 0});  // along the axis: no radial move
  OverlapTestExpectVec(p, Vec3{0, 2, 0}, 0.0f);
  Cylinder_SupportPoint(cyl, &p, Vec3{0, 1, -1});
  OverlapTestExpectVec(p, Vec3{0, -2, 1}, 1e-6f);
}

TEST(ShapeOverlap, CylinderAgainstBox) {
  Cylinder cyl{{0, 0, 0}, {0, 1, 0}, 1.0f, 1.0f};
  BoxHalfAxes box{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Same centre: the fallback interior point, overlap.
  EXPECT_TRUE(Cylinder_OverlapsBox(cyl, box));
  box.centre = Vec3{1.9f, 0, 0};
  EXPECT_TRUE(Cylinder_OverlapsBox(cyl, box));
  box.centre = Vec3{2.1f, 0, 0};
  EXPECT_FALSE(Cylinder_OverlapsBox(cyl, box));
  // Off the rim diagonally: a box corner beside the round side.
  box.centre = Vec3{1.6f, 0, 1.6f};  // corner at (0.6, 0.6): 0.85 from the axis
  EXPECT_TRUE(Cylinder_OverlapsBox(cyl, box));
  box.centre = Vec3{1.8f, 0, 1.8f};  // corner at 1.13 from the axis
  EXPECT_FALSE(Cylinder_OverlapsBox(cyl, box));

  // Random shapes against what sampling proves: a cylinder point well inside
  // the box means overlap; a direction with a gap between the two supports
  // means none.
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> pos(-2.5f, 2.5f), size(0.2f, 1.5f), unit(0.0f, 1.0f);
  std::normal_distribution<float> g(0.0f, 1.0f);
  int decided = 0;
  for (int i = 0; i < 400; ++i) {
    Cylinder c{{pos(rng), pos(rng), pos(rng)}, Vec3_Normalized(Vec3{g(rng), g(rng), g(rng)}), size(rng), size(rng)};
    Quat q{g(rng), g(rng), g(rng), g(rng)};
    Quat_Normalize(&q);
    Vec3 ax[3], half{size(rng), size(rng), size(rng)};
    Quat_RotateVec3(q, &ax[0], Vec3{1, 0, 0});
    Quat_RotateVec3(q, &ax[1], Vec3{0, 1, 0});
    Quat_RotateVec3(q, &ax[2], Vec3{0, 0, 1});
    BoxHalfAxes b{{pos(rng) * 0.5f, pos(rng) * 0.5f, pos(rng) * 0.5f},
                  {Vec3_Scale(ax[0], half.x), Vec3_Scale(ax[1], half.y), Vec3_Scale(ax[2], half.z)}};
    bool inside = false;
    Vec3 p0 = std::fabs(c.axis.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 e1 = Vec3_Normalized(Vec3_Cross(c.axis, p0)), e2 = Vec3_Cross(c.axis, e1);
    for (int k = 0; k < 3000 && !inside; ++k) {
      float r = c.radius * std::sqrt(unit(rng)), a = 6.2831855f * unit(rng), h = c.halfHeight * (2 * unit(rng) - 1);
      Vec3 s = Vec3_Add(c.centre, Vec3_Add(Vec3_Scale(c.axis, h),
                                           Vec3_Add(Vec3_Scale(e1, r * std::cos(a)), Vec3_Scale(e2, r * std::sin(a)))));
      Vec3 rel = Vec3_Sub(s, b.centre);
      inside = std::fabs(Vec3_Dot(rel, ax[0])) < half.x - 0.03f && std::fabs(Vec3_Dot(rel, ax[1])) < half.y - 0.03f &&
               std::fabs(Vec3_Dot(rel, ax[2])) < half.z - 0.03f;
    }
    bool apart = false;
    for (int k = 0; k < 3000 && !apart; ++k) {
      Vec3 d = k < 3 ? ax[k] : (k == 3 ? Vec3_Sub(b.centre, c.centre) : Vec3{g(rng), g(rng), g(rng)});
      d = Vec3_Normalized(d);
      Vec3 cylMax, boxMin;
      Cylinder_SupportPoint(c, &cylMax, Vec3_Neg(d));
      BoxHalfAxes_SupportPoint(b, &boxMin, d);
      float gap = Vec3_Dot(boxMin, d) - Vec3_Dot(cylMax, d);
      Vec3 boxMax, cylMin;
      BoxHalfAxes_SupportPoint(b, &boxMax, Vec3_Neg(d));
      Cylinder_SupportPoint(c, &cylMin, d);
      apart = gap > 0.03f || Vec3_Dot(cylMin, d) - Vec3_Dot(boxMax, d) > 0.03f;
    }
    if (inside == apart) continue;  // undecided by sampling
    ++decided;
    EXPECT_EQ(Cylinder_OverlapsBox(c, b), inside) << i;
  }
  EXPECT_GT(decided, 200);
}

TEST(ShapeOverlap, BoxFeaturesFacingADirection) {
  OrientedBox box{{1, 2, 3, 0}, {0, 0, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  Vec4 pts[4];
  struct Case {
    Vec4 direction;
    uint32_t count;
    Vec3 points[4];
  } cases[] = {
      {{0, 0, -1, 0}, 4, {{1, 2, 3}, {-1, 2, 3}, {-1, -2, 3}, {1, -2, 3}}},      // face of axis 2: (p, q) = (1, 0)
      {{1, 0, 0, 0}, 4, {{-1, 2, 3}, {-1, 2, -3}, {-1, -2, -3}, {-1, -2, 3}}},   // face of axis 0
      {{0, 1, 0, 0}, 4, {{1, -2, 3}, {1, -2, -3}, {-1, -2, -3}, {-1, -2, 3}}},   // face of axis 1: (0, 2)
      {{0.0099995f, 0, -0.99995f, 0}, 4, {{1, 2, 3}, {-1, 2, 3}, {-1, -2, 3}, {1, -2, 3}}},  // within 0.9999
      {{-0.70710677f, -0.70710677f, 0, 0}, 2, {{1, 2, 3}, {1, 2, -3}}},         // 45 degrees: the z edge
      {{0.0199960f, 0, -0.9998f, 0}, 2, {{-1, 2, 3}, {-1, -2, 3}}},            // the y edge
      {{-0.57735f, -0.57735f, -0.57735f, 0}, 1, {{1, 2, 3}}},                   // a corner
  };
  for (const Case& c : cases) {
    uint32_t n = OrientedBox_Features(box, pts, c.direction);
    ASSERT_EQ(n, c.count) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    for (uint32_t i = 0; i < n; ++i) {
      OverlapTestExpectVec(Vec4_XYZ(pts[i]), c.points[i], 1e-6f);
      EXPECT_EQ(pts[i].w, 0.0f);
    }
  }
  // Off-centre and turned: the face corners move with the box.
  OrientedBox turned{{1, 2, 3, 0}, {10, 0, 0, 0}, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}};
  ASSERT_EQ(OrientedBox_Features(turned, pts, Vec4{1, 0, 0, 0}), 4u);  // faces -x: axis 1's + side
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(pts[i].x, 8.0f, 1e-6f);
}

TEST(ShapeOverlap, TriangleClosestPointRegions) {
  const Vec4 a{0, 0, 0, 0}, b{2, 0, 0, 0}, c{0, 2, 0, 0};
  struct Case {
    Vec4 p;
    Vec3 expected;
  } cases[] = {
      {{-1, -1, 5, 0}, {0, 0, 0}},       // vertex A
      {{3, -1, 0, 0}, {2, 0, 0}},        // vertex B
      {{-1, 3, 0, 0}, {0, 2, 0}},        // vertex C
      {{1, -1, 0, 0}, {1, 0, 0}},        // edge AB
      {{-1, 1, 2, 0}, {0, 1, 0}},        // edge AC
      {{2, 2, -1, 0}, {1, 1, 0}},        // edge BC
      {{0.5f, 0.5f, 3, 0}, {0.5f, 0.5f, 0}},  // face
      {{0.5f, 0.5f, 0, 7}, {0.5f, 0.5f, 0}},  // on the face
  };
  for (const Case& k : cases) {
    Vec4 out{9, 9, 9, 9};
    Triangle_ClosestPoint(k.p, a, b, c, &out);
    OverlapTestExpectVec(Vec4_XYZ(out), k.expected, 1e-6f);
  }
}
