// Ragdoll instances on a small skeleton double: spawning and its refusals,
// the share of the animation's motion, integration (damping, speed caps),
// sleep, impulses, the blended pose write-back, the broadphase operations,
// the island rows (joints, bone contacts, the budget cut) and whole steps of
// ragdolls falling on a written "PHEN" floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/engine.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "foundation/text/name_hash.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/impact_events.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/ragdolls/ragdoll_model.h"
#include "physics/solver/solver_workspace.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_pending.h"
#include "physics/world/world_collision.h"
#include "platform/thread.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/ragdoll_def_writer.h"
#include "tools/world_collision_writer.h"

// A chain of bones hanging down from the model (up is -y): bone i sits 0.3
// below its parent, all local rotations identity.
class RagdollTestModel : public RagdollModel {
 public:
  // Positions start out parent-relative: the root is at the origin and every later bone 0.3 along
  // +y, which is down here. Bone 2 therefore ends up 0.6 below the root once the parents are added
  // up.
  explicit RagdollTestModel(uint32_t bones, bool skeleton = true) : count_(bones), skeleton_(skeleton) {
    positions_.resize(bones, Vec4{0, 0.3f, 0, 0});
    if (bones) positions_[0] = Vec4{0, 0, 0, 0};
    rotations_.resize(bones, Quat_Identity());
    overridden_.resize(bones, 0);
  }
  bool HasSkeleton() const override { return skeleton_; }
  uint32_t BoneCount() const override { return count_; }
  // Bone 0 gets -1, the mark for a root without a parent. Every other bone hangs on the one before
  // it, so parents come before their children.
  int32_t BoneParent(uint32_t bone) const override { return int32_t(bone) - 1; }
  void SetTransform(const Vec4& position, const Matrix3& rotation) override {
    position_ = position;
    rotation_ = rotation;
  }
  void GetTransform(Vec4* position, Matrix3* rotation) const override {
    *position = position_;
    *rotation = rotation_;
  }
  // Keeps each time step instead of animating, so a test can check how often and with which steps
  // a spawn updates the model.
  void Update(float dt) override { updates_.push_back(dt); }
  void Evaluate() override {}
  void PushBoneTransforms() override { ++pushes_; }
  void GetPoseBone(uint32_t bone, Vec4* position, Quat* rotation) const override {
    *position = positions_[bone];
    *rotation = rotations_[bone];
  }
  // Overwrites the parent-relative start values with whatever the ragdoll writes. After a pose
  // write, positions_ has to be read in the space that modelSpace_ tells.
  void SetPoseBone(uint32_t bone, const Vec4& position, const Quat& rotation) override {
    positions_[bone] = position;
    rotations_[bone] = rotation;
  }
  bool PoseIsModelSpace() const override { return modelSpace_; }
  void SetPoseModelSpace(bool modelSpace) override { modelSpace_ = modelSpace; }
  void MarkBoneOverridden(uint32_t bone) override { overridden_[bone] = 1; }
  // The velocity is written even when the answer is false, so a caller that ignores the return
  // value would pick up a value meant to be unavailable. The spawn velocity test relies on this.
  bool GetOwnerVelocity(Vec4* velocity) const override {
    *velocity = ownerVelocity_;
    return hasOwnerVelocity_;
  }
  bool GetRootVelocity(Vec4* velocity) const override {
    *velocity = rootVelocity_;
    return hasRootVelocity_;
  }
  // A fixed number that tests can look for in the instance's owner field and in the impact events.
  uint32_t OwnerGuid() const override { return 999; }
  void PoseChanged(const Aabb&) override { ++changes_; }

  uint32_t count_;
  bool skeleton_;
  Vec4 position_{0, 0, 0, 0};
  Matrix3 rotation_ = Matrix3_Identity();
  std::vector<Vec4> positions_;
  std::vector<Quat> rotations_;
  std::vector<uint8_t> overridden_;
  std::vector<float> updates_;
  bool modelSpace_ = false;
  Vec4 ownerVelocity_{0, 0, 0, 0}, rootVelocity_{0, 0, 0, 0};
  bool hasOwnerVelocity_ = false, hasRootVelocity_ = false;
  int pushes_ = 0, changes_ = 0;
};

class RagdollTest : public PhysicsWorldFixture {
 protected:
  // The base fixture builds the world first. The dispatcher is reset before the two installs,
  // because the tests load their ragdolls and floors through it and need what the installs set up.
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    Broadphase_SetPairReporter(nullptr);
    RagdollDefs_Clear();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(RagdollDefs_Install());
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    ImpactEvents_FreePool();
    PhysicsWorldFixture::TearDown();
    RagdollDefs_Clear();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    Engine_ClearSteps();
  }
  // Feeds a whole file image to the chunk dispatcher, as loading a resource would. The ASSERT
  // needs a void function and leaves only this helper when it fails, so callers check the loaded
  // result themselves.
  static void Dispatch(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Stops after 100 chunks at the latest, so a malformed file cannot hang the test.
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }
  // A 40 x 40 floor at y = 0 around the origin.
  static void Floor() {
    PhenWriterLevel level = PhenWriter_Grid(40, 40, 1.0f, 0.0f);
    // The grid is built from the corner at 0, so taking off 20 in x and z makes it run from -20 to
    // 20.
    for (Vec3& v : level.vertices) {
      v.x -= 20.0f;
      v.z -= 20.0f;
    }
    Dispatch(PhenWriter_File(level));
    // Without this check a floor that failed to load would show up much later, as ragdolls that
    // fall forever.
    ASSERT_GT(WorldCollision_Get()->recordCount, 0u);
  }
  // A chain of `bones` spheres of radius 0.1, skeleton bone i on physics
  // bone i, joints between neighbours.
  static const RagdollDef* Chain(const char* name, uint32_t bones, float damping = 0.008f) {
    RagdollWriterDef d;
    d.version = 19;
    d.name = name;
    for (uint32_t i = 0; i < bones; ++i) {
      RagdollWriterMapping m;
      m.boneIndex = i;
      d.mappings.push_back(m);
      RagdollWriterBone b;
      b.skeletonBone = i;
      b.boxFlag = 0;
      b.inverseMass = 1.0f;
      b.linearDamping = damping;
      d.bones.push_back(b);
    }
    // Written as i + 1 < bones so that one bone gives no joints and zero bones do not wrap the
    // unsigned count.
    for (uint32_t i = 0; i + 1 < bones; ++i) {
      RagdollWriterJoint j;
      j.boneA = i;
      j.boneB = i + 1;
      // Both anchors meet halfway between the neighbours: with bone A at y = 0 and bone B at y =
      // 0.3, they are 0 + 0.15 and 0.3 - 0.15, both 0.15. A chain in its start pose therefore has
      // no joint error.
      j.anchorA[1] = 0.15f;
      j.anchorB[1] = -0.15f;
      const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      // Identity frames on both sides agree with the identity rotations of the model, so swing and
      // twist also start at zero, inside their limits.
      std::memcpy(j.frameA, identity, sizeof(identity));
      std::memcpy(j.frameB, identity, sizeof(identity));
      j.swingLimit1 = j.swingLimit2 = 0.5f;
      j.twistLimit = 0.3f;
      d.joints.push_back(j);
    }
    ChunkBuilder b;
    b.FileHeader();
    RagdollDefWriter_Chunk(b, d);
    b.EndMarker();
    Dispatch(b.Take());
    // The definition is found by the hash of its name, which also proves that the written chunk
    // was read back. The pointer is good until the definitions are cleared in TearDown.
    return RagdollDef_Find(NameHash_Compute(name));
  }
  // A refused spawn yields the id -1, which is passed on to the pool lookup, so tests assert on
  // the returned pointer. The instance goes on using the model, which must live as long as it is
  // stepped or writes its pose.
  static RagdollInstance* Spawn(const RagdollDef* def, RagdollTestModel* model, Vec4 at, float blend = 0.0f) {
    const int32_t id = RagdollDef_Spawn(def, model, at, Matrix3_Identity(), blend);
    return RagdollPool_GetById(id);
  }
  static void Steps(int count) {
    PhysicsWorld* w = Physics_World();
    for (int i = 0; i < count; ++i) {
      w->timeScale = 1.0f;
      // One step length is added per round, so each Physics_Step call has time for one fixed step
      // and a count of steps can be turned into seconds (90 per second).
      w->accumulator += w->stepLength;
      Physics_Step();
    }
  }
};

TEST_F(RagdollTest, SpawnRefusesMissingOrMismatchedModels) {
  const RagdollDef* def = Chain("chain", 3);
  ASSERT_NE(def, nullptr);
  // One model for each refusal: no skeleton at all, and 4 bones against the 3 of the definition.
  // Only the last one fits.
  RagdollTestModel noSkeleton(3, false), wrongCount(4), good(3);
  EXPECT_EQ(RagdollDef_Spawn(def, nullptr, Vec4{}, Matrix3_Identity(), 0.0f), -1);
  EXPECT_EQ(RagdollDef_Spawn(def, &noSkeleton, Vec4{}, Matrix3_Identity(), 0.0f), -1);
  EXPECT_EQ(RagdollDef_Spawn(def, &wrongCount, Vec4{}, Matrix3_Identity(), 0.0f), -1);
  const int32_t id = RagdollDef_Spawn(def, &good, Vec4{1, -2, 3, 0}, Matrix3_Identity(), 0.0f);
  ASSERT_GE(id, 0);
  RagdollInstance* r = RagdollPool_GetById(id);
  ASSERT_NE(r, nullptr);
  // Only the low 12 bits are compared; higher bits may differ without failing the test.
  EXPECT_EQ(r->flags & 0xFFFu, kRagdollMadeFlags);
  EXPECT_EQ(r->owner, 999u);
  EXPECT_EQ(r->ignoredBodyId, -1);
  ASSERT_EQ(r->boneCount, 3u);
  // Bones at the pose: the chain hangs 0.3 per bone along +y.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(r->bones[i].position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r->bones[i].position.y, -2.0f + 0.3f * float(i), 1e-6f);
  }
  // Updated with 0, then one step.
  ASSERT_EQ(good.updates_.size(), 2u);
  EXPECT_EQ(good.updates_[0], 0.0f);
  EXPECT_FLOAT_EQ(good.updates_[1], kPhysicsStepLength);
  // The spawn has switched the model to model-space poses and claimed its bones, down to the last
  // of the chain, so the animation no longer drives them.
  EXPECT_TRUE(good.modelSpace_);
  EXPECT_EQ(good.overridden_[2], 1);
  RagdollPool_Release(id);
  EXPECT_EQ(RagdollPool_GetById(id), nullptr);
}

TEST_F(RagdollTest, BonesStartWithAFifthOfTheOneStepMotion) {
  const RagdollDef* def = Chain("chain", 2);
  struct Case {
    bool owner, root;
    float expectX;
  };
  // The owner's velocity wins over the root's, and with neither the bones start at rest.
  // Velocities are kept as distance per step: 9 per second is 9 / 90 = 0.1 per step, and a fifth
  // of that is 0.02. The root's 4.5 gives 0.01.
  const Case cases[] = {{true, true, 0.2f * 9.0f / 90.0f}, {false, true, 0.2f * 4.5f / 90.0f}, {false, false, 0.0f}};
  for (const Case& k : cases) {
    RagdollTestModel model(2);
    model.hasOwnerVelocity_ = k.owner;
    model.ownerVelocity_ = Vec4{9, 0, 0, 0};
    model.hasRootVelocity_ = k.root;
    model.rootVelocity_ = Vec4{4.5f, 0, 0, 0};
    RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->bones[1].linearVelocity.x, k.expectX, 1e-6f);
    EXPECT_EQ(r->bones[1].linearVelocity.x, r->bones[1].previousLinearVelocity.x);
    // The bone is at x = 0, so its previous position lies one step's velocity behind it: 0 - 0.02
    // = -0.02 in the first case.
    EXPECT_NEAR(r->bones[1].previousPosition.x, -k.expectX, 1e-6f);
    // Released inside the loop because the model it points at ends with this round.
    RagdollPool_Release(r->id);
  }
}

TEST_F(RagdollTest, IntegrationDampsAndCapsBoneVelocities) {
  const RagdollDef* def = Chain("chain", 1);
  RagdollTestModel model(1);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  // Gravity is off so that damping and the caps are the only things that change the velocities.
  Physics_World()->gravityMagnitude = 0.0f;
  Physics_World()->timeScale = 1.0f;
  RagdollBone* b = &r->bones[0];
  struct Case {
    Vec4 v, w;
    float expectV, expectW;
  };
  // Damping of 0.008 keeps 0.992 of the speed. The second case is chosen to be 6 after damping,
  // above the cap, and comes out as 5. Too fast a spin is treated differently: 9 is dropped to
  // zero, not cut to a limit.
  const Case cases[] = {
      {{1, 0, 0, 0}, {1, 0, 0, 0}, 0.992f, 0.992f},
      {{6.0f / 0.992f, 0, 0, 0}, {0, 0, 0, 0}, 5.0f, 0.0f},
      {{0, 0, 0, 0}, {0, 9, 0, 0}, 0.0f, 0.0f},
  };
  for (const Case& k : cases) {
    b->linearVelocity = b->previousLinearVelocity = k.v;
    b->angularVelocity = b->previousAngularVelocity = k.w;
    const Vec4 before = b->position;
    RagdollBone_Integrate(b);
    // Two components are enough for the length, since all the cases have z = 0.
    EXPECT_NEAR(std::sqrt(b->linearVelocity.x * b->linearVelocity.x + b->linearVelocity.y * b->linearVelocity.y),
                k.expectV, 1e-5f);
    EXPECT_NEAR(std::sqrt(b->angularVelocity.x * b->angularVelocity.x + b->angularVelocity.y * b->angularVelocity.y),
                k.expectW, 1e-5f);
    // The position moves by the velocity itself, with no time factor, because velocities are
    // already per step.
    EXPECT_NEAR(b->position.x - before.x, b->linearVelocity.x, 1e-5f);
    EXPECT_EQ(b->previousPosition.x, before.x);
  }
  // Gravity adds h^2 g per step toward +y.
  Physics_World()->gravityMagnitude = 10.0f;
  b->linearVelocity = b->previousLinearVelocity = Vec4{0, 0, 0, 0};
  RagdollBone_Integrate(b);
  // One factor of h turns the acceleration into a velocity, the second turns that into distance
  // per step: 10 / 8100 is about 0.00123.
  EXPECT_NEAR(b->linearVelocity.y, 10.0f * kPhysicsStepLength * kPhysicsStepLength, 1e-8f);
}

TEST_F(RagdollTest, StillRagdollSleepsAfterHalfASecondAndLongContactSleepsAtOnce) {
  const RagdollDef* def = Chain("chain", 2);
  RagdollTestModel model(2);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  PhysicsWorld* w = Physics_World();
  w->gravityMagnitude = 0.0f;
  w->timeScale = 1.0f;
  int steps = 0;
  // The limit of 200 steps ends the loop if the ragdoll never falls asleep, and the assertion
  // after it then fails.
  while (!(r->flags & kRagdollAsleep) && steps < 200) {
    RagdollInstance_Step(r);
    ++steps;
  }
  ASSERT_TRUE(r->flags & kRagdollAsleep);
  // Asleep once the rest time is past 0.5 s: in the 46th step.
  EXPECT_EQ(steps, 46);
  for (uint32_t i = 0; i < r->boneCount; ++i) {
    // Falling asleep clears the current and the previous velocities, so no leftover motion returns
    // on waking.
    EXPECT_EQ(r->bones[i].linearVelocity.x, 0.0f);
    EXPECT_EQ(r->bones[i].previousAngularVelocity.y, 0.0f);
  }
  EXPECT_FALSE(RagdollInstance_IsMoving(r));

  // In contact for over 10 s: asleep in the next step although moving.
  RagdollInstance_Wake(r);
  // Half a unit per step is well above rest, so the first step leaves it awake. That shows the
  // later sleep comes from the contact time alone.
  r->bones[0].linearVelocity = Vec4{0.5f, 0, 0, 0};
  RagdollInstance_Step(r);
  EXPECT_FALSE(r->flags & kRagdollAsleep);
  // Set by hand instead of running more than 900 steps in contact.
  r->contactTime = 10.01f;
  RagdollInstance_Step(r);
  EXPECT_TRUE(r->flags & kRagdollAsleep);
  EXPECT_EQ(r->bones[0].linearVelocity.x, 0.0f);
}

TEST_F(RagdollTest, ImpulseGoesToTheNearestBoneAndWakes) {
  const RagdollDef* def = Chain("chain", 3);
  RagdollTestModel model(3);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  for (uint32_t i = 0; i < 3; ++i) r->bones[i].linearVelocity = Vec4{0, 0, 0, 0};
  // Puts the ragdoll in the state of one that slept and had its final pose written. An impulse
  // must clear both flags, or the new motion would not be simulated or not reach the model.
  r->flags |= kRagdollAsleep | kRagdollPoseWritten;
  r->restTime = 0.3f;
  const Vec4 point{0, -2.4f + 0.05f, 0, 0};  // bone 2 at y = -2.4
  // The bones are at y = -3, -2.7 and -2.4. The point at -2.35 is 0.05 from bone 2 and 0.35 from
  // bone 1.
  EXPECT_EQ(RagdollInstance_NearestBone(r, point), 2u);
  RagdollInstance_ApplyImpulse(r, point, Vec4{90, 0, 0, 0});
  EXPECT_FALSE(r->flags & (kRagdollAsleep | kRagdollPoseWritten));
  EXPECT_EQ(r->restTime, 0.0f);
  EXPECT_NEAR(r->bones[2].linearVelocity.x, 1.0f, 1e-5f);  // 90 * h * inverse mass 1
  // The impulse goes to one bone only; the neighbours follow later through the joints, when the
  // island is solved.
  EXPECT_EQ(r->bones[1].linearVelocity.x, 0.0f);
  // The lever arm turns the bone: r = (0, 0.05, 0) x (1, 0, 0) points along -z.
  EXPECT_LT(r->bones[2].angularVelocity.z, 0.0f);
  EXPECT_EQ(Ragdolls_CountAwake(), 1u);
}

TEST_F(RagdollTest, AddedVelocityReachesEveryBoneAndWakes) {
  const RagdollDef* def = Chain("chain", 3);
  RagdollTestModel model(3);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  for (uint32_t i = 0; i < 3; ++i) r->bones[i].linearVelocity = Vec4{0, 0.5f, 0, 0};
  r->flags |= kRagdollAsleep;
  // The argument is per second while the bones store distance per step, so 90 arrives as 1. It is
  // added, which is why the y part of 0.5 must still be there afterwards.
  RagdollInstance_AddVelocity(r, Vec4{90, 0, 0, 0});
  EXPECT_FALSE(r->flags & kRagdollAsleep);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(r->bones[i].linearVelocity.x, 1.0f, 1e-5f);  // 90 per second over one step of 1/90
    EXPECT_EQ(r->bones[i].linearVelocity.y, 0.5f);
  }
}

// A fall begun at one place and moved at once to another goes on as one
// begun there: it comes to rest where that one does, by the same offset
// from its start; the velocity it had (its push) is kept.
TEST_F(RagdollTest, AShiftedFallRestsWhereOneBegunThereRests) {
  Floor();
  const RagdollDef* def = Chain("chain", 3);
  // The offset is (2, 0, 1), whole cells of the floor's 1.0 grid, so both falls meet the same part
  // of a cell and can be compared closely.
  const Vec4 from{0.3f, -1.0f, 0.1f, 0}, to{2.3f, -1.0f, 1.1f, 0};
  struct Start {
    Aabb box;
    Vec4 skeleton;
    Vec4 velocity;
  };
  // The unshifted run fills start and the shifted run compares against it, so the unshifted one
  // has to come first.
  auto fall = [&](bool shifted, Start* start, Vec4* rest) {
    RagdollTestModel model(3);
    RagdollInstance* r = Spawn(def, &model, shifted ? from : to);
    ASSERT_NE(r, nullptr);
    // The push comes before the shift, so the shift has to carry a velocity along and not just
    // move a resting ragdoll.
    RagdollInstance_ApplyImpulse(r, r->bones[1].position, Vec4{40, 0, 25, 0});
    if (shifted) {
      RagdollInstance_Shift(r, Vec4{to.x - from.x, to.y - from.y, to.z - from.z, 1.0f});
      // Compared exactly because a shift leaves velocities alone. The positions get a tolerance,
      // since adding the offset rounds differently from starting at the target.
      EXPECT_EQ(r->bones[1].linearVelocity.x, start->velocity.x) << "the push is kept";
      EXPECT_NEAR(r->box.minX, start->box.minX, 1e-4f) << "the box moves with the bones";
      EXPECT_NEAR(r->box.maxZ, start->box.maxZ, 1e-4f);
      EXPECT_NEAR(r->skeletonPositions[0].x, start->skeleton.x, 1e-4f) << "and so does the skeleton";
      EXPECT_NEAR(r->skeletonPositions[0].z, start->skeleton.z, 1e-4f);
    } else {
      *start = Start{r->box, r->skeletonPositions[0], r->bones[1].linearVelocity};
    }
    int steps = 0;
    // 1200 steps are over 13 seconds, which leaves room for the rule that puts a ragdoll to sleep
    // after 10 seconds of contact.
    while (Ragdolls_CountAwake() && steps < 1200) {
      Steps(1);
      ++steps;
    }
    EXPECT_EQ(Ragdolls_CountAwake(), 0u);
    *rest = r->bones[0].position;
    RagdollPool_Release(r->id);
  };
  Start start{};
  Vec4 there{}, moved{};
  fall(false, &start, &there);
  // Gives the second fall a fresh world. The definition is not loaded again: def is still used
  // after the reset.
  Physics_Reset();
  Floor();
  fall(true, &start, &moved);
  // If the push had no effect, the comparisons below would pass without saying anything about the
  // kept velocity.
  EXPECT_GT(std::fabs(there.x - to.x), 0.2f) << "the push moved the fall";
  EXPECT_NEAR(moved.x, there.x, 1e-3f);
  EXPECT_NEAR(moved.y, there.y, 1e-3f);
  EXPECT_NEAR(moved.z, there.z, 1e-3f);
}

TEST_F(RagdollTest, PoseBlendsFromTheCapturedPoseOverTheDuration) {
  const RagdollDef* def = Chain("chain", 3);
  RagdollTestModel model(3);
  // The last argument is the blend duration of 0.5 s; with it the instance keeps arrays of the
  // pose it started from.
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0}, 0.5f);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->blendPositions, nullptr);
  // The leaf bone moves 1 along x; the root stays.
  r->bones[2].position.x += 1.0f;
  // Half of the duration, so the weight is 0.25 / 0.5 = 0.5, and the leaf lands halfway between
  // the captured x of 0 and the simulated x of 1.
  r->blendTime = 0.25f;
  RagdollInstance_WritePose(r);
  EXPECT_NEAR(model.positions_[2].x, 0.5f, 1e-5f);
  EXPECT_NEAR(model.positions_[2].y, -2.4f, 1e-5f);  // the world place: 0.6 below the root at -3
  EXPECT_NEAR(model.positions_[0].x, 0.0f, 1e-6f);
  EXPECT_NEAR(r->skeletonPositions[2].x, 1.0f, 1e-6f);  // the skeleton keeps the simulated pose
  // At the end of the blend the arrays go and the pose is the simulated one.
  r->blendTime = 0.5f;
  RagdollInstance_WritePose(r);
  EXPECT_EQ(r->blendPositions, nullptr);
  EXPECT_NEAR(model.positions_[2].x, 1.0f, 1e-5f);
  // Asleep and written once: nothing more is written.
  r->flags |= kRagdollAsleep;
  RagdollInstance_WritePose(r);
  // Counted after the first write in sleep, which may still notify the model; only the second one
  // must stay silent.
  const int changes = model.changes_;
  RagdollInstance_WritePose(r);
  EXPECT_EQ(model.changes_, changes);
}

TEST_F(RagdollTest, BroadphaseFiltersJoinsIslandsAndCollectsPoseBoxes) {
  const RagdollDef* def = Chain("chain", 2);
  RagdollTestModel model(2), other(2);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  RagdollInstance* far = Spawn(def, &other, Vec4{50, -3, 0, 0});
  ASSERT_TRUE(r && far);
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, -3, 0}, {0.5f, 0.5f, 0.5f});
  PhysicsBody* b = h->body;
  struct Case {
    uint32_t flags;
    int32_t ignored;
    uint32_t categories;
    uint32_t bodyFlags;
    bool ignores;
  };
  // Columns: ragdoll flags, ignored body id, the body's categories, extra body flags, expected
  // answer. A body with none of the keyframed, static or kinematic flags counts as dynamic, so the
  // last case passes: the body is static and only dynamic ones are refused.
  const Case cases[] = {
      {0, -1, ~0u, 0, false},
      {0, b->id, ~0u, 0, true},
      {0, -1, 0, 0, true},
      {kRagdollNoKeyframed, -1, ~0u, kBodyKeyframed, true},
      {kRagdollNoStatic, -1, ~0u, kBodyStatic, true},
      {kRagdollNoKinematic, -1, ~0u, kBodyKinematic, true},
      {kRagdollNoDynamic, -1, ~0u, 0, true},
      {kRagdollNoDynamic, -1, ~0u, kBodyStatic, false},
  };
  const uint32_t keepFlags = b->flags;
  for (const Case& k : cases) {
    r->flags = k.flags;
    r->ignoredBodyId = k.ignored;
    b->collisionCategories = k.categories;
    b->flags = keepFlags | k.bodyFlags;
    EXPECT_EQ(RagdollInstance_IgnoresBody(r, b), k.ignores) << k.flags;
  }
  b->flags = keepFlags;
  b->collisionCategories = ~0u;
  // The cases overwrote the flags. They go back to the spawn flags, but with dynamic bodies let
  // in, since the grid below holds one.
  r->flags = kRagdollMadeFlags & ~kRagdollNoDynamic;
  r->ignoredBodyId = -1;

  // The dynamic grid holds the body; the ragdoll's box overlaps it.
  PhysicsIsland_ResetArena();
  // Islands live in the arena, so a pointer from before the reset must not be kept.
  b->island = nullptr;
  BroadphaseGrid* grid = Broadphase_Grid(kBroadphaseDynamic);
  BroadphaseGrid_Clear(grid);
  BroadphaseGrid_InsertBody(grid, b, b->box, false, true);
  // An overlap does two things: the body goes on the ragdoll's touching list, and both end up in
  // one island so they are solved together.
  BroadphaseGrid_CollectForRagdoll(grid, r, r->box);
  BroadphaseGrid_CollectForRagdoll(grid, r, r->box);  // once in the list
  EXPECT_EQ(BodyList_Count(&r->touching), 1u);
  ASSERT_NE(r->island, nullptr);
  EXPECT_EQ(r->island, b->island);
  EXPECT_EQ(r->island->ragdolls->ragdoll, r);
  EXPECT_EQ(r->island->ragdolls->next, nullptr);
  // 50 units away, its box does not reach the body, so it must not be pulled into the island.
  BroadphaseGrid_CollectForRagdoll(grid, far, far->box);
  EXPECT_EQ(far->island, nullptr);
  // A ragdoll in its own island merges with the body's.
  PhysicsIsland* own = PhysicsIsland_Create();
  far->island = nullptr;
  ASSERT_TRUE(PhysicsIsland_AddRagdoll(own, far));
  // Both sides already have an island here, so one has to be merged into the other instead of just
  // being joined.
  RagdollInstance_JoinIsland(far, b);
  EXPECT_EQ(far->island, b->island);
  BroadphaseGrid_Clear(grid);

  RagdollPtrArray found;
  for (int i = 0; i < 2; ++i) {  // the count starts over
    RagdollPool_CollectInBox(&found, PhysicsTest_Box({-1, -4, -1}, {1, 0, 1}));
    ASSERT_EQ(found.count, 1u);
    EXPECT_EQ(found.items[0], r);
  }
  // The same array is used again with a larger box and must grow to hold both ragdolls.
  RagdollPool_CollectInBox(&found, PhysicsTest_Box({-100, -100, -100}, {100, 100, 100}));
  EXPECT_EQ(found.count, 2u);
  RagdollPtrArray_Free(&found);
}

TEST_F(RagdollTest, JointRowsSkipBonesTheBudgetCutAndKeepTheSettledMask) {
  const RagdollDef* def = Chain("chain", 3);
  RagdollTestModel model(3);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  SolverWorkspace* ws = SolverWorkspace_Acquire();
  // The base is where this ragdoll's bones begin in the workspace, so it has to be read before
  // they are added. Bone i then sits at base + i, as long as i is below solverBoneCount.
  r->solverBoneBase = ws->bodyCount;
  r->solverBoneCount = 0;
  for (uint32_t i = 0; i < 2; ++i) {  // bone 2 was cut
    SolverWorkspace_AddBody(ws, RagdollBone_SolverBody(&r->bones[i]));
    r->solverBoneCount++;
  }
  // Joint 0 links bones 0 and 1, which are both in the workspace. Joint 1 needs bone 2, so it is
  // refused and adds no row that would point at a missing body.
  EXPECT_TRUE(RagdollInstance_AddJointRow(r, ws, 0));
  EXPECT_FALSE(RagdollInstance_AddJointRow(r, ws, 1));
  EXPECT_EQ(ws->twoBodyCount, 1u);
  // The chain is at rest in its frames: the joint settles and is noted.
  EXPECT_TRUE(ws->twoBodyRows[0].flags & kTwoBodySettled);
  // One bit per joint: only joint 0 has settled, so the first word is 1.
  EXPECT_EQ(r->settledJoints[0], 1u);
  SolverWorkspace_Release(ws);
}

TEST_F(RagdollTest, BonesOfDifferentRagdollsCollideOnlyWhenBothAllowIt) {
  const RagdollDef* def = Chain("chain", 2);
  RagdollTestModel ma(2), mb(2);
  RagdollInstance* a = Spawn(def, &ma, Vec4{0, -3, 0, 0});
  // At 0.15 apart, spheres of radius 0.1 overlap for bones of equal index. The diagonal pairs are
  // about 0.335 apart and the neighbours in a chain 0.3, both more than the 0.2 needed to touch.
  RagdollInstance* b = Spawn(def, &mb, Vec4{0.15f, -3, 0, 0});
  ASSERT_TRUE(a && b);
  for (uint32_t allow = 0; allow < 2; ++allow) {
    // Only one of the two refuses, which must be enough to stop the contacts.
    a->flags = allow ? 0 : kRagdollNoRagdolls;
    b->flags = 0;
    PhysicsIsland_ResetArena();
    // The islands of the previous round went with the arena reset, so both pointers are dropped
    // before the ragdolls are added again.
    a->island = b->island = nullptr;
    PhysicsIsland* island = PhysicsIsland_Create();
    ASSERT_TRUE(PhysicsIsland_AddRagdoll(island, a) && PhysicsIsland_AddRagdoll(island, b));
    SolverWorkspace* ws = SolverWorkspace_Acquire();
    for (RagdollInstance* r : {a, b}) {
      r->solverBoneBase = ws->bodyCount;
      r->solverBoneCount = r->boneCount;
      for (uint32_t i = 0; i < r->boneCount; ++i) SolverWorkspace_AddBody(ws, RagdollBone_SolverBody(&r->bones[i]));
    }
    Island_CollideRagdolls(island, ws);
    // Bone i of one touches bone i of the other, never its own neighbour.
    EXPECT_EQ(ws->bodyContactCount, allow ? 2u : 0u);
    SolverWorkspace_Release(ws);
  }
}

TEST_F(RagdollTest, RagdollsFallOnTheFloorSettleAndSleepTheSameWayTwice) {
  Floor();
  const RagdollDef* def = Chain("chain", 3);
  auto run = [&](std::vector<Vec4>* out) {
    RagdollTestModel m1(3), m2(3);
    RagdollInstance* a = Spawn(def, &m1, Vec4{0, -2, 0, 0});
    // The two chains overlap from the start: the last bone of this one, at y = -1.9, is about 0.11
    // from the first bone of the other, so contacts between ragdolls are part of the run.
    RagdollInstance* b = Spawn(def, &m2, Vec4{0.05f, -2.5f, 0.02f, 0});
    ASSERT_TRUE(a && b);
    // Contacts between ragdolls need the consent of both, so the flag is cleared on each.
    a->flags &= ~kRagdollNoRagdolls;
    b->flags &= ~kRagdollNoRagdolls;
    a->flags |= kRagdollReportWorld;
    // The first touch of the floor reports one world impact.
    int impacts = 0;
    for (int i = 0; i < 200; ++i) {
      Steps(1);
      // The list is read after each step. A hit on the world has second owner 0, and the ragdoll
      // side shows the model's owner 999 with body id -1, as it is not a rigid body.
      for (const ImpactEvent* e = ImpactEvents_Head(); e; e = e->next)
        if (e->secondOwner == 0 && e->firstOwner == 999 && e->firstBodyId == -1) ++impacts;
    }
    EXPECT_GT(impacts, 0);
    // The joints keep the chains together (0.3 between neighbours).
    for (RagdollInstance* r : {a, b})
      for (uint32_t i = 0; i + 1 < r->boneCount; ++i) {
        const Vec4 d = {r->bones[i + 1].position.x - r->bones[i].position.x,
                        r->bones[i + 1].position.y - r->bones[i].position.y,
                        r->bones[i + 1].position.z - r->bones[i].position.z, 0};
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.3f, 0.03f);
      }
    // +y points down, so the lowest bone is the one with the largest y, and the search starts from
    // a very small number. A sphere resting on the floor has its centre near -0.1.
    float lowest = -1e9f;
    for (RagdollInstance* r : {a, b})
      for (uint32_t i = 0; i < r->boneCount; ++i) {
        out->push_back(r->bones[i].position);
        out->push_back(r->bones[i].linearVelocity);
        lowest = std::fmax(lowest, r->bones[i].position.y);
      }
    // Spheres of radius 0.1 rest on the floor, not through it.
    EXPECT_LT(lowest, 0.0f);
    EXPECT_GT(lowest, -0.2f);
    int steps = 0;
    while (Ragdolls_CountAwake() && steps < 1200) {
      Steps(1);
      ++steps;
    }
    EXPECT_EQ(Ragdolls_CountAwake(), 0u);
    RagdollPool_Release(a->id);
    RagdollPool_Release(b->id);
  };
  std::vector<Vec4> first, second;
  run(&first);
  Physics_Reset();
  Floor();
  run(&second);
  ASSERT_EQ(first.size(), second.size());
  // A byte comparison allows no rounding difference at all: the same start must give the same bits
  // in every position and velocity.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec4)), 0);
}

TEST_F(RagdollTest, ABigRagdollPastTheBudgetIsSolvedWithoutItsCutBones) {
  // That is 103,680 bytes; the budget has room for 682 whole bones.
  const uint32_t bones = 720;  // 720 x 144 bytes is past the 98,304-byte budget
  const RagdollDef* def = Chain("big", bones);
  ASSERT_NE(def, nullptr);
  RagdollTestModel model(bones);
  // The chain reaches about 216 units down from here, so its last bone is still near y = -84.
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -300, 0, 0});
  ASSERT_NE(r, nullptr);
  Steps(1);
  // Some bones must be solved and some cut. Joints to the cut ones are left out, and the step has
  // to get through without them.
  EXPECT_GT(r->solverBoneCount, 0u);
  EXPECT_LT(r->solverBoneCount, bones);
}

TEST_F(RagdollTest, WorkersGiveTheSameBonesAsTheMainThread) {
  Floor();
  const RagdollDef* def = Chain("chain", 4);
  auto run = [&](uint32_t workers, std::vector<Vec4>* out) {
    // The task system is stopped, given the thread count and started again, in that order, so the
    // start sees the new count. The main thread is one of them, hence workers + 1.
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(workers + 1);
    TaskSystem_Init();
    // Created at full size and never grown, because the instances keep pointers to the elements.
    std::vector<RagdollTestModel> models(6, RagdollTestModel(4));
    std::vector<int32_t> ids;
    for (int i = 0; i < 6; ++i)
      ids.push_back(RagdollDef_Spawn(def, &models[i], Vec4{float(i % 3) * 0.2f, -1.0f - 0.5f * float(i), 0.1f * float(i), 0},
                                     Matrix3_Identity(), 0.0f));
    // Lets the ragdolls touch each other, so the result also depends on contacts between them.
    for (int32_t id : ids) RagdollPool_GetById(id)->flags &= ~kRagdollNoRagdolls;
    Steps(120);
    for (int32_t id : ids) {
      const RagdollInstance* r = RagdollPool_GetById(id);
      for (uint32_t i = 0; i < r->boneCount; ++i) {
        out->push_back(r->bones[i].position);
        out->push_back(r->bones[i].angularVelocity);
      }
      RagdollPool_Release(id);
    }
  };
  std::vector<Vec4> alone, shared;
  run(0, &alone);
  Physics_Reset();
  Floor();
  run(3, &shared);
  // Leaves later tests with a task system started for one thread, that is without workers. The
  // override is set to 0 only after that start.
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
  ASSERT_EQ(alone.size(), shared.size());
  // Bit for bit: the way work is shared among threads must not change the order in which results
  // are combined.
  EXPECT_EQ(std::memcmp(alone.data(), shared.data(), alone.size() * sizeof(Vec4)), 0);
}

TEST_F(RagdollTest, AnAttachmentHoldsItsBoneWhileTheRestHangs) {
  const RagdollDef* def = Chain("chain", 3);
  RagdollTestModel model(3);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  // The top bone (y = -3) is held where it is; the joints keep the other
  // two hanging below it instead of falling away.
  OneBodyConstraint c;
  // Pinned at its current place, so the attachment starts without any error to correct.
  c.worldPoint = r->bones[0].position;
  ASSERT_NE(RagdollInstance_AddAttachment(r, 0, c), nullptr);
  // Two seconds, long enough for a ragdoll that is not held to fall far outside the tolerances
  // below.
  Steps(180);
  EXPECT_NEAR(r->bones[0].position.y, -3.0f, 0.05f);
  EXPECT_NEAR(r->bones[0].position.x, 0.0f, 0.05f);
  EXPECT_NEAR(r->bones[2].position.y, -2.4f, 0.1f);
}

TEST_F(RagdollTest, ASleepingRagdollWakesWhenTheBodiesTouchingItChange) {
  const RagdollDef* def = Chain("chain", 2);
  RagdollTestModel model(2);
  RagdollInstance* r = Spawn(def, &model, Vec4{0, -3, 0, 0});
  ASSERT_NE(r, nullptr);
  r->flags |= kRagdollAsleep;
  // The order matters: the arena is emptied first, then the static grid is rebuilt, so the ragdoll
  // pass sees bodies made since the last pass.
  auto pass = [] {
    PhysicsIsland_ResetArena();
    Physics_RebuildStaticBroadphase();
    Ragdolls_BroadphasePass();
  };
  pass();
  EXPECT_EQ(r->touchingCount, 1u);  // nobody touches it: 0 + 1
  // The second pass finds the same count as the one noted, so the ragdoll stays asleep.
  pass();
  EXPECT_TRUE(r->flags & kRagdollAsleep);
  // The slab spans y = -2.9 to -2.8, between the two bones at -3 and -2.7, and so lies inside the
  // ragdoll's box.
  MakeBody(kPhysicsBodyStatic, {0, -2.85f, 0}, {1, 0.05f, 1});
  // The touching list is emptied by hand so that the next pass counts only what it finds itself:
  // one body, noted as 1 + 1 = 2, which differs from the stored 1.
  BodyList_Free(&r->touching);
  pass();
  EXPECT_FALSE(r->flags & kRagdollAsleep);
  // Waking puts the noted count back to 0. Counts are stored plus one, so 0 cannot be mistaken for
  // a sleeper that nothing touches.
  EXPECT_EQ(r->touchingCount, 0u);
  EXPECT_EQ(r->age, 0.0f);
  // Awake, it is filed in an island of its own.
  EXPECT_NE(r->island, nullptr);
}
