#include "entity/entity_init.h"

#include "app/console.h"
#include "app/engine.h"
#include "entity/core/entity_delivery.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_registry.h"
#include "entity/messages/message_types.h"

namespace {
constexpr uint32_t kOrderEntities = 400;

void EntityInitFirst() {
  EntityRegistry_SetCapacity(kEntityRegistryEngineCapacity);
  EntityRegistry_RegisterEngineClasses();
  EntityRegistry_InstallServices();
  Delivery_InstallRouteHooks();
}

void EntityInitSecond() {
  MessageTypes_Build();
  EntityGuid_SetNextDynamic(kEntityGuidFirstDynamic);
  Console_PrintfNarrow("Entities: %u class slots, %u message types", EntityRegistry_Capacity(),
                       MessageTypes_Count());
}

void EntityShutdown() {
  EntityRegistry_Release();
  MessageTypes_Destroy();
}
}  // namespace

void Entity_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, kOrderEntities, "Entities", &EntityInitFirst);
  Engine_AddStep(kEnginePhaseInitSecond, kOrderEntities, "Entities", &EntityInitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kOrderEntities, "Entities", &EntityShutdown);
}
