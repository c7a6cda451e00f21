// What the game asks of the network player records in registry order; the game
// entities library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesNetPlayers {
 public:
  virtual ~GameEntitiesNetPlayers() = default;
  // ---- network player records (keyed by network player id) in registry
  // order. The walk raises the registry's iteration count; when End brings
  // it back to 0 the registry purges its removed entries.
  virtual void NetPlayerRecords_BeginIteration() {}
  virtual void NetPlayerRecords_EndIteration() {}
  virtual uint32_t NetPlayerRecords_Count() { return 0; }
  virtual bool NetPlayerRecords_At(uint32_t /*index*/, NetPlayerRecordView* /*out*/) { return false; }
};

GameEntitiesNetPlayers* GameEntitiesNetPlayers_Get();
void GameEntitiesNetPlayers_Install(GameEntitiesNetPlayers* service);
