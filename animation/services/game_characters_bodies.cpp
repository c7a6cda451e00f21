// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_bodies.h"

namespace {
GameCharactersBodies g_defaultGameCharactersBodies;
GameCharactersBodies* g_installedGameCharactersBodies = &g_defaultGameCharactersBodies;
}  // namespace

GameCharactersBodies* GameCharactersBodies_Get() { return g_installedGameCharactersBodies; }
void GameCharactersBodies_Install(GameCharactersBodies* service) {
  g_installedGameCharactersBodies = service ? service : &g_defaultGameCharactersBodies;
}
