// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Vec3;
struct PlayerInfoEntity;

// A network player record as the game flow's queries read it.
struct NetPlayerRecordView {
  uint32_t entityId = 999;
  uint8_t removed = 0;
  uint8_t paused = 0;
  uint8_t secondFlag = 0;
  uint8_t wantsPausePage = 0;
  uint8_t checkpointExists = 0;
  uint32_t pauseLevelId = 0;
};

// A saved player-info record: the player's id and the owned saved state of
// its PLAYERINFO entity (std::malloc'd; the store frees it).
struct PlayerInfoRecord {
  uint32_t id = 999;
  uint8_t* savedState = nullptr;
  uint32_t savedSize = 0;
};

class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
  // ---- network player records (keyed by network player id) in registry
  // order. The walk raises the registry's iteration count; when End brings
  // it back to 0 the registry purges its removed entries.
  virtual void NetPlayerRecords_BeginIteration() {}
  virtual void NetPlayerRecords_EndIteration() {}
  virtual uint32_t NetPlayerRecords_Count() { return 0; }
  virtual bool NetPlayerRecords_At(uint32_t /*index*/, NetPlayerRecordView* /*out*/) { return false; }
  // ---- PLAYERINFO entities: the live one of an id, one made from a saved
  // record (null when it cannot be made), and its value and index.
  virtual PlayerInfoEntity* PlayerInfoRegistry_Find(uint32_t /*id*/) { return nullptr; }
  virtual PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& /*record*/) { return nullptr; }
  virtual void PlayerInfo_SetValueAndIndex(PlayerInfoEntity* /*entity*/, uint32_t /*value*/, uint32_t /*index*/) {}
  // The effect-event hook's target: the game entity of the id, else the
  // character of the player-info record of the id, gets the event; false
  // when neither exists.
  virtual bool Entity_CharacterEvent(uint32_t /*entityId*/, uint32_t /*a*/, uint32_t /*b*/, float /*f*/) {
    return false;
  }
  // The material-constant hook (the ghost image's colour) installed or removed.
  virtual void GhostMaterialHook_Install(bool /*install*/) {}
  // A timed physics object: direction, second point, definition keys, the
  // material's physics-object value, material id, further key, then the
  // fixed arguments (0, 4, -1, 0).
  virtual void TimedPhysObject_SpawnAt(const Vec3& /*direction*/, const Vec3& /*point*/, uint32_t /*definitionKeys*/,
                                       uint32_t /*physValue*/, uint32_t /*materialId*/, uint32_t /*furtherKey*/,
                                       int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) {}
  // The physics-object value of a material (0: none), and the game's
  // default value used in its place.
  virtual uint32_t Material_PhysObjectValue(uint32_t /*materialId*/) { return 0; }
  virtual uint32_t DefaultPhysObjectValue() { return 0; }
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
