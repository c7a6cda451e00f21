// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_item_control.h"

namespace {
GameWeaponsItemControl g_defaultGameWeaponsItemControl;
GameWeaponsItemControl* g_installedGameWeaponsItemControl = &g_defaultGameWeaponsItemControl;
}  // namespace

GameWeaponsItemControl* GameWeaponsItemControl_Get() { return g_installedGameWeaponsItemControl; }
void GameWeaponsItemControl_Install(GameWeaponsItemControl* service) {
  g_installedGameWeaponsItemControl = service ? service : &g_defaultGameWeaponsItemControl;
}
