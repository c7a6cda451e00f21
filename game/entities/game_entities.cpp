#include "game/entities/game_entities.h"

#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/cover_point_node.h"
#include "game/entities/ai_markup/guard_zone_entity.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "entity/messages/message_types.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/messages/game_message_types.h"
#include "game/entities/messages/orphan_filter.h"

namespace {
GameEntitiesService g_gameEntitiesService;
}  // namespace

GameEntitiesService* GameEntities_Service() { return &g_gameEntitiesService; }

void GameEntities_RegisterClasses() {
  // Each game class adds its two rows here, in a block naming its class.
  // Squads and anchors: the anchor point, the game's guard zone and cover
  // point (the squad's row comes with its concrete class).
  EntityRegistry_RegisterEntity(EntityClassEntry{kAnchorPointClassId, kAnchorPointClassName, &AnchorPoint_Create, nullptr});
  EntityRegistry_RegisterEntity(
      EntityClassEntry{kCorvaneGuardZoneClassId, kCorvaneGuardZoneClassName, &CorvaneGuardZone_Create, nullptr});
  EntityRegistry_RegisterEntity(EntityClassEntry{kCorvaneCoverpointNodeClassId, kCorvaneCoverpointNodeClassName,
                                                 &CorvaneCoverpointNode_Create, nullptr});
}

void GameEntities_Install() {
  GameEntityService_Install(&g_gameEntitiesService);
  CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
  // The game's message types join the engine's table at its end.
  MessageTypes_SetGameHook(&CorvaneMessageTypes_Register);
  // The orphan filter; the delivery hook stays what an earlier library set.
  Delivery_SetGameHooks(Delivery_GameHook(), &Game_IsOrphanMessageAccepted);
  // Squads and anchors: their trace switch.
  SquadsAndAnchors_Install();
}
