// The null default of the seam and the installed pointer.
#include "game/flow/services/game_characters_level_steps.h"

namespace {
GameCharactersLevelSteps g_defaultGameCharactersLevelSteps;
GameCharactersLevelSteps* g_installedGameCharactersLevelSteps = &g_defaultGameCharactersLevelSteps;
}  // namespace

GameCharactersLevelSteps* GameCharactersLevelSteps_Get() { return g_installedGameCharactersLevelSteps; }
void GameCharactersLevelSteps_Install(GameCharactersLevelSteps* service) {
  g_installedGameCharactersLevelSteps = service ? service : &g_defaultGameCharactersLevelSteps;
}
