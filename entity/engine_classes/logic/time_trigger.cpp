/*
 * Counts a duration down in game time and reports when it has run out. Update takes the frame step
 * off the remaining time and then hands over to the polled base; ShouldTrigger turns a remaining
 * time of zero or less into a fire and prepares the next period or the stop. Messages change the
 * same three fields, duration, remaining and flags, so a script's change shows in the next check.
 * The elapsed time is not stored: it is duration minus remaining.
 */
#include "entity/engine_classes/logic/time_trigger.h"

#include "entity/core/guid_table.h"

#include <cmath>
#include <cstring>
#include <new>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
// The f32 of a value message; false (with a console line) when the payload
// is too short to hold it.
bool TimeTriggerValue(const TimeTrigger* trigger, const NetMessage* m, float* out) {
  if (!m->payload || m->payloadLength < 4) {
    Console_PrintfNarrow("TimeTrigger %u: message %u with %u payload bytes dropped", trigger->guid,
                         uint32_t(m->type), m->payload ? uint32_t(m->payloadLength) : 0u);
    return false;
  }
  // Copied bytewise, so the payload needs no float alignment; on the failure path above, out keeps
  // its old value.
  std::memcpy(out, m->payload, 4);
  return true;
}
}  // namespace

TimeTrigger::TimeTrigger(EntityGuid id, uint16_t cls) : PolledTrigger(cls, id) { Entity_RemoveFromGuidTable(this); }

Entity* TimeTrigger_Create(EntityGuid guid) { return new (std::nothrow) TimeTrigger(guid); }

bool TimeTrigger::HandleMessage(NetMessage* message) { return TimeTrigger_HandleMessage(this, message); }
void TimeTrigger::Update() { TimeTrigger_Update(this); }
bool TimeTrigger::ShouldTrigger() { return TimeTrigger_ShouldTrigger(this); }
void TimeTrigger::Reset() { TimeTrigger_Reset(this); }

void TimeTrigger::Save(ChunkWriter* writer) {
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kTimeTriggerVersion);
  ChunkWriter_WriteF32(writer, duration);
  ChunkWriter_WriteF32(writer, remaining);
  ChunkWriter_WriteU32(writer, flags);
}

void TimeTrigger::Load(ChunkReader* reader) {
  PolledTrigger_Load(this, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Only version 4 passes at present; for another number duration, remaining and flags keep the
  // values they had.
  if (version < 4 || version > kTimeTriggerVersion) return;
  ChunkReader_ReadF32(reader, &duration);
  ChunkReader_ReadF32(reader, &remaining);
  ChunkReader_ReadU32(reader, &flags);
}

void TimeTrigger_Reset(TimeTrigger* t) {
  t->remaining = t->duration;
  t->flags &= ~kTimeTriggerElapsed;
}

void TimeTrigger_Update(TimeTrigger* t) {
  if (EntityCore_IsRunning(t)) {
    // Being held stops only the countdown: the elapsed bit is still cleared and the base update
    // still runs.
    const bool held = (t->flags & kTimeTriggerHoldInCutscenes) && CameraService_Get()->Cutscene_Playing();
    if (!(t->flags & kTimeTriggerPaused) && !held) t->remaining -= GameClock_Step();
    // The elapsed bit of a one-shot outlasts its deactivation and goes with the first update after
    // it runs again.
    t->flags &= ~kTimeTriggerElapsed;
  }
  PolledTrigger_Update(t);
}

bool TimeTrigger_ShouldTrigger(TimeTrigger* t) {
  if (t->remaining > 0.0f || (t->flags & kTimeTriggerPaused)) return false;
  if (t->flags & kTimeTriggerLoop) {
    // The overshoot carries into the next period: one fire however long the
    // frame was.
    t->remaining = t->duration > 0.0f ? std::fmod(t->remaining, t->duration) + t->duration : 0.0f;
    return true;
  }
  EntityCore_SetActive(t, false);
  t->flags |= kTimeTriggerElapsed;
  t->remaining = t->duration;
  return true;
}

bool TimeTrigger_HandleMessage(TimeTrigger* t, NetMessage* m) {
  if (EntityCore_IsPending(t) || EntityLevel_IsClearing()) return true;
  if (!m) return Trigger_HandleMessage(t, m);
  float v = 0.0f;
  switch (m->type) {
    case 14:
      t->Reset();
      EntityCore_SetActive(t, true);
      return true;
    case 43:
      // The value is the elapsed time to jump to: duration 10 and v 3 leave 7. A v beyond the
      // duration leaves a negative rest, which counts as run out.
      if (TimeTriggerValue(t, m, &v)) t->remaining = t->duration - v;
      return true;
    case 44:
      if (TimeTriggerValue(t, m, &v)) {
        // With duration 10 and remaining 4, 6 have elapsed; a new duration of 8 leaves 2, and one
        // of 5 leaves -1, which is due at the next check.
        const float elapsed = t->duration - t->remaining;
        t->duration = v;
        t->remaining = v - elapsed;
      }
      return true;
    case 46:
      t->flags |= kTimeTriggerPaused;
      return true;
    case 47:
      t->flags &= ~kTimeTriggerPaused;
      return true;
    case 87:
      if (TimeTriggerValue(t, m, &v)) {
        t->remaining += v;
        // Written as a negated comparison so that NaN, which fails every comparison, also becomes
        // 0.
        if (!(t->remaining >= 0.0f)) t->remaining = 0.0f;
      }
      return true;
    case 113:
      if (TimeTriggerValue(t, m, &v)) {
        const float elapsed = t->duration - t->remaining;
        t->duration += v;
        if (!(t->duration >= 0.0f)) t->duration = 0.0f;
        t->remaining = t->duration - elapsed;
      }
      return true;
    default:
      return Trigger_HandleMessage(t, m);
  }
}
