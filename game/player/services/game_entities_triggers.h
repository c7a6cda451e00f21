// What the game asks of the interaction and search triggers a player body runs;
// the game entities library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesTriggers {
 public:
  virtual ~GameEntitiesTriggers() = default;
  // ---- trigger entities: the first INTERACTION_TRIGGER (class 32800
  // skipped) whose player test passes, activated when `interact`; the
  // SEARCH_TRIGGER walk until one reports a hit. True when one was handled.
  virtual bool InteractionTriggers_Update(Actor* /*body*/, bool /*interact*/) { return false; }
  virtual bool SearchTriggers_Update(Actor* /*body*/, bool /*search*/) { return false; }
};

GameEntitiesTriggers* GameEntitiesTriggers_Get();
void GameEntitiesTriggers_Install(GameEntitiesTriggers* service);
