// The two class registries: entity classes (make the level Entity of a class
// from its GUID, build the network descriptors of the class) and runtime
// classes (make the runtime counterpart from a message 152 or 153 or from an
// "ENTI" body). Both are arrays indexed by class index with one capacity:
// class ids below 0x8000 are their own index, ids from 0x8000 on take
// id - 32670 (game class 32768 has index 98). The game registers first; an
// entry goes only into an empty slot.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

class ChunkReader;
class Entity;
class RuntimeObject;
struct NetMessage;

struct EntityClassEntry {
  uint32_t classId;
  const char* name;
  Entity* (*create)(EntityGuid guid);
  bool (*buildNetDescriptor)(uint32_t messageType, uint32_t classId);
  // The level entity lives only on the machine that owns the game state:
  // a network client's level load leaves it out, and the host's entity
  // announces the runtime copy the client shows instead.
  bool ownerOnly = false;
};

struct RuntimeClassEntry {
  uint32_t classId;
  const char* name;
  RuntimeObject* (*createOn152)(NetMessage* message);
  RuntimeObject* (*createOn153)(NetMessage* message);
  RuntimeObject* (*createFromChunk)(EntityGuid guid, ChunkReader* reader);
};

constexpr uint32_t kEntityRegistryEngineCapacity = 98;
constexpr uint32_t kEntityClassGameFirst = 0x8000;

// The index of a class id is EntityClass_IndexOf (resources/entities/
// entity_chunk.h): kEntityClassNoIndex for the ids 98..0x7FFF.

// Grows both arrays to `count` slots keeping the entries (never shrinks).
void EntityRegistry_SetCapacity(uint32_t count);
uint32_t EntityRegistry_Capacity();
// The game's classes (hook), then the engine's.
void EntityRegistry_RegisterEngineClasses();
// Frees every entry of both registries and resets the announce windows.
void EntityRegistry_Clear();
// Clear, then frees both arrays (capacity 0).
void EntityRegistry_Release();

// Installs a copy of the entry into its empty slot (raising a capacity of
// the index or less to index + 10); false when the slot is taken.
bool EntityRegistry_RegisterEntity(const EntityClassEntry& entry);
bool EntityRegistry_RegisterRuntime(const RuntimeClassEntry& entry);
const EntityClassEntry* EntityRegistry_FindEntity(uint32_t classId);
const RuntimeClassEntry* EntityRegistry_FindRuntime(uint32_t classId);
const EntityClassEntry* EntityRegistry_EntityAt(uint32_t index);
const RuntimeClassEntry* EntityRegistry_RuntimeAt(uint32_t index);

bool EntityClass_BuildNetDescriptor(uint32_t messageType, uint32_t classId);

// The game's class registration, run first (null: the game has none).
using GameClassRegistration = void (*)();
void EntityRegistry_SetGameRegistration(GameClassRegistration hook);

// Creators of the engine classes; the table of each class id is filled by
// the subsystem that owns the class (null: the class's creator answers null).
using EntityCreatorFn = Entity* (*)(EntityGuid guid);
void EntityRegistry_SetEngineCreator(uint32_t classId, EntityCreatorFn create);
// The runtime creators of an engine class (create-on-153, create-from-chunk);
// they take effect for the classes the engine's runtime table lists.
void EntityRegistry_SetEngineRuntimeCreators(uint32_t classId, RuntimeObject* (*on153)(NetMessage*),
                                             RuntimeObject* (*fromChunk)(EntityGuid, ChunkReader*));
// The descriptor builders of other subsystems (game projectile, containers,
// physical objects); null default: no descriptor.
using NetDescriptorBuilderFn = bool (*)(uint32_t messageType, uint32_t classId);
void EntityRegistry_SetDescriptorBuilders(NetDescriptorBuilderFn game, NetDescriptorBuilderFn container,
                                          NetDescriptorBuilderFn physical);
// Only the containers' builder (class 83: 152, 196 and 197), the others kept.
void EntityRegistry_SetContainerDescriptorBuilder(NetDescriptorBuilderFn container);
// Only the physical objects' builder (classes 7 and 21), the others kept.
void EntityRegistry_SetPhysicalDescriptorBuilder(NetDescriptorBuilderFn physical);
// The builders of the dynamic-light (71) and objective (79) classes.
void EntityRegistry_SetClassDescriptorBuilders(NetDescriptorBuilderFn light, NetDescriptorBuilderFn objective);
// Only the dynamic light's builder, the objective's kept.
void EntityRegistry_SetLightDescriptorBuilder(NetDescriptorBuilderFn light);

// Installs the registries and the network game as the services the "ENTI"
// reader uses.
void EntityRegistry_InstallServices();
