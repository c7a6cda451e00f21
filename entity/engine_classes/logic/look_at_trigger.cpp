/*
 * Decides when the trigger fires, from counts that the runtime objects measure. Activation sends
 * them the parameters, HandleMessage adds their reported changes into lookersTotal, and Update
 * copies that total into lookers every 0.2 s and runs the hold time down. ShouldTrigger and
 * ShouldUntrigger compare lookers and timeLeft and flip the fired bit, so they change state and
 * are no plain queries. WriteState must stay in step with the runtime object's reader, and Save
 * with Load.
 */
#include "entity/engine_classes/logic/look_at_trigger.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/logic/look_at_runtime.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"

namespace {
// The runtime object evaluates under the same condition, so modes such as 0 and 2, which it would
// not test, send nothing on activation.
bool LookAtModeRuns(uint32_t mode) { return mode == 4 || (mode & 1); }

void LookAtReadVec3(ChunkReader* r, Vec3* v) {
  ChunkReader_ReadF32(r, &v->x);
  ChunkReader_ReadF32(r, &v->y);
  ChunkReader_ReadF32(r, &v->z);
}
void LookAtWriteVec3(ChunkWriter* w, const Vec3& v) {
  ChunkWriter_WriteF32(w, v.x);
  ChunkWriter_WriteF32(w, v.y);
  ChunkWriter_WriteF32(w, v.z);
}
}  // namespace

LookAtTrigger::LookAtTrigger(EntityGuid id) : PolledTrigger(kLookAtTriggerClassId, id) {
  sampleTimer = 0.2f * Random_NextUnit();
}

Entity* LookAtTrigger_Create(EntityGuid guid) { return new (std::nothrow) LookAtTrigger(guid); }

bool LookAtTrigger::HandleMessage(NetMessage* m) { return LookAtTrigger_HandleMessage(this, m); }
void LookAtTrigger::Update() { LookAtTrigger_Update(this); }
bool LookAtTrigger::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kLookAtTriggerPropPoint) {
    VariantPtr_SetVec3(out, point.x, point.y, point.z);
    return true;
  }
  return PolledTrigger::GetProperty(nameHash, out, argument);
}
void LookAtTrigger::Load(ChunkReader* r) { LookAtTrigger_Load(this, r); }
void LookAtTrigger::Save(ChunkWriter* w) { LookAtTrigger_Save(this, w); }
void LookAtTrigger::SendRuntimeCreate(uint32_t playerId, bool) { LookAtTrigger_SendState(this, playerId, true); }

void LookAtTrigger::OnActivate() {
  if (LookAtModeRuns(playerMode)) LookAtTrigger_SendState(this, kEngineClassEveryPlayer, true);
}

// Running from the level's start: the runtime objects are made at once.
void LookAtTrigger::SendInitialState(uint8_t s) {
  EntityCore_SendInitialState(this, s);
  if (s == 1) OnActivate();
}

void LookAtTrigger::OnDeactivate() {
  if (!LookAtModeRuns(playerMode)) return;
  // "Destroy" removes the runtime objects on every machine.
  NetMessage* m = NetMessage_Alloc(2, 0, classId, nullptr);
  if (!m) return;
  m->destination = kNetDestLocalObject;
  m->target = guid;
  NetMessage_Route(m, true, true);
}

void LookAtTrigger::OnUntrigger() {
  PolledTrigger::OnUntrigger();
  if (flags & kLookAtTriggerDeactivateOnUntrigger) EntityCore_SetActive(this, false);
}

bool LookAtTrigger::ShouldTrigger() {
  // The cast keeps the comparison signed: lookers may be negative, and as an unsigned number -1
  // would pass for more than four billion lookers. The fired bit lets this succeed once, until
  // ShouldUntrigger clears it.
  if ((flags & kLookAtTriggerFired) || lookers < int32_t(requiredLookers) || timeLeft > 0.0f) return false;
  flags |= kLookAtTriggerFired;
  return true;
}

bool LookAtTrigger::ShouldUntrigger() {
  if (!(flags & kLookAtTriggerFired) || (lookers >= int32_t(requiredLookers) && !(timeLeft > 0.0f))) return false;
  flags &= ~kLookAtTriggerFired;
  return true;
}

bool LookAtTrigger_SendState(LookAtTrigger* t, uint32_t playerId, bool reliable) {
  if (!EntityCore_IsRunning(t)) return false;
  return EngineClass_SendState(t, playerId, reliable, &LookAtTrigger_WriteState);
}

// The runtime object reads this by fixed offsets: five floats at 0 to 16, two words at 20 and 24,
// two vectors at 28 and 40, and the bits at 52. Screen and cone limits share offsets 8 and 12, and
// the screen flag chooses between them.
void LookAtTrigger_WriteState(Entity* e, ChunkWriter* w) {
  LookAtTrigger* t = static_cast<LookAtTrigger*>(e);
  const bool screen = (t->flags & kLookAtTriggerScreen) != 0;
  ChunkWriter_WriteF32(w, t->maxDistance);
  ChunkWriter_WriteF32(w, t->minDistance);
  ChunkWriter_WriteF32(w, screen ? t->screenMargin : t->viewLow);
  ChunkWriter_WriteF32(w, screen ? t->screenCentre : t->viewHigh);
  ChunkWriter_WriteF32(w, t->facingLimit);
  ChunkWriter_WriteU32(w, t->playerMode);
  ChunkWriter_WriteU32(w, t->playerIndex);
  LookAtWriteVec3(w, t->point);
  LookAtWriteVec3(w, t->facing);
  // Bit 0x4 is the reset-hold flag here but invert in the runtime object, so it is masked out and
  // 0x20 is translated into it: 0xC goes out as 0x8, and 0x28 as 0xC.
  uint32_t bits = t->flags & (kLookAtTriggerScreen | kLookAtTriggerSight | kLookAtTriggerZoom);
  if (t->flags & kLookAtTriggerNotLooking) bits |= kLookAtInvert;
  ChunkWriter_WriteU32(w, bits);
}

bool LookAtTrigger_HandleMessage(LookAtTrigger* t, NetMessage* m) {
  if (m && m->type == 173) {
    // Summed whether or not the entity runs; a short report is dropped.
    if (!m->payload || m->payloadLength < kLookAtReportBytes) return true;
    // Adding the difference gives a total over the machines without noting who sent what: a total
    // of 2 and a report of {1, 0} make 1.
    int32_t report[2];
    std::memcpy(report, m->payload, sizeof report);
    // A peer's report may carry any values: the sum is taken in 64 bits and
    // kept within the counter's range instead of overflowing it.
    int64_t sum = int64_t(t->lookersTotal) + int64_t(report[1]) - int64_t(report[0]);
    if (sum > INT32_MAX) sum = INT32_MAX;
    if (sum < INT32_MIN) sum = INT32_MIN;
    t->lookersTotal = int32_t(sum);
    return true;
  }
  return Trigger_HandleMessage(t, m);
}

void LookAtTrigger_Update(LookAtTrigger* t) {
  if (EntityCore_IsRunning(t) && !EntityCore_IsPending(t)) {
    const float step = GameClock_Step();
    t->sampleTimer -= step;
    if (t->sampleTimer < 0.0f) {
      t->lookers = t->lookersTotal;
      t->sampleTimer += 0.2f;
    }
    // With two lookers required, a hold time of 1.5 and the reset flag set, timeLeft stands at 1.5
    // while fewer look, runs down once two do, and returns to 1.5 when one leaves. Without the
    // flag it keeps what was left.
    if (t->lookers >= int32_t(t->requiredLookers)) t->timeLeft -= step;
    else if (t->flags & kLookAtTriggerResetHold) t->timeLeft = t->holdTime;
  }
  PolledTrigger_Update(t);
}

void LookAtTrigger_Save(LookAtTrigger* t, ChunkWriter* w) {
  PolledTrigger_Save(t, w);
  ChunkWriter_WriteU32(w, 0);
  // Limits in the wrong order are swapped in the stream while the entity keeps its own values: a
  // maximum of 10 and a minimum of 12 are written as 12, then 10.
  const bool distanceSwapped = t->minDistance > t->maxDistance;
  ChunkWriter_WriteF32(w, distanceSwapped ? t->minDistance : t->maxDistance);
  ChunkWriter_WriteF32(w, distanceSwapped ? t->maxDistance : t->minDistance);
  const bool viewSwapped = t->viewLow > t->viewHigh;
  ChunkWriter_WriteF32(w, viewSwapped ? t->viewHigh : t->viewLow);
  ChunkWriter_WriteF32(w, viewSwapped ? t->viewLow : t->viewHigh);
  ChunkWriter_WriteF32(w, t->screenMargin);
  ChunkWriter_WriteF32(w, t->screenCentre);
  ChunkWriter_WriteF32(w, t->holdTime);
  ChunkWriter_WriteF32(w, t->facingLimit);
  ChunkWriter_WriteU32(w, t->playerMode);
  ChunkWriter_WriteU32(w, t->playerIndex);
  ChunkWriter_WriteU32(w, t->requiredLookers);
  LookAtWriteVec3(w, t->point);
  LookAtWriteVec3(w, t->facing);
  // The fired bit is saved along with the settings, so a trigger saved after firing loads as
  // triggered.
  ChunkWriter_WriteU32(w, t->flags);
}

void LookAtTrigger_Load(LookAtTrigger* t, ChunkReader* r) {
  PolledTrigger_Load(t, r);
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);  // read and not checked
  // The list follows the order in which Save writes, so a new field belongs at the same place in
  // both.
  for (float* f : {&t->maxDistance, &t->minDistance, &t->viewLow, &t->viewHigh, &t->screenMargin, &t->screenCentre,
                   &t->holdTime, &t->facingLimit})
    ChunkReader_ReadF32(r, f);
  ChunkReader_ReadU32(r, &t->playerMode);
  ChunkReader_ReadU32(r, &t->playerIndex);
  ChunkReader_ReadU32(r, &t->requiredLookers);
  LookAtReadVec3(r, &t->point);
  LookAtReadVec3(r, &t->facing);
  ChunkReader_ReadU32(r, &t->flags);
}
