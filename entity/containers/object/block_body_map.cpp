/*
 * Keeps one record per block path, joining the physics body a block has at the moment with the
 * transform known for it, either a pose or a timed history. Detaching a body leaves pose and
 * history in place, so a body attached later under the same path can be put back where the block
 * was. Dynamic and kinematic bodies also hold a sync reference in the container runtime while
 * attached. Stored velocities come through callbacks set from outside.
 */
#include <new>

#include "app/console.h"
#include "entity/containers/object/container_object.h"
#include "entity/containers/runtime/container_runtime.h"
#include "entity/placed/transform_history.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

namespace {

ContainerVelocitySource g_bodyMapVelocities;

// History and pose are freed the way ContainerObject_SetBlockTransform allocates them: the history
// from the heap, the pose with new. The body is not touched, so a record must be detached first or
// its sync reference stays behind.
void BodyMapFreeRecord(BlockBodyRecord* r) {
  if (r->history) {
    TransformHistory_Free(r->history);
    Heap_Free(r->history);
  }
  delete r->pose;
  delete r;
}

bool BodyMapSyncedType(const PhysicsHandle* body) {
  return body && (body->type == kPhysicsBodyDynamic || body->type == kPhysicsBodyKinematic);
}

BlockRef BodyMapRef(const BlockBodyMap* map, const BlockBodyRecord* r) {
  return BlockRef{uint32_t(map->ownerId), uint32_t(r->blockPath), 0};
}

}  // namespace

void BlockBodyMap_SetVelocitySource(const ContainerVelocitySource& source) { g_bodyMapVelocities = source; }

BlockBodyRecord* BlockBodyMap_Find(BlockBodyMap* map, uint32_t pathCode) {
  TreeMapNode* n = map ? TreeMap_Find(&map->records, pathCode) : nullptr;
  return n ? static_cast<BlockBodyRecord*>(n->value) : nullptr;
}

BlockBodyRecord* BlockBodyMap_FindOrAdd(BlockBodyMap* map, uint32_t pathCode, bool* existed) {
  if (existed) *existed = false;
  if (!map) return nullptr;
  if (BlockBodyRecord* r = BlockBodyMap_Find(map, pathCode)) {
    if (existed) *existed = true;
    return r;
  }
  auto* r = new (std::nothrow) BlockBodyRecord;
  if (!r) return nullptr;
  r->pathCode = pathCode;
  // A record the map did not take is deleted here, so a returned record is always owned by the
  // map.
  if (!TreeMap_Insert(&map->records, pathCode, r)) {
    delete r;
    return nullptr;
  }
  return r;
}

void BlockBodyMap_AttachBody(BlockBodyMap* map, BlockBodyRecord* r, PhysicsHandle* body, int32_t blockPath) {
  if (!map || !r) return;
  // Detaching has to come before blockPath is overwritten, because the old sync reference is named
  // by the old path.
  BlockBodyMap_DetachBody(map, r);
  r->body = body;
  r->blockPath = blockPath;
  if (!body) return;
  if (BodyMapSyncedType(body) && blockPath != -1) {
    ContainerRuntime_AddBodySyncRef(BodyMapRef(map, r));
    // Remembers that a reference was taken, so that detaching gives back exactly that one without
    // asking for the body's type again.
    r->synced = 1;
  }
  ++map->attached;
}

void BlockBodyMap_DetachBody(BlockBodyMap* map, BlockBodyRecord* r) {
  if (!map || !r || !r->body) return;
  if (r->synced) ContainerRuntime_RemoveBodySyncRef(BodyMapRef(map, r));
  r->synced = 0;
  if (map->attached) --map->attached;
  r->body = nullptr;
}

void BlockBodyMap_DetachAll(BlockBodyMap* map) {
  if (!map) return;
  TreeIterator it;
  for (TreeMap_Begin(&map->records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it))
    BlockBodyMap_DetachBody(map, static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value));
}

void BlockBodyMap_ApplyStoredVelocity(BlockBodyMap* map, PhysicsHandle* body, int32_t pathId, bool useStored) {
  if (!map || !body || !NetGame_Get() || !g_bodyMapVelocities.blockVelocity) return;
  Vec3 linear{0, 0, 0}, angular{0, 0, 0};
  if (!g_bodyMapVelocities.blockVelocity(map->guid, pathId, useStored, &linear, &angular)) return;
  if (!ContainerObject_Finite(linear) || !ContainerObject_Finite(angular)) return;
  // The limit is on squared length: a velocity of 0.0005 gives 2.5e-7 and counts as none, while
  // 0.001 is about where it starts to count. One of the two being large enough sets both.
  if (Vec3_LengthSq(linear) >= 1e-6f || Vec3_LengthSq(angular) >= 1e-6f) PhysicsHandle_SetVelocities(body, linear, angular);
}

namespace {
// The newest sample of a history, or null.
const TransformSample* BodyMapNewest(const TransformHistory* h) {
  if (!h || !h->samples || h->newest == kTransformHistoryEmpty) return nullptr;
  return &h->samples[h->newest < 0 ? 0 : h->newest];
}
}  // namespace

// True means that a transform was known, even when the body stood there already and nothing was
// moved. A pose wins over a history; with neither the body is left alone.
bool BlockBodyRecord_PlaceBody(BlockBodyRecord* r) {
  if (!r || !r->body) return false;
  Vec3 target;
  Quat rotation;
  if (r->pose) {
    target = r->pose->position;
    rotation = r->pose->rotation;
  } else if (BodyMapNewest(r->history)) {
    Vec3 velocity;
    TransformHistory_SamplePosition(r->history, &target, &velocity);
    rotation = TransformHistory_SampleRotation(r->history);
  } else {
    return false;
  }
  const Vec3 at = PhysicsHandle_GetPosition(r->body);
  // Differences below about 0.001 in distance are ignored, so a body in place is not written
  // again.
  if (Vec3_DistanceSq(at, target) >= 1e-6f) {
    if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) {
      PhysicsHandle_Teleport(r->body, target);
    } else {
      PhysicsHandle_SetPosition(r->body, target);
    }
  }
  Matrix3 m;
  Quat_ToMatrix3(rotation, &m);
  if (Matrix3_Differs(PhysicsHandle_GetOrientation(r->body), m)) PhysicsHandle_SetOrientation(r->body, m);
  if (ContainerObjects_Tracing())
    Console_PrintfNarrow("Containers.TraceObjects: block %d placed at %.3f %.3f %.3f", r->blockPath, target.x,
                         target.y, target.z);
  return true;
}

bool BlockBodyMap_PlaceFromParent(BlockBodyMap* map, BlockBodyRecord* r, BlockBodyRecord* parent,
                                  ContainerObject* object) {
  if (!map || !r || !parent || !object) return false;
  if (parent->pose) {
    ContainerObject_SetBlockTransform(object, r->pathCode, parent->pose->position, parent->pose->rotation,
                                      GameClock_Time());
  } else if (const TransformSample* s = BodyMapNewest(parent->history)) {
    // Stored sample times include the history's delay, so it is taken off again: a sample at 5.1
    // with a delay of 0.1 is handed on as 5.0.
    ContainerObject_SetBlockTransform(object, r->pathCode, s->position, s->rotation, s->time - parent->history->delay);
  } else {
    return false;
  }
  const bool placed = BlockBodyRecord_PlaceBody(r);
  if (placed) BlockBodyMap_ApplyStoredVelocity(map, r->body, int32_t(r->pathCode), true);
  return placed;
}

void BlockBodyMap_SyncBodies(BlockBodyMap* map) {
  if (!map || map->records.count == 0) return;
  bool exists = false, gives = false;
  if (NetGame_Get() && g_bodyMapVelocities.hasStored) {
    exists = true;
    gives = g_bodyMapVelocities.hasStored(map->guid);
  }
  TreeIterator it;
  for (TreeMap_Begin(&map->records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it)) {
    auto* r = static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value);
    if (!r->body) continue;
    // A record with a pose asks for a velocity even when the source has nothing stored for this
    // container; one without a pose asks just when it has.
    if (exists && (r->pose || gives)) BlockBodyMap_ApplyStoredVelocity(map, r->body, int32_t(r->pathCode), false);
    BlockBodyRecord_PlaceBody(r);
  }
  // Reported once after the whole walk, so that every body has had its turn at the stored values.
  if (gives && g_bodyMapVelocities.storedApplied) g_bodyMapVelocities.storedApplied(map->guid);
}

void BlockBodyMap_PruneUnused(BlockBodyMap* map) {
  if (!map) return;
  // Keys are gathered first: removal would disturb the walk.
  uint32_t keys[64];
  // Works in rounds of 64 keys: 150 unused records go as 64, 64 and 22, and the short round ends
  // the loop.
  for (;;) {
    uint32_t n = 0;
    TreeIterator it;
    for (TreeMap_Begin(&map->records, &it); !TreeIterator_AtEnd(&it) && n < 64; TreeIterator_Advance(&it)) {
      auto* r = static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value);
      // A pose or a history alone keeps the record, since it is what places the block's next body.
      if (!r->history && !r->pose && !r->body) keys[n++] = r->pathCode;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (BlockBodyRecord* r = BlockBodyMap_Find(map, keys[i])) {
        TreeMap_Remove(&map->records, keys[i]);
        BodyMapFreeRecord(r);
      }
    }
    if (n < 64) return;
  }
}

void BlockBodyMap_Clear(BlockBodyMap* map) {
  if (!map) return;
  // References are given back while the records still exist; afterwards the tree holds dangling
  // values until TreeMap_Clear, so nothing may look one up in between.
  BlockBodyMap_DetachAll(map);
  TreeIterator it;
  for (TreeMap_Begin(&map->records, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it))
    BodyMapFreeRecord(static_cast<BlockBodyRecord*>(TreeIterator_Node(&it)->value));
  TreeMap_Clear(&map->records);
  map->attached = 0;
}
