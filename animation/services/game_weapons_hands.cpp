// The null default of the seam and the installed pointer.
#include "animation/services/game_weapons_hands.h"

namespace {
GameWeaponsHands g_defaultGameWeaponsHands;
GameWeaponsHands* g_installedGameWeaponsHands = &g_defaultGameWeaponsHands;
}  // namespace

GameWeaponsHands* GameWeaponsHands_Get() { return g_installedGameWeaponsHands; }
void GameWeaponsHands_Install(GameWeaponsHands* service) {
  g_installedGameWeaponsHands = service ? service : &g_defaultGameWeaponsHands;
}
