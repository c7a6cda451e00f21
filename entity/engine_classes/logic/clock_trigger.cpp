/*
 * Drives clock scripts, chimes and two hands from the local time. Each update counts down a
 * one-second timer; when it runs out, the present time is compared with the previous reading, and
 * the differences decide which scripts run and which hands turn. A new hour can also start a chime
 * series, which later updates play out on its own timer. The previous reading is not saved: the
 * constructor takes a fresh one, so changes are measured from creation.
 */
#include "entity/engine_classes/logic/clock_trigger.h"

#include <new>

#include "entity/core/guid_table.h"
#include "entity/engine_classes/logic/logic_script.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"

namespace {
constexpr float kClockHourAngle = 0.5235988f;     // 30 degrees
constexpr float kClockMinuteAngle = 0.104719765f;  // 6 degrees
}  // namespace

ClockTrigger::ClockTrigger(EntityGuid id) : PolledTrigger(kClockTriggerClassId, id) {
  Entity_RemoveFromGuidTable(this);
  lastTime = Time_GetLocalDateTime();
}

Entity* ClockTrigger_Create(EntityGuid guid) { return new (std::nothrow) ClockTrigger(guid); }

void ClockTrigger::Update() { ClockTrigger_Update(this); }

void ClockTrigger::Save(ChunkWriter* writer) {
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kClockTriggerVersion);
  ChunkWriter_WriteU32(writer, flags);
  ChunkWriter_WriteU8(writer, chimeEnabled ? 1 : 0);
  // Three zero bytes after the chime byte, which Load skips from version 1 on.
  for (int i = 0; i < 3; ++i) ChunkWriter_WriteU8(writer, 0);
  ChunkWriter_WriteF32(writer, chimeInterval);
  ChunkWriter_WriteU32(writer, reserved);
  ChunkWriter_WriteU32(writer, alarmHour);
  ChunkWriter_WriteU32(writer, alarmMinute);
  ChunkWriter_WriteU32(writer, alarmSecond);
  ChunkWriter_WriteU32(writer, hourHand);
  ChunkWriter_WriteU32(writer, minuteHand);
  for (uint16_t s : scripts) ChunkWriter_WriteU16(writer, s);
}

void ClockTrigger::Load(ChunkReader* reader) {
  PolledTrigger_Load(this, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  if (version > 2) return;
  uint8_t chime = 0;
  ChunkReader_ReadU32(reader, &flags);
  ChunkReader_ReadU8(reader, &chime);
  chimeEnabled = chime != 0;
  // Version 0 has neither these padding bytes nor the two hand guids, so both are read under the
  // same version test.
  if (version >= 1) ChunkReader_SkipChecked(reader, 3);
  ChunkReader_ReadF32(reader, &chimeInterval);
  ChunkReader_ReadU32(reader, &reserved);
  ChunkReader_ReadU32(reader, &alarmHour);
  ChunkReader_ReadU32(reader, &alarmMinute);
  ChunkReader_ReadU32(reader, &alarmSecond);
  if (version >= 1) {
    ChunkReader_ReadU32(reader, &hourHand);
    ChunkReader_ReadU32(reader, &minuteHand);
  } else {
    hourHand = minuteHand = 999;
  }
  for (uint16_t& s : scripts) {
    // Each slot first falls back to 0xFFFF. Before version 2 the stored two bytes are passed over,
    // which keeps the reader in step and leaves the slot at that value.
    s = 0xFFFF;
    if (version == 2) ChunkReader_ReadU16(reader, &s);
    else ChunkReader_SkipChecked(reader, 2);
  }
}

void ClockTrigger_SetHand(EntityGuid hand, float angle) {
  if (hand == 999) return;
  PhysicalObject* o = PhysicalObject_FindByGuid(hand);
  if (!o) return;
  // The x and y angles are kept from the present orientation; z is replaced, not added to, so
  // repeated calls with one angle do not accumulate.
  Vec3 euler = Matrix3_ToEuler(PhysicalObject_GetOrientation(o));
  euler.z = angle;
  Matrix3 m;
  Matrix3_FromEuler(euler, &m);
  PhysicalObject_SetOrientation(o, m);
  EntityGuidTable_AddActive(o);
}

void ClockTrigger_Update(ClockTrigger* c) {
  if (EntityCore_IsPending(c) || EntityLevel_IsClearing()) return;
  const float step = GameClock_Step();
  c->tickTimer -= step;
  if (!(c->tickTimer > 0.0f)) {
    // Adding a second, rather than setting the timer to one, keeps the overshoot: a timer at -0.02
    // becomes 0.98, so ticks do not drift.
    c->tickTimer += 1.0f;
    const LocalDateTime now = Time_GetLocalDateTime();
    // A reference into the clock, not a copy: lastTime may be overwritten only after the last
    // comparison below.
    const LocalDateTime& last = c->lastTime;
    // The quarter tests need two neighbouring minutes, here 14 then 15. A clock set from 14:10 to
    // 14:15 runs nothing.
    if ((c->flags & kClockQuarterPast) && now.minute == 15 && last.minute == 14)
      EngineClass_RunScript(c, c->scripts[kClockScriptQuarterPast]);
    if ((c->flags & kClockHalfPast) && now.minute == 30 && last.minute == 29)
      EngineClass_RunScript(c, c->scripts[kClockScriptHalfPast]);
    if ((c->flags & kClockQuarterTo) && now.minute == 45 && last.minute == 44)
      EngineClass_RunScript(c, c->scripts[kClockScriptQuarterTo]);
    if ((c->flags & kClockHour) && now.hour != last.hour) {
      EngineClass_RunScript(c, c->scripts[kClockScriptHour]);
      if (c->chimeEnabled) {
        c->chimeState = 1;
        // Hours map to 1 to 12 strokes: 15 gives 3, while 0 and 12 both give 12.
        c->chimesLeft = uint8_t(now.hour % 12 == 0 ? 12 : now.hour % 12);
        c->chimeTimer = c->chimeInterval;
      }
    }
    // The previous reading is tested too, so two ticks that fall within the alarm second run the
    // script once.
    const bool lastAtAlarm = last.hour == c->alarmHour && last.minute == c->alarmMinute && last.second == c->alarmSecond;
    const bool nowAtAlarm = now.hour == c->alarmHour && now.minute == c->alarmMinute && now.second == c->alarmSecond;
    if ((c->flags & kClockAlarm) && !lastAtAlarm && nowAtAlarm) EngineClass_RunScript(c, c->scripts[kClockScriptAlarm]);
    // The hour hand moves in whole steps: at 15:40 it stands at 3 x 30 = 90 degrees, and the
    // minute hand at 240.
    if (now.hour != last.hour) ClockTrigger_SetHand(c->hourHand, float(now.hour % 12) * kClockHourAngle);
    if (now.minute != last.minute) ClockTrigger_SetHand(c->minuteHand, float(now.minute) * kClockMinuteAngle);
    c->lastTime = now;
  }
  // Runs on each update, outside the one-second tick. With an interval of 2 seconds, three o'clock
  // chimes about 2, 4 and 6 seconds after the hour was noticed; at most one chime runs per update.
  if (c->chimeState == 1 || c->chimeState == 2) {
    c->chimeTimer -= step;
    if (c->chimeTimer > 0.0f) return;
    EngineClass_RunScript(c, c->scripts[kClockScriptChime]);
    if (c->chimesLeft <= 1) {
      c->chimesLeft = 0;
      c->chimeState = 0;
    } else {
      --c->chimesLeft;
      c->chimeState = 2;
      c->chimeTimer += c->chimeInterval;
    }
  }
}
