/*
 * Gives an owning object at most one container instance at a time; destroying nulls the pointer,
 * so the host can create again afterwards.
 */
#include "entity/objects/pickups/container_host.h"

#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"

void ContainerHost_Create(ContainerHost* host, uint32_t definitionId, const IdList& ids) {
  if (host->owner == kEntityGuidNone || host->instance) return;
  host->instance = ContainerService_Get()->MakeInstance(definitionId, ids, host->owner);
}

void ContainerHost_Destroy(ContainerHost* host) {
  delete host->instance;
  host->instance = nullptr;
}
