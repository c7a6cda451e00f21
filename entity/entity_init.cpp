#include "entity/entity_init.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_registry.h"
#include "entity/core/state_transfer.h"
#include "entity/manager/entity_manager.h"
#include "entity/manager/entity_manager_hooks.h"
#include "entity/manager/entity_saved_state.h"
#include "entity/messages/message_types.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/tasks/stage_list.h"
#include "resources/saves/saved_state_services.h"
#include "entity/messages/logic_graph.h"
#include "entity/players/player_entity.h"
#include "entity/world_effects/world_effects.h"
#include "entity/placed/query_tree.h"
#include "entity/volumes/volume.h"

namespace {
// The entity framework fills the engine's places for the class table, the
// engine classes, the GUID counter, the message types and their release, the
// entity manager's level reset and its frame stage.
void EntityReserveClassTable() { EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity); }

void EntityRegisterEngineClasses() {
  WorldEffects_RegisterClasses();
  EntityRegistry_RegisterEngineClasses();
  PlayerEntities_InstallPropertyServices();
  LogicGraph_InstallMusicGraphs();
  EntityRegistry_InstallServices();
  Delivery_InstallRouteHooks();
  Volumes_InstallService();
}

void EntityInitGuids() { EntityGuid_SetNextDynamic(kEntityGuidFirstDynamic); }

void EntityInitMessageTypes() {
  MessageTypes_Build();
  Console_PrintfNarrow("Entities: %u class slots, %u message types", EntityRegistry_Capacity(),
                       MessageTypes_Count());
}

void EntityInstallScriptChunks() { MessageScripts_InstallChunkHandler(); }

void EntityBindUpdateStage() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kEntityManagerUpdateStage,
                       FunctionFunctor(&EntityManager_Update));
}

// The graphs' message-script node runs a script of the level's table with
// no delay.
void EntityRunGraphScript(uint16_t index, EntityGuid subject) {
  const MessageScriptIndex script{index};
  MessageScript_RunByIndex(&script, subject, 0.0f);
}

void EntityFreeClassTables() {
  EntityRegistry_Release();
  MessageScripts_Shutdown();
}
}  // namespace

void Entity_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "EntityClassTable_Reserve", &EntityReserveClassTable);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "EntityClasses_RegisterEngine", &EntityRegisterEngineClasses);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "EntityGuids_Init", &EntityInitGuids);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "MessageTypes_Init", &EntityInitMessageTypes);
  Engine_AddStep(kEnginePhaseShutdown, 0, "EntityClassTable_Free", &EntityFreeClassTables);
  // After the "ENTI" handler, with the other chunk handlers.
  Engine_AddStep(kEnginePhaseInitFirst, 10044, "Message script chunks", &EntityInstallScriptChunks);
  // After the engine has registered its stage lists.
  Engine_AddStep(kEnginePhaseInitSecond, 9010, "EntityManager stages", &EntityBindUpdateStage);
  // Level unload: the entities, then the level's scripts and delayed messages.
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "EntityManager_ResetLevel", &EntityManager_ResetLevel);
  Engine_AddStep(kEnginePhaseUnloadLevel, 4010, "MessageScriptTable_Free", &MessageScriptTable_Free);
  App_SetEntityManagerShutdown(&EntityManager_ShutdownPass);
  EntityEventLinkHook_Install(&Entity_FireEventLinks);
  LogicScriptRunHook_Install(&EntityRunGraphScript);
  SavedStateServices_Install(EntitySavedState_Services());
  PlacedObjects_Install();
  EntityManagerHook_Install(kEntityManagerHookFreeQueryTree, &QueryTree_Free);
  // Joiners of a running game are sent the world from the entity set.
  StateTransfer_InstallHooks();
}
