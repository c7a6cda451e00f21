/*
 * Keeps the one sudden-death entity reachable through a global pointer and, by GUID, through a
 * registry. The constructor enters it in both and the destructor takes it out of both; Create
 * looks at the pointer before it makes anything. The saved chunk is a version word and the Entity
 * block.
 */
#include "game/entities/world/sudden_death.h"

#include <new>

#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/base/host_messages.h"

namespace {
SuddenDeathEntity* g_suddenDeath = nullptr;

EntitySet& SuddenDeathRegistry() {
  static struct Registry {
    EntitySet set;
    Registry() { EntitySet_InitEntities(&set, 1); }
    ~Registry() { EntitySet_Destroy(&set); }
  } registry;
  return registry.set;
}
}  // namespace

SuddenDeathEntity::SuddenDeathEntity(EntityGuid id) : Entity(kSuddenDeathClassId, id) {
  g_suddenDeath = this;
  EntitySet_InsertEntity(&SuddenDeathRegistry(), this);
}

SuddenDeathEntity::~SuddenDeathEntity() {
  if (g_suddenDeath == this) g_suddenDeath = nullptr;
  EntitySet_RemoveEntityBoth(&SuddenDeathRegistry(), this);
}

bool SuddenDeathEntity::HandleMessage(NetMessage* message) {
  // A message that is not accepted ends here and still counts as handled.
  if (!HostMessage_Accepted(message, "the sudden-death entity", guid)) return true;
  return Entity_HandleMessage(this, message);
}

void SuddenDeathEntity::Load(ChunkReader* reader) { SuddenDeathEntity_Load(this, reader); }
void SuddenDeathEntity::Save(ChunkWriter* writer) { SuddenDeathEntity_Save(this, writer); }

// The GUID counts only for a new entity: after Create(7), Create(9) returns entity 7 and Find(9)
// gives null.
Entity* SuddenDeathEntity_Create(EntityGuid guid) {
  // A second chunk of the class loads into the entity there is: the chunk
  // handler lists nothing itself, so the one entity is destroyed once.
  if (g_suddenDeath) return g_suddenDeath;
  return new (std::nothrow) SuddenDeathEntity(guid);
}

SuddenDeathEntity* SuddenDeathEntity_Get() { return g_suddenDeath; }

SuddenDeathEntity* SuddenDeathRegistry_Find(EntityGuid guid) {
  return static_cast<SuddenDeathEntity*>(EntitySet_FindEntityByGuid(&SuddenDeathRegistry(), guid));
}

void SuddenDeathEntity_Load(SuddenDeathEntity* e, ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // The qualified call skips virtual dispatch, which would lead back into this function without
  // end.
  e->Entity::Load(reader);
}

void SuddenDeathEntity_Save(SuddenDeathEntity* e, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kSuddenDeathVersion);
  e->Entity::Save(writer);
}
