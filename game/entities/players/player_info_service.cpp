// The game entity service's answers about players, from the PLAYERINFO
// entities and records.
#include "entity/core/entity_set.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/character/character.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "network/base/net_game.h"

namespace {

// The live entity whose actor is the character (null when none).
PlayerInfoEntity* EntityOfCharacter(uint32_t characterId) {
  if (characterId == kPlayerIdNone) return nullptr;
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i)
    if (list[i]->playerId == characterId) return list[i];
  return nullptr;
}

}  // namespace

PlayerInfoEntity* GameEntitiesService::PlayerInfoRegistry_Find(uint32_t id) { return PlayerInfoEntity_Find(id, true); }

uint32_t GameEntitiesService::LocalPlayerEntityId() {
  const uint32_t id = NetGame_LocalPlayerId();
  return PlayerInfoEntity_Find(id, true) || PlayerInfo_FindById(id) ? id : 999u;
}

bool GameEntitiesService::PlayerInfo_TeamIndex(uint32_t playerInfoId, uint32_t* team) {
  PlayerRecord* r = PlayerRecordTable_Find(playerInfoId);
  if (!r) return false;
  *team = r->team;
  return true;
}

bool GameEntitiesService::PlayerInfo_RoleOfCharacter(uint32_t characterId, uint32_t* role) {
  PlayerInfoEntity* e = EntityOfCharacter(characterId);
  if (!e || !e->record) return false;
  *role = e->record->role;
  return true;
}

bool GameEntitiesService::PlayerInfo_HandleMessage(uint32_t playerInfoId, NetMessage* message) {
  PlayerInfo* info = PlayerInfo_FindById(playerInfoId);
  return info && ::PlayerInfo_HandleMessage(info, message);
}

// The game flow's creation of a joining player (it kicks on failure itself):
// the entity of the record's id, its saved state read back into it.
PlayerInfoEntity* GameEntitiesService::PlayerInfo_CreateFromRecord(const PlayerInfoRecord& record) {
  PlayerInfoEntity* e = PlayerInfoEntity_Construct(record.id);
  if (e && record.savedState && record.savedSize) {
    MemReadStream saved(record.savedState, record.savedSize);
    PlayerInfoEntity_Load(e, &saved);
  }
  return e;
}

// The value word the game flow gives a new player; the index is the
// multiplayer rules' and not kept here.
void GameEntitiesService::PlayerInfo_SetValueAndIndex(PlayerInfoEntity* entity, uint32_t value, uint32_t /*index*/) {
  if (entity) entity->value = value;
}
