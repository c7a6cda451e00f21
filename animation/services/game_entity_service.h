// What animation and game flow need of the game entity classes (vehicle
// seats, player-info records, keyed objects, timed physics objects). The
// null default has none of them.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class GameEntityService {
 public:
  virtual ~GameEntityService() = default;
};

GameEntityService* GameEntityService_Get();
void GameEntityService_Install(GameEntityService* service);
