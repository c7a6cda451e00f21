#include "game/entities/game_entities.h"

#include "game/entities/base/game_entity_classes.h"
#include "game/entities/game_entities_service.h"

namespace {
GameEntitiesService g_gameEntitiesService;
}  // namespace

GameEntitiesService* GameEntities_Service() { return &g_gameEntitiesService; }

void GameEntities_RegisterClasses() {
  // Each game class adds its two rows here, in a block naming its class.
}

void GameEntities_Install() {
  GameEntityService_Install(&g_gameEntitiesService);
  CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
}
