// What the game asks of the PLAYERINFO entities and their records; the game
// entities library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"
#include "foundation/ids/entity_ids.h"

class GameEntitiesPlayerInfo {
 public:
  virtual ~GameEntitiesPlayerInfo() = default;
  // The attacker's live player record (CharacterRegistry_Find, then
  // PlayerInfoRegistry_Find with liveOnly): false when either is missing;
  // else its time value.
  virtual bool LivePlayerRecordTime(uint32_t /*characterId*/, float* /*time*/) { return false; }
  // Player-info records: the number of slots, and slot i (false when empty).
  virtual uint32_t PlayerInfo_Count() { return 0; }
  // The first player-info record whose entity id or controlled-body id is
  // the GUID, walked under the registry's iteration guard (entries flagged
  // removed and entities pending destruction skipped): its two ids; false
  // when none matches.
  virtual bool PlayerInfo_FindByEntityOrBody(uint32_t /*guid*/, uint32_t* /*entityId*/, uint32_t* /*bodyId*/) {
    return false;
  }
  virtual bool PlayerInfo_Get(uint32_t /*index*/, PlayerInfoView* /*out*/) { return false; }
  // The co-operative partner's entity id (0 when none). The local player's
  // own id is the local player manager's (GamePlayerLocal).
  virtual uint32_t Game_GetPartnerPlayerId() { return 0; }
  // The checkpoint-exists byte of the local player's network player record
  // (PlayerInfo_FindById of the local player); false without a record.
  virtual bool LocalPlayerCheckpointExists(uint8_t* /*exists*/) { return false; }
  // ---- PLAYERINFO entities: the live one of an id, one made from a saved
  // record (null when it cannot be made), and its value and index.
  virtual PlayerInfoEntity* PlayerInfoRegistry_Find(uint32_t /*id*/) { return nullptr; }
  virtual PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& /*record*/) { return nullptr; }
  virtual void PlayerInfo_SetValueAndIndex(PlayerInfoEntity* /*entity*/, uint32_t /*value*/, uint32_t /*index*/) {}
  // The local player manager has bound its character: the player's
  // PLAYERINFO entity (when it exists) controls it from now on.
  virtual void PlayerInfo_SetControlled(uint32_t /*playerInfoId*/, uint32_t /*actorId*/) {}
  // A restart on the host: every live player-info record takes the level's
  // file name (at most 64 characters) and frees its saved state buffer.
  virtual void PlayerInfo_StampRestart(const char16_t* /*levelFile*/) {}
  // The message handler of a player-info record (false without it).
  virtual bool PlayerInfo_HandleMessage(uint32_t /*playerInfoId*/, NetMessage* /*message*/) { return false; }
};

GameEntitiesPlayerInfo* GameEntitiesPlayerInfo_Get();
void GameEntitiesPlayerInfo_Install(GameEntitiesPlayerInfo* service);
