// The host of a container shown as an object's visual (a pickup entity's
// block definition): the owning object's GUID and the container instance it
// made. The container service makes the instance; the host deletes it.
//
//   ContainerHost host;
//   host.owner = guid;
//   ContainerHost_Create(&host, definitionId, *Containers_GlobalIdList());
//   ContainerHost_Destroy(&host);   // deletes the instance
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

class ContainerInstance;
struct IdList;

struct ContainerHost {
  EntityGuid owner = kEntityGuidNone;  // 999: no owner, nothing is made
  ContainerInstance* instance = nullptr;  // owned
};

// Makes the container of the definition with the id list when the host has
// an owner and no instance yet.
void ContainerHost_Create(ContainerHost* host, uint32_t definitionId, const IdList& ids);
// Deletes the instance (when there is one).
void ContainerHost_Destroy(ContainerHost* host);
