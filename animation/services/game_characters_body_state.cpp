// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_body_state.h"

namespace {
GameCharactersBodyState g_defaultGameCharactersBodyState;
GameCharactersBodyState* g_installedGameCharactersBodyState = &g_defaultGameCharactersBodyState;
}  // namespace

GameCharactersBodyState* GameCharactersBodyState_Get() { return g_installedGameCharactersBodyState; }
void GameCharactersBodyState_Install(GameCharactersBodyState* service) {
  g_installedGameCharactersBodyState = service ? service : &g_defaultGameCharactersBodyState;
}
