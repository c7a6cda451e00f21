// The null default of the seam and the installed pointer.
#include "game/flow/services/game_player_controllers.h"

namespace {
GamePlayerControllers g_defaultGamePlayerControllers;
GamePlayerControllers* g_installedGamePlayerControllers = &g_defaultGamePlayerControllers;
}  // namespace

GamePlayerControllers* GamePlayerControllers_Get() { return g_installedGamePlayerControllers; }
void GamePlayerControllers_Install(GamePlayerControllers* service) {
  g_installedGamePlayerControllers = service ? service : &g_defaultGamePlayerControllers;
}
