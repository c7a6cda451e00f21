// The multi-hit ray cast over walls loaded from a writer's "PHEN" chunk and
// placed objects: weights, merged surfaces, the eleven-hit limit, the
// bounded candidates, entity ordering and allowance, the game's tree walk
// and the refused nested cast.
#include "physics/queries/multi_hit_ray.h"

#include <gtest/gtest.h>

#include <vector>

#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_game.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "tools/world_collision_writer.h"

// A unit box test entity placed on the z axis. Its position is the box centre, while the
// constructor takes the front face, so z = 3 puts the centre at 3.5 and a forward ray hits at
// distance 3. The bounds follow position.z alone, so x and y must stay 0 for them to fit the
// volume.
class MultiHitTestObject : public PlacedObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself.
  MultiHitTestObject(uint16_t cls, EntityGuid id, float z) : EntityCore(cls, id), PlacedObject(id) {
    BoxVolume_Construct(&volume, Aabb{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
    position = Vec3{0, 0, z + 0.5f};  // front face at z
  }
  void GetBounds(Aabb* out) override {
    *out = Aabb{-0.5f, 0.5f, -0.5f, 0.5f, position.z - 0.5f, position.z + 0.5f};
  }
  const Vec3& GetPosition() override { return position; }
  // The counter rises before the cast, so a test sees every attempt, misses included. The guid is
  // stamped on the hit because the volume knows nothing of its entity.
  bool TestQuery(const RayQuery& q, RayHit* hit) override {
    ++tests;
    if (!volume.RayCast(&position, nullptr, q, hit)) return false;
    hit->ownerGuid = guid;
    return true;
  }
  BoxVolume volume;
  int tests = 0;
};

// Weights as the audio gives them (0: the ray never stops early), or fixed
// per material and per class.
class MultiHitTestWeigher : public RayHitWeigher {
 public:
  // Records the class at each call, which shows the order in which entities were weighed.
  float EntityHitWeight(const RayHit&, uint32_t cls) override {
    classes.push_back(cls);
    return entityWeight;
  }
  // Material 0xF00 gives a full weight of 1 and ends the ray there, whatever worldWeight is set
  // to.
  float WorldHitWeight(uint32_t materialId, int32_t, int32_t) override {
    return materialId == 0xF00u ? 1.0f : worldWeight;
  }
  int32_t MaxHits(int32_t a, int32_t, int32_t) override { return a > 0 ? a : kRayHitWeigherSlots; }
  int32_t MaxEntityHits() override { return entityAllowance; }
  float worldWeight = 0.0f;
  float entityWeight = 0.0f;
  int32_t entityAllowance = 12;
  std::vector<uint32_t> classes;
};

// Owns its objects: TearDown deletes them. Their order here is the order in which the walk offers
// them, not their distance.
std::vector<MultiHitTestObject*> g_multiHitTestObjects;
// Stands in for the game's walk and must stop as soon as the cast declines further offers.
void MultiHitTest_PhysicalWalk(RayCastAllContext* context) {
  for (MultiHitTestObject* o : g_multiHitTestObjects)
    if (!RayCastAll_Offer(context, o)) break;
}

class MultiHitRayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    RayQuery_SetPhysicalHitWalk(&MultiHitTest_PhysicalWalk);
  }
  // The objects, tree, entity sets, walk hook and world are all global, so whatever a test leaves
  // in them would reach the next one.
  void TearDown() override {
    NetGame_End();
    for (MultiHitTestObject* o : g_multiHitTestObjects) delete o;
    g_multiHitTestObjects.clear();
    QueryTree_Free();
    QueryTree_Get()->dirty = false;
    EntitySet_Clear(EntitySets_Placed());
    EntitySet_Clear(EntitySets_Query());
    RayQuery_SetPhysicalHitWalk(nullptr);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
  // Walls across the ray (squares in the planes z = d, facing the origin).
  static void Walls(std::initializer_list<float> at, uint32_t material = 0) {
    PhenWriterLevel level;
    for (float z : at) {
      const uint32_t base = uint32_t(level.vertices.size());
      level.vertices.push_back({-1, -1, z});
      level.vertices.push_back({1, -1, z});
      level.vertices.push_back({1, 1, z});
      level.vertices.push_back({-1, 1, z});
      // The corners run backwards from the first, so the face normal points to -z, toward the
      // origin. The second wall has base 4 and lists 4, 7, 6, 5.
      level.records.push_back(PhenWriterRecord{base, base + 3, base + 2, base + 1, 0, material, 0});
    }
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    // ASSERT_TRUE returns from the enclosing function, which must therefore be void; a failure
    // leaves Walls but not the test that called it.
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  static MultiHitTestObject* Object(uint16_t cls, EntityGuid guid, float z) {
    auto* o = new MultiHitTestObject(cls, guid, z);
    g_multiHitTestObjects.push_back(o);
    return o;
  }
  // A ray from the origin along +z, so a wall's z is also its hit distance.
  static RayQuery Forward(float maxDistance = 100.0f) {
    RayQuery q{};
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = maxDistance;
    q.includeMask = -1;
    return q;
  }
  // Hits stay in the slots where they were stored; order maps a rank by distance to its slot.
  static float Nth(const RayHitWeigher& w, int32_t i) { return w.hits[w.order[i]].distance; }
  static bool Handler(NetMessage*) { return true; }
};

TEST_F(MultiHitRayTest, BaseWeightsKeepTheNearestOnly) {
  Walls({12, 5, 9}, 0xAB);
  RayHitWeigher base;
  const RayQuery q = Forward();
  // The walls are loaded out of order, so the single hit at 5 shows that the nearest one wins, not
  // the first one stored.
  RayQuery_CastAll(&base, &q, 0, 0, 0);
  ASSERT_EQ(base.count, 1);
  EXPECT_FLOAT_EQ(Nth(base, 0), 5.0f);
  EXPECT_FLOAT_EQ(base.maxDistance, 5.0f);
  EXPECT_EQ(base.hits[0].materialId, 0xABu);
  EXPECT_EQ(base.hits[0].worldHit, 1);
  EXPECT_EQ(base.hits[0].ownerGuid, 0u);
  EXPECT_FLOAT_EQ(base.hits[0].normal.z, -1.0f);
}

TEST_F(MultiHitRayTest, StaticHitsInOrderAndMerged) {
  Walls({12, 5, 5.005f, 9});
  MultiHitTestWeigher w;
  const RayQuery q = Forward(50);
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  ASSERT_EQ(w.count, 3) << "two surfaces 0.005 apart count once";
  EXPECT_FLOAT_EQ(Nth(w, 0), 5.0f);
  EXPECT_FLOAT_EQ(Nth(w, 1), 9.0f);
  EXPECT_FLOAT_EQ(Nth(w, 2), 12.0f);
  // With no stopping hit the result lies 0.01 beyond the last hit, 12 + 0.01, and not at the
  // query's 50.
  EXPECT_FLOAT_EQ(w.maxDistance, 12.01f) << "the weights stayed below 1";
  // A caller's hit limit.
  RayQuery_CastAll(&w, &q, 2, 0, 0);
  EXPECT_EQ(w.count, 2);
  // A stopping material ends the ray there.
  WorldCollision_Free();
  Walls({3, 7}, 0xF00);
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  EXPECT_EQ(w.count, 1);
  EXPECT_FLOAT_EQ(w.maxDistance, 3.0f);
}

TEST_F(MultiHitRayTest, NoHitsGiveTheQueryDistance) {
  MultiHitTestWeigher w;
  const RayQuery q = Forward(40);
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  EXPECT_EQ(w.count, 0);
  EXPECT_FLOAT_EQ(w.maxDistance, 40.0f);
  // A null query is accepted and resets the distance left by the previous cast from 40 to 0.
  RayQuery_CastAll(&w, nullptr, 0, 0, 0);
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.maxDistance, 0.0f);
}

TEST_F(MultiHitRayTest, TheEleventhSurfaceEndsTheRay) {
  Walls({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  MultiHitTestWeigher w;
  const RayQuery q = Forward();
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  ASSERT_EQ(w.count, 11);
  EXPECT_FLOAT_EQ(w.maxDistance, 11.0f);
  // The weigher returned 0 for this wall; the cast itself raises the weight to 1 to end the ray.
  EXPECT_EQ(w.weights[10], 1.0f);
  // An entity before them takes the twelfth slot; the ray still ends at the
  // eleventh wall.
  Object(40, 5, 0.5f);
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  ASSERT_EQ(w.count, 12);
  EXPECT_EQ(w.hits[w.order[0]].ownerGuid, 5u);
  EXPECT_FLOAT_EQ(Nth(w, 11), 11.0f);
  EXPECT_FLOAT_EQ(w.maxDistance, 11.0f);
}

TEST_F(MultiHitRayTest, CandidatesStayBoundedAndSorted) {
  RayTriangleCandidate items[4];
  RayCastAllCollector c{nullptr, items, 0, 4};
  // With room for four, the first offers sort to 3, 5, 7, 9. Then 8 pushes out 9, 1 pushes out 8,
  // and the second 5 pushes out 7, leaving 1, 3, 5, 5.
  for (float d : {9.0f, 3.0f, 7.0f, 5.0f, 8.0f, 1.0f, 5.0f}) RayCastAllCollector_Offer(&c, d, uint32_t(d * 10));
  ASSERT_EQ(c.count, 4u);
  const float expected[] = {1, 3, 5, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(items[i].distance, expected[i]);
  RayCastAllCollector_Offer(&c, 5.0f, 999);
  EXPECT_NE(items[3].triangleId, 999u) << "not nearer than the last: dropped";
}

TEST_F(MultiHitRayTest, EntitiesOrderedAmongWallsAndLimited) {
  Walls({8});
  MultiHitTestObject* tie = Object(41, 7, 8);    // exactly at the wall
  MultiHitTestObject* near = Object(42, 8, 4);
  MultiHitTestWeigher w;
  const RayQuery q = Forward();
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  ASSERT_EQ(w.count, 3);
  EXPECT_FLOAT_EQ(Nth(w, 0), 4.0f);
  EXPECT_EQ(w.hits[w.order[0]].ownerGuid, 8u);
  EXPECT_EQ(w.hits[w.order[1]].worldHit, 1) << "the wall before the entity at its distance";
  EXPECT_EQ(w.hits[w.order[2]].ownerGuid, 7u);
  // Weighing follows the walk, so 41 comes first although 42 is nearer; sorting by distance is
  // separate.
  EXPECT_EQ(w.classes, (std::vector<uint32_t>{41, 42}));

  // A stopping entity ends the ray at its distance.
  w.entityWeight = 1.0f;
  w.classes.clear();
  // The entity at 8 is weighed first and would stop the ray there, but the nearer one at 4 then
  // shortens it and drops everything beyond.
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  EXPECT_EQ(w.count, 1);
  EXPECT_FLOAT_EQ(w.maxDistance, 4.0f);

  // Allowance 0: no entity is tested.
  w.entityAllowance = 0;
  tie->tests = near->tests = 0;
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  EXPECT_EQ(tie->tests + near->tests, 0);
  // The one hit left is the wall: the allowance limits entities only.
  EXPECT_EQ(w.count, 1);
  // Allowance 1: the walk stops after the first entity hit.
  w.entityAllowance = 1;
  w.entityWeight = 0.0f;
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  // The wall and the entity at 8, since the allowance is spent in walk order and the nearer entity
  // is never reached.
  EXPECT_EQ(w.count, 2);
  // The shooter is skipped.
  w.entityAllowance = 12;
  RayQuery ignoring = Forward();
  ignoring.ignoreGuid = 8;
  RayQuery_CastAll(&w, &ignoring, 0, 0, 0);
  ASSERT_EQ(w.count, 2);
  EXPECT_EQ(w.hits[w.order[1]].ownerGuid, 7u);
}

TEST_F(MultiHitRayTest, TheGameWalksTheQueryTree) {
  Object(40, 21, 3);
  Object(40, 22, 6);
  Object(40, 23, 30);  // past the stopping entity
  ASSERT_TRUE(NetGame_Begin(&MultiHitRayTest::Handler));
  QueryTree_SetDirty();
  QueryTree_Refresh();
  QueryTree_Refresh();
  ASSERT_GT(QueryTree_Get()->nodeCount, 0u);
  // Removes the hook set in SetUp, so the cast falls back to the query tree.
  RayQuery_SetPhysicalHitWalk(nullptr);
  MultiHitTestWeigher w;
  // Weights add up along the ray: 0.5 at 3 and 0.5 at 6 reach 1, which ends it at 6.
  w.entityWeight = 0.5f;
  const RayQuery q = Forward();
  RayQuery_CastAll(&w, &q, 0, 0, 0);
  ASSERT_EQ(w.count, 2);
  EXPECT_FLOAT_EQ(w.maxDistance, 6.0f);
  EXPECT_EQ(w.hits[w.order[1]].ownerGuid, 22u);
}

// A weigher whose entity test starts another cast.
class MultiHitNestingWeigher : public RayHitWeigher {
 public:
  float EntityHitWeight(const RayHit&, uint32_t) override {
    RayHitWeigher inner;
    // A marker value: a cast that ran would overwrite it, so 99 afterwards means the inner cast
    // was refused.
    inner.count = 99;
    const RayQuery q = MultiHitRayTest_NestedQuery();
    RayQuery_CastAll(&inner, &q, 0, 0, 0);
    innerCount = inner.count;
    return 0.0f;
  }
  // Repeats the fixture's Forward, which is protected and out of reach here.
  static RayQuery MultiHitRayTest_NestedQuery() {
    RayQuery q{};
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = 100.0f;
    q.includeMask = -1;
    return q;
  }
  // Stays -1 if the entity was never weighed.
  int32_t innerCount = -1;
};

TEST_F(MultiHitRayTest, ANestedCastIsRefused) {
  Object(40, 31, 3);
  MultiHitNestingWeigher w;
  const RayQuery q = Forward();
  // In debug builds the block runs in a child process that must die with this message. In release
  // builds it runs in place, and the checks inside it count.
  EXPECT_DEBUG_DEATH(
      {
        RayQuery_CastAll(&w, &q, 0, 0, 0);
        EXPECT_EQ(w.innerCount, 99) << "the inner cast did nothing";
        EXPECT_EQ(w.count, 1);
      },
      "nested multi-hit");
  // The outer cast finished, so the next one runs.
  RayHitWeigher base;
  RayQuery_CastAll(&base, &q, 0, 0, 0);
  EXPECT_EQ(base.count, 1);
}
