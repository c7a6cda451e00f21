// The look and aim controller on a writer-made character: turn choice, aim
// fractions and their easing, the cell's aim layers, the head and eye bind
// chains, the network direction history and the blink.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/character/anim_set_entry.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/face/face_anim_set.h"
#include "animation/services/game_characters_anim_sets.h"
#include "animation/services/game_characters_bodies.h"
#include "animation/services/game_characters_body_items.h"
#include "animation/services/game_characters_body_moves.h"
#include "animation/services/game_characters_body_physics.h"
#include "animation/services/game_characters_body_state.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_characters_look_aim.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_hands.h"
#include "animation/services/game_weapons_holders.h"
#include "animation/tests/char_extras_support.h"
#include "foundation/time/random.h"

// The character double with the answers only look and aim reads.
class LookTestActor : public CharRagTestActor {
 public:
  bool Actor_UsesMoveRequest(Actor*) override { return usesRequest; }
  bool Actor_IsIncapacitated(Actor*) override { return incapacitated; }
  uint32_t Actor_FaceSetId(Actor*) override { return faceSetId; }
  int32_t Actor_BodyStateCode(Actor*) override { return bodyState; }
  int32_t Actor_ActiveAttachSlotState(Actor*) override { return slotState; }
  bool Actor_ItemChildCurrent(Actor*, int32_t* state, uint32_t* kind) override {
    *state = itemState;
    *kind = itemKind;
    return hasItem;
  }
  bool usesRequest = false, incapacitated = false, hasItem = false;
  uint32_t faceSetId = 0, itemKind = 0;
  int32_t bodyState = 4, slotState = 0, itemState = 0;
};

class LookTestPlayer : public GameCharactersGestures, public GamePlayerManager {
 public:
  bool LocalPlayerManagerExists() override { return manager; }
  bool Gesture_WantsCentredAim(Actor*) override { return centred; }
  bool manager = true, centred = false;
};

class LookTestWeapon : public GameWeaponsHands {
 public:
  bool Item_InHand(Actor*) override { return inHand; }
  uint32_t Item_KindCode(Actor*) override { return kind; }
  int32_t Weapon_Mode(Actor*) override { return mode; }
  bool inHand = false;
  uint32_t kind = 0;
  int32_t mode = 0;
};

class LookAimTest : public CharRagdollTest {
 protected:
  void SetUp() override {
    CharRagdollTest::SetUp();
    GameCharactersGestures_Install(&player);
    GamePlayerManager_Install(&player);
    GameWeaponsHands_Install(&weapon);
  }
  void TearDown() override {
    CharRagdollTest::TearDown();
    GameCharactersGestures_Install(nullptr);
    GamePlayerManager_Install(nullptr);
    GamePlayerLocal_Install(nullptr);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
  }
  // The character; a local player gets no direction history. From here on
  // the look double `la` answers for it.
  void Make(bool localPlayer = false) {
    for (const char* n : {"turnL", "turnR", "halfL", "halfR", "aroundL", "aroundR", "aimPitch", "aimHoriz"})
      AddTurnClip(n, 4, 0.1f, 1.0f);
    actor.localPlayer = localPlayer;
    MakeCharacter(4);
    static_cast<CharRagTestActor&>(la) = actor;
    GameCharactersBodies_Install(&la);
    GameCharactersBodyState_Install(&la);
    GameCharactersBodyMoves_Install(&la);
    GameCharactersBodyItems_Install(&la);
    GameCharactersLookAim_Install(&la);
    GameCharactersAnimSets_Install(&la);
    GameCharactersBodyPhysics_Install(&la);
    look = ctrl->lookAim;
    ASSERT_NE(look, nullptr);
    look->turnNeg = Hash("turnL");
    look->turnPos = Hash("turnR");
    look->turnHalfNeg = Hash("halfL");
    look->turnHalfPos = Hash("halfR");
    look->turnAroundNeg = Hash("aroundL");
    look->turnAroundPos = Hash("aroundR");
    la.flagBits = 3;
    look->locked = true;
  }
  uint32_t TurnHash() {
    AnimInstance* a = look->turnAnimId ? AnimSet_FindInstance(&ctrl->model->animSet, look->turnAnimId) : nullptr;
    return a ? a->clipHash : 0;
  }
  void EndTurn() {
    if (look->turnAnimId) AnimSet_RemoveById(&ctrl->model->animSet, look->turnAnimId);
    look->turnAnimId = 0;
    look->locked = true;
  }
  static Vec3 Dir(float yaw) { return Vec3{std::sin(yaw), 0, std::cos(yaw)}; }
  static bool SameRotation(const Quat& a, const Quat& b) { return std::fabs(Quat_Dot(a, b)) > 1.0f - 1e-5f; }

  LookTestActor la;
  LookTestPlayer player;
  LookTestWeapon weapon;
  LookAimCtrl* look = nullptr;
};

TEST_F(LookAimTest, ConstructionMakesTheGroupsAndFacesForward) {
  actor.yaw = 0.5f;
  Make();
  EXPECT_NE(AnimSet_FindBlendNode(&ctrl->model->animSet, look->horizGroupId), nullptr);
  EXPECT_NE(AnimSet_FindBlendNode(&ctrl->model->animSet, look->pitchGroupId), nullptr);
  EXPECT_NE(AnimSet_FindBlendNode(&ctrl->model->animSet, look->torsoGroupId), nullptr);
  EXPECT_NEAR(look->lookDir.x, std::sin(0.5f), 1e-5f);
  EXPECT_FLOAT_EQ(look->blinkTimer, 20.0f);
  EXPECT_NE(look->history, nullptr);  // not the local player
  EXPECT_FLOAT_EQ(look->yawRange, 3.14159265f / 3.0f);
  // Both history samples face forward: the first frame looks ahead.
  Vec3 d;
  LookAimCtrl_GetLookDir(look, &d);
  EXPECT_NEAR(d.x, std::sin(0.5f), 1e-5f);
  EXPECT_NEAR(d.z, std::cos(0.5f), 1e-5f);
  // The 4-bone skeleton has no head or eye bone: identity chains.
  EXPECT_TRUE(SameRotation(look->headParentRot, Quat_Identity()));
  EXPECT_TRUE(SameRotation(look->eyeParentRot, Quat_Identity()));
  EXPECT_FLOAT_EQ(look->headBindEuler.y, 0.0f);
}

TEST_F(LookAimTest, HistoryOnlyForCharactersOthersSteer) {
  Make();
  struct Case {
    bool manager, localPlayer;
    float health;
    uint32_t flags;
    bool history;
  };
  const Case cases[] = {
      {false, true, 100.0f, 0, true},  // no local player object: every character has one
      {true, true, 100.0f, 0, false},
      {true, false, 100.0f, 0, true},
      {true, false, 100.0f, 8, false},  // a live character with flag bit 3
      {true, false, 0.0f, 8, true},
  };
  for (const Case& c : cases) {
    player.manager = c.manager;
    la.localPlayer = c.localPlayer;
    la.health = c.health;
    la.flagBits = c.flags;
    LookAimCtrl* l = new LookAimCtrl(ctrl);
    EXPECT_EQ(l->history != nullptr, c.history) << c.manager << c.localPlayer << c.health << c.flags;
    delete l;
  }
}

TEST_F(LookAimTest, ConstructionReadsTheHeadAndEyeBindChains) {
  Make();
  // Bones 0..8 turn 0.1 about y each, bone 9 (the head) has its own Euler
  // rotation; the eye bone 64 hangs below the head.
  Quat rotY, head;
  Quat_FromAxisAngle(&rotY, Vec3{0, 1, 0}, 0.1f);
  Quat_FromEuler(&head, Vec3{0.2f, 0.3f, 0.1f});
  SkinnedModelDesc d;
  d.name = "lookskel";
  for (int32_t b = 0; b < 66; ++b) {
    d.parents.push_back(b - 1);
    BoneDesc bone;
    bone.position[1] = b == 0 ? 0.0f : 0.1f;
    const Quat q = b < 9 ? rotY : (b == 9 ? head : Quat_Identity());
    bone.rotation[0] = q.x;
    bone.rotation[1] = q.y;
    bone.rotation[2] = q.z;
    bone.rotation[3] = q.w;
    d.locals.push_back(bone);
  }
  ChunkBuilder b;
  ModelWriter_Hskn(b, d);
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  CharAnimCtrl other(reinterpret_cast<Actor*>(&la));
  other.model = ModelInstance_Construct(Hash("lookskel"));
  ASSERT_NE(other.model, nullptr);
  LookAimCtrl* l = new LookAimCtrl(&other);
  Quat chain;
  Quat_FromAxisAngle(&chain, Vec3{0, 1, 0}, 0.9f);
  EXPECT_TRUE(SameRotation(l->headParentRot, chain));
  EXPECT_TRUE(SameRotation(l->eyeParentRot, Quat_Product(chain, head)));  // parent x local
  EXPECT_NEAR(l->headBindEuler.x, 0.2f, 1e-4f);
  EXPECT_NEAR(l->headBindEuler.y, 0.3f, 1e-4f);
  EXPECT_NEAR(l->headBindEuler.z, 0.1f, 1e-4f);
  delete l;
}

TEST_F(LookAimTest, DirectionBehindAPlayerStartsTheTurnAround) {
  Make(true);
  la.player = true;
  look->lookDir = Vec3{0.1f, 0, -1};  // behind, slightly to the right
  LookAimCtrl_TurnUpdate(look, 0.1f);
  EXPECT_EQ(TurnHash(), Hash("aroundR"));
  EXPECT_FLOAT_EQ(look->turnAngle, 3.14159265f);
  // Without the turn-around the full turn plays.
  AnimSet_RemoveById(&ctrl->model->animSet, look->turnAnimId);
  look->turnAnimId = 0;
  look->turnAroundPos = 0;
  look->locked = true;
  LookAimCtrl_TurnUpdate(look, 0.1f);
  EXPECT_EQ(TurnHash(), Hash("turnR"));
  EXPECT_FLOAT_EQ(look->turnAngle, look->yawRange);
}

TEST_F(LookAimTest, HalfTurnsWaitForTheIdleSecond) {
  Make();
  const float now = FrameClock_Get().gameTotal;
  LookAimCtrl_AddNetSample(look, now + 0.5f, Vec3{0, 0, 1});  // the AI's look comes from its history
  const float a = -0.7f * look->yawRange;  // between 0.6 and 0.9 of the range, negative
  LookAimCtrl_AddNetSample(look, now + 1.0f, Vec3{std::sin(a), 0, std::cos(a)});
  LookAimCtrl_AddNetSample(look, now + 1.001f, Vec3{std::sin(a), 0, std::cos(a)});
  look->history->lastFrame = 0xFFFFFFFFu;  // evaluated once per frame: let this frame see the samples
  LookAimCtrl_TurnUpdate(look, 0.5f);
  EXPECT_EQ(look->turnAnimId, 0u);
  LookAimCtrl_TurnUpdate(look, 0.6f);
  EXPECT_EQ(TurnHash(), Hash("halfL"));
  EXPECT_FLOAT_EQ(look->turnAngle, -look->yawRange / 2.0f);
  // While it runs no other turn starts over it.
  const uint32_t running = look->turnAnimId;
  LookAimCtrl_TurnUpdate(look, 1.2f);
  EXPECT_EQ(look->turnAnimId, running);
  // TurnBy picks by size: from 3pi/4 the turn-around.
  AnimSet_RemoveById(&ctrl->model->animSet, look->turnAnimId);
  LookAimCtrl_TurnBy(look, 2.5f);
  EXPECT_EQ(TurnHash(), Hash("aroundR"));
}

TEST_F(LookAimTest, VehicleTurnIsAMessageToSelf) {
  Make();
  la.vehicle = 5;
  LookAimCtrl_TurnBy(look, -1.5f);
  EXPECT_EQ(la.sentType, 186u);
  ASSERT_EQ(la.sent.size(), 60u);
  LookVehicleTurnMessage m;
  std::memcpy(&m, la.sent.data(), sizeof m);
  EXPECT_EQ(m.kind, 0x3449EA9Au);
  EXPECT_EQ(m.animHash, Hash("turnL"));
  EXPECT_EQ(m.zeroByte, 0u);
  EXPECT_EQ(look->turnAnimId, 0u);
}

TEST_F(LookAimTest, AimFractions) {
  EXPECT_FLOAT_EQ(LookAimCtrl_YawFraction(Vec3{1, 0, 0}, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(LookAimCtrl_PitchFraction(Vec3{0, 1, 0}, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(LookAimCtrl_YawFraction(Vec3{0, 0, 1}, 1.0f), 0.5f);
  EXPECT_NEAR(LookAimCtrl_YawFraction(Vec3{std::sin(0.5f), 0, std::cos(0.5f)}, 1.0f), 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(LookAimCtrl_PitchFraction(Vec3{0, 1, 0}, 3.14159265f / 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(LookAimCtrl_YawFraction(Vec3{-1, 0, -0.01f}, 1.0f), 1.0f);
  Make(true);
  // Players' fractions move at most 1.5 x dt per frame.
  la.player = true;
  look->lookDir = Vec3{0, 0.5f, 0.866f};
  LookAimCtrl_AimUpdate(look, 0.1f);
  EXPECT_NEAR(look->pitchFraction, 0.35f, 1e-4f);
  // Aim layers follow the fractions as normalised time.
  LookAimCtrl_SetAimAnims(look, Hash("aimPitch"), Hash("aimHoriz"), 0, 0.2f);
  ASSERT_NE(look->pitchAnimId, 0u);
  LookAimCtrl_AimUpdate(look, 0.1f);
  AnimInstance* p = AnimSet_FindInstance(&ctrl->model->animSet, look->pitchAnimId);
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->time, look->pitchFraction);
}

TEST_F(LookAimTest, NetworkHistory) {
  RotationalDirectionHistory h;
  h.AddSample(1.0f, Vec3{0, 0, 1});
  h.AddSample(2.0f, Vec3{1, 0, 0});
  h.AddSample(1.5f, Vec3{0, 1, 0});  // older than the newest: ignored
  Vec3 d = h.Evaluate(2.5f, 1);
  EXPECT_NEAR(d.x, std::sin(3.14159265f / 4.0f), 1e-4f);
  EXPECT_NEAR(d.y, 0.0f, 1e-6f);
  d = h.Evaluate(9.0f, 1);  // same frame: cached
  EXPECT_NEAR(d.z, std::cos(3.14159265f / 4.0f), 1e-4f);
  d = h.Evaluate(7.5f, 2);  // 5.5 s old: the newest
  EXPECT_FLOAT_EQ(d.x, 1.0f);
  DirectionHistory lin;
  lin.AddSample(0.0f, Vec3{0, 0, 1});
  lin.AddSample(1.0f, Vec3{1, 0, 0});
  d = lin.Evaluate(1.5f, 1);
  EXPECT_FLOAT_EQ(d.x, 0.5f);
  Make();
  // Samples from other machines: what is not finite, and what lies further
  // ahead of this machine's clock than a sample can, is dropped; a sample
  // from far ahead would otherwise keep every later one out.
  DirectionHistory* hist = look->history;
  const float before = hist->times[hist->nextSlot ^ 1u];
  const float now = FrameClock_Get().gameTotal;
  const float soon = now + 2.0f;
  const struct {
    float time;
    Vec3 dir;
  } bad[] = {{NAN, {1, 0, 0}},        {INFINITY, {1, 0, 0}},  {-INFINITY, {1, 0, 0}},
             {soon, {INFINITY, 0, 0}}, {soon, {0, NAN, 0}}, {soon, {0, 0, -INFINITY}},
             {3.0e38f, {1, 0, 0}},     {now + kLookSampleMaxLead + 0.5f, {1, 0, 0}}};
  for (const auto& c : bad) LookAimCtrl_AddNetSample(look, c.time, c.dir);
  EXPECT_EQ(hist->times[hist->nextSlot ^ 1u], before);
  LookAimCtrl_AddNetSample(look, soon, Vec3{1, 0, 0});
  EXPECT_EQ(hist->times[hist->nextSlot ^ 1u], soon);
  // A negative time stands for the current game time.
  hist->times[0] = hist->times[1] = -5.0f;
  LookAimCtrl_AddNetSample(look, -1.0f, Vec3{0, 0, 1});
  EXPECT_EQ(hist->times[hist->nextSlot ^ 1u], FrameClock_Get().gameTotal);
}

TEST_F(LookAimTest, BlinkTimes) {
  Make();
  Random_Seed(7, 11);
  look->openValue = 0.2f;
  float t = 0.0f;
  while (look->blinkState == 0 && t < 30.0f) {
    LookAimCtrl_Blink(look, 0.01f);
    t += 0.01f;
  }
  EXPECT_NEAR(t, 20.0f, 0.02f);
  EXPECT_EQ(look->blinkState, 1);
  LookAimCtrl_Blink(look, 0.0375f);
  EXPECT_NEAR(look->blinkValue, 0.6f, 1e-4f);
  LookAimCtrl_Blink(look, 0.04f);
  EXPECT_EQ(look->blinkState, 2);
  LookAimCtrl_Blink(look, 0.08f);
  EXPECT_EQ(look->blinkState, 0);
  for (int i = 0; i < 50; ++i) {
    look->blinkState = 2;
    look->blinkTimer = 0.001f;
    LookAimCtrl_Blink(look, 0.01f);
    EXPECT_GE(look->blinkTimer, 12.0f);
    EXPECT_LT(look->blinkTimer, 30.0f);
  }
}

TEST_F(LookAimTest, AimEasingFollowsTheMoveRequestRules) {
  Make(true);
  const float side = 0.9f * look->yawRange;  // fraction 0.05 on one side, 0.95 on the other
  auto Jump = [&](float dt) {
    look->yawFraction = 0.05f;
    look->pitchFraction = 0.5f;
    look->holdTime = 0.0f;
    look->lookDir = Dir(-side);
    LookAimCtrl_AimUpdate(look, dt);
  };
  // Only an incapacitated owner that follows move requests eases a jump of
  // more than 0.8; every other owner takes the new fraction at once.
  const struct {
    bool usesRequest, incapacitated, eases;
  } cases[] = {{false, true, false}, {false, false, false}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    la.usesRequest = c.usesRequest;
    la.incapacitated = c.incapacitated;
    Jump(0.05f);
    EXPECT_NEAR(look->yawFraction, c.eases ? 0.05f + 0.9f * 0.2f : 0.95f, 1e-4f) << c.usesRequest << c.incapacitated;
    EXPECT_FLOAT_EQ(look->holdTime, c.eases ? 0.05f : 0.0f);
  }
  // While holdTime runs the blend goes on over the rest of 0.25 s...
  LookAimCtrl_AimUpdate(look, 0.05f);
  EXPECT_NEAR(look->yawFraction, 0.23f + (0.95f - 0.23f) * 0.25f, 1e-4f);
  for (int i = 0; i < 8 && look->holdTime != 0.0f; ++i) LookAimCtrl_AimUpdate(look, 0.05f);
  EXPECT_FLOAT_EQ(look->holdTime, 0.0f);
  EXPECT_NEAR(look->yawFraction, 0.95f, 1e-4f);
  // ...and stops when the owner holds an aimed item in a mode other than 1.
  weapon.inHand = true;
  weapon.kind = 0x50;  // aimed kind
  weapon.mode = 1;
  Jump(0.05f);
  LookAimCtrl_AimUpdate(look, 0.05f);
  EXPECT_LT(look->yawFraction, 0.9f);  // mode 1: still easing
  Jump(0.05f);
  weapon.mode = 2;
  LookAimCtrl_AimUpdate(look, 0.05f);
  EXPECT_FLOAT_EQ(look->holdTime, 0.0f);
  EXPECT_NEAR(look->yawFraction, 0.95f, 1e-4f);
}

TEST_F(LookAimTest, CentredGestureEasesToTheMiddleOverTheItemBlend) {
  Make(true);
  la.usesRequest = true;
  player.centred = true;
  look->lookDir = Dir(0.5f);
  look->yawFraction = 0.05f;
  look->pitchFraction = 0.2f;
  ctrl->itemBlend = 0.25f;  // a quarter second into the 0.5 s blend
  LookAimCtrl_AimUpdate(look, 0.05f);
  EXPECT_NEAR(look->yawFraction, 0.05f + 0.45f * 0.2f, 1e-4f);
  EXPECT_NEAR(look->pitchFraction, 0.2f + 0.3f * 0.2f, 1e-4f);
  ctrl->itemBlend = 999.0f;  // the blend is over: centred at once
  LookAimCtrl_AimUpdate(look, 0.05f);
  EXPECT_FLOAT_EQ(look->yawFraction, 0.5f);
  EXPECT_FLOAT_EQ(look->pitchFraction, 0.5f);
  EXPECT_FLOAT_EQ(look->holdTime, 0.0f);
}

TEST_F(LookAimTest, AimLayersComeFromTheCellOnlyInBodyState4) {
  Make();
  AnimSetCellEx cell;
  cell.cellWord1 = Hash("aimPitch");
  cell.cellWord2 = Hash("aimHoriz");
  cell.angleA = 1.0f;
  cell.angleB = 0.7f;
  const char* turns[6] = {"halfL", "halfR", "turnL", "turnR", "aroundL", "aroundR"};
  for (int i = 0; i < 6; ++i) cell.extraWords[i] = Hash(turns[i]) + 1;  // differ from what Make set
  ctrl->currentCell = &cell;
  ctrl->nextCell = nullptr;
  ctrl->cellBlend = 0.0f;
  auto PitchFadeIn = [&]() {
    AnimInstance* a = AnimSet_FindInstance(&ctrl->model->animSet, look->pitchAnimId);
    return a && a->inLink ? static_cast<FadeLink*>(a->inLink)->fadeInTime : -1.0f;
  };
  CharAnimCtrl_UpdateLookAim(ctrl, 0.1f);
  EXPECT_EQ(look->pitchAnimHash, Hash("aimPitch"));
  EXPECT_EQ(look->horizAnimHash, Hash("aimHoriz"));
  EXPECT_EQ(look->torsoAnimHash, 0u);
  EXPECT_FLOAT_EQ(look->yawRange, 1.0f);
  EXPECT_FLOAT_EQ(look->pitchRange, 0.7f);
  EXPECT_EQ(look->turnHalfNeg, cell.extraWords[0]);
  EXPECT_EQ(look->turnAroundPos, cell.extraWords[5]);
  // Another body state clears the layers and the turns.
  la.bodyState = 3;
  CharAnimCtrl_UpdateLookAim(ctrl, 0.1f);
  EXPECT_EQ(look->pitchAnimHash, 0u);
  EXPECT_EQ(look->horizAnimHash, 0u);
  EXPECT_EQ(look->turnHalfNeg, 0u);
  EXPECT_EQ(look->turnAroundPos, 0u);
  // The fade: 0.2 s, none with flag bit 14, 0.2 s again in move states 8 to 10.
  const struct {
    uint32_t flags;
    int32_t moveState;
    float fade;
  } fades[] = {{3, 0, 0.2f}, {3 | (1u << 14), 0, 0.0f}, {3 | (1u << 14), 9, 0.2f}, {3 | (1u << 14), 11, 0.0f}};
  for (const auto& f : fades) {
    la.flagBits = f.flags;
    la.moveId = f.moveState ? 77 : 0;
    la.moveState = f.moveState;
    la.bodyState = 4;
    CharAnimCtrl_UpdateLookAim(ctrl, 0.1f);
    EXPECT_EQ(look->pitchAnimHash, Hash("aimPitch"));
    EXPECT_FLOAT_EQ(PitchFadeIn(), f.fade) << f.flags << " " << f.moveState;
    la.bodyState = 3;
    CharAnimCtrl_UpdateLookAim(ctrl, 0.1f);
  }
  // No entry: cleared as well.
  la.bodyState = 4;
  ctrl->currentCell = nullptr;
  CharAnimCtrl_UpdateLookAim(ctrl, 0.1f);
  EXPECT_EQ(look->pitchAnimHash, 0u);
}

TEST_F(LookAimTest, HeavyItemOfTheItemChildHoldsTheBodyStill) {
  Make(true);
  const uint32_t heavy = (6u << 4) | (6u << 17);
  const struct {
    bool hasItem;
    int32_t state;
    uint32_t kind;
    bool turns;
  } cases[] = {{false, 0, 0, true},           {true, 4, heavy, false},     {true, 4, heavy | 0xF00Fu, false},
               {true, 3, heavy, true},        {true, 4, 6u << 4, true},    {true, 4, 6u << 17, true},
               {true, 4, (7u << 4) | (6u << 17), true}};
  for (const auto& c : cases) {
    EndTurn();
    la.hasItem = c.hasItem;
    la.itemState = c.state;
    la.itemKind = c.kind;
    look->lookDir = Dir(0.95f * look->yawRange);
    LookAimCtrl_TurnUpdate(look, 0.1f);
    EXPECT_EQ(TurnHash(), c.turns ? Hash("turnR") : 0u) << c.hasItem << " " << c.state << " " << c.kind;
  }
}

TEST_F(LookAimTest, PlayersInSlotState1LookWhereTheyAim) {
  Make();  // another machine's character: its look comes from the history
  ASSERT_NE(look->history, nullptr);
  look->lookDir = Vec3{1, 0, 0};
  const struct {
    bool player;
    int32_t slotState;
    bool ownLook;
    bool localPlayer;
  } cases[] = {{false, 0, false, false}, {false, 1, false, false}, {true, 0, false, false},
               {true, 2, false, false},  {true, 1, true, false},   {true, 0, true, true}};
  for (const auto& c : cases) {
    la.player = c.player;
    la.slotState = c.slotState;
    la.localPlayer = c.localPlayer;  // a body that became the local player's after its controller
    Vec3 d;
    LookAimCtrl_GetLookDir(look, &d);
    EXPECT_FLOAT_EQ(d.x, c.ownLook ? 1.0f : 0.0f) << c.player << " " << c.slotState;
  }
}

TEST_F(LookAimTest, BoneRangeQueryAsksTheFaceSetRegistry) {
  Make();
  la.faceSetId = 7;  // an id alone is no face set
  EXPECT_EQ(look->BoneRangeQuery(60, 70), nullptr);
  CharacterFaceAnimSet face(0, 4242);
  ASSERT_TRUE(FaceAnimSet_Register(4242, &face));
  EXPECT_EQ(look->BoneRangeQuery(60, 70), ctrl);
  EXPECT_EQ(look->BoneRangeQuery(65, 65), ctrl);
  EXPECT_EQ(look->BoneRangeQuery(0, 63), nullptr);
  FaceAnimSet_Unregister(4242);
  EXPECT_EQ(look->BoneRangeQuery(60, 70), nullptr);
}

TEST_F(LookAimTest, TheControllerBlinksEveryFrameAlsoWhenDead) {
  Make();
  la.health = 0.0f;
  ctrl->Update(0.2f);
  EXPECT_NEAR(look->blinkTimer, 19.8f, 1e-4f);
}

TEST_F(LookAimTest, IncapacitatedOwnersMoveTheHorizontalLayerToTheSecondGroup) {
  Make();
  AnimSet* set = &ctrl->model->animSet;
  auto HorizParent = [&]() {
    AnimInstance* a = AnimSet_FindInstance(set, look->horizAnimId);
    return a ? a->parentId : 0u;
  };
  LookAimCtrl_SetAimAnims(look, 0, Hash("aimHoriz"), 0, 0.2f);
  EXPECT_EQ(HorizParent(), look->horizGroupId);
  // Incapacitated and following move requests: the same layer plays again
  // under the second group, the first group is emptied.
  la.incapacitated = la.usesRequest = true;
  LookAimCtrl_SetAimAnims(look, 0, Hash("aimHoriz"), 0, 0.2f);
  ASSERT_NE(look->horizGroup2Id, 0u);
  EXPECT_EQ(HorizParent(), look->horizGroup2Id);
  EXPECT_EQ(AnimSet_FindBlendNode(set, look->horizGroupId)->firstChild, nullptr);
  // Back on its feet: the second group goes and the layer returns.
  la.incapacitated = false;
  LookAimCtrl_SetAimAnims(look, 0, Hash("aimHoriz"), 0, 0.2f);
  EXPECT_EQ(look->horizGroup2Id, 0u);
  EXPECT_EQ(HorizParent(), look->horizGroupId);
}
