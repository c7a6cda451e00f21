// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_pickups.h"

namespace {
GameWeaponsPickups g_defaultGameWeaponsPickups;
GameWeaponsPickups* g_installedGameWeaponsPickups = &g_defaultGameWeaponsPickups;
}  // namespace

GameWeaponsPickups* GameWeaponsPickups_Get() { return g_installedGameWeaponsPickups; }
void GameWeaponsPickups_Install(GameWeaponsPickups* service) {
  g_installedGameWeaponsPickups = service ? service : &g_defaultGameWeaponsPickups;
}
