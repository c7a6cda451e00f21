// The local player's manager is the one local player manager: the lower
// libraries' view of it is the same object from its creation to its end
// (and again for the next level's), it binds the bodies and follows them
// itself, and it owns the player's controller once.
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/cameras/view/player_camera.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/multiplayer/players/player_manager.h"
#include "game/player/tests/local_player_manager_cases.h"

namespace local_player_manager_cases {
namespace {
void CreateManager() { PlayerManager_CreateLocal(1000); }
// The manager's step drives the body's camera: a real one.
void* NewCamera(uint32_t bodyGuid) { return PlayerCamera_Create(bodyGuid); }
void DeleteCamera(void* camera) { PlayerCamera_Destroy(static_cast<PlayerCamera*>(camera)); }

// The lower libraries' cases, played on the whole manager.
const LocalPlayerManagerMaker kWholeManager = {"whole_manager", &CreateManager, &PlayerManager_FrameStep,
                                               &PlayerManager_DestroyLocal, &NewCamera, &DeleteCamera};
}  // namespace

INSTANTIATE_TEST_SUITE_P(PlayerManager, LocalPlayerManagerTest, ::testing::Values(&kWholeManager));

namespace {
using OneLocalManager = LocalPlayerManagerTest;

// The lower view of the manager, and the controller the player services
// answer, for whatever is the local manager now.
void ExpectOneObject(const PlayerManager* m) {
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LocalPlayerManager_Get(), static_cast<const LocalPlayerManager*>(m));
  ASSERT_NE(m->Controller, nullptr);
  EXPECT_EQ(GamePlayerControllers_Get()->LocalPlayer_Controller(), m->Controller);
  EXPECT_TRUE(GamePlayerManager_Get()->LocalPlayerManagerExists());
}

TEST_P(OneLocalManager, TheLowerViewIsTheManagerFromCreationToTheNextLevel) {
  GameType_SetSinglePlayer(false);
  Create();
  PlayerManager* m = PlayerManager_Local();
  ExpectOneObject(m);
  EXPECT_EQ(m->CharacterId, kPlayerManagerNoCharacter);

  // The spawner binds the body; the manager's own step follows it.
  PlayerCharacter(7001, 1000);
  Actor* first = Keep(new Actor(7001));
  ASSERT_TRUE(LocalPlayerManager_BindBody(1000, 7001));
  Update();
  EXPECT_TRUE(m->hasBody);
  EXPECT_EQ(m->HasCharacter, 1);
  EXPECT_EQ(m->CharacterId, 7001u);
  EXPECT_EQ(m->Controller->bodyId, 7001u);
  EXPECT_EQ(GamePlayerLocal_Get()->LocalPlayerEntityId(), 1000u);

  // A respawn's body is the character from the next step on.
  PlayerCharacter(7002, 1000);
  Actor* second = Keep(new Actor(7002));
  ASSERT_TRUE(LocalPlayerManager_BindBody(1000, 7002));
  Update();
  EXPECT_EQ(m->CharacterId, 7002u);
  EXPECT_EQ(m->bodyId, 7002u);

  // The body gone, it is let go, but stays the character until the next.
  Actor_DeletePlayerRecords(first);
  Actor_DeletePlayerRecords(second);
  EntitySet_Clear(ActorRegistry());
  Update();
  EXPECT_FALSE(m->hasBody);
  EXPECT_EQ(m->Controller->bodyId, kEntityGuidNone);
  EXPECT_EQ(m->CharacterId, 7002u);

  Destroy();
  EXPECT_EQ(PlayerManager_Local(), nullptr);
  EXPECT_EQ(LocalPlayerManager_Get(), nullptr);
  EXPECT_EQ(GamePlayerControllers_Get()->LocalPlayer_Controller(), nullptr);
  EXPECT_FALSE(GamePlayerControllers_Get()->LocalControllerExists());

  // The next level's manager starts with nothing bound and a controller of
  // its own.
  Create();
  PlayerManager* again = PlayerManager_Local();
  ExpectOneObject(again);
  EXPECT_FALSE(again->hasBody);
  EXPECT_EQ(again->bodyId, kEntityGuidNone);
  EXPECT_EQ(again->CharacterId, kPlayerManagerNoCharacter);
  EXPECT_EQ(again->Controller->bodyId, kEntityGuidNone);
}

// Nothing else takes the local manager's place or frees its controller
// while it lives: the bare part's creation and teardown, a second
// manager's attach and a foreign detach leave it as it is.
TEST_P(OneLocalManager, TheControllerIsTheManagersAloneUntilItGoes) {
  Create();
  PlayerManager* m = PlayerManager_Local();
  ExpectOneObject(m);
  PlayerController* pc = m->Controller;

  LocalPlayerManager_Create();
  LocalPlayerManager_Destroy();
  PlayerManager other;
  PlayerManager_Construct(&other, 1001, 5);
  EXPECT_EQ(other.Controller, nullptr) << "only the local manager has a controller";
  EXPECT_FALSE(LocalPlayerManager_Attach(&other));
  // A player's body in a single-player level: only the local manager binds.
  PlayerCharacter(7001, 3);
  Actor* body = Keep(new Actor(7001));
  EXPECT_EQ(LocalPlayerManager_StepBinding(&other), nullptr);
  EXPECT_FALSE(other.hasBody);
  EXPECT_FALSE(Actor_IsPlayerBody(body));
  LocalPlayerManager_Detach(&other);
  PlayerManager_Destruct(&other);
  ExpectOneObject(m);
  EXPECT_EQ(m->Controller, pc);

  // Made again while it lives, it stays the one manager.
  Create();
  EXPECT_EQ(PlayerManager_Local(), m);
  EXPECT_EQ(m->Controller, pc);
}

INSTANTIATE_TEST_SUITE_P(PlayerManager, OneLocalManager, ::testing::Values(&kWholeManager));
}  // namespace
}  // namespace local_player_manager_cases
