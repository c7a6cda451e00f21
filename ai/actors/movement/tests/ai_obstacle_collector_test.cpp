// The soldier's obstacle collector over a small physics world: its own body
// and bodies of no common collision bit are never listed, characters are
// listed by their oriented boxes, and vehicles' shared records keep their
// last box once the vehicle is gone.
#include <gtest/gtest.h>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/brains/tests/ai_vehicle_fixture.h"
#include "ai/actors/movement/ai_obstacle_collector.h"
#include "ai/behaviour/core/bt_owner.h"
#include "game/entities/base/entity_registries.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/character/character.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"

namespace {

class ObstacleCollectorTest : public AIActorBrainFixture {
 protected:
  void TearDown() override {
    for (PhysicsHandle* h : handles_) PhysicsHandle_Destroy(h);
    AIActorBrainFixture::TearDown();
  }
  // A dynamic (or keyframed) body of a 1 m box at the point.
  PhysicsBody* Body(uint32_t owner, Vec3 at, int32_t type = kPhysicsBodyDynamic, uint32_t mask = 0x1) {
    PhysicsHandle* h = PhysicsHandle_Create(type);
    handles_.push_back(h);
    PhysicsBody* b = h->body;
    b->owner = owner;
    b->centre = Vec4{at.x, at.y, at.z, 0};
    b->box = Aabb{at.x - 0.5f, at.x + 0.5f, at.y - 0.5f, at.y + 0.5f, at.z - 0.5f, at.z + 0.5f};
    b->collisionMask = mask;
    b->collisionCategories = 0x1;
    return b;
  }
  // A soldier at the point, its own (keyframed) body with it.
  Character* Placed(EntityGuid guid, Vec3 at) {
    Character* c = Soldier(guid);
    if (!CharacterRegistry_Find(guid)) CharacterRegistry_Add(c);
    c->SetTransform(at, Matrix3_Identity(), false);
    if (c->handle && c->handle->body) {
      PhysicsBody* b = c->handle->body;
      b->centre = Vec4{at.x, at.y, at.z, 0};
      b->box = Aabb{at.x - 0.3f, at.x + 0.3f, at.y - 0.9f, at.y + 0.9f, at.z - 0.3f, at.z + 0.3f};
      b->collisionMask = 0x4;
      b->collisionCategories = 0x4;
    }
    c->motionBox.box.centre = Vec4{at.x, at.y, at.z, 0};
    c->motionBox.box.halfExtents = Vec4{0.3f, 0.9f, 0.2f, 0};
    // Turned a quarter about the vertical: x and z half extents swap places.
    c->motionBox.box.axes[0] = Vec4{0, 0, 1, 0};
    c->motionBox.box.axes[1] = Vec4{0, 1, 0, 0};
    c->motionBox.box.axes[2] = Vec4{-1, 0, 0, 0};
    return c;
  }
  std::vector<PhysicsHandle*> handles_;
};

TEST_F(ObstacleCollectorTest, ListsNeighboursButNeverItsOwnBody) {
  {  // Without a body every bit counts.
    AIActorBrain bodiless(nullptr);
    EXPECT_EQ(bodiless.obstacles.CollisionMask(), 0xFFFFFFFFu);
  }
  Character* self = Placed(40, Vec3{10, 0, 10});
  ASSERT_NE(self->handle, nullptr);
  AIActorBrain* brain = BrainOf(self);
  EXPECT_EQ(brain->obstacles.CollisionMask(), 0x24u);

  Character* other = Placed(41, Vec3{12, 0, 10});
  other->postureType = 3;
  Body(50, Vec3{10, 0, 12}, kPhysicsBodyKeyframed, 0x20);  // a crate on rails
  Body(51, Vec3{8, 0, 10}, kPhysicsBodyDynamic, 0x4);
  Body(54, Vec3{8, 0, 11}, kPhysicsBodyDynamic, 0x2);      // no bit in common
  Body(52, Vec3{10, 0, 8}, kPhysicsBodyDynamic, 0x4)->flags |= kBodyDisabled;
  Body(53, Vec3{10, 0, 30}, kPhysicsBodyDynamic, 0x4);     // beyond 8 m

  brain->CollectObstacles();  // the avoid timer's work
  AvoidanceList& found = brain->obstacles.found;
  ASSERT_EQ(found.count, 3u);
  const AvoidanceObstacle* rolling = AvoidanceList_Find(&found, 51);
  ASSERT_NE(rolling, nullptr);
  EXPECT_EQ(rolling->flags, kAvoidTargetGated);  // a dynamic body
  EXPECT_EQ(AvoidanceList_Find(&found, 40), nullptr);
  const AvoidanceObstacle* soldier = AvoidanceList_Find(&found, 41);
  ASSERT_NE(soldier, nullptr);
  // The character's oriented box and the world box around it.
  EXPECT_FLOAT_EQ(soldier->bounds.minX, 12 - 0.2f);
  EXPECT_FLOAT_EQ(soldier->bounds.maxZ, 10 + 0.3f);
  EXPECT_FLOAT_EQ(soldier->bounds.maxY, 0.9f);
  EXPECT_EQ(soldier->flags, kAvoidSoft | kAvoidInCover);  // a keyframed body in cover
  const AvoidanceObstacle* crate = AvoidanceList_Find(&found, 50);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->flags, kAvoidSoft);  // keyframed: state bit 7
  EXPECT_FLOAT_EQ(crate->bounds.minZ, 11.5f);

  // A second collection starts afresh.
  brain->CollectObstacles();
  EXPECT_EQ(found.count, 3u);
  // Later ones refill the nodes kept from the last: a body gone is gone, a
  // body moved is where it is now, one come near is listed.
  PhysicsBody* crateBody = nullptr;
  for (PhysicsHandle* h : handles_)
    if (h->body->owner == 50) crateBody = h->body;
  ASSERT_NE(crateBody, nullptr);
  crateBody->flags |= kBodyDisabled;
  Broadphase_NoteBodiesChanged();
  brain->CollectObstacles();
  EXPECT_EQ(found.count, 2u);
  EXPECT_EQ(AvoidanceList_Find(&found, 50), nullptr);
  crateBody->flags &= ~kBodyDisabled;
  crateBody->box = Aabb{10.5f, 11.5f, -0.5f, 0.5f, 12.5f, 13.5f};
  Body(55, Vec3{9, 0, 9}, kPhysicsBodyDynamic, 0x4);
  Broadphase_NoteBodiesChanged();
  brain->CollectObstacles();
  EXPECT_EQ(found.count, 4u);
  ASSERT_NE(AvoidanceList_Find(&found, 50), nullptr);
  EXPECT_FLOAT_EQ(AvoidanceList_Find(&found, 50)->bounds.minZ, 12.5f);
  EXPECT_NE(AvoidanceList_Find(&found, 55), nullptr);
  uint32_t walked = 0;
  for (AvoidanceNode* n = found.head; n; n = n->next) walked++;
  EXPECT_EQ(walked, found.count);
}

class BoxedVehicles : public VehicleService {
 public:
  bool Vehicle_OrientedBox(uint32_t id, OrientedBox* out) override {
    if (id != 500 || !alive) return false;
    *out = box;
    return true;
  }
  bool alive = true;
  OrientedBox box{};
};

TEST_F(ObstacleCollectorTest, SharedRecordsFollowTheirVehicleAndKeepTheLastBox) {
  BoxedVehicles vehicles;
  VehicleService_Install(&vehicles);
  AIActorBrain* brain = BrainOf(Placed(40, Vec3{0, 0, 0}));
  AvoidanceObstacle pushed;
  pushed.entityId = 500;
  pushed.flags = kAvoidHeld;
  pushed.velocity = Vec3{1, 0, 0};
  AIObstacleCollector_ShareRecord(&brain->obstacles, pushed);
  pushed.velocity = Vec3{2, 0, 0};
  pushed.flags = 0;
  AIObstacleCollector_ShareRecord(&brain->obstacles, pushed);  // same GUID: overwritten
  AvoidanceList& shared = brain->obstacles.shared;
  ASSERT_EQ(shared.count, 1u);
  EXPECT_EQ(shared.head->record->velocity.x, 2.0f);
  EXPECT_EQ(shared.head->record->flags, kAvoidHeld);  // flags stay

  vehicles.box.centre = Vec4{3, 0, 4, 0};
  brain->CollectObstacles();
  EXPECT_EQ(shared.head->record->box.centre.x, 3.0f);
  vehicles.alive = false;
  vehicles.box.centre = Vec4{9, 0, 9, 0};
  brain->CollectObstacles();
  EXPECT_EQ(shared.head->record->box.centre.x, 3.0f);
  EXPECT_EQ(shared.head->record->box.centre.z, 4.0f);
  VehicleService_Install(nullptr);
}

}  // namespace

namespace {

// One driven vehicle (id 700) at (10, 0, 10) on the physics body the test
// gives it.
class DrivenVehicles : public VehicleService {
 public:
  bool Vehicle_Transform(uint32_t id, Vec3* position, Matrix3* basis) override {
    if (id != 700) return false;
    *position = Vec3{10, 0, 10};
    *basis = Matrix3_Identity();
    return true;
  }
  uint32_t Vehicle_DriveMode(uint32_t id) override { return id == 700 ? mode : 0; }
  int32_t Vehicle_PhysicsBodyId(uint32_t id) override { return id == 700 ? bodyId : -1; }
  uint32_t mode = 0;
  int32_t bodyId = -1;
};

}  // namespace

TEST_F(ObstacleCollectorTest, DrivenVehiclePushesItsBoxToTheSoldiersItOverlaps) {
  DrivenVehicles vehicles;
  VehicleService_Install(&vehicles);
  TestVehicleEntity truck(32790, 700);
  ASSERT_TRUE(EntityRegistry_Add(VehicleRegistry(), &truck));
  TestVehicleOwner owner(700);
  AIVehicleBrain brain(&owner);
  PhysicsBody* own = Body(700, Vec3{10, 0, 10}, kPhysicsBodyKeyframed, 0x4);
  own->box = Aabb{8, 12, -1, 1, 7, 13};
  own->collisionCategories = 0x4;
  vehicles.bodyId = own->id;
  // A soldier beside the truck's side and one 15 m away (in the search box,
  // clear of the truck).
  Character* near = Placed(60, Vec3{11.5f, 0, 10});
  Character* far = Placed(61, Vec3{10, 0, 25});
  AIActorBrain* nearBrain = BrainOf(near);
  AIActorBrain* farBrain = BrainOf(far);
  near->behaviour = nearBrain;
  far->behaviour = farBrain;

  // Parked (not drive state 4): nothing collected, nothing pushed.
  brain.CollectObstacles();
  EXPECT_EQ(brain.obstacles.found.count, 0u);
  EXPECT_EQ(nearBrain->obstacles.shared.count, 0u);

  vehicles.mode = kAIVehicleDrivenState;
  EXPECT_EQ(brain.obstacles.CollisionMask(), 0x4u);
  brain.CollectObstacles();
  EXPECT_EQ(AvoidanceList_Find(&brain.obstacles.found, 700), nullptr);  // never its own body
  EXPECT_NE(AvoidanceList_Find(&brain.obstacles.found, 60), nullptr);
  EXPECT_NE(AvoidanceList_Find(&brain.obstacles.found, 61), nullptr);
  const AvoidanceObstacle* pushed = AvoidanceList_Find(&nearBrain->obstacles.shared, 700);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(pushed->flags & (kAvoidSoft | kAvoidHeld | kAvoidTargetGated), kAvoidHeld);
  EXPECT_FLOAT_EQ(pushed->box.halfExtents.z, 3.0f);
  EXPECT_EQ(farBrain->obstacles.shared.count, 0u);
  // A second collection overwrites the record instead of adding one.
  brain.CollectObstacles();
  EXPECT_EQ(nearBrain->obstacles.shared.count, 1u);

  near->behaviour = nullptr;
  far->behaviour = nullptr;
  EntityRegistry_Remove(VehicleRegistry(), &truck);
  VehicleService_Install(nullptr);
}
