// Falling and landing on a writer-made Actor with the player blueprint's
// feedback table: the airborne time and its prone threshold, damage and
// shake by the highest level exceeded (strictly), the fall record's words,
// the far fall damaged once in flight, the landing probe's addition, the
// fall move leaving a posture and standing a prone player, the landing
// class and the camera's dip; the speed away from the touched ground and the
// movement step's fall and landing.
#include "animation/services/camera_service.h"
#include "foundation/time/clock.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/moves/fall_moves.h"
#include "game/characters/tests/moves_body_support.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "physics/characters/char_physics.h"

namespace {

class FallPlayers : public MovesTestPlayers, public GamePlayerContextMove {
 public:
  float ContextMove_RayTest(const Vec3&, const Vec3&, float length, uint32_t, uint16_t) override {
    lengths.push_back(length);
    return free;
  }
  float free = 999.0f;
  std::vector<float> lengths;
};

class FallWeapons : public GameWeaponsDamageRecords {
 public:
  void DamageRecord_Send(const DamageRecord& r, uint32_t from, uint32_t to, float delay) override {
    sent.push_back(r);
    EXPECT_EQ(from, to);
    EXPECT_EQ(delay, 0.0f);
  }
  std::vector<DamageRecord> sent;
};

class FallCamera : public CameraService {
 public:
  void CameraShake_StartAt(uint32_t key, const Vec3&) override { shakes.push_back(key); }
  void PlayerCamera_SetFallHeight(Actor*, float h) override { heights.push_back(h); }
  std::vector<uint32_t> shakes;
  std::vector<float> heights;
};

class MovesFallTest : public MovesBodyTestBase {
 protected:
  void SetUp() override {
    MovesBodyTestBase::SetUp();
    GamePlayerManager_Install(&fallPlayers_);
    GamePlayerLocal_Install(&fallPlayers_);
    GamePlayerContextMove_Install(&fallPlayers_);
    GameWeaponsDamageRecords_Install(&weapons_);
    CameraService_Install(&camera_);
    fall_ = new FallMove(ctl_);
    impact_ = new ImpactMove(ctl_);
    EngineMove_AddFollowUp(fall_, impact_);
    actor_->flags = kActorFlagPlayerBody | kActorFlagPlayerControlled;
    actor_->playerId = 77;
    fallPlayers_.exists = true;
    fallPlayers_.entity = 77;
    fallPlayers_.body = kGuid;
    WriteLevels({1, 2, 3, 4, 5});
  }
  void TearDown() override {
    CameraService_Install(nullptr);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    Actor_ResetFeedbackTable();
    MovesBodyTestBase::TearDown();
  }
  // Levels 0..4 with the thresholds, strengths 10, 20, .. percent, shakes
  // 0x5000 + level and camera heights -1 - level.
  void WriteLevels(const std::vector<float>& thresholds) {
    // The table loader reads one entry per load; each load names its level.
    Actor_ResetFeedbackTable();
    for (uint32_t i = 0; i < thresholds.size(); ++i) {
      BlueprintWriterBlueprint bp;
      bp.key = 0xC53E9AE1;
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = 0x996C0DCC;
      p.set.entries.push_back(AttribWriterEntry::Make(0x7E73E57E, AttribWriterValue::Int(int32_t(i))));
      p.set.entries.push_back(AttribWriterEntry::Make(0xB893D8A7, AttribWriterValue::Float(thresholds[i])));
      p.set.entries.push_back(AttribWriterEntry::Make(0x946F60B3, AttribWriterValue::Float(10.0f * float(i + 1))));
      p.set.entries.push_back(AttribWriterEntry::Make(0x9C0717B4, AttribWriterValue::Float(-1.0f - float(i))));
      p.set.entries.push_back(AttribWriterEntry::Make(0x4FF2C142, AttribWriterValue::Hash(0x5000 + i)));
      ChunkBuilder b;
      BlueprintWriter_WriteChunk(b, 3, false, {bp});
      ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
      Actor_LoadFeedbackTable();
    }
  }
  // The body's place and velocity as this frame's sample.
  void Place(float y, float vy) {
    actor_->SetTransform(Vec3{0, y, 0}, Matrix3_Identity());
    actor_->velocity = Vec3{0, vy, 0};
    actor_->positionFrame = int32_t(FrameClock_Get().frameCounter);
  }
  void Airborne(float y, float vy) {
    NextFrame();
    Place(y, vy);
    Actor_UpdateAirborne(actor_, nullptr);
  }

  FallPlayers fallPlayers_;
  FallWeapons weapons_;
  FallCamera camera_;
  FallMove* fall_ = nullptr;
  ImpactMove* impact_ = nullptr;
};

}  // namespace

TEST_F(MovesFallTest, AirborneAfterAFifthOfASecondAwayFromTheGround) {
  actor_->flags |= 1;  // on ground
  Airborne(0, 5);
  EXPECT_EQ(actor_->fallTime, 0.0f);
  actor_->flags &= ~1u;
  Airborne(0, 5);
  Airborne(0.5f, 5);
  EXPECT_FALSE(actor_->flags & kActorFlagAirborne);
  EXPECT_EQ(actor_->fallStartHeight, 0.0f);
  Airborne(1.0f, 5);
  EXPECT_TRUE(actor_->flags & kActorFlagAirborne);
  // Prone, slow sinking does not count.
  actor_->stance = 1;
  Airborne(1.0f, 0.05f);
  EXPECT_EQ(actor_->fallTime, 0.0f);
  EXPECT_FALSE(actor_->flags & kActorFlagAirborne);
  Airborne(1.0f, 0.2f);
  EXPECT_GT(actor_->fallTime, 0.0f);
}

TEST_F(MovesFallTest, TheHighestLevelExceededGivesDamageAndShake) {
  struct Case {
    std::vector<float> thresholds;
    float distance;
    float damage;  // 0: nothing sent
    uint32_t shake;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 0.5f, 0.0f, 0},         // below level 0
      {{1, 2, 3, 4, 5}, 3.5f, 30.0f, 0x5002},   // 0, 1 and 2 exceeded
      {{1, 2, 3, 4, 5}, 2.0f, 10.0f, 0x5000},   // equal to level 1's threshold
      {{1, 5, 2, 9, 9}, 3.0f, 30.0f, 0x5002},   // not increasing: the highest index
  };
  for (const Case& c : cases) {
    WriteLevels(c.thresholds);
    weapons_.sent.clear();
    camera_.shakes.clear();
    actor_->health = 100.0f;
    Actor_ApplyFallDamage(actor_, c.distance);
    SCOPED_TRACE(c.distance);
    if (c.damage == 0.0f) {
      EXPECT_TRUE(weapons_.sent.empty());
      EXPECT_TRUE(camera_.shakes.empty());
      continue;
    }
    ASSERT_EQ(weapons_.sent.size(), 1u);
    const DamageRecord& r = weapons_.sent[0];
    EXPECT_FLOAT_EQ(DamageRecord_Float(r.header[5]), c.damage);
    EXPECT_EQ(r.header[3], kFallDamageType);
    EXPECT_EQ(r.header[0], kGuid);
    EXPECT_EQ(r.header[2], kGuid);
    EXPECT_EQ(r.header[1], 999u);
    EXPECT_EQ(DamageRecord_HitPart(r), -1);
    EXPECT_FLOAT_EQ(DamageRecord_ReactionStrength(r), 1.0f);
    EXPECT_EQ(DamageRecord_ImpulseStrength(r), 0.0f);
    EXPECT_EQ(camera_.shakes, std::vector<uint32_t>{c.shake});
  }
  // A lethal landing marks the body; the impact then does not play.
  actor_->health = 5.0f;
  Actor_ApplyFallDamage(actor_, 3.5f);
  EXPECT_TRUE(actor_->flags & kActorFlagFallKilled);
  EXPECT_FALSE(impact_->CanStartUnrequested());
}

TEST_F(MovesFallTest, AFarFallIsDamagedOnceInFlight) {
  actor_->fallStartHeight = 0.0f;
  actor_->fallTime = 0.5f;
  for (int i = 0; i < 3; ++i) Airborne(150.0f + float(i), 3);
  EXPECT_EQ(weapons_.sent.size(), 1u);
}

TEST_F(MovesFallTest, TheLandingProbeAddsTheFreePartOfAUnit) {
  actor_->fallStartHeight = 0.0f;
  Place(3.5f, 0);
  fallPlayers_.free = 0.75f;  // 3.5 + 0.75 passes level 3 (4)
  Actor_OnLanded(actor_);
  ASSERT_EQ(weapons_.sent.size(), 1u);
  EXPECT_FLOAT_EQ(DamageRecord_Float(weapons_.sent[0].header[5]), 40.0f);
  EXPECT_EQ(fallPlayers_.lengths, std::vector<float>{1.0f});
  // Beyond the level-4 threshold no probe is made.
  Place(6.0f, 0);
  Actor_OnLanded(actor_);
  EXPECT_EQ(fallPlayers_.lengths.size(), 1u);
}

TEST_F(MovesFallTest, TheFallLeavesAPostureStandsAProneBodyAndEndsOnTheGround) {
  AddTable({{kFallAnimKey, "fall"}, {kImpactAnimKey + 2, "land2"}, {kImpactCrouchedAnimKey, "land_crouched0"}});
  actor_->posture = 9;
  actor_->stance = 1;
  actor_->playerCamera = actor_;  // has a camera
  ASSERT_TRUE(StartMove(Request(fall_->moveId)));
  EXPECT_EQ(PlayedClip(fall_), kFallFromPostureAnim);
  EXPECT_EQ(actor_->posture, 0u);
  EXPECT_EQ(actor_->stance, 2u);
  EXPECT_EQ(camera_.heights, std::vector<float>{-2.0f});
  EXPECT_FALSE(fall_->IsMoveInputActive(actorBody_));
  MoveManager_StopCurrent(ctl_);
  ASSERT_TRUE(StartMove(Request(fall_->moveId)));
  EXPECT_EQ(PlayedClip(fall_), Hash("fall"));
  EXPECT_FLOAT_EQ(fall_->moveAnim->durationOverride, 2.0f);
  // Airborne it runs on; on the ground it is cut at its next step.
  actor_->flags |= kActorFlagAirborne;
  fall_->UpdateParts(0.1f);
  EXPECT_FALSE(fall_->options & kMoveOptCutShort);
  actor_->flags &= ~kActorFlagAirborne;
  fall_->UpdateParts(0.1f);
  EXPECT_TRUE(fall_->IsFinished());
  // The body landed 3.5 below its start: above the thresholds of 1 and 2.
  MoveManager_StopCurrent(ctl_);
  actor_->fallStartHeight = 0.0f;
  Place(3.5f, 0);
  ASSERT_TRUE(StartMove(Request(impact_->moveId)));
  EXPECT_EQ(PlayedClip(impact_), Hash("land2"));
  EXPECT_FLOAT_EQ(impact_->cameraFallHeight, -3.0f);
  // Crouched, a short drop: class 0.
  MoveManager_StopCurrent(ctl_);
  actor_->stance = 0;
  actor_->fallStartHeight = 3.0f;
  ASSERT_TRUE(StartMove(Request(impact_->moveId)));
  EXPECT_EQ(PlayedClip(impact_), Hash("land_crouched0"));
}

TEST_F(MovesFallTest, TheCameraDipsToTheClassHeightAndBack) {
  struct Case {
    float H, p;
    bool anim;
    float want;
  };
  const Case cases[] = {
      {-4.0f, 0.0f, true, -2.0f},  {-4.0f, 0.25f, true, -3.0f}, {-4.0f, 0.5f, true, -4.0f},
      {-4.0f, 0.75f, true, -3.0f}, {-4.0f, 1.0f, true, -2.0f},  {-2.0f, 0.25f, true, -2.0f},
      {-2.0f, 0.75f, true, -2.0f}, {-4.0f, 0.75f, false, -4.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ImpactMove_CameraHeight(c.H, c.p, c.anim), c.want) << c.H << " " << c.p;
  // A class whose height is 0 leaves the camera alone.
  AddTable({{kImpactAnimKey, "land0"}});
  actor_->playerCamera = actor_;
  actor_->fallStartHeight = 0.0f;
  Place(0.5f, 0);
  ASSERT_TRUE(StartMove(Request(impact_->moveId)));
  impact_->cameraFallHeight = 0.0f;
  Frame();
  EXPECT_TRUE(camera_.heights.empty());
}

TEST_F(MovesFallTest, APlayerBodyPostsItsFallToItself) {
  delivery.sent.clear();
  Actor_RequestFallMove(actor_);
  ASSERT_EQ(Count(kMoveMsgStart), 1u);
  const MoveTestSent& s = delivery.sent.back();
  EXPECT_EQ(s.destination, kGuid);
  EXPECT_EQ(s.words[0], fall_->moveId);
  EXPECT_EQ(s.words[1] & 0xFFFF, 1u);
  // A network-driven body and an AI body post nothing.
  actor_->flags |= kActorFlagNetworkDriven;
  Actor_RequestFallMove(actor_);
  actor_->flags = kActorFlagAIBody;
  Actor_RequestFallMove(actor_);
  EXPECT_EQ(Count(kMoveMsgStart), 1u);
}

TEST_F(MovesFallTest, TheSpeedAwayFromTheTouchedGroundCountsAndTheMovementStepPostsFallAndLanding) {
  // A 45-degree slope touched last: its normal points up and along +x.
  ASSERT_NE(actor_->charPhysics, nullptr);
  PhysicsBody* body = actor_->charPhysics->handle->body;
  TouchPoint slope{};
  slope.normal = Vec4{0.70710677f, -0.70710677f, 0.0f, 0.0f};
  body->touchPoints = &slope;
  const Vec3 n = Actor_GroundNormal(actor_);
  EXPECT_NEAR(n.x, -0.70710677f, 1e-6f);
  EXPECT_NEAR(n.y, 0.70710677f, 1e-6f);
  // Sliding down the slope keeps contact: no fall time.
  auto moving = [&](const Vec3& v) {
    NextFrame();
    Place(0.0f, 0.0f);
    actor_->velocity = v;
    Actor_UpdateAirborne(actor_, nullptr);
  };
  for (int i = 0; i < 3; ++i) {
    moving(Vec3{2.0f, 2.0f, 0.0f});
    EXPECT_EQ(actor_->fallTime, 0.0f);
  }
  // Dropping straight down moves away from it.
  moving(Vec3{0.0f, 5.0f, 0.0f});
  EXPECT_GT(actor_->fallTime, 0.0f);
  body->touchPoints = nullptr;
  EXPECT_EQ(Actor_GroundNormal(actor_).y, 1.0f);

  // The movement step: the rising edge posts the fall, the falling edge lands.
  delivery.sent.clear();
  actor_->fallTime = 0.0f;
  actor_->fallStartHeight = 0.0f;
  for (int i = 0; i < 4; ++i) {
    NextFrame();
    Place(0.1f * float(i), 5.0f);
    Actor_TrackAirborne(actor_);
  }
  ASSERT_TRUE(actor_->flags & kActorFlagAirborne);
  EXPECT_EQ(Count(kMoveMsgStart), 1u);
  NextFrame();
  Place(3.5f, 0.0f);
  actor_->flags |= 1;  // on the ground: 3.5 below the start passes levels 0 to 2
  Actor_TrackAirborne(actor_);
  EXPECT_FALSE(actor_->flags & kActorFlagAirborne);
  ASSERT_EQ(weapons_.sent.size(), 1u);
  EXPECT_FLOAT_EQ(DamageRecord_Float(weapons_.sent[0].header[5]), 30.0f);
  EXPECT_EQ(Count(kMoveMsgStart), 1u);
}

// The body's own movement tracks take-off: the fall move is asked for once,
// when the body becomes airborne, and not again while it stays so.
TEST_F(MovesFallTest, TheBodysMovementAsksForTheFallOnceAtTakeOff) {
  CharPhysics* kept = actor_->charPhysics;
  CharPhysics* physics = new CharPhysics;
  actor_->charPhysics = physics;
  actor_->flags &= ~1u;
  delivery.sent.clear();
  for (float y : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) {
    NextFrame();
    Place(y, 5);
    Actor_UpdateBodyMovement(actor_);
  }
  EXPECT_TRUE(actor_->flags & kActorFlagAirborne);
  EXPECT_EQ(Count(kMoveMsgStart), 1u);
  actor_->charPhysics = kept;
  delete physics;
}
