// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_anim_sets.h"

namespace {
GameCharactersAnimSets g_defaultGameCharactersAnimSets;
GameCharactersAnimSets* g_installedGameCharactersAnimSets = &g_defaultGameCharactersAnimSets;
}  // namespace

GameCharactersAnimSets* GameCharactersAnimSets_Get() { return g_installedGameCharactersAnimSets; }
void GameCharactersAnimSets_Install(GameCharactersAnimSets* service) {
  g_installedGameCharactersAnimSets = service ? service : &g_defaultGameCharactersAnimSets;
}
