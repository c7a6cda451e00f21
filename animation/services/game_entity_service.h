// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include "foundation/math/vec.h"
#include <cstdint>

class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
  // Drops a timed physics object at position, pointing along direction.
  virtual void TimedPhysObject_SpawnAt(uint32_t /*definition*/, const Vec3& /*position*/, const Vec3& /*direction*/,
                                       uint32_t /*materialClass*/, uint32_t /*hitEntity*/, uint32_t /*sourceEntity*/,
                                       float /*answer*/) {}
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
