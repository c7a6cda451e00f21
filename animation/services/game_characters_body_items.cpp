// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_body_items.h"

namespace {
GameCharactersBodyItems g_defaultGameCharactersBodyItems;
GameCharactersBodyItems* g_installedGameCharactersBodyItems = &g_defaultGameCharactersBodyItems;
}  // namespace

GameCharactersBodyItems* GameCharactersBodyItems_Get() { return g_installedGameCharactersBodyItems; }
void GameCharactersBodyItems_Install(GameCharactersBodyItems* service) {
  g_installedGameCharactersBodyItems = service ? service : &g_defaultGameCharactersBodyItems;
}
