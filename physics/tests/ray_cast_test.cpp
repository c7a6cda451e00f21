// The full, static and filtered ray casts over the static world (loaded from
// a writer's "PHEN" chunk), a scenery double and placed objects: who wins at
// which distance, worldHit, ignoreGuid, the game-only tree walks and their
// filters, and a level file loaded through Resource_LoadFile.
#include "physics/queries/ray_cast.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/files.h"
#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_game.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_load.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/test_roots.h"
#include "tools/world_collision_writer.h"

// A cube hit through its BoxVolume, of any class.
class RayCastTestObject : public PlacedObject {
 public:
  // EntityCore is a virtual base, so this most derived constructor has to hand it the class and
  // GUID itself; PlacedObject cannot do it on its behalf.
  RayCastTestObject(uint16_t cls, EntityGuid id, Vec3 at, float half) : EntityCore(cls, id), PlacedObject(id) {
    BoxVolume_Construct(&volume, Aabb{-half, half, -half, half, -half, half});
    position = at;
  }
  // The volume's box is local, so the world bounds are that box shifted by position, with no turn.
  // An object at z = 8.5 with half size 0.5 spans 8 to 9.
  void GetBounds(Aabb* out) override {
    *out = Aabb{position.x + volume.box.minX, position.x + volume.box.maxX, position.y + volume.box.minY,
                position.y + volume.box.maxY, position.z + volume.box.minZ, position.z + volume.box.maxZ};
  }
  const Vec3& GetPosition() override { return position; }
  bool TestQuery(const RayQuery& q, RayHit* hit) override {
    // Counted before the ignoreGuid test, so an object that is then skipped still shows that the
    // pass reached it.
    ++tests;
    // An ignoreGuid of 0 means that nobody is ignored, so the zeroed query from Forward leaves no
    // object out.
    if (q.ignoreGuid != 0 && q.ignoreGuid == guid) return false;
    if (!volume.RayCast(&position, nullptr, q, hit)) return false;
    // The volume knows nothing of entities, so the owner is filled in here, and only after an
    // accepted hit; a miss must leave the earlier winner's GUID alone.
    hit->ownerGuid = guid;
    return true;
  }
  BoxVolume volume;
  int tests = 0;
};

// Scenery that plants one surface across the ray at a fixed distance.
class RayCastTestScenery : public InstancedSceneryRays {
 public:
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    ++calls;
    // Only a strictly nearer surface replaces the hit. With a hit already at 8, a distance of 8
    // returns false and 5 is taken.
    if (!(distance < hit->distance) || distance > q.maxDistance) return false;
    hit->distance = distance;
    hit->materialId = 0x5CE;
    hit->normal = Vec3{0, 0, -1};
    return true;
  }
  // Far beyond every ray in these tests, so the scenery stays out of the way until a test sets a
  // distance.
  float distance = 1e30f;
  int calls = 0;
};

// The physical-object pass outside a game: the objects of the test in turn.
std::vector<RayCastTestObject*> g_rayCastTestObjects;
bool RayCastTest_PhysicalPass(const RayQuery& q, RayHit* hit) {
  bool any = false;
  // The |= evaluates TestQuery for each object even after one has hit, so a nearer object later in
  // the list can still take the hit.
  for (RayCastTestObject* o : g_rayCastTestObjects) any |= o->TestQuery(q, hit);
  return any;
}

class RayCastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The collision world and the dispatcher are global, so whatever an earlier test left goes
    // before the world is installed again.
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    // The service is handed a pointer to a fixture member, which is why TearDown must unset it
    // before the fixture is destroyed.
    Instances_SetRayService(&scenery_);
    PlacedObject_SetPhysicalRayPass(&RayCastTest_PhysicalPass);
    g_rayCastTestObjects.clear();
  }
  void TearDown() override {
    NetGame_End();
    // The list owns the objects made by Object. The query tree and the entity sets are global and
    // outlive them, so both are emptied below.
    for (RayCastTestObject* o : g_rayCastTestObjects) delete o;
    g_rayCastTestObjects.clear();
    QueryTree_Free();
    QueryTree_Get()->dirty = false;
    EntitySet_Clear(EntitySets_Placed());
    EntitySet_Clear(EntitySets_Query());
    PlacedObject_SetPhysicalRayPass(nullptr);
    Instances_SetRayService(nullptr);
    ActorSet_Install(nullptr);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }

  // A wall (a square in the plane z = at, x and y from -1 to 1) facing -z,
  // toward rays from the origin along +z.
  static PhenWriterLevel Wall(float at) {
    PhenWriterLevel level;
    // The record takes these corners as 0, 3, 2, 1. Its normal is then (0, 2, 0) x (2, 2, 0) = (0,
    // 0, -4), toward the origin.
    level.vertices = {{-1, -1, at}, {1, -1, at}, {1, 1, at}, {-1, 1, at}};
    // (B - A) x (C - A) = (2, 0, 0) x (2, 2, 0) = (0, 0, 4): facing +z, so
    // list it the other way round.
    level.records.push_back(PhenWriterRecord{0, 3, 2, 1, 0, 0xA11, 0});
    return level;
  }
  static void LoadLevel(const PhenWriterLevel& level) {
    // Kept in a local until the last chunk is dispatched, because the stream is given just a
    // pointer and a size.
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    // The file header has to be consumed before the first chunk. A failed ASSERT leaves only this
    // helper; the calling test runs on.
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  RayCastTestObject* Object(uint16_t cls, EntityGuid guid, float z) {
    // The centre lies half a unit behind z, so the distance a ray reports is the z passed in. The
    // new object belongs to the global list.
    auto* o = new RayCastTestObject(cls, guid, Vec3{0, 0, z + 0.5f}, 0.5f);  // front face at z
    g_rayCastTestObjects.push_back(o);
    return o;
  }
  static RayQuery Forward(float maxDistance = 100.0f) {
    RayQuery q{};
    q.origin = Vec3{0, 0, 0};
    // A unit direction from the origin makes each hit distance equal to the z of the surface.
    q.direction = Vec3{0, 0, 1};
    q.maxDistance = maxDistance;
    q.includeMask = -1;
    return q;
  }
  // Call it after the test's objects have been made, as the second refresh builds the tree that
  // the filtered walks go through.
  static void StartGame() {
    ASSERT_TRUE(NetGame_Begin(&RayCastTest::Handler));
    QueryTree_SetDirty();
    QueryTree_Refresh();  // frees the dirty tree
    QueryTree_Refresh();  // builds it
  }
  static bool Handler(NetMessage*) { return true; }

  RayCastTestScenery scenery_;
};

TEST_F(RayCastTest, NothingHitLeavesTheResetValues) {
  RayHit hit;
  // Stale values go in first, so the checks below prove that the cast resets the hit even when
  // nothing is struck.
  hit.ownerGuid = 5;
  hit.worldHit = 1;
  ASSERT_EQ(RayQuery_Cast(Forward(50), &hit), &hit);
  EXPECT_EQ(hit.distance, 50.0f);
  EXPECT_EQ(hit.ownerGuid, 0u);
  EXPECT_EQ(hit.partIndex, -1);
  EXPECT_EQ(hit.subObjectId, -1);
  EXPECT_EQ(hit.normal.x, 0.0f);
  EXPECT_EQ(hit.normal.z, 0.0f);
  EXPECT_EQ(hit.worldHit, 0);
  // All three entry points accept a null hit and return null.
  EXPECT_EQ(RayQuery_Cast(Forward(), nullptr), nullptr);
  EXPECT_EQ(RayQuery_CastStatic(Forward(), nullptr), nullptr);
  EXPECT_EQ(RayQuery_CastStaticAndSolids(Forward(), nullptr), nullptr);
}

TEST_F(RayCastTest, NearestWinsAndTheWallWinsATie) {
  struct Case {
    float wall, entity;
    uint32_t owner;
    float distance;
    bool worldHit;
  };
  const Case cases[] = {
      {10, 8, 77, 8, false},  // the entity is nearer
      {8, 10, 0, 8, true},    // the wall is nearer
      {8, 8, 0, 8, true},     // equal: the wall stays
  };
  for (const Case& c : cases) {
    // Each case needs its own wall and entity alone. A wall left at 8 from one case would decide
    // the next one.
    WorldCollision_Free();
    LoadLevel(Wall(c.wall));
    for (RayCastTestObject* o : g_rayCastTestObjects) delete o;
    g_rayCastTestObjects.clear();
    Object(40, 77, c.entity);
    RayHit hit;
    RayQuery_Cast(Forward(), &hit);
    EXPECT_EQ(hit.ownerGuid, c.owner) << c.wall << " / " << c.entity;
    EXPECT_FLOAT_EQ(hit.distance, c.distance);
    EXPECT_EQ(hit.worldHit != 0, c.worldHit);
    if (c.worldHit) {
      EXPECT_EQ(hit.materialId, 0xA11u);
      EXPECT_FLOAT_EQ(hit.normal.z, -1.0f);
    }
  }
}

TEST_F(RayCastTest, EntityWithoutStaticGeometry) {
  RayCastTestObject* o = Object(40, 91, 6);
  RayHit hit;
  RayQuery_Cast(Forward(), &hit);
  EXPECT_EQ(hit.ownerGuid, 91u);
  EXPECT_FLOAT_EQ(hit.distance, 6.0f);
  EXPECT_EQ(hit.worldHit, 0);
  // The same hit is passed again on purpose: owner 91 from the full cast must be gone, since the
  // static cast never looks at entities.
  RayQuery_CastStatic(Forward(), &hit);
  EXPECT_EQ(hit.ownerGuid, 0u);
  EXPECT_EQ(hit.distance, 100.0f);
  EXPECT_EQ(hit.worldHit, 0);
  // The shooter is never hit.
  RayQuery q = Forward();
  q.ignoreGuid = 91;
  RayQuery_Cast(q, &hit);
  EXPECT_EQ(hit.ownerGuid, 0u);
  EXPECT_GT(o->tests, 0);
}

TEST_F(RayCastTest, SceneryAfterTheWorld) {
  LoadLevel(Wall(8));
  RayHit hit;
  scenery_.distance = 8;  // equal: the world's triangle stays
  RayQuery_CastStatic(Forward(), &hit);
  EXPECT_EQ(hit.materialId, 0xA11u);
  EXPECT_EQ(hit.worldHit, 1);
  // One static cast, one call: the scenery is asked although the wall has already been hit.
  EXPECT_EQ(scenery_.calls, 1) << "both always run";
  scenery_.distance = 5;
  // Now the scenery at 5 stands before the entity at 6 and the wall at 8. Scenery counts as world,
  // so worldHit is 1 with no owner.
  Object(40, 3, 6);
  RayQuery_Cast(Forward(), &hit);
  EXPECT_EQ(hit.materialId, 0x5CEu);
  EXPECT_FLOAT_EQ(hit.distance, 5.0f);
  EXPECT_EQ(hit.worldHit, 1);
  EXPECT_EQ(hit.ownerGuid, 0u) << "the entity behind the scenery is not reached";
}

TEST_F(RayCastTest, FilteredWalksOnlyInAGame) {
  LoadLevel(Wall(20));
  Object(7, 700, 12);  // physics object: solid
  RayHit hit;
  RayQuery_CastStaticAndSolids(Forward(), &hit);
  EXPECT_EQ(hit.ownerGuid, 0u) << "outside a game: the static cast only";
  EXPECT_FLOAT_EQ(hit.distance, 20.0f);
  EXPECT_EQ(hit.worldHit, 1);
  RayFilter filter{&hit, 0, nullptr, 0, nullptr};
  // The walk called directly refuses as well while no game runs.
  EXPECT_FALSE(QueryTree_RayCastSolids(*QueryTree_Get(), Forward(), &filter));

  StartGame();
  // Guards the checks below: with an empty tree the solid object could not be found.
  ASSERT_GT(QueryTree_Get()->nodeCount, 0u);
  RayQuery_CastStaticAndSolids(Forward(), &hit);
  EXPECT_EQ(hit.ownerGuid, 700u);
  EXPECT_FLOAT_EQ(hit.distance, 12.0f);
  EXPECT_EQ(hit.worldHit, 0);
}

TEST_F(RayCastTest, SolidsNeverReportOtherClasses) {
  Object(40, 1, 3);     // some other class, nearest
  Object(32790, 2, 9);  // a truck
  Object(21, 3, 14);    // a lift
  StartGame();
  RayHit hit;
  // The walks are called directly here, without RayQuery_Cast, so the test resets the hit itself.
  RayHit_Reset(&hit, Forward());
  RayFilter filter{&hit, 0, nullptr, 0, nullptr};
  EXPECT_TRUE(QueryTree_RayCastSolids(*QueryTree_Get(), Forward(), &filter));
  EXPECT_EQ(hit.ownerGuid, 2u);
  // The GUID skip list, then the ignored GUID.
  const uint32_t skip[] = {2};
  RayHit_Reset(&hit, Forward());
  // The first list of the filter is read according to the walk: the solids walk takes 32-bit GUIDs
  // from it, the excluding walk below 16-bit classes.
  filter = RayFilter{&hit, 1, skip, 0, nullptr};
  QueryTree_RayCastSolids(*QueryTree_Get(), Forward(), &filter);
  EXPECT_EQ(hit.ownerGuid, 3u);
  RayQuery q = Forward();
  q.ignoreGuid = 3;
  // Without this reset, owner 3 of the previous walk would still stand after a walk that finds
  // nothing. Here object 1 is not solid, 2 is on the skip list and 3 is ignored.
  RayHit_Reset(&hit, q);
  QueryTree_RayCastSolids(*QueryTree_Get(), q, &filter);
  EXPECT_EQ(hit.ownerGuid, 0u);
  for (uint32_t cls : {7u, 21u, 83u, 32790u, 32791u, 32797u, 32798u}) EXPECT_TRUE(RayQuery_IsSolidClass(cls));
  // Chiefly the direct neighbours of the solid classes, such as 6 beside 7 and 32792 beside 32791,
  // to catch a range that is one too wide.
  for (uint32_t cls : {0u, 6u, 40u, 32789u, 32792u, 32799u}) EXPECT_FALSE(RayQuery_IsSolidClass(cls));
}

TEST_F(RayCastTest, ExcludingAndNonActorWalks) {
  Object(40, 11, 3);
  Object(41, 12, 6);
  Object(42, 13, 9);
  StartGame();
  RayHit hit;
  const uint16_t classes[] = {40};
  const uint32_t guids[] = {12};
  RayHit_Reset(&hit, Forward());
  // Class 40 removes object 11 and the GUID list removes 12, so the farthest object, 13, is left
  // to win.
  RayFilter filter{&hit, 1, classes, 1, guids};
  EXPECT_TRUE(QueryTree_RayCastExcluding(*QueryTree_Get(), Forward(), &filter));
  EXPECT_EQ(hit.ownerGuid, 13u);
  RayHit_Reset(&hit, Forward());
  filter = RayFilter{&hit, 0, nullptr, 0, nullptr};
  QueryTree_RayCastNonActors(*QueryTree_Get(), Forward(), &filter);
  EXPECT_EQ(hit.ownerGuid, 11u) << "no actor set: nothing is an actor";

  EntitySet actors;
  ASSERT_TRUE(EntitySet_InitRuntime(&actors, 4));
  // The first object made is GUID 11, the nearest. Once it counts as an actor, the walk passes it
  // and reports 12 at distance 6.
  ASSERT_TRUE(EntitySet_InsertRuntime(&actors, g_rayCastTestObjects[0]));
  ActorSet_Install(&actors);
  RayHit_Reset(&hit, Forward());
  QueryTree_RayCastNonActors(*QueryTree_Get(), Forward(), &filter);
  EXPECT_EQ(hit.ownerGuid, 12u);
  // Uninstalled before it is destroyed, because the set is a local and the installed pointer would
  // outlive it.
  ActorSet_Install(nullptr);
  EntitySet_Destroy(&actors);
}

class RayCastLevelFileTest : public RootedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Files_SetWorkingFolder());
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
};

TEST_F(RayCastLevelFileTest, GeneratedLevelAnswersTheFullCast) {
  // A ground of 40 x 30 cells at y = 2 (up is -y); rays come down from above.
  const std::vector<uint8_t> file = PhenWriter_File(PhenWriter_Grid(40, 30, 0.5f, 2.0f));
  ASSERT_TRUE(roots.WriteGameFile("Levels/Ground.pc", file.data(), file.size()));
  // Written with a forward slash and loaded with a backslash, so the loader has to accept the
  // level path in that form too.
  ASSERT_TRUE(Resource_LoadFile("Levels\\Ground.pc"));
  // One record for each cell: 40 x 30 = 1200.
  ASSERT_EQ(WorldCollision_Get()->recordCount, 1200u);
  RayQuery q{};
  q.origin = Vec3{7.3f, -3.0f, 4.1f};
  q.direction = Vec3{0, 1, 0};
  q.maxDistance = 100.0f;
  q.includeMask = -1;
  RayHit hit;
  RayQuery_Cast(q, &hit);
  EXPECT_EQ(hit.worldHit, 1);
  EXPECT_EQ(hit.ownerGuid, 0u);
  // From y = -3 down to the ground at y = 2.
  EXPECT_FLOAT_EQ(hit.distance, 5.0f);
  EXPECT_FLOAT_EQ(hit.normal.y, -1.0f);
  q.origin = Vec3{30.0f, -3.0f, 4.1f};  // past the ground's edge
  RayQuery_Cast(q, &hit);
  EXPECT_EQ(hit.worldHit, 0);
}
