/*
 * Turns a spawn message into a placed, started and counted game object, and keeps the counts right
 * as objects go away. A request passes from the limit check through the choice of an entry,
 * creation by class and placement to the counting, and a step that fails ends it. Removals come
 * back through the spawner service, which walks the table of points until one finds the GUID on
 * its own list. That table and the set of spawned objects are shared state. Saved data is read
 * back in the order it was written, with older layouts told apart by a version word.
 */
#include "entity/engine_classes/nodes/spawn_point.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/nodes/spawn_controller.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/entities/entity_chunk.h"

namespace {
constexpr uint16_t kSpawnMessageDestroy = 2;
constexpr uint16_t kSpawnGS2NodeClassId = 80;

// Function-local statics build the table on the first call, so the first point constructed finds
// it ready. The second static exists to run the init once.
ClassObjectTable* SpawnPointTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 64);
  (void)made;
  return &table;
}

float SpawnNow() { return FrameClock_Get().gameTotal; }

// ---- pickers
float SpawnEntryWeight(const void* items, uint32_t i) { return static_cast<SpawnEntry* const*>(items)[i]->weight; }
float SpawnPointWeight(const void* items, uint32_t i) {
  return static_cast<const SpawnPointRecord*>(items)[i].currentWeight;
}

// Holds no state, so each draw is independent of the last. Entries are drawn by their fixed
// weight, points by currentWeight, which is 0 for a point that is ruled out.
class SpawnWeightedPicker : public SpawnPicker {
 public:
  uint32_t Type() const override { return 0; }
  bool Pick(uint32_t count, SpawnEntry* const* entries, uint32_t* index) override {
    return SpawnPick_Weighted(count, entries, &SpawnEntryWeight, index);
  }
  bool PickPoint(uint32_t count, const SpawnPointRecord* points, uint32_t* index) override {
    return SpawnPick_Weighted(count, points, &SpawnPointWeight, index);
  }
};

class SpawnShuffledPicker : public SpawnPicker {
 public:
  // The cycle length is fixed here. With a count of 0 no sequence is begun and both picks answer
  // false.
  explicit SpawnShuffledPicker(uint32_t count) : made(count > 0) {
    if (!made) return;
    sequence.n = int32_t(count);
    RandomSequence_Begin(&sequence);
  }
  uint32_t Type() const override { return 1; }
  bool Pick(uint32_t count, SpawnEntry* const*, uint32_t* index) override {
    if (!made) return false;
    const int32_t i = SpawnPick_NextShuffled(&sequence);
    // A cycle made over more entries than are left now answers nothing.
    if (i < 0 || uint32_t(i) >= count) return false;
    *index = uint32_t(i);
    return true;
  }
  bool PickPoint(uint32_t count, const SpawnPointRecord* points, uint32_t* index) override {
    if (!made) return false;
    // Draws spent on skipped points stay used in the cycle. The bound of count draws ends the loop
    // when no point has a weight above 0.
    for (uint32_t draw = 0; draw < count; ++draw) {
      const int32_t i = SpawnPick_NextShuffled(&sequence);
      // Written as a negated comparison so that a NaN weight is skipped too.
      if (i < 0 || uint32_t(i) >= count || !(points[i].currentWeight > 0.0f)) continue;
      *index = uint32_t(i);
      return true;
    }
    return false;
  }
  RandomSequence sequence;
  bool made;
};

class SpawnRoundRobinPicker : public SpawnPicker {
 public:
  uint32_t Type() const override { return 2; }
  bool Pick(uint32_t count, SpawnEntry* const*, uint32_t* index) override {
    if (count == 0) return false;
    *index = Step(count);
    return true;
  }
  bool PickPoint(uint32_t count, const SpawnPointRecord* points, uint32_t* index) override {
    if (next >= count) next = 0;
    // Step moves on even past skipped points, so the next call starts after the point returned.
    // With count 3, next 2 and weight 0 at index 2, the loop skips 2, returns 0 and leaves next at
    // 1.
    for (uint32_t step = 0; step < count; ++step) {
      const uint32_t i = Step(count);
      if (points[i].currentWeight > 0.0f) {
        *index = i;
        return true;
      }
    }
    return false;
  }
  // The stored index (reset to 0 when not below count), then advanced.
  uint32_t Step(uint32_t count) {
    // The count can be smaller than at the last call, so a stored index may be out of range by
    // now.
    if (next >= count) next = 0;
    const uint32_t i = next;
    next = next + 1 >= count ? 0 : next + 1;
    return i;
  }
  uint32_t next = 0;
};

void SpawnFire(Entity* e, uint16_t key) { EngineClass_FireEventLinks(e, key); }

// Maps "no limit" (-1) to the largest int, so that limit minus totalSpawned stays above 0 and the
// exhausted tests need no case of their own.
int32_t SpawnLimit(int32_t maxToSpawn) { return maxToSpawn == -1 ? 2147483647 : maxToSpawn; }
}  // namespace

// ---- entries ----------------------------------------------------------------

void SpawnEntry::Save(ChunkWriter* w) {
  // Five words, 20 bytes, in the order Load expects. A new field needs a new version and a
  // matching test in Load.
  ChunkWriter_WriteU32(w, kSpawnEntryVersion);
  ChunkWriter_WriteU32(w, propertyKey);
  ChunkWriter_WriteU32(w, blueprintKey);
  ChunkWriter_WriteF32(w, weight);
  ChunkWriter_WriteU32(w, entryFlags);
}

void SpawnEntry::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  // A newer version leaves the fields as they were.
  if (version > kSpawnEntryVersion) return;
  ChunkReader_ReadU32(r, &propertyKey);
  ChunkReader_ReadU32(r, &blueprintKey);
  ChunkReader_ReadF32(r, &weight);
  // Version 0 ends after the weight (16 bytes) and entryFlags keeps its value.
  if (version == 1) ChunkReader_ReadU32(r, &entryFlags);
}

void SpawnEntry::Reset() {
  weight = 1.0f;
  propertyKey = blueprintKey = entryFlags = 0;
}

void SpawnEntry::CopyFrom(const SpawnEntry& o) {
  weight = o.weight;
  propertyKey = o.propertyKey;
  blueprintKey = o.blueprintKey;
  entryFlags = o.entryFlags;
}

// An empty list sets no restriction and accepts even a null definition, which is why the count is
// tested first. Just the property key is compared; the blueprint key plays no part.
bool SpawnEntries_Accept(SpawnEntry* const* entries, uint32_t count, const AttribSet* def) {
  if (count == 0) return true;
  if (!def) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = entries[i]->propertyKey;
    if (key == def->key) return true;
    if (def->key != 0 && def->parent && AttribSet_HasId(def, key, false)) return true;
  }
  return false;
}

// ---- requests, pickers, limits -----------------------------------------------

bool SpawnRequestPayload_Read(const NetMessage* m, SpawnRequestPayload* out) {
  *out = SpawnRequestPayload{};
  // The output was reset before this test, so after a false return the caller sees the defaults
  // and no stale data.
  if (!m || !m->payload || m->payloadLength < 12) return false;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  std::memcpy(&out->propertyKey, p, 4);
  std::memcpy(&out->blueprintKey, p + 4, 4);
  std::memcpy(&out->requestFlags, p + 8, 4);
  // Each later field has its own length test: 16 bytes give the point but leave force at 0, 17 add
  // force, 18 add the last byte. The copies by memcpy need no alignment of the payload.
  if (m->payloadLength >= 16) std::memcpy(&out->spawnPoint, p + 12, 4);
  if (m->payloadLength >= 17) out->force = p[16];
  if (m->payloadLength >= 18) out->evenWhenInactive = p[17];
  return true;
}

// Null can also mean that the allocation failed, so callers test the result for every type.
SpawnPicker* SpawnPicker_Create(uint32_t type, uint32_t count) {
  switch (type) {
    case 0:
      return new (std::nothrow) SpawnWeightedPicker();
    case 1:
      return new (std::nothrow) SpawnShuffledPicker(count);
    case 2:
      return new (std::nothrow) SpawnRoundRobinPicker();
    default:
      return nullptr;
  }
}

// Walks the weights until their running sum reaches a random share of the total; weights are
// expected not to be negative. With weights 1 and 3 and a draw of one half, r is 2: the running
// sum is 1, then 4, so index 1 is picked. Index is left untouched on false.
bool SpawnPick_Weighted(uint32_t count, const void* items, SpawnWeightFn weightAt, uint32_t* index) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < count; ++i) sum += weightAt(items, i);
  if (sum == 0.0f) return false;
  const float r = float(Random_Next() >> 1) * (1.0f / 2147483648.0f) * sum;
  float running = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    running += weightAt(items, i);
    // The largest 31-bit draw rounds up to 2^31 as a float, so r can equal the sum. The test with
    // <= still finds an index then, as both loops add the weights in the same order.
    if (r <= running) {
      *index = i;
      return true;
    }
  }
  return false;
}

int32_t SpawnPick_NextShuffled(RandomSequence* s) {
  int32_t i = RandomSequence_Next(s);
  // A negative index marks the end of the cycle. The second call can be negative as well, which is
  // why the pickers test the result again.
  if (i < 0) {
    RandomSequence_Begin(s);
    i = RandomSequence_Next(s);
  }
  return i;
}

// The sum is taken in 64 bits so that a huge delta cannot overflow, then held to 1..9999: 3 with
// delta -5 gives -2 and so 1.
int32_t Spawn_RelativeMaxInPlay(int32_t current, int32_t delta) {
  const int64_t v = int64_t(current) + delta;
  return v < 1 ? 1 : v > 9999 ? 9999 : int32_t(v);
}

// A sum below 0 becomes -1, which means no limit, while a sum of exactly 0 allows no spawn at all:
// 6 with delta -6 gives 0, 6 with delta -10 gives -1. The upper end is 9999.
int32_t Spawn_RelativeMaxToSpawn(int32_t current, int32_t delta) {
  const int64_t v = int64_t(current) + delta;
  return v < 0 ? -1 : v > 9998 ? 9999 : int32_t(v);
}

// The message itself must not be null; HandleMessage ensures this, as a null message does not
// reach the cases that call here.
bool Spawn_ReadLimitPayload(const NetMessage* m, int32_t* relative, int32_t* value) {
  if (!m->payload || m->payloadLength < 8) return false;
  std::memcpy(relative, m->payload, 4);
  std::memcpy(value, static_cast<const uint8_t*>(m->payload) + 4, 4);
  return true;
}

uint32_t Spawn_BoundCount(ChunkReader* r, uint32_t count, uint32_t minBytes, EntityGuid owner) {
  // Keeps a damaged count from driving a huge allocation or a long loop. With 100 bytes left and
  // records of 16, room is 6, so a stored count of 10 is cut to 6. A minBytes of 0 counts as 1 to
  // avoid dividing by zero.
  const uint64_t room = ChunkReader_BytesAvailable(r) / (minBytes ? minBytes : 1);
  if (count <= room) return count;
  Console_PrintfNarrow("Spawner %u: %u records stored, room for %u", owner, count, uint32_t(room));
  return uint32_t(room);
}

// ---- the GUID lists -------------------------------------------------------------

namespace {
bool SpawnGuidsResize(EntityGuid** guids, int32_t count, int32_t* capacity) {
  // Capacity goes in steps of 4 with at least one place spare: counts 1 to 3 give 4, counts 4 to 7
  // give 8.
  const int32_t want = count > 0 ? (count & ~3) + 4 : 0;
  if (want == *capacity) return true;
  if (want == 0) {
    Heap_Free(*guids);
    *guids = nullptr;
    *capacity = 0;
    return true;
  }
  auto* grown = static_cast<EntityGuid*>(Heap_AllocArray(sizeof(EntityGuid), uint32_t(want)));
  // The old array is released further down, after the copy, so a failed allocation leaves the list
  // as it was.
  if (!grown) return false;
  // When growing, count already includes the GUID about to be added, so the smaller old capacity
  // bounds the copy.
  const int32_t keep = count < *capacity ? count : *capacity;
  if (*guids && keep > 0) std::memcpy(grown, *guids, sizeof(EntityGuid) * uint32_t(keep));
  Heap_Free(*guids);
  *guids = grown;
  *capacity = want;
  return true;
}
}  // namespace

bool SpawnGuids_Append(EntityGuid** guids, int32_t* count, int32_t* capacity, EntityGuid guid) {
  if (*count + 1 > *capacity && !SpawnGuidsResize(guids, *count + 1, capacity)) return false;
  (*guids)[(*count)++] = guid;
  return true;
}

// Takes out the first match and does not keep the order of the list. Storage must be the address
// of the pointer passed as guids, since it is set to null when the last GUID goes.
bool SpawnGuids_Remove(EntityGuid* guids, int32_t* count, int32_t* capacity, EntityGuid** storage, EntityGuid guid) {
  for (int32_t i = 0; i < *count; ++i) {
    if (guids[i] != guid) continue;
    guids[i] = guids[*count - 1];
    --*count;
    // This frees the array that guids points to, so nothing may read it afterwards.
    if (*count == 0) SpawnGuidsResize(storage, 0, capacity);
    return true;
  }
  return false;
}

void SpawnGuids_SendDestroy(const EntityGuid* guids, int32_t count, EntityGuid from) {
  for (int32_t i = 0; i < count; ++i) {
    NetMessage* m = NetMessage_Alloc(kSpawnMessageDestroy, 0, 0, nullptr);
    // A failed allocation costs one object its message; the others still get theirs.
    if (!m) continue;
    m->destination = guids[i];
    m->target = from;
    NetMessage_Route(m, true, true);
  }
}

// ---- creation and the spawned set -------------------------------------------------

bool Spawn_MakesHere() { return !NetGame_IsNetworked() || NetGame_IsAuthority(); }

// Null covers several cases: no definition, a machine that does not spawn, class 0, no registry
// slot, no creator, or a creator that returned null. The caller still has to place, count and
// start the entity.
Entity* Spawn_CreateFromDefinition(const AttribSet* definition) {
  if (!definition) return nullptr;
  // The host spawns for the level: what it makes reaches a client by its
  // state, under the host's id. A client's copy of a spawner spawning too
  // would add a soldier of its own that no other machine knows, under a
  // dynamic id the host hands out for something else.
  if (!Spawn_MakesHere()) return nullptr;
  const uint32_t classId = uint32_t(AttribSet_GetInt(definition, kSpawnAttrClassId, 0));
  if (classId == 0) return nullptr;
  // Taken before the class lookup, so a failed lookup uses up a GUID as well.
  const EntityGuid guid = EntityGuid_TakeDynamic();
  // Ids 98..0x7FFF would land on a game class's slot: they name no class.
  const uint32_t index = EntityClass_IndexOf(classId);
  if (index == kEntityClassNoIndex) {
    Console_PrintfNarrow("Spawn: definition %u names class %u, which has no registry slot", definition->key, classId);
    return nullptr;
  }
  const EntityClassEntry* row = EntityRegistry_EntityAt(index);
  if (!row || !row->create) return nullptr;
  Entity* made = row->create(guid);
  const int32_t link = AttribSet_GetInt(definition, NameHash_Compute(kSpawnAttrEventLinkName), 0);
  // Links the entity already has win over the one from the definition. If the allocation below
  // fails, the entity is still returned, without the link.
  if (made && link != 0 && made->linkCount == 0) {
    if (auto* links = static_cast<EventLink*>(Heap_Alloc(sizeof(EventLink)))) {
      // The attribute packs two halves: 0x00030005 gives event key 3 and script index 5.
      links->eventKey = uint16_t(uint32_t(link) >> 16);
      links->scriptIndex = uint16_t(uint32_t(link) & 0xFFFFu);
      Heap_Free(made->links);
      made->links = links;
      made->linkCount = 1;
    }
  }
  return made;
}

EntitySet* SpawnedObjects() {
  static EntitySet set;
  static bool made = EntitySet_InitEntities(&set, 6);
  (void)made;
  return &set;
}

bool SpawnedObjects_Insert(PhysicalObject* o) {
  // Keeps GUIDs unique in the set, so inserting an object again, as Start may do, changes nothing.
  if (EntitySet_FindEntityByGuid(SpawnedObjects(), o->guid)) return false;
  return EntitySet_InsertEntity(SpawnedObjects(), o);
}

void SpawnedObjects_Remove(EntityGuid guid) {
  if (void* m = EntitySet_FindMember(SpawnedObjects(), guid, false))
    EntitySet_RemoveEntityBoth(SpawnedObjects(), static_cast<Entity*>(m));
}

namespace {
// Forwards the service's calls to the functions here. The points' answer goes back to the caller,
// while the controllers' answer is dropped because that call returns nothing.
class EngineSpawnerService : public SpawnerService {
 public:
  bool InSpawnedSet(EntityGuid guid) override { return EntitySet_FindMember(SpawnedObjects(), guid, false) != nullptr; }
  void RemoveFromSpawnedSet(EntityGuid guid) override { SpawnedObjects_Remove(guid); }
  bool SpawnPointsNotifyRemoved(EntityGuid guid, bool killed) override { return SpawnPoints_ClaimRemoved(guid, killed); }
  void SpawnControllersNotifyRemoved(EntityGuid guid, bool killed) override {
    SpawnControllers_ClaimRemoved(guid, killed);
  }
};
EngineSpawnerService g_engineSpawners;
}  // namespace

// The service is given a plain pointer; the object behind it has static storage, so it is not tied
// to the life of a level or a spawner.
void Spawners_Install() { SpawnerService_Install(&g_engineSpawners); }
SpawnerService* Spawners_EngineService() { return &g_engineSpawners; }

// ---- the spawn point ----------------------------------------------------------------

SpawnPoint::SpawnPoint(EntityGuid id, uint16_t cls) : OrientedNode(id, cls), lastSpawnTime(SpawnNow()) {
  // From here on SpawnPoint_FindById and the removal walk can reach this point. The destructor
  // takes it out again, or the table would keep a dangling pointer.
  ClassObjectTable_Insert(SpawnPointTable(), this);
}

SpawnPoint::~SpawnPoint() {
  DestroyEntries();
  // Frees the list of GUIDs; the objects on it are sent no destroy message from here.
  Heap_Free(inPlay);
  delete picker;
  ClassObjectTable_Remove(SpawnPointTable(), this);
}

void SpawnPoint::DestroyEntries() {
  for (uint32_t i = 0; i < entryCount; ++i) delete entries[i];
  Heap_Free(entries);
  // The fields are reset because Load also calls this and then fills the list again from 0.
  entries = nullptr;
  entryCount = 0;
}

Entity* SpawnPoint_Create(EntityGuid guid) { return new (std::nothrow) SpawnPoint(guid); }

SpawnPoint* SpawnPoint_FindById(EntityGuid guid) {
  // The cast relies on the table holding nothing but spawn points, which is so because their
  // constructor does the inserting.
  return static_cast<SpawnPoint*>(ClassObjectTable_Find(SpawnPointTable(), guid));
}

bool SpawnPoints_ClaimRemoved(EntityGuid guid, bool killed) {
  ClassObjectTableWalk walk(SpawnPointTable());
  while (Entity* e = walk.Next()) {
    // The walk skips points pending destruction whether or not the removal
    // is a kill; an object no point claims leaves the spawned set anyway.
    if (static_cast<SpawnPoint*>(e)->RemoveSpawned(guid, killed)) return true;
  }
  return false;
}

// Force lifts the limit on live objects but not the one on the total. With maxInPlay 2 and 2
// alive, and 5 of 6 spawned, a forced request passes and a plain one fails; at 6 of 6 both fail.
bool SpawnPoint::CanSpawn(bool force) const {
  return (force || maxInPlay == -1 || inPlayCount < maxInPlay) && (maxToSpawn == -1 || totalSpawned < maxToSpawn);
}

SpawnRequest* SpawnPoint::CreateRequest() { return new (std::nothrow) SpawnRequest(); }
// Undoes CreateRequest. SpawnRequest has no virtual destructor, so a subclass that makes a larger
// request must override this as well.
void SpawnPoint::FreeRequest(SpawnRequest* request) { delete request; }
SpawnEntry* SpawnPoint::CreateEntry() { return new (std::nothrow) SpawnEntry(); }

bool SpawnPoint::AcceptsDefinition(const AttribSet* definition) {
  return SpawnEntries_Accept(entries, entryCount, definition);
}

bool SpawnPoint::ChooseEntry(SpawnRequest* request, const NetMessage* message) {
  SpawnRequestPayload p;
  // The message names its own definition when both keys are set. If either is 0, or the payload is
  // too short, the choice falls to the entry list below.
  if (SpawnRequestPayload_Read(message, &p) && p.blueprintKey != 0 && p.propertyKey != 0) {
    request->blueprintKey = p.blueprintKey;
    request->propertyKey = p.propertyKey;
    request->definition = Blueprint_FindProperty(p.blueprintKey, p.propertyKey);
    if (!request->definition) return false;
    request->requestFlags = p.requestFlags;
    // The request is already filled in when this answers false, so the caller must go by the
    // result and not by the request's fields.
    return !RestrictsToEntries() || AcceptsDefinition(request->definition);
  }
  if (entryCount == 0) return false;
  // Made at the first draw, because a shuffled cycle needs the final entry count. Load drops the
  // picker for the same reason.
  if (!picker) picker = SpawnPicker_Create(pickerType, entryCount);
  uint32_t index = 0;
  if (!picker || !picker->Pick(entryCount, entries, &index)) return false;
  const SpawnEntry* e = entries[index];
  request->blueprintKey = e->blueprintKey;
  request->propertyKey = e->propertyKey;
  request->definition = Blueprint_FindProperty(e->blueprintKey, e->propertyKey);
  if (!request->definition) return false;
  request->requestFlags = e->entryFlags;
  return true;
}

// Creates, places and counts the object, but leaves starting it to OnSpawned. Counting comes
// first, so for the last allowed object event 250 fires before event 223.
PhysicalObject* SpawnPoint::SpawnObject(SpawnRequest* request) {
  Entity* entity = Spawn_CreateFromDefinition(request->definition);
  if (!entity) return nullptr;
  entity->blueprintEntry = request->propertyKey;
  entity->blueprintKey = request->blueprintKey;
  PhysicalObject* object = PhysicalObject_FindByGuid(entity->guid);
  if (!object) {
    // Only physical objects can be placed and counted.
    entity->RequestDestroy();
    return nullptr;
  }
  ApplySpawnSettings(object, request);
  RegisterSpawned(object);
  return object;
}

void SpawnPoint::ApplySpawnSettings(PhysicalObject* object, SpawnRequest* request) {
  // Applied before the spawn settings and the transform, so what the point sets below comes last.
  EntityCore_ApplyOwnBlueprint(object);
  if (PhysicalSpawnSettings* s = object->SpawnSettings()) {
    s->gs2Node = gs2Node;
    // Copies the one placement bit from the point and keeps the object's other flags.
    s->flags = (s->flags & ~kSpawnPointFlagAtGS2Node) | (spFlags & kSpawnPointFlagAtGS2Node);
    if (request->requestFlags) s->requestFlags = request->requestFlags;
  }
  Vec3 position;
  Matrix3 rotation;
  GetSpawnTransform(&position, &rotation, request->owner ? request->owner->guid : kEntityGuidNone);
  object->SetTransform(position, rotation, false);
}

void SpawnPoint::GetSpawnTransform(Vec3* position, Matrix3* rotation, EntityGuid) {
  const OrientedNode* from = this;
  // Falls back to the point's own transform when the flag is off, the node is not found or it is
  // of another class. The IsA test must stay ahead of the cast.
  if (spFlags & kSpawnPointFlagAtGS2Node) {
    Node* n = Node_FindById(gs2Node);
    if (n && n->IsA(kSpawnGS2NodeClassId)) from = static_cast<OrientedNode*>(n);
  }
  *position = Vec3{from->position[0], from->position[1], from->position[2]};
  *rotation = OrientedNode_Matrix(from);
}

void SpawnPoint::RegisterSpawned(PhysicalObject* object) {
  SpawnGuids_Append(&inPlay, &inPlayCount, &inPlayCapacity, object->guid);
  lastSpawnTime = SpawnNow();
  ++totalSpawned;
  SpawnedObjects_Insert(object);
  // Fires on the spawn that reaches the limit, for example the sixth of 6. The flag keeps the
  // event from repeating until message 137 clears it.
  if (!(spFlags & kSpawnPointFlagAllSpawned) && maxToSpawn == totalSpawned) {
    SpawnFire(this, kSpawnEventAllSpawned);
    spFlags |= kSpawnPointFlagAllSpawned;
  }
}

// The order matters to listeners: the object learns its owner and point, gets its active state and
// is started, and then the event fires. Requests made by this class's message handler have no
// owner, so they pass kEntityGuidNone.
void SpawnPoint::OnSpawned(PhysicalObject* object, SpawnRequest* request) {
  object->OnSpawnedBy(request->owner ? request->owner->guid : kEntityGuidNone, guid);
  EntityCore_SetActive(object, (object->ownState & 1) != 0);
  object->Start();
  SpawnFire(this, kSpawnEventSpawned);
}

bool SpawnPoint::RemoveSpawned(EntityGuid id, bool killed) {
  // False tells the walk in SpawnPoints_ClaimRemoved to try the next point.
  if (!SpawnGuids_Remove(inPlay, &inPlayCount, &inPlayCapacity, &inPlay, id)) return false;
  SpawnedObjects_Remove(id);
  // The list and the set are updated in any case; just the events depend on the point running.
  if (EntityCore_IsRunning(this)) {
    // Exhausted means nothing left to spawn and nothing alive. With 6 of 6 spawned, removing the
    // last live object fires 3 if it was killed, then 120; removing an earlier one fires 3 at
    // most. totalSpawned does not go down on a removal.
    if (SpawnLimit(maxToSpawn) - totalSpawned <= 0 && inPlayCount == 0) {
      if (killed) SpawnFire(this, kSpawnEventKilled);
      SpawnFire(this, kSpawnEventExhausted);
      spFlags |= kSpawnPointFlagExhausted;
    } else if (killed) {
      SpawnFire(this, kSpawnEventKilled);
    }
  }
  return true;
}

// Load restores GUIDs alone, so the objects that can be found by now rejoin the spawned set here.
// A GUID without an object stays on the list.
void SpawnPoint::Start() {
  EntityCore_SetActive(this, (ownState & 1) != 0);
  for (int32_t i = 0; i < inPlayCount; ++i)
    if (PhysicalObject* o = PhysicalObject_FindByGuid(inPlay[i])) SpawnedObjects_Insert(o);
}

bool SpawnPoint::HandleMessage(NetMessage* m) {
  // A null message counts as type 0 and goes to the base class, so the cases can use m without a
  // test.
  switch (m ? m->type : 0) {
    case kSpawnerMessageSpawn: {
      if (!EntityCore_IsRunning(this)) return true;
      SpawnRequestPayload p;
      const bool force = SpawnRequestPayload_Read(m, &p) && p.force != 0;
      // Tested before an entry is chosen, so a refused request does not use up a draw of the
      // picker.
      if (!CanSpawn(force)) return true;
      SpawnRequest* request = CreateRequest();
      if (!request) return true;
      if (ChooseEntry(request, m))
        if (PhysicalObject* o = SpawnObject(request)) OnSpawned(o, request);
      FreeRequest(request);
      return true;
    }
    case kSpawnerMessageDestroySpawned:
      SpawnGuids_SendDestroy(inPlay, inPlayCount, guid);
      return true;
    case kSpawnerMessageSetMaxInPlay: {
      int32_t relative = 0, value = 0;
      if (!Spawn_ReadLimitPayload(m, &relative, &value)) return true;
      // An absolute value is stored as received, -1 included; just the relative form is clamped.
      maxInPlay = relative == 0 ? value : Spawn_RelativeMaxInPlay(maxInPlay, value);
      return true;
    }
    case kSpawnerMessageSetMaxToSpawn: {
      int32_t relative = 0, value = 0;
      if (!Spawn_ReadLimitPayload(m, &relative, &value)) return true;
      maxToSpawn = relative == 0 ? value : Spawn_RelativeMaxToSpawn(maxToSpawn, value);
      // Lowering the limit can exhaust the point without any removal: with 4 spawned and none
      // alive, a new limit of 4 fires 120 here.
      if (!(spFlags & kSpawnPointFlagExhausted) && SpawnLimit(maxToSpawn) - totalSpawned < 1 && inPlayCount == 0) {
        SpawnFire(this, kSpawnEventExhausted);
        spFlags |= kSpawnPointFlagExhausted;
      }
      // No limit (-1) never counts as everything spawned.
      if (!(spFlags & kSpawnPointFlagAllSpawned) && maxToSpawn != -1 && maxToSpawn <= totalSpawned) {
        SpawnFire(this, kSpawnEventAllSpawned);
        spFlags |= kSpawnPointFlagAllSpawned;
      }
      return true;
    }
    case kSpawnerMessageResetCount:
      // Clearing the flags lets events 120 and 250 fire again. Objects still alive stay on the
      // list and keep counting against maxInPlay.
      spFlags &= ~(kSpawnPointFlagExhausted | kSpawnPointFlagAllSpawned);
      totalSpawned = 0;
      return true;
    default:
      return OrientedNode::HandleMessage(m);
  }
}

bool SpawnPoint::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kSpawnPropInPlay) {
    VariantPtr_SetInt(out, inPlayCount);
    return true;
  }
  if (nameHash == kSpawnPropTotalSpawned) {
    VariantPtr_SetInt(out, totalSpawned);
    return true;
  }
  return OrientedNode::GetProperty(nameHash, out, argument);
}

// The field order is the file format and must match Load. Of the picker just the type is stored,
// so its position in a cycle is lost.
void SpawnPoint::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kSpawnPointVersion);
  OrientedNode_SaveBlock(this, w);
  ChunkWriter_WriteU32(w, spFlags);
  ChunkWriter_WriteI32(w, maxToSpawn);
  ChunkWriter_WriteI32(w, maxInPlay);
  ChunkWriter_WriteF32(w, interval);
  // Stores the time elapsed, as the clock may differ at load. Last spawn at 100 and saving at 130
  // stores 30; loading at 5 gives -25, which is again 30 ago.
  ChunkWriter_WriteF32(w, SpawnNow() - lastSpawnTime);
  ChunkWriter_WriteU32(w, entryCount);
  for (uint32_t i = 0; i < entryCount; ++i) entries[i]->Save(w);
  ChunkWriter_WriteU32(w, gs2Node);
  ChunkWriter_WriteI32(w, totalSpawned);
  ChunkWriter_WriteI32(w, inPlayCount);
  for (int32_t i = 0; i < inPlayCount; ++i) ChunkWriter_WriteU32(w, inPlay[i]);
  ChunkWriter_WriteU32(w, pickerType);
}

void SpawnPoint::Load(ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  // Read before the version test, so a point of a newer version still gets its node data while the
  // spawn fields keep their values.
  OrientedNode_LoadBlock(this, r);
  if (version > kSpawnPointVersion) return;
  ChunkReader_ReadU32(r, &spFlags);
  // Layouts up to version 3 get the flag whatever was stored.
  if (version <= 3) spFlags |= kSpawnPointFlagAtGS2Node;
  ChunkReader_ReadI32(r, &maxToSpawn);
  ChunkReader_ReadI32(r, &maxInPlay);
  ChunkReader_ReadF32(r, &interval);
  float since = 0.0f;
  ChunkReader_ReadF32(r, &since);
  lastSpawnTime = SpawnNow() - since;
  DestroyEntries();
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  // Entry blocks take at least 16 bytes, version 0 and 1 pairs 8.
  count = Spawn_BoundCount(r, count, version >= 2 ? 16 : 8, guid);
  if (count) {
    entries = static_cast<SpawnEntry**>(Heap_AllocArray(sizeof(SpawnEntry*), count));
    if (!entries) return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    SpawnEntry* e = CreateEntry();
    if (!e) break;
    if (version >= 2) {
      e->Load(r);
    } else {
      ChunkReader_ReadU32(r, &e->propertyKey);
      ChunkReader_ReadU32(r, &e->blueprintKey);
    }
    // The count grows with each entry stored, so DestroyEntries never meets an unfilled slot.
    entries[entryCount++] = e;
  }
  // The old picker may hold a cycle over the old entry count, and its type is read again below.
  // ChooseEntry makes a new one when needed.
  delete picker;
  picker = nullptr;
  ChunkReader_ReadU32(r, &gs2Node);
  if (version <= 2) {
    uint32_t dropped = 0;
    // Older layouts have one more word here; it must be consumed or the counts below would be read
    // from the wrong place.
    ChunkReader_ReadU32(r, &dropped);
  }
  ChunkReader_ReadI32(r, &totalSpawned);
  int32_t live = 0;
  ChunkReader_ReadI32(r, &live);
  Heap_Free(inPlay);
  inPlay = nullptr;
  inPlayCount = inPlayCapacity = 0;
  // A negative count is taken as 0, before the conversion to unsigned could make it huge.
  const uint32_t guids = live > 0 ? Spawn_BoundCount(r, uint32_t(live), 4, guid) : 0;
  for (uint32_t i = 0; i < guids; ++i) {
    EntityGuid g = kEntityGuidNone;
    ChunkReader_ReadU32(r, &g);
    SpawnGuids_Append(&inPlay, &inPlayCount, &inPlayCapacity, g);
  }
  // Version 1 keeps the weights apart from the key pairs, after the GUID list and in entry order.
  // Version 0 has none, so its entries keep the default of 1.
  if (version == 1)
    for (uint32_t i = 0; i < entryCount; ++i) ChunkReader_ReadF32(r, &entries[i]->weight);
  if (version >= 1) ChunkReader_ReadU32(r, &pickerType);
}
