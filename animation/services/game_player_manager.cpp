// The null default of the seam and the installed pointer.
#include "animation/services/game_player_manager.h"

namespace {
GamePlayerManager g_defaultGamePlayerManager;
GamePlayerManager* g_installedGamePlayerManager = &g_defaultGamePlayerManager;
}  // namespace

GamePlayerManager* GamePlayerManager_Get() { return g_installedGamePlayerManager; }
void GamePlayerManager_Install(GamePlayerManager* service) {
  g_installedGamePlayerManager = service ? service : &g_defaultGamePlayerManager;
}
