// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class ModelInstance;
struct PlaneEffectRecord;

class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
  // The model of the live object of this GUID (ObjectTable_FindById with
  // dead objects skipped); null when there is none.
  virtual ModelInstance* ObjectTable_FindModelById(uint32_t /*guid*/) { return nullptr; }
  // The plane test of a model's plane-effect record, and stopping the record.
  virtual bool PlaneProbe_Check(PlaneEffectRecord* /*record*/) { return false; }
  virtual void PlaneEffect_Stop(PlaneEffectRecord* /*record*/) {}
  // The attacker's live player record (CharacterRegistry_Find, then
  // PlayerInfoRegistry_Find with liveOnly): false when either is missing;
  // else its time value.
  virtual bool LivePlayerRecordTime(uint32_t /*characterId*/, float* /*time*/) { return false; }
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
