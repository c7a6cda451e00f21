// Physics query conditions: the line-of-sight ray with scenery and entity
// doubles, and the swept shape against a static body.
#include "ai/behaviour/nodes/bt_physics_conditions.h"
#include "ai/behaviour/tests/bt_world_fixture.h"
#include "entity/objects/oriented_rect.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/placed/query_tree.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/physics_world.h"

namespace {

// Scenery that blocks every ray at a distance; entities hit at a distance.
class SceneryWall : public InstancedSceneryRays {
 public:
  // The wall counts as hit only when it is strictly nearer than the distance already in the hit,
  // and it then shortens that distance. A pass run later with the same hit must therefore beat the
  // wall.
  bool RayCast(const RayQuery&, RayHit* hit) override {
    if (!(at < hit->distance)) return false;
    hit->distance = at;
    return true;
  }
  // The default lies far beyond the limit of 100 used in the tests, so it stands for no scenery in
  // the way.
  float at = 1e30f;
};
// The entity pass is installed as a plain function pointer and has no object to hold its settings,
// so its answer and the query it saw live at namespace scope.
float g_entityAt = 1e30f;
uint32_t g_entityGuid = 0;
// Overwritten by each call of EntityPass and not reset by SetUp, so it tells something about a ray
// only after a cast that reached the entity pass.
RayQuery g_lastQuery{};
bool EntityPass(const RayQuery& q, RayHit* hit) {
  g_lastQuery = q;
  if (!(g_entityAt < hit->distance)) return false;
  hit->distance = g_entityAt;
  hit->ownerGuid = g_entityGuid;
  return true;
}

class BTPhysicsConditionsTest : public BTWorldTest {
 protected:
  // Both doubles go in after the base set-up, and the entity distance and GUID start afresh
  // because globals outlive a single test.
  void SetUp() override {
    BTWorldTest::SetUp();
    Instances_SetRayService(&scenery);
    PlacedObject_SetPhysicalRayPass(&EntityPass);
    g_entityAt = 1e30f;
    g_entityGuid = 0;
  }
  // The ray service points at the scenery member, so it is uninstalled here, before the fixture
  // and that member are destroyed.
  void TearDown() override {
    Instances_SetRayService(nullptr);
    PlacedObject_SetPhysicalRayPass(nullptr);
    BTWorldTest::TearDown();
  }
  SceneryWall scenery;
};

// Writes the line-of-sight body in the order in which it is loaded. The version 1 body further
// down has neither the number after each point nor the target and ignored-entity parameters.
std::vector<uint8_t> SightFields(Vec3 a, Vec3 b, uint32_t target, float maxDistance, int32_t mode) {
  ChunkBuilder w;
  BTTreeWriter_Param(w, BTTreeWriter_PointParam(a.x, a.y, a.z));
  w.U32(0);
  BTTreeWriter_Param(w, BTTreeWriter_PointParam(b.x, b.y, b.z));
  w.U32(0);
  // A target of 0 still fills its slot, but with a float parameter, so that there is no entity to
  // match a hit against.
  BTTreeWriter_Param(w, target ? BTTreeWriter_EntityParam(target) : BTTreeWriter_FloatParam(0));
  w.F32(maxDistance);
  BTTreeWriter_Param(w, BTTreeWriter_EntityParam(7000));
  // The flag byte 3 has bits 0 and 1 set, while the ray is expected to carry 1; this shows that
  // the upper bit is not passed on.
  w.I32(10).I32(-1).U8(3).I32(mode);
  return w.Take();
}

TEST_F(BTPhysicsConditionsTest, LineOfSightByCastMode) {
  struct Case {
    Vec3 b;
    float maxDistance;
    int32_t mode;
    uint32_t target;
    float sceneryAt, entityAt;
    uint32_t entityGuid;
    bool answer;
  };
  // In the first mode 1 case the wall at 4 is nearer than the target at 5, so a true answer shows
  // that the wall was left out. The mode 7 case is blocked by the wall at 3, so a mode other than
  // 0, 1 and 2 still tests scenery.
  const Case cases[] = {
      {{0, 0, 0}, 100, 0, 0, 1e30f, 1e30f, 0, false},    // the same point
      {{20, 0, 0}, 10, 0, 0, 1e30f, 1e30f, 0, false},    // farther than maxDistance
      {{20, 0, 0}, 100, 0, 0, 1e30f, 1e30f, 0, true},    {{20, 0, 0}, 100, 0, 0, 5, 1e30f, 0, false},
      {{20, 0, 0}, 100, 0, 0, 1e30f, 5, 42, true},       // mode 0 tests no entities
      {{20, 0, 0}, 100, 2, 42, 1e30f, 5, 42, true},      // the target was hit
      {{20, 0, 0}, 100, 2, 42, 1e30f, 5, 43, false},     {{20, 0, 0}, 100, 2, 0, 1e30f, 5, 42, false},
      {{20, 0, 0}, 100, 1, 42, 4, 5, 42, true},          // mode 1: placed objects only
      {{20, 0, 0}, 100, 1, 0, 1e30f, 5, 42, false},      {{20, 0, 0}, 100, 7, 0, 3, 1e30f, 0, false},
  };
  for (const Case& c : cases) {
    // All three settings are written for each case, so no row inherits a hit from the row before.
    scenery.at = c.sceneryAt;
    g_entityAt = c.entityAt;
    g_entityGuid = c.entityGuid;
    EXPECT_EQ(Make(905, SightFields({0, 0, 0}, c.b, c.target, c.maxDistance, c.mode))->Test(0), c.answer)
        << "mode " << c.mode << " to " << c.b.x << " max " << c.maxDistance;
  }
  // What the ray carries: the ignored entity, the shorter distance, bit 0
  // of the flags and the masks.
  g_entityAt = scenery.at = 1e30f;
  // The points are 30 apart and the limit is 12, so the ray gets the smaller, 12, and a direction
  // of length 1 from (0, 0, 30). Mode 2 is needed here: mode 0 tests no entities and would leave
  // g_lastQuery stale.
  Make(905, SightFields({0, 0, 0}, {0, 0, 30}, 0, 12, 2))->Test(0);
  EXPECT_EQ(g_lastQuery.ignoreGuid, 7000u);
  EXPECT_EQ(g_lastQuery.maxDistance, 12.0f);
  EXPECT_EQ(g_lastQuery.flags, 1u);
  EXPECT_EQ(g_lastQuery.excludeMask, 10u);
  EXPECT_EQ(g_lastQuery.includeMask, -1);
  EXPECT_EQ(g_lastQuery.direction.z, 1.0f);
}

TEST_F(BTPhysicsConditionsTest, OlderLineOfSightBodies) {
  ChunkBuilder v1;
  BTTreeWriter_Param(v1, BTTreeWriter_PointParam(1, 0, 0));
  BTTreeWriter_Param(v1, BTTreeWriter_PointParam(2, 0, 0));
  // The numbers 40, 3 and 5 differ, so a swap of the distance and the two masks would show.
  v1.F32(40).I32(3).I32(5).U8(0).I32(1);
  auto* d = Def<BTLineOfSightDef>(Make(905, v1.Take(), 1));
  EXPECT_EQ(d->maxDistance, 40.0f);
  EXPECT_EQ(d->excludeMask, 3);
  EXPECT_EQ(d->includeMask, 5);
  EXPECT_EQ(d->rayFlags, 0);
  EXPECT_EQ(d->castMode, 1);
  EXPECT_EQ(d->fromPoint, 0u);
}

class BTSweepTest : public BTWorldTest {
 protected:
  void SetUp() override {
    BTWorldTest::SetUp();
    Physics_Init();
    Physics_Reset();
  }
  // The wall's handle is destroyed while the physics world is still up; the reset and shutdown
  // must come after it.
  void TearDown() override {
    BTWorldTest::TearDown();
    if (wall) PhysicsHandle_Destroy(wall);
    Physics_Reset();
    Physics_Shutdown();
  }
  // A static 2 x 2 x 2 block at (5, -5, 0).
  PhysicsHandle* Wall() {
    BoxVolume_ConstructFromMinMax(&shape, -1, 1, -1, 1, -1, 1);
    wall = PhysicsHandle_Create(kPhysicsBodyStatic);
    PhysicsHandle_SetShape(wall, &shape);
    // The block then spans x 4 to 6 around the line y = -5, z = 0, which is the line that Sweep
    // follows from x = 0 to x = 10.
    PhysicsHandle_Teleport(wall, Vec3{5, -5, 0});
    return wall;
  }
  BTConditionNode* Sweep(uint32_t mode, uint8_t staticBodies, bool withMax) {
    ChunkBuilder w;
    BTTreeWriter_Param(w, BTTreeWriter_PointParam(0, -5, 0));
    BTTreeWriter_Param(w, BTTreeWriter_PointParam(10, -5, 0));
    w.U32(mode);
    BTTreeWriter_Param(w, BTTreeWriter_EntityParam(999));
    BTTreeWriter_Param(w, BTTreeWriter_FloatParam(0.5f));
    w.U8(staticBodies).U8(0).U8(0).U8(0).U8(0);
    BTTreeWriter_Param(w, BTTreeWriter_EntityParam(999));
    // Without a maximum the slot holds a point where a float belongs, and a blocked sweep is then
    // expected to fail just the same.
    BTTreeWriter_Param(w, withMax ? BTTreeWriter_FloatParam(1.0f) : BTTreeWriter_PointParam(0, 0, 0));
    return Make(922, w.Take());
  }
  BoxVolume shape;
  PhysicsHandle* wall = nullptr;
};

TEST_F(BTSweepTest, ASweptSphereAgainstABlockHalfWay) {
  EXPECT_TRUE(Sweep(2, 1, false)->Test(0)) << "nothing in the way";
  ASSERT_TRUE(Wall() && wall->body);
  // A sphere of radius 0.5 meets the face at x = 4 when its centre is at 3.5. That is 6.5 short of
  // the goal at 10, well over the 1.0 given.
  EXPECT_FALSE(Sweep(2, 1, true)->Test(0)) << "blocked half way, more than 1 m short";
  EXPECT_FALSE(Sweep(2, 1, false)->Test(0));
  EXPECT_TRUE(Sweep(2, 0, false)->Test(0)) << "static bodies not asked for";
  // The ignored entity's body does not block.
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 8800);
  // The object borrows the fixture's wall, which makes the blocking body belong to entity 8800.
  // The handle is taken back before the delete, so TearDown remains the one place that destroys
  // it.
  object->handle = wall;
  BTConditionNode* n = Sweep(2, 1, false);
  // The definition is changed after the node was made, which works because the node reads it when
  // it is tested.
  SetEntity(&Def<BTSweepClearDef>(n)->ignore, 8800);
  EXPECT_TRUE(n->Test(0));
  object->handle = nullptr;
  delete object;
  // A radius that is no float, and the actor's box of an owner without one.
  n = Sweep(2, 1, false);
  SetPoint(&Def<BTSweepClearDef>(n)->shapeRadius, Vec3{1, 1, 1});
  EXPECT_FALSE(n->Test(0));
  EXPECT_FALSE(Sweep(0, 1, false)->Test(0));
}

TEST_F(BTSweepTest, AFootprintSweepsWithoutItsOwnBody) {
  ASSERT_TRUE(Wall() && wall->body);
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 8900);
  object->handle = wall;
  BTConditionNode* own = Sweep(1, 1, false);
  SetEntity(&Def<BTSweepClearDef>(own)->shapeEntity, 8900);
  EXPECT_TRUE(own->Test(0)) << "the footprint's own body does not stop it";
  BTConditionNode* unknown = Sweep(1, 1, false);
  // No object with GUID 8901 is made here, so the footprint has no shape to take; the sweep still
  // runs into the block and answers no.
  SetEntity(&Def<BTSweepClearDef>(unknown)->shapeEntity, 8901);
  EXPECT_FALSE(unknown->Test(0)) << "an empty shape is stopped by the block";
  object->handle = nullptr;
  delete object;

  OrientedBox box;
  // The bounds are given as a minimum and maximum per axis: x 1 to 3 gives centre 2 and half
  // extent 1, y -2 to 2 gives half extent 2, and z 0 to 10 gives centre 5 and half extent 5.
  OrientedRect_InitFromRect(&box, Aabb{1, 3, -2, 2, 0, 10});
  EXPECT_EQ(box.halfExtents.x, 1.0f);
  EXPECT_EQ(box.halfExtents.y, 2.0f);
  EXPECT_EQ(box.halfExtents.z, 5.0f);
  EXPECT_EQ(box.centre.x, 2.0f);
  EXPECT_EQ(box.centre.z, 5.0f);
  EXPECT_EQ(box.axes[1].y, 1.0f);
  EXPECT_EQ(box.axes[0].y, 0.0f);
}

}  // namespace
