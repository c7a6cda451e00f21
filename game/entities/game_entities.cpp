#include "game/entities/game_entities.h"

#include "app/engine.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_registry.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/cover_point_node.h"
#include "game/entities/ai_markup/guard_zone_entity.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "entity/messages/message_types.h"
#include "game/entities/ai_markup/ai_markup_classes.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/entities/effects/plane_probe.h"
#include "game/entities/effects/timed_phys_object.h"
#include "game/entities/game_character_methods.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/messages/game_message_types.h"
#include "game/entities/messages/orphan_filter.h"
#include "game/entities/players/player_info.h"
#include "game/entities/ai_markup/spawn_spawners.h"

namespace {
GameEntitiesService g_gameEntitiesService;

// The game's contact-effect handler takes over the engine's at start-up;
// its objects are freed between levels and at shutdown.
void ContactEffects_Init() {
  ContactEffectHandler_Install(GameContactEffectHandler_Get());
  ContactEffectHandler_Current()->Init();
}
void ContactEffects_Clear() { ContactEffectHandler_Current()->ClearAll(); }
}  // namespace

GameEntitiesService* GameEntities_Service() { return &g_gameEntitiesService; }

// AI markup: what the Character asks of the game's entities.
GameCharacterMethods* GameEntities_CharacterMethods() {
  static GameCharacterMethods methods;
  return &methods;
}

void GameEntities_RegisterClasses() {
  // Each game class adds its two rows here, in a block naming its class.
  // AI markup: GS2 node and attractor, sniper point, tactical node, shoot-at
  // node, sound masker, oriented node, markup volume, viewpoint.
  AIMarkup_RegisterClasses();
  // ---- Players and spawners
  PlayerInfo_RegisterClasses();
  CorvaneSpawners_RegisterClasses();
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
  // AI markup: the sniper points' trace switch.
  AIMarkup_RegisterConsole();
  // The game's message types join the engine's table at its end.
  MessageTypes_SetGameHook(&CorvaneMessageTypes_Register);
  // The orphan filter; the delivery hook stays what an earlier library set.
  Delivery_SetGameHooks(Delivery_GameHook(), &Game_IsOrphanMessageAccepted);
  // Effects: the skin-effect draw queue's pool with the game's start-up.
  Engine_AddStep(kEnginePhaseInitSecond, 6120, "SkinEffectQueue_Init", &SkinEffectQueue_Init);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "PhysicsObjectsModule_Init", &ContactEffects_Init);
  Engine_AddStep(kEnginePhaseShutdown, 0, "PhysicsObjectsModule_Shutdown", &ContactEffects_Clear);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "PhysicsObjectsModule_LevelReset", &ContactEffects_Clear);
  // ---- Players and spawners: the players' trace switch, after the
  // characters' second initialisation.
  Engine_AddStep(kEnginePhaseInitSecond, 12090, "Players_Init", &PlayerInfo_InitSecond);
  Engine_AddStep(kEnginePhaseInitSecond, 12091, "Spawners_Init", &CorvaneSpawners_InitSecond);
  // Squads and anchors: their trace switch.
  SquadsAndAnchors_Install();
  // AI markup: the characters find the markup volume they stand in.
  CharacterMethodsService_Install(GameEntities_CharacterMethods());
}
