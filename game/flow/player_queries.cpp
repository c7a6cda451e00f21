/*
 * Answers questions about players and pausing by combining the game type, the flow variables and a
 * shared walk over the network player records. Each record query passes a small visitor to that
 * walk and starts from a "nothing found" value, which is also its answer when the walk is refused.
 * The second half keeps player-info records in a chained hash table that owns them from insertion
 * until the store is cleared. PlayerInfo_RestoreOrCreate ties that table to the live entities.
 */
#include "game/flow/player_queries.h"

#include <cstdlib>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_bodies.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/net_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_screens.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_match.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_fsfx_presets.h"

namespace {

constexpr uint32_t kQueriesNoPlayer = kEntityGuidNone;
constexpr uint32_t kQueriesPresetIdAttrib = 0xE0FE9758;
constexpr int32_t kQueriesKickNoPlayerInfo = 8;
constexpr uint32_t kPlayerInfoStoreBuckets = 16;

struct PlayerInfoStoreNode {
  PlayerInfoRecord* record;
  PlayerInfoStoreNode* next;
};

// Insertion puts new nodes at the head of a chain, and an id occurs at most once in the table. The
// count follows the number of nodes.
struct PlayerInfoStoreTable {
  PlayerInfoStoreNode* buckets[kPlayerInfoStoreBuckets] = {};
  uint32_t count = 0;
  bool accept999 = false;
};

PlayerInfoStoreTable g_playerInfoStore;

// The mask works as a modulo because the bucket count is a power of two: id 999 is 62 * 16 + 7 and
// lands in bucket 7.
uint32_t PlayerInfoStoreBucket(uint32_t id) { return id & (kPlayerInfoStoreBuckets - 1); }

// Walks the live network player records in registry order; the visitor
// answers false to stop. Nothing is taken while removals are deferred.
template <class Visit>
void QueriesWalkRecords(Visit visit) {
  if (GameCharactersBodies_Get()->EntitySet_DeferredRemoval()) return;
  GameEntitiesNetPlayers* entities = GameEntitiesNetPlayers_Get();
  entities->NetPlayerRecords_BeginIteration();
  const uint32_t count = entities->NetPlayerRecords_Count();
  for (uint32_t i = 0; i < count; ++i) {
    NetPlayerRecordView r;
    if (!entities->NetPlayerRecords_At(i, &r) || r.removed) continue;
    // Leaves the loop instead of the function, so that the iteration begun above is still ended.
    if (!visit(r)) break;
  }
  entities->NetPlayerRecords_EndIteration();
}

// A null set and a set without the attribute both give 0, which the callers read as "no preset".
uint32_t QueriesPresetId(const AttribSet* attribs) {
  if (!attribs) return 0;
  return uint32_t(AttribSet_GetInt(attribs, kQueriesPresetIdAttrib, 0));
}

}  // namespace

// A pending level end overrides the other tests and counts as not paused. In single player either
// the pause flag or a time scale of zero or less is enough. In a network game the time scale is
// not consulted; what counts is whether the current in-game page is open.
bool Game_IsPaused() {
  const GameFlowVars& v = GameFlow_Vars();
  if (v.levelEndPending) return false;
  if (GameType_IsSinglePlayer()) return v.pauseFlag || !(Time_GetScale() > 0.0f);
  const uint32_t page = HudScreens_Get()->InGamePage_CurrentPageId();
  return page != 0 && GuiService_Get()->GUIMenu_IsPageOpen(page);
}

void InGamePage_RequestPause() { HudScreens_Get()->InGamePage_RequestPause(); }

bool PlayerInfo_AnyPaused() {
  bool any = false;
  // The visitor stores the test's result and returns its opposite, so the walk stops at the first
  // match and a later record cannot overwrite it.
  QueriesWalkRecords([&](const NetPlayerRecordView& r) { return !(any = r.paused != 0); });
  return any;
}

bool PlayerInfo_AnyOtherPaused() {
  const uint32_t local = Game_GetLocalPlayerId();
  bool any = false;
  QueriesWalkRecords([&](const NetPlayerRecordView& r) { return !(any = r.paused != 0 && r.entityId != local); });
  return any;
}

bool PlayerInfo_AnyOtherFlagged() {
  const uint32_t local = Game_GetLocalPlayerId();
  bool any = false;
  QueriesWalkRecords([&](const NetPlayerRecordView& r) { return !(any = r.secondFlag != 0 && r.entityId != local); });
  return any;
}

bool PlayerInfo_AnyWantsPausePage() {
  bool any = false;
  QueriesWalkRecords([&](const NetPlayerRecordView& r) { return !(any = r.wantsPausePage != 0); });
  return any;
}

// The walk runs to the end, so the last non-zero value in registry order wins: 0, 5, 7, 0 gives 7.
// The result is 0 when no record carries one.
uint32_t PlayerInfo_GetPauseLevelId() {
  uint32_t id = 0;
  QueriesWalkRecords([&](const NetPlayerRecordView& r) {
    if (r.pauseLevelId != 0) id = r.pauseLevelId;
    return true;
  });
  return id;
}

// Without a local player manager this is the no-player id, so the queries about other players then
// exclude no real player's record.
uint32_t Game_GetLocalPlayerId() {
  return GamePlayerManager_Get()->LocalPlayerManagerExists() ? GamePlayerLocal_Get()->LocalPlayerEntityId()
                                                             : kQueriesNoPlayer;
}

// Takes the last record that is not the local player's, so with more than two players the answer
// depends on registry order. With no such record it is the no-player id.
uint32_t Game_GetPartnerPlayerId() {
  const uint32_t local = Game_GetLocalPlayerId();
  uint32_t partner = kQueriesNoPlayer;
  QueriesWalkRecords([&](const NetPlayerRecordView& r) {
    if (r.entityId != local) partner = r.entityId;
    return true;
  });
  return partner;
}

bool Game_IsWarmupActive() {
  if (GameType_IsSinglePlayer() || !GameType_IsAdversarial()) return false;
  // The warm-up ends as soon as the game clock reaches the start time; equal times already count
  // as over.
  return GameMultiplayerMatch_Get()->WarmupConfigured() && GameFlow_Vars().gameStartTime > GameClock_Time();
}

// The elapsed share of the shot's whole time: 1.5 elapsed and 4.5 remaining give 0.25. No local
// player, no shot times or a total of zero give 0, which also avoids a division by zero.
float BulletCam_GetProgress() {
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists()) return 0.0f;
  float elapsed = 0.0f, remaining = 0.0f;
  if (!CameraService_Get()->BulletCam_ShotTimes(&elapsed, &remaining)) return 0.0f;
  const float total = elapsed + remaining;
  return total > 0.0f ? elapsed / total : 0.0f;
}

// The result says whether the set names a preset, not whether the mix changed: it is true even
// when no mix exists.
bool FSFXPreset_DeactivateFromAttribs(const AttribSet* attribs) {
  const uint32_t id = QueriesPresetId(attribs);
  if (id == 0) return false;
  RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
  if (fx->FSFXPresetMix_Exists()) fx->FSFXPresetMix_Remove(id);
  return true;
}

bool FSFXPreset_ActivateFromAttribs(const AttribSet* attribs, float weight) {
  const uint32_t id = QueriesPresetId(attribs);
  if (id == 0) return false;
  RenderEffectsFsfxPresets* fx = RenderEffectsFsfxPresets_Get();
  if (fx->FSFXPresetMix_Exists()) fx->FSFXPresetMix_Activate(id, weight, 0.0f);
  return true;
}

PlayerInfoEntity* PlayerInfo_RestoreOrCreate(uint32_t id, uint32_t value, uint32_t index) {
  GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
  // A live entity is returned as it is; the value and index passed in are not applied to it.
  if (PlayerInfoEntity* live = entities->PlayerInfoRegistry_Find(id)) return live;
  // The refused no-player id returns here, before the kick below can be reached.
  if (id == kQueriesNoPlayer && !g_playerInfoStore.accept999) return nullptr;
  PlayerInfoRecord* record = PlayerInfoStore_Find(id);
  if (!record) {
    record = new PlayerInfoRecord();
    record->id = id;
    if (!PlayerInfoStore_Insert(record)) {
      // A refused record still belongs to this function. After a successful insert the store owns
      // it, and it must not be deleted here.
      delete record;
      record = nullptr;
    }
  }
  // If the entity cannot be made, the record stays in the store, and a later call for the same id
  // finds it again.
  PlayerInfoEntity* made = record ? entities->PlayerInfo_CreateFromRecord(*record) : nullptr;
  if (!made) {
    NetService_Get()->NetGame_KickPlayer(id, kQueriesKickNoPlayerInfo);
    return nullptr;
  }
  entities->PlayerInfo_SetValueAndIndex(made, value, index);
  return made;
}

bool PlayerInfoStore_Insert(PlayerInfoRecord* record) {
  if (!record) return false;
  PlayerInfoStoreTable& t = g_playerInfoStore;
  const uint32_t b = PlayerInfoStoreBucket(record->id);
  // The whole chain is checked before the node is added, since ids that differ by a multiple of 16
  // share a bucket.
  for (PlayerInfoStoreNode* n = t.buckets[b]; n; n = n->next)
    if (n->record && n->record->id == record->id) return false;
  t.buckets[b] = new PlayerInfoStoreNode{record, t.buckets[b]};
  ++t.count;
  return true;
}

PlayerInfoRecord* PlayerInfoStore_Find(uint32_t id) {
  PlayerInfoStoreTable& t = g_playerInfoStore;
  // Insertion does not test the flag, so a record stored under the no-player id stays hidden until
  // the flag is set.
  if (id == kQueriesNoPlayer && !t.accept999) return nullptr;
  for (PlayerInfoStoreNode* n = t.buckets[PlayerInfoStoreBucket(id)]; n; n = n->next)
    if (n->record && n->record->id == id) return n->record;
  return nullptr;
}

uint32_t PlayerInfoStore_Count() { return g_playerInfoStore.count; }
void PlayerInfoStore_SetAccept999(bool accept) { g_playerInfoStore.accept999 = accept; }

// Pointers obtained earlier from PlayerInfoStore_Find dangle after this call. The accept flag
// keeps its value.
void PlayerInfoStore_Clear() {
  PlayerInfoStoreTable& t = g_playerInfoStore;
  for (uint32_t b = 0; b < kPlayerInfoStoreBuckets; ++b) {
    PlayerInfoStoreNode* n = t.buckets[b];
    while (n) {
      // The link is read before the node holding it is deleted.
      PlayerInfoStoreNode* next = n->next;
      if (n->record) {
        // The saved state is released with free and the record with delete, so whoever fills
        // savedState must allocate it with malloc or leave it null.
        std::free(n->record->savedState);
        delete n->record;
      }
      delete n;
      n = next;
    }
    t.buckets[b] = nullptr;
  }
  t.count = 0;
}

namespace {
// Both switches are plain flags without nesting: one call with the opposite value undoes any
// number of earlier calls.
bool g_controllerResetEnabled = true;
bool g_hudOverride = false;
}  // namespace

void Game_SetControllerResetEnabled(bool on) { g_controllerResetEnabled = on; }
bool Game_IsControllerResetEnabled() { return g_controllerResetEnabled; }

void Game_SetHudOverride(bool on) { g_hudOverride = on; }
bool Game_IsHudOverride() { return g_hudOverride; }
