// The null default of the seam and the installed pointer.
#include "game/flow/services/game_weapons_module.h"

namespace {
GameWeaponsModule g_defaultGameWeaponsModule;
GameWeaponsModule* g_installedGameWeaponsModule = &g_defaultGameWeaponsModule;
}  // namespace

GameWeaponsModule* GameWeaponsModule_Get() { return g_installedGameWeaponsModule; }
void GameWeaponsModule_Install(GameWeaponsModule* service) {
  g_installedGameWeaponsModule = service ? service : &g_defaultGameWeaponsModule;
}
