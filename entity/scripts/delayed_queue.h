// The delayed queue: script messages that wait a number of seconds before
// they are sent. 100 slots shared by two areas: the active entries fill the
// slots from the first upwards; entries that came due in the current frame
// are parked from the last slot downwards while they are sent. Each slot
// owns a copy of its script entry (payload included), so the queue outlives
// the script table it was filled from.
//
//   DelayedQueue_Add(DelayedQueue_Global(), &entry, subject, entryIndex, 0.0f);
//   ... every frame ...  DelayedQueue_Tick(DelayedQueue_Global());
//
// A full queue never loses a message: the entry nearest to its time is sent
// early to make room, or the new entry is sent at once. Saved games carry
// the queue as an "SMGM" chunk (DelayedMessages_Save in resources/saves,
// through the entity saved-state services).
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "resources/entities/entity_chunk.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr int32_t kDelayedQueueSlots = 100;

struct DelayedSlot {
  MessageScriptEntry entry;  // owned copy
  uint32_t entryIndex;       // the entry's index within its script
  float remaining;           // seconds until it is sent
  EntityGuid subject;        // the target of the message
};

struct DelayedQueue {
  int32_t activeCount;
  int32_t firedCount;
  DelayedSlot slots[kDelayedQueueSlots];  // slots[0] is slot 1
};

// The one queue the game runs (next to the script table).
DelayedQueue* DelayedQueue_Global();

// Queues a copy of the entry with remaining delay = delay + entry->delay.
// A full queue evicts (sends at once) the active entry with the smallest
// remaining delay below that; when there is none the new entry is sent at
// once instead. A copy that cannot be made is sent at once too.
void DelayedQueue_Add(DelayedQueue* queue, const MessageScriptEntry* entry, EntityGuid subject,
                      uint32_t entryIndex, float delay);
// Advances by the frame's game delta time and sends what came due, the most
// overdue first (ties by entry index).
void DelayedQueue_Tick(DelayedQueue* queue);
// The same by an explicit number of seconds.
void DelayedQueue_TickBy(DelayedQueue* queue, float seconds);
// Frees every held copy (active and parked); null: the global queue.
void DelayedQueue_Clear(DelayedQueue* queue = nullptr);

// Sends one entry at once: a pool message with the entry's type, length,
// destination and payload, the subject as its target; routed, then freed.
// Nothing happens when the pool is empty.
void MessageScriptEntry_Send(const MessageScriptEntry* entry, EntityGuid subject);
// Deep copy (payload included); false when the payload cannot be allocated
// (dst then holds no payload).
bool MessageScriptEntry_Copy(MessageScriptEntry* dst, const MessageScriptEntry* src);

// One "SMGM" entry: u16 type, u16 payload length, u32 destination, f32
// delay, f32 probability, u32 extra word, the payload bytes, f32 remaining
// delay, u32 subject.
void DelayedMessage_Write(const DelayedSlot* slot, ChunkWriter* writer);
// Reads one entry into an empty slot. False, with nothing held, when the
// entry would reach past what the enclosing chunk holds.
bool DelayedMessage_Read(DelayedSlot* slot, ChunkReader* reader);
