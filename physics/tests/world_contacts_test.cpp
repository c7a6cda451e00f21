// World contacts of a body on "PHEN" levels made by the writer: sphere faces
// with touch points and one impact per frame, sphere edges without them,
// hull corners swept through a thin triangle, corners that do not face it,
// manifolds only with option 0x1, and the keyframed push-out passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/bodies/touch_pools.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/contacts/impact_events.h"
#include "physics/contacts/world_contacts.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// Runs sphere and hull bodies against small triangle levels and checks the manifolds, touch
// points, impact events and flags that come out. A level is serialised to bytes and read back
// through the chunk dispatcher, so the tests use the loading path rather than filling the
// collision data by hand. The contact tests then go in a fixed order: load a level, make a body,
// gather its candidates, find the contacts. Gathering comes after loading because the overlap
// cache is filled from the body's box at that moment. The push-out test needs no level, since it
// stores its manifold directly.
class WorldContactsFixture : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    ImpactEvents_FreePool();
  }
  void TearDown() override {
    ImpactEvents_FreePool();
    PhysicsWorldFixture::TearDown();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
  static void Load(const PhenWriterLevel& level) {
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Stops at the hundredth successful dispatch, so a stream that keeps yielding chunks cannot
    // hang the test.
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    // A fatal assertion only leaves this helper; the calling test still runs its remaining lines.
    ASSERT_GT(WorldCollision_Get()->recordCount, 0u);
  }
  // One large triangle in the plane y = 0 facing up (-y), over x > z.
  static void LoadFloorTriangle() {
    PhenWriterLevel level;
    // The tests place bodies at x = 5, z = -5, which is 5 units from the two straight sides and
    // about 7 from the diagonal, so a half size of 0.5 meets the face only.
    level.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}};
    level.records.push_back(PhenWriterRecord{0, 1, 2});
    Load(level);
  }
  PhysicsBody* Body(int32_t kind, Vec3 at, Vec3 half) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, at, half);
    PhysicsBody* b = h->body;
    b->shapeKind = kind;
    b->flags &= ~kBodyAsleep;
    // Equal centres mean no movement in the step; a test that wants a sweep sets previousCentre
    // afterwards.
    b->centre = b->previousCentre = Vec4{at.x, at.y, at.z, 0};
    return b;
  }
  // The candidate lists the body's bounds refresh would gather.
  static void Gather(PhysicsBody* b, const Aabb& box) {
    b->box = box;
    OverlapCache_Update(&b->overlapCache, box, 0.1f);
  }
  static uint32_t ManifoldPoints(const PhysicsBody* b) {
    uint32_t n = 0;
    // Sums over the whole list, so the expected counts do not depend on how points are grouped
    // into manifolds.
    for (const ContactManifold* m = b->manifolds; m; m = m->next) n += m->pointCount;
    return n;
  }
  static uint32_t TouchPointCount(const PhysicsBody* b) {
    uint32_t n = 0;
    for (const TouchPoint* t = b->touchPoints; t; t = t->next) ++n;
    return n;
  }
};

TEST_F(WorldContactsFixture, SphereOnAFaceGetsItsDepthATouchPointAndOneImpactPerFrame) {
  LoadFloorTriangle();
  PhysicsBody* s = Body(1, {5, -0.3f, -5}, {0.5f, 0.5f, 0.5f});
  s->flags |= 0x10000 | 0x40000;
  Gather(s, PhysicsTest_Box({4.5f, -0.8f, -5.5f}, {5.5f, 0.2f, -4.5f}));
  PhysicsBody_FindWorldContacts(s);
  ASSERT_NE(s->manifolds, nullptr);
  EXPECT_EQ(ManifoldPoints(s), 1u);
  const ContactManifold* m = s->manifolds;
  EXPECT_NEAR(m->direction.y, -1.0f, 1e-6f);
  // Depth is the extent minus the centre's projection on the direction. The centre is 0.3 above
  // the plane and the radius is 0.5, which leaves 0.2.
  EXPECT_NEAR(m->extent - (s->centre.x * m->direction.x + s->centre.y * m->direction.y + s->centre.z * m->direction.z),
              0.2f, 1e-6f);
  // The point lies on the triangle's plane, not at the sphere's lowest point, y = 0.2.
  EXPECT_NEAR(m->points[0].y, 0.0f, 1e-6f);
  ASSERT_EQ(TouchPointCount(s), 1u);
  EXPECT_EQ(s->touchPoints->triangleKey, 0u);
  EXPECT_TRUE(s->flags & kBodySupported) << "the face opposes gravity";
  // Another step of the same frame: no second impact event or touch point.
  ContactManifold_FreeList(&s->manifolds);
  PhysicsBody_FindWorldContacts(s);
  // Only the manifolds were freed, so a touch point added again would make this 2.
  EXPECT_EQ(TouchPointCount(s), 1u);
  ASSERT_EQ(ImpactEvents_Count(), 1u);
  const ImpactEvent* e = ImpactEvents_Head();
  EXPECT_EQ(e->firstBodyId, s->id);
  EXPECT_EQ(e->secondBodyId, 0);
  EXPECT_EQ(e->secondOwner, 0u);
  EXPECT_EQ(e->extra, 0);
}

TEST_F(WorldContactsFixture, SphereOnAnEdgeOnlyHasNoTouchPointOrImpact) {
  PhenWriterLevel level;
  level.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  level.records.push_back(PhenWriterRecord{0, 1, 2, 0xFFFFFu, 0, 0, 0x01});  // edge A-B is convex
  Load(level);
  // The centre is at z = -0.3, outside the triangle, so the nearest feature is edge A-B at
  // distance sqrt(0.04 + 0.09), about 0.361, and the depth is about 0.139.
  PhysicsBody* s = Body(1, {0.5f, -0.2f, -0.3f}, {0.5f, 0.5f, 0.5f});
  s->flags |= 0x10000 | 0x40000;
  Gather(s, PhysicsTest_Box({0, -0.7f, -0.8f}, {1, 0.3f, 0.2f}));
  ASSERT_NE(s->overlapCache.edges, nullptr);
  PhysicsBody_FindWorldContacts(s);
  ASSERT_EQ(ManifoldPoints(s), 1u);
  const ContactManifold* m = s->manifolds;
  const float len = std::sqrt(0.2f * 0.2f + 0.3f * 0.3f);
  EXPECT_NEAR(m->direction.z, -0.3f / len, 1e-5f);
  EXPECT_NEAR(m->points[0].x, 0.5f, 1e-6f);
  // The x term is left out because the edge runs along x and the direction has no x part.
  EXPECT_NEAR(m->extent - (s->centre.y * m->direction.y + s->centre.z * m->direction.z), 0.5f - len, 1e-5f);
  EXPECT_EQ(TouchPointCount(s), 0u);
  EXPECT_EQ(ImpactEvents_Count(), 0u);
  EXPECT_TRUE(s->flags & kBodyTouched);
}

TEST_F(WorldContactsFixture, HullCornerSweptThroughAThinTriangle) {
  LoadFloorTriangle();
  // The bottom corners went from 0.2 above the floor to 0.1 below it in one
  // step; the centre stays above.
  PhysicsBody* b = Body(0, {5, -0.4f, -5}, {0.5f, 0.5f, 0.5f});
  b->previousCentre = Vec4{5, -0.7f, -5, 0};
  const BoxHull* hull = b->shape->hull;
  ASSERT_NE(b->sweptVertices, nullptr);
  // The swept vertices hold the corners at the previous centre in world space; the body is not
  // rotated, so adding the centre is enough.
  for (uint32_t i = 0; i < hull->vertexCount; ++i) {
    const Vec4 v = hull->vertices[i];
    b->sweptVertices[i] = Vec4{5 + v.x, -0.7f + v.y, -5 + v.z, 0};
  }
  // The box spans both positions: y from -0.7 - 0.5 = -1.2 to -0.4 + 0.5 = 0.1.
  Gather(b, PhysicsTest_Box({4.5f, -1.2f, -5.5f}, {5.5f, 0.1f, -4.5f}));
  PhysicsBody_FindWorldContacts(b);
  EXPECT_EQ(ManifoldPoints(b), 4u) << "the four bottom corners";
  for (const ContactManifold* m = b->manifolds; m; m = m->next) {
    EXPECT_NEAR(m->direction.y, -1.0f, 1e-6f);
    for (uint32_t i = 0; i < m->pointCount; ++i) EXPECT_NEAR(m->points[i].y, 0.1f, 1e-6f) << "at the corner";
    // With direction (0, -1, 0) the centre's projection is -centre.y, so this sum is the depth:
    // 0.5 - 0.4 = 0.1.
    EXPECT_NEAR(m->extent + b->centre.y, 0.1f, 1e-6f);
  }

  // Corners whose normals are nearly parallel to the triangle (-0.05) give none.
  ContactManifold_FreeList(&b->manifolds);
  for (uint32_t i = 0; i < hull->vertexCount; ++i) hull->cornerNormals[i] = Vec4{0, 0.05f, 0.99875f, 0};
  PhysicsBody_FindWorldContacts(b);
  EXPECT_EQ(ManifoldPoints(b), 0u);
}

TEST_F(WorldContactsFixture, WithoutKeepContactsOnlyTouchesAreNoted) {
  LoadFloorTriangle();
  PhysicsBody* s = Body(1, {5, -0.3f, -5}, {0.5f, 0.5f, 0.5f});
  s->flags |= 0x10000 | 0x40000;
  // The setup otherwise matches the face test, so the missing manifold and support flag come from
  // this option alone.
  s->options &= ~kBodyOptionContinuous;
  Gather(s, PhysicsTest_Box({4.5f, -0.8f, -5.5f}, {5.5f, 0.2f, -4.5f}));
  PhysicsBody_FindWorldContacts(s);
  EXPECT_EQ(s->manifolds, nullptr);
  EXPECT_EQ(TouchPointCount(s), 1u);
  EXPECT_EQ(ImpactEvents_Count(), 1u);
  EXPECT_FALSE(s->flags & kBodySupported);
}

TEST_F(WorldContactsFixture, KeyframedPushOutHalvesTheDepthPerPass) {
  struct Case {
    float depth;
    bool resolved;  // within nine passes
  };
  for (const Case c : {Case{0.1f, false}, Case{0.01f, true}, Case{0.0f, true}}) {
    PhysicsBody* k = Body(0, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    k->flags |= kBodyKeyframed;
    // A floor manifold (normal up, -y) c.depth deep at the current centre.
    ContactManifold_Store(&k->manifolds, k->centre, Vec4{0, 0.5f, 0, 0}, Vec4{0, -1, 0, 0}, c.depth);
    float expected = 0.0f, depth = c.depth;
    for (uint32_t pass = 0; pass < kWorldContactPushPasses && depth > 0.0f; ++pass) {
      // The slop lets the depth pass zero; plain halving would only approach it. The first push of
      // 0.0501 implies a slop of 0.0002, so a depth of 0.01 is clear after six pushes. A depth of
      // 0.1 gets just below zero on the ninth, yet is still expected to report unresolved.
      const float push = 0.5f * (depth + kWorldContactPushSlop);
      if (pass == 0 && c.depth == 0.1f) {
        EXPECT_NEAR(push, 0.0501f, 1e-7f);
      }
      expected += push;
      depth -= push;
    }
    EXPECT_EQ(PhysicsBody_ResolveWorldContacts(k), c.resolved) << c.depth;
    // Up is -y and the body starts at the origin, so -centre.y is the total distance pushed.
    EXPECT_NEAR(-k->centre.y, expected, 1e-6f) << c.depth;
    ContactManifold_FreeList(&k->manifolds);
  }
}
