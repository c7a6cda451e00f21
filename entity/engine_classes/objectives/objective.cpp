/*
 * Runs an objective: its state, its counter and a countdown timer, driven by messages and by
 * Update while it is in the update set. State changes after loading go through Objective_SetState,
 * which decides whether a step is allowed, fires event links, stops the timer and queues
 * replication. Timer changes go through Objective_BeginTimer, which turns the time left into an
 * end time and a rate, and message 152 carries these to other machines. The full state block, the
 * level data and message 152 each have a layout of their own, so a new field may need adding to
 * more than one.
 */
#include "entity/engine_classes/objectives/objective.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "entity/core/entity_set.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/update_set.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/array_stream.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
void ObjectiveJoinUpdateSet(Objective* o) {
  // The flag guards against a second insertion, so starting a timer again while it runs is
  // harmless to the set.
  if (o->regFlags & kEntityRegInUpdateSet) return;
  EntitySet_InsertEntity(EntitySets_Update(), o);
  o->regFlags |= kEntityRegInUpdateSet | kEntityRegWantsUpdates;
}

void ObjectiveLeaveUpdateSet(Objective* o) {
  EngineClass_LeaveUpdateSet(o);
  o->regFlags &= ~kEntityRegWantsUpdates;
}

// The global time scale, 0 while the game is paused.
float ObjectiveTimeScale() { return FrameClock_Get().paused ? 0.0f : Time_GetScale(); }

void ObjectiveQueueReplication(Objective* o) { EntityGuidTable_AddActive(o); }

void ObjectiveFreeEvents(Objective* o) {
  Heap_Free(o->events);
  o->events = nullptr;
  o->eventCount = 0;
}

bool ObjectiveSend152(Objective* o, bool reliable) {
  // Sends the stored end and rate as they stand. A caller that has changed the time left, the
  // speed or the scale must run Objective_BeginTimer first, as Objective_SendTimerUpdate does.
  ObjectiveUpdate u{uint8_t(o->state), o->counter, uint8_t(o->timerRunning ? 1 : 0), o->end, o->rate, o->total};
  uint8_t payload[kObjectiveUpdateBytes];
  ObjectiveUpdate_Pack(u, payload);
  NetMessage* m = NetMessage_Alloc(152, kObjectiveUpdateBytes, o->classId, payload);
  if (!m) return false;
  if (reliable) m->flags |= kNetMessageReliable;
  m->destination = kNetDestLocalObject;
  m->target = o->guid;
  return NetMessage_Route(m, true, true);
}

// A stored byte as a flag; the flag stays when the stream has ended.
void ObjectiveReadFlag(ChunkReader* r, bool* flag) {
  uint8_t b = *flag ? 1 : 0;
  ChunkReader_ReadU8(r, &b);
  *flag = b != 0;
}

// The f32 payload of 146-148; short payloads are dropped whole.
bool ObjectivePayloadF32(const NetMessage* m, float* v) {
  if (!m->payload || m->payloadLength < 4) return false;
  std::memcpy(v, m->payload, 4);
  return true;
}
}  // namespace

void ObjectiveUpdate_Pack(const ObjectiveUpdate& u, uint8_t out[kObjectiveUpdateBytes]) {
  // The fields leave gaps at bytes 1 to 3 and 9 to 11; clearing the buffer keeps stray stack bytes
  // out of the message. Objective_BuildNetDescriptor repeats these offsets, so the two must change
  // together.
  std::memset(out, 0, kObjectiveUpdateBytes);
  out[0] = u.state;
  std::memcpy(out + 4, &u.counter, 4);
  out[8] = u.running;
  std::memcpy(out + 12, &u.end, 4);
  std::memcpy(out + 16, &u.rate, 4);
  std::memcpy(out + 20, &u.total, 4);
}

void ObjectiveUpdate_Unpack(const uint8_t in[kObjectiveUpdateBytes], ObjectiveUpdate* u) {
  u->state = in[0];
  std::memcpy(&u->counter, in + 4, 4);
  u->running = in[8];
  std::memcpy(&u->end, in + 12, 4);
  std::memcpy(&u->rate, in + 16, 4);
  std::memcpy(&u->total, in + 20, 4);
}

ClassObjectTable* Objective_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 2);
  (void)made;
  return &table;
}

Objective* Objective_FindByGuid(EntityGuid guid) {
  return static_cast<Objective*>(ClassObjectTable_Find(Objective_Table(), guid));
}

Objective::Objective(EntityGuid id) : Entity(kObjectiveClassId, id) {
  ObjectiveLeaveUpdateSet(this);
  // The remove has to come before the add; the other way round it would take out the new entry.
  Entity_RemoveFromGuidTable(this);
  EntityGuidTable_Add(this, false);
  ClassObjectTable_Insert(Objective_Table(), this);
}

Objective::~Objective() {
  ObjectiveFreeEvents(this);
  ClassObjectTable_Remove(Objective_Table(), this);
}

Entity* Objective_Create(EntityGuid guid) { return new (std::nothrow) Objective(guid); }

bool Objective::HandleMessage(NetMessage* m) { return Objective_HandleMessage(this, m); }
void Objective::Update() { Objective_Update(this); }
void Objective::ApplyBlueprint(const AttribSet* b) { Objective_ApplyBlueprint(this, b); }
void Objective::OnActivated() {
  EntityGuidTable_AddActive(this);
  Entity::OnActivated();
}
// An objective that starts the level running is announced as one that is
// activated later: every machine gets its state at once.
void Objective::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  if (s == 1) SendRuntimeCreate(kEngineClassEveryPlayer, false);
}
void Objective::Load(ChunkReader* r) { Objective_Load(this, r); }
void Objective::Save(ChunkWriter* w) { Objective_Save(this, w); }
void Objective::SendRuntimeCreate(uint32_t playerId, bool) {
  // The second argument is ignored. Objective_WriteState is passed as the callback that writes the
  // state block.
  EngineClass_SendState(this, playerId, true, &Objective_WriteState);
}
void Objective::NetUpdate() { Objective_SendUpdate(this); }

void Objective_SetState(Objective* o, uint32_t s) {
  // Pending and ready are the open states. Pending may become ready, and either may become
  // complete, failed or skipped. A closed objective accepts no further change, and a refused
  // request returns without any effect.
  const bool fromOpen = o->state == kObjectivePending || o->state == kObjectiveReady;
  bool allowed = false;
  uint16_t key = 0xFFFF;
  switch (s) {
    case kObjectiveReady: allowed = o->state == kObjectivePending; break;
    case kObjectiveComplete: allowed = fromOpen; key = kObjectiveKeyComplete; break;
    case kObjectiveFailed: allowed = fromOpen; key = kObjectiveKeyFailed; break;
    case kObjectiveSkipped: allowed = fromOpen; break;
    default: break;
  }
  if (!allowed) return;
  // The state is stored before the links fire, so a link that leads back to this objective finds
  // it already closed and cannot complete or fail it twice.
  o->state = s;
  // Only complete and failed have event links; ready and skipped change the state without firing
  // any.
  if (key != 0xFFFF) EngineClass_FireEventLinks(o, key);
  bool keepsRunning = false;
  if (o->timerRunning) {
    // Becoming ready keeps a running timer, which is what message 139 relies on when it starts one
    // on a pending objective. Closing the objective stops the timer, and the objective then leaves
    // the update set.
    if (s == kObjectiveReady) keepsRunning = true;
    else o->timerRunning = false;
  }
  if (!keepsRunning) ObjectiveLeaveUpdateSet(o);
  if (EntityCore_IsRunning(o)) ObjectiveQueueReplication(o);
}

bool Objective_HandleMessage(Objective* o, NetMessage* m) {
  if (!m) return Entity_HandleMessage(o, m);
  float v = 0.0f;
  switch (m->type) {
    case 95: Objective_SetState(o, kObjectiveReady); return true;
    case 96: Objective_SetState(o, kObjectiveComplete); return true;
    case 97: Objective_SetState(o, kObjectiveFailed); return true;
    case 98: Objective_SetState(o, kObjectiveSkipped); return true;
    case 138:
      ++o->counter;
      // With a target of 3, the third message completes a ready objective. A pending one only
      // counts: if it is already at 3 when it becomes ready, it takes a further message 138 to
      // complete it.
      if (o->state == kObjectiveReady && o->counter >= o->target) Objective_SetState(o, kObjectiveComplete);
      else ObjectiveQueueReplication(o);
      return true;
    case 139:
      if (o->state != kObjectivePending && o->state != kObjectiveReady) return true;
      // Each start begins from the full time, so a second message 139 restarts a timer that is
      // already running.
      o->remaining = o->total;
      Objective_BeginTimer(o);
      // Must be set before Objective_SetState below, which would otherwise take the objective
      // straight out of the update set again.
      o->timerRunning = true;
      ObjectiveJoinUpdateSet(o);
      if (o->state == kObjectivePending) Objective_SetState(o, kObjectiveReady);
      else ObjectiveQueueReplication(o);
      return true;
    case 146:
      if (!ObjectivePayloadF32(m, &v)) return true;
      if (o->timerRunning) {
        // The new time is not limited here: Objective_Update caps it at the total, or ends the
        // timer if it has fallen to zero or less.
        o->remaining += v;
        Objective_SendTimerUpdate(o);
      }
      return true;
    case 147:
      // Nothing is sent here. While the timer runs, Objective_Update notices that the rate no
      // longer matches the speed and sends the change.
      if (ObjectivePayloadF32(m, &v)) o->speed = v;
      return true;
    case 148:
      if (!ObjectivePayloadF32(m, &v)) return true;
      o->total += v;
      if (o->timerRunning) {
        // Total and time left move by the same amount, so the time already used stays the same: 20
        // left of 60 becomes 30 left of 70 for a value of 10.
        o->remaining += v;
        Objective_SendTimerUpdate(o);
      }
      return true;
    case 156: Objective_SendUpdate(o); return true;
    default: return Entity_HandleMessage(o, m);
  }
}

void Objective_BeginTimer(Objective* o) {
  o->rate = ObjectiveTimeScale() * o->speed;
  // With 30 left, speed 2, scale 1 and the clock at 100, the rate is 2 and the end is 115. At rate
  // 0, as when paused, there is no end time, so the field holds the time left itself and also
  // avoids a division by zero.
  o->end = o->rate == 0.0f ? o->remaining : o->remaining / o->rate + GameClock_Time();
}

void Objective_Update(Objective* o) {
  const float s = ObjectiveTimeScale();
  if (s != 0.0f) {
    const float old = o->remaining;
    o->remaining -= GameClock_Step() * o->speed;
    const MessageScriptTable* table = MessageScriptTable_Get();
    for (uint32_t i = 0; i < o->eventCount; ++i) {
      const ObjectiveTimerEvent& e = o->events[i];
      // Puts both kinds of event on the scale of time left. An event at 45 that counts time used,
      // with a total of 60, is due at 15 left.
      const float t = (e.flags & kObjectiveEventRemaining) ? e.time : o->total - e.time;
      // Fires only in the step that crosses the mark. For a mark of 15, going from 15.2 to 14.9
      // fires; in the next step the old value is 14.9, so it does not fire again. Landing exactly
      // on 15 fires in that step only.
      if (t >= o->remaining && old > t && e.script != 0xFFFF && e.script < table->scriptCount)
        MessageScript_Run(&table->scripts[e.script], o->guid, 0.0f, nullptr);
    }
    // Events are checked first, so those due in the last step still run before the objective
    // closes.
    if (o->remaining <= 0.0f) Objective_SetState(o, o->completeOnTimeout ? kObjectiveComplete : kObjectiveFailed);
    else if (o->remaining > o->total) o->remaining = o->total;
  }
  // Catches a pause, a new time scale or a new speed. Objective_BeginTimer stores the same
  // product, so the exact comparison holds again afterwards and the change is sent once rather
  // than on each update.
  if (o->rate != s * o->speed) Objective_SendTimerUpdate(o);
}

bool Objective_SendTimerUpdate(Objective* o) {
  Objective_BeginTimer(o);
  return ObjectiveSend152(o, true);
}

// Sent without the reliable flag, and the end time is not worked out again.
bool Objective_SendUpdate(Objective* o) { return ObjectiveSend152(o, false); }

void Objective_WriteState(Entity* e, ChunkWriter* w) {
  Objective* o = static_cast<Objective*>(e);
  ChunkWriter_WriteU32(w, o->blueprintEntry);
  ChunkWriter_WriteU32(w, o->blueprintKey);
  ChunkWriter_WriteU8(w, uint8_t(o->state));
  ChunkWriter_WriteU32(w, o->textKey);
  ChunkWriter_WriteU32(w, o->textTable);
  ChunkWriter_WriteU32(w, o->number);
  ChunkWriter_WriteU32(w, o->counter);
  ChunkWriter_WriteU32(w, o->target);
  ChunkWriter_WriteF32(w, o->total);
  ChunkWriter_WriteU8(w, o->countsUp);
  IntArray_Write(o->markers, w);
  ChunkWriter_WriteU8(w, o->flagA);
  ChunkWriter_WriteU8(w, o->flagB);
  ChunkWriter_WriteU8(w, o->hidden);
  // True if at least one listed marker can be found and has a volume; the search stops at the
  // first. The timer's end, rate and running flag are not in this block and travel in message 152
  // instead.
  bool area = false;
  for (uint32_t i = 0; i < o->markers.count && !area; ++i) {
    ObjectiveMarker* marker = ObjectiveMarker_FindByGuid(EntityGuid(o->markers.items[i]));
    area = marker && marker->hasVolume;
  }
  ChunkWriter_WriteU8(w, area);
}

void Objective_ApplyBlueprint(Objective* o, const AttribSet* b) {
  // The current values serve as defaults, so an attribute the blueprint lacks leaves the field
  // alone. For the number, -1 stands for absent, and a negative value is ignored.
  o->textKey = AttribSet_GetHash(b, kObjectiveBlueprintText, o->textKey);
  o->textTable = AttribSet_GetHash(b, kObjectiveBlueprintTable, o->textTable);
  const int32_t n = AttribSet_GetInt(b, kObjectiveBlueprintNumber, -1);
  if (n >= 0) o->number = uint32_t(n);
  o->target = uint32_t(AttribSet_GetInt(b, kObjectiveBlueprintTarget, int32_t(o->target)));
}

void Objective_Save(Objective* o, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kObjectiveVersion);
  o->Entity::Save(w);
  // The order has to match Objective_Load, which reads these one at a time under version checks.
  for (uint32_t v : {o->state, o->textKey, o->textTable, o->number, o->counter, o->target}) ChunkWriter_WriteU32(w, v);
  ChunkWriter_WriteF32(w, o->total);
  ChunkWriter_WriteU8(w, o->countsUp);
  ChunkWriter_WriteU8(w, o->completeOnTimeout);
  IntArray_Write(o->markers, w);
  ChunkWriter_WriteU8(w, o->flagA);
  ChunkWriter_WriteU8(w, o->flagB);
  ChunkWriter_WriteU8(w, o->hidden);
  ChunkWriter_WriteF32(w, o->speed);
  ChunkWriter_WriteU32(w, o->eventCount);
  for (uint32_t i = 0; i < o->eventCount; ++i) {
    const ObjectiveTimerEvent& e = o->events[i];
    // The stored word is not used by the timer code here; it is kept so that saving gives back
    // what was loaded.
    ChunkWriter_WriteU32(w, e.stored);
    ChunkWriter_WriteF32(w, e.time);
    ChunkWriter_WriteU16(w, e.script);
    ChunkWriter_WriteU16(w, e.flags);
  }
  ChunkWriter_WriteU8(w, 0);
}

void Objective_Load(Objective* o, ChunkReader* r) {
  uint32_t v = 0;
  ChunkReader_ReadU32(r, &v);
  if (v > kObjectiveVersion) return;
  o->Entity::Load(r);
  // The state is set directly, not through Objective_SetState, so loading a completed objective
  // fires no links and queues no replication.
  ChunkReader_ReadU32(r, &o->state);
  ChunkReader_ReadU32(r, &o->textKey);
  // Fields sit in stream order, not in order of version, so the checks go up and down. A field
  // missing from an older version keeps the value it had.
  if (v >= 2) ChunkReader_ReadU32(r, &o->textTable);
  ChunkReader_ReadU32(r, &o->number);
  if (v >= 3) {
    ChunkReader_ReadU32(r, &o->counter);
    ChunkReader_ReadU32(r, &o->target);
  }
  if (v >= 4) {
    ChunkReader_ReadF32(r, &o->total);
    ObjectiveReadFlag(r, &o->countsUp);
  }
  if (v >= 6) ObjectiveReadFlag(r, &o->completeOnTimeout);
  if (v >= 1) {
    // The list read replaces the old one; a refused list leaves it empty.
    Array_Free(o->markers);
    IntArray_Read(o->markers, r);
  }
  if (v >= 5) {
    ObjectiveReadFlag(r, &o->flagA);
    ObjectiveReadFlag(r, &o->flagB);
  }
  if (v >= 8) ObjectiveReadFlag(r, &o->hidden);
  if (v >= 6) ChunkReader_ReadF32(r, &o->speed);
  if (v >= 7) {
    uint32_t count = 0;
    ChunkReader_ReadU32(r, &count);
    // The old events go before the new count is judged, so a refused count or a failed allocation
    // leaves none rather than stale ones.
    ObjectiveFreeEvents(o);
    // Each event is 12 bytes: a count beyond what is left is refused.
    if (count > 0 && uint64_t(count) * 12u <= ChunkReader_BytesAvailable(r)) {
      o->events = static_cast<ObjectiveTimerEvent*>(Heap_AllocArray(sizeof(ObjectiveTimerEvent), count));
      if (o->events) {
        // Set only once the array exists, so the loops over events do not run on a null pointer.
        o->eventCount = count;
        for (uint32_t i = 0; i < count; ++i) {
          ObjectiveTimerEvent& e = o->events[i];
          e = ObjectiveTimerEvent{};
          ChunkReader_ReadU32(r, &e.stored);
          ChunkReader_ReadF32(r, &e.time);
          ChunkReader_ReadU16(r, &e.script);
          ChunkReader_ReadU16(r, &e.flags);
        }
      }
    }
    uint8_t ignored = 0;
    // Takes up the single byte that Objective_Save writes after the events.
    ChunkReader_ReadU8(r, &ignored);
  }
}

bool Objective_BuildNetDescriptor(uint32_t messageType, uint32_t classId) {
  if (messageType != 152) return false;
  NetMsgDescService* service = NetMsgDescService_Get();
  NetMsgDesc* d = service->Create(152, classId, 6, kObjectiveUpdateBytes);
  if (!d) return false;
  // The second number in each row is the byte offset used by ObjectiveUpdate_Pack and the third is
  // the width in bits. The count of 6 given to Create has to match the number of rows.
  static const uint32_t kFields[6][3] = {{1, 0, 8}, {5, 4, 32}, {0, 8, 8}, {6, 12, 32}, {6, 16, 32}, {6, 20, 32}};
  for (const auto& f : kFields) service->AddField(d, f[0], f[1], f[2], 1, 1, 0.0f, 0.0f);
  service->Finalise(d);
  return true;
}
