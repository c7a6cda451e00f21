// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_look_aim.h"

namespace {
GameCharactersLookAim g_defaultGameCharactersLookAim;
GameCharactersLookAim* g_installedGameCharactersLookAim = &g_defaultGameCharactersLookAim;
}  // namespace

GameCharactersLookAim* GameCharactersLookAim_Get() { return g_installedGameCharactersLookAim; }
void GameCharactersLookAim_Install(GameCharactersLookAim* service) {
  g_installedGameCharactersLookAim = service ? service : &g_defaultGameCharactersLookAim;
}
