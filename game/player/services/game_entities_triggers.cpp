// The null default of the seam and the installed pointer.
#include "game/player/services/game_entities_triggers.h"

namespace {
GameEntitiesTriggers g_defaultGameEntitiesTriggers;
GameEntitiesTriggers* g_installedGameEntitiesTriggers = &g_defaultGameEntitiesTriggers;
}  // namespace

GameEntitiesTriggers* GameEntitiesTriggers_Get() { return g_installedGameEntitiesTriggers; }
void GameEntitiesTriggers_Install(GameEntitiesTriggers* service) {
  g_installedGameEntitiesTriggers = service ? service : &g_defaultGameEntitiesTriggers;
}
