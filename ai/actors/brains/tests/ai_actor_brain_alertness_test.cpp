// The actor brain's alertness and equipment: the alert table and the
// stand-down cue's gates, the turret kept, reserved or dropped, the turret
// aim and mount points, and the scope glint a soldier sees.
#include <cmath>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "animation/services/camera_service.h"
#include "animation/services/vehicle_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_alert.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {

// Turrets 60 and 61 with a user, a yaw arc, a position and an orientation.
class TestTurrets : public VehicleService {
 public:
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    return id == 60 || id == 61 ? reinterpret_cast<TurretBody*>(uintptr_t(id) * 16) : nullptr;
  }
  uint32_t Turret_UserId(TurretBody* t) override { return reinterpret_cast<uintptr_t>(t) / 16 == 60 ? user : 999u; }
  float Turret_YawArc(TurretBody*) override { return yawArc; }
  Vec3 Turret_Position(TurretBody*) override { return Vec3{10, 0, 20}; }
  // Facing +x.
  Matrix3 Turret_Orientation(TurretBody*) override {
    Matrix3 m = Matrix3_Identity();
    m.m[0][0] = 0, m.m[2][0] = -1, m.m[0][2] = 1, m.m[2][2] = 0;
    return m;
  }
  uint32_t user = kEntityGuidNone;
  float yawArc = 0.0f;
};

class TestMoment : public CameraService {
 public:
  bool Cutscene_Playing() override { return cutscene; }
  bool cutscene = false;
};

class TestRespawn : public BrainTestDifficulty {
 public:
  bool RespawnManager_HoldsStandDown() override { return holds; }
  bool holds = false;
};

// A soldier whose per-tick test answers false (the stand-down cue's case).
class QuietBrain : public AIActorBrain {
 public:
  using AIActorBrain::AIActorBrain;
  bool ThinksThisTick() override { return false; }
};

class AIActorBrainAlertnessTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    VehicleService_Install(&turrets);
    CameraService_Install(&moment);
    GameMultiplayerAnswers_Install(&respawn);
  }
  void TearDown() override {
    VehicleService_Install(nullptr);
    CameraService_Install(nullptr);
    AIActorBrainFixture::TearDown();
  }
  TestTurrets turrets;
  TestMoment moment;
  TestRespawn respawn;
};

TEST_F(AIActorBrainAlertnessTest, RisingToAlertedSetsJustAlertedUnlessATurretIsInUse) {
  struct Case {
    const char* what;
    int32_t from, to;
    uint8_t turretInUse, before, after;
  };
  const Case cases[] = {
      {"0 -> 2", 0, 2, 0, 0, 1},
      {"0 -> 2 on a turret", 0, 2, 1, 0, 0},
      {"1 -> 3", 1, 3, 0, 0, 1},
      {"2 -> 1 clears", 2, 1, 0, 1, 0},
      {"2 -> 3 keeps", 2, 3, 0, 1, 1},
      {"3 -> 3 keeps a clear flag", 3, 3, 0, 0, 0},
      {"0 -> 1 clears", 0, 1, 0, 1, 0},
  };
  AIActorBrain* b = BrainOf(Soldier(500));
  for (const Case& c : cases) {
    b->alertState = c.from;
    b->turretInUse = c.turretInUse;
    b->justAlerted = c.before;
    b->SetAlertState(c.to);
    EXPECT_EQ(b->justAlerted, c.after) << c.what;
    EXPECT_EQ(b->alertState, c.to) << c.what;
  }
}

TEST_F(AIActorBrainAlertnessTest, FallingToZeroStandsDownOnlyOutsideCutscenesAndTheRespawnGate) {
  Character* c = Soldier(500);
  CharacterAgent* agent = new CharacterAgent(c);
  agents_.push_back(agent);
  QuietBrain* b = new QuietBrain(agent, agent);
  brains_.push_back(b);
  b->character = c;
  struct Case {
    const char* what;
    bool cutscene, respawnHolds;
    uint8_t glint;
    uint32_t line;
  };
  const Case cases[] = {
      {"stands down", false, false, 0, 34},
      {"during a cutscene", true, false, 0, 48},
      {"held by the respawn manager", false, true, 0, 48},
      {"a glinting soldier keeps quiet but stands down", false, false, 1, 34},
  };
  for (const Case& k : cases) {
    moment.cutscene = k.cutscene;
    respawn.holds = k.respawnHolds;
    c->glintFlag = k.glint;
    c->lastDialogueLine = 48;
    b->alertState = 2;
    b->SetAlertState(0);
    EXPECT_EQ(b->alertState, 0) << k.what;
    EXPECT_EQ(c->lastDialogueLine, k.line) << k.what;
  }
  // Rising, or staying at 0, is no stand-down.
  c->lastDialogueLine = 48;
  b->SetAlertState(0);
  b->SetAlertState(1);
  EXPECT_EQ(c->lastDialogueLine, 48u);
}

TEST_F(AIActorBrainAlertnessTest, TheAlertMessageSetsTheStateAndClearsJustAlerted) {
  AIActorBrain* b = BrainOf(Soldier(500));
  uint8_t payload[5] = {2, 0, 0, 0, 0};
  NetMessage m{};
  m.type = kAIMessageAlertState;
  m.sender = kNetMachineLocal;
  m.payload = payload;
  m.payloadLength = sizeof(payload);
  EXPECT_TRUE(b->HandleMessage(&m));
  EXPECT_EQ(b->alertState, 2);
  // The reveal that follows clears the flag the rise set.
  EXPECT_EQ(b->justAlerted, 0);
}

TEST_F(AIActorBrainAlertnessTest, ATakenOverTurretIsDroppedAtTheNextThinkUnlessItIsTheOwnMountedOne) {
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->character = c;
  b->flags |= kBTInstanceEnabled;
  b->turretId = 60;
  turrets.user = 500;
  b->Update(0.1f);
  EXPECT_EQ(b->turretValid, 1);

  // Someone else mans it: gone at the next think with every turret flag.
  turrets.user = 777;
  b->turretInUse = b->turretReserved = b->turretOwnerMatches = 1;
  b->Update(0.1f);
  EXPECT_EQ(b->turretId, kEntityGuidNone);
  EXPECT_EQ(b->turretInUse + b->turretValid + b->turretReserved + b->turretOwnerMatches, 0);
  b->Update(0.1f);
  EXPECT_EQ(b->turretValid, 0);

  // The character's own mounted turret stays whoever the turret names.
  b->turretId = 60;
  c->turretId = 60;
  b->Update(0.1f);
  EXPECT_EQ(b->turretId, 60u);
  EXPECT_EQ(b->turretValid, 1);

  // A turret that is gone is dropped even when it was the own one.
  b->turretId = c->turretId = 62;
  b->Update(0.1f);
  EXPECT_EQ(b->turretId, kEntityGuidNone);
}

TEST_F(AIActorBrainAlertnessTest, ValidatingATurretReservesItOrGivesItUp) {
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->character = c;
  struct Case {
    const char* what;
    uint32_t turret, own, user;
    uint32_t keptId;
    uint8_t reserved;
  };
  const Case cases[] = {
      {"manned by this soldier", 60, kEntityGuidNone, 500, 60, 1},
      {"manned by another", 60, kEntityGuidNone, 777, kEntityGuidNone, 0},
      {"manned by nobody", 60, kEntityGuidNone, kEntityGuidNone, kEntityGuidNone, 0},
      {"gone", 62, kEntityGuidNone, 500, kEntityGuidNone, 0},
      {"the own mounted turret, whatever it names", 61, 61, kEntityGuidNone, 61, 1},
      {"no turret", kEntityGuidNone, kEntityGuidNone, 500, kEntityGuidNone, 0},
  };
  for (const Case& k : cases) {
    b->turretId = k.turret;
    c->turretId = k.own;
    turrets.user = k.user;
    b->turretInUse = 1;
    b->turretReserved = 0;
    b->ValidateTurret();
    EXPECT_EQ(b->turretId, k.keptId) << k.what;
    EXPECT_EQ(b->turretReserved, k.reserved) << k.what;
    if (k.turret != kEntityGuidNone) {
      EXPECT_EQ(b->turretInUse, k.keptId == kEntityGuidNone ? 0 : 1) << k.what;
    }
  }
}

TEST_F(AIActorBrainAlertnessTest, TurretAimAndMountPointsLieAheadAndBehindTheTurret) {
  AIActorBrain* b = BrainOf(Soldier(500));
  b->turretId = 60;
  // No yaw arc: straight ahead (+x), 1.2 m higher (y down).
  Vec3 p = b->TurretAimPoint();
  EXPECT_NEAR(p.x, 35.0f, 1e-4f);
  EXPECT_NEAR(p.y, -1.2f, 1e-4f);
  EXPECT_NEAR(p.z, 20.0f, 1e-4f);
  // A wide arc turns at most pi/4 either way, a negative one not at all.
  turrets.yawArc = 4.0f;
  for (int i = 0; i < 50; ++i) {
    p = b->TurretAimPoint();
    const float angle = std::atan2(std::fabs(p.z - 20.0f), p.x - 10.0f);
    EXPECT_LE(angle, 0.7854f);
    EXPECT_NEAR(std::hypot(p.x - 10.0f, p.z - 20.0f), 25.0f, 1e-3f);
  }
  turrets.yawArc = -1.0f;
  EXPECT_NEAR(b->TurretAimPoint().z, 20.0f, 1e-4f);

  p = b->TurretMountPoint();
  EXPECT_NEAR(p.x, 8.5f, 1e-4f);
  EXPECT_NEAR(p.z, 20.0f, 1e-4f);
  b->turretId = 62;
  p = b->TurretMountPoint();
  EXPECT_EQ(p.x + p.y + p.z, 0.0f);
}

TEST_F(AIActorBrainAlertnessTest, AScopeGlintIsSeenOnlyOnceTheTimerRanOutAndBothLookAtEachOther) {
  Character* c = Soldier(500);
  Place(c, Vec3{0, 0, 0});
  AIActorBrain* b = BrainOf(c);
  b->character = c;
  b->look = Vec3{0, 0, 1};
  // A sniper 100 m ahead aims back at the soldier.
  Character* sniper = Soldier(501);
  Place(sniper, Vec3{0, 0, 100});
  sniper->aimOffset = Vec3{0, 0, -1};

  b->glintTimer = 0.5f;
  EXPECT_FALSE(b->SeesScopeGlint());
  b->glintTimer = 0.0f;
  EXPECT_TRUE(b->SeesScopeGlint());
  // Aiming 30 degrees off is outside cos 25 degrees.
  sniper->aimOffset = Vec3{0.5f, 0, -0.866f};
  EXPECT_FALSE(b->SeesScopeGlint());
  sniper->aimOffset = Vec3{0, 0, -1};
  // The soldier looks 30 degrees away.
  b->look = Vec3{0.5f, 0, 0.866f};
  EXPECT_FALSE(b->SeesScopeGlint());
}

}  // namespace

namespace {

// The body shows the state its brain sets: the HUD's threat indicators
// read it there.
TEST_F(AIActorBrainAlertnessTest, TheBodyShowsTheBrainsAlertState) {
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->character = c;
  Actor* body = Character_FindBody(c);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Actor_GetAlertState(body), 0);
  for (int32_t state : {2, 3, 1, 0}) {
    b->SetAlertState(state);
    EXPECT_EQ(Actor_GetAlertState(body), state);
  }
  EXPECT_EQ(Actor_GetAlertState(nullptr), -1);
}

}  // namespace
