// The entity-following camera with recording doubles for the player
// records, the rules and the projectiles: who the kill camera watches, how
// its steps end in free look or spectating, the zoom's first two seconds,
// the hold step after the killer is lost, and the spectator walk.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/services/game_entities_plane_probes.h"
#include "animation/services/game_player_local.h"
#include "game/cameras/services/game_entities_x_ray.h"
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
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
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
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/game_cameras.h"
#include "game/cameras/view/entity_follow_camera.h"
#include "game/characters/actor/actor.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Drives the camera frame by frame in a small world of bodies and checks its step, mode, subject
// and view after a known number of frames. The three doubles answer the camera's questions from
// plain data the tests fill in, and Watch starts the kill camera from a death. Services, game type
// and clock step are global: SetUp sets them before it builds the camera, and TearDown resets them
// after destroying it. Ids below without a body are resolved through the doubles alone.
constexpr uint32_t kOwn = 100;       // the dead player's body
constexpr uint32_t kKiller = 200;    // a living soldier
constexpr uint32_t kGrenade = 300;   // a projectile, gone by now
constexpr uint32_t kThrower = 400;
constexpr uint32_t kFall = 0x5EEDu;  // a damage type that kills its own victim

struct Record {
  uint32_t character;
  uint32_t team;
  float health;
};

// One object stands in for three services, so the player records and the local player's id agree.
// The tests list the other players in records; the local player's own record is added behind them,
// which is why the count is one higher than the list.
class FollowWorld : public GameEntitiesPlayerInfo, public GameEntitiesViewpoints, public GamePlayerLocal {
 public:
  std::vector<Record> records;
  uint32_t PlayerInfo_Count() override { return uint32_t(records.size()) + 1; }
  bool PlayerInfo_Get(uint32_t index, PlayerInfoView* out) override {
    // Sets just the ids and the team and leaves the other fields as the caller passed them. Team 1
    // is the side that mates in the records have to share.
    if (index == records.size()) {  // the local player's own record
      out->entityId = 1;
      out->characterId = kOwn;
      out->team = 1;
      return true;
    }
    if (index > records.size()) return false;
    const Record& r = records[index];
    out->characterExists = 1;
    out->characterId = r.character;
    out->spawnedA = out->spawnedB = 1;
    out->health = r.health;
    out->team = r.team;
    return true;
  }
  uint32_t LocalPlayerEntityId() override { return 1; }
  std::vector<ViewpointView> viewpoints;
  uint32_t Viewpoint_Count() override { return uint32_t(viewpoints.size()); }
  bool Viewpoint_Get(uint32_t index, ViewpointView* out) override {
    if (index >= viewpoints.size()) return false;
    *out = viewpoints[index];
    return true;
  }
};

class FollowRules : public GameMultiplayerAnswers {
 public:
  uint32_t teamPlayers = 4;
  uint32_t MultiplayerRules_TeamPlayerCount(uint32_t) override { return teamPlayers; }
};

class Grenades : public GameWeaponsProjectiles {
 public:
  // Any id but the grenade's is refused and leaves owner untouched, so a soldier's id stays the
  // killer itself.
  bool GenericProjectile_OwnerOf(uint32_t id, uint32_t* owner) override {
    if (id != kGrenade) return false;
    *owner = kThrower;
    return true;
  }
};

class EntityFollowCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    // At 20 frames a second, the frame counts in the tests are times: 40 frames make 2 s.
    ASSERT_TRUE(Time_SetFixedStep(0.05f));
    Time_Init();
    Time_EndFrame();
    GameEntitiesPlayerInfo_Install(&world);
    GamePlayerLocal_Install(&world);
    GameEntitiesViewpoints_Install(&world);
    GameMultiplayerAnswers_Install(&rules);
    GameWeaponsProjectiles_Install(&grenades);
    GameType_Set(3);  // a free-for-all
    Body(kOwn, Vec3{0, 0, 0}, 0.0f);
    Body(kKiller, Vec3{0, 0, 20}, 100.0f);
    // Built last, when the doubles are installed and both bodies exist.
    camera = EntityFollowCamera_Create(kOwn);
  }
  void TearDown() override {
    // Goes before the bodies it watches and while the doubles still answer.
    EntityFollowCamera_Destroy(camera);
    for (Actor* a : bodies) delete a;
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesXRay_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    // The doubles are members of the fixture and die with it, so a service pointer left installed
    // would dangle in the next test.
    GameEntitiesPlayerInfo_Install(nullptr);
    GamePlayerLocal_Install(nullptr);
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
    GameEntitiesViewpoints_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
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
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
    GameType_Set(14);
    // Drops the damage type that the self-inflicted death test loads; blueprints outlive a single
    // test.
    Blueprints_ReleaseAll();
    Time_SetFixedStep(0.0f);
  }
  Actor* Body(uint32_t guid, Vec3 at, float health) {
    Actor* a = new Actor(guid);
    a->SetTransform(at, Matrix3_Identity());
    a->health = health;
    bodies.push_back(a);
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the update, so each update sees the step of its own frame.
      Time_EndFrame();
      camera->Update();
    }
  }
  // Frames until the kill camera reaches a step (false after 200).
  bool RunUntilStep(uint32_t step) {
    // The step is tested before each frame, so the loop stops on the very frame that reaches it
    // and runs none if the camera is already there. The cap of 200 frames is 10 s.
    for (int i = 0; i < 200 && camera->killStep != step; ++i) Frames(1);
    return camera->killStep == step;
  }
  void Watch(uint32_t killer, uint32_t damageType = 0) {
    FollowDeath death;
    death.killerId = killer;
    death.damageType = damageType;
    EntityFollowCamera_WatchKiller(camera, death);
  }
  FollowWorld world;
  FollowRules rules;
  Grenades grenades;
  std::vector<Actor*> bodies;
  EntityFollowCamera* camera = nullptr;
};

TEST_F(EntityFollowCameraTest, ASelfInflictedDeathWatchesTheOwnBodyAndEndsInFreeLook) {
  BlueprintWriterBlueprint types;
  types.key = 0x9643cb29u;
  BlueprintWriterProperty& fall = types.properties.emplace_back();
  fall.key = fall.set.key = kFall;
  // This switch on the damage type makes the victim its own killer, so the camera stays on the own
  // body. The type has to be loaded before Watch, which already chooses the subject.
  fall.set.entries.push_back(AttribWriterEntry::Make(0xe2af55fbu, AttribWriterValue::Bool(true)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {types});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  Watch(999, kFall);
  EXPECT_EQ(camera->followMode, kFollowKillCam);
  EXPECT_EQ(camera->subjectId, kOwn);
  // 39 frames are 1.95 s, just short of the 2 s; three more make 2.1 s. Keeping off the exact
  // frame avoids depending on how the summed steps round.
  Frames(39);
  EXPECT_EQ(camera->killStep, 0u) << "2 s on the body";
  Frames(3);
  EXPECT_EQ(camera->killStep, 3u) << "the killer step is skipped";
  Frames(20);
  EXPECT_EQ(camera->killStep, 3u) << "a free-for-all stays in free look";
  EXPECT_EQ(camera->followMode, kFollowKillCam);
}

TEST_F(EntityFollowCameraTest, AGrenadeKillWatchesTheThrower) {
  Watch(kGrenade);
  EXPECT_EQ(camera->subjectId, kThrower);
  // Only a camera just built starts the kill camera.
  Watch(kKiller);
  EXPECT_EQ(camera->subjectId, kThrower);
}

TEST_F(EntityFollowCameraTest, ATeamGameEndsInSpectatingAMate) {
  GameType_Set(8);
  Body(500, Vec3{5, 0, 0}, 100.0f);
  // The mate is alive and on team 1 like the local record, and the rules count four players in the
  // team, so there is someone to spectate.
  world.records = {{500, 1, 100.0f}};
  Watch(kKiller);
  EXPECT_EQ(camera->subjectId, kKiller);
  ASSERT_TRUE(RunUntilStep(2));
  ASSERT_TRUE(RunUntilStep(3));
  Frames(1);
  EXPECT_EQ(camera->killStep, 5u);
  EXPECT_EQ(camera->followMode, kFollowSpectate);
  // One more update, now in spectate mode, lets the camera settle on a player.
  Frames(1);
  EXPECT_EQ(camera->followedId, 500u);
}

TEST_F(EntityFollowCameraTest, TheZoomWaitsTwoSecondsAndALostKillerEndsInTheHoldStep) {
  Watch(kKiller);
  // Long enough that the killer step outlasts the 42 frames (2.1 s) run below; otherwise it could
  // end before the zoom shows.
  camera->tuning[kTuneKillerTime] = 4.0f;
  camera->fov = camera->settings.thirdPersonFov;
  ASSERT_TRUE(RunUntilStep(2));
  Frames(38);  // 1.9 s of the killer step
  EXPECT_FLOAT_EQ(camera->fov, camera->settings.thirdPersonFov);
  Frames(4);
  EXPECT_NEAR(camera->fov, 50.0f * 0.017453292f, 1e-5f);
  // Out of sight longer than the limit: the hold step on the own body.
  camera->lostTime = camera->tuning[kTuneLostLimit] + 0.1f;
  Frames(1);
  EXPECT_EQ(camera->killStep, 4u);
  EXPECT_EQ(camera->subjectId, kOwn);
  EXPECT_FLOAT_EQ(camera->tuning[kTuneEaseRate], camera->tuning[kTuneSecondEaseRate]);
  ASSERT_TRUE(RunUntilStep(3));
  // Free look returns to the normal view, undoing the zoom to 50 degrees.
  EXPECT_FLOAT_EQ(camera->fov, camera->settings.thirdPersonFov);
}

TEST_F(EntityFollowCameraTest, NextAndPreviousWalkTheTeamAndWrap) {
  for (uint32_t g : {501u, 502u, 503u, 504u, 505u}) Body(g, Vec3{float(g - 500), 0, 0}, g == 505 ? 0.0f : 100.0f);
  // 504 is on the other team and 505 is dead; both sit between mates, so a walk has to step over
  // them and not merely stop at the end of the list.
  world.records = {{501, 1, 100.0f}, {504, 2, 100.0f}, {502, 1, 100.0f}, {505, 1, 0.0f}, {503, 1, 100.0f}};
  camera->followMode = kFollowSpectate;
  struct Press {
    bool next, previous;
    uint32_t followed;
  };
  // The first row has no button pressed and no valid player yet, so it picks the first mate. Next
  // from 503 wraps to 501, previous from 501 wraps back to 503, and the last row shows that a
  // valid choice is kept.
  const Press presses[] = {
      {false, false, 501}, {true, false, 502}, {true, false, 503}, {true, false, 501},
      {false, true, 503},  {false, true, 502}, {false, false, 502},
  };
  for (const Press& p : presses) {
    camera->nextPressed = p.next;
    camera->previousPressed = p.previous;
    EntityFollowCamera_ChoosePlayer(camera);
    EXPECT_EQ(camera->followedId, p.followed) << p.next << p.previous;
  }
  EXPECT_EQ(camera->trackedGuid, kOwn) << "the followed character is tracked only for the update";
  // A team of one has no one to spectate.
  rules.teamPlayers = 1;
  // 999 matches no record, so a choice made in spite of the team size would replace it.
  camera->followedId = 999;
  EntityFollowCamera_ChoosePlayer(camera);
  EXPECT_EQ(camera->followedId, 999u);
}

TEST_F(EntityFollowCameraTest, ViewpointsNeedBothSwitchesAndSnapOnTheirFirstFrame) {
  ViewpointView off, on, other;
  off.id = 61, off.enabledA = 1;
  on.id = 62, on.enabledA = on.enabledB = 1;
  on.position[0] = 7.0f;
  Matrix3 turned;
  Matrix3_FromEuler(Vec3{0.2f, 1.0f, 0.0f}, &turned);
  // The view keeps the rotation as nine floats row by row: row 1, column 2 goes to index 5.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) on.rotation[r * 3 + k] = turned.m[r][k];
  other.id = 63, other.enabledA = other.enabledB = 1;
  world.viewpoints = {off, on, other};
  Frames(1);
  EXPECT_EQ(camera->followMode, kFollowViewpoint);
  EXPECT_EQ(camera->followedId, 62u);
  // The exact match after one frame shows a jump; easing from the old position would still be
  // short of 7.
  EXPECT_EQ(camera->position.x, 7.0f);
  EXPECT_NEAR(camera->cameraEuler.x, 0.2f, 1e-5f);
  EXPECT_NEAR(camera->cameraEuler.y, 1.0f, 1e-5f);
  camera->nextPressed = 1;
  EntityFollowCamera_ChooseViewpoint(camera);
  EXPECT_EQ(camera->followedId, 63u);
  // nextPressed is still set, so this call steps again: past the end of the list, over 61, which
  // has one switch on, to 62.
  EntityFollowCamera_ChooseViewpoint(camera);
  EXPECT_EQ(camera->followedId, 62u) << "wraps past the one switched off";
}

TEST_F(EntityFollowCameraTest, ThePlayerManagerReachesItThroughTheCameraService) {
  GameCameraService service;
  void* held = service.EntityFollowCamera_Create(kOwn);
  ASSERT_NE(held, nullptr);
  // The killer's id follows the 0 in this call. The service holds the camera as a plain pointer,
  // and the cast below reads the same object.
  service.EntityFollowCamera_WatchKiller(held, 0, kGrenade, Vec3{1, 2, 3});
  EntityFollowCamera* c = static_cast<EntityFollowCamera*>(held);
  EXPECT_EQ(c->subjectId, kThrower);
  EXPECT_EQ(c->deathPosition.z, 3.0f);
  service.EntityFollowCamera_Update(held);
  EXPECT_EQ(c->killStep, 0u);
  // The thrower has no body in this world, yet the first update must still give a finite view.
  EXPECT_TRUE(std::isfinite(c->position.x) && std::isfinite(c->cameraEuler.x));
  // This camera is separate from the fixture's, so it is released here and not in TearDown.
  service.EntityFollowCamera_Destroy(held);
}

}  // namespace
