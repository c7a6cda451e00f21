// The game entity service's answers about players, from the PLAYERINFO
// entities and records.
#include <memory>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/player/controller/player_controller.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "network/base/net_game.h"

namespace {

constexpr uint32_t kMaxPlayers = 64;

// The live PLAYERINFO entity at a place of the registry walk (null past the end).
PlayerInfoEntity* EntityAt(uint32_t index) {
  PlayerInfoEntity* list[kMaxPlayers];
  const uint32_t n = PlayerInfoEntities_List(list, kMaxPlayers);
  return index < n ? list[index] : nullptr;
}

// The walk over the network player records that the game flow holds open
// between Begin and End (nested walks share it): while it is open the
// record set defers its removals.
struct RecordWalk {
  uint32_t depth = 0;
  std::unique_ptr<EntitySetListWalk> walk;
};
RecordWalk& OpenRecordWalk() {
  static RecordWalk w;
  return w;
}

// The network player record at a place of the registry walk.
PlayerInfo* RecordAt(uint32_t index) {
  uint32_t i = 0;
  EntitySetListWalk walk(PlayerInfo_RecordSet(), true);
  while (void* member = walk.Next()) {
    if (i++ == index)
      return static_cast<PlayerInfo*>(static_cast<PlayerRecordBase*>(static_cast<RuntimeObject*>(member)));
  }
  return nullptr;
}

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
// the entity of the record's id, its saved state read back into it. A saved
// state that does not read (cut short, a newer version) may have been taken
// in part: the player starts afresh with a new entity instead.
PlayerInfoEntity* GameEntitiesService::PlayerInfo_CreateFromRecord(const PlayerInfoRecord& record) {
  PlayerInfoEntity* e = PlayerInfoEntity_Construct(record.id);
  if (e && record.savedState && record.savedSize) {
    MemReadStream saved(record.savedState, record.savedSize);
    if (!PlayerInfoEntity_Load(e, &saved)) {
      Console_PrintfNarrow("PLAYERINFO %u: the saved state of %u bytes does not read; the player starts afresh",
                           record.id, record.savedSize);
      delete e;
      e = PlayerInfoEntity_Construct(record.id);
    }
  }
  return e;
}

// The value word the game flow gives a new player; the index is the
// multiplayer rules' and not kept here.
void GameEntitiesService::PlayerInfo_SetValueAndIndex(PlayerInfoEntity* entity, uint32_t value, uint32_t /*index*/) {
  if (entity) entity->value = value;
}

// ---- the player-info records as the checkpoint, cameras and ghosts read them

uint32_t GameEntitiesService::PlayerInfo_Count() {
  PlayerInfoEntity* list[kMaxPlayers];
  return PlayerInfoEntities_List(list, kMaxPlayers);
}

// The entity, its actor (the Character), the actor's in-world body and,
// for the local player's body, the player controller's mode flags. No move
// of this game forbids saving, so the body's save test passes.
bool GameEntitiesService::PlayerInfo_Get(uint32_t index, PlayerInfoView* out) {
  PlayerInfoEntity* e = EntityAt(index);
  if (!e || !out) return false;
  *out = PlayerInfoView{};
  out->entityId = e->guid;
  out->characterId = e->playerId;
  out->value = e->value;
  out->team = e->record ? e->record->team : kPlayerTeamNone;
  Character* c = e->playerId != kPlayerIdNone ? CharacterRegistry_Find(e->playerId) : nullptr;
  if (!c) return true;
  out->characterExists = 1;
  out->health = c->GetHealth();
  out->characterState = int32_t(c->postureState);
  out->spawnedA = c->ownState;
  out->spawnedB = c->inheritedState;
  const Vec3 p = c->GetWorldPosition();
  out->position[0] = p.x;
  out->position[1] = p.y;
  out->position[2] = p.z;
  out->facing[0] = c->facing.x;
  out->facing[1] = c->facing.y;
  out->facing[2] = c->facing.z;
  if (Actor* body = Character_FindBody(c)) {
    out->bodyExists = 1;
    out->bodyFlags = body->flags;
    if (PlayerController* pc = Actor_GetControllerIfPlayer(body->guid)) {
      out->hasController = 1;
      out->controllerFlags = pc->flags;
    }
  }
  return true;
}

bool GameEntitiesService::PlayerInfo_FindByEntityOrBody(uint32_t guid, uint32_t* entityId, uint32_t* bodyId) {
  if (guid == kPlayerIdNone) return false;
  PlayerInfoEntity* list[kMaxPlayers];
  const uint32_t n = PlayerInfoEntities_List(list, kMaxPlayers);
  for (uint32_t i = 0; i < n; ++i) {
    if (list[i]->guid != guid && list[i]->playerId != guid) continue;
    if (entityId) *entityId = list[i]->guid;
    if (bodyId) *bodyId = list[i]->playerId;
    return true;
  }
  return false;
}

void GameEntitiesService::PlayerInfo_SetControlled(uint32_t playerInfoId, uint32_t actorId) {
  if (PlayerInfoEntity* e = PlayerInfoEntity_Find(playerInfoId, true)) PlayerInfoEntity_SetActor(e, actorId);
}

// The damage filter's time of an attacking player: the actor-change time of
// the attacker's live PLAYERINFO entity (0 until the entity was given an
// actor).
bool GameEntitiesService::LivePlayerRecordTime(uint32_t characterId, float* time) {
  Character* c = characterId != kPlayerIdNone ? CharacterRegistry_Find(characterId) : nullptr;
  PlayerInfoEntity* e = c ? PlayerInfoEntity_Find(c->playerInfoId, true) : nullptr;
  if (!e || !time) return false;
  *time = e->actorChangeTime;
  return true;
}

bool GameEntitiesService::LocalPlayerCheckpointExists(uint8_t* exists) {
  PlayerInfo* info = PlayerInfo_FindById(NetGame_LocalPlayerId());
  if (!info || !exists) return false;
  *exists = info->checkpointExists;
  return true;
}

void GameEntitiesService::NetPlayerRecords_BeginIteration() {
  RecordWalk& w = OpenRecordWalk();
  if (w.depth++ == 0) w.walk = std::make_unique<EntitySetListWalk>(PlayerInfo_RecordSet(), true);
}

void GameEntitiesService::NetPlayerRecords_EndIteration() {
  RecordWalk& w = OpenRecordWalk();
  if (w.depth == 0) return;
  if (--w.depth == 0) w.walk.reset();
}

uint32_t GameEntitiesService::NetPlayerRecords_Count() {
  uint32_t n = 0;
  EntitySetListWalk walk(PlayerInfo_RecordSet(), true);
  while (walk.Next()) ++n;
  return n;
}

bool GameEntitiesService::NetPlayerRecords_At(uint32_t index, NetPlayerRecordView* out) {
  PlayerInfo* info = RecordAt(index);
  if (!info || !out) return false;
  *out = NetPlayerRecordView{};
  out->entityId = info->guid;
  out->paused = info->paused;
  out->secondFlag = info->flag2;
  out->wantsPausePage = info->wantsPausePage;
  out->checkpointExists = info->checkpointExists;
  out->pauseLevelId = info->pauseLevelId;
  return true;
}

// The records keep no saved state of their own: the restart's level name is
// all they take.
void GameEntitiesService::PlayerInfo_StampRestart(const char16_t* levelFile) {
  PlayerRecordTable_StampLevel(levelFile);
}
