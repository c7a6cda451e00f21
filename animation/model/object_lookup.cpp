/*
 * Resolves a record id against the pool the scene service holds at the time of the call, giving
 * null while there is no pool.
 */
#include "animation/model/object_lookup.h"

#include "foundation/containers/id_pool.h"

VisRecord* VisRecordPool_GetById(const void* /*context*/, int32_t id) {
  if (id == -1) return nullptr;
  IdPool* pool = SceneService_Get()->VisRecordPool();
  return pool ? static_cast<VisRecord*>(IdPool_Lookup(pool, id)) : nullptr;
}
