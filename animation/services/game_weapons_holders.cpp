// The null default of the seam and the installed pointer.
#include "animation/services/game_weapons_holders.h"

namespace {
GameWeaponsHolders g_defaultGameWeaponsHolders;
GameWeaponsHolders* g_installedGameWeaponsHolders = &g_defaultGameWeaponsHolders;
}  // namespace

GameWeaponsHolders* GameWeaponsHolders_Get() { return g_installedGameWeaponsHolders; }
void GameWeaponsHolders_Install(GameWeaponsHolders* service) {
  g_installedGameWeaponsHolders = service ? service : &g_defaultGameWeaponsHolders;
}
