// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_item_state.h"

namespace {
GameWeaponsItemState g_defaultGameWeaponsItemState;
GameWeaponsItemState* g_installedGameWeaponsItemState = &g_defaultGameWeaponsItemState;
}  // namespace

GameWeaponsItemState* GameWeaponsItemState_Get() { return g_installedGameWeaponsItemState; }
void GameWeaponsItemState_Install(GameWeaponsItemState* service) {
  g_installedGameWeaponsItemState = service ? service : &g_defaultGameWeaponsItemState;
}
