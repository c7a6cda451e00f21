/*
 * Holds script messages until their delay has run out, then routes them. One fixed array serves
 * two areas: waiting entries grow from the front, and entries that came due in a tick are parked
 * from the back until sent. Each slot owns a heap copy of its payload, freed after sending or on
 * clearing. A tick counts down, parks, sorts and then sends one by one, so handlers may add to or
 * clear the queue meanwhile. Single slots can be written to and read from a chunk stream.
 */
#include "entity/scripts/delayed_queue.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {
DelayedQueue g_delayedQueue{};

// Bytes of an "SMGM" entry around its payload.
constexpr uint32_t kDelayedEntryHead = 20;
// Head and tail must match the fields written below: 2 + 2 + 4 + 4 + 4 + 4 = 20 bytes before the
// payload and 4 + 4 = 8 after it.
constexpr uint32_t kDelayedEntryTail = 8;

void DelayedSlotFree(DelayedSlot* slot) { MessageScriptEntry_Free(&slot->entry); }

// Sends the slot's message and frees its copy. The slot is taken off the
// queue by the caller first, so a message that queues or clears from its
// handler sees a consistent queue.
void DelayedSlotSendAndFree(DelayedSlot* slot) {
  MessageScriptEntry_Send(&slot->entry, slot->subject);
  DelayedSlotFree(slot);
}

// The most overdue goes first, so -0.3 comes before -0.1; equal times fall back to the order of
// the script entries.
bool DelayedSlotSendsBefore(const DelayedSlot& a, const DelayedSlot& b) {
  if (a.remaining != b.remaining) return a.remaining < b.remaining;
  return a.entryIndex < b.entryIndex;
}

// Sorts the parked area so that its lowest slot is the first to send.
void DelayedQueueSortFired(DelayedQueue* q) {
  DelayedSlot* first = &q->slots[kDelayedQueueSlots - q->firedCount];
  for (int32_t i = 1; i < q->firedCount; ++i) {
    DelayedSlot moving = first[i];
    int32_t j = i;
    for (; j > 0 && DelayedSlotSendsBefore(moving, first[j - 1]); --j) first[j] = first[j - 1];
    first[j] = moving;
  }
}
}  // namespace

DelayedQueue* DelayedQueue_Global() { return &g_delayedQueue; }

bool MessageScriptEntry_Copy(MessageScriptEntry* dst, const MessageScriptEntry* src) {
  *dst = *src;
  // Cleared before the allocation so that a failed copy does not share the source's buffer, which
  // would then be freed twice. A payload dst already held is not freed here.
  dst->payload = nullptr;
  if (!src->payload || src->length == 0) return true;
  dst->payload = Heap_Alloc(src->length);
  if (!dst->payload) return false;
  std::memcpy(dst->payload, src->payload, src->length);
  return true;
}

// Sends regardless of the entry's delay and probability, and leaves the payload with the caller.
void MessageScriptEntry_Send(const MessageScriptEntry* entry, EntityGuid subject) {
  NetMessage* m = NetMessage_Alloc(entry->type, entry->length, 0, entry->payload);
  if (!m) return;
  m->destination = entry->destination;
  m->target = subject;
  NetMessage_Route(m, true, true);
}

void DelayedQueue_Add(DelayedQueue* q, const MessageScriptEntry* entry, EntityGuid subject, uint32_t entryIndex,
                      float delay) {
  const float total = delay + entry->delay;
  DelayedSlot fresh{};
  if (!MessageScriptEntry_Copy(&fresh.entry, entry)) {
    // Without memory for a copy the message goes out early instead of being lost.
    MessageScriptEntry_Send(entry, subject);
    return;
  }
  fresh.entryIndex = entryIndex;
  fresh.remaining = total;
  fresh.subject = subject;
  if (q->activeCount + q->firedCount < kDelayedQueueSlots) {
    q->slots[q->activeCount++] = fresh;
    return;
  }
  // The array is full, so the message nearest to its time goes out early. With 4, 1.5 and 9
  // seconds waiting, a new one of 3 replaces the 1.5; a new one of 1 finds nothing sooner and is
  // itself sent at once.
  int32_t evict = -1;
  for (int32_t i = 0; i < q->activeCount; ++i) {
    const float r = q->slots[i].remaining;
    if (r < total && (evict < 0 || r < q->slots[evict].remaining)) evict = i;
  }
  if (evict < 0) {
    DelayedSlotSendAndFree(&fresh);
    return;
  }
  DelayedSlot evicted = q->slots[evict];
  q->slots[evict] = fresh;
  DelayedSlotSendAndFree(&evicted);
}

void DelayedQueue_Tick(DelayedQueue* queue) { DelayedQueue_TickBy(queue, GameClock_Step()); }

void DelayedQueue_TickBy(DelayedQueue* q, float seconds) {
  q->firedCount = 0;
  int32_t i = 0;
  while (i < q->activeCount) {
    q->slots[i].remaining -= seconds;
    // A remaining time of exactly zero counts as due.
    if (q->slots[i].remaining > 0.0f) {
      ++i;
      continue;
    }
    // Due: park it and examine the last active entry in its place.
    const DelayedSlot due = q->slots[i];
    // The active area has to shrink before the parked one grows: in a full array the first due
    // entry is parked in the place the last active one has just left.
    --q->activeCount;
    q->slots[i] = q->slots[q->activeCount];
    q->slots[kDelayedQueueSlots - 1 - q->firedCount] = due;
    ++q->firedCount;
  }
  DelayedQueueSortFired(q);
  // One at a time off the front of the parked area: what is still parked
  // when a handler saves the game is exactly what has not been sent.
  while (q->firedCount > 0) {
    DelayedSlot next = q->slots[kDelayedQueueSlots - q->firedCount];
    // Lowered before sending, so the handler can reuse the place. What it adds joins the active
    // area and is first counted down in the next tick; if it clears the queue, this loop ends.
    --q->firedCount;
    DelayedSlotSendAndFree(&next);
  }
}

// Null means the global queue. Waiting and parked messages are dropped unsent.
void DelayedQueue_Clear(DelayedQueue* queue) {
  DelayedQueue* q = queue ? queue : &g_delayedQueue;
  for (int32_t i = 0; i < q->activeCount; ++i) DelayedSlotFree(&q->slots[i]);
  for (int32_t i = 0; i < q->firedCount; ++i) DelayedSlotFree(&q->slots[kDelayedQueueSlots - 1 - i]);
  q->activeCount = 0;
  q->firedCount = 0;
}

// The field order must match DelayedMessage_Read. The entry index is not stored, so a slot read
// back has its default.
void DelayedMessage_Write(const DelayedSlot* slot, ChunkWriter* w) {
  const MessageScriptEntry& e = slot->entry;
  ChunkWriter_WriteU16(w, e.type);
  ChunkWriter_WriteU16(w, e.length);
  ChunkWriter_WriteU32(w, e.destination);
  ChunkWriter_WriteF32(w, e.delay);
  ChunkWriter_WriteF32(w, e.probability);
  ChunkWriter_WriteU32(w, e.extra);
  if (e.length != 0) {
    if (e.payload) {
      w->Write(e.length, e.payload);
    } else {
      // Zeros stand in for a missing payload, because the reader takes as many bytes as the length
      // says.
      for (uint32_t i = 0; i < e.length; ++i) ChunkWriter_WriteU8(w, 0);
    }
  }
  ChunkWriter_WriteF32(w, slot->remaining);
  ChunkWriter_WriteU32(w, slot->subject);
}

bool DelayedMessage_Read(DelayedSlot* slot, ChunkReader* r) {
  *slot = DelayedSlot{};
  MessageScriptEntry& e = slot->entry;
  // Covers the 28 fixed bytes in advance, which is why the fixed fields are read without checks.
  if (ChunkReader_BytesLeft(r) < kDelayedEntryHead + kDelayedEntryTail) return false;
  ChunkReader_ReadU16(r, &e.type);
  ChunkReader_ReadU16(r, &e.length);
  ChunkReader_ReadU32(r, &e.destination);
  ChunkReader_ReadF32(r, &e.delay);
  ChunkReader_ReadF32(r, &e.probability);
  ChunkReader_ReadU32(r, &e.extra);
  // Tested before allocating, so a damaged length cannot claim memory: a length of 10 needs 18
  // bytes left.
  if (uint64_t(e.length) + kDelayedEntryTail > ChunkReader_BytesLeft(r)) {
    e = MessageScriptEntry{};
    return false;
  }
  if (e.length != 0) {
    e.payload = Heap_Alloc(e.length);
    if (!e.payload || !ChunkReader_ReadChecked(r, e.payload, e.length)) {
      MessageScriptEntry_Free(&e);
      return false;
    }
  }
  ChunkReader_ReadF32(r, &slot->remaining);
  ChunkReader_ReadU32(r, &slot->subject);
  return true;
}
