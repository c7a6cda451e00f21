// The fixture of the player's tests: a body in the actor registry with a
// controller that drives it, the action values set directly on the
// gameplay context, a world double with a camera and airlocks, and a
// fixed frame clock.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "app/input/input_context.h"
#include "foundation/time/clock.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/player/controller/heart_rate.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_world.h"
#include "game/player/game_player.h"
#include "tools/testsupport/player_seams.h"
#include "tools/testsupport/scoped_console.h"

// One box-shaped airlock volume (y is down: min.y is its top).
struct TestAirlock {
  // Airlock_Get copies out the view, while the box answers the distance and ray queries. Nothing
  // here derives one from the other, so a test that needs both sets both.
  AirlockView view;
  Vec3 min{0, 0, 0}, max{0, 0, 0};
};

// The world the player's steps see: its camera, HUD requests, sounds and
// airlocks, answered by the player-world, HUD and game-entity doubles
// below and by the camera double's player camera.
struct TestWorld : public PlayerWorld {
  bool PausePageOpen() override { return paused; }
  // Keeps every hash in call order but only the latest pitch; the second argument is ignored.
  bool Sound_PlayEvent(uint32_t hash, uint32_t, float pitch) override {
    beats.push_back(hash);
    lastPitch = pitch;
    return true;
  }
  // The box's signed distance (negative inside, the deepest face's).
  float Airlock_SignedDistance(uint32_t i, const Vec3& p);
  // A miss returns 1e30 and leaves the normal unwritten, so read the normal only after a hit.
  float Airlock_RayCast(uint32_t i, const Vec3& origin, const Vec3& direction, Vec3* normal);

  bool hasCamera = true;
  PlayerCameraView camera;
  bool bulletCam = false;
  bool paused = false;
  int flushes = 0;
  std::vector<uint32_t> prompts;
  std::vector<uint32_t> beats;
  float lastPitch = 0.0f;
  // Airlock indices are positions in this vector. The doubles read it through their world pointer,
  // so a change made mid-test shows in the next query.
  std::vector<TestAirlock> airlocks;
};

// Records into the world rather than itself, so a test checks flushes and prompts in one place.
struct TestHud : public HudAnswers {
  explicit TestHud(TestWorld* world) : w(world) {}
  void HudScreen_FlushRequests() override { ++w->flushes; }
  void HudPrompt_Push(uint32_t prompt) override { w->prompts.push_back(prompt); }
  TestWorld* w;
};

struct TestAirlocks : public GameEntitiesAirlocks {
  explicit TestAirlocks(TestWorld* world) : w(world) {}
  uint32_t Airlock_Count() override { return uint32_t(w->airlocks.size()); }
  // The index must be below Airlock_Count(), since it goes straight into the vector.
  bool Airlock_Get(uint32_t i, AirlockView* out) override {
    *out = w->airlocks[i].view;
    return true;
  }
  float Airlock_SignedDistance(uint32_t i, const Vec3& p) override { return w->Airlock_SignedDistance(i, p); }
  float Airlock_RayCast(uint32_t i, const Vec3& origin, const Vec3& direction, Vec3* normal) override {
    return w->Airlock_RayCast(i, origin, direction, normal);
  }
  // The comparison is strict: a point exactly on a face has distance 0 and is not contained.
  bool Airlock_Contains(uint32_t i, const Vec3& p) override { return w->Airlock_SignedDistance(i, p) < 0.0f; }
  TestWorld* w;
};

struct TestKeys : public EngineEntityService {
  // Duplicates are kept, so after keys 5, 7, 5 Count(5) gives 2.
  void ActionTrigger_FireByKey(uint32_t key) override { keys.push_back(key); }
  int Count(uint32_t key) const {
    int n = 0;
    for (uint32_t k : keys) n += k == key;
    return n;
  }
  std::vector<uint32_t> keys;
};

struct TestCutscene : public CameraService {
  explicit TestCutscene(TestWorld* world) : w(world) {}
  bool Cutscene_Playing() override { return playing; }
  bool PlayerCamera_View(Actor*, PlayerCameraView* out) override {
    // Without a camera the caller's view stays untouched.
    if (!w->hasCamera) return false;
    *out = w->camera;
    return true;
  }
  void PlayerCamera_SetAim(Actor*, const Vec3& aim) override { w->camera.aim = aim; }
  // The old mode must be saved before it is overwritten: going from 1 to 2 leaves previousMode 1.
  // Blending then stays true until something else clears it, as no time passes in this double.
  void PlayerCamera_SetMode(Actor*, int32_t mode, bool) override {
    w->camera.previousMode = w->camera.mode;
    w->camera.mode = mode;
    w->camera.blending = true;
  }
  bool BulletCam_ShotRunning() override { return w->bulletCam; }
  TestWorld* w;
  // The position is written even when the answer is false; the two float outputs are never
  // written.
  bool ActiveCamera(Vec3* position, float*, float*) override {
    *position = eye;
    return hasEye;
  }
  bool playing = false;
  bool hasEye = false;
  Vec3 eye{0, 0, 0};
};

// SetUp installs the doubles by address, then builds the body and its controller; TearDown takes
// them apart before the members die. Tests set inputs with Set, step the clock with Frame and read
// the results from world, keys and cutscene.
class PlayerTest : public CharactersTest {
 protected:
  // The controller's console variables (PlayerController_RegisterVariables)
  // go when the test ends.
  ScopedConsoleNames consoleNames;
  static constexpr uint32_t kBodyId = 9400;
  static constexpr uint32_t kManagerId = 9401;

  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    Frame(1.0f / 60.0f);
    PlayerWorld_Install(&world);
    HudAnswers_Install(&hud);
    GameEntitiesAirlocks_Install(&airlockService);
    EngineEntityService_Install(&keys);
    CameraService_Install(&cutscene);
    GamePlayer_Install();
    // Unlike the controller, the body is not deleted in TearDown here; it goes through Keep.
    body = Keep(new Actor(kBodyId));
    body->health = 100.0f;
    body->flags |= kActorFlagPlayerControlled;
    pc = PlayerController_New(kManagerId);
    // The controller is tied to the body by id, so this must match the id the actor was built
    // with.
    pc->bodyId = kBodyId;
    pc->blockAllTimer = 0.0f;
    GamePlayer_SetLocalController(pc, kManagerId);
    timeFactor = fovFactor = 1.0f;
    airlockPushed = 0;
  }
  // The order matters: the controller stops being the local one before it is deleted, the heart
  // rate model goes while the body can still be read, and the base teardown comes last.
  void TearDown() override {
    GamePlayer_SetLocalController(nullptr, kEntityGuidNone);
    if (body->heartRate) HeartRate_Delete(HeartRate_Of(body));
    body->heartRate = nullptr;
    PlayerController_Delete(pc);
    PlayerWorld_Install(nullptr);
    HudAnswers_Install(nullptr);
    // SetUp does not install this service or several of those below; clearing them lets a test
    // install its own double without removing it.
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    EngineEntityService_Install(nullptr);
    CameraService_Install(nullptr);
    PlayerSeams_Reset();
    // Replaces the step that Frame left in the clock, so it does not carry into the next test.
    Time_SetFixedStep(0.0f);
    // Undoes Adversarial, and runs whether or not the test called it.
    GameType_Set(kGameTypeCampaign);
    GameType_ApplyFlags(kGameTypeCampaign);
    GameType_SetSinglePlayer(true);
    CharactersTest::TearDown();
  }
  static void Frame(float dt) {
    // A refused step fails the test but returns only from Frame, so the frame does not end and the
    // test body runs on.
    ASSERT_TRUE(Time_SetFixedStep(dt));
    Time_EndFrame();
  }
  // The value holds across frames until it is set again or ClearInput zeroes it.
  void Set(uint32_t slot, float value) { pc->gameplayContext->values[slot] = value; }
  void ClearInput() {
    for (uint32_t i = 0; i < kPlayerActionCount; ++i) pc->gameplayContext->values[i] = 0.0f;
  }
  HeartRateModel* Heart() {
    // Made on first use, so tests that never ask run without a model; later calls return the same
    // one, and TearDown deletes it.
    if (!body->heartRate) body->heartRate = HeartRate_New(body);
    return HeartRate_Of(body);
  }
  void Adversarial() {
    GameType_Set(4);
    GameType_ApplyFlags(4);
    GameType_SetSinglePlayer(false);
  }

  // Declared before the doubles that store its address, so it is built first and destroyed last.
  TestWorld world;
  TestHud hud{&world};
  TestAirlocks airlockService{&world};
  TestKeys keys;
  TestCutscene cutscene{&world};
  Actor* body = nullptr;
  PlayerController* pc = nullptr;
};

inline float TestWorld::Airlock_SignedDistance(uint32_t i, const Vec3& p) {
  const TestAirlock& a = airlocks[i];
  // Per axis, positive is the distance beyond the nearer face and negative the depth behind it.
  const float d[3] = {std::max(a.min.x - p.x, p.x - a.max.x), std::max(a.min.y - p.y, p.y - a.max.y),
                      std::max(a.min.z - p.z, p.z - a.max.z)};
  float outside = 0.0f;
  for (float v : d) outside += v > 0.0f ? v * v : 0.0f;
  // Clamped to zero outside, so only one of the two terms counts. For a box from 0 to 2 on each
  // axis, (5, 6, 1) gives 3, 4 and -1, hence 5; (1, 1, 0.5) gives -1, -1 and -0.5, hence -0.5.
  const float inside = std::min(std::max(d[0], std::max(d[1], d[2])), 0.0f);
  return std::sqrt(outside) + inside;
}

// Clips the ray against the box's three pairs of faces, keeping the latest entry and the earliest
// exit; the ray hits if it enters before it leaves.
inline float TestWorld::Airlock_RayCast(uint32_t i, const Vec3& o, const Vec3& dir, Vec3* normal) {
  const TestAirlock& a = airlocks[i];
  const float origin[3] = {o.x, o.y, o.z}, direction[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {a.min.x, a.min.y, a.min.z}, hi[3] = {a.max.x, a.max.y, a.max.z};
  float tNear = -1e30f, tFar = 1e30f;
  int axis = -1;
  float sign = 0.0f;
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to this pair of faces would divide by almost zero. It misses if it starts
    // outside them; otherwise they set no limit.
    if (std::fabs(direction[k]) < 1e-9f) {
      if (origin[k] < lo[k] || origin[k] > hi[k]) return 1e30f;
      continue;
    }
    float t0 = (lo[k] - origin[k]) / direction[k], t1 = (hi[k] - origin[k]) / direction[k];
    float s = -1.0f;
    // Travelling down the axis, the ray enters through the high face, so the times swap and the
    // normal turns positive.
    if (t0 > t1) std::swap(t0, t1), s = 1.0f;
    // On a tie, as at an edge, the earlier axis keeps the normal.
    if (t0 > tNear) tNear = t0, axis = k, sign = s;
    if (t1 < tFar) tFar = t1;
  }
  // A negative entry means the origin is inside the box or past it, which counts as a miss; a zero
  // direction leaves no axis.
  if (tNear > tFar || tNear < 0.0f || axis < 0) return 1e30f;
  Vec3 n{0, 0, 0};
  (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
  *normal = n;
  // Measured in lengths of the direction, so a true distance needs a unit vector. From (-3, 1, 1)
  // to a box from 0 to 2, direction (1, 0, 0) gives 3 and (2, 0, 0) gives 1.5, both with normal
  // (-1, 0, 0).
  return tNear;
}
