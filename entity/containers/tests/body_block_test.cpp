/*
 * Builds small block trees from definitions held in memory and checks what body blocks make of
 * them: the model, the physics body, attach points and animations. In each test the definitions
 * and models come first, then Build makes the instances, Switch turns the group on and Attach
 * joins it to an owner guid; the checks read the blocks after that. A network game, where a test
 * needs one, begins before the tree is built, because the type a dynamic body gets depends on it.
 * The second fixture adds a model with a named point, and its tests also cover a start phase that
 * outlives a released block.
 */
#include "containers_test_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {

constexpr uint32_t kBodyGuid = 0x7FFF0300u;

class BodyBlockTest : public BlockTreeTest {
 protected:
  // A group holding one body of these flags, switched on and attached.
  BodyBlock* Placed(uint32_t bodyFlags, bool withModel = true) {
    // The body is definition 801 and its group is 800, so a test that calls this must leave both
    // ids free.
    BodyDefinition* d = Body(801, bodyFlags);
    if (withModel) d->modelKey = AddModel("barrel");
    Group(800, {801});
    auto* g = static_cast<GroupBlock*>(Build(800));
    Switch(g, kStateOn);
    g->Attach(nullptr, kBodyGuid);
    // The cast holds because the group lists 801 as its one child and 801 is a body definition.
    return static_cast<BodyBlock*>(g->children.data[0]);
  }
};

TEST_F(BodyBlockTest, TheBodyTypeFollowsTheFlagsAndTheNetworkGame) {
  struct Case {
    uint32_t bodyFlags;
    bool netGame;
    bool hasBody;
    int32_t type;
    bool simulated;
  } cases[] = {
      {0, false, true, kPhysicsBodyStatic, false},
      {kBodyDefNoBody, false, false, 0, false},
      {kBodyDefDynamic, false, true, kPhysicsBodyKinematic, false},  // no network game object
      {kBodyDefDynamic, true, true, kPhysicsBodyDynamic, true},
  };
  // Each round makes and tears down a whole tree, since every row registers ids 800 and 801 again.
  for (const Case& c : cases) {
    if (c.netGame) {
      // The game must be running before Placed: the last two rows have the same flags, and only
      // this call makes one dynamic and the other kinematic.
      ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
    }
    BodyBlock* b = Placed(c.bodyFlags);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->model, nullptr);
    EXPECT_EQ(b->body != nullptr, c.hasBody) << c.bodyFlags;
    if (b->body) {
      EXPECT_EQ(b->body->type, c.type) << c.bodyFlags;
    }
    EXPECT_EQ((b->flags & kBodySimulated) != 0, c.simulated) << c.bodyFlags;
    // For the row without a body the left side falls back to kBodyGuid, so the comparison only
    // tests rows that have one.
    EXPECT_EQ(b->body ? b->body->body->owner : kBodyGuid, kBodyGuid);
    // A body with a model is in the owner's map under its path.
    EXPECT_EQ(TreeMap_Find(&owner_.blocks, uint32_t(b->path)) != nullptr, true);
    BlockDefinitionTable_ReleaseInstance(root_);
    // Both pointers named the instance just released, so they are cleared before anything can
    // reach it through them.
    root_ = owner_.root = nullptr;
    // Releasing the tree must take its entries out of the owner's map, or the next round would
    // find blocks that no longer exist.
    EXPECT_EQ(owner_.blocks.count, 0u);
    NetGame_End();
    // The definitions go last, after the instances built from them, which frees ids 800 and 801
    // for the next row.
    BlockDefinitionTable_Clear();
  }
}

// Flags 0 give a static body when there is a model, as the first row of the table test shows, so
// here the missing model alone accounts for the null body.
TEST_F(BodyBlockTest, WithoutAModelNoBodyIsMade) {
  BodyBlock* b = Placed(0, false);
  EXPECT_EQ(b->model, nullptr);
  EXPECT_EQ(b->body, nullptr);
  // Its transform is the container's.
  b->parent->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
  EXPECT_FLOAT_EQ(b->position.y, 2);
  EXPECT_TRUE(b->flags & kBlockTransformSet);
}

// Holding saves the current type in heldType and makes the body kinematic; letting go restores the
// saved type and sets heldType back to kBodyNotHeld.
TEST_F(BodyBlockTest, HoldingAndCarryingMakeTheBodyKinematicAndBack) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  BodyBlock* b = Placed(kBodyDefDynamic);
  ASSERT_NE(b->body, nullptr);
  BodyBlock_SetHeld(b, true);
  EXPECT_EQ(b->body->type, kPhysicsBodyKinematic);
  EXPECT_EQ(b->heldType, kPhysicsBodyDynamic);
  // Saving again would store kinematic as the type to return to, and the release below would then
  // leave the body kinematic instead of dynamic.
  BodyBlock_SetHeld(b, true);  // already held: the saved type stays
  EXPECT_EQ(b->heldType, kPhysicsBodyDynamic);
  BodyBlock_SetHeld(b, false);
  EXPECT_EQ(b->body->type, kPhysicsBodyDynamic);
  EXPECT_EQ(b->heldType, kBodyNotHeld);

  // Carrying also makes the body kinematic, but it marks the block with kBlockCarried and clears
  // kBodySimulated, which the checks on SetHeld above do not cover.
  b->Carry();
  EXPECT_TRUE(b->flags & kBlockCarried);
  EXPECT_FALSE(b->flags & kBodySimulated);
  EXPECT_EQ(b->body->type, kPhysicsBodyKinematic);
  // A carried body is not turned loose by its animation's end.
  b->OnEvent(kEventTurnLoose);
  EXPECT_FALSE(b->flags & kBodySimulated);
}

TEST_F(BodyBlockTest, TheAnimationEndTurnsAWaitingBodyLoose) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  BodyBlock* b = Placed(kBodyDefDynamic);
  // The waiting state is set up by hand: not simulated, kinematic, and with the pending flag that
  // lets the event turn the body loose.
  b->flags &= ~kBodySimulated;
  PhysicsHandle_SetType(b->body, kPhysicsBodyKinematic);
  b->flags |= kBodyAnimationEndPending;
  b->OnEvent(kEventTurnLoose);
  // The event uses up the pending flag as well as restoring simulation and the dynamic type.
  EXPECT_FALSE(b->flags & kBodyAnimationEndPending);
  EXPECT_TRUE(b->flags & kBodySimulated);
  EXPECT_EQ(b->body->type, kPhysicsBodyDynamic);
}

TEST_F(BodyBlockTest, ImpulsesNeedANetworkGameAndADynamicBody) {
  BodyBlock* b = Placed(kBodyDefDynamic);  // kinematic: no network game object
  b->AddImpulse(Vec3{0, 0, 50}, b->position, true);
  // With no game begun the body is kinematic, so neither condition of the test's name is met and
  // the 50 along z must leave the velocity at 0.
  EXPECT_FLOAT_EQ(b->body->body->linearVelocity.z, 0);
}

TEST_F(BodyBlockTest, ThePhysicsParametersOfTheGroupReachTheBody) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  auto* params = static_cast<PhysicsParamsDefinition*>(Plain(kBlockType_PhysicsParams, 802));
  // Slot 1 reaches the body as restitution, slot 2 as friction and slot 5 as mass; each is given a
  // value outside its usable range to show the limit applied.
  params->values[1] = 3.0f;   // clamped to 1
  params->values[2] = -2.0f;  // at least 0
  params->values[5] = 0.0f;   // no mass: inverse mass 10
  BodyDefinition* d = Body(801, kBodyDefDynamic);
  d->modelKey = AddModel("barrel");
  // The parameters are listed ahead of the body, which makes the body the second child, index 1,
  // when it is fetched below.
  Group(800, {802, 801});
  auto* g = static_cast<GroupBlock*>(Build(800));
  Switch(g, kStateOn);
  g->Attach(nullptr, kBodyGuid);
  auto* b = static_cast<BodyBlock*>(g->children.data[1]);
  ASSERT_NE(b->body, nullptr);
  EXPECT_FLOAT_EQ(b->body->body->restitution, 1.0f);
  EXPECT_FLOAT_EQ(b->body->body->friction, 0.0f);
  EXPECT_FLOAT_EQ(b->body->body->inverseMass, 10.0f);
  // A positive mass is inverted, so 4 gives 1 / 4 = 0.25; a negative one gets the same 10 as the
  // zero mass above.
  for (float mass : {4.0f, -1.0f}) EXPECT_FLOAT_EQ(BodyBlock_InverseMass(mass), mass > 0 ? 0.25f : 10.0f);
}

TEST_F(BodyBlockTest, VisitorsHoldAndDisableEveryBody) {
  BodyBlock* b = Placed(0);
  ASSERT_NE(b->body, nullptr);
  BlockFilter filter;
  SetBodyDisabledVisitor off(true);
  // The visitor fills in the filter that limits the walk, and the same filter then serves the
  // enabling visitor too.
  off.GetFilter(&filter);
  root_->Walk(&off, &filter);
  EXPECT_TRUE(b->body->body->flags & kBodyDisabled);
  // The block keeps its own mark beside the flag on the physics body, so both are checked after
  // the walk.
  EXPECT_TRUE(b->flags & kBodyDisabledOutside);
  SetBodyDisabledVisitor on(false);
  root_->Walk(&on, &filter);
  EXPECT_FALSE(b->body->body->flags & kBodyDisabled);
  SetBodyHeldVisitor hold(true);
  root_->WalkAll(&hold, nullptr);
  EXPECT_EQ(b->body->type, kPhysicsBodyKinematic);
  // Flags 0 made this body static, so static is the type saved for its release.
  EXPECT_EQ(b->heldType, kPhysicsBodyStatic);
  EXPECT_EQ(GroupBlock_FindBodyChild(static_cast<GroupBlock*>(root_), b->path), b);
  EXPECT_EQ(GroupBlock_FindBodyChild(static_cast<GroupBlock*>(root_), 0), nullptr);
}

TEST_F(BodyBlockTest, TheStartPhaseComesFromTheGroupAFixedValueOrChance) {
  Group(800, {});
  auto* g = static_cast<GroupBlock*>(Build(800));
  AnimPhaseList_Set(&g->phaseList, 0xA1, 7, 0.25f, 0);
  // Entries are keyed by the fourth argument's neighbour, the group key 7, and not by the
  // animation, so storing 0xA2 replaces 0xA1 and the count stays 1.
  AnimPhaseList_Set(&g->phaseList, 0xA2, 7, 0.5f, 0);  // overwrites the key's entry
  EXPECT_EQ(g->phaseList.count, 1u);
  EXPECT_FLOAT_EQ(AnimPhase_Choose(g, 0xA2, 7, true, false, 0.9f), 0.5f);
  // The entry under key 7 now belongs to 0xA2, so asking for 0xA1 ignores the stored 0.5 and falls
  // back to the fixed value 0.9.
  EXPECT_FLOAT_EQ(AnimPhase_Choose(g, 0xA1, 7, true, false, 0.9f), 0.9f);  // another animation
  EXPECT_FLOAT_EQ(AnimPhase_Choose(g, 0xA2, 7, false, false, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(AnimPhase_Choose(g, 0, 7, true, true, 0.9f), 0.0f);  // no animation
  // Key 0 has no stored entry and the chance argument is on, so the phase is random and only its
  // range, 0 up to but not including 1, can be checked.
  const float r = AnimPhase_Choose(g, 0xA2, 0, true, true, 0.0f);
  EXPECT_GE(r, 0.0f);
  EXPECT_LT(r, 1.0f);
}

}  // namespace

// ---- attach points and the phase kept across a rebuild ------------------------------

#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "entity/containers/blocks/block_service.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"

namespace {

// Placed here takes an attach key and hides the base class's version, so tests of this fixture get
// a group with two children instead of a single body.
class BodyBlockAttachTest : public BodyBlockTest {
 protected:
  // The barrel's model with an attach point "handle" on its bone.
  void SetUp() override {
    BodyBlockTest::SetUp();
    // The locators loaded below name this model, so it is added before them.
    AddModel("barrel");
    ChunkBuilder b;
    LocatorDesc handle;
    handle.name = "handle";
    handle.bone = 0;
    handle.position[1] = 2.0f;
    ModelWriter_Hmpt(b, "barrel", {handle});
    ASSERT_TRUE(LoadBuilt(b, &LocatorChunk_Load));
  }
  // A group of the barrel's body (851) and an instance (852) of a plain
  // body (853) hung on the point of the key.
  GroupBlock* Placed(uint32_t key) {
    Body(851, 0)->modelKey = NameHash_Compute("barrel");
    InstanceDefinition* i = Instance(852, 853, 1);
    i->attachKey = key;
    Body(853, kBodyDefNoBody);
    // The order fixes the indices used by the tests: the body that owns the point is child 0 and
    // the instance that looks for it is child 1.
    Group(850, {851, 852});
    auto* g = static_cast<GroupBlock*>(Build(850));
    Switch(g, kStateOn);
    g->Attach(nullptr, 0x7FFF0850u);
    return g;
  }
};

TEST_F(BodyBlockAttachTest, AnInstanceRidesOnTheAttachPointItsKeyNames) {
  GroupBlock* g = Placed(NameHash_Compute("handle"));
  auto* body = static_cast<BodyBlock*>(g->children.data[0]);
  auto* instance = static_cast<InstanceBlock*>(g->children.data[1]);
  ASSERT_NE(body->model, nullptr);
  EXPECT_EQ(instance->attachBlock, body);
  // The model has a single locator, so the point found is index 0.
  EXPECT_EQ(instance->attachPoint, 0);
  ASSERT_NE(instance->child, nullptr);
  EXPECT_TRUE(instance->flags & kBlockCarried);
  // The point is 2 above the group's place; the child is put there.
  g->SetTransform(Vec3{5, 0, 0}, Matrix3_Identity());
  Vec3 p;
  Matrix3 r;
  ASSERT_TRUE(InstanceBlock_GetAttachPose(instance, &p, &r));
  EXPECT_NEAR(p.x, 5.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  // The frame's step gives the body its model's box, brought to the new
  // place (not the one the model's bounds held before it moved).
  body->Update(0.0f);
  ASSERT_TRUE(body->boundsValid);
  EXPECT_NEAR((body->bounds.minX + body->bounds.maxX) * 0.5f, 5.0f, 0.5f);
  // The key finds the body; another key finds nothing.
  bool found = false;
  EXPECT_EQ(g->FindAttachPoint(NameHash_Compute("handle"), &found), body);
  EXPECT_TRUE(found);
  // Reset between the lookups, so the true from the first one cannot carry over into the check of
  // the second.
  found = false;
  EXPECT_EQ(g->FindAttachPoint(NameHash_Compute("no such point"), &found), nullptr);
  EXPECT_FALSE(found);
}

// An instance with a key that no sibling's model answers has nowhere to ride, so after attaching
// it holds neither a block nor a child.
TEST_F(BodyBlockAttachTest, AKeyNoModelHoldsReleasesTheInstancesChild) {
  GroupBlock* g = Placed(NameHash_Compute("no such point"));
  auto* instance = static_cast<InstanceBlock*>(g->children.data[1]);
  EXPECT_EQ(instance->attachBlock, nullptr);
  EXPECT_EQ(instance->child, nullptr);
}

TEST_F(BodyBlockAttachTest, ABodyReleasedDuringARebuildLeavesItsPhaseWithItsGroup) {
  AnimationDesc clip;
  clip.name = "barrel_sway";
  clip.timeValue = 2.0f;
  clip.tracks.push_back(AnimTrackDesc{});
  ChunkBuilder b;
  ModelWriter_Hanm(b, clip);
  ASSERT_TRUE(LoadBuilt(b, &AnimationChunk_Load));
  BodyDefinition* d = Body(861, kBodyDefNoBody);
  d->modelKey = NameHash_Compute("barrel");
  d->animationKey = NameHash_Compute("barrel_sway");
  // The phase is filed under this key, which is why the lookup further down asks for 77.
  d->animationGroupKey = 77;
  Group(860, {861});
  auto* g = static_cast<GroupBlock*>(Build(860));
  Switch(g, kStateOn);
  g->Attach(nullptr, 0x7FFF0860u);
  auto* body = static_cast<BodyBlock*>(g->children.data[0]);
  ASSERT_NE(body->model, nullptr);
  ASSERT_NE(ModelInstance_FindAnimInstance(body->model, uint32_t(body->animationId)), nullptr);
  // Released outside a rebuild: nothing is kept.
  const struct {
    bool rebuilding;
    uint32_t kept;
  } cases[] = {{false, 0}, {true, 1}};
  // The order of the rows matters: the list lives on the group across both rounds, so the row that
  // expects 0 must run before the one that stores an entry.
  for (const auto& c : cases) {
    // The first round uses the child that Build made; the second finds the slot empty and makes a
    // new one.
    if (!g->children.data[0]) {
      g->children.data[0] = BlockDefinitionTable_Instantiate(861, &owner_, g);
      g->children.data[0]->Attach(g, 0x7FFF0860u);
    }
    AnimInstance* a =
        ModelInstance_FindAnimInstance(static_cast<BodyBlock*>(g->children.data[0])->model, d->animationKey);
    ASSERT_NE(a, nullptr);
    // Time is set negative here: minus half the duration reads back as phase 0.5.
    AnimInstance_SetTime(a, -0.5f * a->duration);  // halfway through
    // The rebuilding switch is not tied to this group, so it is on only around the release and is
    // turned off before the checks.
    ContainerBlocks_SetRebuilding(c.rebuilding);
    BlockDefinitionTable_ReleaseInstance(g->children.data[0]);
    // The block was released directly and not through its group, so the group's slot is cleared by
    // hand to keep it from pointing at a dead child.
    g->children.data[0] = nullptr;
    ContainerBlocks_SetRebuilding(false);
    EXPECT_EQ(g->phaseList.count, c.kept) << c.rebuilding;
  }
  const AnimPhaseEntry* e = AnimPhaseList_Find(&g->phaseList, 77);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->animation, d->animationKey);
  EXPECT_NEAR(e->phase, 0.5f, 1e-4f);
  // The block made in its place starts its animation there.
  g->children.data[0] = BlockDefinitionTable_Instantiate(861, &owner_, g);
  g->children.data[0]->Attach(g, 0x7FFF0860u);
  AnimInstance* again =
      ModelInstance_FindAnimInstance(static_cast<BodyBlock*>(g->children.data[0])->model, d->animationKey);
  ASSERT_NE(again, nullptr);
  EXPECT_NEAR(AnimInstance_WrappedPhase(again), 0.5f, 1e-3f);
  EXPECT_EQ(again->delay, 0.0f) << "a start phase is no delay";
}


TEST_F(BodyBlockAttachTest, AnAnimationDrivenBodyFollowsItsRootAwayFromTheBlock) {
  // One bone track and the clip's root track, which slides 4 along z.
  AnimationDesc clip;
  clip.name = "barrel_slide";
  clip.flags = 0x10;
  clip.timeValue = 1.0f;
  clip.tracks = {AnimTrackDesc{}, AnimTrackDesc{}};
  AnimKeyDesc from, to;
  to.time = 1.0f;
  to.position[2] = 4.0f;
  // The first track has no keys; the second, the root, goes from z 0 at time 0 to z 4 at time 1.
  clip.trackKeys = {{}, {from, to}};
  ChunkBuilder b;
  ModelWriter_Hanm(b, clip);
  ASSERT_TRUE(LoadBuilt(b, &AnimationChunk_Load));
  BodyDefinition* d = Body(871, kBodyDefNoBody);
  d->modelKey = NameHash_Compute("barrel");
  d->animationKey = NameHash_Compute("barrel_slide");
  d->animationFlags = 13u | (1u << 24);  // animation-driven: the root transform moves it
  Group(870, {871});
  auto* g = static_cast<GroupBlock*>(Build(870));
  Switch(g, kStateOn);
  g->Attach(nullptr, 0x7FFF0870u);
  g->SetTransform(Vec3{10, 0, 0}, Matrix3_Identity());
  auto* body = static_cast<BodyBlock*>(g->children.data[0]);
  ASSERT_NE(body->model, nullptr);
  AnimInstance* a = ModelInstance_FindAnimInstance(body->model, d->animationKey);
  ASSERT_NE(a, nullptr);
  AnimInstance_SetTime(a, -0.5f * a->duration);
  body->Update(0.0f);
  // The model goes halfway along the root's slide; the block stays.
  EXPECT_NEAR(body->model->position.x, 10.0f, 1e-4f);
  // Halfway between the keys at 0 and 4 is 2, while x keeps the group's 10.
  EXPECT_NEAR(body->model->position.z, 2.0f, 0.05f);
  EXPECT_NEAR(body->position.z, 0.0f, 1e-6f);
}

}  // namespace
