// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_body_physics.h"

namespace {
GameCharactersBodyPhysics g_defaultGameCharactersBodyPhysics;
GameCharactersBodyPhysics* g_installedGameCharactersBodyPhysics = &g_defaultGameCharactersBodyPhysics;
}  // namespace

GameCharactersBodyPhysics* GameCharactersBodyPhysics_Get() { return g_installedGameCharactersBodyPhysics; }
void GameCharactersBodyPhysics_Install(GameCharactersBodyPhysics* service) {
  g_installedGameCharactersBodyPhysics = service ? service : &g_defaultGameCharactersBodyPhysics;
}
