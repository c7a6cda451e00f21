// What the entity chunks need of the entity framework and the network game:
// the two class registries, the entity and runtime-object lookups and
// operations, the dynamic GUID counter and the message-type table. The
// entity framework installs its implementation at start-up; the default
// answers "absent" to everything (no network game, no classes), so "ENTI"
// chunks create nothing until it does. Tests install recording doubles.
//
// Entities and runtime objects are opaque handles here.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

struct EntityHandle;
struct MessageScriptEntry;
struct RuntimeObjectHandle;

// One message type's payload handling (the message-type table).
class MessageTypeDescriptor {
 public:
  virtual ~MessageTypeDescriptor() = default;
  // Bytes of the in-memory payload.
  virtual uint32_t PayloadSize() = 0;
  virtual void InitPayload(void* payload) = 0;
  // Reads the stored payload (at most storedSize bytes) from the reader.
  virtual void ReadPayload(void* payload, ChunkReader* reader, uint32_t storedSize) = 0;
  // The whole entry step at once, for tables whose payload size depends on
  // the entry (variable-size types) or whose reader rewrites the entry: sets
  // the payload and length and consumes at most storedSize bytes. False: use
  // the three operations above instead.
  virtual bool ReadEntry(MessageScriptEntry* /*entry*/, ChunkReader* /*reader*/, uint32_t /*storedSize*/) {
    return false;
  }
};

class EntityServices {
 public:
  virtual ~EntityServices() = default;

  // Whether this machine makes the level entity of a class: the network
  // game's machine object is set up (for every game session, networked or
  // not) and the class's entity lives here. A class whose entity lives only
  // where the game state is owned (the host, or the one machine of a game
  // played alone) is left out of a network client's loads: the host's
  // entity sends the client its runtime copy. The message hook is set up
  // with the machine.
  virtual bool NetGameMakesEntity(uint32_t /*classIndex*/) { return false; }
  virtual bool NetGameHasMessageHook() { return false; }

  // Entities.
  virtual EntityHandle* Entity_FindByGuid(uint32_t /*guid*/) { return nullptr; }
  virtual bool EntityCore_AcceptsReload(EntityHandle* /*entity*/) { return false; }
  virtual uint32_t Entity_ClassId(EntityHandle* /*entity*/) { return 0; }
  virtual uint32_t Entity_Guid(EntityHandle* /*entity*/) { return 0; }
  virtual void Entity_Load(EntityHandle* /*entity*/, ChunkReader* /*stream*/) {}
  virtual void Entity_Save(EntityHandle* /*entity*/, ChunkWriter* /*stream*/) {}
  virtual bool Entity_IsSaved(EntityHandle* /*entity*/) { return false; }
  virtual bool Entity_SavesWithoutRuntime(EntityHandle* /*entity*/) { return false; }

  // The entity class registry: entries by class index; Create answers null
  // for an index without an entry or without a create operation.
  virtual uint32_t EntityClass_Count() { return 0; }
  virtual EntityHandle* EntityClass_Create(uint32_t /*classIndex*/, uint32_t /*guid*/) { return nullptr; }
  // The registered name of the class at an index (null without an entry),
  // and whether it can be created: an engine class whose subsystem is not
  // built yet is registered without a creator.
  virtual const char* EntityClass_Name(uint32_t /*classIndex*/) { return nullptr; }
  virtual bool EntityClass_CanCreate(uint32_t /*classIndex*/) { return false; }

  // Runtime objects (dead ones are not found).
  virtual RuntimeObjectHandle* ObjectTable_FindById(uint32_t /*guid*/) { return nullptr; }
  virtual bool RuntimeObject_AcceptsReload(RuntimeObjectHandle* /*object*/) { return false; }
  virtual uint32_t RuntimeObject_ClassId(RuntimeObjectHandle* /*object*/) { return 0; }
  virtual void RuntimeObject_PostCreateRequest(uint32_t /*guid*/, uint32_t /*classId*/) {}
  // The runtime class registry: false when the index has no entry or no
  // creator (not a failure for the caller).
  virtual uint32_t RuntimeClass_Count() { return 0; }
  virtual bool RuntimeClass_Create(uint32_t /*classIndex*/, uint32_t /*guid*/, ChunkReader* /*stream*/) {
    return false;
  }

  // The counter dynamic GUIDs are drawn from.
  virtual uint32_t DynamicGuidCounter() { return 0; }
  virtual void SetDynamicGuidCounter(uint32_t /*next*/) {}

  // The message-type table: null for an unknown type.
  virtual MessageTypeDescriptor* MessageType_Find(uint16_t /*type*/) { return nullptr; }
};

// Installs the services (null restores the absent default).
void EntityServices_Install(EntityServices* services);
EntityServices* EntityServices_Get();
