// What animation and game flow need of the player subsystem: local-player
// records, controllers and their components. The null default has none.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class PlayerService {
 public:
  virtual ~PlayerService() = default;
};

PlayerService* PlayerService_Get();
void PlayerService_Install(PlayerService* service);
