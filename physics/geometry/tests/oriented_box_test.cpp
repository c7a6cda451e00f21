/*
 * Checks the overlap test for two oriented boxes and the axis-aligned bounds of one, using cubes
 * turned about y and a box with unequal sides. Expected results follow from the half extents and
 * the angle, so each can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/geometry/oriented_box.h"

namespace {
// The axes are unit vectors because c * c + s * s = 1. A turn about y leaves the vertical extent
// unchanged.
OrientedBox ObbTestCube(float half, Vec3 centre, float yawRadians = 0.0f) {
  const float c = std::cos(yawRadians), s = std::sin(yawRadians);
  OrientedBox b;
  b.halfExtents = Vec4{half, half, half, 0};
  b.centre = Vec4{centre.x, centre.y, centre.z, 0};
  b.axes[0] = Vec4{c, 0, -s, 0};
  b.axes[1] = Vec4{0, 1, 0, 0};
  b.axes[2] = Vec4{s, 0, c, 0};
  return b;
}
}  // namespace

TEST(OrientedBoxTest, OverlapTable) {
  struct Case {
    const char* what;
    OrientedBox a, b;
    bool overlap;
  };
  const float kPi = 3.14159265f;
  // Touching counts as overlap: 2 is not more than 1 + 1. In the diagonal case world x does not
  // separate the boxes, as 2.2 < 2 * 1.414, but along their own turned axis the centres are 2.2 *
  // 1.414 = 3.11 apart, more than 2.
  const Case cases[] = {
      {"touching faces 2 apart", ObbTestCube(1, {0, 0, 0}), ObbTestCube(1, {2, 0, 0}), true},
      {"2.001 apart", ObbTestCube(1, {0, 0, 0}), ObbTestCube(1, {2.001f, 0, 0}), false},
      {"parallel, crosses skipped, face axes decide", ObbTestCube(1, {0, 0, 0}), ObbTestCube(1, {0, 1.5f, 1.5f}),
       true},
      {"parallel and apart on z", ObbTestCube(1, {0, 0, 0}), ObbTestCube(1, {0, 0, 2.5f}), false},
      // A cube turned 45 degrees reaches sqrt(2) along x: 1 + 1.414 > 2.3.
      {"turned cube reaches with its edge", ObbTestCube(1, {0, 0, 0}), ObbTestCube(1, {2.3f, 0, 0}, kPi / 4), true},
      {"turned cube beyond its edge", ObbTestCube(1, {0, 0, 0}), ObbTestCube(1, {2.5f, 0, 0}, kPi / 4), false},
      // Diagonal separation that only a turned box's own axis finds.
      {"turned boxes apart on a diagonal", ObbTestCube(1, {0, 0, 0}, kPi / 4), ObbTestCube(1, {2.2f, 0, 2.2f}, kPi / 4),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Obb_Overlaps(c.a, c.b), c.overlap) << c.what;
    // Swapping the boxes swaps whose face axes are tested first, and the answer must not depend on
    // it.
    EXPECT_EQ(Obb_Overlaps(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

TEST(OrientedBoxTest, BoundsOfTurnedCube) {
  const float h = 2.0f;
  OrientedBox b = ObbTestCube(h, {10, 20, 30}, 3.14159265f / 4);
  Aabb out;
  Bounds_FromOrientedBox(b, &out);
  // The edge points along x and z: r = 1.414 * 2 = 2.83, so x runs from 7.17 to 12.83.
  const float r = std::sqrt(2.0f) * h;
  EXPECT_NEAR(out.minX, 10 - r, 1e-4f);
  EXPECT_NEAR(out.maxX, 10 + r, 1e-4f);
  EXPECT_NEAR(out.minZ, 30 - r, 1e-4f);
  EXPECT_NEAR(out.maxZ, 30 + r, 1e-4f);
  EXPECT_NEAR(out.minY, 20 - h, 1e-5f);
  EXPECT_NEAR(out.maxY, 20 + h, 1e-5f);
}

TEST(OrientedBoxTest, BoundsUseEachHalfExtentOnItsAxis) {
  OrientedBox b;
  // Three different sizes expose a half extent paired with the wrong axis, which a cube would
  // hide. World x takes its 3 from local z.
  b.halfExtents = Vec4{1, 2, 3, 0};
  b.centre = Vec4{0, 0, 0, 0};
  // Local x along world y, local y along world z, local z along world x.
  b.axes[0] = Vec4{0, 1, 0, 0};
  b.axes[1] = Vec4{0, 0, 1, 0};
  b.axes[2] = Vec4{1, 0, 0, 0};
  Aabb out;
  Bounds_FromOrientedBox(b, &out);
  EXPECT_FLOAT_EQ(out.maxX, 3);
  EXPECT_FLOAT_EQ(out.maxY, 1);
  EXPECT_FLOAT_EQ(out.maxZ, 2);
  EXPECT_FLOAT_EQ(out.minX, -3);
}
