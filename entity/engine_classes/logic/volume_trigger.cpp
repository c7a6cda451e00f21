/*
 * Watches a region and turns a yes-or-no condition into paired trigger and untrigger events. The
 * triggered bit is the latch between the two: ShouldTrigger sets it and stores the object and the
 * deadline, and ShouldUntrigger looks only while it is set. A trigger that is not replicated does
 * this in the entity itself. A replicated one sends its settings in message 153, and the runtime
 * object made from them keeps its own latch and deadline. WriteState and
 * VolumeTriggerRuntime::ReadState must therefore agree field by field.
 */
#include "entity/engine_classes/logic/volume_trigger.h"

#include "entity/core/guid_table.h"

#include <new>

#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/core/volume_follow.h"
#include "entity/engine_classes/engine_classes.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
// Messages 3, 4 and 2 of a replicated trigger: no payload, unreliable, to
// the local object of the GUID on every machine.
void VolumeTriggerPost(VolumeTrigger* t, uint16_t type) {
  NetMessage* m = NetMessage_Alloc(type, 0, 0, nullptr);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = t->guid;
  m->flags &= ~kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

bool VolumeTriggerCondition(VolumeTrigger* t, EntityGuid* found) {
  *found = t->FindTriggeringObject();
  // The two sides are compared as booleans, so the invert bit flips the answer. Inverted, the
  // condition holds when found is 999, and that 999 then becomes the triggering object.
  return (*found != 999) != ((t->flags & kVolumeTriggerInvert) != 0);
}

// A negative delay means no time limit. A delay of 3 at clock 10 gives 13.
float VolumeTriggerDeadline(float delay) { return delay >= 0.0f ? GameClock_Time() + delay : kVolumeTriggerNoDeadline; }

void VolumeTriggerWriteState(Entity* entity, ChunkWriter* writer) { static_cast<VolumeTrigger*>(entity)->WriteState(writer); }
}  // namespace

ClassObjectTable* VolumeTrigger_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 128);
  (void)made;
  return &table;
}

VolumeTrigger::VolumeTrigger(uint16_t cls, EntityGuid id) : PolledTrigger(cls, id) {
  VolumeTrigger_Construct(this, cls, id);
}

VolumeTrigger::~VolumeTrigger() {
  // The volume belongs to this trigger alone, and the table entry must go with the object so that
  // the table keeps no dangling pointer.
  delete volume;
  ClassObjectTable_Remove(VolumeTrigger_Table(), this);
}

void VolumeTrigger_Construct(VolumeTrigger* t, uint16_t classId, EntityGuid guid) {
  t->classId = classId;
  t->guid = guid;
  t->flags = kVolumeTriggerOnce;
  t->referenceGuid = 999;
  // Made only when absent, so a second call keeps the volume instead of leaking it.
  if (!t->volume) t->volume = new Volume();
  t->attachedGuid = 999;
  t->attachedPosition = Vec3{0, 0, 0};
  t->attachedRotation = Quat{0, 0, 0, 1};
  t->triggeringGuid = 999;
  t->delay = -1.0f;
  t->deadline = kVolumeTriggerNoDeadline;
  Entity_RemoveFromGuidTable(t);
  ClassObjectTable_Insert(VolumeTrigger_Table(), t);
}

void VolumeTrigger::Update() { VolumeTrigger_Update(this); }
bool VolumeTrigger::ShouldTrigger() { return VolumeTrigger_ShouldTrigger(this); }
bool VolumeTrigger::ShouldUntrigger() { return VolumeTrigger_ShouldUntrigger(this); }
void VolumeTrigger::OnUntrigger() { VolumeTrigger_OnUntrigger(this); }
void VolumeTrigger::SendRuntimeCreate(uint32_t playerId, bool) { VolumeTrigger_SendState(this, playerId, true); }

bool VolumeTrigger::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kVolumeTriggerPropTriggeringObject) {
    VariantPtr_SetEntityRef(out, triggeringGuid, 2);
    return true;
  }
  if (nameHash == kVolumeTriggerPropQueryCount) {
    VariantPtr_SetInt(out, QueryCount());
    return true;
  }
  return PolledTrigger::GetProperty(nameHash, out, argument);
}

void VolumeTrigger::OnActivate() {
  // A replicated entity does not poll, so the runtime objects learn of the activation from this
  // message.
  if (IsReplicated()) VolumeTriggerPost(this, 3);
  Reset();
}

void VolumeTrigger::OnDeactivate() {
  if (IsReplicated()) VolumeTriggerPost(this, 4);
}

void VolumeTrigger::OnDestroyMessage() {
  if (IsReplicated()) VolumeTriggerPost(this, 2);
  // The destroyed key fires before the destruction is requested and the trigger deactivated.
  EngineClass_FireEventLinks(this, kTriggerKeyDestroyed);
  RequestDestroy();
  EntityCore_SetActive(this, false);
}

// After the base state come flags, referenceGuid and delay, twelve bytes in all, then the volume.
// There is no version word, so a change here needs the same change in ReadState. The attachment
// and the deadline are not sent.
void VolumeTrigger::WriteState(ChunkWriter* writer) {
  PolledTrigger::WriteState(writer);
  ChunkWriter_WriteU32(writer, flags);
  ChunkWriter_WriteU32(writer, referenceGuid);
  ChunkWriter_WriteF32(writer, delay);
  Volume_Save(volume, writer);
}

void VolumeTrigger::Save(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kVolumeTriggerVersion);
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, flags);
  ChunkWriter_WriteU32(writer, referenceGuid);
  ChunkWriter_WriteU32(writer, attachedGuid);
  ChunkWriter_WriteF32(writer, attachedPosition.x);
  ChunkWriter_WriteF32(writer, attachedPosition.y);
  ChunkWriter_WriteF32(writer, attachedPosition.z);
  ChunkWriter_WriteF32(writer, attachedRotation.x);
  ChunkWriter_WriteF32(writer, attachedRotation.y);
  ChunkWriter_WriteF32(writer, attachedRotation.z);
  ChunkWriter_WriteF32(writer, attachedRotation.w);
  ChunkWriter_WriteU32(writer, triggeringGuid);
  ChunkWriter_WriteF32(writer, delay);
  // Stored as time left, since the clock may stand elsewhere on loading: deadline 130 at clock 100
  // is saved as 30 and becomes 35 at clock 5. The no-deadline value is so large that a float loses
  // the clock time in it, so it survives the trip.
  ChunkWriter_WriteF32(writer, deadline - GameClock_Time());
  Volume_Save(volume, writer);
}

void VolumeTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  PolledTrigger_Load(this, reader);
  ChunkReader_ReadU32(reader, &flags);
  ChunkReader_ReadU32(reader, &referenceGuid);
  // Each version test guards fields that older data lacks; those fields keep the values they have,
  // which on a new object are the constructor's.
  if (version >= 1) ChunkReader_ReadU32(reader, &attachedGuid);
  if (version >= 2) {
    ChunkReader_ReadF32(reader, &attachedPosition.x);
    ChunkReader_ReadF32(reader, &attachedPosition.y);
    ChunkReader_ReadF32(reader, &attachedPosition.z);
    ChunkReader_ReadF32(reader, &attachedRotation.x);
    ChunkReader_ReadF32(reader, &attachedRotation.y);
    ChunkReader_ReadF32(reader, &attachedRotation.z);
    ChunkReader_ReadF32(reader, &attachedRotation.w);
  }
  if (version >= 3) ChunkReader_ReadU32(reader, &triggeringGuid);
  // Data before version 4 has one more byte here, which must be skipped to keep the following
  // reads aligned.
  if (version < 4) ChunkReader_SkipChecked(reader, 1);
  if (version >= 5) {
    float left = 0.0f;
    ChunkReader_ReadF32(reader, &delay);
    ChunkReader_ReadF32(reader, &left);
    // Turns the saved time left back into a point on the present clock.
    deadline = GameClock_Time() + left;
  }
  Volume_Load(volume, reader);
}

void VolumeTrigger_Update(VolumeTrigger* t) {
  // With the replicated bit set the entity neither follows nor polls, so it does not fire
  // alongside the runtime objects.
  if (t->DelegatesToRuntime()) return;
  // The volume is moved before the polling, so the condition is tested against this frame's
  // position.
  EngineClass_FollowObject(t->volume, t->attachedGuid, (t->flags & kVolumeTriggerFollowRotation) != 0,
                           &t->attachedPosition, &t->attachedRotation);
  PolledTrigger_Update(t);
}

bool VolumeTrigger_ShouldTrigger(VolumeTrigger* t) {
  // While latched the trigger cannot fire again; VolumeTrigger_OnUntrigger opens the latch.
  if (t->flags & kVolumeTriggerTriggered) return false;
  EntityGuid found = 999;
  if (!VolumeTriggerCondition(t, &found)) return false;
  t->flags |= kVolumeTriggerTriggered;
  t->triggeringGuid = found;
  t->deadline = VolumeTriggerDeadline(t->delay);
  return true;
}

bool VolumeTrigger_ShouldUntrigger(VolumeTrigger* t) {
  if (!(t->flags & kVolumeTriggerTriggered)) return false;
  EntityGuid found = 999;
  // Losing the condition ends the trigger at once, whatever the deadline. While it holds, only a
  // passed deadline does: with delay 3, triggered at 10, that is after 13. Without the once bit, a
  // condition that still holds can then trigger anew.
  if (!VolumeTriggerCondition(t, &found)) return true;
  return GameClock_Time() > t->deadline;
}

void VolumeTrigger_OnUntrigger(VolumeTrigger* t) {
  // The links fire while the triggered bit and triggeringGuid are still set, so whoever reacts can
  // still ask for the object that is leaving.
  EngineClass_FireEventLinks(t, kTriggerKeyUntriggered);
  t->flags &= ~kVolumeTriggerTriggered;
  t->triggeringGuid = 999;
  // Comes last, so the latch is already open when the trigger is deactivated.
  if (t->flags & kVolumeTriggerOnce) EntityCore_SetActive(t, false);
}

bool VolumeTrigger_SendState(VolumeTrigger* t, uint32_t playerId, bool reliable) {
  if (!(t->flags & kVolumeTriggerReplicated)) return false;
  return EngineClass_SendState(t, playerId, reliable, &VolumeTriggerWriteState);
}

// ---- VolumeTriggerRuntime ------------------------------------------------------

VolumeTriggerRuntime::VolumeTriggerRuntime(uint16_t cls, EntityGuid id) : RuntimeTrigger(cls, id) {
  volume = new Volume();
}

VolumeTriggerRuntime::~VolumeTriggerRuntime() { delete volume; }

bool VolumeTriggerRuntime::HandleMessage(NetMessage* message) { return VolumeTriggerRuntime_HandleMessage(this, message); }
void VolumeTriggerRuntime::Update() { VolumeTriggerRuntime_Update(this); }
bool VolumeTriggerRuntime::ShouldTrigger() { return VolumeTriggerRuntime_ShouldTrigger(this); }
bool VolumeTriggerRuntime::ShouldUntrigger() { return VolumeTriggerRuntime_ShouldUntrigger(this); }

void VolumeTriggerRuntime::OnUntrigger() {
  RuntimeTrigger_FireEvent(this, kTriggerKeyUntriggered);
  // Unlike the entity's version, this leaves the triggered bit alone: both shown paths to
  // untriggering clear it beforehand.
  if (flags & kVolumeTriggerOnce) OnDeactivate();
}

bool VolumeTriggerRuntime::ReadState(ChunkReader* reader) {
  if (!RuntimeTrigger::ReadState(reader)) return false;
  // Twelve bytes are the three 4-byte fields below; with fewer, none of them is changed.
  if (ChunkReader_BytesAvailable(reader) < 12) return false;
  ChunkReader_ReadU32(reader, &flags);
  ChunkReader_ReadU32(reader, &referenceGuid);
  ChunkReader_ReadF32(reader, &delay);
  return Volume_Load(volume, reader);
}

RuntimeObject* VolumeTriggerRuntime_Create(NetMessage* message) {
  if (!message || message->type != 153) return nullptr;
  auto* object = new (std::nothrow) VolumeTriggerRuntime(kVolumeTriggerClassId, message->target);
  if (!object) return nullptr;
  // Set before the message is handled, so whatever the state block sets is not overwritten here.
  object->ownState = 1;
  object->inheritedState = 1;
  object->HandleMessage(message);
  return object;
}

bool VolumeTriggerRuntime_HandleMessage(VolumeTriggerRuntime* object, NetMessage* message) {
  if (message && message->type == 153) {
    if (EntityCore_IsPending(object->Core()) || EntityLevel_IsClearing()) return true;
    // A null payload counts as zero bytes, whatever length the message states.
    const uint32_t n = message->payload ? message->payloadLength : 0u;
    MemReadStream s(static_cast<const uint8_t*>(message->payload), n);
    ChunkReader_EnterBody(&s, n);
    object->ReadState(&s);
    return true;
  }
  return RuntimeTrigger_HandleMessage(object, message);
}

void VolumeTriggerRuntime_Update(VolumeTriggerRuntime* object) {
  // The default flags lack the replicated bit, so a new object stays idle until a state block sets
  // it.
  if (!(object->flags & kVolumeTriggerReplicated)) return;
  RuntimeTrigger_Update(object);
  // An object that stopped running while triggered would otherwise never send its untriggered key.
  // The bit is cleared first, so this happens once per trigger.
  if ((object->flags & kVolumeTriggerTriggered) && !EntityCore_IsRunning(object->Core())) {
    object->flags &= ~kVolumeTriggerTriggered;
    object->OnUntrigger();
  }
}

bool VolumeTriggerRuntime_ShouldTrigger(VolumeTriggerRuntime* object) {
  if (object->flags & kVolumeTriggerTriggered) return false;
  // Equal values mean no trigger: a false condition without invert, or a true one with it. An
  // inverted object whose condition answers false thus triggers.
  if (object->EvaluateCondition() == ((object->flags & kVolumeTriggerInvert) != 0)) return false;
  object->flags |= kVolumeTriggerTriggered;
  object->deadline = VolumeTriggerDeadline(object->delay);
  return true;
}

bool VolumeTriggerRuntime_ShouldUntrigger(VolumeTriggerRuntime* object) {
  if (!(object->flags & kVolumeTriggerTriggered)) return false;
  // It stays triggered only while the condition holds and the deadline has not passed.
  if (object->EvaluateCondition() != ((object->flags & kVolumeTriggerInvert) != 0) &&
      !(GameClock_Time() > object->deadline))
    return false;
  // Cleared here already, whereas the entity leaves this to VolumeTrigger_OnUntrigger.
  object->flags &= ~kVolumeTriggerTriggered;
  return true;
}
