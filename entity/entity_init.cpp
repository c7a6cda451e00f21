#include "entity/entity_init.h"

#include "app/console.h"
#include "app/engine.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_registry.h"
#include "entity/messages/message_types.h"
#include "entity/volumes/volume.h"

namespace {
// The entity framework fills the engine's places for the class table, the
// engine classes, the GUID counter, the message types and their release.
void EntityReserveClassTable() { EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity); }

void EntityRegisterEngineClasses() {
  EntityRegistry_RegisterEngineClasses();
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

void EntityFreeClassTables() {
  EntityRegistry_Release();
  MessageTypes_Destroy();
}
}  // namespace

void Entity_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "EntityClassTable_Reserve", &EntityReserveClassTable);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "EntityClasses_RegisterEngine", &EntityRegisterEngineClasses);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "EntityGuids_Init", &EntityInitGuids);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "MessageTypes_Init", &EntityInitMessageTypes);
  Engine_AddStep(kEnginePhaseShutdown, 0, "EntityClassTable_Free", &EntityFreeClassTables);
}
