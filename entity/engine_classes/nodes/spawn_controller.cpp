/*
 * Spawns physical objects at spawn points, after a cooldown or by message, and keeps a list of
 * those still in play. Update and HandleMessage each build a request, choose a definition and a
 * point, and pass it to SpawnAt, which counts the new object and fires event links; RemoveSpawned
 * takes the object off the list again. Requests over the limits wait in a queue that Update serves
 * from the front. These paths share the counters and the flags for limit events already fired.
 */
#include "entity/engine_classes/nodes/spawn_controller.h"

#include <cmath>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/blueprint.h"

namespace {
constexpr float kSpawnHalfPi = 1.5707964f;
constexpr EntityGuid kSpawnPlayerGuid = 1000;
constexpr EntityGuid kSpawnPlayerDynamicGuid = 10000000;

ClassObjectTable* SpawnControllerTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

// Turns the no-limit value -1 into the largest int32, so limit minus totalSpawned stays positive:
// with 7 spawned, a plain -1 would give -8 and look used up.
int32_t SpawnCtlLimit(int32_t maxToSpawn) { return maxToSpawn == -1 ? 2147483647 : maxToSpawn; }

Vec3 SpawnNodePosition(const Node* n) { return Vec3{n->position[0], n->position[1], n->position[2]}; }
}  // namespace

PhysicalObject* Spawn_FindPlayerObject() {
  EntitySetListWalk walk(EntitySets_PhysicalObjects(), true);
  while (void* member = walk.Next()) {
    auto* o = static_cast<PhysicalObject*>(static_cast<Entity*>(member));
    if (o->guid == kSpawnPlayerGuid || o->guid == kSpawnPlayerDynamicGuid) return o;
  }
  return nullptr;
}

SpawnController::SpawnController(EntityGuid id, uint16_t cls)
    : Node(id, cls), pointPicker(SpawnPicker_Create(0, 0)), entryPicker(SpawnPicker_Create(0, 0)) {
  ClassObjectTable_Insert(SpawnControllerTable(), this);
  // Unlike the other nodes the controller updates every frame.
  regFlags |= kEntityRegWantsUpdates;
  if (!(regFlags & kEntityRegInUpdateSet)) {
    EntitySet_InsertEntity(EntitySets_Update(), this);
    regFlags |= kEntityRegInUpdateSet;
  }
}

SpawnController::~SpawnController() {
  Release();
  ClassObjectTable_Remove(SpawnControllerTable(), this);
  Heap_Free(queue);
}

Entity* SpawnController_Create(EntityGuid guid) { return new (std::nothrow) SpawnController(guid); }

// Leaves null pointers and zero counts behind, because it can run twice: from OnDestroyNotice and
// then from the destructor. The queue array keeps its capacity and is freed in the destructor.
void SpawnController::Release() {
  for (uint32_t i = 0; i < queueCount; ++i) FreeRequest(queue[i]);
  queueCount = 0;
  for (uint32_t i = 0; i < entryCount; ++i) delete entries[i];
  Heap_Free(entries);
  entries = nullptr;
  entryCount = 0;
  Heap_Free(points);
  points = nullptr;
  pointCount = 0;
  Heap_Free(inPlay);
  inPlay = nullptr;
  inPlayCount = inPlayCapacity = 0;
  delete pointPicker;
  pointPicker = nullptr;
  delete entryPicker;
  entryPicker = nullptr;
}

void SpawnController::OnDestroyNotice() {
  Release();
  Node::OnDestroyNotice();
}

// Offers the guid to the controllers in turn and stops at the first whose in-play list held it;
// false means none did.
bool SpawnControllers_ClaimRemoved(EntityGuid guid, bool killed) {
  ClassObjectTableWalk walk(SpawnControllerTable());
  while (Entity* e = walk.Next())
    if (static_cast<SpawnController*>(e)->RemoveSpawned(guid, killed)) return true;
  return false;
}

SpawnRequest* SpawnController::CreateRequest() { return new (std::nothrow) SpawnRequest(); }
void SpawnController::FreeRequest(SpawnRequest* request) { delete request; }
SpawnEntry* SpawnController::CreateEntry() { return new (std::nothrow) SpawnEntry(); }

// Room is needed for a whole batch: with a maximum of 5 and a batch of 2, 3 in play passes (5 - 3
// >= 2) and 4 in play waits.
bool SpawnController::CanSpawnNow() {
  // A network client's copy waits: the host's controller chooses and
  // spawns, and a client's choice would only run the points' placement
  // tests every frame for a spawn that is refused.
  return Spawn_MakesHere() && EntityCore_IsRunning(this) && pointCount != 0 && entryCount != 0 && cooldown <= 0.0f &&
         HasPickers() && GetMaxInPlay() - inPlayCount >= GetBatchSize();
}

// force lifts only the in-play limit. A used-up total still queues the request, which then waits
// until the limit is raised or the count is reset.
bool SpawnController::ShouldQueue(bool force) {
  return (!force && inPlayCount >= GetMaxInPlay()) || (GetMaxToSpawn() != -1 && totalSpawned >= GetMaxToSpawn());
}

void SpawnController::Update() {
  cooldown -= FrameClock_Get().gameDelta;
  if (!CanSpawnNow()) return;
  // The cooldown is tested once, before the loop, so a batch comes out within one frame. The
  // limits are tested again each round because each successful spawn raises both counters.
  for (int32_t round = 0; round < GetBatchSize(); ++round) {
    if (inPlayCount >= GetMaxInPlay()) return;
    if (GetMaxToSpawn() != -1 && totalSpawned >= GetMaxToSpawn()) return;
    SpawnRequest* request = nullptr;
    // The oldest queued request goes first, with the definition and point chosen when its message
    // came. A request is used up by its round even when the spawn fails.
    if (queueCount) {
      request = queue[0];
      for (uint32_t i = 1; i < queueCount; ++i) queue[i - 1] = queue[i];
      --queueCount;
      SpawnAt(request);
    } else {
      request = CreateRequest();
      if (!request) return;
      if (ChooseNew(request)) SpawnAt(request);
    }
    FreeRequest(request);
  }
}

namespace {
// Steps 1 and 2 of a new choice: the entry and its definition.
bool SpawnCtlChooseEntry(SpawnController* c, SpawnRequest* request) {
  uint32_t index = 0;
  if (!c->entryPicker || !c->entryPicker->Pick(c->entryCount, c->entries, &index)) return false;
  const SpawnEntry* e = c->entries[index];
  request->definition = Blueprint_FindProperty(e->blueprintKey, e->propertyKey);
  request->blueprintKey = e->blueprintKey;
  if (!request->definition) return false;
  request->propertyKey = request->definition->key;
  request->requestFlags = e->entryFlags;
  return true;
}

// Step 3: a point that passes, by the point picker.
bool SpawnCtlChoosePoint(SpawnController* c, SpawnRequest* request) {
  uint32_t index = 0;
  // EvaluatePoints has to come first: it rewrites currentWeight in the records that PickPoint is
  // then handed.
  if (!c->EvaluatePoints(request->definition) || !c->pointPicker ||
      !c->pointPicker->PickPoint(c->pointCount, c->points, &index))
    return false;
  request->spawnPoint = SpawnPoint_FindById(c->points[index].guid);
  return request->spawnPoint != nullptr;
}
}  // namespace

bool SpawnController::ChooseNew(SpawnRequest* request) {
  request->owner = this;
  return SpawnCtlChooseEntry(this, request) && SpawnCtlChoosePoint(this, request);
}

bool SpawnController::ChooseForMessage(SpawnRequest* request, const NetMessage* message) {
  SpawnRequestPayload p;
  if (!SpawnRequestPayload_Read(message, &p)) return false;
  request->owner = this;
  request->propertyKey = p.propertyKey;
  request->blueprintKey = p.blueprintKey;
  request->definition = Blueprint_FindProperty(p.blueprintKey, p.propertyKey);
  // An unknown definition falls back to the entry picker, which overwrites both keys. The
  // payload's flags are copied after this, so they replace those of the picked entry.
  if (!request->definition && !SpawnCtlChooseEntry(this, request)) return false;
  request->requestFlags = p.requestFlags;
  // A point named by the message skips the placement tests and needs only to be available. If it
  // is not, the request fails instead of moving to another point; a guid that finds no point
  // leaves the choice to the picker.
  if (SpawnPoint* named = SpawnPoint_FindById(p.spawnPoint)) {
    if (!named->IsAvailable()) return false;
    request->spawnPoint = named;
    return true;
  }
  return SpawnCtlChoosePoint(this, request);
}

bool SpawnController::EvaluatePoints(const AttribSet* definition) {
  bool any = false;
  for (uint32_t i = 0; i < pointCount; ++i) {
    SpawnPointRecord& rec = points[i];
    // Zeroed before the tests, so a point that fails one does not keep the weight of an earlier
    // pass.
    rec.currentWeight = 0.0f;
    SpawnPoint* p = SpawnPoint_FindById(rec.guid);
    if (!p || !EntityCore_IsRunning(p) || !p->AcceptsDefinition(definition) || !PlacementPasses(p, false)) continue;
    rec.currentWeight = rec.weight;
    any = true;
  }
  return any;
}

// Tests the point's own limits (-1 is none) and interval first, then how it lies to the viewer.
// force skips the second part, and without a viewer that part counts as passed.
bool SpawnController::PlacementPasses(SpawnPoint* p, bool force) {
  if (!((p->maxInPlay == -1 || p->inPlayCount < p->maxInPlay) && (p->maxToSpawn == -1 || p->totalSpawned < p->maxToSpawn)))
    return false;
  if (!(FrameClock_Get().gameTotal - p->lastSpawnTime > p->interval)) return false;
  if (force) return true;
  PhysicalObject* player = placementViewer ? placementViewer : Spawn_FindPlayerObject();
  if (!player) return true;
  const Vec3 eye = player->GetWorldPosition();
  const Vec3 at = SpawnNodePosition(p);
  const Vec3 d = Vec3_Sub(at, eye);
  if (scFlags & (kSpawnCtlFlagInView | kSpawnCtlFlagOutOfView)) {
    const Vec3 forward = Matrix3_Column(player->GetOrientation(), 2);
    const float len = Vec3_Length(d);
    const Vec3 u = len > 0.0f ? Vec3_Scale(d, 1.0f / len) : d;
    // Rounding can carry the dot past 1 for a point straight ahead: clamped
    // so the angle is a number.
    float dot = Vec3_Dot(forward, u);
    dot = dot < -1.0f ? -1.0f : dot > 1.0f ? 1.0f : dot;
    const float a = std::acos(dot);
    // The limit is a right angle to the forward axis, so in view means the half-space ahead, not
    // the screen. Both comparisons are strict, so an angle equal to kSpawnHalfPi fails either way.
    // With both flags set, the in-view test is the one used.
    if (scFlags & kSpawnCtlFlagInView) {
      if (!(a < kSpawnHalfPi)) return false;
    } else if (!(a > kSpawnHalfPi)) {
      return false;
    }
  }
  if (scFlags & kSpawnCtlFlagDistance) {
    // Both ends are inclusive: with a range of 10 to 50, a point 30 away gives 900, between 100
    // and 2500.
    const float sq = Vec3_Dot(d, d);
    if (sq < minDistance * minDistance || sq > maxDistance * maxDistance) return false;
  }
  // The hidden flag asks for an obstacle: a ray runs from the point just as far as the eye, and
  // the point passes only if it hits the world or an instance.
  if (p->spFlags & kSpawnPointFlagHidden) {
    const float len = Vec3_Length(Vec3_Sub(eye, at));
    RayQuery q{};
    q.origin = at;
    q.direction = len > 0.0f ? Vec3_Scale(Vec3_Sub(eye, at), 1.0f / len) : Vec3{0.0f, 1.0f, 0.0f};
    q.maxDistance = len;
    q.includeMask = -1;
    RayHit hit;
    RayHit_Reset(&hit, q);
    const bool world = WorldCollision_RayCast(q, &hit);
    const bool scenery = Instances_RayCast(q, &hit);
    if (!world && !scenery) return false;
  }
  return true;
}

// Callers keep ownership of the request and free it afterwards. Without a point or an object it
// returns before anything is counted, so a failed spawn starts no new cooldown. The object is
// registered before OnSpawned and the spawned event run.
void SpawnController::SpawnAt(SpawnRequest* request) {
  SpawnPoint* point = request->spawnPoint;
  if (!point) return;
  PhysicalObject* object = point->SpawnObject(request);
  if (!object) return;
  RegisterSpawned(object);
  point->OnSpawned(object, request);
  EngineClass_FireEventLinks(this, kSpawnEventSpawned);
}

void SpawnController::RegisterSpawned(PhysicalObject* object) {
  ++totalSpawned;
  // For a 32-bit random value, the shift and the scale by 1/2^31 give a fraction from 0 to 1: with
  // delays of 2 and 6, a fraction of 0.5 gives 2 + 0.5 * 4 = 4.
  cooldown = minDelay + float(Random_Next() >> 1) * (1.0f / 2147483648.0f) * (maxDelay - minDelay);
  SpawnGuids_Append(&inPlay, &inPlayCount, &inPlayCapacity, object->guid);
  // The first hundred spawns have numbered events, from 121 for the first to 220 for the
  // hundredth.
  if (totalSpawned <= 100) EngineClass_FireEventLinks(this, uint16_t(120 + totalSpawned));
  // Equality is enough here because the total rises by one per spawn; a limit moved below the
  // total is handled by CheckLimitEvents.
  if (!(scFlags & kSpawnCtlFlagAllSpawned) && totalSpawned == GetMaxToSpawn()) {
    EngineClass_FireEventLinks(this, kSpawnEventAllSpawned);
    scFlags |= kSpawnCtlFlagAllSpawned;
  }
}

bool SpawnController::RemoveSpawned(EntityGuid id, bool killed) {
  if (!SpawnGuids_Remove(inPlay, &inPlayCount, &inPlayCapacity, &inPlay, id)) return false;
  // A stopped controller still drops the guid and claims it, but fires no events and leaves
  // totalRemoved unchanged.
  if (!EntityCore_IsRunning(this)) return true;
  // True for the last object of a used-up limit: with 3 allowed and 3 spawned, 3 - 3 = 0 and the
  // list is now empty. The killed event goes out before the exhausted one.
  if (SpawnCtlLimit(GetMaxToSpawn()) - totalSpawned <= 0 && inPlayCount == 0) {
    if (killed) EngineClass_FireEventLinks(this, kSpawnEventKilled);
    EngineClass_FireEventLinks(this, kSpawnEventExhausted);
    scFlags |= kSpawnCtlFlagExhausted;
  } else if (killed) {
    EngineClass_FireEventLinks(this, kSpawnEventKilled);
  }
  ++totalRemoved;
  // totalRemoved counts removals of either kind, while only kills fire: after two plain removals,
  // a kill is the third and fires 253, not 251.
  if (killed && totalRemoved <= 100) EngineClass_FireEventLinks(this, uint16_t(250 + totalRemoved));
  return true;
}

// Run after the total limit changes, since no spawn or removal may follow to notice it. With 6
// spawned and the limit lowered from 10 to 4, 4 <= 6 fires the all-spawned event, and an empty
// in-play list fires the exhausted one too. The flags keep both from repeating.
void SpawnController::CheckLimitEvents() {
  if (!(scFlags & kSpawnCtlFlagExhausted) && SpawnCtlLimit(GetMaxToSpawn()) - totalSpawned < 1 && inPlayCount == 0) {
    EngineClass_FireEventLinks(this, kSpawnEventExhausted);
    scFlags |= kSpawnCtlFlagExhausted;
  }
  // No limit (-1) never counts as everything spawned.
  if (!(scFlags & kSpawnCtlFlagAllSpawned) && GetMaxToSpawn() != -1 && GetMaxToSpawn() <= totalSpawned) {
    EngineClass_FireEventLinks(this, kSpawnEventAllSpawned);
    scFlags |= kSpawnCtlFlagAllSpawned;
  }
}

bool SpawnController::HandleMessage(NetMessage* m) {
  switch (m ? m->type : 0) {
    case kSpawnerMessageSpawn: {
      SpawnRequestPayload p;
      if (!SpawnRequestPayload_Read(m, &p)) return true;
      if (!EntityCore_IsRunning(this) && !p.evenWhenInactive) return true;
      SpawnRequest* request = CreateRequest();
      if (!request) return true;
      if (ChooseForMessage(request, m)) {
        // The request belongs to this function until it is stored in the queue; otherwise it ends
        // at FreeRequest below.
        if (ShouldQueue(p.force != 0)) {
          // The capacity grows 4, 8, 16 and so on. If the allocation fails, the full old array
          // stays in use and the new request is freed instead of queued.
          if (queueCount == queueCapacity) {
            const uint32_t grown = queueCapacity ? queueCapacity * 2 : 4;
            auto* q = static_cast<SpawnRequest**>(Heap_AllocArray(sizeof(SpawnRequest*), grown));
            if (q) {
              for (uint32_t i = 0; i < queueCount; ++i) q[i] = queue[i];
              Heap_Free(queue);
              queue = q;
              queueCapacity = grown;
            }
          }
          if (queueCount < queueCapacity) {
            queue[queueCount++] = request;
            return true;
          }
        } else {
          SpawnAt(request);
        }
      }
      FreeRequest(request);
      return true;
    }
    case kSpawnerMessageDestroySpawned:
      SpawnGuids_SendDestroy(inPlay, inPlayCount, guid);
      return true;
    case kSpawnerMessageSetMaxInPlay: {
      int32_t relative = 0, value = 0;
      if (scFlags & kSpawnCtlFlagManual) return true;
      if (!Spawn_ReadLimitPayload(m, &relative, &value)) return true;
      SetMaxInPlay(relative == 0 ? value : Spawn_RelativeMaxInPlay(GetMaxInPlay(), value));
      return true;
    }
    case kSpawnerMessageSetMaxToSpawn: {
      int32_t relative = 0, value = 0;
      if (!Spawn_ReadLimitPayload(m, &relative, &value)) return true;
      SetMaxToSpawn(relative == 0 ? value : Spawn_RelativeMaxToSpawn(GetMaxToSpawn(), value));
      CheckLimitEvents();
      return true;
    }
    case kSpawnerMessageResetCount:
      // Clearing the flags with the totals lets both limit events fire again. Objects in play stay
      // listed and still count against the in-play limit.
      scFlags &= ~(kSpawnCtlFlagExhausted | kSpawnCtlFlagAllSpawned);
      totalSpawned = totalRemoved = 0;
      return true;
    default:
      return Node::HandleMessage(m);
  }
}

bool SpawnController::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  switch (nameHash) {
    case kSpawnPropMaxInPlay:
      VariantPtr_SetInt(out, GetMaxInPlay());
      return true;
    case kSpawnPropInPlay:
      VariantPtr_SetInt(out, inPlayCount);
      return true;
    case kSpawnPropTotalSpawned:
      VariantPtr_SetInt(out, totalSpawned);
      return true;
    case kSpawnPropMaxToSpawn:
      VariantPtr_SetInt(out, GetMaxToSpawn());
      return true;
    default:
      return Node::GetProperty(nameHash, out, argument);
  }
}

bool SpawnController::SetProperty(uint32_t nameHash, const VariantPtr* value) {
  if (nameHash != kSpawnPropMaxInPlay && nameHash != kSpawnPropMaxToSpawn) return EntityCore_SetProperty(this, nameHash, value);
  const VariantInt* v = value ? Variant_Cast<VariantInt>(value->value) : nullptr;
  // A missing value or one that is not an integer changes nothing, yet the property counts as
  // handled.
  if (!v) return true;
  if (nameHash == kSpawnPropMaxInPlay) {
    SetMaxInPlay(v->payload);
  } else {
    SetMaxToSpawn(v->payload);
    CheckLimitEvents();
  }
  return true;
}

namespace {
void SpawnCtlWriteEntries(ChunkWriter* w, SpawnEntry* const* entries, uint32_t count) {
  ChunkWriter_WriteU32(w, count);
  for (uint32_t i = 0; i < count; ++i) entries[i]->Save(w);
}
}  // namespace

// Load reads these fields back in the same order, so a change to the layout needs a new version
// and a matching branch there. Queued requests are not written.
void SpawnController::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSpawnControllerVersion);
  Node_SaveBlock(this, w);
  ChunkWriter_WriteI32(w, maxInPlay);
  ChunkWriter_WriteI32(w, maxToSpawn);
  ChunkWriter_WriteI32(w, batchSize);
  ChunkWriter_WriteF32(w, minDelay);
  ChunkWriter_WriteF32(w, maxDelay);
  SpawnCtlWriteEntries(w, entries, entryCount);
  ChunkWriter_WriteU32(w, entryPicker ? entryPicker->Type() : 0);
  ChunkWriter_WriteU32(w, pointCount);
  for (uint32_t i = 0; i < pointCount; ++i) {
    ChunkWriter_WriteU32(w, points[i].guid);
    ChunkWriter_WriteF32(w, points[i].weight);
    ChunkWriter_WriteF32(w, points[i].currentWeight);
  }
  ChunkWriter_WriteU32(w, pointPicker ? pointPicker->Type() : 0);
  ChunkWriter_WriteF32(w, maxDistance);
  ChunkWriter_WriteF32(w, minDistance);
  ChunkWriter_WriteU32(w, scFlags);
  ChunkWriter_WriteF32(w, cooldown);
  ChunkWriter_WriteI32(w, inPlayCount);
  ChunkWriter_WriteI32(w, totalSpawned);
  ChunkWriter_WriteI32(w, totalRemoved);
  for (int32_t i = 0; i < inPlayCount; ++i) ChunkWriter_WriteU32(w, inPlay[i]);
}

void SpawnController::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  Node_LoadBlock(this, r);
  if (version <= kSpawnControllerVersion) {
    ChunkReader_ReadI32(r, &maxInPlay);
    ChunkReader_ReadI32(r, &maxToSpawn);
    ChunkReader_ReadI32(r, &batchSize);
    ChunkReader_ReadF32(r, &minDelay);
    ChunkReader_ReadF32(r, &maxDelay);
    // Keeps the minimum from exceeding the maximum for RegisterSpawned: 8 and 5 load as 5 and 5. A
    // negative maximum is copied to the minimum, so -1 gives a cooldown of -1, which means no
    // wait.
    if (maxDelay > 1e30f) maxDelay = 1e30f;
    if (maxDelay < 0.0f) minDelay = maxDelay;
    else minDelay = minDelay < 0.0f ? 0.0f : minDelay > maxDelay ? maxDelay : minDelay;
    for (uint32_t i = 0; i < entryCount; ++i) delete entries[i];
    Heap_Free(entries);
    entries = nullptr;
    entryCount = 0;
    uint32_t count = 0;
    ChunkReader_ReadU32(r, &count);
    count = Spawn_BoundCount(r, count, version >= 3 ? 16 : 12, guid);
    if (count) entries = static_cast<SpawnEntry**>(Heap_AllocArray(sizeof(SpawnEntry*), count));
    for (uint32_t i = 0; entries && i < count; ++i) {
      SpawnEntry* e = CreateEntry();
      if (!e) break;
      if (version >= 3) {
        e->Load(r);
      } else {
        ChunkReader_ReadU32(r, &e->propertyKey);
        ChunkReader_ReadU32(r, &e->blueprintKey);
        ChunkReader_ReadF32(r, &e->weight);
      }
      entries[entryCount++] = e;
    }
    uint32_t type = 0;
    ChunkReader_ReadU32(r, &type);
    // A picker of the saved type is kept. A new one is given the number of entries just loaded, so
    // this has to follow the entries.
    if (!entryPicker || entryPicker->Type() != type) {
      delete entryPicker;
      entryPicker = SpawnPicker_Create(type, entryCount);
    }
    Heap_Free(points);
    points = nullptr;
    pointCount = 0;
    ChunkReader_ReadU32(r, &count);
    count = Spawn_BoundCount(r, count, 12, guid);
    if (count) points = static_cast<SpawnPointRecord*>(Heap_AllocArray(sizeof(SpawnPointRecord), count));
    for (uint32_t i = 0; points && i < count; ++i) {
      SpawnPointRecord rec;
      ChunkReader_ReadU32(r, &rec.guid);
      ChunkReader_ReadF32(r, &rec.weight);
      ChunkReader_ReadF32(r, &rec.currentWeight);
      points[pointCount++] = rec;
    }
    ChunkReader_ReadU32(r, &type);
    if (!pointPicker || pointPicker->Type() != type) {
      delete pointPicker;
      pointPicker = SpawnPicker_Create(type, pointCount);
    }
    ChunkReader_ReadF32(r, &maxDistance);
    ChunkReader_ReadF32(r, &minDistance);
    ChunkReader_ReadU32(r, &scFlags);
    ChunkReader_ReadF32(r, &cooldown);
    // The saved count goes into a local because SpawnGuids_Append raises inPlayCount itself as the
    // guids are read. Version 1 has a count but no guids, so its list ends up empty.
    int32_t live = 0;
    if (version >= 1) {
      ChunkReader_ReadI32(r, &live);
      ChunkReader_ReadI32(r, &totalSpawned);
    }
    if (version >= 6) ChunkReader_ReadI32(r, &totalRemoved);
    Heap_Free(inPlay);
    inPlay = nullptr;
    inPlayCount = inPlayCapacity = 0;
    if (version >= 2) {
      if (version <= 3) {
        uint32_t dropped = 0;
        // Versions 2 and 3 hold one more word here, read and dropped so that the guids after it
        // line up.
        ChunkReader_ReadU32(r, &dropped);
      }
      const uint32_t guids = live > 0 ? Spawn_BoundCount(r, uint32_t(live), 4, guid) : 0;
      for (uint32_t i = 0; i < guids; ++i) {
        EntityGuid g = kEntityGuidNone;
        ChunkReader_ReadU32(r, &g);
        SpawnGuids_Append(&inPlay, &inPlayCount, &inPlayCapacity, g);
      }
    }
    if (version < 5) cooldown = 0.0f;
  }
  // The constructor joined the update set before scFlags was known, so a manual controller can
  // leave it only after the flags are read.
  if (scFlags & kSpawnCtlFlagManual) {
    // A manual controller spawns only on request: it leaves the update set
    // and does not come back when it is activated.
    regFlags &= ~kEntityRegWantsUpdates;
    EngineClass_LeaveUpdateSet(this);
  }
}
