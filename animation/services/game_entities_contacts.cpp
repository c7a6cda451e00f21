// The null default of the seam and the installed pointer.
#include "animation/services/game_entities_contacts.h"

namespace {
GameEntitiesContacts g_defaultGameEntitiesContacts;
GameEntitiesContacts* g_installedGameEntitiesContacts = &g_defaultGameEntitiesContacts;
}  // namespace

GameEntitiesContacts* GameEntitiesContacts_Get() { return g_installedGameEntitiesContacts; }
void GameEntitiesContacts_Install(GameEntitiesContacts* service) {
  g_installedGameEntitiesContacts = service ? service : &g_defaultGameEntitiesContacts;
}
