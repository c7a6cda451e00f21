/*
 * Carries a marker from the host entity to the object that keeps its position on each machine. The
 * entity writes its state as a flat payload, and the runtime object is created from message 153
 * and reads that payload in the same order, so the two must change together. A retarget message is
 * applied to the entity first, then cloned and routed on to the runtime objects, which check the
 * GUID for themselves. A runtime marker sits in the update set only while it has a target, and
 * each update then moves it through the installed hook or to the centre of the target's bounds.
 */
#include "entity/engine_classes/objectives/objective_marker.h"

#include <cstring>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/placed/transform_history.h"
#include "entity/volumes/volume.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"

namespace {
ObjectiveMarkerPositionHook g_markerPositionHook = nullptr;

// Fails on a missing payload or one under 4 bytes and then leaves *guid as it was. The copy by
// bytes works at any payload alignment.
bool MarkerPayloadGuid(const NetMessage* m, EntityGuid* guid) {
  if (!m->payload || m->payloadLength < 4) return false;
  std::memcpy(guid, m->payload, 4);
  return true;
}

void MarkerReadPosition(ChunkReader* r, Vec3* p) {
  ChunkReader_ReadF32(r, &p->x);
  ChunkReader_ReadF32(r, &p->y);
  ChunkReader_ReadF32(r, &p->z);
}
}  // namespace

ClassObjectTable* ObjectiveMarker_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 4);
  (void)made;
  return &table;
}

ObjectiveMarker* ObjectiveMarker_FindByGuid(EntityGuid guid) {
  return static_cast<ObjectiveMarker*>(ClassObjectTable_Find(ObjectiveMarker_Table(), guid));
}

// The entity does no work per frame, so it leaves the update set, and it is looked up through its
// class table instead of the GUID table. The volume can be null when its allocation fails, which
// is why the other functions test it.
ObjectiveMarker::ObjectiveMarker(EntityGuid id) : Entity(kObjectiveMarkerClassId, id) {
  volume = new (std::nothrow) Volume;
  EngineClass_LeaveUpdateSet(this);
  regFlags &= ~kEntityRegWantsUpdates;
  Entity_RemoveFromGuidTable(this);
  ClassObjectTable_Insert(ObjectiveMarker_Table(), this);
}

ObjectiveMarker::~ObjectiveMarker() {
  delete volume;
  ClassObjectTable_Remove(ObjectiveMarker_Table(), this);
}

Entity* ObjectiveMarker_Create(EntityGuid guid) { return new (std::nothrow) ObjectiveMarker(guid); }

bool ObjectiveMarker::HandleMessage(NetMessage* m) { return ObjectiveMarker_HandleMessage(this, m); }
// A marker running from the level's start is announced at once, as the
// objectives that list it are.
void ObjectiveMarker::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  if (s == 1) SendRuntimeCreate(kEngineClassEveryPlayer, false);
}
void ObjectiveMarker::Load(ChunkReader* r) { ObjectiveMarker_Load(this, r); }
void ObjectiveMarker::Save(ChunkWriter* w) { ObjectiveMarker_Save(this, w); }
void ObjectiveMarker::SendRuntimeCreate(uint32_t playerId, bool) {
  EngineClass_SendState(this, playerId, true, &ObjectiveMarker_WriteState);
}

bool ObjectiveMarker_HandleMessage(ObjectiveMarker* marker, NetMessage* m) {
  // Everything but a retarget goes to the base handler. A retarget counts as handled even when its
  // payload is too short, and then nothing is forwarded.
  if (!m || m->type != 149) return Entity_HandleMessage(marker, m);
  EntityGuid guid = kEntityGuidNone;
  if (!MarkerPayloadGuid(m, &guid)) return true;
  if (PhysicalObject_FindByGuid(guid)) marker->target = guid;
  // The runtime objects on every machine follow the same object (or keep
  // theirs when it names nothing they know).
  if (NetMessage* copy = NetMessage_Clone(m)) {
    // The clone is readdressed, not m, so the caller's message keeps its own flags and
    // destination. Its target becomes this marker's GUID, while the payload still holds the GUID
    // of the object to follow.
    copy->flags |= kNetMessageForwarded;
    copy->destination = kNetDestLocalObject;
    copy->target = marker->guid;
    NetMessage_Route(copy, true, true);
  }
  return true;
}

// The fixed part is 12 bytes of position, 4 of target, 4 of data and 1 flag byte: the 21 bytes
// that ObjectiveMarkerRuntime_ReadState asks for before it reads.
void ObjectiveMarker_WriteState(Entity* e, ChunkWriter* w) {
  ObjectiveMarker* marker = static_cast<ObjectiveMarker*>(e);
  ChunkWriter_WriteF32(w, marker->position.x);
  ChunkWriter_WriteF32(w, marker->position.y);
  ChunkWriter_WriteF32(w, marker->position.z);
  ChunkWriter_WriteU32(w, marker->target);
  ChunkWriter_WriteU32(w, marker->data);
  // The flag is sent as true only if a volume exists too, so that the byte and the block after it
  // agree.
  const bool has = marker->hasVolume && marker->volume;
  ChunkWriter_WriteU8(w, has);
  if (has) Volume_Save(marker->volume, w);
}

void ObjectiveMarker_Save(ObjectiveMarker* marker, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kObjectiveMarkerVersion);
  // The qualified call picks the base version; a plain virtual call would come straight back here
  // and recurse.
  marker->Entity::Save(w);
  ChunkWriter_WriteF32(w, marker->position.x);
  ChunkWriter_WriteF32(w, marker->position.y);
  ChunkWriter_WriteF32(w, marker->position.z);
  ChunkWriter_WriteU32(w, marker->target);
  ChunkWriter_WriteU32(w, marker->data);
  ChunkWriter_WriteU8(w, marker->hasVolume);
  // Unlike the network state, a save holds a volume block whatever hasVolume says, because Load
  // reads one for version 1 and up. An empty volume fills the place of one that was not allocated.
  Volume empty;
  Volume_Save(marker->volume ? marker->volume : &empty, w);
}

void ObjectiveMarker_Load(ObjectiveMarker* marker, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  // A newer version is left before any field is touched. Version 0 ends after the data word,
  // version 1 adds the volume block and version 2 puts the hasVolume byte before it.
  if (v > kObjectiveMarkerVersion) return;
  marker->Entity::Load(r);
  MarkerReadPosition(r, &marker->position);
  ChunkReader_ReadU32(r, &marker->target);
  ChunkReader_ReadU32(r, &marker->data);
  if (v >= 2) {
    uint8_t has = marker->hasVolume;
    ChunkReader_ReadU8(r, &has);
    marker->hasVolume = has != 0;
  }
  if (v >= 1 && marker->volume) {
    Volume_Load(marker->volume, r);
    // Version 1 stored no flag, so it is derived: a volume with at least one shape counts as an
    // area.
    if (v == 1) marker->hasVolume = marker->volume->shapeCount > 0;
  }
}

// ---- the runtime object ----------------------------------------------------

EntitySet* ObjectiveMarkerRuntime_Set() {
  static EntitySet set;
  static bool made = (EntitySet_InitRuntime(&set, 4), true);
  (void)made;
  return &set;
}

ObjectiveMarkerRuntime* ObjectiveMarkerRuntime_FindByGuid(EntityGuid guid) {
  return static_cast<ObjectiveMarkerRuntime*>(
      static_cast<PlacedObject*>(EntitySet_FindRuntimeByGuid(ObjectiveMarkerRuntime_Set(), guid)));
}

void ObjectiveMarkerPositionHook_Install(ObjectiveMarkerPositionHook hook) { g_markerPositionHook = hook; }

ObjectiveMarkerRuntime::ObjectiveMarkerRuntime(EntityGuid id)
    : EntityCore(kObjectiveMarkerClassId, id), PlacedObject(id) {
  // A marker keeps no transform history.
  if (history) {
    TransformHistory_Free(history);
    Heap_Free(history);
    // Cleared so that nothing later uses or frees the block again.
    history = nullptr;
  }
  EntitySet_InsertRuntimeUnique(ObjectiveMarkerRuntime_Set(), this);
}

ObjectiveMarkerRuntime::~ObjectiveMarkerRuntime() {
  EntitySet_RemoveRuntimeBoth(ObjectiveMarkerRuntime_Set(), this);
  delete volume;
}

bool ObjectiveMarkerRuntime::HandleMessage(NetMessage* m) { return ObjectiveMarkerRuntime_HandleMessage(this, m); }
void ObjectiveMarkerRuntime::Update() { ObjectiveMarkerRuntime_Update(this); }

// The message's target becomes the new object's GUID. The result of reading the state is not
// checked: a payload that is too short still yields a marker, one without a target. The announced
// flag is set only after the state has been read.
RuntimeObject* ObjectiveMarkerRuntime_Create(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  auto* marker = new (std::nothrow) ObjectiveMarkerRuntime(m->target);
  if (!marker) return nullptr;
  PlacedObject_SetSuppressed(marker, 0, true);
  marker->HandleMessage(m);
  marker->announced = true;
  return marker;
}

// Keeps the target, the update set and the two flags in step, so change a target through here.
// Going from none to object 12 joins the set; going on from 12 to 15 changes only the GUID, so the
// marker is never inserted twice.
void ObjectiveMarkerRuntime_SetTarget(ObjectiveMarkerRuntime* marker, EntityGuid guid) {
  marker->target = guid;
  const bool in = (marker->runtimeFlags & kRuntimeInUpdateSet) != 0;
  if (guid == kEntityGuidNone && in) {
    EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), marker);
    marker->runtimeFlags &= ~(kRuntimeInUpdateSet | kRuntimeWantsUpdates);
  } else if (guid != kEntityGuidNone && !in) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), marker);
    marker->runtimeFlags |= kRuntimeInUpdateSet | kRuntimeWantsUpdates;
  }
}

bool ObjectiveMarkerRuntime_HandleMessage(ObjectiveMarkerRuntime* marker, NetMessage* m) {
  if (!m) return RuntimeObject_HandleMessage(marker, m);
  if (m->type == 149) {
    EntityGuid guid = kEntityGuidNone;
    // Only a GUID that names a game object on this machine is taken; otherwise the old target
    // stays and the message still counts as handled.
    if (MarkerPayloadGuid(m, &guid) && GameObject_FindByGuid(guid)) ObjectiveMarkerRuntime_SetTarget(marker, guid);
    return true;
  }
  if (m->type == 153) {
    // A missing payload becomes a stream of length zero, which the length test in ReadState turns
    // away.
    const uint32_t n = m->payload ? m->payloadLength : 0u;
    MemReadStream s(m->payload, n);
    ChunkReader_EnterBody(&s, n);
    ObjectiveMarkerRuntime_ReadState(marker, &s);
    return true;
  }
  return RuntimeObject_HandleMessage(marker, m);
}

bool ObjectiveMarkerRuntime_ReadState(ObjectiveMarkerRuntime* marker, ChunkReader* r) {
  // The fixed part is 21 bytes: a shorter state changes nothing.
  if (ChunkReader_BytesAvailable(r) < 21) return false;
  Vec3 p{0, 0, 0};
  uint32_t target = kEntityGuidNone, data = 0;
  uint8_t has = 0;
  MarkerReadPosition(r, &p);
  ChunkReader_ReadU32(r, &target);
  ChunkReader_ReadU32(r, &data);
  ChunkReader_ReadU8(r, &has);
  marker->position = p;
  // The GUID is not looked up here: the object may be unknown for now, since each update searches
  // for it again.
  ObjectiveMarkerRuntime_SetTarget(marker, target);
  marker->data = data;
  if (has) {
    // The new area replaces the old one only when it reads whole.
    Volume* v = new (std::nothrow) Volume;
    if (v && Volume_Load(v, r)) {
      delete marker->volume;
      marker->volume = v;
    } else {
      // Also reached when the allocation failed; deleting null does nothing.
      delete v;
    }
  }
  return true;
}

void ObjectiveMarkerRuntime_Update(ObjectiveMarkerRuntime* marker) {
  if (marker->target == kEntityGuidNone) return;
  if (g_markerPositionHook) {
    g_markerPositionHook(marker);
    return;
  }
  GameObject* target = GameObject_FindByGuid(marker->target);
  // While the target cannot be found, the marker stays at its last position.
  if (!target) return;
  Aabb box;
  target->GetBounds(&box);
  // The centre is the mean of the two bounds on each axis: minX 2 and maxX 6 give x = 4.
  marker->position = Vec3{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
}
