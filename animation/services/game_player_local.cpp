// The null default of the seam and the installed pointer.
#include "animation/services/game_player_local.h"

namespace {
GamePlayerLocal g_defaultGamePlayerLocal;
GamePlayerLocal* g_installedGamePlayerLocal = &g_defaultGamePlayerLocal;
}  // namespace

GamePlayerLocal* GamePlayerLocal_Get() { return g_installedGamePlayerLocal; }
void GamePlayerLocal_Install(GamePlayerLocal* service) {
  g_installedGamePlayerLocal = service ? service : &g_defaultGamePlayerLocal;
}
