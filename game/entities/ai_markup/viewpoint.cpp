/*
 * Keeps placed viewpoints in two forms, the level entity and its runtime counterpart, each in a
 * registry of its own that it joins on construction and leaves on destruction. Both forms load the
 * same record through one shared reader, after each has read the version and its own entity part.
 * The service functions at the end see only the runtime registry and answer by position in its
 * walk.
 */
#include "game/entities/ai_markup/viewpoint.h"

#include <new>

#include "entity/core/entity_set.h"
#include "foundation/streams/chunk_stream.h"
#include "game/entities/game_entities_service.h"

namespace {
struct ViewPointSets {
  EntitySet entities, runtimes;
  ViewPointSets() {
    EntitySet_InitEntities(&entities, 3);
    EntitySet_InitRuntime(&runtimes, 2);
  }
  ~ViewPointSets() {
    EntitySet_Destroy(&entities);
    EntitySet_Destroy(&runtimes);
  }
};
// The sets are built on the first call, so a registry is ready whenever it is first asked for.
ViewPointSets& ViewPointSetsGet() {
  static ViewPointSets s;
  return s;
}

// What follows the entity block: position, orientation and, from version
// 1, the flag word.
void ViewPointReadData(ChunkReader* r, uint32_t version, ViewPointData* d) {
  ChunkReader_ReadVec3(r, d->position);
  for (float& f : d->rotation) ChunkReader_ReadF32(r, &f);
  // Compared as signed, so a version word of 0xFFFFFFFF counts as older than 1 and the flag keeps
  // its value.
  if (int32_t(version) >= 1) {
    uint32_t flag = 0;
    ChunkReader_ReadU32(r, &flag);
    // Any non-zero word becomes 1; a word of 256 would turn into 0 if it were merely cut to the
    // byte.
    d->flag = flag != 0 ? 1 : 0;
  }
}
}  // namespace

EntitySet* ViewPointRegistry() { return &ViewPointSetsGet().entities; }
EntitySet* ViewPointRuntimeRegistry() { return &ViewPointSetsGet().runtimes; }

ViewPoint::ViewPoint(EntityGuid id) : Entity(kViewPointClassId, id) {
  // A viewpoint never updates.
  EntitySet_RemoveEntityBoth(EntitySets_Update(), this);
  // Cleared together with the removal, so the flag does not claim a set the entity has left.
  regFlags &= ~kEntityRegInUpdateSet;
  EntitySet_InsertEntity(ViewPointRegistry(), this);
}

ViewPoint::~ViewPoint() { EntitySet_RemoveEntityBoth(ViewPointRegistry(), this); }

Entity* ViewPoint_Create(EntityGuid guid) { return new (std::nothrow) ViewPoint(guid); }

ViewPoint* ViewPoint_FindById(EntityGuid guid) {
  // The cast needs this registry to hold nothing but ViewPoint objects; the constructor inserts
  // only those.
  return static_cast<ViewPoint*>(EntitySet_FindEntityByGuid(ViewPointRegistry(), guid));
}

void ViewPoint::Load(ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return;  // version -1: the defaults stay  // nothing to read: the defaults stay
  Entity::Load(r);
  ViewPointReadData(r, version, &data);
}

// Writes the flag word that ViewPointReadData expects from version 1 on, after three position and
// nine rotation floats.
void ViewPoint::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kViewPointVersion);
  Entity::Save(w);
  ChunkWriter_WriteVec3(w, data.position);
  for (float f : data.rotation) ChunkWriter_WriteF32(w, f);
  ChunkWriter_WriteU32(w, data.flag ? 1u : 0u);
}

// EntityCore is a virtual base, so this most derived class has to construct it itself.
ViewPointRuntime::ViewPointRuntime(EntityGuid id) : EntityCore(kViewPointClassId, id), RuntimeObject(id) {
  EntitySet_InsertRuntimeUnique(ViewPointRuntimeRegistry(), this);
}

ViewPointRuntime::~ViewPointRuntime() { EntitySet_RemoveRuntimeBoth(ViewPointRuntimeRegistry(), this); }

void ViewPointRuntime::Load(ChunkReader* r) { ViewPointRuntime_Load(this, r); }

void ViewPointRuntime_Load(ViewPointRuntime* v, ChunkReader* r) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return;  // version -1: the defaults stay
  EntityBaseRecord base;
  base.ownState = v->ownState;
  base.inheritedState = v->inheritedState;
  EntityCore_ReadBase(r, &base);  // the event links are skipped
  // The blueprint fields are copied out before the base record is freed.
  v->blueprintEntry = base.blueprintEntry;
  v->blueprintKey = base.blueprintKey;
  EntityBaseRecord_Free(&base);
  ViewPointReadData(r, version, &v->data);
}

// Null only without memory: a record whose version cannot be read still gives an object, with its
// default data.
RuntimeObject* ViewPointRuntime_CreateFromChunk(EntityGuid guid, ChunkReader* reader) {
  ViewPointRuntime* v = new (std::nothrow) ViewPointRuntime(guid);
  if (!v) return nullptr;
  ViewPointRuntime_Load(v, reader);
  return v;
}

// ---- the service: the running counterparts as the camera walks them

uint32_t GameEntitiesService::Viewpoint_Count() {
  uint32_t count = 0;
  EntitySetBucketWalk walk(ViewPointRuntimeRegistry(), true);
  while (walk.Next()) ++count;
  return count;
}

// Walks to the index-th counterpart in the same order as Viewpoint_Count, so indexes hold only
// while the registry does not change. A null out just asks whether the index exists.
bool GameEntitiesService::Viewpoint_Get(uint32_t index, ViewpointView* out) {
  EntitySetBucketWalk walk(ViewPointRuntimeRegistry(), true);
  uint32_t i = 0;
  while (void* member = walk.Next()) {
    if (i++ != index) continue;
    // The set hands out void pointers to RuntimeObject, so the cast goes back through that type
    // first.
    const ViewPointRuntime* v = static_cast<ViewPointRuntime*>(static_cast<RuntimeObject*>(member));
    if (!out) return true;
    out->id = v->guid;
    out->enabledA = v->ownState;
    out->enabledB = v->inheritedState;
    out->wantsSubject = v->data.flag;
    for (int k = 0; k < 3; ++k) out->position[k] = v->data.position[k];
    for (int k = 0; k < 9; ++k) out->rotation[k] = v->data.rotation[k];
    return true;
  }
  return false;
}
