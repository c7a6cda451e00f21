// The vehicle brain's life: its targeting object, tuning, stream, messages,
// timers and task factory.
#include "ai/actors/brains/ai_vehicle_brain.h"

#include <new>

#include "ai/actors/brains/ai_module.h"
#include "ai/actors/brains/ai_vehicle_tasks.h"
#include "ai/actors/perception/ai_vehicle_targeting.h"
#include "ai/behaviour/core/bt_messages.h"
#include "ai/behaviour/core/bt_owner.h"
#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/timer_list.h"
#include "game/entities/base/entity_registries.h"
#include "network/base/net_message.h"

namespace {

constexpr float kVehicleSenseInterval = 0.5f;
constexpr float kVehicleAvoidInterval = 1.0f;
// A four-byte marker id followed by one byte that selects the marker.
constexpr uint32_t kMarkerMessageBytes = 5;

// The timers hold a bare pointer to the brain, so both must be removed before it is destroyed.
void VehicleSenseTimer(void* user, float /*dt*/) { static_cast<AIVehicleBrain*>(user)->UpdateTargeting(); }
void VehicleAvoidTimer(void* user, float /*dt*/) { static_cast<AIVehicleBrain*>(user)->CollectObstacles(); }

// The id goes back to -1 even when the list no longer exists; otherwise StartUpdates would take
// the timer for a running one and never add it again.
void VehicleRemoveTimer(TimerList* list, int32_t* id) {
  if (*id >= 0 && list) TimerList_Remove(list, *id);
  *id = -1;
}

}  // namespace

AIVehicleBrain::~AIVehicleBrain() {
  // The base destructor cannot reach this class's timers.
  StopUpdates();
  delete targeting;
  targeting = nullptr;
}

Entity* AIVehicleBrain::Vehicle() { return owner ? VehicleRegistry_Find(owner->GetGuid()) : nullptr; }

void AIVehicleBrain::Init() { CreateTargeting(); }

// Runs the steps that need the vehicle's record, then the base's Begin, which therefore already
// finds the pending node in place.
void AIVehicleBrain::Begin() {
  // The brain is made with its vehicle, before the vehicle's record gives
  // it its place and blueprint: its targeting takes both when it begins.
  if (targeting) targeting->Init();
  if (pendingWalkerNode != kBTNoWalkerNode) {
    // The pending node is used only if no current node is set (999). It is cleared in both cases,
    // so a later Begin cannot apply it again.
    if (currentNodeId == 999) currentNodeId = pendingWalkerNode;
    pendingWalkerNode = kBTNoWalkerNode;
  }
  BTInstance::Begin();
}

void AIVehicleBrain::CreateTargeting() {
  // A stopped brain keeps its targeting object, which Init makes whole again.
  if (!targeting) targeting = new (std::nothrow) AIVehicleTargeting(this);
  // The allocation can fail and leave targeting null, which is why the other methods test it
  // before use.
  if (targeting) targeting->Init();
}

// Copies the chosen target into the brain's own perception record. The marker A target comes
// before the passengers' target. The step handed on is the fixed 0.5 seconds the timer was added
// with, not the time that really passed.
void AIVehicleBrain::UpdateTargeting() {
  if (!targeting) return;
  targeting->Update(kVehicleSenseInterval);
  const AIKnownTarget* current = targeting->GetMarkerATarget() ? targeting->GetMarkerATarget()
                                                                : targeting->GetPassengerTarget();
  // Emptied before the check below, so losing the target leaves a blank record instead of the last
  // one seen.
  target = AIPerceptionMemory{};
  if (!current || current->entityId == 999) return;
  target.sourceId = current->entityId;
  target.state = current->state;
  target.kind = current->kind;
  target.position = current->knownPos;
  target.age = current->age;
}

void AIVehicleBrain::Shutdown(NetMessage* message) {
  BTInstance::Shutdown(message);
  // Stopped but not deleted: the object stays with the brain until the destructor, and a later
  // Init uses it again.
  if (targeting) targeting->Stop();
}

void AIVehicleBrain::ApplySettings(const AttribSet* settings) {
  if (targeting) targeting->ApplySettings(settings);
  scoreNear = AttribSet_GetFloat(settings, kAIVehicleScoreNearKey, 1.0f);
  scoreFar = AttribSet_GetFloat(settings, kAIVehicleScoreFarKey, 2.0f);
}

// Load reads in this same order: version, base record, target id, marker A. Marker B is not saved.
void AIVehicleBrain::Save(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kAIVehicleBrainVersion);
  BTInstance::Save(w);
  ChunkWriter_WriteU32(w, savedTargetId);
  ChunkWriter_WriteU32(w, markerIdA);
}

bool AIVehicleBrain::Load(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok) return false;
  if (!BTInstance::Load(reader)) return false;
  // Version 2 ends with the target id and version 3 adds marker A. With any other version the base
  // record is still loaded, the two ids keep their values, and the load counts as a success.
  if (version != 2 && version != 3) return true;
  // Both words go into locals first, so a short record changes neither id, although the base's
  // part has already been loaded by then.
  const uint32_t target = in.U32();
  const uint32_t marker = version == 3 ? in.U32() : markerIdA;
  if (!in.ok) {
    Console_PrintfNarrow("AI vehicle brain of %u: the saved record is short", owner ? owner->GetGuid() : 999u);
    return false;
  }
  savedTargetId = target;
  markerIdA = marker;
  return true;
}

void AIVehicleBrain::StartUpdates() {
  BTInstance::StartUpdates();
  // A negative id means no timer, so calling this twice adds no second one. If the list does not
  // exist yet the id stays negative and a later call tries again.
  if (targetingTimerId < 0)
    if (TimerList* list = AITimersSense())
      targetingTimerId = TimerList_Add(list, kVehicleSenseInterval, FunctionTimerCallback(&VehicleSenseTimer, this));
  if (avoidTimerId < 0)
    if (TimerList* list = AITimersAvoid())
      avoidTimerId = TimerList_Add(list, kVehicleAvoidInterval, FunctionTimerCallback(&VehicleAvoidTimer, this));
}

void AIVehicleBrain::StopUpdates() {
  VehicleRemoveTimer(AITimersSense(), &targetingTimerId);
  VehicleRemoveTimer(AITimersAvoid(), &avoidTimerId);
  BTInstance::StopUpdates();
}

// Handles the target filter and shoot-at-marker messages itself and leaves the rest to the base.
// These two are accepted only from the local machine; a refused or short one returns false and
// changes nothing.
bool AIVehicleBrain::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (m->type != kAIMessageTargetFilter && m->type != kAIMessageShootAtMarker) return BTInstance::HandleMessage(m);
  const uint32_t self = owner ? owner->GetGuid() : 999u;
  if (m->sender != kNetMachineLocal) {
    Console_PrintfNarrow("Message %u for the AI vehicle brain of %u from machine %u refused", uint32_t(m->type), self,
                         m->sender);
    return false;
  }
  if (m->type == kAIMessageTargetFilter) {
    // The message counts as handled even when there is no targeting object to take it.
    if (targeting) targeting->HandleMessage(m);
    return true;
  }
  if (!m->payload || m->payloadLength < kMarkerMessageBytes) {
    Console_PrintfNarrow("Message %u for the AI vehicle brain of %u dropped: %u payload bytes, %u needed",
                         uint32_t(m->type), self, uint32_t(m->payloadLength), kMarkerMessageBytes);
    return false;
  }
  // A nonzero fifth byte selects marker A and zero selects marker B: id 1234 followed by 1 sets
  // markerIdA to 1234 and leaves markerIdB alone.
  const uint32_t marker = BTMessage_Word(m, 0);
  if (BTMessage_Byte(m, 4)) markerIdA = marker;
  else markerIdB = marker;
  return true;
}

uint32_t AIVehicleBrain::GetNodeSize(uint32_t runtimeType) {
  // Size 0 means the type is not a vehicle task. The sizes must match what CreateNodeAt builds,
  // since the node is constructed in memory supplied by the caller.
  const uint32_t size = AIVehicleTasks_Size(runtimeType);
  return size ? size : BTInstance::GetNodeSize(runtimeType);
}

BTNode* AIVehicleBrain::CreateNodeAt(uint32_t runtimeType, void* memory) {
  if (!memory) return nullptr;
  // Kept apart from the returned pointer, so a vehicle task that could not be made returns null
  // instead of being tried again by the base.
  bool handled = false;
  BTNode* task = AIVehicleTasks_CreateAt(runtimeType, memory, this, &handled);
  return handled ? task : BTInstance::CreateNodeAt(runtimeType, memory);
}
