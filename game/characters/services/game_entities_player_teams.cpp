// The null default of the seam and the installed pointer.
#include "game/characters/services/game_entities_player_teams.h"

namespace {
GameEntitiesPlayerTeams g_defaultGameEntitiesPlayerTeams;
GameEntitiesPlayerTeams* g_installedGameEntitiesPlayerTeams = &g_defaultGameEntitiesPlayerTeams;
}  // namespace

GameEntitiesPlayerTeams* GameEntitiesPlayerTeams_Get() { return g_installedGameEntitiesPlayerTeams; }
void GameEntitiesPlayerTeams_Install(GameEntitiesPlayerTeams* service) {
  g_installedGameEntitiesPlayerTeams = service ? service : &g_defaultGameEntitiesPlayerTeams;
}
