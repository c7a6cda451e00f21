// Static decal meshes without a device: the per-material ring and the
// 500-node pool, index compaction and eviction, the vertices a polygon
// writes, expiry, the fade and the "DecalConstants" values.
#include <cmath>

#include "render/effects/tests/decal_fixture.h"

namespace decal_mesh_test {
using namespace decal_fixture;

// These tests skip collision: MeshOf gives the mesh of one material and Add feeds it a regular
// polygon, so the expected vertex and index counts follow from the corner count alone.
class DecalMeshTest : public DecalTest {
 protected:
  // A mesh for material i + 1 (the variants of set 10 + i).
  DecalMesh* MeshOf(uint32_t i) {
    // The set id leads to a variant, and the variant carries the material index that the list is
    // searched for. The set 10 + i has to be loaded first, because v is dereferenced unchecked.
    // Looking before creating makes repeated calls return the same mesh.
    DecalRequest r;
    r.set = 10 + i;
    const DecalVariant* v = nullptr;
    Decal_PickDefinition(&v, r);
    DecalRenderer* renderer = DecalRenderer_Get();
    for (DecalMesh* m = renderer->head; m; m = m->next)
      if (m->materialIndex == uint32_t(v->materialIndex)) return m;
    // The old head goes in as the rest of the list, so meshes made earlier stay reachable for the
    // loop above.
    renderer->head = DecalMesh_Create(v, renderer->head);
    return renderer->head;
  }
  static void Add(DecalMesh* m, uint32_t k, float x = 0.0f) {
    DecalClipVertex poly[16];
    for (uint32_t i = 0; i < k; ++i) {
      // Corners lie evenly on a unit circle in the plane y = 0, and u, v map that circle onto
      // 0..1: angle 0 gives x + 1, u = 1, v = 0.5. k may be at most 16, the size of poly.
      const float a = 6.2831853f * float(i) / float(k);
      poly[i] = DecalClipVertex{x + std::cos(a), 0.0f, std::sin(a), 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)};
    }
    DecalAmbient ambient{};
    // Each coefficient equals its own index, so a test can read from a vertex where the
    // coefficient came from.
    for (int i = 0; i < 12; ++i) ambient.v[i] = float(i);
    DecalMesh_AddPolygon(m, poly, k, &ambient);
  }
};

TEST_F(DecalMeshTest, TheMaterialRingAndTheNodePoolPushOutTheOldest) {
  LoadDecals({Material(1, 64), Material(2, 500)}, {Set(10, 1), Set(11, 2)});
  DecalMesh* a = MeshOf(0);
  ASSERT_EQ(a->capacity, 64u);
  // The clock moves after each decal, so all 64 spawn times differ and the later comparison can
  // tell the first from the second.
  for (int i = 0; i < 64; ++i) {
    Add(a, 4);
    AdvanceGameTime(0.2f);
  }
  const float firstSpawn = a->ring[0].spawnTime;
  // The ring has 64 slots, so this one takes slot 0 and the oldest becomes slot 1.
  Add(a, 4);
  EXPECT_EQ(a->liveDecals, 64u) << "the 65th decal of a material removes the first";
  EXPECT_EQ(a->oldest, 1u);
  EXPECT_GT(a->ring[a->oldest].spawnTime, firstSpawn);
  EXPECT_EQ(DecalNodes_LiveCount(), 64u);

  DecalMesh* b = MeshOf(1);
  // 64 + 436 = 500 fills the pool exactly. The second material holds 500 by itself, so its own
  // ring evicts nothing here or in the next Add.
  for (int i = 0; i < 436; ++i) Add(b, 3);
  EXPECT_EQ(DecalNodes_LiveCount(), 500u);
  Add(b, 3);
  EXPECT_EQ(DecalNodes_LiveCount(), 500u) << "the 501st static decal evicts the globally oldest";
  EXPECT_EQ(a->liveDecals, 63u) << "which belonged to the other material";
  EXPECT_EQ(b->liveDecals, 437u);
}

TEST_F(DecalMeshTest, APolygonWritesItsVerticesAndStripTriangles) {
  LoadDecals({Material(1)}, {Set(10)});
  DecalMesh* m = MeshOf(0);
  // The normal is shared state, not an argument of AddPolygon, so it must be set before Add.
  Decal_SetCurrentNormal(Vec3{0, -1, 0});
  Add(m, 5);
  EXPECT_EQ(m->verticesInUse, 5u);
  EXPECT_EQ(m->liveTriangles, 3u);
  EXPECT_EQ(m->ring[0].indexCount, 9) << "3k - 6 indices";
  // Triangle i takes the vertices i, i + 1, i + 2, so 5 vertices give 3 triangles.
  const uint16_t expected[9] = {0, 1, 2, 1, 2, 3, 2, 3, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m->indices[i], expected[i]) << i;
  const DecalVertex& v = m->vertices[3];
  EXPECT_EQ(v.normal[1], -1.0f) << "every vertex takes the current decal normal";
  EXPECT_EQ(v.texcoord[3], 1.0f);
  EXPECT_EQ(v.texcoord[2], GameClock_Time());
  // Each colour group is rotated by one: coefficients 1, 2, 3, then 0.
  EXPECT_EQ(v.ambient[0][0], 1.0f);
  // Group 0 goes in as 0, 1, 2, 3 and is stored as 1, 2, 3, 0; group 2 goes in as 8..11 and is
  // stored as 9, 10, 11, 8.
  EXPECT_EQ(v.ambient[0][3], 0.0f);
  EXPECT_EQ(v.ambient[2][0], 9.0f);
  EXPECT_EQ(v.ambient[2][3], 8.0f);
  EXPECT_EQ(m->vertexCursor, 5u);
  EXPECT_EQ(m->dirty, 1u);
  Add(m, 3);
  EXPECT_EQ(m->ring[1].firstIndex, 9u);
  // Indices count from the start of the mesh's vertices, so the second polygon begins at 5, where
  // the cursor stood.
  EXPECT_EQ(m->indices[9], 5u);
}

TEST_F(DecalMeshTest, ReserveCompactsIndicesThenEvictsUntilTheDecalFits) {
  LoadDecals({Material(1, 3)}, {Set(10)});
  DecalMesh* m = MeshOf(0);
  ASSERT_EQ(m->vertexCapacity, 24u);
  ASSERT_EQ(m->indexCapacity, 66u);
  for (int i = 0; i < 3; ++i) Add(m, 8);
  // Eight corners take 3 x 8 - 6 = 18 indices, so the third decal fills 36..53 and leaves only 12
  // of the 66 behind it.
  EXPECT_EQ(m->ring[2].firstIndex, 36u);
  // The fourth replaces the first; its 18 indices no longer fit behind the
  // third, so the live ones move to the front.
  Add(m, 8);
  EXPECT_EQ(m->liveDecals, 3u);
  EXPECT_EQ(m->ring[m->oldest].firstIndex, 0u);
  EXPECT_EQ(m->ring[(m->oldest + 2) % 3].firstIndex, 36u);
  // Only indices move: the second decal's vertices stay at 8..15, so its index values are
  // unchanged.
  EXPECT_EQ(m->indices[0], 8u) << "the second decal's first triangle, moved";
  // Thirteen vertices need room for 13 of the 24: two older decals go.
  Add(m, 13);
  // All 24 vertices were taken. One eviction frees 8, too few for 13; a second makes it 16. What
  // remains is 8 + 13 = 21.
  EXPECT_EQ(m->liveDecals, 2u);
  EXPECT_EQ(m->verticesInUse, 21u);
  EXPECT_EQ(m->liveTriangles, 6u + 11u);
}

TEST_F(DecalMeshTest, ExpiryAfterLifetimeAndFadeOut) {
  DecalWriterType timed = Material(1);
  timed.fadeIn = 0.001f;
  timed.fadeOut = 5.0f;
  timed.lifetime = 30.0f;
  DecalWriterType endless = Material(2);
  endless.hasLifetime = 0;
  endless.fadeOut = 2.0f;
  LoadDecals({timed, endless}, {Set(10, 1), Set(11, 2)});
  DecalMesh* a = MeshOf(0);
  DecalMesh* b = MeshOf(1);
  Add(a, 3);
  Add(b, 3);
  // The clock does not advance between the two Adds, so s is the spawn time of both decals.
  const float s = a->ring[0].spawnTime;
  DecalMesh_Expire(a, s + 34.9f);
  EXPECT_EQ(a->liveDecals, 1u) << "shown 30 s and faded over 5";
  DecalMesh_Expire(a, s + 35.1f);
  EXPECT_EQ(a->liveDecals, 0u);
  EXPECT_EQ(DecalNodes_LiveCount(), 1u) << "its node went back";
  DecalMesh_Expire(b, s + 10001.9f);
  EXPECT_EQ(b->liveDecals, 1u) << "no lifetime counts as 10000 s";
  DecalMesh_Expire(b, s + 10002.1f);
  EXPECT_EQ(b->liveDecals, 0u);

  struct Case {
    float age, alpha;
  } cases[] = {{0.0005f, 0.5f}, {15.0f, 1.0f}, {32.5f, 0.5f}, {36.0f, 0.0f}, {-1.0f, 0.0f}};
  // With a spawn time of 0: 0.0005 is halfway through the fade-in, 32.5 is 2.5 s into the 5 s
  // fade-out that starts at 30, 36 is past the end at 35, and -1 lies before the spawn.
  for (const Case& c : cases) EXPECT_NEAR(Decal_FadeAlpha(c.age, 0.0f, 0.001f, 5.0f, 30.0f), c.alpha, 1e-3f) << c.age;
}

TEST_F(DecalMeshTest, DecalConstantsCarryFadeValuesAndWobble) {
  DecalMaterial m{0, 1, 0.5f, 5.0f, -1.0f, 0.0f, 0.0f, 0.3f, 0.4f};
  float c[8];
  DecalConstants_Fill(m, 12.0f, c);
  // The lifetime of -1 comes out as 10000. A zero frequency gives 0 in both wobble values,
  // although cos(0) x 0.4 would be 0.4.
  const float still[8] = {12.0f, 0.5f, 5.0f, 10000.0f, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], still[i]) << "no frequencies, no scroll: " << i;
  m.wobbleFrequencyV = 2.0f;
  m.lifetime = 8.0f;
  DecalConstants_Fill(m, 12.0f, c);
  EXPECT_EQ(c[3], 8.0f);
  EXPECT_FLOAT_EQ(c[4], 0.0f) << "sin(0 x now) x amplitude";
  EXPECT_FLOAT_EQ(c[5], std::cos(24.0f) * 0.4f);
}

TEST_F(DecalMeshTest, TangentFrameFollowsTheAtlasAxes) {
  // u grows along +x, atlas v (flipped) along +z.
  const DecalClipVertex a{0, 0, 0, 0.0f, 1.0f}, b{2, 0, 0, 1.0f, 1.0f}, c{0, 0, 2, 0.0f, 0.0f};
  Vec3 t, bn;
  // From a to b only u changes and x grows; from a to c only v changes, falling from 1 to 0 while
  // z grows, hence the flipped sign.
  Decal_TangentFrame(a, b, c, &t, &bn);
  EXPECT_NEAR(t.x, 1.0f, 1e-6f);
  EXPECT_NEAR(bn.z, 1.0f, 1e-6f);
  // Degenerate coordinates fall back to the first edge.
  const DecalClipVertex d{0, 0, 0, 0.5f, 0.5f}, e{0, 3, 0, 0.5f, 0.5f}, f{0, 0, 1, 0.5f, 0.5f};
  // All three corners share one texture coordinate, so no direction can be solved for; the edge d
  // to e along +y supplies the tangent.
  Decal_TangentFrame(d, e, f, &t, &bn);
  EXPECT_NEAR(t.y, 1.0f, 1e-6f);
  EXPECT_NEAR(bn.y, -1.0f, 1e-6f);
}

TEST_F(DecalMeshTest, DataCapacitiesStayWithinSixteenBitIndices) {
  LoadDecals({Material(1, 0), Material(2, 1 << 20)}, {Set(10, 1), Set(11, 2)});
  // A capacity of 0 is raised to 1, which leaves room for 8 vertices, the limit that cuts the 13
  // corners below.
  EXPECT_EQ(MeshOf(0)->capacity, 1u);
  EXPECT_EQ(MeshOf(1)->capacity, kDecalMaxCapacity);
  Add(MeshOf(0), 13);
  EXPECT_EQ(MeshOf(0)->verticesInUse, 8u) << "a polygon is cut to the mesh's vertex capacity";
}

}  // namespace decal_mesh_test
