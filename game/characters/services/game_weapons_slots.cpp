// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_slots.h"

namespace {
GameWeaponsSlots g_defaultGameWeaponsSlots;
GameWeaponsSlots* g_installedGameWeaponsSlots = &g_defaultGameWeaponsSlots;
}  // namespace

GameWeaponsSlots* GameWeaponsSlots_Get() { return g_installedGameWeaponsSlots; }
void GameWeaponsSlots_Install(GameWeaponsSlots* service) {
  g_installedGameWeaponsSlots = service ? service : &g_defaultGameWeaponsSlots;
}
