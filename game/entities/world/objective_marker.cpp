/*
 * Adds an icon type to the engine's objective marker, both in the saved entity and in the runtime
 * body. Load and Save keep it behind the engine block; WriteState puts it behind the engine state
 * and the body's ReadState takes it from there, so each pair has to keep the same order.
 * CreateOnState makes a body and passes the message to the same HandleMessage that serves later
 * states. Markers and bodies enter separate tables in their constructors and leave them in their
 * destructors.
 */
#include "game/entities/world/objective_marker.h"

#include <new>

#include "entity/core/entity_set.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/world/wind_world_classes.h"
#include "network/base/net_message.h"

ClassObjectTable* CorvaneObjectiveMarker_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 4);
  (void)made;
  return &table;
}

// EntityCore is a virtual base, so the class and GUID given here are the ones that count; the
// initialiser inside ObjectiveMarker is skipped.
CorvaneObjectiveMarker::CorvaneObjectiveMarker(EntityGuid id) : EntityCore(kObjectiveMarkerClassId, id), ObjectiveMarker(id) {
  ClassObjectTable_Insert(CorvaneObjectiveMarker_Table(), this);
}

CorvaneObjectiveMarker::~CorvaneObjectiveMarker() { ClassObjectTable_Remove(CorvaneObjectiveMarker_Table(), this); }

Entity* CorvaneObjectiveMarker_Create(EntityGuid guid) { return new (std::nothrow) CorvaneObjectiveMarker(guid); }

void CorvaneObjectiveMarker::Load(ChunkReader* r) { CorvaneObjectiveMarker_Load(this, r); }
void CorvaneObjectiveMarker::Save(ChunkWriter* w) { CorvaneObjectiveMarker_Save(this, w); }
void CorvaneObjectiveMarker::SendRuntimeCreate(uint32_t playerId, bool) {
  EngineClass_SendState(this, playerId, true, &CorvaneObjectiveMarker_WriteState);
}

void CorvaneObjectiveMarker_Load(CorvaneObjectiveMarker* marker, ChunkReader* r) {
  ObjectiveMarker_Load(marker, r);
  // Reset first, so that each early return below leaves the default icon and not the value of an
  // earlier load.
  marker->iconType = 0;
  // A record the engine wrote alone ends here.
  if (ChunkReader_BytesAvailable(r) < 8) return;
  uint32_t word = 0;
  ChunkReader_ReadU32(r, &word);
  if (word != kCorvaneObjectiveMarkerIconWord) return;
  int32_t icon = 0;
  ChunkReader_ReadI32(r, &icon);
  // A stored -3 becomes 0, while 12 stays 12: there is no upper limit here.
  marker->iconType = icon < 0 ? 0 : icon;
}

void CorvaneObjectiveMarker_Save(CorvaneObjectiveMarker* marker, ChunkWriter* w) {
  ObjectiveMarker_Save(marker, w);
  ChunkWriter_WriteU32(w, kCorvaneObjectiveMarkerIconWord);
  ChunkWriter_WriteI32(w, marker->iconType);
}

void CorvaneObjectiveMarker_WriteState(Entity* e, ChunkWriter* w) {
  ObjectiveMarker_WriteState(e, w);
  ChunkWriter_WriteI32(w, static_cast<CorvaneObjectiveMarker*>(e)->iconType);
}

// ---- the body ---------------------------------------------------------------

EntitySet* CorvaneObjectiveMarkerBody_Set() {
  static EntitySet set;
  // The comma expression gives the static a value, so the set is initialised once, on the first
  // call.
  static bool made = (EntitySet_InitRuntime(&set, 4), true);
  (void)made;
  return &set;
}

CorvaneObjectiveMarkerBody* CorvaneObjectiveMarkerBody_FindByGuid(EntityGuid guid) {
  return static_cast<CorvaneObjectiveMarkerBody*>(static_cast<PlacedObject*>(
      EntitySet_FindRuntimeByGuid(CorvaneObjectiveMarkerBody_Set(), guid)));
}

CorvaneObjectiveMarkerBody::CorvaneObjectiveMarkerBody(EntityGuid id)
    : EntityCore(kObjectiveMarkerClassId, id), ObjectiveMarkerRuntime(id) {
  EntitySet_InsertRuntimeUnique(CorvaneObjectiveMarkerBody_Set(), this);
}

CorvaneObjectiveMarkerBody::~CorvaneObjectiveMarkerBody() {
  EntitySet_RemoveRuntimeBoth(CorvaneObjectiveMarkerBody_Set(), this);
}

bool CorvaneObjectiveMarkerBody::HandleMessage(NetMessage* m) {
  if (!m || m->type != 153) return ObjectiveMarkerRuntime_HandleMessage(this, m);
  // The marker's state (and the area it carries) is the host's.
  if (!GameMessage_FromHost(m)) return true;
  // A null payload counts as length 0, whatever payloadLength says.
  const uint32_t n = m->payload ? m->payloadLength : 0u;
  MemReadStream s(m->payload, n);
  ChunkReader_EnterBody(&s, n);
  CorvaneObjectiveMarkerBody_ReadState(this, &s);
  return true;
}

RuntimeObject* CorvaneObjectiveMarkerBody_CreateOnState(NetMessage* m) {
  if (!m || m->type != 153) return nullptr;
  auto* body = new (std::nothrow) CorvaneObjectiveMarkerBody(m->target);
  if (!body) return nullptr;
  PlacedObject_SetSuppressed(body, 0, true);
  PlacedObject_LeaveQuerySet(body);
  body->HandleMessage(m);
  body->announced = true;
  return body;
}

// Returns true as well when the icon is missing: with 3 bytes left, the body keeps the icon type
// it had. False means the engine part failed, and then no icon is read.
bool CorvaneObjectiveMarkerBody_ReadState(CorvaneObjectiveMarkerBody* body, ChunkReader* r) {
  if (!ObjectiveMarkerRuntime_ReadState(body, r)) return false;
  // A volume that did not read whole leaves the stream somewhere inside it:
  // the icon type is taken only from a stream still in order.
  if (r->state == kChunkFailed || ChunkReader_BytesAvailable(r) < 4) return true;
  int32_t icon = 0;
  ChunkReader_ReadI32(r, &icon);
  body->iconType = icon;
  return true;
}
