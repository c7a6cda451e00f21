/*
 * Places an ammo marker in the level and mirrors it as a body built from network state. The entity
 * loads a position and announces it to every player when it starts; the announcement, a message of
 * type 153, creates a body or updates an existing one. The same three floats serve the save data
 * and the message, and both readers refuse coordinates that are not finite. Entities are kept in a
 * class table and bodies in a runtime set, each for its lifetime.
 */
#include "game/entities/world/ammo_marker.h"

#include <cmath>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/placed/transform_history.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/world/wind_world_classes.h"
#include "network/base/net_message.h"

namespace {
ClassObjectTable* AmmoMarkerTable() {
  static ClassObjectTable table;
  // The static bool exists so that the initialiser runs once, on the first call and before any
  // insert or lookup.
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}
}  // namespace

AmmoMarker::AmmoMarker(EntityGuid id) : Entity(kAmmoMarkerClassId, id) {
  // A marker never moves by itself: it only announces its place.
  EngineClass_LeaveUpdateSet(this);
  regFlags &= ~kEntityRegWantsUpdates;
  ClassObjectTable_Insert(AmmoMarkerTable(), this);
}

AmmoMarker::~AmmoMarker() { ClassObjectTable_Remove(AmmoMarkerTable(), this); }

Entity* AmmoMarker_Create(EntityGuid guid) { return new (std::nothrow) AmmoMarker(guid); }
AmmoMarker* AmmoMarker_FindByGuid(EntityGuid guid) {
  return static_cast<AmmoMarker*>(ClassObjectTable_Find(AmmoMarkerTable(), guid));
}

void AmmoMarker::Load(ChunkReader* r) { AmmoMarker_Load(this, r); }
void AmmoMarker::Save(ChunkWriter* w) { AmmoMarker_Save(this, w); }
// A marker running from the level's start is announced at once.
void AmmoMarker::SendInitialState(uint8_t s) {
  // The base class takes the new state first, so the announcement goes out from an entity that
  // already has it.
  EntityCore_SendInitialState(this, s);
  if (s == 1) SendRuntimeCreate(kEngineClassEveryPlayer, false);
}
void AmmoMarker::SendRuntimeCreate(uint32_t playerId, bool) {
  EngineClass_SendState(this, playerId, true, &AmmoMarker_WriteState);
}

void AmmoMarker_Load(AmmoMarker* marker, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  // Another version leaves the marker untouched: neither the base block nor the position is read.
  if (v != kAmmoMarkerVersion) return;
  marker->Entity::Load(r);
  float p[3] = {0, 0, 0};
  ChunkReader_ReadVec3(r, p);
  // One bad coordinate rejects all three, so the marker keeps its old position and never a
  // mixture.
  if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) marker->markerPosition = Vec3{p[0], p[1], p[2]};
}

void AmmoMarker_Save(AmmoMarker* marker, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAmmoMarkerVersion);
  marker->Entity::Save(w);
  AmmoMarker_WriteState(marker, w);
}

// Used for saving and for sending, so a change to the order or number of floats also affects Load
// and the body's ReadState.
void AmmoMarker_WriteState(Entity* e, ChunkWriter* w) {
  const AmmoMarker* marker = static_cast<AmmoMarker*>(e);
  ChunkWriter_WriteF32(w, marker->markerPosition.x);
  ChunkWriter_WriteF32(w, marker->markerPosition.y);
  ChunkWriter_WriteF32(w, marker->markerPosition.z);
}

// ---- the body ---------------------------------------------------------------

EntitySet* AmmoMarkerBody_Set() {
  static EntitySet set;
  // The comma expression supplies the value true, so that the static's initialiser can carry the
  // one-time call.
  static bool made = (EntitySet_InitRuntime(&set, 16), true);
  (void)made;
  return &set;
}

AmmoMarkerBody* AmmoMarkerBody_FindByGuid(EntityGuid guid) {
  return static_cast<AmmoMarkerBody*>(static_cast<PlacedObject*>(EntitySet_FindRuntimeByGuid(AmmoMarkerBody_Set(), guid)));
}

AmmoMarkerBody::AmmoMarkerBody(EntityGuid id) : EntityCore(kAmmoMarkerClassId, id), PlacedObject(id) {
  // The body stands still: its position is the last state, unsmoothed.
  if (history) {
    // The history's contents go before its block, and the pointer is cleared so that later code
    // does not follow freed memory.
    TransformHistory_Free(history);
    Heap_Free(history);
    history = nullptr;
  }
  EntitySet_InsertRuntimeUnique(AmmoMarkerBody_Set(), this);
}

AmmoMarkerBody::~AmmoMarkerBody() { EntitySet_RemoveRuntimeBoth(AmmoMarkerBody_Set(), this); }

bool AmmoMarkerBody::HandleMessage(NetMessage* m) { return AmmoMarkerBody_HandleMessage(this, m); }

RuntimeObject* AmmoMarkerBody_CreateOnState(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  auto* body = new (std::nothrow) AmmoMarkerBody(m->target);
  if (!body) return nullptr;
  PlacedObject_SetSuppressed(body, 0, true);
  PlacedObject_LeaveQuerySet(body);
  // The new body takes its first position from the message that created it, through the same path
  // as later updates.
  body->HandleMessage(m);
  return body;
}

bool AmmoMarkerBody_HandleMessage(AmmoMarkerBody* body, NetMessage* m) {
  if (!m || m->type != 153) return RuntimeObject_HandleMessage(body, m);
  // Answers true, so a state from another sender counts as handled and goes no further; the
  // position stays as it was.
  if (!GameMessage_FromHost(m)) return true;
  // A null payload counts as length 0, whatever the length field says, so the stream never reads
  // from a null pointer.
  const uint32_t n = m->payload ? m->payloadLength : 0u;
  MemReadStream s(m->payload, n);
  ChunkReader_EnterBody(&s, n);
  AmmoMarkerBody_ReadState(body, &s);
  return true;
}

bool AmmoMarkerBody_ReadState(AmmoMarkerBody* body, ChunkReader* r) {
  // Length and finiteness are checked before the body is touched, so a false answer leaves the
  // last good position in place.
  if (ChunkReader_BytesAvailable(r) < kAmmoMarkerStateBytes) return false;
  float p[3] = {0, 0, 0};
  ChunkReader_ReadVec3(r, p);
  if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
  body->position = Vec3{p[0], p[1], p[2]};
  return true;
}
