// The null default of the seam and the installed pointer.
#include "game/characters/services/game_entities_squads.h"

namespace {
GameEntitiesSquads g_defaultGameEntitiesSquads;
GameEntitiesSquads* g_installedGameEntitiesSquads = &g_defaultGameEntitiesSquads;
}  // namespace

GameEntitiesSquads* GameEntitiesSquads_Get() { return g_installedGameEntitiesSquads; }
void GameEntitiesSquads_Install(GameEntitiesSquads* service) {
  g_installedGameEntitiesSquads = service ? service : &g_defaultGameEntitiesSquads;
}
