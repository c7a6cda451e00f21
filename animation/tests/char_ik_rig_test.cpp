// The character's IK rig on a code-made rig template with fake chains: when a
// posture change rebuilds it, the arms inside a turret, and the markers and
// owner states that switch legs and arms. Then the rig with the real chain
// kinds on a writer-made body: feet planted on a floor, hands on a turret's
// handles, the left hand's grip and the cell nodes told about the arm IK.
#include <gtest/gtest.h>

#include <vector>

#include "animation/character/char_ik_rig.h"
#include "animation/ik/ik_chain_kinds.h"
#include "animation/playback/anim_set.h"
#include "animation/services/vehicle_service.h"
#include "animation/services/game_weapons_hands.h"
#include "animation/services/game_weapons_holders.h"
#include "animation/tests/char_extras_support.h"
#include "foundation/ik/ik_template.h"
#include "foundation/memory/heap.h"
#include "physics/world/world_collision.h"
#include "resources/models/model_chunks.h"
#include "tools/world_collision_writer.h"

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
  EXPECT_FLOAT_EQ(ctrl->ikRig->Weight(), 1.0f);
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
  EXPECT_EQ(ctrl->ikRig->Weight(), 0.0f);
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

// ---- The rig with the real chain kinds ---------------------------------------

// The held item's grip, named by bone hash.
class CharIkTestWeapons : public GameWeaponsHands {
 public:
  uint32_t Item_GripBone(Actor*) override { return grip; }
  uint32_t grip = 0;
};

// A body on a writer-made skeleton (engine up is -y): two legs hanging from
// the pelvis with bent knees, feet at the model origin, and two arms reaching
// forward from the chest. A writer-made rig template 0x53E0C50C holds two
// ground chains for the legs and two bone-target chains for the arms, made by
// the chain kinds' factory; a writer-made turret carries the two handles.
class CharIkRealRigTest : public CharRagdollTest {
 protected:
  static constexpr uint32_t kBones = 16;
  static constexpr int32_t kLeftFoot = 4, kRightFoot = 7, kLeftHand = 11, kRightHand = 14, kGrip = 15;

  void SetUp() override {
    CharRagdollTest::SetUp();
    WorldCollision_Free();
    ASSERT_TRUE(WorldCollision_Install());
    IkChainKinds_Install();
    GameWeaponsHands_Install(&weapons);
    VehicleService_Install(&vehicles);
    frame_ = 1;
    IkFrame_Override(1.0f / 30.0f, frame_);

    const int32_t parents[kBones] = {-1, 0, 1, 2, 3, 1, 5, 6, 1, 8, 9, 10, 8, 12, 13, 14};
    const float offsets[kBones][3] = {{0, 0, 0},       {0, -2, 0},      {0.2f, 0, 0},      {0, 1, 0.3f},
                                      {0, 1, -0.3f},   {-0.2f, 0, 0},   {0, 1, 0.3f},      {0, 1, -0.3f},
                                      {0, -1, 0},      {0.3f, 0, 0},    {0.1f, 0.5f, 0.3f}, {0, 0, 0.5f},
                                      {-0.3f, 0, 0},   {-0.1f, 0.5f, 0.3f}, {0, 0, 0.5f}, {0, 0, 0.1f}};
    std::vector<BoneDesc> locals(kBones);
    for (uint32_t i = 0; i < kBones; ++i)
      for (int k = 0; k < 3; ++k) locals[i].position[k] = offsets[i][k];
    std::vector<uint32_t> names(kBones, 0);
    names[kGrip] = Hash("grip");
    AddPosedSkeleton("ikbody", std::vector<int32_t>(parents, parents + kBones), locals, names);
    // The turret: a body ahead of the chest with a handle for each hand.
    AddPosedSkeleton("ikturret", {-1, 0}, {BoneDesc{}, Bone(0, -2.5f, 0.8f)}, {});
    AddLocators("ikturret", {Point("lhandle", 1, Vec3{0.4f, -0.1f, -0.05f}),
                             Point("rhandle", 1, Vec3{-0.4f, -0.1f, -0.05f})});

    std::vector<IkLimbDesc> limbs(4);
    const uint32_t keys[4] = {kCharIkLeftLeg, kCharIkRightLeg, kCharIkLeftArm, kCharIkRightArm};
    const std::vector<uint32_t> bones[4] = {{2, 3, 4}, {5, 6, 7}, {9, 10, 11}, {12, 13, 14}};
    for (int i = 0; i < 4; ++i) {
      limbs[i].kind = i < 2 ? 0 : 1;
      limbs[i].flags = i < 2 ? 1 : 0;  // legs lower the body; no smoothing
      limbs[i].bones = bones[i];
      limbs[i].chainKey = keys[i];
    }
    limbs[0].values[0] = limbs[1].values[0] = 0.0f;  // probe down (+y)
    limbs[0].values[1] = limbs[1].values[1] = 1.0f;
    limbs[0].values[2] = limbs[1].values[2] = 0.0f;
    limbs[2].word = Hash("lhandle");
    limbs[3].word = Hash("rhandle");
    ChunkBuilder b;
    ModelWriter_Iktm(b, "ikbiped", limbs);
    ASSERT_TRUE(LoadBuilt(b, &IkTemplateChunk_Load));
    // The character looks its rig up under the engine's key.
    IkTemplate* t = IkTemplates_Find(Hash("ikbiped"));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(IkTemplate_Unregister(t->key));
    t->key = kCharIkRigTemplate;
    ASSERT_TRUE(IkTemplate_Register(t));
  }
  void TearDown() override {
    delete ctrl;
    ctrl = nullptr;
    delete turret_;
    IkChains_SetFactory(nullptr);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    VehicleService_Install(nullptr);
    IkFrame_Override(0.0f, 0);
    WorldCollision_Free();
    CharRagdollTest::TearDown();
  }

  static BoneDesc Bone(float x, float y, float z) {
    BoneDesc d;
    d.position[0] = x;
    d.position[1] = y;
    d.position[2] = z;
    return d;
  }
  // A skeleton and a clip "<name>.pose" holding every bone at its bind pose.
  void AddPosedSkeleton(const char* name, const std::vector<int32_t>& parents, const std::vector<BoneDesc>& locals,
                        const std::vector<uint32_t>& names) {
    SkinnedModelDesc d;
    d.name = name;
    d.parents = parents;
    d.locals = locals;
    d.boneHashes = names;
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
    AnimationDesc a;
    a.name = std::string(name) + ".pose";
    a.timeValue = 1.0f;
    for (const BoneDesc& l : locals) {
      const Vec3 p{l.position[0], l.position[1], l.position[2]};
      a.tracks.push_back(AnimTrackDesc{});
      a.trackKeys.push_back({AnimTest_Key(0.0f, Quat_Identity(), p), AnimTest_Key(1.0f, Quat_Identity(), p)});
    }
    ASSERT_NE(AddClip(a), nullptr);
  }
  void MakeBody() {
    Animation* settled = Animation_Construct();
    Animation_InitTracks(settled, kBones, 1.0f, false);
    settled->id = kCharSettledAnim;
    ResourceRegistry_Insert(Animations_Registry(), kCharSettledAnim, settled);
    actor.modelHash = Hash("ikbody");
    actor.blueprintKey = Hash("iksoldier");
    actor.nameKey = Hash("iksoldier.main");
    LoadOwner({});
    ctrl = new CharAnimCtrl(reinterpret_cast<Actor*>(&actor));
    ASSERT_TRUE(ctrl->Init());
    Play(ctrl->model, "ikbody.pose", 0x100, nullptr, kNodeLoop);
    turret_ = ModelInstance_Construct(Hash("ikturret"));
    ASSERT_NE(turret_, nullptr);
    Play(turret_, "ikturret.pose", 0x100, nullptr, kNodeLoop);
    vehicles.turretModel = turret_;
  }
  // One frame: the turret and the body animate, the rig switches its chains
  // and the body's evaluation runs the chains.
  void Step() {
    IkFrame_Override(1.0f / 30.0f, ++frame_);
    ModelInstance_Update(turret_, 1.0f / 30.0f);
    turret_->Evaluate();
    ModelInstance_Update(ctrl->model, 1.0f / 30.0f);
    CharAnimCtrl_UpdateIkRig(ctrl, false);
    ctrl->model->Evaluate();
  }
  Vec3 BoneAt(ModelInstance* m, int32_t bone) {
    Vec3 p{0, 0, 0};
    EXPECT_TRUE(ModelInstance_GetBoneTransformByIndex(m, bone, &p, nullptr, true));
    return p;
  }
  Vec3 PointAt(ModelInstance* m, const char* point) {
    Vec3 p{0, 0, 0};
    EXPECT_TRUE(ModelInstance_FindBoneByHash(m, Hash(point), &p, nullptr, true, -1));
    return p;
  }
  static void LoadFloor(float y) {
    PhenWriterLevel l;
    l.vertices = {{-5, y, -5}, {5, y, -5}, {5, y, 5}, {-5, y, 5}};
    l.records.push_back(PhenWriterRecord{0, 1, 2, 3, 0, 0, 0});
    Dispatch(PhenWriter_File(l));
  }
  IkBoneTargetChain* Arm(uint32_t key) { return IkChain_AsBoneTarget(CharIkRig_FindChain(ctrl->ikRig, key)); }

  CharIkTestWeapons weapons;
  CharIkTestVehicles vehicles;
  ModelInstance* turret_ = nullptr;
  uint32_t frame_ = 1;
};

TEST_F(CharIkRealRigTest, FeetArePlantedOnTheFloorBelow) {
  // A step 0.3 above the animated feet (and below the hips).
  LoadFloor(-0.3f);
  MakeBody();
  ASSERT_NE(ctrl->ikRig, nullptr);
  IkGroundChain* left = IkChain_AsGround(CharIkRig_FindChain(ctrl->ikRig, kCharIkLeftLeg));
  IkGroundChain* right = IkChain_AsGround(CharIkRig_FindChain(ctrl->ikRig, kCharIkRightLeg));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(IkChain_AsGround(CharIkRig_FindChain(ctrl->ikRig, kCharIkLeftArm)), nullptr);
  // Bound to the controller: the probes never hit the character's own body.
  EXPECT_EQ(left->ray.ignoreGuid, 4242u);
  EXPECT_EQ(right->ray.ignoreGuid, 4242u);
  // The chains took their bend axes from the character's skeleton.
  EXPECT_NEAR(std::fabs(left->joints[1].bendAxis.x), 1.0f, 1e-3f);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_NEAR(BoneAt(ctrl->model, kLeftFoot).y, -0.3f, 5e-3f);
  EXPECT_NEAR(BoneAt(ctrl->model, kRightFoot).y, -0.3f, 5e-3f);
  EXPECT_NEAR(BoneAt(ctrl->model, kLeftFoot).x, 0.2f, 0.05f);
  // An owner with flag bit 6 has its legs switched off by an initial
  // update: their weight drops at once and the feet follow the animation.
  actor.flagBits = 1u << 6;
  CharAnimCtrl_UpdateIkRig(ctrl, true);
  EXPECT_FALSE(CharIkRig_ChainEnabled(ctrl->ikRig, kCharIkLeftLeg));
  EXPECT_EQ(left->currentWeight, 0.0f);
  Step();
  EXPECT_NEAR(BoneAt(ctrl->model, kLeftFoot).y, 0.0f, 1e-3f);
  EXPECT_NEAR(BoneAt(ctrl->model, kRightFoot).y, 0.0f, 1e-3f);
}

TEST_F(CharIkRealRigTest, ArmsInsideATurretFollowItsHandles) {
  actor.vehicle = 77;
  actor.stance = 2;
  MakeBody();
  CharAnimCtrl_ResetIkRig(ctrl, true);
  IkBoneTargetChain* left = Arm(kCharIkLeftArm);
  IkBoneTargetChain* right = Arm(kCharIkRightArm);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->targetModel, turret_);
  EXPECT_EQ(right->targetModel, turret_);
  EXPECT_NE(left->flags & kIkNoEndSmoothing, 0u);
  Step();
  const Vec3 handle = PointAt(turret_, "lhandle");
  EXPECT_NEAR(Vec3_Length(Vec3_Sub(BoneAt(ctrl->model, kLeftHand), handle)), 0.0f, 2e-3f);
  EXPECT_NEAR(Vec3_Length(Vec3_Sub(BoneAt(ctrl->model, kRightHand), PointAt(turret_, "rhandle"))), 0.0f, 2e-3f);
  // The turret swings a little: the hands go with its handles.
  ModelInstance_SetTransform(turret_, Vec3{0.05f, 0.0f, 0.05f}, turret_->rotation);
  Step();
  const Vec3 moved = PointAt(turret_, "lhandle");
  EXPECT_GT(Vec3_Length(Vec3_Sub(moved, handle)), 0.06f);
  EXPECT_NEAR(Vec3_Length(Vec3_Sub(BoneAt(ctrl->model, kLeftHand), moved)), 0.0f, 2e-3f);
}

TEST_F(CharIkRealRigTest, OnFootTheArmsTargetTheBodyAndTheLeftHandTheGrip) {
  MakeBody();
  IkBoneTargetChain* left = Arm(kCharIkLeftArm);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->targetModel, ctrl->model);
  EXPECT_EQ(Arm(kCharIkRightArm)->targetModel, ctrl->model);
  EXPECT_EQ(left->flags & kIkNoEndSmoothing, 0u);
  EXPECT_EQ(left->attachSlot, -1);
  const struct {
    uint32_t grip;
    int32_t bone;
  } cases[] = {{Hash("grip"), kGrip}, {Hash("nogrip"), -1}, {0, -1}};
  for (const auto& k : cases) {
    weapons.grip = k.grip;
    CharAnimCtrl_UpdateIkRig(ctrl, false);
    EXPECT_EQ(left->attachSlot, k.bone) << k.grip;
    EXPECT_EQ(ctrl->ikRig->leftArmTargetBone, k.bone) << k.grip;
  }
}

TEST_F(CharIkRealRigTest, CellNodesLearnWhetherTheArmIkIsOn) {
  AnimClip* armsOn = AddTurnClip("ikarmson", kBones, 0.0f, 1.0f, {AnimMarkerDesc{0x20000000u, 0.0f, 1.0f}});
  ASSERT_NE(armsOn, nullptr);
  MakeBody();
  AnimSet* set = &ctrl->model->animSet;
  const uint32_t armsOnId = Play(ctrl->model, "ikarmson", 0x200)->id;
  ModelInstance_Update(ctrl->model, 0.1f);
  // A locomotion layer fading in over the one before, its cell group and
  // side nodes (kept without children here).
  ctrl->RestartLocomotionLayer(0.0f, false, true, false);
  ctrl->RestartLocomotionLayer(0.5f, false, true, false);
  AnimBlendNode* loco = AnimSet_FindBlendNode(set, ctrl->baseChildId);
  ASSERT_NE(loco, nullptr);
  const uint32_t flags = kNodeEnabled | kNodeFirstFreeId;
  AnimBlendNode* group = AnimSet_AddBlendNode(set, kCharCellGroup, flags, 0x30000, new BlendLink(), loco, ctrl->model);
  ASSERT_NE(group, nullptr);
  AnimBlendNode* sides[2];
  for (int i = 0; i < 2; ++i) {
    sides[i] = AnimSet_AddBlendNode(set, kCharSideNode, flags, 0x30001 - uint32_t(i), new BlendLink(), group,
                                    ctrl->model);
    ASSERT_NE(sides[i], nullptr);
    ctrl->sides[i].nodeId = sides[i]->id;
  }
  ctrl->cellGroupId = group->id;
  group->userValue = 0x100;  // other bits of the creator's value stay
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_TRUE(CharIkRig_ChainEnabled(ctrl->ikRig, kCharIkLeftArm));
  EXPECT_TRUE(CharIkRig_NodeArmIkOn(group));
  EXPECT_TRUE(CharIkRig_NodeArmIkOn(sides[0]));
  EXPECT_TRUE(CharIkRig_NodeArmIkOn(sides[1]));
  EXPECT_EQ(group->userValue & 0x100, 0x100u);
  // A busy weapon takes the hand off: the nodes are told so.
  actor.stance = 1;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_FALSE(CharIkRig_ChainEnabled(ctrl->ikRig, kCharIkLeftArm));
  EXPECT_FALSE(CharIkRig_NodeArmIkOn(group));
  EXPECT_FALSE(CharIkRig_NodeArmIkOn(sides[1]));
  EXPECT_EQ(group->userValue, 0x100u);
  actor.stance = 2;
  ASSERT_TRUE(AnimSet_RemoveById(set, armsOnId));

  // In cover, a locomotion layer still fading in keeps the hand on.
  ASSERT_NE(loco->inLink, nullptr);
  EXPECT_LT(loco->inLink->Weight(), 1.0f);
  actor.cover = 1;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_TRUE(CharIkRig_ChainEnabled(ctrl->ikRig, kCharIkLeftArm));
  actor.cover = 0;
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_FALSE(CharIkRig_ChainEnabled(ctrl->ikRig, kCharIkLeftArm));
  // Once the layer is in, cover alone does not.
  actor.cover = 1;
  for (int i = 0; i < 10; ++i) ModelInstance_Update(ctrl->model, 0.1f);
  CharAnimCtrl_UpdateIkRig(ctrl, false);
  EXPECT_FALSE(CharIkRig_ChainEnabled(ctrl->ikRig, kCharIkLeftArm));
}

// The rig lowers the model by its whole smoothed body offset each frame on
// top of where the owner puts it; the owner puts the model at the body's
// transform every frame before updating it, so the offset never adds up: a
// character standing still on a step sinks once, to the step, and stays.
TEST_F(CharIkRealRigTest, BodyOffsetLowersTheModelOncePerFrame) {
  LoadFloor(0.3f);  // 0.3 below the animated feet
  MakeBody();
  const Vec3 home{1.0f, 0.0f, 2.0f};
  float atFifty = 0.0f;
  for (int i = 1; i <= 200; ++i) {
    ModelInstance_SetTransform(ctrl->model, home, Matrix3_Identity());  // the owner's model step
    Step();
    const float offset = ctrl->ikRig->set->bodyOffset.y;
    ASSERT_NEAR(ctrl->model->position.y, home.y + offset, 1e-6f) << i;
    ASSERT_EQ(ctrl->model->position.x, home.x);
    ASSERT_EQ(ctrl->model->position.z, home.z);
    if (i == 1) {
      EXPECT_NEAR(offset, 0.3f * 0.2f, 1e-4f);  // a fifth of the way
    }
    if (i == 50) atFifty = ctrl->model->position.y;
  }
  EXPECT_NEAR(atFifty, 0.3f, 1e-4f);
  EXPECT_NEAR(ctrl->model->position.y, 0.3f, 1e-5f);
  EXPECT_NEAR(BoneAt(ctrl->model, kLeftFoot).y, 0.3f, 1e-3f);
  EXPECT_NEAR(BoneAt(ctrl->model, kRightFoot).y, 0.3f, 1e-3f);
}
