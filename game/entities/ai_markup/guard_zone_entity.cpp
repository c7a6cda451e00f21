/*
 * Keeps the game's guard zones in a registry of their own and saves each one as a version word,
 * the engine's block and one extra value. Load reads the three parts in the order Save writes
 * them, so both must change together.
 */
#include "game/entities/ai_markup/guard_zone_entity.h"

#include <new>

#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/ai_markup/squad_markup_trace.h"
#include "game/entities/base/entity_registries.h"

namespace {
// Four buckets, emptied at exit.
struct GuardZoneRegistryHolder {
  EntitySet set;
  GuardZoneRegistryHolder() { EntitySet_InitEntities(&set, 2); }
  ~GuardZoneRegistryHolder() { EntitySet_Destroy(&set); }
};
}  // namespace

EntitySet* CorvaneGuardZoneRegistry() {
  // Built on the first call, so a zone's constructor can register at any time.
  static GuardZoneRegistryHolder holder;
  return &holder.set;
}

// The engine's defaults: no nodes, no boxes, radius 5.
CorvaneGuardZone::CorvaneGuardZone(EntityGuid id) : GuardZone(id, kCorvaneGuardZoneClassId) {
  // The result is kept because the destructor removes the zone only if it was really added.
  registered = EntityRegistry_Add(CorvaneGuardZoneRegistry(), this);
}

CorvaneGuardZone::~CorvaneGuardZone() {
  if (registered) EntityRegistry_Remove(CorvaneGuardZoneRegistry(), this);
}

Entity* CorvaneGuardZone_Create(EntityGuid guid) { return new (std::nothrow) CorvaneGuardZone(guid); }

// Any leading word is taken: the engine block and the value always follow.
void CorvaneGuardZone::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  GuardZone::Load(r);
  ChunkReader_ReadU32(r, &extraValue);
  SquadsAndAnchors_TraceLoad("guard zone", guid, kCorvaneGuardZoneClassName, classId);
}

void CorvaneGuardZone::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCorvaneGuardZoneVersion);
  GuardZone::Save(w);
  ChunkWriter_WriteU32(w, extraValue);
}
