// The null default of the seam and the installed pointer.
#include "game/flow/services/game_player_context_move.h"

namespace {
GamePlayerContextMove g_defaultGamePlayerContextMove;
GamePlayerContextMove* g_installedGamePlayerContextMove = &g_defaultGamePlayerContextMove;
}  // namespace

GamePlayerContextMove* GamePlayerContextMove_Get() { return g_installedGamePlayerContextMove; }
void GamePlayerContextMove_Install(GamePlayerContextMove* service) {
  g_installedGamePlayerContextMove = service ? service : &g_defaultGamePlayerContextMove;
}
