// The container factory: one table through which everything a container is
// made of is created. For each of the 32 factory kinds it holds the creator
// of the definition, of the block and of the runtime component; beside
// them the creators of the container object and of the container entity.
// The engine's creators are installed first and only into empty slots; the
// game's overrides come afterwards and replace them.
//
//   ContainerFactory_InstallEngineCreators();        // Containers_Install
//   ContainerFactory_Get()->entityCreator = &Game_CreateContainer;  // the game
//   Entity* c = Container_CreateEntity(guid);        // class 83 of "ENTI"
//
// The container table is the entity framework's container set: containers
// by GUID with a deferred removal while the set is walked.
#pragma once
#include <cstdint>

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/transform_record.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class Entity;
class RuntimeObject;
struct NetMessage;
struct StateVector;
using EntityGuid = uint32_t;


using ContainerObjectCreateFn = RuntimeObject* (*)();
using ContainerEntityCreateFn = Entity* (*)(EntityGuid guid);
// What a spawned container does once made: take its definition, states and
// transform (and velocities when moving), start and announce its full state
// to every machine. Installed with the container entity.
using ContainerSpawnStartFn = void (*)(Entity* container, uint32_t definitionId, const StateVector* states,
                                       const TransformRecord* transform, bool moving);

struct ContainerFactory {
  ContainerFactoryEntry entries[kContainerFactoryKinds];
  ContainerObjectCreateFn objectCreator = nullptr;
  ContainerEntityCreateFn entityCreator = nullptr;
  ContainerSpawnStartFn spawnStart = nullptr;
};

ContainerFactory* ContainerFactory_Get();
// The engine's block creators (kinds 0 to 18) and
// definition creators, each only where the slot is empty.
void ContainerFactory_InstallEngineCreators();

// Null without an entity creator.
Entity* Container_CreateEntity(EntityGuid guid);
// For a message 153 with a payload: a new container object that handles the
// message; null otherwise or without an object creator.
RuntimeObject* ContainerObject_CreateFromMessage(NetMessage* message);

// Run-time creation: null while no network game object exists (no GUID is
// taken); otherwise the next dynamic GUID is taken even when no container
// comes of it.
Entity* Container_Spawn(uint32_t definitionId, const StateVector* states, const Vec3& position,
                        const Quat& rotation);
Entity* Container_SpawnMoving(uint32_t definitionId, const StateVector* states, const TransformRecord& record);

// The container table. Add refuses (false) a GUID that a live container
// holds already.
bool ContainerTable_Add(Entity* container);
bool ContainerTable_Remove(Entity* container);
void ContainerTable_Clear();

// The entity framework's rows of class 83.
constexpr uint32_t kContainerClassId = 83;
void ContainerFactory_RegisterClass();
