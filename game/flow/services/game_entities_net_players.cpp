// The null default of the seam and the installed pointer.
#include "game/flow/services/game_entities_net_players.h"

namespace {
GameEntitiesNetPlayers g_defaultGameEntitiesNetPlayers;
GameEntitiesNetPlayers* g_installedGameEntitiesNetPlayers = &g_defaultGameEntitiesNetPlayers;
}  // namespace

GameEntitiesNetPlayers* GameEntitiesNetPlayers_Get() { return g_installedGameEntitiesNetPlayers; }
void GameEntitiesNetPlayers_Install(GameEntitiesNetPlayers* service) {
  g_installedGameEntitiesNetPlayers = service ? service : &g_defaultGameEntitiesNetPlayers;
}
