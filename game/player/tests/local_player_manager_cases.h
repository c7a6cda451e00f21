// The local player manager's cases, for whichever object is the manager
// (the test including this instantiates them with its maker): its
// controller from creation to teardown, the body of the first player
// Character bound as the local player's (the spawn), a body that goes let
// go, and no binding in a network game.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "entity/core/entity_set.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/player/controller/player_controller.h"
#include "game/player/game_player.h"
#include "game/player/manager/local_player_manager.h"
#include "tools/testsupport/player_seams.h"

namespace local_player_manager_cases {

// How a case makes, steps and ends the local player manager: the bare
// lower part here, the whole player manager in the multiplayer library's
// tests; the cases hold for both.
struct LocalPlayerManagerMaker {
  const char* name;  // the cases' names end with it
  void (*create)();
  void (*update)();
  void (*destroy)();
  // The bodies' cameras, where the manager's step drives them (null: a
  // token stands for each, which nothing drives).
  void* (*newCamera)(uint32_t bodyGuid) = nullptr;
  void (*deleteCamera)(void* camera) = nullptr;
};

inline void PrintTo(const LocalPlayerManagerMaker* maker, std::ostream* os) { *os << maker->name; }

class LocalPlayerManagerTest : public CharactersTest,
                               public ::testing::WithParamInterface<const LocalPlayerManagerMaker*> {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GamePlayer_Install();
    GameFlow_Vars().gameStartTime = 0.0f;
  }
  void TearDown() override {
    Destroy();
    GameType_SetSinglePlayer(true);
    GameFlow_Vars().gameStartTime = 0.0f;
    PlayerSeams_Reset();
    CharactersTest::TearDown();
  }
  void Create() { GetParam()->create(); }
  void Update() { GetParam()->update(); }
  void Destroy() { GetParam()->destroy(); }
  Character* PlayerCharacter(EntityGuid guid, uint32_t playerInfoId) {
    Character* c = MakeCharacter(guid);
    c->stateFlags |= kCharStatePlayer;
    c->playerInfoId = playerInfoId;
    return c;
  }
};

TEST_P(LocalPlayerManagerTest, ThePlayersBodyIsBoundAtItsSpawnAndLetGoWhenItGoes) {
  Create();
  LocalPlayerManager* m = LocalPlayerManager_Get();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(GamePlayerControllers_Get()->LocalControllerExists());
  EXPECT_EQ(GamePlayerLocal_Get()->LocalPlayerEntityId(), kEntityGuidNone);
  MakeCharacter(7000);
  Keep(new Actor(7000));  // a soldier's body
  PlayerCharacter(7001, 3);
  Update();
  EXPECT_FALSE(m->hasBody) << "the player's Character has no body yet";
  EXPECT_EQ(GameFlow_Vars().gameStartTime, 0.0f);

  Actor* body = Keep(new Actor(7001));
  Update();
  ASSERT_TRUE(m->hasBody);
  EXPECT_EQ(m->bodyId, 7001u);
  EXPECT_EQ(m->Controller->bodyId, 7001u);
  EXPECT_EQ(GamePlayerLocal_Get()->LocalPlayerEntityId(), 3u);
  EXPECT_TRUE(GamePlayerLocal_Get()->IsLocalPlayerEntity(7001));
  EXPECT_FALSE(GamePlayerLocal_Get()->IsLocalPlayerEntity(7000));
  EXPECT_TRUE(Actor_IsPlayerBody(body));
  EXPECT_TRUE(Actor_IsPlayerControlled(body)) << "it follows its moves and root motion, not a history";
  ASSERT_NE(body->physicsHandle, nullptr);
  EXPECT_EQ(body->physicsHandle->shape, BoxShapeBlueprint_Get(kShapeStandPlayer)->shape)
      << "its physics takes the standing player's shape";
  EXPECT_EQ(body->playerId, 3u);
  EXPECT_NE(body->heartRate, nullptr) << "the local player's records are made";
  EXPECT_NE(GameFlow_Vars().gameStartTime, 0.0f) << "the single-player game starts";
  EXPECT_FALSE(Actor_IsPlayerBody(ActorRegistry_Find(7000)));

  Actor_DeletePlayerRecords(body);
  EntitySet_Clear(ActorRegistry());
  Update();
  EXPECT_FALSE(m->hasBody);
  EXPECT_EQ(m->Controller->bodyId, kEntityGuidNone);
  EXPECT_FALSE(GamePlayerManager_Get()->LocalPlayerSpawned());

  Destroy();
  EXPECT_EQ(LocalPlayerManager_Get(), nullptr);
  EXPECT_FALSE(GamePlayerControllers_Get()->LocalControllerExists());
}

TEST_P(LocalPlayerManagerTest, ANetworkGameWaitsForItsSpawner) {
  GameType_SetSinglePlayer(false);
  Create();
  PlayerCharacter(7001, 3);
  Actor* body = Keep(new Actor(7001));
  Update();
  EXPECT_FALSE(LocalPlayerManager_Get()->hasBody);
  EXPECT_FALSE(Actor_IsPlayerBody(body));
  // A second creation keeps the one manager.
  LocalPlayerManager* m = LocalPlayerManager_Get();
  Create();
  EXPECT_EQ(LocalPlayerManager_Get(), m);
}

// A respawn binds the new soldier: the dead one is no longer driven from
// this machine, so its weapons do not fire with the new one's trigger.
TEST_P(LocalPlayerManagerTest, ARespawnLetsGoOfTheOldBody) {
  GameType_SetSinglePlayer(false);
  Create();
  PlayerCharacter(7001, 3);
  Actor* first = Keep(new Actor(7001));
  ASSERT_TRUE(LocalPlayerManager_BindBody(3, 7001));
  ASSERT_TRUE(Actor_IsPlayerControlled(first));
  PlayerCharacter(7002, 3);
  Actor* second = Keep(new Actor(7002));
  ASSERT_TRUE(LocalPlayerManager_BindBody(3, 7002));
  EXPECT_TRUE(Actor_IsPlayerControlled(second));
  EXPECT_FALSE(Actor_IsPlayerControlled(first));
  EXPECT_EQ(Actor_GetControllerIfPlayer(7001), nullptr);
  EXPECT_NE(Actor_GetControllerIfPlayer(7002), nullptr);
  // Binding the same body again keeps it.
  ASSERT_TRUE(LocalPlayerManager_BindBody(3, 7002));
  EXPECT_TRUE(Actor_IsPlayerControlled(second));
  // The records the binds made go while their owners' services are here.
  Actor_DeletePlayerRecords(first);
  Actor_DeletePlayerRecords(second);
}

// Cameras as the bind asks for them.
class CameraMaker : public CameraService {
 public:
  explicit CameraMaker(const LocalPlayerManagerMaker* maker) : maker_(maker) {}
  void* PlayerCamera_Create(uint32_t bodyGuid) override {
    made.push_back(bodyGuid);
    last = maker_->newCamera ? maker_->newCamera(bodyGuid) : &token;
    return last;
  }
  void PlayerCamera_Destroy(void* camera) override {
    if (maker_->deleteCamera) maker_->deleteCamera(camera);
  }
  int token = 0;
  void* last = nullptr;
  std::vector<uint32_t> made;

 private:
  const LocalPlayerManagerMaker* maker_;
};

// The body becomes the player's after it started (its Character's bind),
// and gets its camera then, so the view follows it: at the start and again
// for the body of a restart.
TEST_P(LocalPlayerManagerTest, EveryBoundBodyGetsItsCamera) {
  CameraMaker cameras(GetParam());
  CameraService_Install(&cameras);
  Create();
  PlayerCharacter(7001, 3);
  Actor* body = Keep(new Actor(7001));
  ASSERT_EQ(body->playerCamera, nullptr);
  Update();
  ASSERT_TRUE(LocalPlayerManager_Get()->hasBody);
  ASSERT_NE(cameras.last, nullptr);
  EXPECT_EQ(body->playerCamera, cameras.last);
  Actor_DeletePlayerRecords(body);
  EntitySet_Clear(ActorRegistry());
  Update();
  Actor* again = Keep(new Actor(7001));
  Update();
  ASSERT_NE(cameras.last, nullptr);
  EXPECT_EQ(again->playerCamera, cameras.last);
  EXPECT_EQ(cameras.made, (std::vector<uint32_t>{7001, 7001}));
  Actor_DeletePlayerRecords(again);
  CameraService_Install(nullptr);
}

// While a bullet-camera shot runs the manager's frame ends with the shot's
// X-ray view, and settings changed meanwhile reach the controller when the
// shot's end asks for them.
class ShotCameras : public CameraService {
 public:
  bool BulletCam_ShotRunning() override { return running; }
  void BulletCam_UpdateXRayView() override { ++xrayViews; }
  bool running = false;
  int xrayViews = 0;
};

TEST_P(LocalPlayerManagerTest, ARunningBulletCamShotGetsItsXRayViewAndDefersTheBindings) {
  ShotCameras cameras;
  CameraService_Install(&cameras);
  Create();
  Update();
  EXPECT_EQ(cameras.xrayViews, 0) << "no shot, no X-ray view";
  cameras.running = true;
  Update();
  EXPECT_EQ(cameras.xrayViews, 1);

  PlayerController* pc = LocalPlayerManager_Get()->Controller;
  pc->currentContext = nullptr;
  EXPECT_TRUE(GamePlayerControllers_Get()->LocalController_ReadSettings());
  EXPECT_EQ(pc->currentContext, nullptr) << "the shot keeps the contexts it reads";
  EXPECT_TRUE(pc->bindingsChanged);
  cameras.running = false;
  GamePlayerInputState_Get()->LocalController_RefreshBindingsIfChanged();
  EXPECT_EQ(pc->currentContext, pc->gameplayContext) << "reloaded at the shot's end";
  EXPECT_FALSE(pc->bindingsChanged);
  pc->currentContext = nullptr;
  GamePlayerInputState_Get()->LocalController_RefreshBindingsIfChanged();
  EXPECT_EQ(pc->currentContext, nullptr) << "nothing changed, nothing reloaded";
  EXPECT_TRUE(GamePlayerControllers_Get()->LocalController_ReadSettings());
  EXPECT_EQ(pc->currentContext, pc->gameplayContext) << "without a shot the settings apply at once";
  CameraService_Install(nullptr);
}

// The manager's two progress counters and hold tag are its director's: the
// delayed messages of a running shot wait under the shot's tag; without a
// manager nothing is held.
class CountedShots : public CameraService {
 public:
  bool BulletCam_ShotCounters(uint32_t* queued, uint32_t* done, uint32_t* shotTag) override {
    *queued = shots;
    *done = finished;
    *shotTag = tag;
    return true;
  }
  uint32_t shots = 2, finished = 1, tag = 0x3E805u;
};

TEST_P(LocalPlayerManagerTest, TheDirectorsShotsAreTheManagersCountersAndHoldTag) {
  CountedShots cameras;
  CameraService_Install(&cameras);
  uint32_t first = 7, second = 7;
  EXPECT_FALSE(GamePlayerLocal_Get()->LocalPlayer_Counters(&first, &second)) << "no manager";
  EXPECT_EQ(GamePlayerLocal_Get()->LocalPlayer_HoldTag(), 0u);
  Create();
  ASSERT_TRUE(GamePlayerLocal_Get()->LocalPlayer_Counters(&first, &second));
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(second, 1u) << "a shot runs: the second is below the first";
  EXPECT_EQ(GamePlayerLocal_Get()->LocalPlayer_HoldTag(), 0x3E805u);
  Destroy();
  EXPECT_FALSE(GamePlayerLocal_Get()->LocalPlayer_Counters(&first, &second)) << "the manager is gone";
  EXPECT_EQ(GamePlayerLocal_Get()->LocalPlayer_HoldTag(), 0u);
  CameraService_Install(nullptr);
}

}  // namespace local_player_manager_cases
