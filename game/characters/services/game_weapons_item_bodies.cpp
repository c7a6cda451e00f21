// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_item_bodies.h"

namespace {
GameWeaponsItemBodies g_defaultGameWeaponsItemBodies;
GameWeaponsItemBodies* g_installedGameWeaponsItemBodies = &g_defaultGameWeaponsItemBodies;
}  // namespace

GameWeaponsItemBodies* GameWeaponsItemBodies_Get() { return g_installedGameWeaponsItemBodies; }
void GameWeaponsItemBodies_Install(GameWeaponsItemBodies* service) {
  g_installedGameWeaponsItemBodies = service ? service : &g_defaultGameWeaponsItemBodies;
}
