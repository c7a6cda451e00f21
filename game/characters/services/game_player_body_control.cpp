// The null default of the seam and the installed pointer.
#include "game/characters/services/game_player_body_control.h"

namespace {
GamePlayerBodyControl g_defaultGamePlayerBodyControl;
GamePlayerBodyControl* g_installedGamePlayerBodyControl = &g_defaultGamePlayerBodyControl;
}  // namespace

GamePlayerBodyControl* GamePlayerBodyControl_Get() { return g_installedGamePlayerBodyControl; }
void GamePlayerBodyControl_Install(GamePlayerBodyControl* service) {
  g_installedGamePlayerBodyControl = service ? service : &g_defaultGamePlayerBodyControl;
}
