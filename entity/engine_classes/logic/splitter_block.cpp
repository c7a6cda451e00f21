/*
 * Turns a trigger into script runs on a list of outputs. OnTrigger picks the outputs, and
 * SplitterBlock_FireOutput then runs the script, passes it on with a delay, or parks the delay in
 * pendingDelays for SplitterBlock_Update to count down. That array runs parallel to the outputs
 * and is allocated only for locally counted delays; while it is null the block takes no updates.
 * Bit 0 of an output's flags is shared state: messages 6 and 7 set and clear it, and one-shot
 * clears it after a run.
 */
#include "entity/engine_classes/logic/splitter_block.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/guid_table.h"
#include "entity/engine_classes/logic/logic_script.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_message.h"

SplitterBlock::SplitterBlock(EntityGuid id) : Trigger(kSplitterBlockClassId, id) { Entity_RemoveFromGuidTable(this); }

SplitterBlock::~SplitterBlock() {
  Heap_Free(outputs);
  Heap_Free(pendingDelays);
}

Entity* SplitterBlock_Create(EntityGuid guid) { return new (std::nothrow) SplitterBlock(guid); }

bool SplitterBlock::HandleMessage(NetMessage* message) { return SplitterBlock_HandleMessage(this, message); }
void SplitterBlock::Update() { SplitterBlock_Update(this); }

// Flags 0x4 count locally; 0x104 do not, because the delay then travels with the script call. Save
// and Load both ask here, so they agree on whether a record carries a delay.
bool SplitterBlock_CountsDelays(uint32_t flags, uint32_t outputCount) {
  return outputCount > 0 && (flags & (kSplitterScriptDelay | kSplitterRandomDelay)) == kSplitterRandomDelay;
}

void SplitterBlock::EnableUpdates() {
  if (pendingDelays) Entity::EnableUpdates();
}

// 0 marks an output with nothing waiting, so deactivation cancels the parked runs instead of
// pausing them.
void SplitterBlock::OnDeactivate() {
  if (pendingDelays)
    for (uint32_t i = 0; i < outputCount; ++i) pendingDelays[i] = 0.0f;
}

void SplitterBlock::Save(ChunkWriter* writer) {
  Trigger_Save(this, writer);
  ChunkWriter_WriteU32(writer, kSplitterBlockVersion);
  ChunkWriter_WriteU32(writer, flags);
  ChunkWriter_WriteU32(writer, outputCount);
  const bool delays = SplitterBlock_CountsDelays(flags, outputCount);
  for (uint32_t i = 0; i < outputCount; ++i) {
    ChunkWriter_WriteU16(writer, outputs[i].script);
    ChunkWriter_WriteU16(writer, outputs[i].flags);
    ChunkWriter_WriteU32(writer, outputs[i].weight);
    // Written as 0 even without the array: the flags alone tell Load to expect the four bytes.
    if (delays) ChunkWriter_WriteF32(writer, pendingDelays ? pendingDelays[i] : 0.0f);
  }
  ChunkWriter_WriteF32(writer, minDelay);
  ChunkWriter_WriteF32(writer, maxDelay);
  ChunkWriter_WriteU32(writer, nextOutput);
  // Length of a trailing block that Load skips; none is written.
  ChunkWriter_WriteU32(writer, 0);
}

void SplitterBlock::Load(ChunkReader* reader) {
  Trigger_Load(this, reader);
  uint32_t version = 0, n = 0;
  ChunkReader_ReadU32(reader, &version);
  ChunkReader_ReadU32(reader, &flags);
  // Must come before the record size is worked out and before the flags are used, since data up to
  // version 2 does not get these two modes.
  if (version <= 2) flags &= ~(kSplitterWeighted | kSplitterOneShot);
  ChunkReader_ReadU32(reader, &n);
  Heap_Free(outputs);
  Heap_Free(pendingDelays);
  outputs = nullptr;
  pendingDelays = nullptr;
  outputCount = 0;
  const bool delays = SplitterBlock_CountsDelays(flags, n);
  // Script 2, flags 2 and weight 4 bytes, plus 4 for the delay when it is stored.
  const uint32_t record = delays ? 12u : 8u;
  if (uint64_t(n) * record > ChunkReader_BytesAvailable(reader)) {
    Console_PrintfNarrow("SplitterBlock %u: %u outputs do not fit the data; none read", guid, n);
    n = 0;
  }
  if (n) {
    outputs = static_cast<SplitterOutput*>(Heap_AllocArray(sizeof(SplitterOutput), n));
    if (delays) pendingDelays = static_cast<float*>(Heap_AllocArray(sizeof(float), n));
    // Set only when the needed arrays exist, so a non-zero count guarantees that they can be
    // indexed.
    if (outputs && (!delays || pendingDelays)) outputCount = n;
  }
  for (uint32_t i = 0; i < outputCount; ++i) {
    SplitterOutput& o = outputs[i];
    // Gives the fresh memory its defaults; before version 7 the script stays 0xFFFF and its two
    // bytes are skipped.
    o = SplitterOutput{};
    if (version >= 7) ChunkReader_ReadU16(reader, &o.script);
    else ChunkReader_SkipChecked(reader, 2);
    ChunkReader_ReadU16(reader, &o.flags);
    if (version < 2) o.flags &= 1u;
    ChunkReader_ReadU32(reader, &o.weight);
    if (pendingDelays) {
      pendingDelays[i] = 0.0f;
      ChunkReader_ReadF32(reader, &pendingDelays[i]);
    }
  }
  minDelay = maxDelay = 0.0f;
  nextOutput = 0;
  if (version >= 3) {
    ChunkReader_ReadF32(reader, &minDelay);
    ChunkReader_ReadF32(reader, &maxDelay);
  }
  if (version >= 4) ChunkReader_ReadU32(reader, &nextOutput);
  if (version >= 5) {
    uint32_t extra = 0;
    ChunkReader_ReadU32(reader, &extra);
    // The skip is limited to the bytes left, so an oversized length ends at the end of the data.
    const uint64_t left = ChunkReader_BytesAvailable(reader);
    ChunkReader_SkipChecked(reader, extra < left ? extra : uint32_t(left));
  }
  if (!pendingDelays) DisableUpdates();
}

void SplitterBlock_FireOutput(SplitterBlock* b, uint32_t i, bool withRandomDelay) {
  if (i >= b->outputCount) return;
  float delay = 0.0f;
  if (withRandomDelay) {
    // The shift leaves 31 bits, scaled to 0 to 1. With bounds 1 and 3, a shifted draw of
    // 0x40000000 gives 0.5 and a delay of 2.
    const float u = float(Random_Next() >> 1) * (1.0f / 2147483648.0f);
    delay = b->minDelay + u * (b->maxDelay - b->minDelay);
    // Bounds from data may draw below 0: such a delay would never count
    // down, so the output runs at once.
    if (delay < 0.0f) delay = 0.0f;
    if (delay != 0.0f && !(b->flags & kSplitterScriptDelay)) {
      if (b->pendingDelays) {
        float& pending = b->pendingDelays[i];
        // An output has one waiting run at most, and the earlier one wins: 0.5 waiting and 2 drawn
        // stays 0.5, 3 waiting becomes 2, and 0 becomes 2.
        pending = pending > 0.0f && pending < delay ? pending : delay;
      }
      // One-shot is not applied yet; the output stays enabled until the countdown ends and its
      // script runs.
      return;
    }
  }
  EngineClass_RunScript(b, b->outputs[i].script, delay);
  if (b->flags & kSplitterOneShot) b->outputs[i].flags &= ~1u;
}

// Round robin takes precedence over weighted choice; without either, every enabled output fires.
void SplitterBlock::OnTrigger() {
  const bool withDelay = (flags & kSplitterRandomDelay) != 0;
  if (flags & kSplitterRoundRobin) {
    // At most one full round, so the loop ends when all outputs are disabled. With three outputs,
    // nextOutput 3 and output 0 disabled, it wraps to 0, skips it, fires 1 and leaves nextOutput
    // at 2.
    for (uint32_t attempt = 0; attempt < outputCount; ++attempt) {
      if (nextOutput >= outputCount) nextOutput = 0;
      const uint32_t i = nextOutput++;
      if (outputs[i].flags & 1u) {
        SplitterBlock_FireOutput(this, i, withDelay);
        return;
      }
    }
    return;
  }
  if (flags & kSplitterWeighted) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < outputCount; ++i)
      if (outputs[i].flags & 1u) sum += outputs[i].weight;
    if (sum == 0) return;
    // With weights 2, 3 and 5 the sum is 10. A k of 4 is not below 2, drops to 2, and is below 3,
    // so output 1 fires. Weight 0 is never chosen.
    uint64_t k = uint64_t(Random_Next() >> 1) % sum;
    for (uint32_t i = 0; i < outputCount; ++i) {
      if (!(outputs[i].flags & 1u)) continue;
      if (outputs[i].weight > k) {
        SplitterBlock_FireOutput(this, i, withDelay);
        return;
      }
      k -= outputs[i].weight;
    }
    return;
  }
  for (uint32_t i = 0; i < outputCount; ++i)
    if (outputs[i].flags & 1u) SplitterBlock_FireOutput(this, i, withDelay);
}

void SplitterBlock_Update(SplitterBlock* b) {
  // Delays stand still while the block is not running.
  if (!b->pendingDelays || !EntityCore_IsRunning(b)) return;
  const float step = GameClock_Step();
  for (uint32_t i = 0; i < b->outputCount; ++i) {
    float& pending = b->pendingDelays[i];
    // Written as a negation so that a NaN from data is skipped too.
    if (!(pending > 0.0f)) continue;
    pending -= step;
    if (pending > 0.0f) continue;
    // Cleared before the script runs, so a delay parked during that run would not be overwritten.
    pending = 0.0f;
    EngineClass_RunScript(b, b->outputs[i].script, 0.0f);
    if (b->flags & kSplitterOneShot) b->outputs[i].flags &= ~1u;
  }
}

bool SplitterBlock_HandleMessage(SplitterBlock* b, NetMessage* m) {
  if (!m) return false;
  if (EntityCore_IsPending(b) || EntityLevel_IsClearing()) return true;
  switch (m->type) {
    case 6:
    case 7:
    case 114: {
      if (!m->payload || m->payloadLength < 4) {
        Console_PrintfNarrow("SplitterBlock %u: message %u with %u payload bytes dropped", b->guid, uint32_t(m->type),
                             m->payload ? uint32_t(m->payloadLength) : 0u);
        return true;
      }
      uint32_t i = 0;
      std::memcpy(&i, m->payload, 4);
      // An output index past the end is ignored, yet the message counts as handled.
      if (i >= b->outputCount) return true;
      SplitterOutput& o = b->outputs[i];
      if (m->type == 6) {
        o.flags |= 1u;
      } else if (m->type == 7) {
        o.flags &= ~1u;
        // Disabling also drops the waiting run, which the countdown would otherwise carry out, as
        // it does not look at the enabled bit.
        if (b->pendingDelays) b->pendingDelays[i] = 0.0f;
      } else if (EntityCore_IsRunning(b) && (o.flags & 1u)) {
        SplitterBlock_FireOutput(b, i, (b->flags & kSplitterRandomDelay) != 0);
      }
      return true;
    }
    default:
      return Trigger_HandleMessage(b, m);
  }
}
