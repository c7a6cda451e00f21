// Spawn volume shapes: random points inside and on each shape, volumes,
// areas and extents.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/time/random.h"
#include "render/effects/particles/fx_target_shape.h"

namespace {

// Samples points from each kind of spawn shape and tests them against the shape's own equation,
// with a small tolerance for float rounding. The flag in the last field of a target switches
// sampling from the inside to the surface, while the parameters mean different things for each
// kind. Random generators start from fixed seeds, so every run sees the same points. Volumes,
// areas and extents are compared with closed formulas.
float Length(const Vec3& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The distance of a point from a ring of radius R in the x-y plane.
float RingDistance(const Vec3& p, float R) {
  // First the distance from the z axis, then the distance from the ring in the plane through that
  // axis. With R = 3 the point (3.5, 0, 0) gives 0.5, so a result up to the tube radius means
  // inside the torus.
  const float rho = std::sqrt(p.x * p.x + p.y * p.y);
  return std::sqrt((rho - R) * (rho - R) + p.z * p.z);
}

TEST(FxTargetShapeTest, InsidePointsStayInsideTheirShape) {
  Random g{0x1234, 0x5678};
  // Box parameters run minimum then maximum for x, y and z in turn.
  const FxTarget box{kFxTargetBox, {-1, 2, -3, -2, 5, 9}, 0};
  const FxTarget reversed{kFxTargetBox, {2, -1, 0, 0, 0, 0}, 0};
  const FxTarget sphere{kFxTargetSphere, {2.5f}, 0};
  const FxTarget ellipsoid{kFxTargetEllipsoid, {1, 2, 4}, 0};
  const FxTarget ring{kFxTargetRingTorus, {3, 0.5f}, 0};
  for (int i = 0; i < 2000; ++i) {
    const Vec3 b = FxTarget_SamplePoint(box, &g);
    EXPECT_TRUE(b.x >= -1 && b.x <= 2 && b.y >= -3 && b.y <= -2 && b.z >= 5 && b.z <= 9);
    const Vec3 r = FxTarget_SamplePoint(reversed, &g);
    EXPECT_TRUE(r.x >= -1 && r.x <= 2) << "a minimum above its maximum still samples between the two";
    EXPECT_LE(Length(FxTarget_SamplePoint(sphere, &g)), 2.5f + 1e-4f);
    const Vec3 e = FxTarget_SamplePoint(ellipsoid, &g);
    // The semi-axes are 1, 2 and 4, so the squares are divided by 1, 4 and 16; a sum of 1 is the
    // surface.
    EXPECT_LE(e.x * e.x + e.y * e.y / 4 + e.z * e.z / 16, 1.0f + 1e-4f);
    EXPECT_LE(RingDistance(FxTarget_SamplePoint(ring, &g), 3), 0.5f + 1e-4f);
  }
}

TEST(FxTargetShapeTest, SurfacePointsLieOnTheirShape) {
  Random g{7, 11};
  const FxTarget sphere{kFxTargetSphere, {2.5f}, kFxTargetSurface};
  const FxTarget ellipsoid{kFxTargetEllipsoid, {1, 2, 4}, kFxTargetSurface};
  const FxTarget ring{kFxTargetRingTorus, {3, 0.5f}, kFxTargetSurface};
  // A circular "elliptical" torus is a ring torus.
  const FxTarget round{kFxTargetEllipticalTorus, {3, 3, 0.5f}, kFxTargetSurface};
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NEAR(Length(FxTarget_SamplePoint(sphere, &g)), 2.5f, 1e-4f);
    const Vec3 e = FxTarget_SamplePoint(ellipsoid, &g);
    EXPECT_NEAR(e.x * e.x + e.y * e.y / 4 + e.z * e.z / 16, 1.0f, 1e-4f);
    EXPECT_NEAR(RingDistance(FxTarget_SamplePoint(ring, &g), 3), 0.5f, 1e-4f);
    EXPECT_NEAR(RingDistance(FxTarget_SamplePoint(round, &g), 3), 0.5f, 1e-4f);
  }
  // Elliptical: the point lies in the tube around the ellipse (x/a)^2 + (y/b)^2 = 1.
  const FxTarget ellipse{kFxTargetEllipticalTorus, {4, 2, 0.25f}, 0};
  for (int i = 0; i < 1000; ++i) {
    const Vec3 p = FxTarget_SamplePoint(ellipse, &g);
    EXPECT_LE(std::fabs(p.z), 0.25f + 1e-4f);
    // Moving 0.25 off the ellipse changes this scaled radius most along the shorter semi-axis, by
    // 0.25 / 2 = 0.125, which sets the tolerance.
    EXPECT_NEAR(std::sqrt(p.x * p.x / 16 + p.y * p.y / 4), 1.0f, 0.25f / 2 + 1e-3f);
  }
}

// Each face is equally likely whatever its area: a flat slab gets as many
// points on its thin sides as on its broad faces.
TEST(FxTargetShapeTest, SurfaceBoxPicksEachFaceEqually) {
  Random g{3, 5};
  // Each broad face has an area of 400 and each thin side 0.4. Picking by area would give a side
  // about 3 of the 6000 points instead of 1000.
  const FxTarget slab{kFxTargetBox, {-10, 10, -10, 10, -0.01f, 0.01f}, kFxTargetSurface};
  int faces[6] = {};
  const int n = 6000;
  for (int i = 0; i < n; ++i) {
    const Vec3 p = FxTarget_SamplePoint(slab, &g);
    // Signed distances to the six face planes. Floats near 10 lie almost 1e-6 apart, so the
    // sampled coordinate has to match the face value nearly exactly. The first match wins, so a
    // point on an edge is counted once.
    const float on[6] = {p.x + 10, p.x - 10, p.y + 10, p.y - 10, p.z + 0.01f, p.z - 0.01f};
    int hit = -1;
    for (int f = 0; f < 6; ++f)
      if (std::fabs(on[f]) < 1e-6f && hit < 0) hit = f;
    ASSERT_GE(hit, 0) << "not on a face";
    ++faces[hit];
  }
  // About 1000 points are expected per face, and the margin of 200 is roughly seven standard
  // deviations.
  for (int f = 0; f < 6; ++f) EXPECT_NEAR(faces[f], n / 6, n / 30) << f;
}

TEST(FxTargetShapeTest, DegenerateAndUnknownShapesSampleTheOrigin) {
  Random g{1, 2};
  const FxTarget zero{kFxTargetSphere, {0}, 0};
  const FxTarget zeroSurface{kFxTargetSphere, {0}, kFxTargetSurface};
  // The parameters are not zero, so getting the origin shows that they are ignored for a kind the
  // sampler does not know.
  const FxTarget unknown{7, {1, 2, 3, 4, 5, 6}, kFxTargetSurface};
  for (const FxTarget* t : {&zero, &zeroSurface, &unknown}) {
    const Vec3 p = FxTarget_SamplePoint(*t, &g);
    EXPECT_EQ(Length(p), 0.0f);
  }
  Aabb box = Aabb_Empty();
  // On failure the box keeps what the caller put in, here the empty box.
  EXPECT_FALSE(FxTarget_Extent(unknown, &box));
  EXPECT_EQ(box.minX, Aabb_Empty().minX) << "no extent";
}

TEST(FxTargetShapeTest, VolumesAreasAndExtents) {
  const float pi = 3.14159265f;
  // The ellipsoid's expected area is 4/3 pi (ab + bc + ac), which becomes 4 pi r^2 when all axes
  // are equal. The elliptical torus takes the mean of its semi-axes, (4 + 2) / 2 = 3, as ring
  // radius, so its volume and area equal those of the ring torus above it; only the extents
  // differ.
  const struct {
    FxTarget target;
    float volume, area;
    Aabb extent;
  } cases[] = {
      {{kFxTargetBox, {-1, 1, 0, 3, 2, 6}, 0}, 24, 2 * (6 + 12 + 8), {-1, 1, 0, 3, 2, 6}},
      {{kFxTargetSphere, {2}, 0}, 4.0f / 3 * pi * 8, 4 * pi * 4, {-2, 2, -2, 2, -2, 2}},
      {{kFxTargetEllipsoid, {1, 2, 3}, 0}, 4.0f / 3 * pi * 6, 4.0f / 3 * pi * (2 + 6 + 3), {-1, 1, -2, 2, -3, 3}},
      {{kFxTargetRingTorus, {3, 0.5f}, 0}, 2 * pi * pi * 3 * 0.25f, 4 * pi * pi * 3 * 0.5f, {-3.5f, 3.5f, -3.5f, 3.5f, -0.5f, 0.5f}},
      {{kFxTargetEllipticalTorus, {4, 2, 0.5f}, 0},
       2 * pi * pi * 3 * 0.25f,
       4 * pi * pi * 3 * 0.5f,
       {-4.5f, 4.5f, -2.5f, 2.5f, -0.5f, 0.5f}},
      {{0, {1, 1, 1, 1, 1, 1}, 0}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.kind);
    EXPECT_NEAR(FxTarget_Volume(c.target), c.volume, 1e-3f);
    EXPECT_NEAR(FxTarget_Area(c.target), c.area, 1e-3f);
    Aabb box{};
    // Kind 0 has no volume, area or extent, so its turn ends here.
    if (!FxTarget_Extent(c.target, &box)) continue;
    EXPECT_FLOAT_EQ(box.minX, c.extent.minX);
    EXPECT_FLOAT_EQ(box.maxX, c.extent.maxX);
    EXPECT_FLOAT_EQ(box.minY, c.extent.minY);
    EXPECT_FLOAT_EQ(box.maxY, c.extent.maxY);
    EXPECT_FLOAT_EQ(box.minZ, c.extent.minZ);
    EXPECT_FLOAT_EQ(box.maxZ, c.extent.maxZ);
  }
}

}  // namespace
