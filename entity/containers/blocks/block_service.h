// The containers' answers to the container service of the entity objects:
// a container definition there is a BlockOwner here, its runtime the root
// block built from a definition id, its blocks ContainerBlocks. Models
// carrying a container on a point reach the block trees through it.
//
//   ContainerBlocks_InstallService();   // Containers_Install
//
// The entity objects' service header brings the audio service's sound
// definition, whose name the block definitions share: this file is built
// on its own, outside the library's unity batches.
#pragma once

class ContainerService;

ContainerService* ContainerBlocks_Service();
void ContainerBlocks_InstallService();
// While set, blocks are being released to be built again (a body keeps its
// animation's phase for its successor).
bool ContainerBlocks_Rebuilding();
void ContainerBlocks_SetRebuilding(bool on);
// The damage entry the service's ApplyDamage hands a container entity and
// its damage record to (null: engine containers ignore damage records).
class Entity;
struct DamageRecord;
using ContainerDamageEntryFn = void (*)(Entity* container, const DamageRecord& record);
void ContainerBlocks_SetDamageEntry(ContainerDamageEntryFn entry);
ContainerDamageEntryFn ContainerBlocks_DamageEntry();
