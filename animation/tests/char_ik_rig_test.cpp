// The character's IK rig on a code-made rig template with fake chains: when a
// posture change rebuilds it, the arms inside a turret, and the markers and
// owner states that switch legs and arms.
#include <gtest/gtest.h>

#include <vector>

#include "animation/character/char_ik_rig.h"
#include "animation/services/vehicle_service.h"
#include "animation/tests/char_extras_support.h"
#include "foundation/ik/ik_template.h"
#include "foundation/memory/heap.h"

class CharIkTestChain : public IkChain {
 public:
  void BindSkeleton(IkModel*) override {}
  void Reset() override {}
  void Prepare(IkModel*, void*) override {}
  bool FindTarget(Vec3*) override { return false; }
  bool IsReachable() override { return false; }
  Vec3 ReferencePoint() override { return Vec3{0, 0, 0}; }
  void SetBodyOffset(const Vec3&) override {}
  void Solve() override {}
  void Apply(float) override {}
};

class CharIkTestFactory : public IkChainFactory {
 public:
  IkChain* CreateKind0(const uint32_t*, const uint32_t*, uint32_t, const Vec3&, float) override { return Make(); }
  IkChain* CreateKind1(const uint32_t*, const uint32_t*, uint32_t, uint32_t, IkModel*, bool) override {
    return Make();
  }
  IkChain* CreateKind2(const uint32_t*, const uint32_t*, uint32_t, const float*, float, bool) override {
    return Make();
  }
  IkChain* Make() {
    ++made;
    return new CharIkTestChain;
  }
  int made = 0;
};

class CharIkTestVehicles : public VehicleService {
 public:
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == 77 ? reinterpret_cast<TurretBody*>(this) : nullptr;
  }
  ModelInstance* Turret_Model(TurretBody*) override { return turretModel; }
  ModelInstance* turretModel = nullptr;
};

class CharIkRigTest : public CharRagdollTest {
 protected:
  void SetUp() override {
    CharRagdollTest::SetUp();
    IkChains_SetFactory(&factory);
    VehicleService_Install(&vehicles);
    IkTemplate* t = IkTemplate_Create(kCharIkRigTemplate, "rig");
    const uint32_t keys[4] = {kCharIkLeftLeg, kCharIkRightLeg, kCharIkLeftArm, kCharIkRightArm};
    t->limbs = static_cast<IkLimbDef**>(Heap_AllocArray(sizeof(IkLimbDef*), 4));
    t->limbCount = 4;
    for (uint32_t i = 0; i < 4; ++i) {
      t->limbs[i] = IkLimbDef_Create(i < 2 ? 0 : 2);
      t->limbs[i]->chainKey = keys[i];
    }
    ASSERT_TRUE(IkTemplate_Register(t));
  }
  void TearDown() override {
    delete ctrl;
    ctrl = nullptr;
    IkTemplates_Clear();
    IkChains_SetFactory(nullptr);
    VehicleService_Install(nullptr);
    CharRagdollTest::TearDown();
  }
  bool On(uint32_t key) { return CharIkRig_ChainEnabled(ctrl->ikRig, key); }

  CharIkTestFactory factory;
  CharIkTestVehicles vehicles;
};

TEST_F(CharIkRigTest, PostureChangesRebuildOnlyFromLowPostures) {
  MakeCharacter(4);  // Init resets with force: built once
  ASSERT_NE(ctrl->ikRig, nullptr);
  EXPECT_EQ(ctrl->ikRig->builds, 1u);
  EXPECT_EQ(ctrl->model->ikController, static_cast<ModelIkController*>(ctrl->ikRig));
  EXPECT_FLOAT_EQ(ctrl->ikAttachWeight, 0.5f);
  struct Case {
    int32_t previous;
    int32_t stance;  // drives the new posture: 2 standing (7), 0 crouched (1), 1 prone (2)
    bool rebuilt;
  };
  const Case cases[] = {
      {7, 0, false},  // Stand to Crouch keeps the rig
      {2, 2, true},   // Prone to Stand rebuilds it
      {1, 1, false},  // into Prone: reset, but a prone owner gets no new rig
      {7, 2, false},
  };
  for (const Case& k : cases) {
    const uint32_t before = ctrl->ikRig->builds;
    ctrl->posture = k.previous;
    actor.stance = k.stance;
    CharAnimCtrl_ResetIkRig(ctrl, false);
    EXPECT_EQ(ctrl->ikRig->builds, before + (k.rebuilt ? 1u : 0u)) << k.previous << " " << k.stance;
  }
  // A body carrier gets no rig back.
  actor.stance = 2;
  actor.carry = 1;
  ctrl->posture = 2;
  CharAnimCtrl_ResetIkRig(ctrl, true);
  EXPECT_EQ(ctrl->model->ikController, nullptr);
  EXPECT_FALSE(CharIkRig_HasChains(ctrl->ikRig));
}

TEST_F(CharIkRigTest, ArmsInsideATurretAndMarkerSwitches) {
  MakeCharacter(4);
  // On foot: the right arm is off, the left arm off without the arms marker.
  EXPECT_FALSE(On(kCharIkRightArm));
  EXPECT_FALSE(On(kCharIkLeftArm));
  EXPECT_TRUE(On(kCharIkLeftLeg));
  EXPECT_EQ(ctrl->ikRig->armTarget[0], ctrl->model);
  // The flat moves clear the legs' foot flag.
  actor.moveId = 0x64B71AEE;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_EQ(CharIkRig_FindChain(ctrl->ikRig, kCharIkLeftLeg)->flags & kIkChainBodyOffset, 0u);
  actor.moveId = 0;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_NE(CharIkRig_FindChain(ctrl->ikRig, kCharIkRightLeg)->flags & kIkChainBodyOffset, 0u);

  // Inside a turret: both arms on, aimed at the turret's model, legs off.
  ModelInstance turret;
  vehicles.turretModel = &turret;
  actor.vehicle = 77;
  CharAnimCtrl_ResetIkRig(ctrl, true);
  EXPECT_TRUE(On(kCharIkLeftArm));
  EXPECT_TRUE(On(kCharIkRightArm));
  EXPECT_FALSE(On(kCharIkLeftLeg));
  EXPECT_FALSE(On(kCharIkRightLeg));
  EXPECT_EQ(ctrl->ikRig->armTarget[1], &turret);
  EXPECT_NE(CharIkRig_FindChain(ctrl->ikRig, kCharIkLeftArm)->flags & kIkChainFlag2000, 0u);
  // Move state 21 keeps the arms as they are; 20 falls to the on-foot rules.
  actor.moveId = 1;
  actor.moveState = 20;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_FALSE(On(kCharIkLeftArm));
}

TEST_F(CharIkRigTest, MarkerBitsSwitchLegsAndArms) {
  // Clips whose markers carry the legs-off and arms-on bits.
  AnimClip* legsOff = AddTurnClip("iklegsoff", 4, 0.1f, 1.0f, {AnimMarkerDesc{0x40000000u, 0.0f, 1.0f}});
  AnimClip* armsOn = AddTurnClip("ikarmson", 4, 0.1f, 1.0f, {AnimMarkerDesc{0x20000000u, 0.0f, 1.0f}});
  ASSERT_NE(legsOff, nullptr);
  ASSERT_NE(armsOn, nullptr);
  MakeCharacter(4);
  Play(ctrl->model, "ikarmson", 0x200);
  ModelInstance_Update(ctrl->model, 0.1f);
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_TRUE(On(kCharIkLeftArm));
  EXPECT_TRUE(On(kCharIkLeftLeg));
  // A prone owner keeps the arm off whatever the markers say.
  actor.stance = 1;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_FALSE(On(kCharIkLeftArm));
  actor.stance = 2;
  Play(ctrl->model, "iklegsoff", 0x300);
  ModelInstance_Update(ctrl->model, 0.1f);
  CharAnimCtrl_UpdateIkRig(ctrl, true);
  EXPECT_FALSE(On(kCharIkLeftLeg));
  EXPECT_FALSE(On(kCharIkRightLeg));
}
