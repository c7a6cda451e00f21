// What the game asks of the VIEWPOINT entities; the game entities library
// answers it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesViewpoints {
 public:
  virtual ~GameEntitiesViewpoints() = default;
  // ---- the VIEWPOINT registry in table order: its size and entry i (false
  // for a removed entry or while the registry is locked).
  virtual uint32_t Viewpoint_Count() { return 0; }
  virtual bool Viewpoint_Get(uint32_t /*index*/, ViewpointView* /*out*/) { return false; }
};

GameEntitiesViewpoints* GameEntitiesViewpoints_Get();
void GameEntitiesViewpoints_Install(GameEntitiesViewpoints* service);
