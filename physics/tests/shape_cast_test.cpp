// Shape casts and sphere-set world sweeps over levels made by the "PHEN"
// writer and loaded through the chunk dispatcher, with bodies from the
// physics fixture.
#include <gtest/gtest.h>

#include <vector>

#include "entity/placed/transform_history.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/geometry/box_volume.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/narrow/sphere_set.h"
#include "physics/queries/shape_cast.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// Sweeps boxes, spheres and a capsule through small levels and against bodies, and checks where
// they stop and which normal, surface or body they report. A test fills a PhenWriterLevel, by hand
// or with AddFloor and AddWall, and Load writes it out and dispatches it into the global collision
// world that the fixture installs and frees. Queries then go through Physics_ShapeCast or
// Physics_SweepOnce, while the sphere-set tests call the set directly with an OverlapCache updated
// over the swept region beforehand. Up is -y, and a swept box comes to rest 0.005 short of a world
// surface.
class ShapeCastFixture : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    // The base fixture comes up first and goes down last, so the physics world exists for as long
    // as the collision world installed on top of it.
    PhysicsWorldFixture::SetUp();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    PhysicsWorldFixture::TearDown();
  }
  static void Load(const PhenWriterLevel& level) {
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    // The guard ends the loop after 100 chunks, so a dispatcher that kept returning true could not
    // hang the run.
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    // Several tests expect a shape to pass through; an empty world would satisfy them for the
    // wrong reason.
    ASSERT_GT(WorldCollision_Get()->recordCount, 0u);
  }
  // A 20 x 20 floor quad at y = 0 facing up (-y).
  static void AddFloor(PhenWriterLevel* level, uint16_t flags = 0) {
    // Indices start at the vertices already present, so a floor and a wall can share a level: the
    // floor uses 0 to 3 and the wall 4 to 7.
    const uint32_t base = uint32_t(level->vertices.size());
    level->vertices.push_back({-10, 0, -10});
    level->vertices.push_back({10, 0, -10});
    level->vertices.push_back({10, 0, 10});
    level->vertices.push_back({-10, 0, 10});
    // The corner order sets the facing: (B - A) x (C - A) = (20, 0, 0) x (20, 0, 20) = (0, -400,
    // 0), which is up.
    PhenWriterRecord r{base, base + 1, base + 2, base + 3};
    r.surfaceFlags = flags;
    level->records.push_back(r);
  }
  // A wall quad in the plane x = 5 facing the origin (-x), from y = 0 up.
  static void AddWall(PhenWriterLevel* level, uint16_t flags = 0) {
    const uint32_t base = uint32_t(level->vertices.size());
    level->vertices.push_back({5, 0, -10});
    level->vertices.push_back({5, -10, -10});
    level->vertices.push_back({5, -10, 10});
    level->vertices.push_back({5, 0, 10});
    // Here the product is (0, -10, 0) x (0, -10, 20) = (-200, 0, 0), toward the origin. Reversed
    // corners would turn the wall's back to the casts.
    PhenWriterRecord r{base, base + 1, base + 2, base + 3};
    r.surfaceFlags = flags;
    level->records.push_back(r);
  }
  static ShapeCastQuery BoxQuery(Vec3 start, Vec3 motion, float half, uint16_t flags) {
    ShapeCastQuery q;
    q.start = Vec4_FromVec3(start);
    q.motion = Vec4_FromVec3(motion);
    // The same half size on each axis lets one query serve as a box or, once shapeKind is changed,
    // as a sphere of that radius.
    q.halfExtents = Vec4{half, half, half, 0};
    q.flags = flags;
    return q;
  }
};

TEST_F(ShapeCastFixture, SinglePassStopsShortOfTheFloor) {
  PhenWriterLevel level;
  AddFloor(&level);
  Load(level);
  for (uint32_t kind : {kShapeKindBox, kShapeKindSphere}) {
    ShapeCastQuery q = BoxQuery({0, -3, 0}, {0, 5, 0}, 0.5f, kShapeCastSinglePass | kShapeCastWorld);
    q.shapeKind = kind;
    ShapeCastResult r;
    Physics_ShapeCast(&r, q);
    // The floor at 0, less the half size 0.5 and the gap 0.005. From -3 that is a move of 2.495.
    EXPECT_NEAR(r.position.y, -0.505f, 1e-4f) << kind;
    EXPECT_NEAR(r.moved.y, 2.495f, 1e-4f);
    EXPECT_NEAR(r.normal.y, -1.0f, 1e-5f);
    // A hit on the world names no body, so the id stays -1.
    EXPECT_EQ(r.bodyId, -1);
  }
  // A capsule 2 tall of radius 0.3 stops with its lowest sphere.
  ShapeCastQuery q = BoxQuery({0, -3, 0}, {0, 5, 0}, 0.3f, kShapeCastSinglePass | kShapeCastWorld);
  // The half height, ends included: the lowest sphere's centre is 0.7 below the middle and its
  // radius adds 0.3, so the middle rests at -1 - 0.005.
  q.halfExtents.y = 1.0f;
  q.shapeKind = kShapeKindCapsule;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  EXPECT_NEAR(r.position.y, -1.005f, 1e-4f);
}

TEST_F(ShapeCastFixture, ZeroMotionAndTinyMotionStayPut) {
  PhenWriterLevel level;
  AddFloor(&level);
  Load(level);
  ShapeCastResult r;
  // The motion is only about 0.0007 long and counts as none. The start comes back unchanged, hence
  // the exact comparisons, and the normal, body and flags show no contact.
  Physics_ShapeCast(&r, BoxQuery({1, -3, 2}, {0.0005f, 0.0005f, 0}, 0.5f, kShapeCastWorld | kShapeCastStatic));
  EXPECT_EQ(r.position.x, 1.0f);
  EXPECT_EQ(r.position.y, -3.0f);
  EXPECT_EQ(r.normal.x, 0.0f);
  EXPECT_EQ(r.normal.y, 0.0f);
  EXPECT_EQ(r.bodyId, -1);
  EXPECT_EQ(r.surfaceFlags, 0u);
}

TEST_F(ShapeCastFixture, VerticalStopsOnMarkedFloorAndDiagonalSlides) {
  PhenWriterLevel level;
  AddFloor(&level, kSurfaceStopsVerticalCast);
  Load(level);
  ShapeCastResult r;
  Physics_ShapeCast(&r, BoxQuery({0, -3, 0}, {0, 5, 0}, 0.5f, kShapeCastWorld));
  EXPECT_NEAR(r.position.y, -0.505f, 1e-4f);
  EXPECT_EQ(r.surfaceFlags, kSurfaceStopsVerticalCast);
  // Diagonally the rest of the motion slides along the floor.
  Physics_ShapeCast(&r, BoxQuery({0, -3, 0}, {4, 5, 0}, 0.5f, kShapeCastWorld));
  // The box meets the floor halfway through the motion, near x = 2. An x beyond 3 can only come
  // from the sliding that follows.
  EXPECT_GT(r.position.x, 3.0f);
  EXPECT_NEAR(r.position.y, -0.5f, 0.05f);
  EXPECT_NEAR(r.normal.y, -1.0f, 1e-4f);
}

TEST_F(ShapeCastFixture, EmbeddedStartReturnsTheTriangleNormal) {
  PhenWriterLevel level;
  AddFloor(&level, 0x20);
  Load(level);
  for (uint32_t kind : {kShapeKindBox, kShapeKindSphere}) {
    // 0.2 units into the floor, moving along it and into it.
    // A box ends the cast at once; a sphere's pass moves nothing (its
    // later passes slide, so it is asked for one pass).
    const bool box = kind == kShapeKindBox;
    // The box's lower face is at -0.3 + 0.5 = 0.2, below the floor at 0.
    ShapeCastQuery q = BoxQuery({0, -0.3f, 0}, box ? Vec3{3, 1, 0} : Vec3{0, 1, 0}, 0.5f,
                                box ? kShapeCastWorld : kShapeCastWorld | kShapeCastSinglePass);
    q.shapeKind = kind;
    ShapeCastResult r;
    Physics_ShapeCast(&r, q);
    EXPECT_EQ(r.moved.x, 0.0f) << kind;
    EXPECT_EQ(r.position.x, 0.0f);
    EXPECT_NEAR(r.normal.y, -1.0f, 1e-5f);
  }
  ShapeCastResult r;
  // Moving purely along the floor still counts as embedded, and the flags of the triangle it sits
  // in are reported.
  Physics_ShapeCast(&r, BoxQuery({0, -0.3f, 0}, {3, 0, 0}, 0.5f, kShapeCastWorld));
  EXPECT_EQ(r.surfaceFlags, 0x20u);
}

TEST_F(ShapeCastFixture, ExcludedSurfacesAreInvisibleUnlessKept) {
  PhenWriterLevel level;
  AddFloor(&level, 0x4);
  Load(level);
  ShapeCastResult r;
  Physics_ShapeCast(&r, BoxQuery({0, -3, 0}, {0, 5, 0}, 0.5f, kShapeCastSinglePass | kShapeCastWorld));
  EXPECT_NEAR(r.position.y, 2.0f, 1e-5f);  // 0x4 is added to the mask
  // The same cast with only the keep flag added: the mask is used as the query gives it, and the
  // floor is solid again.
  Physics_ShapeCast(&r, BoxQuery({0, -3, 0}, {0, 5, 0}, 0.5f,
                                 kShapeCastSinglePass | kShapeCastWorld | kShapeCastKeepExcludeMask));
  EXPECT_NEAR(r.position.y, -0.505f, 1e-4f);
}

TEST_F(ShapeCastFixture, BoxAndSphereAgainstBodies) {
  // Centre 5 and half size 1 put the near face at x = 4. A box of half size 0.5 touches it at 3.5
  // and stops at 3.495.
  PhysicsHandle* h = MakeBody(kPhysicsBodyStatic, {5, -5, 0}, {1, 1, 1});
  ASSERT_TRUE(h && h->body);
  const int32_t id = h->body->id;
  ShapeCastResult r;
  ShapeCastQuery q = BoxQuery({0, -5, 0}, {10, 0, 0}, 0.5f, kShapeCastSinglePass | kShapeCastStatic);
  Physics_ShapeCast(&r, q);
  EXPECT_NEAR(r.position.x, 3.495f, 1e-4f);
  EXPECT_EQ(r.bodyId, id);
  EXPECT_NEAR(r.normal.x, -1.0f, 1e-5f);
  // With its only obstacle ignored, the cast runs its full length of 10. No level is loaded here,
  // so nothing else can stop it.
  q.ignoreBodyB = id;
  Physics_ShapeCast(&r, q);
  EXPECT_NEAR(r.position.x, 10.0f, 1e-5f);
  EXPECT_EQ(r.bodyId, -1);
  // Back to no ignored body, so that the next miss is due to the categories alone.
  q.ignoreBodyB = -1;
  q.categories = 0;  // no category the body collides with
  Physics_ShapeCast(&r, q);
  EXPECT_NEAR(r.position.x, 10.0f, 1e-5f);

  // A sphere by bisection: contact near x = 3.5 of 10.
  ShapeCastQuery s = BoxQuery({0, -5, 0}, {10, 0, 0}, 0.5f, kShapeCastSinglePass | kShapeCastStatic);
  s.shapeKind = kShapeKindSphere;
  Physics_ShapeCast(&r, s);
  EXPECT_NEAR(r.position.x, 3.5f, 0.1f);
  // Bisection may stop a little early, which the 0.1 above allows, but it must not end inside the
  // body.
  EXPECT_LE(r.position.x, 3.5f);
  EXPECT_EQ(r.bodyId, id);
  // Touching the body at the start: no movement in that pass.
  s.start = Vec4{3.6f, -5, 0, 0};
  Physics_ShapeCast(&r, s);
  // At x = 3.6 the sphere reaches 4.1, past the face at 4, so it starts in overlap.
  EXPECT_EQ(r.moved.x, 0.0f);
  EXPECT_EQ(r.bodyId, id);
}

TEST_F(ShapeCastFixture, SweepOnceUsesTheGivenCacheAndSkipsWalls) {
  PhenWriterLevel level;
  AddFloor(&level);
  AddWall(&level);
  Load(level);
  OverlapCache cache;
  // Covers both sweeps below, down to y = 2 and out to x = 8, so that neither leaves the cached
  // region.
  OverlapCache_Update(&cache, Aabb{-12, 12, -12, 2, -12, 12}, 0.0f);
  SweepResult r;
  ShapeCastQuery q = BoxQuery({0, -3, 0}, {0, 5, 0}, 0.5f, kShapeCastWorld);
  // The query holds just a pointer, so the cache has to stay alive and filled until the last
  // sweep.
  q.cache = &cache;
  Physics_SweepOnce(&r, q);
  EXPECT_NEAR(r.distance, 2.495f, 1e-4f);
  EXPECT_NEAR(r.position.y, -0.505f, 1e-4f);
  EXPECT_NEAR(r.normal.y, -1.0f, 1e-5f);
  // The wall is parallel to gravity: the box form leaves it out.
  q.start = Vec4{0, -3, 0, 0};
  q.motion = Vec4{8, 0, 0, 0};
  Physics_SweepOnce(&r, q);
  EXPECT_NEAR(r.distance, 8.0f, 1e-5f);
  // The sphere form does not.
  q.shapeKind = kShapeKindSphere;
  Physics_SweepOnce(&r, q);
  // The wall at 5, less the radius 0.5 and the gap 0.005.
  EXPECT_NEAR(r.distance, 4.495f, 1e-4f);
  EXPECT_NEAR(r.normal.x, -1.0f, 1e-5f);
  OverlapCache_Clear(&cache);
}

// A single triangle whose edge C-A (x = -10) is marked or not.
void ShapeCastTest_EdgeLevel(PhenWriterLevel* level, uint8_t features) {
  level->vertices = {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}};
  // Three indices make the record a single triangle; the first two tests of this file's floors use
  // four.
  PhenWriterRecord r{0, 1, 2};
  r.features = features;
  level->records.push_back(r);
}

TEST_F(ShapeCastFixture, SphereEdgeNormalsOnlyFromMarkedEdges) {
  // Both list entries must have the same type for the loop to deduce it, hence the cast on 0.
  for (uint8_t features : {uint8_t(0), kFeatureEdgeCD}) {
    // Takes out the previous round's triangle, so that only the one with the current edge marking
    // is loaded.
    WorldCollision_Free();
    PhenWriterLevel level;
    ShapeCastTest_EdgeLevel(&level, features);
    Load(level);
    OverlapCache cache;
    OverlapCache_Update(&cache, Aabb{-11, -9, -3, 1, -1, 1}, 0.0f);
    SphereSet set;
    const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // The centre is 0.3 outside the edge at x = -10. With radius 0.5 the sphere touches when its
    // centre is sqrt(0.25 - 0.09) = 0.4 above it, so it travels from y = -2 to -0.4, or 1.6.
    SphereSet_FromShape(&set, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{-10.3f, -2, 0, 0}, rows, false);
    Vec4 n{};
    // Preset to a wrong id, so the 0 expected below must have been written by the sweep.
    uint32_t tri = 99;
    uint8_t edge = 0;
    const float d = SphereSet_SweepWorld(set, Vec4{0, 1, 0, 0}, 4.0f, &cache, &n, &tri, &edge);
    EXPECT_NEAR(d, 1.6f - 0.005f, 1e-4f);  // the edge reached 0.3 off centre
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(tri, 0u);
    if (features) {
      // The direction from the edge to the sphere's centre: (-0.3, -0.4) / 0.5.
      EXPECT_NEAR(n.x, -0.6f, 1e-4f);
      EXPECT_NEAR(n.y, -0.8f, 1e-4f);
    } else {
      EXPECT_EQ(n.x, 0.0f);  // an interior edge keeps the face normal
      EXPECT_NEAR(n.y, -1.0f, 1e-6f);
    }
    WorldContactRecord records[kWorldContactMaxRecords];
    uint32_t count = 0;
    // The contact form has to agree with the sweep on the distance, and it flags the edge in its
    // record.
    EXPECT_NEAR(SphereSet_ContactsWorld(set, Vec4{0, 1, 0, 0}, 4.0f, &cache, records, &count), 1.595f, 1e-4f);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].edgeContact, 1);
    OverlapCache_Clear(&cache);
  }
}

TEST_F(ShapeCastFixture, SphereHalfInsideTheTriangleReturnsZero) {
  PhenWriterLevel level;
  AddFloor(&level);
  Load(level);
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{-2, 2, -2, 2, -2, 2}, 0.0f);
  const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  SphereSet set;
  // The centre is 0.25 above the floor with radius 0.5, so the sphere already reaches 0.25 below
  // it.
  SphereSet_FromShape(&set, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, -0.25f, 0, 0}, rows, false);
  Vec4 n{};
  uint32_t tri = 99;
  uint8_t edge = 0;
  EXPECT_EQ(SphereSet_SweepWorld(set, Vec4{0, 1, 0, 0}, 3.0f, &cache, &n, &tri, &edge), 0.0f);
  EXPECT_NEAR(n.y, -1.0f, 1e-6f);
  WorldContactRecord records[kWorldContactMaxRecords];
  uint32_t count = 0;
  EXPECT_EQ(SphereSet_ContactsWorld(set, Vec4{0, 1, 0, 0}, 3.0f, &cache, records, &count), 0.0f);
  // No travel is left, yet the contact is still listed, so a caller learns what it is touching.
  EXPECT_EQ(count, 1u);
  // Moving away from the face: the floor is skipped.
  SphereSet_FromShape(&set, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, -1, 0, 0}, rows, false);
  // The full length comes back, exactly.
  EXPECT_EQ(SphereSet_SweepWorld(set, Vec4{0, -1, 0, 0}, 3.0f, &cache, &n, &tri, &edge), 3.0f);
  OverlapCache_Clear(&cache);
}

// The clock hook is a plain function pointer that can carry no state, so the time lives in a
// global that the test sets.
TransformHistoryClock g_shapeCastTestClock{0.0f, 1.0f, false};
TransformHistoryClock ShapeCastTest_Clock() { return g_shapeCastTestClock; }

TEST_F(ShapeCastFixture, ExtrapolatedHistoryStopsAtAWall) {
  PhenWriterLevel level;
  AddWall(&level);
  Load(level);
  TransformHistory_SetClock(&ShapeCastTest_Clock);
  ShapeCast_InstallTransformSweep();
  TransformHistory h;
  ASSERT_TRUE(TransformHistory_Construct(&h));
  BoxVolume box;
  BoxVolume_Construct(&box, Aabb{-0.5f, 0.5f, -1.5f, -0.5f, -0.5f, 0.5f});
  // The history is given the address of a local, so the box must last until the history is freed.
  h.bounds = &box;
  TransformHistory_AddSample(&h, Vec3{3.0f, 0, 0}, Quat_Identity(), 1.0f, nullptr);
  // 1.2 units in 0.2 s is a speed of 6 per second; the 4.8 named below is this sample plus 0.1 s
  // of it.
  TransformHistory_AddSample(&h, Vec3{4.2f, 0, 0}, Quat_Identity(), 1.2f, nullptr);
  g_shapeCastTestClock.gameTime = 1.45f;
  Vec3 p, v;
  TransformHistory_SamplePosition(&h, &p, &v);
  // Unstopped it would reach 4.8; the box's face stops 0.005 short of x = 5.
  EXPECT_NEAR(p.x, 4.495f, 1e-4f);
  TransformHistory_Free(&h);
  // Both hooks are global. Left in place, they would act on histories in later tests.
  TransformHistory_SetSweep(nullptr);
  TransformHistory_SetClock(nullptr);
}

TEST_F(ShapeCastFixture, ContactsOnAMarkedRidgeListBothTriangles) {
  // Two slopes meeting at a convex ridge along z at x = 0, y = -1; each
  // record marks the ridge (its edge A-B), in opposite order.
  PhenWriterLevel level;
  level.vertices = {{0, -1, -5}, {0, -1, 5}, {-5, 0, -5}, {5, 0, 5}};
  // Corner orders 0, 1, 2 and 1, 0, 3 run the ridge in opposite directions, which turns both
  // slopes upward: normals along (-10, -50, 0) and (10, -50, 0).
  PhenWriterRecord left{0, 1, 2};
  left.features = kFeatureEdgeAB;
  // Each slope has its own flag bit, so the combined 0x300 below shows that both triangles were
  // recorded.
  left.surfaceFlags = 0x100;
  PhenWriterRecord right{1, 0, 3};
  right.features = kFeatureEdgeAB;
  right.surfaceFlags = 0x200;
  level.records = {left, right};
  Load(level);
  OverlapCache cache;
  OverlapCache_Update(&cache, Aabb{-1, 1, -5, 0, -1, 1}, 0.0f);
  const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  SphereSet set;
  // Straight above the ridge: 3 units down to y = -1, less the radius 0.5 and the gap 0.005, gives
  // 2.495.
  SphereSet_FromShape(&set, Vec4{0.5f, 0.5f, 0.5f, 0}, Vec4{0, -4, 0, 0}, rows, false);
  WorldContactRecord records[kWorldContactMaxRecords];
  uint32_t count = 0;
  EXPECT_NEAR(SphereSet_ContactsWorld(set, Vec4{0, 1, 0, 0}, 5.0f, &cache, records, &count), 2.495f, 1e-4f);
  ASSERT_EQ(count, 2u);
  EXPECT_NE(records[0].triangleId, records[1].triangleId);
  EXPECT_EQ(records[0].surfaceFlags | records[1].surfaceFlags, 0x300);
  EXPECT_EQ(records[1].edgeContact, 1);
  for (uint32_t i = 0; i < count; ++i) EXPECT_NEAR(records[i].normal.y, -1.0f, 1e-4f);  // radial off the ridge
  OverlapCache_Clear(&cache);
}
