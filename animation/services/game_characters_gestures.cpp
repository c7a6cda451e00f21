// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_gestures.h"

namespace {
GameCharactersGestures g_defaultGameCharactersGestures;
GameCharactersGestures* g_installedGameCharactersGestures = &g_defaultGameCharactersGestures;
}  // namespace

GameCharactersGestures* GameCharactersGestures_Get() { return g_installedGameCharactersGestures; }
void GameCharactersGestures_Install(GameCharactersGestures* service) {
  g_installedGameCharactersGestures = service ? service : &g_defaultGameCharactersGestures;
}
