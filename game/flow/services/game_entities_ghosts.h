// What the game asks of the player's ghost image; the game entities library
// answers it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesGhosts {
 public:
  virtual ~GameEntitiesGhosts() = default;
  // The player's ghost image entity: made with the next ghost number at the
  // origin (its id, 999 when none), then shown or hidden at a place.
  virtual uint32_t GhostImage_Spawn(uint32_t /*playerId*/) { return 999; }
  virtual void GhostImage_Show(uint32_t /*ghostId*/, bool /*visible*/, const Vec3& /*position*/,
                               const Quat& /*orientation*/) {}
  // The material-constant hook (the ghost image's colour) installed or removed.
  virtual void GhostMaterialHook_Install(bool /*install*/) {}
};

GameEntitiesGhosts* GameEntitiesGhosts_Get();
void GameEntitiesGhosts_Install(GameEntitiesGhosts* service);
