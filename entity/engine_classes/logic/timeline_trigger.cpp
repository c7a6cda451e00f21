/*
 * Moves a time value along a set of keys and runs the scripts of the enabled keys it passes.
 * Update and the jump messages both go through TimelineTrigger_AdvanceTo, which fires the keys
 * between the old and the new time and handles the end of the timeline. Moving a key goes through
 * TimelineTrigger_MoveKey, which fires it at once if the move carries it behind the current time.
 * The end is the latest key time, cached in length; code that changes a key time or the key array
 * must set length negative again.
 */
#include "entity/engine_classes/logic/timeline_trigger.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/logic/logic_script.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
// Linear search in array order: of keys with the same id the first one answers, and -1 means none.
int32_t TimelineFind(const TimelineTrigger* t, uint32_t id) {
  for (uint32_t i = 0; i < t->keyCount; ++i)
    if (t->keys[i].id == id) return int32_t(i);
  return -1;
}
}  // namespace

ClassObjectTable* TimelineTrigger_Table() {
  static ClassObjectTable table;
  // The static initializer makes the table on the first call only; its result serves no other
  // purpose.
  static bool made = ClassObjectTable_Init(&table, 2);
  (void)made;
  return &table;
}

TimelineTrigger::TimelineTrigger(EntityGuid id) : Trigger(kTimelineTriggerClassId, id) {
  Entity_RemoveFromGuidTable(this);
  ClassObjectTable_Insert(TimelineTrigger_Table(), this);
}

TimelineTrigger::~TimelineTrigger() {
  ClassObjectTable_Remove(TimelineTrigger_Table(), this);
  Heap_Free(keys);
}

Entity* TimelineTrigger_Create(EntityGuid guid) { return new (std::nothrow) TimelineTrigger(guid); }

bool TimelineTrigger::HandleMessage(NetMessage* message) { return TimelineTrigger_HandleMessage(this, message); }

void TimelineTrigger::Update() {
  if (EntityCore_IsRunning(this) && keyCount > 0 && !(flags & kTimelinePaused))
    TimelineTrigger_AdvanceTo(this, currentTime + GameClock_Step());
}

void TimelineTrigger::Save(ChunkWriter* writer) {
  // The version stands before the base block here, and Load relies on its being at least 1000 to
  // recognise this layout.
  ChunkWriter_WriteU32(writer, kTimelineTriggerVersion);
  Trigger_Save(this, writer);
  ChunkWriter_WriteF32(writer, currentTime);
  ChunkWriter_WriteU32(writer, keyCount);
  for (uint32_t i = 0; i < keyCount; ++i) {
    ChunkWriter_WriteU32(writer, keys[i].id);
    ChunkWriter_WriteF32(writer, keys[i].time);
    ChunkWriter_WriteU16(writer, keys[i].script);
    ChunkWriter_WriteU16(writer, keys[i].flags);
  }
  ChunkWriter_WriteU32(writer, flags);
  // A count of further bytes, none here; Load skips as many as the count says.
  ChunkWriter_WriteU32(writer, 0);
}

void TimelineTrigger::Load(ChunkReader* reader) {
  uint32_t version = 0;
  // Two layouts exist. A first word of 1000 or more is the version, followed by the base block; a
  // smaller one already belongs to the base block, and the version comes after it.
  if (ChunkReader_BytesAvailable(reader) >= 4 && (version = reader->PeekU32()) >= 1000) {
    ChunkReader_ReadU32(reader, &version);
    Trigger_Load(this, reader);
  } else {
    Trigger_Load(this, reader);
    version = 0;
    ChunkReader_ReadU32(reader, &version);
  }
  if (version != 0 && version != 1 && version != 1000 && version != 1001) return;
  uint32_t n = 0;
  ChunkReader_ReadF32(reader, &currentTime);
  ChunkReader_ReadU32(reader, &n);
  // A stored key takes 12 bytes: 4 for the id, 4 for the time, 2 for the script and 2 for the
  // flags. The product is 64-bit because a count of 0x40000000 would wrap to 0 in 32 bits and pass
  // the test.
  if (uint64_t(n) * 12u > ChunkReader_BytesAvailable(reader)) {
    Console_PrintfNarrow("TimelineTrigger %u: %u keys do not fit the data; none read", guid, n);
    return;
  }
  Heap_Free(keys);
  keys = n ? static_cast<TimelineKey*>(Heap_AllocArray(sizeof(TimelineKey), n)) : nullptr;
  // The count follows the allocation, so no loop indexes a null array.
  keyCount = keys ? n : 0;
  for (uint32_t i = 0; i < keyCount; ++i) {
    TimelineKey& k = keys[i];
    k = TimelineKey{};
    ChunkReader_ReadU32(reader, &k.id);
    ChunkReader_ReadF32(reader, &k.time);
    // Only version 1001 stores a script here; older data has two bytes that are skipped, and the
    // script stays 0xFFFF.
    if (version > 1000) ChunkReader_ReadU16(reader, &k.script);
    else ChunkReader_SkipChecked(reader, 2);
    ChunkReader_ReadU16(reader, &k.flags);
  }
  flags = 0;
  if (version >= 1) ChunkReader_ReadU32(reader, &flags);
  uint32_t extra = 0;
  ChunkReader_ReadU32(reader, &extra);
  // The skip is clamped to the bytes left, so an oversized count stops at the end of the data.
  const uint64_t left = ChunkReader_BytesAvailable(reader);
  ChunkReader_SkipChecked(reader, extra < left ? extra : uint32_t(left));
  length = -1.0f;
}

float TimelineTrigger_Length(TimelineTrigger* t) {
  // Disabled keys count towards the length too. Without keys, or with none later than 0, it is 0.
  if (t->length >= 0.0f) return t->length;
  float longest = 0.0f;
  for (uint32_t i = 0; i < t->keyCount; ++i)
    if (t->keys[i].time > longest) longest = t->keys[i].time;
  t->length = longest;
  return longest;
}

void TimelineTrigger_FireKeys(TimelineTrigger* t, float from, float to) {
  for (uint32_t i = 0; i < t->keyCount; ++i) {
    const TimelineKey& k = t->keys[i];
    // The range includes from and excludes to, so adjoining steps fire a key once: one at 0.5
    // waits during 0 to 0.5 and fires in the step that starts at 0.5. Keys run in array order, not
    // in order of time.
    if ((k.flags & 1u) && from <= k.time && k.time < to) EngineClass_RunScript(t, k.script);
  }
}

void TimelineTrigger_AdvanceTo(TimelineTrigger* t, float time) {
  const float previous = t->currentTime;
  t->currentTime = time;
  // The new time is kept even when nothing fires: a jump while stopped or paused, or one
  // backwards, just moves the position.
  if (!EntityCore_IsRunning(t) || (t->flags & kTimelinePaused) || t->keyCount == 0 || !(time > previous)) return;
  const bool loop = (t->flags & kTimelineLoop) != 0;
  // Deactivation comes before the scripts, so a script run by this step can activate the timeline
  // again without being overruled afterwards. The comparison is strict because a key exactly at
  // the end fires only once the time has gone beyond it.
  if (!loop && TimelineTrigger_Length(t) < t->currentTime) EntityCore_SetActive(t, false);
  TimelineTrigger_FireKeys(t, previous, t->currentTime);
  // Asked again because a script run just above may have stopped the timeline.
  if (loop && EntityCore_IsRunning(t)) {
    const float length = TimelineTrigger_Length(t);
    if (length < t->currentTime) {
      if (length > 0.0f) {
        // With length 4 and time 4.5 the position becomes 0.5 and the keys from 0 up to 0.5 fire
        // as the start of the next lap.
        t->currentTime = std::fmod(t->currentTime, length);
        TimelineTrigger_FireKeys(t, 0.0f, t->currentTime);
      } else {
        // With length 0 there is no lap to divide by; the time returns to 0, and an enabled key at
        // 0 fires on every step.
        t->currentTime = 0.0f;
      }
    }
  }
}

void TimelineTrigger_MoveKey(TimelineTrigger* t, uint32_t i, float time) {
  if (i >= t->keyCount) return;
  TimelineKey& k = t->keys[i];
  const float old = k.time;
  k.time = time;
  t->length = -1.0f;
  // At time 5, a key moved from 7 to 3 would be missed by the coming steps, so it runs now. A key
  // at exactly 5 counts as not yet passed, matching the range test in TimelineTrigger_FireKeys.
  if (EntityCore_IsRunning(t) && !(t->flags & kTimelinePaused) && (k.flags & 1u) && time < t->currentTime &&
      old >= t->currentTime)
    EngineClass_RunScript(t, k.script);
}

bool TimelineTrigger_HandleMessage(TimelineTrigger* t, NetMessage* m) {
  if (!m) return false;
  if (EntityCore_IsPending(t) || EntityLevel_IsClearing()) return true;
  uint32_t need = 0;
  switch (m->type) {
    case 24: case 25: case 43: case 132: need = 4; break;
    case 45: case 133: need = 8; break;
    default: break;
  }
  // Checked once for all value messages, so the copies below can read 4 or 8 bytes without further
  // tests.
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("TimelineTrigger %u: message %u with %u payload bytes dropped", t->guid, uint32_t(m->type),
                         m->payload ? uint32_t(m->payloadLength) : 0u);
    return true;
  }
  const auto* p = static_cast<const uint8_t*>(m->payload);
  uint32_t id = 0;
  float v = 0.0f;
  // For 43 and 132 these four bytes are the time rather than an id, and are copied again into v.
  if (need >= 4) std::memcpy(&id, p, 4);
  switch (m->type) {
    case 14:
      t->currentTime = 0.0f;
      EntityCore_SetActive(t, true);
      return true;
    case 24:
    case 25: {
      const int32_t i = TimelineFind(t, id);
      if (i >= 0) {
        if (m->type == 24) t->keys[i].flags |= 1u;
        else t->keys[i].flags &= ~1u;
      }
      return true;
    }
    case 43:
    case 132:
      std::memcpy(&v, p, 4);
      TimelineTrigger_AdvanceTo(t, m->type == 43 ? v : t->currentTime + v);
      return true;
    case 45:
    case 133: {
      std::memcpy(&v, p + 4, 4);
      const int32_t i = TimelineFind(t, id);
      // 45 sets the key's time and 133 shifts it; an unknown id is ignored but still answered
      // true.
      if (i >= 0) TimelineTrigger_MoveKey(t, uint32_t(i), m->type == 45 ? v : t->keys[i].time + v);
      return true;
    }
    case 46:
      t->flags |= kTimelinePaused;
      return true;
    case 47:
      t->flags &= ~kTimelinePaused;
      return true;
    default:
      return Trigger_HandleMessage(t, m);
  }
}
