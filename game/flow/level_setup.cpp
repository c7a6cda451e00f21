/*
 * Turns a loaded level into a running one and takes it down again. Level_Setup does the full work
 * once and sets a mark; while that mark stands, further calls only restore the player and restart
 * entities and sound. The full set-up adds a table of steps to the engine's update and render
 * lists, and Level_Teardown removes them by id before it clears the mark. Single-player
 * matchmaking has a mark of its own, cleared by the teardown or by whoever takes it first. The
 * game hooks forward engine callbacks to the services that handle them.
 */
#include "game/flow/level_setup.h"

#include "animation/services/camera_service.h"
#include "animation/services/engine_entity_service.h"
#include "animation/services/game_characters_hit_reactions.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "animation/services/game_entities_contacts.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "game/flow/services/game_weapons_module.h"
#include "app/console.h"
#include "entity/manager/entity_manager.h"
#include "foundation/events/event_registry.h"
#include "foundation/tasks/stage_list.h"
#include "game/flow/checkpoint.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_characters_level_steps.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_match.h"
#include "game/flow/services/game_multiplayer_player_managers.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "network/base/net_game.h"
#include "physics/characters/box_shapes.h"
#include "resources/materials/material_table.h"
#include "resources/resource_context.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_world.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_module.h"
#include "resources/services/render_effects_teleports.h"

namespace {

constexpr uint32_t kSetupLevelEvent = 0x0D71BB5E;
constexpr uint32_t kSetupLevelContext = 0xB96B3E97;
constexpr uint32_t kSetupNoPlayer = kEntityGuidNone;
// The network player id of the host's first player.
constexpr uint32_t kSetupFirstPlayerId = 1000;

// Two independent marks. The first chooses between full set-up and restart and tells the teardown
// whether steps are registered; the second tells whether matchmaking was already dealt with for
// this level.
struct LevelSetupState {
  uint8_t levelIsSetUp = 0;
  uint8_t singlePlayerMatchmakingStarted = 0;
};

LevelSetupState g_levelSetup;

// ---- the level's steps

// The managers' pre-update runs the players' controllers.
void SetupStepControllers() { GameMultiplayerPlayerManagers_Get()->PlayerManagers_PreUpdate(); }
void SetupStepManagers() {
  GameMultiplayerPlayerManagers_Get()->PlayerManagers_Update();
  GameCharactersLevelSteps_Get()->Characters_SampleLight();
}
void SetupStepMaterialOverride() { Materials_ClearOverride(); }
// Does its work only in adversarial multiplayer; in the other game types the step stays in the
// list but returns without effect.
void SetupStepHitReactions() {
  if (!GameType_IsSinglePlayer() && GameType_IsAdversarial())
    GameCharactersHitReactions_Get()->Characters_UpdateHitReactionBudget(0);
}
void SetupStepManagersLate() {
  GameMultiplayerPlayerManagers_Get()->PlayerManagers_LateUpdate();
  GamePlayerControllers_Get()->PlayerControllers_LateUpdate();
}
void SetupStepManagersSecond() { GameMultiplayerPlayerManagers_Get()->PlayerManagers_SecondUpdate(); }
void SetupStepWeapons() { GameWeaponsModule_Get()->Weapons_Step(); }
void SetupStepRules() { GameMultiplayerPlayerManagers_Get()->RulesStep(); }
void SetupStepRulesLate() { GameMultiplayerPlayerManagers_Get()->RulesLateStep(); }
void SetupStepAchievements() { GameMultiplayerStats_Get()->Achievements_Step(); }
void SetupStepDraw() { GameMultiplayerPlayerManagers_Get()->PlayerManagers_Draw(); }
void SetupStepBulletCam() { CameraService_Get()->BulletCam_DrawStep(); }
void SetupStepSpawnDrawA() { GameMultiplayerPlayerManagers_Get()->SpawnManager_Draw(0); }
void SetupStepSpawnDrawB() { GameMultiplayerPlayerManagers_Get()->SpawnManager_Draw(1); }
void SetupStepSpawnDrawC() { GameMultiplayerPlayerManagers_Get()->SpawnManager_Draw(2); }

enum LevelStepPlace : uint8_t { kStepBefore, kStepAfter, kStepAtEnd };

// One step of the level. The id is the key for inserting, finding and removing it, so it must be
// unique within its list.
struct LevelStepEntry {
  uint32_t id;
  uint8_t render;  // 0 the update list, 1 the render list
  LevelStepPlace place;
  // The id of the step this one is placed next to, in the same list; not read for kStepAtEnd,
  // where the table holds 0.
  uint32_t anchor;
  void (*fn)();
};

// Rows are inserted from top to bottom, so a row whose anchor is another row must come below it:
// 0xB42A5E06 needs 0xA5A30618 in place first, and 0x61207C17 needs 0x08BBEF9F. Anchors that are
// not rows here must already be in the engine's list when the level is set up.
const LevelStepEntry kLevelSteps[] = {
    {0x39674971, 0, kStepBefore, 0xD607E1BF, &SetupStepControllers},
    {0x36F27FC2, 0, kStepBefore, 0xC4FF27A6, &SetupStepManagers},
    {0x105CBE14, 0, kStepBefore, 0xC4FF27A6, &SetupStepMaterialOverride},
    {0xCBFD7AB0, 0, kStepBefore, 0xC4FF27A6, &DelayedMessages_Update},
    {0x7904601C, 0, kStepBefore, 0xC4FF27A6, &SetupStepHitReactions},
    {0xA5A30618, 0, kStepBefore, 0x607292AA, &SetupStepManagersLate},
    {0xB42A5E06, 0, kStepAfter, 0xA5A30618, &SetupStepManagersSecond},
    {0xC243E4F4, 0, kStepAfter, 0xFFC57530, &SetupStepWeapons},
    {0x34C32C44, 0, kStepAtEnd, 0, &ProfileOp_Update},
    {0x734237F8, 0, kStepAtEnd, 0, &SetupStepRules},
    {0x2D5EEC0E, 0, kStepAfter, 0xC4FF27A6, &SetupStepRulesLate},
    {0x461F25CE, 0, kStepAtEnd, 0, &TimeScale_Update},
    {0x1E22C129, 0, kStepAtEnd, 0, &SetupStepAchievements},
    {0xC9AFECAB, 1, kStepAfter, 0xBF4A3073, &SetupStepDraw},
    {0x3BB40BB4, 1, kStepBefore, 0x6C4D25CE, &SetupStepBulletCam},
    {0x08BBEF9F, 1, kStepAfter, 0x4E73D872, &SetupStepSpawnDrawA},
    {0x61207C17, 1, kStepAfter, 0x08BBEF9F, &SetupStepSpawnDrawB},
    {0xEE7F9A5E, 1, kStepAfter, 0x4E73D872, &SetupStepSpawnDrawC},
    {0x2EEC8F29, 1, kStepBefore, 0x081DF5E8, &SlicedAnimation_Step},
};
constexpr uint32_t kLevelStepCount = sizeof(kLevelSteps) / sizeof(kLevelSteps[0]);

// Adding and removing both choose the list through this function, so a step is removed from the
// same list it was put into.
StageList* SetupStepList(const LevelStepEntry& e) {
  return Engine_StageList(e.render ? kStageListFirst : kStageListUpdate);
}

// Runs at the start of every set-up but acts at most once until its mark is cleared. It touches
// the service only for a single-player host without a network game: state 0 starts matchmaking,
// state 2 asks for a restart, and other states are left alone.
void SetupSinglePlayerMatchmaking() {
  LevelSetupState& s = g_levelSetup;
  if (!GameType_IsSinglePlayer() || s.singlePlayerMatchmakingStarted) return;
  NetService* net = NetService_Get();
  if (net->Matchmaking_Exists() && GameFlow_Vars().host && !GameFlow_Vars().networked) {
    const int32_t state = net->Matchmaking_State();
    if (state == 0) {
      net->Matchmaking_Start();
    } else if (state == 2) {
      net->Matchmaking_SetRestart();
    }
  }
  // Set even when neither call was made, so a restart of the level does not look at the
  // matchmaking state again.
  s.singlePlayerMatchmakingStarted = 1;
}

// Hands every entity its blueprint data and starts every entity, in the
// entity manager's order, then warms the box shape cache.
void SetupStartEntities() {
  // The restart path in Level_Setup makes the next three calls itself, because there the blueprint
  // data is applied only on a restart from the level's start.
  Entities_ApplyBlueprints();
  Entities_InitialiseState();
  RuntimeObjects_Start();
  BoxShapeCache_Prewarm();
}

}  // namespace

// Adds or removes the whole table. A step that cannot be placed is reported and the loop goes on,
// so one missing anchor does not keep unrelated steps out.
void Level_RegisterSteps(bool add) {
  for (uint32_t i = 0; i < kLevelStepCount; ++i) {
    const LevelStepEntry& e = kLevelSteps[i];
    StageList* list = SetupStepList(e);
    // Removal needs only the id, so the table order and the anchors play no part here.
    if (!add) {
      StageList_Remove(list, e.id);
      continue;
    }
    const FunctionFunctor fn(e.fn);
    bool inserted = false;
    switch (e.place) {
      case kStepBefore: inserted = StageList_InsertBefore(list, e.anchor, e.id, fn); break;
      case kStepAfter: inserted = StageList_InsertAfter(list, e.anchor, e.id, fn); break;
      case kStepAtEnd: inserted = StageList_Append(list, e.id, fn); break;
    }
    // A refused insertion is reported only if the id is not in the list either; a step that is
    // already there counts as placed.
    if (!inserted && StageList_Find(list, e.id) == StageList_End(list))
      Console_PrintfNarrow("Game flow: level step %08X could not be placed", e.id);
  }
}

// Call it once the level's entities are loaded. The same function serves the first start and each
// restart, and the mark decides which path runs.
void Level_Setup() {
  LevelSetupState& s = g_levelSetup;
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  SetupSinglePlayerMatchmaking();
  // The hooks, the steps and the local player manager from the first set-up are still in place on
  // a restart, so only the player's info, the entities and the sound world are done again.
  if (s.levelIsSetUp) {
    // The level's start state is the level as loaded: restored from it,
    // every entity takes its blueprint data again, as on the first start.
    if (v.restartFromStart) Entities_ApplyBlueprints();
    // The host's own player keeps its PLAYERINFO entity: the level's start
    // state was taken before the first set-up made it.
    if (v.localPlayerCount != 0 && NetGame_IsHost()) {
      const uint32_t local = NetGame_LocalPlayerId();
      // Ids below 1000 are replaced by the first player's id: 0 becomes 1000, while 1003 stays
      // 1003. The first set-up uses the same rule, so a restart looks for the same player.
      PlayerInfo_RestoreOrCreate(local >= kSetupFirstPlayerId ? local : kSetupFirstPlayerId, 0, 0);
    }
    // Follows the optional blueprint step above, so that entities initialise from the data just
    // applied when there is any.
    Entities_InitialiseState();
    RuntimeObjects_Start();
    AudioWorld_Get()->SoundWorld_Reset();
  } else {
    GameMultiplayerPlayerManagers* mp = GameMultiplayerPlayerManagers_Get();
    GameWeaponsModule* weapons = GameWeaponsModule_Get();
    // Made only when this machine has a local player; the lookup of the local player's entity
    // further down depends on this manager and falls back to kSetupNoPlayer without it.
    if (v.localPlayerCount != 0) mp->CreateLocalPlayerManager();
    // The host's own player joins the game: its PLAYERINFO entity (the
    // level's, else one restored from the player's stored record or made
    // anew; a failure kicks the player). Without a network session giving
    // ids, this machine's player is the host's first player.
    if (v.localPlayerCount != 0 && NetGame_IsHost()) {
      const uint32_t local = NetGame_LocalPlayerId();
      PlayerInfo_RestoreOrCreate(local >= kSetupFirstPlayerId ? local : kSetupFirstPlayerId, 0, 0);
    }
    GamePlayerManager_Get()->SetRespawnBlocked(false);
    // The event is optional: it is fired only when something has registered it.
    if (EventRegistry_IsRegistered(kSetupLevelEvent)) EventRegistry_Fire(kSetupLevelEvent);
    v.gameUnpausedTime = 999.0f;
    mp->InstallSpawnHook();
    GameMultiplayerStats_Get()->ResetStatsRecords();
    weapons->ScopeGlints_Reset();
    // The hooks go in before the entities are started below, so callbacks raised during that start
    // already reach the game.
    EngineEntityService_Get()->ObjectiveHooks_Install(&Game_Hook_ObjectivePosition, &Game_Hook_ObjectiveNoticeA,
                                                      &Game_Hook_ObjectiveNoticeB);
    RenderEffectsModule_Get()->SetCharacterEventHook(&Game_Hook_CharacterEvent);
    GameEntitiesGhosts_Get()->GhostMaterialHook_Install(true);
    AudioWorld_Get()->SetSubtitleHook(&Subtitle_Post);
    GuiService_Get()->MovieFrameHook_Install(true);
    SceneService_Get()->XRay_Init();
    SetupStartEntities();
    GameCharactersLevelSteps_Get()->FootprintTable_Build();
    AudioWorld_Get()->SoundWorld_Reset();
    weapons->Firearms_Reset();
    // Read after the entities have started, then handed to both the weapons and the teleport fade
    // so that they agree on the local player.
    const uint32_t localPlayer = GamePlayerManager_Get()->LocalPlayerManagerExists()
                                     ? GamePlayerLocal_Get()->LocalPlayerEntityId()
                                     : kSetupNoPlayer;
    weapons->SetLocalPlayerId(localPlayer);
    // The player the teleport fade moves on this machine.
    RenderEffectsTeleports_Get()->TeleportFade_SetSlotEntity(0, localPlayer);
    RenderEffectsModule_Get()->SetEnabled(true);
    HudLevelState_Get()->RefreshIcons();
    if (!GameType_IsSinglePlayer()) net->WorldState_StartReplication();
    RenderEffectsModule_Get()->Templates_Init();
    // Done only on this path, so a restart does not insert the steps a second time.
    Level_RegisterSteps(true);
    v.deferredCheckpointRestart = 0;
    // A freshly loaded level begins with no checkpoint and no save waiting. The restart path
    // leaves these values alone.
    Checkpoint_Vars().saveRequested = 0;
    s.levelIsSetUp = 1;
    Checkpoint_Vars().exists = false;
  }
  // Both paths end here: the start state, the send timer and the level's times are renewed on a
  // restart as well.
  GamePlayerManager_Get()->SetPlayerStartState(1);
  net->ArmSendTimer();
  v.endTime = 0.0f;
  v.gameStartTime = 0.0f;
}

// Undoes the set-up and clears what the level left in the services. It can also run for a level
// that was never set up, since the step removal checks the mark.
void Level_Teardown() {
  LevelSetupState& s = g_levelSetup;
  GameFlowVars& v = GameFlow_Vars();
  NetService* net = NetService_Get();
  GameMultiplayerPlayerManagers* mp = GameMultiplayerPlayerManagers_Get();
  GameWeaponsModule* weapons = GameWeaponsModule_Get();
  CameraService* camera = CameraService_Get();
  DelayedMessages_Clear();
  GameMultiplayerStats_Get()->ResetStatsRecords();
  weapons->Firearms_ClearObjects();
  weapons->ScopeGlints_Reset();
  camera->CameraShake_StopAll();
  camera->CameraShake_StopAll();
  mp->DestroyLocalPlayerManager();
  GameCharactersLevelSteps_Get()->Moves_ReleaseVariantPickers();
  GameCharactersLevelSteps_Get()->CharacterTree_Release();
  Level_ResetLoadState();
  ResourceContext_Release(kSetupLevelContext);
  PlayerInfoStore_Clear();
  HudLevelState_Get()->ClearLevelByte();
  if (!GameType_IsSinglePlayer()) {
    if (GameType_IsAdversarial()) GameMultiplayerMatch_Get()->MP_EndOfLevel();
    // The lobby's game is ended only when all four conditions hold: an active lobby, state 15, a
    // live link and at least one player. The two calls after it are made in any multiplayer game.
    if (net->LobbyActive() && net->LobbyState() == 15 && net->NetLinkConnected() && net->LobbyPlayerCount() > 0)
      net->Lobby_EndGame();
    net->Lobby_SetLevelDone();
    // Continuing needs both the wish to go on to the next level and the lobby naming this machine
    // as host; either one missing passes false.
    net->Lobby_SetContinue(v.continueToNextLevel && net->LobbySaysHost());
  } else if (s.singlePlayerMatchmakingStarted) {
    net->Matchmaking_Advance();
    s.singlePlayerMatchmakingStarted = 0;
  }
  GameMultiplayerSocial_Get()->ResetChat();
  FrontEndService_Get()->MpLevelReset(0);
  HudLevelState_Get()->ClearPendingMarker();
  SceneService_Get()->XRay_Release();
  HudLevelState_Get()->ClearInGamePageTables();
  HudLevelState_Get()->InGameScreen_Reset();
  v.gameOver[0] = v.gameOver[1] = v.gameOver[2] = 0;
  mp->ResetSpawnTable();
  RenderEffectsModule_Get()->ResetEffects();
  // Must come before the mark is cleared at the end, since the mark is what shows that the steps
  // are in the lists.
  if (s.levelIsSetUp) Level_RegisterSteps(false);
  GameEntitiesGhosts_Get()->GhostMaterialHook_Install(false);
  SceneService_Get()->ScreenFade_Start(0, 0.0f, 0, 0, false);
  Checkpoint_AtTeardown();
  BoxShapeCache_Clear();
  s.levelIsSetUp = 0;
}

// Reads and clears the mark in one go, so only the first caller gets true; a later call or the
// teardown finds it clear until the next set-up.
bool Level_TakeSinglePlayerMatchmaking() {
  const bool started = g_levelSetup.singlePlayerMatchmakingStarted != 0;
  g_levelSetup.singlePlayerMatchmakingStarted = 0;
  return started;
}

bool Level_IsSetUp() { return g_levelSetup.levelIsSetUp != 0; }
uint32_t Level_StepCount() { return kLevelStepCount; }
// An index past the table gives 0, which no row uses as its id.
uint32_t Level_StepId(uint32_t index) { return index < kLevelStepCount ? kLevelSteps[index].id : 0; }

// False means there is no position to use. A null pointer or a missing local player manager is
// caught before the player is asked for, and `position` is then left untouched.
bool Game_Hook_ObjectivePosition(Vec3* position) {
  if (!position || !GamePlayerManager_Get()->LocalPlayerManagerExists()) return false;
  return GamePlayerLocal_Get()->LocalPlayer_BodyPosition(position);
}

// Reports true whatever the entity does with the event, so the result says nothing about whether
// the entity exists or reacted.
bool Game_Hook_CharacterEvent(uint32_t entityId, uint32_t a, uint32_t b, float f) {
  GameEntitiesContacts_Get()->Entity_CharacterEvent(entityId, a, b, f);
  return true;
}

void Game_Hook_ObjectiveNoticeA(uint32_t a, uint32_t b) { HudNotices_Get()->ObjectiveNoticeA(a, b); }
void Game_Hook_ObjectiveNoticeB(uint32_t a, uint32_t b) { HudNotices_Get()->ObjectiveNoticeB(a, b); }

// Clears the two marks only. Steps already in the engine's lists stay there, and the next
// Level_Setup takes the full path.
void LevelSetup_Reset() { g_levelSetup = LevelSetupState{}; }
