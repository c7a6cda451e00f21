/*
 * Checks a box volume's construction, its triangle output and its ray casts against numbers worked
 * out by hand. Bounds are given as min and max per axis, in x, y, z order. The cast tests share a
 * helper that builds the query, then reset the hit from that query before casting, so the query's
 * limit is the distance to beat. The box cast and the bounding-sphere cast are also compared on
 * one ray where their answers must differ.
 */
#include "physics/geometry/box_volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "physics/geometry/ray_query.h"

TEST(BoxVolume, ConstructWidensFlatAxesAndMeasuresRadius) {
  BoxVolume v;
  // Non-zero values are planted first to show that construction clears them.
  v.materialFlags = 7;
  v.materialId = 9;
  BoxVolume_Construct(&v, Aabb{0, 2, 1, 1, -2, 2});
  // y runs from 1 to 1, so its max moves out by 0.001. The half extents become 1, 0.0005 and 2,
  // and the radius expected below is the length of that vector.
  EXPECT_FLOAT_EQ(v.box.maxY, 1.001f);
  EXPECT_EQ(v.materialFlags, 0);
  EXPECT_EQ(v.materialId, 0u);
  EXPECT_NEAR(v.radius, std::sqrt(1.0f + 0.0005f * 0.0005f + 4.0f), 1e-5f);
  EXPECT_TRUE(v.IsA(kShapeTypeBoxVolume));
  // Setting the box on its own must keep the material, unlike construction, while the radius is
  // measured anew: sqrt(1 + 1 + 1).
  v.materialId = 3;
  BoxVolume_SetBox(&v, Aabb{-1, 1, -1, 1, -1, 1});
  EXPECT_EQ(v.materialId, 3u);
  EXPECT_NEAR(v.radius, std::sqrt(3.0f), 1e-6f);

  BoxVolume flat;
  BoxVolume_ConstructFromMinMax(&flat, -1, 1, -1, 1, 2, 2);
  // Widening moves only the max side, so the min plane stays where it was given.
  EXPECT_FLOAT_EQ(flat.box.minZ, 2.0f);
  EXPECT_FLOAT_EQ(flat.box.maxZ, 2.001f);
  // A reversed pair is kept as given (no reordering).
  BoxVolume reversed;
  BoxVolume_ConstructFromMinMax(&reversed, -1, 1, 0, -1.8f, -1, 1);
  EXPECT_FLOAT_EQ(reversed.box.minY, 0.0f);
  EXPECT_FLOAT_EQ(reversed.box.maxY, -1.8f);

  // The minimum is handed over as the raw bits of a float, so memcpy keeps the pattern where a
  // cast to an integer would turn 7.5 into 7.
  float z = 7.5f;
  uint32_t bits;
  std::memcpy(&bits, &z, 4);
  reversed.StoreMinZBits(bits);
  EXPECT_FLOAT_EQ(reversed.box.minZ, 7.5f);
  EXPECT_EQ(reversed.ShapeQueryZero(), 0u);
  EXPECT_TRUE(reversed.ShapeQueryTrue());
}

TEST(BoxVolume, TrianglesFaceOutwardAndStopAtTheCount) {
  BoxVolume v;
  BoxVolume_Construct(&v, Aabb{-1, 2, -3, 4, -5, 6});
  const Vec3 pos{10, 20, 30};
  const Vec3 centre = Vec3_Add(pos, Aabb_Centre(v.box));
  BoxTriangle tris[20] = {};
  BoxTriangle* cursor = tris;
  // Room for 20 is offered, but six faces of two triangles make 12, and the cursor must advance by
  // exactly the number written.
  EXPECT_EQ(v.GetTriangles(20, &cursor, pos, nullptr), 12u);
  EXPECT_EQ(cursor, tris + 12);
  EXPECT_EQ(tris[12].normal.x, 0.0f);  // nothing past twelve
  for (int t = 0; t < 12; ++t) {
    // In a convex box, an outward normal has a positive dot product with the vector from the
    // centre to the triangle's middle. This catches a flipped winding on any face.
    const Vec3 mid = Vec3_Scale(Vec3_Add(Vec3_Add(tris[t].a, tris[t].b), tris[t].c), 1.0f / 3.0f);
    EXPECT_GT(Vec3_Dot(tris[t].normal, Vec3_Sub(mid, centre)), 0.0f) << t;
    EXPECT_NEAR(Vec3_Length(tris[t].normal), 1.0f, 1e-5f);
  }
  // The first triangle is corners 0, 4, 5: the min-y face.
  EXPECT_FLOAT_EQ(tris[0].a.x, 9.0f);
  // Corners come out in world space: x is 2 + 10 = 12 and z is 6 + 30 = 36.
  EXPECT_FLOAT_EQ(tris[0].b.x, 12.0f);
  EXPECT_FLOAT_EQ(tris[0].c.z, 36.0f);
  EXPECT_FLOAT_EQ(tris[0].normal.y, -1.0f);

  // A count below twelve cuts the list short without changing its order. The spare fourth slot
  // starts as zeros and would reveal a write past the count.
  BoxTriangle three[4] = {};
  cursor = three;
  EXPECT_EQ(v.GetTriangles(3, &cursor, pos, nullptr), 3u);
  EXPECT_EQ(cursor, three + 3);
  EXPECT_EQ(three[2].a.x, tris[2].a.x);
  EXPECT_EQ(three[3].a.x, 0.0f);

  // A null cursor, a count of zero and a null cursor address must each yield no triangles.
  BoxTriangle* none = nullptr;
  EXPECT_EQ(v.GetTriangles(5, &none, pos, nullptr), 0u);
  cursor = three;
  EXPECT_EQ(v.GetTriangles(0, &cursor, pos, nullptr), 0u);
  EXPECT_EQ(v.GetTriangles(5, nullptr, pos, nullptr), 0u);

  // A quarter turn about y: local +x becomes world -z.
  const Matrix3 turn{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  cursor = tris;
  v.GetTriangles(1, &cursor, Vec3{0, 0, 0}, &turn);
  EXPECT_FLOAT_EQ(tris[0].b.z, -2.0f);  // corner 4 = (2, -3, -5) -> (-5, -3, -2)
  EXPECT_FLOAT_EQ(tris[0].b.x, -5.0f);
}

static RayQuery BoxVolumeTest_Ray(Vec3 o, Vec3 d) {
  RayQuery q{};
  q.origin = o;
  // The unit direction makes the expected distances plain world lengths.
  q.direction = Vec3_Normalized(d);
  q.maxDistance = 100.0f;
  q.includeMask = -1;
  return q;
}

TEST(BoxVolume, RayCastCases) {
  const Matrix3 turn{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
  struct Case {
    const char* name;
    Vec3 origin, direction;
    const Matrix3* rotation;
    // startDistance is the limit given to the query and also the value a miss must leave in the
    // hit. The first "front face" case and "farther than the hit" differ only in it: the face is
    // 10 away, so 100 admits it and 9 does not.
    float startDistance;
    bool hit;
    float distance;
    Vec3 normal;
    uint8_t inside;
  };
  // Box x -1..1, y -1..1, z 0..4 at position (0, 0, 10).
  const Case cases[] = {
      {"front face", {0, 0, 0}, {0, 0, 1}, nullptr, 100, true, 10, {0, 0, -1}, 0},
      {"side face", {-5, 0, 12}, {1, 0, 0}, nullptr, 100, true, 4, {-1, 0, 0}, 0},
      {"excluded", {0, 0, 0}, {0, 0, 1}, nullptr, 100, false, 0, {0, 0, 0}, 0},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, nullptr, 100, false, 0, {0, 0, 0}, 0},
      {"beside the sphere", {5, 0, 0}, {0, 0, 1}, nullptr, 100, false, 0, {0, 0, 0}, 0},
      {"farther than the hit", {0, 0, 0}, {0, 0, 1}, nullptr, 9, false, 0, {0, 0, 0}, 0},
      {"inside the box", {0, 0, 11}, {0, 1, 0}, nullptr, 100, true, 0, {0, -1, 0}, 1},
      // Inside the sphere (radius 2.45 about (0, 0, 12)) but outside the box:
      // the sphere entry is 0 and the box test still finds the face.
      {"inside the sphere only", {0, 0, 9.8f}, {0, 0, 1}, nullptr, 100, true, 0.2f, {0, 0, -1}, 0},
      {"inside the sphere, missing the box", {1.5f, 0, 11}, {0, 0, 1}, nullptr, 100, false, 0, {0, 0, 0}, 0},
      // Turned a quarter about y the box spans x 0..4, z 9..11.
      {"turned", {2, 0, 0}, {0, 0, 1}, &turn, 100, true, 9, {0, 0, -1}, 0},
      {"turned, missing", {-1, 0, 0}, {0, 0, 1}, &turn, 100, false, 0, {0, 0, 0}, 0},
  };
  BoxVolume v;
  BoxVolume_Construct(&v, Aabb{-1, 1, -1, 1, 0, 4});
  v.materialFlags = 0x40;
  v.materialId = 0xABCD;
  const Vec3 pos{0, 0, 10};
  for (const Case& c : cases) {
    RayQuery q = BoxVolumeTest_Ray(c.origin, c.direction);
    // 0x40 is the flag set on the volume, so the "excluded" ray shares a bit with it and must miss
    // although its path is that of "front face". 0x1 shares none.
    q.excludeMask = std::string(c.name) == "excluded" ? 0x40u : 0x1u;
    // The limit has to be set before the reset, because the hit takes its starting distance from
    // the query.
    q.maxDistance = c.startDistance;
    RayHit hit;
    RayHit_Reset(&hit, q);
    EXPECT_EQ(v.RayCast(&pos, c.rotation, q, &hit), c.hit) << c.name;
    if (!c.hit) {
      EXPECT_EQ(hit.distance, c.startDistance) << c.name;
      continue;
    }
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
    // From outside the expected normal is that of the face entered; from inside it is the reversed
    // direction, so a ray along +y expects (0, -1, 0).
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f) << c.name;
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f) << c.name;
    EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f) << c.name;
    EXPECT_EQ(hit.startedInside, c.inside) << c.name;
    EXPECT_EQ(hit.partIndex, -1);
    EXPECT_EQ(hit.materialFlags, 0x40);
    EXPECT_EQ(hit.materialId, 0xABCDu);
  }
}

TEST(BoxVolume, SphereCastUsesTheSphereNormal) {
  BoxVolume v;
  BoxVolume_Construct(&v, Aabb{-1, 1, -1, 1, -1, 1});
  v.materialId = 5;
  RayQuery q = BoxVolumeTest_Ray(Vec3{0, 0, -10}, Vec3{0, 0, 1});
  RayHit hit;
  RayHit_Reset(&hit, q);
  ASSERT_TRUE(BoxVolume_RayCastSphere(&v, Vec3{0, 0, 0}, q, &hit));
  // The bounding sphere of this cube has radius sqrt(3), about 1.73, so the ray from z = -10
  // enters it at about 8.27, ahead of the face at 9.
  EXPECT_NEAR(hit.distance, 10.0f - std::sqrt(3.0f), 1e-5f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
  EXPECT_EQ(hit.materialId, 5u);
  // The sphere reaches past the box's face: a ray through the sphere's rim
  // hits the sphere but not the box.
  RayQuery rim = BoxVolumeTest_Ray(Vec3{1.5f, 0, -10}, Vec3{0, 0, 1});
  // x = 1.5 lies between the box's side at 1 and the sphere's radius of about 1.73. Each cast gets
  // its own hit so that the first result cannot shorten the second.
  RayHit a, b;
  RayHit_Reset(&a, rim);
  RayHit_Reset(&b, rim);
  EXPECT_TRUE(BoxVolume_RayCastSphere(&v, Vec3{0, 0, 0}, rim, &a));
  const Vec3 zero{0, 0, 0};
  EXPECT_FALSE(v.RayCast(&zero, nullptr, rim, &b));
  // Nothing nearer than a current hit.
  EXPECT_FALSE(BoxVolume_RayCastSphere(&v, Vec3{0, 0, 0}, q, &hit));
}
