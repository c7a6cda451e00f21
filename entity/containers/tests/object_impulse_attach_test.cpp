// A container object's hit impulses on its dynamic bodies (away from the
// origin, straight up at it, nothing beyond the outer radius, explosions
// with unusable numbers) and the models hung on its blocks across a
// rebuild of the tree.
#include <cmath>
#include <string>

#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "app/console.h"
#include "containers_test_support.h"
#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/object/object_attachments.h"
#include "entity/core/explosion_definition.h"
#include "foundation/text/log_hook.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"
#include "resources/models/model_chunks.h"
#include "tools/model_chunk_writer.h"

namespace {

// The tests share one object, reached through object_, and read the result of each push from the
// linear velocity of its bodies. The step length belongs to the global physics world, so it is
// saved and put back around every test.
class ObjectImpulseAttachTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    // SaidSince reads messages back from the console's ring, so the console must exist. An earlier
    // test in the same process may already have set it up, hence the check.
    if (!Console_IsInitialised()) Console_Init();
    savedStep_ = Physics_World()->stepLength;
    Physics_World()->stepLength = 0.1f;  // impulses are per step
  }
  void TearDown() override {
    Physics_World()->stepLength = savedStep_;
    // The object goes before the base fixture is torn down, because its blocks were built from
    // definitions made through that fixture's helpers. If a test stopped before calling Object,
    // the pointer is null and the delete does nothing.
    delete object_;
    object_ = nullptr;
    BlockTreeTest::TearDown();
  }
  // An object of group 800 holding two bodies (801, 802) with one-bone
  // models, switched on.
  ContainerObject* Object(uint32_t bodyFlags) {
    Body(801, bodyFlags)->modelKey = AddModel("barrel");
    Body(802, bodyFlags)->modelKey = AddModel("barrel");
    Group(800, {801, 802});
    object_ = new ContainerObject;
    object_->definitionId = 800;
    // The state has to be on before the rebuild. With kStateOff a rebuild leaves root null, and
    // Child would then read through a null pointer.
    object_->state.values[0] = kStateOn;
    ContainerObject_Rebuild(object_);
    return object_;
  }
  // Both casts are unchecked: they hold only while the root is group 800 and i is 0 (body 801) or
  // 1 (body 802). Switching the object off and on makes new blocks, so call this again after that
  // instead of keeping the pointer.
  BodyBlock* Child(uint32_t i) {
    return static_cast<BodyBlock*>(static_cast<GroupBlock*>(object_->root)->children.data[i]);
  }
  static Vec3 Velocity(BodyBlock* b) {
    const Vec4& v = b->body->body->linearVelocity;
    return Vec3{v.x, v.y, v.z};
  }
  // Clears only the linear velocity, so that the next reading shows one push and not the sum of
  // several. Spin and position stay as they are.
  static void Still(BodyBlock* b) { b->body->body->linearVelocity = Vec4{0, 0, 0, 0}; }
  // A usable explosion that pushes at any distance below 10 units. Tests spoil one field of it at
  // a time, so its other values must stay acceptable.
  static ExplosionDefinition Explosion() {
    ExplosionDefinition e{};
    e.innerRadius = 1.0f;
    e.outerRadius = 10.0f;
    e.pushInner = 20.0f;
    e.pushOuter = 2.0f;
    e.flag = 1;  // a velocity change
    return e;
  }
  static bool SaidSince(uint32_t mark, const char* part) {
    const uint32_t fresh = Log_ThreadMessageCount() - mark;
    const uint32_t total = Console_RingLineCount();
    for (uint32_t i = total > fresh ? total - fresh : 0; i < total; ++i) {
      std::string narrow;
      // Narrowing keeps the low byte of each character, which is enough to match plain ASCII text.
      // A null line gives an empty string.
      for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
      if (narrow.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // Whether the model carries the child, and on which bone.
  static bool Carries(ModelInstance* m, ModelInstance* child, int32_t* bone) {
    // A null model carries nothing. The bone is written only on a match, so callers reset it to -1
    // first if they mean to check it.
    for (AttachNode* n = m ? m->nodes : nullptr; n; n = n->nextSibling) {
      if (AttachNode_AsModelInstance(n->ChildMesh()) != child) continue;
      *bone = n->GetAnchorBone();
      return true;
    }
    return false;
  }

  ContainerObject* object_ = nullptr;
  float savedStep_ = 0.0f;
};

}  // namespace

TEST_F(ObjectImpulseAttachTest, AHitPushesDynamicBodiesAwayUpAtTheOriginAndNothingBeyondTheOuterRadius) {
  // Without a network game no impulse is applied at all, so the checks for a push depend on this
  // call.
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Object(kBodyDefDynamic);
  BodyBlock* near = Child(0);
  BodyBlock* far = Child(1);
  ASSERT_TRUE(near->body && far->body);
  ASSERT_EQ(near->body->type, kPhysicsBodyDynamic);
  const ExplosionDefinition e = Explosion();
  const Vec3 origin{5, 0, 0};

  // Zero direction: away from the origin; beyond the outer radius nothing.
  PhysicsHandle_Teleport(near->body, Vec3{8, 0, 0});
  // This body is 16 units from the origin, past the outer radius of 10. The near one is 3 units
  // away along x alone, between the two radii, so a push away from the origin can show only in x.
  PhysicsHandle_Teleport(far->body, Vec3{5, 0, 16});
  Still(near);
  Still(far);
  // A last argument of -1 singles out no body, so distance alone decides who is pushed. The later
  // calls pass a body id to reach just one.
  ContainerObject_ApplyImpulse(object_, origin, Vec3{0, 0, 0}, nullptr, &e, -1);
  const Vec3 pushed = Velocity(near);
  EXPECT_GT(pushed.x, 0.0f);
  EXPECT_NEAR(pushed.y, 0.0f, 1e-6f);
  EXPECT_NEAR(pushed.z, 0.0f, 1e-6f);
  EXPECT_EQ(Velocity(far).x, 0.0f);
  EXPECT_EQ(Velocity(far).z, 0.0f);

  // A body exactly at the origin, alone by its body id: straight up by the
  // inner push, as an impulse of (0, 20, 0) moves the other body.
  PhysicsHandle_Teleport(far->body, origin);
  Still(near);
  ContainerObject_ApplyImpulse(object_, origin, Vec3{0, 0, 0}, nullptr, &e, far->body->bodyId);
  const Vec3 up = Velocity(far);
  EXPECT_EQ(Velocity(near).x, 0.0f) << "another body id";
  EXPECT_NEAR(up.x, 0.0f, 1e-6f);
  EXPECT_NEAR(up.z, 0.0f, 1e-6f);
  // This gives the yardstick: both bodies have the same model and flags, so equal impulses must
  // give equal speeds, and the test needs no mass of its own.
  near->AddImpulse(Vec3{0, 20, 0}, PhysicsHandle_GetPosition(near->body), true);
  EXPECT_GT(up.y, 0.0f);
  EXPECT_FLOAT_EQ(up.y, Velocity(near).y);

  // A given direction is used as it is (normalised).
  Still(near);
  // The near body still lies on the +x side of the origin. A push along -z with no x part shows
  // that the given direction replaces the one worked out from the positions.
  ContainerObject_ApplyImpulse(object_, origin, Vec3{0, 0, -3}, nullptr, &e, near->body->bodyId);
  EXPECT_LT(Velocity(near).z, 0.0f);
  EXPECT_NEAR(Velocity(near).x, 0.0f, 1e-6f);
}

TEST_F(ObjectImpulseAttachTest, ATriggerPushesTheBodyAtItsPathOnly) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Object(kBodyDefDynamic);
  BodyBlock* a = Child(0);
  BodyBlock* b = Child(1);
  Still(a);
  Still(b);
  const Vec3 at = PhysicsHandle_GetPosition(b->body);
  ContainerObject_TriggerBody(object_, Vec3{0, 0, 4}, at, b->path);
  EXPECT_GT(Velocity(b).z, 0.0f);
  // Body a is not stilled again after this, so the later zero checks on it cover every call so
  // far.
  EXPECT_EQ(Velocity(a).z, 0.0f);
  // The group itself, a path past the group's children and -1: nothing.
  Still(b);
  for (int32_t path : {0, PathId_Child(0, 7), -1}) ContainerObject_TriggerBody(object_, Vec3{0, 0, 4}, at, path);
  EXPECT_EQ(Velocity(a).z, 0.0f);
  EXPECT_EQ(Velocity(b).z, 0.0f);
  NetGame_End();
  // The same arguments pushed this body at the start of the test, so only the ended network game
  // can explain the zero now.
  ContainerObject_TriggerBody(object_, Vec3{0, 0, 4}, at, b->path);
  EXPECT_EQ(Velocity(b).z, 0.0f);
}

TEST_F(ObjectImpulseAttachTest, UnusableExplosionsAndAMissingNetworkGamePushNothing) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Object(kBodyDefDynamic);
  BodyBlock* b = Child(0);
  // Two units from the explosion lies between the radii 1 and 10, so an unspoiled explosion would
  // push this body along x. Without that, a zero velocity would prove nothing.
  PhysicsHandle_Teleport(b->body, Vec3{2, 0, 0});
  struct Case {
    const char* name;
    void (*spoil)(ExplosionDefinition*);
  } cases[] = {
      {"negative outer radius", [](ExplosionDefinition* e) { e->outerRadius = -10.0f; }},
      {"negative inner push", [](ExplosionDefinition* e) { e->pushInner = -20.0f; }},
      {"infinite outer push", [](ExplosionDefinition* e) { e->pushOuter = INFINITY; }},
      {"not-a-number inner radius", [](ExplosionDefinition* e) { e->innerRadius = NAN; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a new copy, so exactly one field is bad and the refusal can be put
    // down to it.
    ExplosionDefinition e = Explosion();
    k.spoil(&e);
    Still(b);
    const uint32_t mark = Log_ThreadMessageCount();
    ContainerObject_ApplyImpulse(object_, Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, &e, -1);
    EXPECT_EQ(Velocity(b).x, 0.0f);
    EXPECT_TRUE(SaidSince(mark, "the explosion's radii or pushes are negative or not finite"));
  }
  NetGame_End();
  // The explosion is usable again here, which leaves the missing network game as the only reason
  // for no push.
  const ExplosionDefinition e = Explosion();
  Still(b);
  ContainerObject_ApplyImpulse(object_, Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, &e, -1);
  EXPECT_EQ(Velocity(b).x, 0.0f);
}

TEST_F(ObjectImpulseAttachTest, AModelHungOnABlockStaysAtItsBlockAndBoneAcrossARebuild) {
  Object(0);
  // The name resolves because Object has already added a model called barrel, so Object must run
  // first.
  ModelInstance* gun = ModelInstance_Construct(NameHash_Compute("barrel"));
  ASSERT_NE(gun, nullptr);
  // The path is kept instead of the block pointer, since it names the same place in the tree after
  // the blocks have been replaced.
  const int32_t second = Child(1)->path;
  EXPECT_FALSE(ContainerObject_AttachModel(object_, gun, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, 1, second))
      << "the skeleton has one bone";
  EXPECT_FALSE(ContainerObject_AttachModel(object_, gun, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, 0, -1));
  EXPECT_FALSE(ContainerObject_AttachModel(object_, nullptr, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, 0, second));
  // A refused attach must leave no record behind, or the next rebuild would try to hang a model
  // that was never accepted.
  EXPECT_EQ(object_->attachments, nullptr);
  ASSERT_TRUE(ContainerObject_AttachModel(object_, gun, Vec3{0, 1, 0}, Quat{0, 0, 0, 1}, 0, second));
  int32_t bone = -1;
  EXPECT_TRUE(Carries(Child(1)->model, gun, &bone));

  // The tree goes at rest and comes back: new blocks, the model on the
  // same block and bone.
  object_->state.values[0] = kStateOff;
  ContainerObject_Rebuild(object_);
  EXPECT_EQ(object_->root, nullptr);
  object_->state.values[0] = kStateOn;
  ContainerObject_Rebuild(object_);
  ASSERT_NE(object_->root, nullptr);
  // Carries leaves the bone alone when it finds nothing, so the value from the first attach is
  // cleared before it is checked again.
  bone = -1;
  EXPECT_TRUE(Carries(Child(1)->model, gun, &bone));
  EXPECT_EQ(bone, 0);
  EXPECT_FALSE(Carries(Child(0)->model, gun, &bone));
  // A rebuild of the same tree leaves it where it is, once.
  ContainerObject_Rebuild(object_);
  uint32_t nodes = 0;
  // Counts the nodes that carry a model. A rebuild that hung the gun again without noticing the
  // existing node would give 2.
  for (AttachNode* n = Child(1)->model->nodes; n; n = n->nextSibling) nodes += n->ChildMesh() != nullptr;
  EXPECT_EQ(nodes, 1u);

  ModelInstance* stranger = ModelInstance_Construct(NameHash_Compute("barrel"));
  // The stranger is built from the same name as the gun, so this shows that detaching goes by
  // instance and not by name.
  EXPECT_FALSE(ContainerObject_DetachModel(object_, stranger)) << "never attached";
  EXPECT_TRUE(ContainerObject_DetachModel(object_, gun));
  EXPECT_FALSE(Carries(Child(1)->model, gun, &bone));
  EXPECT_EQ(object_->attachments, nullptr);
  EXPECT_FALSE(ContainerObject_DetachModel(object_, gun));
  delete stranger;
  delete gun;
}

TEST_F(ObjectImpulseAttachTest, ANodeAtAnAttachmentPointIsHungAgainAfterARebuild) {
  Object(0);
  ChunkBuilder b;
  LocatorDesc handle;
  handle.name = "handle";
  handle.bone = 0;
  // Gives the barrel model one named point, handle, on its only bone. It has to be loaded before
  // AttachNode can find the point by its hash.
  ModelWriter_Hmpt(b, "barrel", {handle});
  ASSERT_TRUE(LoadBuilt(b, &LocatorChunk_Load));
  ModelInstance* gun = ModelInstance_Construct(NameHash_Compute("barrel"));
  const int32_t second = Child(1)->path;
  EXPECT_EQ(ContainerObject_AttachNode(object_, gun, second, NameHash_Compute("no such point")), nullptr);
  EXPECT_EQ(ContainerObject_AttachNode(object_, nullptr, second, NameHash_Compute("handle")), nullptr);
  EXPECT_EQ(object_->attachments, nullptr);
  // The path picks the second body at first, unlike the search after the rebuild, so the node is
  // expected to change blocks below.
  AttachNode* node = ContainerObject_AttachNode(object_, gun, second, NameHash_Compute("handle"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent, Child(1)->model);

  object_->state.values[0] = kStateOff;
  ContainerObject_Rebuild(object_);
  // The test keeps its node pointer while the tree is gone. Clearing the parent matters because
  // the model it pointed to no longer belongs to the tree.
  EXPECT_EQ(node->parent, nullptr) << "the old model let it go";
  object_->state.values[0] = kStateOn;
  ContainerObject_Rebuild(object_);
  // Hung again on the block the key names: the first body whose model has
  // the point (both bodies here show the same model).
  EXPECT_EQ(node->parent, Child(0)->model);

  // Detaching unlinks the node; it stays the owner's.
  EXPECT_TRUE(ContainerObject_DetachModel(object_, gun));
  EXPECT_EQ(node->parent, nullptr);
  EXPECT_EQ(object_->attachments, nullptr);
  // The node is unlinked from the block's model by now, and it goes before the gun it carries.
  delete node;
  delete gun;
}
