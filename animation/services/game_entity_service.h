// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class ModelInstance;

class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
  // The model of the live object of this GUID (ObjectTable_FindById with
  // dead objects skipped); null when there is none.
  virtual ModelInstance* ObjectTable_FindModelById(uint32_t /*guid*/) { return nullptr; }
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
