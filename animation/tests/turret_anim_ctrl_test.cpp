// The turret animation controller: the rendered model and the blueprint at
// Init, arcs, following the user's aim, the layer fades, the return after
// dismounting and the pose switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/character/turret_anim_ctrl.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/vehicle_service.h"
#include "animation/tests/char_extras_support.h"

namespace {
constexpr float kTurretTestPi = 3.14159265f;

// The turret body: its user, frame, arcs and blueprint, and a render model
// that owns what it takes (replacing destroys the old mesh).
class TurretTestVehicles : public VehicleService {
 public:
  uint32_t Turret_UserId(TurretBody*) override { return user; }
  Matrix3 Turret_Orientation(TurretBody*) override { return orientation; }
  float Turret_YawArc(TurretBody*) override { return yawArc; }
  float Turret_PitchArc(TurretBody*) override { return pitchArc; }
  ModelInstance* Turret_Model(TurretBody*) override { return model ? model : held; }
  uint32_t Turret_Guid(TurretBody*) override { return 77; }
  uint32_t Turret_BlueprintKey(TurretBody*) override { return blueprintKey; }
  uint32_t Turret_NameKey(TurretBody*) override { return nameKey; }
  uint32_t Turret_SkeletonHash(TurretBody*) override { return skeletonHash; }
  bool RenderModel_SetMesh(TurretBody*, ModelInstance* m) override {
    offered.push_back(m);
    if (!takes) return false;
    if (held != m) delete held;
    held = m;
    return true;
  }

  uint32_t user = 999;
  Matrix3 orientation = Matrix3_Identity();
  float yawArc = 2.0f * kTurretTestPi / 3.0f, pitchArc = kTurretTestPi / 3.0f;
  ModelInstance* model = nullptr;  // the test's, when set
  ModelInstance* held = nullptr;   // the render model's
  uint32_t blueprintKey = 0, nameKey = 0, skeletonHash = 0;
  bool takes = true;
  std::vector<ModelInstance*> offered;
};

// Records the model instances destroyed.
class TurretTestScene : public SceneService {
 public:
  void RemoveModel(ModelInstance* m) override { removed.push_back(m); }
  bool Removed(const ModelInstance* m) const { return std::find(removed.begin(), removed.end(), m) != removed.end(); }
  std::vector<ModelInstance*> removed;
};

Vec3 TurretAimDirection(float yaw, float pitch) {
  return Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}
}  // namespace

class TurretAnimCtrlTest : public CharRagdollTest {
 protected:
  void SetUp() override {
    CharRagdollTest::SetUp();
    VehicleService_Install(&vehicles);
    SceneService_Install(&scene);
  }
  void TearDown() override {
    delete turret;
    delete vehicles.model;
    delete vehicles.held;
    VehicleService_Install(nullptr);
    SceneService_Install(nullptr);
    CharRagdollTest::TearDown();
  }
  TurretBody* Body() { return reinterpret_cast<TurretBody*>(&vehicles); }
  // The turret's blueprint with its six animation hashes.
  void LoadTurretBlueprint() {
    actor.blueprintKey = vehicles.blueprintKey = Hash("turret");
    actor.nameKey = vehicles.nameKey = Hash("turret.main");
    LoadOwner({HashEntry(0x06343C19, Hash("tUseA")), HashEntry(0x10D5604B, Hash("tUseB")),
               HashEntry(0xD1B39D3B, Hash("tManned")), HashEntry(0x885D8E54, Hash("tIdle")),
               HashEntry(0x63A89502, Hash("tPitch")), HashEntry(0xFACBAC28, Hash("tYaw"))});
  }
  // A set-up turret on a writer-made skeleton; its model is the test's.
  void MakeTurret() {
    AddSkeleton("turretskel", 2);
    for (const char* n : {"tIdle", "tManned", "tYaw", "tPitch"}) AddTurnClip(n, 2, 0.1f);
    LoadTurretBlueprint();
    vehicles.model = ModelInstance_Construct(Hash("turretskel"));
    turret = new TurretAnimCtrl(Body());
    TurretAnimCtrl_SetUp(turret);
  }
  // One frame as the turret body runs it.
  void Step(float dt) {
    TurretAnimCtrl_Update(turret, dt);
    ModelInstance_Update(vehicles.model, dt);
  }
  void Mount() {
    vehicles.user = 4242;
    actor.vehicle = 77;
  }
  AnimInstance* Instance(uint32_t id) { return id ? AnimSet_FindInstance(&vehicles.model->animSet, id) : nullptr; }
  uint32_t PoseClip() {
    AnimInstance* a = Instance(turret->poseAnimId);
    return a ? a->clipHash : 0;
  }
  BlendLink* GroupLink(uint32_t id) { return AnimSet_FindBlendNode(&vehicles.model->animSet, id)->inLink; }

  TurretTestVehicles vehicles;
  TurretTestScene scene;
  TurretAnimCtrl* turret = nullptr;
};

TEST_F(TurretAnimCtrlTest, InitHandsTheRenderedModelOverAndReadsTheBlueprint) {
  AddSkeleton("turretskel", 2);
  LoadTurretBlueprint();
  vehicles.skeletonHash = Hash("turretskel");
  turret = new TurretAnimCtrl(Body());
  ASSERT_EQ(vehicles.offered.size(), 1u);
  ModelInstance* first = vehicles.held;
  ASSERT_EQ(first, vehicles.offered[0]);
  ASSERT_NE(first->skeletons[0], nullptr);
  EXPECT_EQ(first->skeletons[0]->nameHash, Hash("turretskel"));
  EXPECT_EQ(turret->modelHash, Hash("turretskel"));
  EXPECT_EQ(turret->model, nullptr);  // taken at SetUp, never owned
  const uint32_t hashes[6] = {turret->useAnimA, turret->useAnimB, turret->mannedPose,
                              turret->idlePose, turret->pitchAnim, turret->yawAnim};
  const char* names[6] = {"tUseA", "tUseB", "tManned", "tIdle", "tPitch", "tYaw"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(hashes[i], Hash(names[i])) << names[i];
  EXPECT_FLOAT_EQ(turret->aimSmoother.rotation.w, 1.0f);
  EXPECT_FLOAT_EQ(DirectionBlend_Current(&turret->aimSmoother).z, 1.0f);

  // SetUp takes the model through the turret; a second Init replaces the
  // render model's mesh, so the controller lets go of the destroyed one.
  TurretAnimCtrl_SetUp(turret);
  EXPECT_EQ(turret->model, first);
  EXPECT_EQ(first->ownerGuid, 77u);
  TurretAnimCtrl_Init(turret);
  EXPECT_TRUE(scene.Removed(first));
  EXPECT_EQ(turret->model, nullptr);
  EXPECT_EQ(turret->yawGroupId, 0u);
  TurretAnimCtrl_SetUp(turret);
  EXPECT_EQ(turret->model, vehicles.held);
  TurretAnimCtrl_Update(turret, 0.1f);
  EXPECT_EQ(scene.removed.size(), 1u);

  // A render model that refuses the model: the controller destroys it.
  vehicles.takes = false;
  TurretAnimCtrl refused(Body());
  ASSERT_EQ(vehicles.offered.size(), 3u);
  EXPECT_TRUE(scene.Removed(vehicles.offered[2]));
  EXPECT_EQ(refused.model, nullptr);

  // No turret service: no model is made and every hash is 0.
  VehicleService_Install(nullptr);
  TurretAnimCtrl bare(Body());
  EXPECT_EQ(vehicles.offered.size(), 3u);
  EXPECT_EQ(bare.modelHash, 0u);
  EXPECT_EQ(bare.idlePose | bare.mannedPose | bare.yawAnim | bare.pitchAnim | bare.useAnimA | bare.useAnimB, 0u);
}

TEST_F(TurretAnimCtrlTest, ArcsLimitTheFractions) {
  struct YawCase {
    float limit, yaw, expect;
  } yawCases[] = {
      {2 * kTurretTestPi / 3, -kTurretTestPi / 3, 1.0f}, {2 * kTurretTestPi / 3, kTurretTestPi / 3, 0.0f}, {2 * kTurretTestPi / 3, kTurretTestPi / 2, 0.0f},
      {kTurretTestPi / 3, kTurretTestPi / 2, 0.25f},     {kTurretTestPi / 3, -kTurretTestPi / 2, 0.75f},   {kTurretTestPi / 3, 0.1f, 0.5f - 0.1f / (2 * kTurretTestPi / 3)},
      {0.0f, 0.4f, 0.5f},
  };
  for (const YawCase& c : yawCases)
    EXPECT_NEAR(TurretAnimCtrl_YawFraction(std::sin(c.yaw), std::cos(c.yaw), c.limit), c.expect, 1e-5f)
        << c.limit << " " << c.yaw;
  struct PitchCase {
    float limit, y, expect;
  } pitchCases[] = {
      {kTurretTestPi / 3, 0.0f, 0.5f},    {kTurretTestPi / 3, std::sin(kTurretTestPi / 6), 0.0f}, {kTurretTestPi / 3, -std::sin(kTurretTestPi / 6), 1.0f},
      {kTurretTestPi / 6, 1.0f, 0.25f},   {kTurretTestPi / 6, -1.0f, 0.75f},            {kTurretTestPi / 3, 1.5f, 0.0f},
  };
  for (const PitchCase& c : pitchCases)
    EXPECT_NEAR(TurretAnimCtrl_PitchFraction(c.y, c.limit), c.expect, 1e-5f) << c.limit << " " << c.y;
}

TEST_F(TurretAnimCtrlTest, FollowsItsUsersAimInTheTurretsFrame) {
  MakeTurret();
  ASSERT_NE(turret->yawGroupId, 0u);
  ASSERT_NE(turret->pitchGroupId, 0u);
  EXPECT_EQ(PoseClip(), Hash("tIdle"));
  Mount();
  // The turret faces 0.5 rad to the left; the user aims 0.3 rad beyond that
  // and 0.2 rad up.
  Matrix3_FromEuler(Vec3{0, 0.5f, 0}, &vehicles.orientation);
  actor.aim = TurretAimDirection(0.8f, 0.2f);
  Step(0.1f);
  const float yaw = 0.5f - 0.3f / (2 * kTurretTestPi / 3), pitch = 0.5f - 0.2f / (kTurretTestPi / 3);
  EXPECT_NEAR(turret->yawFraction, yaw, 1e-5f);
  EXPECT_NEAR(turret->pitchFraction, pitch, 1e-5f);
  AnimInstance* yawLayer = Instance(turret->yawAnimId);
  AnimInstance* pitchLayer = Instance(turret->pitchAnimId);
  ASSERT_NE(yawLayer, nullptr);
  ASSERT_NE(pitchLayer, nullptr);
  EXPECT_EQ(yawLayer->clipHash, Hash("tYaw"));
  EXPECT_EQ(pitchLayer->clipHash, Hash("tPitch"));
  EXPECT_EQ(AnimSet_ParentOf(&vehicles.model->animSet, yawLayer)->id, turret->yawGroupId);
  EXPECT_EQ(AnimSet_ParentOf(&vehicles.model->animSet, pitchLayer)->id, turret->pitchGroupId);
  EXPECT_NEAR(yawLayer->time, yaw, 1e-5f);
  EXPECT_NEAR(pitchLayer->time, pitch, 1e-5f);
  EXPECT_EQ(PoseClip(), Hash("tManned"));
  EXPECT_FALSE(TurretAnimCtrl_IsIdle(turret));

  // The next frame scrubs the running layers to the new aim.
  actor.aim = TurretAimDirection(0.5f - 0.25f, 0.0f);
  Step(0.1f);
  EXPECT_EQ(Instance(turret->yawAnimId), yawLayer);
  EXPECT_NEAR(yawLayer->time, 0.5f + 0.25f / (2 * kTurretTestPi / 3), 1e-5f);
  EXPECT_NEAR(pitchLayer->time, 0.5f, 1e-5f);

  // The turret's narrower arc clamps a hard turn to the right.
  vehicles.yawArc = kTurretTestPi / 3;
  actor.aim = TurretAimDirection(0.5f + kTurretTestPi / 2, 0.0f);
  Step(0.1f);
  EXPECT_NEAR(turret->yawFraction, 0.25f, 1e-5f);

  // A user in another vehicle does not steer this gun.
  actor.vehicle = 88;
  actor.aim = TurretAimDirection(0.5f, 0.0f);
  Step(0.1f);
  EXPECT_NEAR(turret->yawFraction, 0.25f, 1e-5f);
}

TEST_F(TurretAnimCtrlTest, UsersMoveStatesFadeTheLayersAndPickThePose) {
  MakeTurret();
  Mount();
  Step(0.1f);
  ASSERT_EQ(PoseClip(), Hash("tManned"));
  BlendLink* yawLink = GroupLink(turret->yawGroupId);
  BlendLink* pitchLink = GroupLink(turret->pitchGroupId);
  ASSERT_FLOAT_EQ(yawLink->fadeWeight, 1.0f);
  // State 20 fades both layers out at 5 per second, and back in after it.
  actor.moveId = 1;
  actor.moveState = 20;
  Step(0.1f);
  EXPECT_NEAR(yawLink->fadeWeight, 0.5f, 1e-5f);
  EXPECT_NEAR(pitchLink->fadeWeight, 0.5f, 1e-5f);
  Step(0.2f);
  EXPECT_FLOAT_EQ(yawLink->fadeWeight, 0.0f);
  EXPECT_EQ(PoseClip(), Hash("tManned"));
  actor.moveState = 0;
  Step(0.05f);
  EXPECT_NEAR(yawLink->fadeWeight, 0.25f, 1e-5f);
  // State 21 (leaving) wants the idle pose while still in the seat.
  actor.moveState = 21;
  Step(0.1f);
  EXPECT_EQ(PoseClip(), Hash("tIdle"));
  actor.moveState = 0;
  Step(0.1f);
  EXPECT_EQ(PoseClip(), Hash("tManned"));
  // A user whose vehicle id is 999 gets the idle pose too.
  actor.vehicle = 999;
  Step(0.1f);
  EXPECT_EQ(PoseClip(), Hash("tIdle"));
}

TEST_F(TurretAnimCtrlTest, ReturnsAfterDismountAndSettlesIntoTheIdlePose) {
  MakeTurret();
  Mount();
  actor.aim = TurretAimDirection(0.5f, -0.3f);
  Step(0.1f);
  ASSERT_EQ(PoseClip(), Hash("tManned"));
  const uint32_t mannedId = turret->poseAnimId;
  // Dismounted: 90 % of the distance to the centre remains each frame, the
  // pitch centres at once, and the idle pose fades in over 0.2 s.
  vehicles.user = 999;
  actor.vehicle = 999;
  const float d0 = turret->yawFraction - 0.5f;
  Step(0.1f);
  EXPECT_NEAR(turret->yawFraction - 0.5f, 0.9f * d0, 1e-5f);
  EXPECT_FLOAT_EQ(turret->pitchFraction, 0.5f);
  EXPECT_EQ(PoseClip(), Hash("tIdle"));
  AnimInstance* manned = Instance(mannedId);
  ASSERT_NE(manned, nullptr);
  EXPECT_EQ(manned->flags & kNodeLoop, 0u);
  AnimInstance* idle = Instance(turret->poseAnimId);
  ASSERT_NE(idle->inLink, nullptr);
  EXPECT_EQ(idle->inLink->TypeId(), kLinkFade);
  EXPECT_NEAR(idle->inLink->Weight(), 0.5f, 1e-5f);
  EXPECT_FALSE(TurretAnimCtrl_IsIdle(turret));
  Step(0.1f);
  EXPECT_NEAR(turret->yawFraction - 0.5f, 0.81f * d0, 1e-5f);
  EXPECT_FLOAT_EQ(Instance(turret->poseAnimId)->inLink->Weight(), 1.0f);
  EXPECT_TRUE(TurretAnimCtrl_IsIdle(turret));
  // The full idle pose stops the manned one beneath it, which then goes.
  Step(0.1f);
  Step(0.1f);
  EXPECT_EQ(Instance(mannedId), nullptr);
  for (int i = 0; i < 200; ++i) Step(0.1f);
  EXPECT_NEAR(turret->yawFraction, 0.5f, 1e-6f);
  EXPECT_NEAR(Instance(turret->yawAnimId)->time, 0.5f, 1e-6f);
}

TEST_F(TurretAnimCtrlTest, UseAnimationsPlayOnlyWithClipData) {
  AddSkeleton("turretskel", 2);
  AddTurnClip("tUseA", 2, 0.1f);  // tUseB has no clip
  LoadTurretBlueprint();
  vehicles.model = ModelInstance_Construct(Hash("turretskel"));
  turret = new TurretAnimCtrl(Body());
  EXPECT_EQ(TurretAnimCtrl_PlayUseA(turret), 0u);  // no model yet
  TurretAnimCtrl_SetUp(turret);
  AnimBlendNode* root = vehicles.model->animSet.root;
  const uint32_t children = root->ChildCount();
  const uint32_t id = TurretAnimCtrl_PlayUseA(turret);
  AnimInstance* a = Instance(id);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->clipHash, Hash("tUseA"));
  EXPECT_EQ(AnimSet_ParentOf(&vehicles.model->animSet, a), root);
  EXPECT_EQ(a->sortKey, 0x8000u);
  ASSERT_EQ(a->inLink->TypeId(), kLinkPlaying);
  const FadeLink* link = static_cast<const FadeLink*>(a->inLink);
  EXPECT_FLOAT_EQ(link->fadeInTime, 0.2f);
  EXPECT_FLOAT_EQ(link->fadeOutTime, 0.2f);
  EXPECT_EQ(root->ChildCount(), children + 1);
  EXPECT_EQ(TurretAnimCtrl_PlayUseB(turret), 0u);
  EXPECT_EQ(root->ChildCount(), children + 1);
}
