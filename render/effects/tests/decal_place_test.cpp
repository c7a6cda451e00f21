// Decal placement on writer-made static collision: which triangles take a
// decal, how they are cut to the decal box and the texture square, the
// group restriction and exclusion mask, and the effect service's placement
// of a request.
#include <cmath>

#include "physics/lighting/ambient_probes.h"
#include "render/effects/tests/decal_fixture.h"
#include "resources/services/render_effects_decals.h"

namespace decal_place_test {
using namespace decal_fixture;

const Vec3 kUp{0, -1, 0};  // the world is y down

class DecalPlaceTest : public DecalTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it installs the chunk handlers that LoadDecals depends
    // on.
    DecalTest::SetUp();
    // Without a tree the ambient sample is a fixed default, which the vertex checks below rely on.
    AmbientProbes_SetLevelTree(nullptr);
    DecalWriterType restricting = Material(2);
    restricting.restrictToGroup = 1;
    // Set 11 uses the restricting material, and set 12 names material 99, which is not loaded.
    LoadDecals({Material(1), restricting}, {Set(10, 1), Set(11, 2), Set(12, 99)});
  }
  // Vertices of the one decal of the head mesh (0 when none).
  static uint32_t OnlyDecalVertices() {
    // verticesInUse counts the whole mesh, so it is one decal's count only while exactly one is
    // live. Any other number gives 0, which makes the vertex check a check of the decal count too.
    DecalMesh* m = Head();
    return m && m->liveDecals == 1 ? m->verticesInUse : 0u;
  }
};

TEST_F(DecalPlaceTest, TrianglesAreCutToTheDecalBox) {
  // The box reaches from -1 to 1 in x. With one corner at x = 1.5, two edges cross x = 1 and two
  // new corners replace the lost one: 4. With two corners beyond, the one inside and two crossings
  // remain: 3.
  struct Case {
    const char* what;
    Vec3 a, b, c;
    uint32_t vertices;
  } cases[] = {
      {"wholly inside", {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 3},
      {"one corner beyond a face", {-0.5f, 0, -0.5f}, {1.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 4},
      {"two corners beyond it", {-0.5f, 0, -0.5f}, {1.5f, 0, -0.5f}, {1.5f, 0, 0.5f}, 3},
  };
  for (const Case& c : cases) {
    PhenWriterLevel level;
    AddCorners(&level, c.a, c.b, c.c);
    LoadCollision(level);
    // Clears the previous case's decal, since OnlyDecalVertices accepts a single live one.
    Decals_DeleteStatic();
    const DecalPlacement p = Placement(10, Vec3{0, 0, 0}, kUp);
    Decal_Place(&p);
    EXPECT_EQ(Decal_LastPolygonCount(), 1u) << c.what;
    EXPECT_EQ(OnlyDecalVertices(), c.vertices) << c.what;
    const DecalMesh* m = Head();
    ASSERT_NE(m, nullptr);
    for (uint32_t i = 0; i < m->verticesInUse; ++i) {
      const DecalVertex& v = m->vertices[i];
      EXPECT_LE(std::fabs(v.position[0]), 1.0f + 1e-5f) << c.what;
      EXPECT_LE(std::fabs(v.position[2]), 1.0f + 1e-5f) << c.what;
      // Variant 0 of set 10 covers u 0..0.25 and v 0.5..1 of the atlas.
      EXPECT_GE(v.texcoord[0], -1e-6f) << c.what;
      EXPECT_LE(v.texcoord[0], 0.25f + 1e-6f) << c.what;
      EXPECT_GE(v.texcoord[1], 0.5f - 1e-6f) << c.what;
      EXPECT_LE(v.texcoord[1], 1.0f + 1e-6f) << c.what;
      EXPECT_EQ(v.normal[1], -1.0f) << "the placement's projection axis";
      EXPECT_EQ(v.ambient[0][1], -1.5f) << "the probes' answer without a tree, x 1.5";
    }
  }
}

TEST_F(DecalPlaceTest, OnlyTrianglesFacingTheProjectionAxisTakeDecals) {
  // The dot products of the normals with kUp are 1, -0.8, 0 and -1. A surface at right angles to
  // the axis still takes a decal; the two that face away do not.
  struct Case {
    Vec3 normal;
    uint32_t polygons;
  } cases[] = {{{0, -1, 0}, 1}, {{0.6f, 0.8f, 0}, 0}, {{1, 0, 0}, 1}, {{0, 1, 0}, 0}};
  for (const Case& c : cases) {
    PhenWriterLevel level;
    AddTriangle(&level, Vec3{0, 0, 0}, c.normal, 0.6f);
    LoadCollision(level);
    Decals_DeleteStatic();
    const DecalPlacement p = Placement(10, Vec3{0, 0, 0}, kUp);
    Decal_Place(&p);
    EXPECT_EQ(Decal_LastPolygonCount(), c.polygons) << c.normal.x << " " << c.normal.y;
  }
}

TEST_F(DecalPlaceTest, GroupsAndExcludedSurfaces) {
  PhenWriterLevel level;
  AddCorners(&level, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 7);
  AddCorners(&level, {-0.5f, 0, -0.4f}, {0.4f, 0, 0.5f}, {-0.5f, 0, 0.5f}, 8);
  AddCorners(&level, {-0.9f, 0, -0.9f}, {-0.6f, 0, -0.9f}, {-0.6f, 0, -0.6f}, 7, 2);  // takes no decals
  LoadCollision(level);
  // The unrestricted material ignores the group. The restricting one takes both groups for group
  // 0, one triangle each for 7 and 8, and none for 9. The third triangle lies wholly inside the
  // box, so only its surface flag keeps it out of the counts.
  struct Case {
    uint32_t set;
    int32_t group;
    uint32_t polygons;
  } cases[] = {{10, 0, 2}, {10, 7, 2}, {11, 0, 2}, {11, 7, 1}, {11, 8, 1}, {11, 9, 0}};
  for (const Case& c : cases) {
    const DecalPlacement p = Placement(c.set, Vec3{0, 0, 0}, kUp, 1.0f, c.group);
    // Decals pile up over the cases; the polygon count checked next covers the last placement
    // alone.
    Decal_Place(&p);
    EXPECT_EQ(Decal_LastPolygonCount(), c.polygons) << c.set << " group " << c.group;
  }
}

TEST_F(DecalPlaceTest, NothingIsPlacedWithoutMaterialSurfaceOrSize) {
  PhenWriterLevel level;
  AddCorners(&level, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5});
  LoadCollision(level);
  // The variant is found, but its material 99 is not, so the placement ends without a mesh.
  DecalPlacement orphan = Placement(12, Vec3{0, 0, 0}, kUp);
  ASSERT_NE(orphan.variant, nullptr);
  Decal_Place(&orphan);
  // The floor is 40 units away from this decal's box, so no triangle reaches it.
  DecalPlacement far = Placement(10, Vec3{0, 40, 0}, kUp);
  Decal_Place(&far);
  DecalPlacement none = Placement(10, Vec3{0, 0, 0}, kUp, 0.0f);
  Decal_Place(&none);
  // A null variant is a permitted input that places nothing.
  none.variant = nullptr;
  Decal_Place(&none);
  EXPECT_EQ(MeshCount(), 0u) << "no mesh is made for nothing";
}

TEST_F(DecalPlaceTest, ClipsKeepTheUnitTextureSquare) {
  DecalClipVertex poly[16] = {{0, 0, 0, -0.5f, 0.5f}, {1, 0, 0, 1.5f, 0.5f}, {1, 0, 1, 1.5f, 2.0f}};
  DecalClipVertex scratch[16];
  // Each clip leaves its result in poly and returns the new corner count, which the next clip
  // needs. Here u runs from -0.5 to 1.5 over x 0..1, so the cuts at u = 0 and u = 1 fall at x =
  // 0.25 and 0.75.
  uint32_t k = Decal_ClipU(poly, scratch, 3);
  k = Decal_ClipV(poly, scratch, k);
  ASSERT_GE(k, 3u);
  for (uint32_t i = 0; i < k; ++i) {
    EXPECT_GE(poly[i].u, 0.0f);
    EXPECT_LE(poly[i].u, 1.0f);
    EXPECT_LE(poly[i].v, 1.0f);
    // Positions follow the texture coordinates on this plane: x = (u + 0.5) / 2.
    EXPECT_NEAR(poly[i].x, (poly[i].u + 0.5f) * 0.5f, 1e-5f);
  }
  DecalClipVertex outside[3] = {{0, 0, 0, 1.1f, 0}, {1, 0, 0, 1.5f, 0}, {1, 0, 1, 2.0f, 1}};
  // Every corner has u above 1, so nothing is left and the count is 0.
  EXPECT_EQ(Decal_ClipU(outside, scratch, 3), 0u);

  DecalClipVertex strip[5];
  const DecalClipVertex q[5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}};
  Decal_StripOrder(q, 5, strip);
  // The order takes corners from both ends of the polygon in turn. Read as a strip, 0, 1, 4, 2, 3
  // gives the triangles (0, 1, 4), (1, 4, 2) and (4, 2, 3), which cover the pentagon. Each x holds
  // the corner's old position.
  const float order[5] = {0, 1, 4, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(strip[i].x, order[i]) << i;
}

TEST_F(DecalPlaceTest, TheEffectServicePlacesARequestIntoTheSurface) {
  PhenWriterLevel level;
  AddCorners(&level, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5});
  LoadCollision(level);
  RenderEffectsDecals* fx = RenderEffectsDecals_Get();
  DecalSetInfo info;
  ASSERT_TRUE(fx->Decal_FindSet(10, &info));
  EXPECT_EQ(info.variantCount, 1u);
  EXPECT_FALSE(info.randomRoll);
  EXPECT_FALSE(fx->Decal_FindSet(77, &info));

  DecalRequest r;
  r.set = 10;
  r.position = Vec3{2.0f, 0.0f, -1.0f};
  // A request points into the surface while the projection axis points out of it, so a direction
  // of +y ends up as a vertex normal of -1 in y.
  r.direction = Vec3{0, 1, 0};  // down, into the floor
  EXPECT_TRUE(fx->Decal_Place(r));
  ASSERT_NE(Head(), nullptr);
  EXPECT_EQ(Head()->liveDecals, 1u);
  EXPECT_EQ(Head()->vertices[0].normal[1], -1.0f);
  r.direction = Vec3{0, -1, 0};
  EXPECT_FALSE(fx->Decal_Place(r)) << "a request from below the floor";
  r.set = 77;
  // The direction is valid again, so the unknown set alone causes the refusal.
  r.direction = Vec3{0, 1, 0};
  EXPECT_FALSE(fx->Decal_Place(r));
  // Neither refused request added a decal.
  EXPECT_EQ(Head()->liveDecals, 1u);
}

}  // namespace decal_place_test
