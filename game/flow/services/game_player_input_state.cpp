// The null default of the seam and the installed pointer.
#include "game/flow/services/game_player_input_state.h"

namespace {
GamePlayerInputState g_defaultGamePlayerInputState;
GamePlayerInputState* g_installedGamePlayerInputState = &g_defaultGamePlayerInputState;
}  // namespace

GamePlayerInputState* GamePlayerInputState_Get() { return g_installedGamePlayerInputState; }
void GamePlayerInputState_Install(GamePlayerInputState* service) {
  g_installedGamePlayerInputState = service ? service : &g_defaultGamePlayerInputState;
}
