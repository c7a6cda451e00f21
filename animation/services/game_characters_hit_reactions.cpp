// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_hit_reactions.h"

namespace {
GameCharactersHitReactions g_defaultGameCharactersHitReactions;
GameCharactersHitReactions* g_installedGameCharactersHitReactions = &g_defaultGameCharactersHitReactions;
}  // namespace

GameCharactersHitReactions* GameCharactersHitReactions_Get() { return g_installedGameCharactersHitReactions; }
void GameCharactersHitReactions_Install(GameCharactersHitReactions* service) {
  g_installedGameCharactersHitReactions = service ? service : &g_defaultGameCharactersHitReactions;
}
