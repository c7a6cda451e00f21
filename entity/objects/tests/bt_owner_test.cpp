/*
 * Tests the owner wrapper that a PhysicalObject is given through PhysicalObjectBTOwner_Create:
 * moving, body settings, usability, bones and sounds. Each test makes physical objects by GUID,
 * wraps them with OwnerOf and compares the wrapper's answers with the object's own state. Game
 * objects are added later under the same GUID, so the answers before and after can both be
 * checked.
 */
#include "entity/objects/tests/physical_test_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

// A game object whose GetModelInstance leaves its render model's mesh out.
class BtOwnerHiddenMeshObject : public GameObject {
 public:
  // EntityCore is a virtual base, so this most derived class must construct it itself; the
  // initializer inside GameObject is ignored here.
  explicit BtOwnerHiddenMeshObject(EntityGuid id) : EntityCore(kObjTestClass, id), GameObject(id) {}
  ObjectModel* GetModelInstance() override { return nullptr; }
};

class BtOwnerTest : public PhysicalObjectsTest {
 protected:
  // The fixture keeps each wrapper made here and deletes it in TearDown, so tests must not delete
  // them.
  PhysicalObjectBTOwner* OwnerOf(PhysicalObject* o) {
    owners_.push_back(PhysicalObjectBTOwner_Create(o));
    return owners_.back();
  }
  void TearDown() override {
    // Wrappers go before the base fixture is torn down, while the objects they wrap have not yet
    // been released by it.
    for (PhysicalObjectBTOwner* owner : owners_) delete owner;
    owners_.clear();
    PhysicalObjectsTest::TearDown();
  }
  std::vector<PhysicalObjectBTOwner*> owners_;
};

// The rows share one mover and each starts where the last one ended, so their order matters. The
// refused first row leaves it at the origin, and the third puts it at z 1, from where the forced
// row crosses the wall.
TEST_F(BtOwnerTest, MoveToSweepsUnlessShortOrForced) {
  PhysicalObject* mover = MakePhysical(1000, true, Vec3{0, 0, 0});
  PhysicalObject* wall = MakePhysical(1001);
  GiveBody(wall, kPhysicsBodyStatic, Vec3{2, 0, 0}, Vec3{0.5f, 2, 2});
  PhysicalObjectBTOwner* owner = OwnerOf(mover);
  struct Row {
    Vec3 to;
    bool forced;
    bool moves;
  } rows[] = {
      {{4, 0, 0}, false, false},        // the wall is in the way: refused
      {{0.0005f, 0, 0}, false, true},   // below 1e-3: no sweep
      {{0, 0, 1}, false, true},         // clear path
      {{4, 0, 1}, true, true},          // forced: through the wall
  };
  for (const Row& row : rows) {
    const Vec3 before = mover->GetWorldPosition();
    EXPECT_EQ(owner->MoveTo(row.to, row.forced), row.moves) << row.to.x;
    const Vec3 after = mover->GetWorldPosition();
    // The tolerances are squared distances. The short move of 0.0005 squares to 2.5e-7, above the
    // 1e-8 limit, so a mover that stayed put would fail that row.
    if (row.moves) EXPECT_NEAR(Vec3_DistanceSq(after, row.to), 0.0f, 1e-8f) << row.to.x;
    else EXPECT_NEAR(Vec3_DistanceSq(after, before), 0.0f, 1e-10f);
  }
}

TEST_F(BtOwnerTest, BodyQuestionsWithAndWithoutAHandle) {
  PhysicalObject* bare = MakePhysical(1010);
  PhysicalObjectBTOwner* owner = OwnerOf(bare);
  EXPECT_EQ(owner->GetPhysicsType(), 4u);
  // Left unset on purpose of the check: the call must write both entries even without a body.
  int32_t info[2];
  owner->GetShapeInfo(info);
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(info[1], -1);
  Aabb box;
  EXPECT_FALSE(owner->GetShapeBox(&box));
  EXPECT_FALSE(owner->GetBodyFlag0());
  owner->SetBodyFlag1(true);  // nothing to set
  EXPECT_EQ(owner->GetGuid(), 1010u);
  // In the GUID table: usable once its in-world object exists.
  EXPECT_FALSE(owner->IsUsable());
  // The same GUID as the physical object is what ties the two together; the wrapper made earlier
  // finds the new object without being recreated.
  MakeObject(1010, false);
  EXPECT_TRUE(owner->IsUsable());
  EXPECT_NE(owner->gameObject, nullptr);

  PhysicalObject* o = MakePhysical(1011, true);
  PhysicalObjectBTOwner* bodied = OwnerOf(o);
  EXPECT_EQ(bodied->GetPhysicsType(), uint32_t(kPhysicsBodyDynamic));
  bodied->SetPhysicsType(kPhysicsBodyKinematic);
  EXPECT_EQ(o->handle->type, kPhysicsBodyKinematic);
  // Starting from zero shows that the 0x2 read below comes from SetBodyFlag1 alone.
  EXPECT_EQ(o->handle->body->userFlags, 0u);
  bodied->SetBodyFlag1(true);
  EXPECT_TRUE(bodied->GetBodyFlag1());
  EXPECT_FALSE(bodied->GetBodyFlag0());
  EXPECT_EQ(PhysicalObject_BodyUserFlags(o), 0x2u);
  bodied->SetCollidable(false);
  // Comparing with the whole mask requires both bits, 0x1000000 and 0x800000, to be set; the later
  // comparison with zero requires both to be cleared.
  EXPECT_EQ(o->handle->body->flags & 0x1800000u, 0x1800000u);
  bodied->SetCollidable(true);
  EXPECT_EQ(o->handle->body->flags & 0x1800000u, 0u);
  ASSERT_TRUE(bodied->GetShapeBox(&box));
  EXPECT_EQ(box.maxX, 0.5f);
  bodied->GetShapeInfo(info);
  EXPECT_EQ(info[1], o->handle->handleId);
  EntityCore_RequestDestroy(o);
  EXPECT_FALSE(bodied->IsUsable());
}

TEST_F(BtOwnerTest, BonesSoundsAndTheRestTransformFallback) {
  PhysicalObject* o = MakePhysical(1020, true, Vec3{1, 0, 0});
  PhysicalObjectBTOwner* owner = OwnerOf(o);
  EXPECT_EQ(owner->GetPosition(kObjTestBoneA).x, 1.0f);  // no game object: the target's position
  EXPECT_FALSE(owner->IsPlayingSound(0));
  ObjTestGameObject* g = MakeObject(1020);
  MeshOf(g)->position = Vec3{5, 5, 5};
  // The mesh stands at y 5, so 6 means the bone's own offset of 1 was added.
  EXPECT_EQ(owner->GetPosition(kObjTestBoneA).y, 6.0f);
  // The 1.0 is the physical object's x; the mesh would have given 5.
  EXPECT_EQ(owner->GetPosition(0x1234).x, 1.0f);  // a missing bone keeps the position
  EXPECT_FALSE(owner->IsPlayingSound(0));        // no voice
  g->voice = 3;
  EXPECT_TRUE(owner->IsPlayingSound(0));
  owner->PlaySound(0);
  owner->PlaySound(0x77);
  owner->PlaySoundEvent(0x78);
  // Three calls leave exactly two records, and the comparison fixes their order as well as their
  // number.
  EXPECT_EQ(recorder.Types(), (std::vector<uint16_t>{191, 178}));

  // A subclass leaving its mesh out: the slot-0 model's rest transform,
  // placed by the target.
  PhysicalObject* p = MakePhysical(1021, true, Vec3{0, 0, 2});
  auto* hidden = new BtOwnerHiddenMeshObject(1021);
  made_.push_back(hidden);
  hidden->renderModel.modelInstance = ObjectModel_Construct(0x5150);
  // Slot 0 must hold the same hash as models.restModel below, since the rest transform is looked
  // up by that model.
  hidden->renderModel.modelInstance->modelHashes[0] = 0x5150;
  models.restModel = 0x5150;
  models.restBone = 0xB1;
  models.restAt = Vec3{0, 1, 0};
  Vec3 at;
  PhysicalObjectBTOwner* second = OwnerOf(p);
  ASSERT_TRUE(PhysicalObjectBTOwner_GetBoneTransform(second, 0xB1, &at, nullptr, 1, -1));
  // The rest offset (0, 1, 0) added to the target's position (0, 0, 2) gives (0, 1, 2).
  EXPECT_NEAR(at.y, 1.0f, 1e-5f);
  EXPECT_NEAR(at.z, 2.0f, 1e-5f);
  // Only 0xB1 was given a rest transform, so another bone must fail instead of falling back to the
  // target's position.
  EXPECT_FALSE(PhysicalObjectBTOwner_GetBoneTransform(second, 0xB2, &at, nullptr, 1, -1));
}
