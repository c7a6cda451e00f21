// The null default of the seam and the installed pointer.
#include "ai/actors/tasks/services/game_entities_ai_markup.h"

namespace {
GameEntitiesAiMarkup g_defaultGameEntitiesAiMarkup;
GameEntitiesAiMarkup* g_installedGameEntitiesAiMarkup = &g_defaultGameEntitiesAiMarkup;
}  // namespace

GameEntitiesAiMarkup* GameEntitiesAiMarkup_Get() { return g_installedGameEntitiesAiMarkup; }
void GameEntitiesAiMarkup_Install(GameEntitiesAiMarkup* service) {
  g_installedGameEntitiesAiMarkup = service ? service : &g_defaultGameEntitiesAiMarkup;
}
