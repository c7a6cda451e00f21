// The body's drawing-side steps (object step, drawing step, model
// transform), its model events, contacts and aim point, its shutdown at its
// destruction notice, the mode notice of a player body's start and the look
// direction's received-sample blend.
#include <cmath>
#include <utility>
#include <vector>

#include "animation/character/char_anim_ctrl.h"
#include "animation/character/look_aim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_entities_plane_probes.h"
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
#include "game/characters/services/game_entities_squads.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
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
#include "entity/core/entity_core.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_message_effects.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "network/base/net_game.h"
#include "resources/services/renderer_services.h"
#include "tools/testsupport/player_seams.h"

namespace {
// A mesh that keeps the time steps it was advanced by and its event runs;
// each run fires its event to whoever listens.
class StepMesh : public ObjectModel {
 public:
  StepMesh() : ObjectModel(1) {}
  void Update(float dt) override { steps.push_back(dt); }
  void ProcessAnimEvents() override {
    ++eventRuns;
    if (eventListener) eventListener->OnModelEvent(firedEvent);
  }
  std::vector<float> steps;
  int eventRuns = 0;
  uint32_t firedEvent = 0x51u;
};

struct PhotoMode : public RendererServices {
  bool PhotoMode_IsActive() override { return active; }
  bool PhotoMode_HidesPlayer() override { return hidePlayer; }
  bool PhotoMode_HidesEnemies() override { return hideEnemies; }
  bool active = false, hidePlayer = false, hideEnemies = false;
};

struct Pages : public GuiService {
  uint32_t GUIMenu_FullScreenPageCount() override { return count; }
  bool GUIMenu_IsPageOpen(uint32_t page) override { return page == open; }
  uint32_t count = 0;
  uint32_t open = 0;
};

// The item group's and the weapon group's current items, which take the
// body's steps, and the scope test.
struct HandItems : public GameWeaponsSlots,
                   public GameWeaponsItemState,
                   public GameWeaponsSights,
                   public GameWeaponsItemBodies {
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t group) override {
    return group == kWeaponGroupItem ? 7u : group == kWeaponGroupWeapon ? 8u : 0u;
  }
  bool WeaponItem_TakesBodySteps(WeaponHolder*, uint32_t) override { return true; }
  void WeaponItem_BodyStep(WeaponHolder*, uint32_t item) override { stepped.push_back(item); }
  void WeaponItem_BodyModelEvent(WeaponHolder*, uint32_t item, uint32_t event) override {
    modelEvents.push_back({item, event});
  }
  uint32_t WeaponItem_ModeWord(WeaponHolder*, uint32_t) override { return 1; }
  bool WeaponItem_ScopeSpots(WeaponHolder*, uint32_t) override { return scoped; }
  std::vector<uint32_t> stepped;
  std::vector<std::pair<uint32_t, uint32_t>> modelEvents;
  bool scoped = true;
};

struct OwnView : public GamePlayerLocal, public GamePlayerControllers {
  PlayerController* LocalPlayer_Controller() override { return reinterpret_cast<PlayerController*>(this); }
  int32_t Controller_ViewMode(PlayerController*) override { return mode; }
  bool LocalPlayer_InSpecialView() override { return special; }
  int32_t mode = 0;
  bool special = false;
};

class ActorObjectStepsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    RendererServices_Install(&photo_);
    GuiService_Install(&pages_);
    GameWeaponsSlots_Install(&items_);
    GameWeaponsItemState_Install(&items_);
    GameWeaponsSights_Install(&items_);
    GameWeaponsItemBodies_Install(&items_);
  }
  void TearDown() override {
    RendererServices_Install(nullptr);
    GuiService_Install(nullptr);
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
    PlayerSeams_Reset();
    CameraService_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    HudAnswers_Install(nullptr);
    GameType_Set(kGameTypeCampaign);
    GameType_ApplyFlags(kGameTypeCampaign);
    GameType_SetSinglePlayer(true);
    NetGame_Get()->host = true;
    CharactersTest::TearDown();
  }
  Actor* Body(EntityGuid guid, uint32_t flags) {
    Actor* a = Keep(new Actor(guid));
    a->flags = flags;
    a->health = 100.0f;
    int* token = &token_;
    a->weaponHolder = reinterpret_cast<WeaponHolder*>(token);
    return a;
  }
  // Whether the object step ran past its hiding test (the held items took
  // their steps).
  bool Stepped(Actor* a) {
    items_.stepped.clear();
    a->lastUpdateTime = -1.0f;
    Actor_UpdateObject(a);
    EXPECT_EQ(a->lastUpdateTime, FrameClock_Get().realTotal) << "the time is stamped in every case";
    return items_.stepped == std::vector<uint32_t>{7u, 8u};
  }
  static void Release(Actor* a) { a->weaponHolder = nullptr; }
  PhotoMode photo_;
  Pages pages_;
  HandItems items_;
  int token_ = 0;
};
}  // namespace

// Photo mode hides the player's body or the enemies' by its two switches;
// an open full-screen page hides the player's bodies and a body a player's
// body carries, but not a soldier's.
TEST_F(ActorObjectStepsTest, HiddenBodiesStampTheirTimeButSkipTheirSteps) {
  Actor* player = Body(9700, kActorFlagPlayerControlled | kActorFlagPlayerBody);
  Actor* soldier = Body(9701, kActorFlagAIBody);
  Actor* carried = Body(9702, kActorFlagAIBody);
  carried->heldState = 2;
  carried->holderId = player->guid;
  struct Row { bool active, hidePlayer, hideEnemies; uint32_t pages; bool player, soldier, carried; } rows[] = {
      {false, true, true, 0, true, true, true},    // photo mode off
      {true, true, false, 0, false, true, true},   // the player hidden
      {true, false, true, 0, true, false, false},  // enemies hidden (the carried soldier too)
      {false, false, false, 1, false, true, false},
  };
  for (const Row& r : rows) {
    photo_.active = r.active;
    photo_.hidePlayer = r.hidePlayer;
    photo_.hideEnemies = r.hideEnemies;
    pages_.count = r.pages;
    EXPECT_EQ(Stepped(player), r.player) << r.active << r.hidePlayer << r.hideEnemies << r.pages;
    EXPECT_EQ(Stepped(soldier), r.soldier) << r.active << r.hidePlayer << r.hideEnemies << r.pages;
    EXPECT_EQ(Stepped(carried), r.carried) << r.active << r.hidePlayer << r.hideEnemies << r.pages;
    EXPECT_EQ(Actor_IsHiddenFromView(player), !r.player);
  }
  for (Actor* a : {player, soldier, carried}) Release(a);
}

// The player's body in the scope view with the scope page open, or in the
// binocular view with its page, is not drawn unless the local player is in
// its special view.
TEST_F(ActorObjectStepsTest, APlayersBodyInItsScopeViewIsNotDrawn) {
  OwnView view;
  GamePlayerLocal_Install(&view);
  GamePlayerControllers_Install(&view);
  Actor* player = Body(9710, kActorFlagPlayerControlled | kActorFlagPlayerBody);
  struct Row { int32_t mode; uint32_t page; bool special, stepped; } rows[] = {
      {3, 0xC4C126C5u, false, false}, {4, 0x9656E430u, false, false}, {3, 0x9656E430u, false, true},
      {3, 0xC4C126C5u, true, true},   {0, 0xC4C126C5u, false, true}};
  for (const Row& r : rows) {
    view.mode = r.mode;
    view.special = r.special;
    pages_.open = r.page;
    EXPECT_EQ(Stepped(player), r.stepped) << r.mode << " " << r.page << " " << r.special;
  }
  Release(player);
}

// A client in an adversarial game with spotting on marks an enemy player
// it aims at through its scope within 20 degrees; a team mate of the local
// player in a team game is never marked.
TEST_F(ActorObjectStepsTest, AClientSpotsAnEnemyPlayerAimedAtThroughItsScope) {
  struct Camera : public CameraService {
    bool CurrentCameraTransform(Vec3* p, Matrix3* r) override {
      *p = Vec3{0, 0, -10};
      *r = Matrix3_Identity();
      const float c = std::cos(angle), s = std::sin(angle);
      r->m[0][0] = c;
      r->m[0][2] = -s;
      r->m[2][0] = s;
      r->m[2][2] = c;
      return true;
    }
    float angle = 0.0f;
  } camera;
  struct Spotting : public GameMultiplayerAnswers {
    bool ServerSettings_Spotting() override { return true; }
  } mp;
  struct Teams : public GameEntitiesPlayerTeams {
    bool PlayerInfo_TeamIndex(uint32_t, uint32_t* team) override {
      *team = 1;
      return true;
    }
  } teams;
  CameraService_Install(&camera);
  GameMultiplayerAnswers_Install(&mp);
  GameEntitiesPlayerTeams_Install(&teams);
  NetGame_Get()->host = false;
  GameType_SetSinglePlayer(false);
  Actor* enemy = Body(9720, kActorFlagPlayerBody | kActorFlag5);
  enemy->GameEntityBody::SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  struct Row { uint32_t type; float angle; bool scoped; float timer; } rows[] = {
      {5, 0.0f, true, kSpottingTime}, {5, 0.0f, false, 0.0f}, {5, 0.5f, true, 0.0f}, {4, 0.0f, true, 0.0f}};
  for (const Row& r : rows) {
    GameType_Set(r.type);
    GameType_ApplyFlags(r.type);
    camera.angle = r.angle;
    items_.scoped = r.scoped;
    enemy->spotTimer = 0.0f;
    Actor_UpdateObject(enemy);
    EXPECT_EQ(enemy->spotTimer, r.timer) << r.type << " " << r.angle << " " << r.scoped;
  }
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
  GameEntitiesSquads_Install(nullptr);
  Release(enemy);
}

// The model follows the body each frame with the frame's step and its
// events once a frame; while an animation component drives the object it
// is only placed (step 0, the frame stamped without events) unless flag
// bit 15 is set; a body hung on a parent leaves its model alone.
TEST_F(ActorObjectStepsTest, TheModelTransformStepByWhatDrivesTheModel) {
  Actor* a = Keep(new Actor(9730));
  StepMesh* mesh = new StepMesh();
  a->renderModel.modelInstance = mesh;
  a->GameEntityBody::SetTransform(Vec3{2, 0, 5}, Matrix3_Identity());
  a->UpdateModel();
  a->UpdateModel();
  EXPECT_EQ(mesh->position.x, 2.0f);
  EXPECT_EQ(mesh->steps, (std::vector<float>{-1.0f, -1.0f}));
  EXPECT_EQ(mesh->eventRuns, 1) << "events once a frame";

  struct Row { uint32_t flags; float step; } rows[] = {{0, 0.0f}, {1u << 15, -1.0f}};
  for (const Row& r : rows) {
    mesh->steps.clear();
    mesh->eventFrame = -1;
    mesh->eventRuns = 0;
    a->objectFlags |= kGameObjUpdateForAnim;
    a->flags = r.flags;
    a->UpdateModel();
    ASSERT_EQ(mesh->steps.size(), 1u);
    EXPECT_EQ(mesh->steps[0], r.step);
    EXPECT_EQ(mesh->eventFrame, int32_t(FrameClock_Get().frameCounter));
    EXPECT_EQ(mesh->eventRuns, r.step == 0.0f ? 0 : 1);
  }
  mesh->steps.clear();
  a->parentGuid = 9731;
  a->UpdateModel();
  EXPECT_TRUE(mesh->steps.empty()) << "an attached body's model follows its parent";
  a->parentGuid = kEntityGuidNone;
  a->renderModel.modelInstance = nullptr;
  delete mesh;
}

// The body releases its controller, its moves' current move and its
// game object's sub-objects when its destruction is noticed; a body that
// is only deactivated keeps its model for its return.
TEST_F(ActorObjectStepsTest, ABodyShutsDownAtItsDestructionNoticeNotAtDeactivation) {
  Actor* a = Keep(new Actor(9740));
  a->animController = new CharAnimCtrl(a);
  a->animController->model = ModelInstance_Construct(0);
  ASSERT_NE(a->animController->model, nullptr);
  GameObject_GetChildTable(a);
  ASSERT_NE(a->childTable, nullptr);
  a->DisableUpdates();
  EXPECT_NE(a->animController->model, nullptr) << "deactivated: the model stays";
  a->OnDestroyNotice();
  EXPECT_EQ(a->animController->model, nullptr);
  EXPECT_EQ(a->childTable, nullptr);
  EXPECT_NE(a->coreFlags & kCoreFlagDestroyNoticeDone, 0u);
}

// A player body starting in game type 12 posts the mode notice when none
// is pending and no countdown runs, or ends the pending one.
TEST_F(ActorObjectStepsTest, APlayerBodyStartingInGameTypeTwelvePostsOrEndsTheModeNotice) {
  struct Notices : public HudAnswers {
    bool ModeNotice_Pending() override { return pending; }
    float ModeNotice_Countdown() override { return countdown; }
    void ModeNotice_EndPending() override { ++ended; }
    void Notice_PostModeEvent(bool dead, uint32_t a, uint32_t, uint32_t player, float time, uint32_t c) override {
      ++posted;
      EXPECT_FALSE(dead);
      EXPECT_EQ(a, 1u);
      EXPECT_EQ(player, kEntityGuidNone);
      EXPECT_EQ(time, -1.0f);
      EXPECT_EQ(c, 1u);
    }
    bool pending = false;
    float countdown = -1.0f;
    int ended = 0, posted = 0;
  } hud;
  HudAnswers_Install(&hud);
  struct Row { uint32_t type; bool pending; float countdown; int posted, ended; } rows[] = {
      {12, false, -1.0f, 1, 0}, {12, false, 3.0f, 0, 0}, {12, true, -1.0f, 0, 1}, {4, false, -1.0f, 0, 0}};
  EntityGuid guid = 9750;
  for (const Row& r : rows) {
    GameType_Set(r.type);
    hud.pending = r.pending;
    hud.countdown = r.countdown;
    hud.posted = hud.ended = 0;
    Actor* a = Keep(new Actor(guid++));
    a->flags |= kActorFlagPlayerControlled;
    Actor_Start(a);
    EXPECT_EQ(hud.posted, r.posted) << r.type << r.pending << r.countdown;
    EXPECT_EQ(hud.ended, r.ended) << r.type << r.pending << r.countdown;
  }
}

// With a look controller that blends received directions, a look point is
// a sample of the blend at its time (NaN points change nothing); a
// placement restarts the blend from the kept direction.
TEST_F(ActorObjectStepsTest, ALookPointIsASampleOfTheReceivedBlend) {
  Actor* a = Keep(new Actor(9760));
  a->animController = new CharAnimCtrl(a);
  LookAimCtrl* look = a->animController->lookAim = new LookAimCtrl(a->animController);
  if (!look->history) look->history = new RotationalDirectionHistory();
  const float now = GameClock_Time();
  LookAimCtrl_RestartHistory(look, Vec3{0, 0, 1});
  Actor_SetLookPoint(a, Vec3{1, 0, 0}, now + 0.5f);
  EXPECT_EQ(look->lookDir.x, 1.0f);
  const uint32_t slot = look->history->nextSlot;
  EXPECT_EQ(look->history->directions[slot ^ 1u].x, 1.0f) << "the newest sample";
  Actor_SetLookPoint(a, Vec3{std::nanf(""), 0, 0}, now + 1.0f);
  EXPECT_EQ(look->history->nextSlot, slot);
  EXPECT_EQ(look->lookDir.x, 1.0f);
  ASSERT_TRUE(Actor_ResetLookTarget(a, Vec3{0, 0, -1}));
  EXPECT_EQ(look->history->directions[0].z, -1.0f);
  EXPECT_EQ(look->history->directions[1].z, -1.0f);
}

// The look's own update samples the blend at the current game time, frame
// after frame: a body that blends received directions (one that became the
// player's after its controller was made) looks where it is steered.
TEST_F(ActorObjectStepsTest, TheLooksUpdateSamplesTheBlendAtTheCurrentTime) {
  Actor* a = Keep(new Actor(9761));
  a->animController = new CharAnimCtrl(a);
  LookAimCtrl* look = a->animController->lookAim = new LookAimCtrl(a->animController);
  if (!look->history) look->history = new RotationalDirectionHistory();
  FrameClock clock;
  FrameClock_Copy(&clock);
  clock.gameTotal = 5.0f;
  FrameClock_ReadFrom(&clock);
  LookAimCtrl_RestartHistory(look, Vec3{0, 0, 1});
  a->facing[0].state = 4;  // turned within the slot's limits
  for (float& limit : a->facing[0].limits) limit = 3.0f;
  a->facing[0].direction[0] = 1.0f;
  for (const float now : {5.5f, 6.0f}) {
    clock.gameTotal = now;
    Actor_UpdateLook(a);
    const uint32_t newest = look->history->nextSlot ^ 1u;
    EXPECT_FLOAT_EQ(look->history->times[newest], now);
    EXPECT_FLOAT_EQ(look->history->directions[newest].x, look->lookDir.x);
    EXPECT_FLOAT_EQ(look->history->directions[newest].z, look->lookDir.z);
  }
  FrameClock_ReadFrom(nullptr);
}

TEST_F(ActorObjectStepsTest, ModelEventsReachTheHeldItemOnceAFrame) {
  Actor* a = Body(9740, 0);
  StepMesh* mesh = new StepMesh();
  a->renderModel.modelInstance = mesh;
  a->UpdateModel();
  a->UpdateModel();
  EXPECT_EQ(items_.modelEvents, (std::vector<std::pair<uint32_t, uint32_t>>{{7u, 0x51u}}));
  EXPECT_EQ(mesh->eventListener, nullptr) << "the model keeps no pointer to its body";
  // A model of the animation side fires its point events to the body that
  // processes them, and to nobody outside that processing.
  ModelInstance* model = new ModelInstance();
  items_.modelEvents.clear();
  model->TriggerEvent(0x61u, nullptr, nullptr, 0);
  EXPECT_TRUE(items_.modelEvents.empty());
  {
    GameObjectModelEvents hear(a, model);
    model->TriggerEvent(0x62u, nullptr, nullptr, 0);
  }
  model->TriggerEvent(0x63u, nullptr, nullptr, 0);
  EXPECT_EQ(items_.modelEvents, (std::vector<std::pair<uint32_t, uint32_t>>{{7u, 0x62u}}));
  delete model;
  Release(a);
  items_.modelEvents.clear();
  a->UpdateModel();
  mesh->eventFrame = -1;
  a->UpdateModel();
  EXPECT_TRUE(items_.modelEvents.empty()) << "no holder: no item hears it";
  a->renderModel.modelInstance = nullptr;
  delete mesh;
}

namespace {
struct MarkerProbe : public HudAnswers {
  bool MarkerTrajectoryProbe_Active() override { return probing; }
  bool probing = false;
};
std::vector<uint32_t> g_contactFlags;
void RecordContact(GameEntityBody*, const ObjectContact* contact) { g_contactFlags.push_back(contact->flags); }
}  // namespace

TEST_F(ActorObjectStepsTest, ContactsGoToTheBaseMarkedWhileTheMarkerProbeRuns) {
  MarkerProbe hud;
  HudAnswers_Install(&hud);
  Actor* a = Keep(new Actor(9741));
  Actor* other = Keep(new Actor(9742));
  ObjectContact contact;
  contact.flags = 0x10u;
  GameObject* asObject = a;
  g_contactFlags.clear();
  GameEntityBody_SetContactTrace(&RecordContact);
  EXPECT_FALSE(asObject->OnContact(nullptr, other));
  EXPECT_FALSE(asObject->OnContact(&contact, nullptr));
  EXPECT_TRUE(g_contactFlags.empty()) << "null arguments never reach the base";
  EXPECT_FALSE(asObject->OnContact(&contact, other)) << "the base takes no contact";
  hud.probing = true;
  EXPECT_FALSE(asObject->OnContact(&contact, other));
  EXPECT_EQ(g_contactFlags, (std::vector<uint32_t>{0x10u, 0x10u | kObjectContactProbe}));
  EXPECT_EQ(contact.flags, 0x10u) << "the probe's mark goes on a copy";
  GameEntityBody_SetContactTrace(nullptr);
}

TEST_F(ActorObjectStepsTest, TheAimPointShiftsByThePendingStartWork) {
  Actor* a = Keep(new Actor(9743));
  Matrix3 turned = Matrix3_Identity();
  Matrix3_SetColumn(&turned, 0, Vec3{0, 0, -1});  // side
  Matrix3_SetColumn(&turned, 2, Vec3{1, 0, 0});   // forward
  a->GameEntityBody::SetTransform(Vec3{10, 1, 20}, turned);
  const Vec3 reference{3, 4, 5};
  struct Row { uint32_t spawnFlags; bool withReference; Vec3 expected; } rows[] = {
      {0, true, {3, 4, 5}},                 // the base answers the proposed point
      {0, false, {10, 1, 20}},              // else the body's position
      {0x2u, true, {11, 1, 21}},            // 0x1C2: position - side + forward
      {0x100u, false, {11, 1, 21}},
      {0x4u, true, {11, 1, 19}},            // 0x3C: position + side + forward
      {0x6u, true, {11, 1, 21}},            // both: the 0x1C2 shift
      {0x1u, true, {3, 4, 5}},              // other start work shifts nothing
  };
  for (const Row& r : rows) {
    a->spawnFlags = r.spawnFlags;
    Vec3 out{0, 0, 0};
    GameEntityBody* body = a;
    EXPECT_EQ(body->GetAimPoint(&out, r.withReference ? &reference : nullptr, 0), &out);
    EXPECT_EQ(out.x, r.expected.x) << r.spawnFlags;
    EXPECT_EQ(out.y, r.expected.y) << r.spawnFlags;
    EXPECT_EQ(out.z, r.expected.z) << r.spawnFlags;
  }
  a->spawnFlags = 0;
}
