/*
 * Implements two message-driven triggers: a counter with thresholds and a gate over boolean
 * inputs. Messages change the count or the input bits, and the handlers compare the state before
 * and after to decide whether a script runs. Both swallow messages while the entity is pending or
 * the level is clearing, and run scripts only while the entity is running, though state changes
 * are still stored when it is not. Both loaders check record counts against the data left before
 * allocating, then switch updates off, since messages do the work.
 */
#include "entity/engine_classes/logic/counted_trigger.h"

#include "entity/core/guid_table.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/engine_classes/logic/logic_script.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"
#include "network/base/net_message.h"

namespace {
// The payload of a message when it holds at least `size` bytes; else null,
// with a console line (the message is dropped whole).
const uint8_t* LogicPayload(const Entity* e, const NetMessage* m, uint32_t size) {
  // Both the pointer and the length are tested, so callers may read any offset below `size` from a
  // result that is not null.
  if (m->payload && m->payloadLength >= size) return static_cast<const uint8_t*>(m->payload);
  Console_PrintfNarrow("Entity %u: message %u with %u payload bytes dropped", e->guid, uint32_t(m->type),
                       m->payload ? uint32_t(m->payloadLength) : 0u);
  return nullptr;
}

uint32_t LogicWord(const uint8_t* p, uint32_t at) {
  uint32_t v;
  // Copied bytewise because the payload pointer need not be aligned for a 32-bit read.
  std::memcpy(&v, p + at, 4);
  return v;
}

// extraSize and its bytes, bounded by what the body holds.
void LogicSkipExtra(ChunkReader* reader) {
  uint32_t extra = 0;
  if (!ChunkReader_ReadU32(reader, &extra)) return;
  const uint64_t left = ChunkReader_BytesAvailable(reader);
  // A stored size larger than the rest of the body skips to its end instead of past it.
  ChunkReader_SkipChecked(reader, extra < left ? extra : uint32_t(left));
}

// A count of records of `size` bytes that the bytes left can hold.
bool LogicCountFits(const Entity* e, ChunkReader* reader, uint32_t count, uint32_t size) {
  // The product is taken in 64 bits: 0x20000000 records of 8 bytes would wrap to 0 in 32 bits and
  // appear to fit.
  if (uint64_t(count) * size <= ChunkReader_BytesAvailable(reader)) return true;
  Console_PrintfNarrow("Entity %u: %u records do not fit the data; none read", e->guid, count);
  return false;
}
}  // namespace

// ---- CountedTrigger ------------------------------------------------------------

CountedTrigger::CountedTrigger(EntityGuid id) : PolledTrigger(kCountedTriggerClassId, id) {
  Entity_RemoveFromGuidTable(this);
}

CountedTrigger::~CountedTrigger() { Heap_Free(thresholds); }

Entity* CountedTrigger_Create(EntityGuid guid) { return new (std::nothrow) CountedTrigger(guid); }

bool CountedTrigger::HandleMessage(NetMessage* message) { return CountedTrigger_HandleMessage(this, message); }

bool CountedTrigger::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kCountedTriggerPropCount) {
    VariantPtr_SetInt(out, count);
    return true;
  }
  return PolledTrigger::GetProperty(nameHash, out, argument);
}

void CountedTrigger::OnTrigger() {
  const int32_t old = count;
  ++count;
  // Going from old to old + 1 can cross just the thresholds whose value equals the new count.
  CountedTrigger_Check(this, old, count);
}

void CountedTrigger::OnUntrigger() {
  // Counting down checks no thresholds and stops at zero. A count that message 48 made negative
  // stays as it is.
  if (count > 0) --count;
}

void CountedTrigger::Save(ChunkWriter* writer) {
  PolledTrigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kCountedTriggerVersion);
  ChunkWriter_WriteI32(writer, count);
  ChunkWriter_WriteU32(writer, thresholdCount);
  for (uint32_t i = 0; i < thresholdCount; ++i) {
    ChunkWriter_WriteU32(writer, thresholds[i].id);
    ChunkWriter_WriteI32(writer, thresholds[i].value);
    ChunkWriter_WriteU16(writer, thresholds[i].script);
    ChunkWriter_WriteU16(writer, thresholds[i].flags);
  }
  // Size of the extra data that follows the records: none. LogicSkipExtra reads this word back.
  ChunkWriter_WriteU32(writer, 0);
}

void CountedTrigger::Load(ChunkReader* reader) {
  PolledTrigger_Load(this, reader);
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  // Versions 0 and 1 take nothing further from the body, so count and thresholds keep their
  // values.
  if (version > 1) {
    ChunkReader_ReadI32(reader, &count);
    uint32_t n = 0;
    ChunkReader_ReadU32(reader, &n);
    // A stored record takes 12 bytes: id 4, value 4, script 2, flags 2. The old array is freed
    // only after this test, so a refused count leaves the former thresholds in place.
    if (LogicCountFits(this, reader, n, 12)) {
      Heap_Free(thresholds);
      thresholds = n ? static_cast<CountThreshold*>(Heap_AllocArray(sizeof(CountThreshold), n)) : nullptr;
      // The count follows the pointer, so a failed allocation leaves an empty list and never a
      // count over a null array.
      thresholdCount = thresholds ? n : 0;
      for (uint32_t i = 0; i < thresholdCount; ++i) {
        CountThreshold& t = thresholds[i];
        t = CountThreshold{};
        ChunkReader_ReadU32(reader, &t.id);
        ChunkReader_ReadI32(reader, &t.value);
        // Version 2 holds two bytes in this place that are not taken as a script; the slot stays
        // 0xFFFF.
        if (version > 2) ChunkReader_ReadU16(reader, &t.script);
        else ChunkReader_SkipChecked(reader, 2);
        ChunkReader_ReadU16(reader, &t.flags);
      }
      LogicSkipExtra(reader);
    }
  }
  DisableUpdates();
}

void CountedTrigger_Check(CountedTrigger* c, int32_t a, int32_t b) {
  if (!EntityCore_IsRunning(c)) return;
  for (uint32_t i = 0; i < c->thresholdCount; ++i) {
    CountThreshold& t = c->thresholds[i];
    if (!(t.flags & kCountThresholdArmed)) continue;
    // The end of the move counts and its start does not, in both directions. From 3 up to 5
    // crosses 4 and 5; from 5 down to 3 crosses 4 and 3. With a equal to b nothing is crossed.
    const bool crossed = b >= a ? (a < t.value && t.value <= b) : (b <= t.value && t.value < a);
    if (!crossed) continue;
    // Disarming first keeps a one-shot threshold from firing again should its script move the
    // count back across the value.
    if (!(t.flags & kCountThresholdRepeatable)) t.flags &= ~kCountThresholdArmed;
    EngineClass_RunScript(c, t.script);
  }
}

namespace {
CountThreshold* CountedFind(CountedTrigger* c, uint32_t id) {
  // With duplicate ids the first one stored is found, so messages 49, 50 and 51 never reach the
  // later ones.
  for (uint32_t i = 0; i < c->thresholdCount; ++i)
    if (c->thresholds[i].id == id) return &c->thresholds[i];
  return nullptr;
}
}  // namespace

bool CountedTrigger_HandleMessage(CountedTrigger* c, NetMessage* m) {
  // Reported as handled, so the message goes no further.
  if (EntityCore_IsPending(c) || EntityLevel_IsClearing()) return true;
  if (!m) return Trigger_HandleMessage(c, m);
  const uint8_t* p = nullptr;
  switch (m->type) {
    case 14:
      // A reset checks no thresholds, even when the count passes some on its way to zero.
      c->count = 0;
      return true;
    case 48:
    case 86:
      // Six bytes: a signed value, a byte that asks for the threshold check, and a byte that
      // chooses where the check starts.
      if ((p = LogicPayload(c, m, 6)) != nullptr) {
        const int32_t v = int32_t(LogicWord(p, 0));
        const int32_t old = c->count;
        if (m->type == 48) {
          c->count = v;
        } else {
          // Summed in 64 bits and then held between 0 and INT32_MAX. Message 48 stores its value
          // unbounded, so it can make the count negative.
          const int64_t sum = int64_t(c->count) + v;
          c->count = sum < 0 ? 0 : (sum > INT32_MAX ? INT32_MAX : int32_t(sum));
        }
        // With p[5] set the whole move is checked, otherwise just the value landed on. Adding 5 to
        // a count of 2 fires thresholds 3 to 7 in the first case and only 7 in the second.
        if (p[4]) CountedTrigger_Check(c, p[5] ? old : c->count - 1, c->count);
      }
      return true;
    case 49:
    case 50:
      if ((p = LogicPayload(c, m, 4)) != nullptr) {
        if (CountThreshold* t = CountedFind(c, LogicWord(p, 0))) {
          if (m->type == 49) t->flags |= kCountThresholdArmed;
          else t->flags &= ~kCountThresholdArmed;
        }
      }
      return true;
    case 51:
      if ((p = LogicPayload(c, m, 8)) != nullptr) {
        if (CountThreshold* t = CountedFind(c, LogicWord(p, 0))) {
          const int32_t oldValue = t->value;
          const int32_t newValue = int32_t(LogicWord(p, 4));
          t->value = newValue;
          // Lowering a threshold to or below the count acts as a crossing. With the count at 5,
          // moving the value from 8 to 4 runs the script; moving it from 5 to 4 does not, as the
          // count had already reached it.
          if (EntityCore_IsRunning(c) && (t->flags & kCountThresholdArmed) && newValue <= c->count &&
              c->count < oldValue) {
            if (!(t->flags & kCountThresholdRepeatable)) t->flags &= ~kCountThresholdArmed;
            EngineClass_RunScript(c, t->script);
          }
        }
      }
      return true;
    default:
      return Trigger_HandleMessage(c, m);
  }
}

// ---- LogicTrigger --------------------------------------------------------------

ClassObjectTable* LogicTrigger_Table() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 32);
  (void)made;
  return &table;
}

LogicTrigger::LogicTrigger(EntityGuid id) : Trigger(kLogicTriggerClassId, id) {
  Entity_RemoveFromGuidTable(this);
  ClassObjectTable_Insert(LogicTrigger_Table(), this);
}

LogicTrigger::~LogicTrigger() {
  // The table holds plain pointers, so the gate must leave it before it is gone.
  ClassObjectTable_Remove(LogicTrigger_Table(), this);
  Heap_Free(inputs);
}

Entity* LogicTrigger_Create(EntityGuid guid) { return new (std::nothrow) LogicTrigger(guid); }

bool LogicTrigger::HandleMessage(NetMessage* message) { return LogicTrigger_HandleMessage(this, message); }

bool LogicTrigger::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  if (nameHash == kPolledTriggerPropTriggered) {
    // The result is worked out on each query and not stored, so it reflects the inputs as they are
    // now, whether or not the trigger is running.
    VariantPtr_SetBool(out, LogicTrigger_Evaluate(this));
    return true;
  }
  return EntityCore::GetProperty(nameHash, out, argument);
}

void LogicTrigger::Save(ChunkWriter* writer) {
  Trigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kLogicTriggerVersion);
  ChunkWriter_WriteU32(writer, op);
  ChunkWriter_WriteU32(writer, inputCount);
  ChunkWriter_WriteU16(writer, scriptOnTrue);
  ChunkWriter_WriteU16(writer, scriptOnFalse);
  ChunkWriter_WriteU32(writer, flags);
  for (uint32_t i = 0; i < inputCount; ++i) {
    ChunkWriter_WriteU32(writer, inputs[i].id);
    ChunkWriter_WriteU32(writer, inputs[i].state);
  }
  ChunkWriter_WriteU32(writer, 0);
}

void LogicTrigger::Load(ChunkReader* reader) {
  Trigger_Load(this, reader);
  uint32_t version = 0, n = 0;
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &op);
  ChunkReader_ReadU32(reader, &n);
  if (version > 2) {
    ChunkReader_ReadU16(reader, &scriptOnTrue);
    ChunkReader_ReadU16(reader, &scriptOnFalse);
  } else {
    // Older bodies still hold four bytes here. Skipping them keeps the following fields aligned
    // with what was written.
    ChunkReader_SkipChecked(reader, 4);
    scriptOnTrue = scriptOnFalse = 0xFFFF;
  }
  // Without stored flags the member keeps its value, which is 1 on a new object: input changes may
  // run scripts.
  if (version > 1) ChunkReader_ReadU32(reader, &flags);
  if (LogicCountFits(this, reader, n, 8)) {
    Heap_Free(inputs);
    inputs = n ? static_cast<LogicInput*>(Heap_AllocArray(sizeof(LogicInput), n)) : nullptr;
    inputCount = inputs ? n : 0;
    for (uint32_t i = 0; i < inputCount; ++i) {
      inputs[i] = LogicInput{};
      ChunkReader_ReadU32(reader, &inputs[i].id);
      ChunkReader_ReadU32(reader, &inputs[i].state);
    }
    LogicSkipExtra(reader);
  }
  DisableUpdates();
}

bool LogicTrigger_Evaluate(const LogicTrigger* t) {
  // A gate without inputs is false for each operator; without this test AND would give true, as 0
  // equals 0.
  if (t->inputCount == 0 || t->op > 2) return false;
  uint32_t on = 0;
  for (uint32_t i = 0; i < t->inputCount; ++i) on += t->inputs[i].state & 1u;
  if (t->op == 0) return on == t->inputCount;
  if (t->op == 1) return on > 0;
  // XOR is the parity of the inputs that are on: one or three on give true, two give false.
  return (on & 1u) != 0;
}

bool LogicTrigger_HandleMessage(LogicTrigger* t, NetMessage* m) {
  if (!m) return false;
  if (EntityCore_IsPending(t) || EntityLevel_IsClearing()) return true;
  switch (m->type) {
    case 5:
      // Runs a script for either result, without comparing it with an earlier one.
      if (EntityCore_IsRunning(t)) EngineClass_RunScript(t, LogicTrigger_Evaluate(t) ? t->scriptOnTrue : t->scriptOnFalse);
      return true;
    case 20:
    case 21: {
      const uint8_t* p = LogicPayload(t, m, 4);
      if (!p) return true;
      const uint32_t id = LogicWord(p, 0);
      for (uint32_t i = 0; i < t->inputCount; ++i) {
        if (t->inputs[i].id != id) continue;
        // The result is taken on both sides of the change, so a script runs only on a flip. For
        // AND with one of two inputs on, message 20 for the other goes from false to true and runs
        // scriptOnTrue; sending it again changes nothing.
        const bool before = LogicTrigger_Evaluate(t);
        if (m->type == 20) t->inputs[i].state |= 1u;
        else t->inputs[i].state &= ~1u;
        const bool after = LogicTrigger_Evaluate(t);
        if ((t->flags & 1u) && after != before && EntityCore_IsRunning(t))
          EngineClass_RunScript(t, after ? t->scriptOnTrue : t->scriptOnFalse);
        // Only the first input with the id is changed.
        break;
      }
      return true;
    }
    default:
      return Trigger_HandleMessage(t, m);
  }
}
