// Posture changes, the room to lie, revive, regeneration, the
// health-over-time effect and the duck timer, stepped by a fixed frame
// clock.
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_posture.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "tools/testsupport/player_seams.h"

namespace {

// Level ground at y = floorY (y points down) and, when wallX > 0, walls at
// x = wallX and x = -wallX.
class FloorAndWalls : public InstancedSceneryRays {
 public:
  // The distance passed in is the ray's reach, and only something strictly nearer counts as a hit.
  // On a miss the hit is left untouched; on a hit only its distance changes. The planes are
  // endless, so other axes do not matter.
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    float best = hit->distance;
    if (q.direction.y > 0.0f) best = Nearer(best, (floorY - q.origin.y) / q.direction.y);
    if (wallX > 0.0f && q.direction.x != 0.0f) {
      // Both walls are tried whatever the direction, since the one behind gives a negative
      // distance that Nearer drops. From x = 0 along +x with wallX 2, the results are 2 and -2,
      // and 2 is kept.
      best = Nearer(best, (wallX - q.origin.x) / q.direction.x);
      best = Nearer(best, (-wallX - q.origin.x) / q.direction.x);
    }
    if (best >= hit->distance) return false;
    hit->distance = best;
    return true;
  }
  static float Nearer(float best, float t) { return t >= 0.0f && t < best ? t : best; }
  float floorY = 0.0f;
  float wallX = 0.0f;
};

// Keeps whether a point was passed, not the pointer, which may refer to a caller's local that is
// gone by the time the test looks.
struct PostedAction {
  int32_t type;
  uint32_t arg;
  bool withPoint;
  bool useKeyA;
};

class PostureServices : public GamePlayerContextMove {
 public:
  bool Actor_PostActionMessage(int32_t type, Actor*, uint32_t arg, const Vec3* point, bool useKeyA) override {
    posted.push_back({type, arg, point != nullptr, useKeyA});
    return true;
  }
  // Key A puts the side point at x = 1 and its absence at x = -1. The prone side points in the
  // room test come out at these values.
  void ContextMove_TakedownOffset(bool keyA, float* x, float* z) override {
    *x = keyA ? 1.0f : -1.0f;
    *z = 0.0f;
  }
  std::vector<PostedAction> posted;
};

class PartnerShot : public CameraService {
 public:
  bool BulletCam_ShotRunning() override { return running; }
  bool BulletCam_ShotInvolvesPartner() override { return partner; }
  bool running = false, partner = false;
};

class CharacterPostureTest : public CharactersTest {
 protected:
  // The base fixture is set up first, then the clock gets a fixed 0.1 s step. One frame is ended
  // at once, so a test body starts with a frame of that length already behind it.
  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_EndFrame();
  }
  void TearDown() override {
    Time_SetFixedStep(0.0f);
    Time_Init();  // the game clock back at its start for the next test
    CharactersTest::TearDown();
  }
  // The clock advances before each step, so n frames stand for n x 0.1 s of game time and every
  // call sees a new frame.
  static void Frames(int n, Character* c, void (*step)(Character*)) {
    for (int i = 0; i < n; ++i) {
      Time_EndFrame();
      step(c);
    }
  }
};

TEST_F(CharacterPostureTest, RegenerationWaitsWhileHealthDrops) {
  Character* c = MakeCharacter(6100);
  c->maxHealth = 100.0f;
  c->health = c->lastHealth = 60.0f;
  // 80 frames are 8 s, longer than the 5 s delay, so only the continuing loss can hold the timer
  // at 0. Each frame lowers health by 0.01 before the update compares it with lastHealth.
  for (int i = 0; i < 80; ++i) {
    Time_EndFrame();
    c->health -= 0.01f;  // dropping every frame
    Character_UpdateRegeneration(c);
  }
  EXPECT_LT(c->health, 60.0f);
  EXPECT_EQ(c->regenTimer, 0.0f);
  const float before = c->health;
  Frames(49, c, &Character_UpdateRegeneration);  // 4.9 s: the delay is 5 s
  EXPECT_EQ(c->health, before);
  // Together with the 49 frames before, this makes 6 s, one second past the delay. About 1 point
  // is regained in that second, and the tolerance covers a frame more or less.
  Frames(11, c, &Character_UpdateRegeneration);
  EXPECT_NEAR(c->health, before + 1.0f, 0.15f);
}

TEST_F(CharacterPostureTest, ReviveEndsThenStandsUpAfterTheDelay) {
  Character* c = MakeCharacter(6101);
  c->maxHealth = 100.0f;
  c->health = 10.0f;
  c->postureType = 3;
  c->resuscitationTime = 0.5f;
  c->stateFlags |= 1u << 8;
  Character_StartRevive(c, 6200, false, 0.0f);
  EXPECT_EQ(c->reviveTimer, 0.5f);
  // Six frames cover 0.6 s, past the resuscitation time of 0.5 s. The reviver is released, but the
  // soldier stays down in posture 3 while the separate stand-up delay runs.
  Frames(6, c, &Character_UpdateRevive);
  EXPECT_EQ(c->reviverId, kEntityGuidNone);
  EXPECT_EQ(c->reviveRepost, kReviveStandUpDelay);
  EXPECT_EQ(c->postureType, 3u);
  Frames(7, c, &Character_UpdateRevive);
  EXPECT_EQ(c->postureType, 0u);
  // Health is filled and bit 8 of stateFlags cleared only with the standing up, not when the
  // reviver finishes.
  EXPECT_EQ(c->health, 100.0f);
  EXPECT_EQ(c->stateFlags & (1u << 8), 0u);
}

TEST_F(CharacterPostureTest, DuckOnlyWhileStandingAndStandsUpAfterTheWait) {
  Character* c = MakeCharacter(6102);
  c->noiseLevel = 1;
  c->postureType = 0;  // not standing: never ducks
  c->coverHoldLeft = 4.0f;
  // The retry time is shorter than one frame, so it runs out during these frames and posture alone
  // is left to prevent the duck.
  c->coverRetryLeft = 0.05f;
  Frames(3, c, &Character_UpdateDuck);
  EXPECT_EQ(c->reactionLatch, 0);
  c->postureType = 2;
  c->coverHoldLeft = 4.0f;
  // Type 2 is standing and type 0 the ducked posture. One frame is enough to change it, and the
  // latch records that the duck timer is responsible, so the same timer can later stand the
  // soldier up.
  Frames(1, c, &Character_UpdateDuck);
  EXPECT_EQ(c->postureType, 0u);
  EXPECT_EQ(c->reactionLatch, 1);
  c->noiseLevel = 0;
  Frames(76, c, &Character_UpdateDuck);
  EXPECT_EQ(c->postureType, 2u);
  EXPECT_EQ(c->reactionLatch, 0);
}

// The table's soldier actions, the same type and types of 4 and more, a
// player that posts nothing and a change without transition.
TEST_F(CharacterPostureTest, SetPostureFollowsTheTable) {
  PostureServices services;
  GamePlayerContextMove_Install(&services);
  Character* soldier = MakeCharacter(6110);
  soldier->reactionLatch = 1;
  Character_SetPosture(soldier, 2);  // the current type
  EXPECT_EQ(soldier->reactionLatch, 0);
  EXPECT_TRUE(services.posted.empty());
  Character_SetPosture(soldier, 4);
  Character_SetPosture(soldier, 7);
  EXPECT_EQ(soldier->postureType, 2u);
  EXPECT_TRUE(services.posted.empty());
  // Each row must differ from the type before it, because setting the current type posts nothing.
  // Starting from 2, the order 0, 1, 2, 3 meets this.
  const struct { uint32_t type; int32_t action; } rows[] = {{0, 10}, {1, 8}, {2, 9}, {3, 18}};
  const Vec3 at{1, 2, 3};
  for (const auto& row : rows) {
    services.posted.clear();
    Character_SetPosture(soldier, row.type, &at);
    EXPECT_EQ(soldier->postureType, row.type);
    ASSERT_EQ(services.posted.size(), 1u) << row.type;
    EXPECT_EQ(services.posted[0].type, row.action);
    EXPECT_EQ(services.posted[0].arg, kEntityGuidNone);
    EXPECT_TRUE(services.posted[0].withPoint);
    EXPECT_TRUE(services.posted[0].useKeyA);
  }
  services.posted.clear();
  // The soldier is at 3 after the rows, so this is a real change. The last argument suppresses the
  // action while the type still changes.
  Character_SetPosture(soldier, 0, nullptr, true);
  EXPECT_EQ(soldier->postureType, 0u);
  EXPECT_TRUE(services.posted.empty());
  Character* player = MakeCharacter(6111);
  player->stateFlags |= kCharStatePlayer;
  Character_SetPosture(player, 1);
  EXPECT_EQ(player->postureType, 1u);
  EXPECT_TRUE(services.posted.empty());
  // The services object is a local installed by address, so the seams are reset before it goes out
  // of scope.
  PlayerSeams_Reset();
}

// Side A lies at x = 1, side B at x = -1: open ground, walls on both sides,
// ground 0.05 too deep and ground just within reach.
TEST_F(CharacterPostureTest, RoomToLieOnEitherSide) {
  PostureServices services;
  GamePlayerContextMove_Install(&services);
  FloorAndWalls level;
  Instances_SetRayService(&level);
  const struct {
    float floorY, wallX;
    bool room;
  } cases[] = {{0.0f, 0.0f, true}, {0.0f, 2.0f, false}, {0.1f, 0.0f, false}, {0.04f, 0.0f, true}, {0.0f, 2.6f, true}};
  uint32_t guid = 6120;
  for (const auto& k : cases) {
    level.floorY = k.floorY;
    level.wallX = k.wallX;
    // A new Character is needed for each case, because setting a posture it already has would not
    // measure the room again.
    Character* c = MakeCharacter(guid++);
    Character_SetPosture(c, kCharPostureIncapacitated);
    const bool a = (c->stateFlags & kCharStateRoomSideA) != 0, b = (c->stateFlags & kCharStateRoomSideB) != 0;
    EXPECT_EQ(a, k.room) << k.floorY << " " << k.wallX;
    EXPECT_EQ(b, k.room) << k.floorY << " " << k.wallX;
    Vec3 pa, pb, fa, fb;
    Character_GetProneSidePointA(c, &pa);
    Character_GetProneSidePointB(c, &pb);
    Character_GetProneSideFarPointA(c, &fa);
    Character_GetProneSideFarPointB(c, &fb);
    // Without room the getters give 0 instead of a point beyond the wall or off the ground. With
    // room, the far points lie 1.5 further out than the near ones.
    EXPECT_FLOAT_EQ(pa.x, k.room ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(pb.x, k.room ? -1.0f : 0.0f);
    EXPECT_FLOAT_EQ(fa.x, k.room ? 2.5f : 0.0f);
    EXPECT_FLOAT_EQ(fb.x, k.room ? -2.5f : 0.0f);
  }
  Instances_SetRayService(nullptr);
  PlayerSeams_Reset();
}

// A heal capped at the maximum ends; a drain first adds its amount, then
// ends on the frame whose lowered health falls below the starting health;
// the period ends an effect.
TEST_F(CharacterPostureTest, HealthOverTime) {
  Character* c = MakeCharacter(6130);
  c->maxHealth = 100.0f;
  c->health = 94.5f;
  c->healthOverTime[0] = 0.0f;
  c->healthOverTime[1] = 20.0f;
  c->healthOverTime[2] = 2.0f;  // 1 per frame of 0.1 s
  c->healthOverTimeLatch[0] = c->healthOverTimeLatch[1] = 1;
  // The rate is 20 / 2 = 10 per second, so five frames bring 94.5 to 99.5. The sixth would give
  // 100.5, is capped at 100 and so ends the effect and resets its timer.
  Frames(5, c, &Character_UpdateHealthOverTime);
  EXPECT_NEAR(c->health, 99.5f, 1e-4f);
  EXPECT_EQ(c->healthOverTimeLatch[0], 1);
  Frames(1, c, &Character_UpdateHealthOverTime);
  EXPECT_EQ(c->health, 100.0f);
  EXPECT_EQ(c->healthOverTimeLatch[0], 0);
  EXPECT_EQ(c->healthOverTimeTimer, 0.0f);

  c->health = 50.0f;
  c->healthOverTimeStart = 50.11f;  // the floor
  c->healthOverTime[0] = 1.0f;
  c->healthOverTime[1] = 0.25f;
  c->healthOverTime[2] = 1.0f;  // 0.025 per frame
  // The first latch marks the effect as active. The second is used up on the first frame, where
  // the drain adds its whole 0.25 and lowers nothing yet.
  c->healthOverTimeLatch[0] = c->healthOverTimeLatch[1] = 1;
  Frames(1, c, &Character_UpdateHealthOverTime);
  EXPECT_FLOAT_EQ(c->health, 50.25f);
  EXPECT_EQ(c->healthOverTimeLatch[1], 0);
  int frames = 0;
  // The limit of 20 frames keeps the loop from running forever if the effect fails to end.
  while (c->healthOverTimeLatch[0] && frames < 20) {
    Frames(1, c, &Character_UpdateHealthOverTime);
    ++frames;
  }
  EXPECT_EQ(frames, 6);  // 50.25 - 6 x 0.025 < 50.11
  // Five frames leave 50.125, still above 50.11, and the sixth leaves 50.1. Health is not raised
  // back to the starting value when the effect ends.
  EXPECT_NEAR(c->health, 50.1f, 1e-4f);

  c->health = 10.0f;
  c->healthOverTime[0] = 0.0f;
  c->healthOverTime[1] = 1.0f;
  c->healthOverTime[2] = 0.25f;
  c->healthOverTimeTimer = 0.0f;
  c->healthOverTimeLatch[0] = 1;
  // The rate is 1 / 0.25 = 4 per second, or 0.4 a frame. The third frame passes the period of 0.25
  // s and still applies its full step, so 1.2 is gained in all.
  Frames(3, c, &Character_UpdateHealthOverTime);
  EXPECT_EQ(c->healthOverTimeLatch[0], 0);
  EXPECT_NEAR(c->health, 11.2f, 1e-4f);
  // An active effect must not bring a Character at zero health back to life.
  c->health = 0.0f;
  c->healthOverTimeLatch[0] = 1;
  Frames(1, c, &Character_UpdateHealthOverTime);
  EXPECT_EQ(c->health, 0.0f);
}

TEST_F(CharacterPostureTest, DamageIgnoredOnlyForThePlayer) {
  PartnerShot shot;
  CameraService_Install(&shot);
  Character* soldier = MakeCharacter(6140);
  soldier->reviveDelay = 1.0f;
  EXPECT_FALSE(Character_IsDamageIgnored(soldier));
  Character* c = MakeCharacter(6141);
  c->stateFlags |= kCharStatePlayer;
  EXPECT_FALSE(Character_IsDamageIgnored(c));
  c->reviveDelay = 0.5f;
  EXPECT_TRUE(Character_IsDamageIgnored(c));
  // The revive delay is cleared first, so the next results depend on the incapacitated posture,
  // bit 20 of modeFlags and the time left. With no time left the protection ends.
  c->reviveDelay = 0.0f;
  c->postureType = kCharPostureIncapacitated;
  c->modeFlags |= 1u << 20;
  c->incapacitatedLeft = 3.0f;
  EXPECT_TRUE(Character_IsDamageIgnored(c));
  c->incapacitatedLeft = 0.0f;
  EXPECT_FALSE(Character_IsDamageIgnored(c));
  shot.running = true;
  EXPECT_FALSE(Character_IsDamageIgnored(c));  // neither its own body nor the partner
  shot.partner = true;
  EXPECT_TRUE(Character_IsDamageIgnored(c));
  CameraService_Install(nullptr);
}

TEST_F(CharacterPostureTest, ResetPostureStandsAWoundedSoldierUp) {
  Character* c = MakeCharacter(6150);
  c->maxHealth = 80.0f;
  c->health = 5.0f;
  c->postureType = kCharPostureIncapacitated;
  c->stateFlags |= 1u << 8;
  Character_ResetPosture(c);
  EXPECT_EQ(c->health, 80.0f);
  EXPECT_EQ(c->postureType, 0u);
  EXPECT_EQ(c->stateFlags & (1u << 8), 0u);
  EXPECT_GE(c->lastPostureTime, 0.0f);
  // A standing soldier keeps his posture: the reset fills health in both cases but changes the
  // posture type only for an incapacitated one.
  c->postureType = 2;
  c->health = 5.0f;
  Character_ResetPosture(c);
  EXPECT_EQ(c->postureType, 2u);
  EXPECT_EQ(c->health, 80.0f);
}

}  // namespace
