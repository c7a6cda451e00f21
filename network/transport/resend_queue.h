// The reliable datagrams of one connection that wait for their
// acknowledgement: at most 128 of them and 32768 bytes, indexed by sequence
// number. The queue owns each datagram from Add until Remove or Clear.
//
//   ResendQueue q;  ResendQueue_Init(&q);
//   if (!ResendQueue_Add(&q, now, datagram, size)) Heap_Free(datagram);  // refused: still ours
//   ResendQueue_Remove(&q, sequence);     // acknowledged: freed
#pragma once
#include <cstdint>

constexpr uint32_t kResendQueueEntries = 128;
constexpr uint32_t kResendQueueBytes = 32768;

struct ResendEntry {
  uint32_t sentMs = 0;
  uint8_t* datagram = nullptr;  // header included; its first word is the sequence
  uint32_t size = 0;
};

struct ResendNode {
  uint32_t key;
  int32_t slot;
  int16_t left, right;  // node indices, -1 none
};

struct ResendQueue {
  ResendNode nodes[kResendQueueEntries];
  int16_t root = -1;
  uint32_t nodeCount = 0;
  ResendEntry entries[kResendQueueEntries];
  uint32_t count = 0;
  uint32_t bytes = 0;
  float load = 0.0f;
  float peakLoad = 0.0f;
};

void ResendQueue_Init(ResendQueue* queue);
// False (nothing taken) for a null datagram or size 0 or 1, a full queue, a
// total above 32768 bytes, or a sequence number already queued.
bool ResendQueue_Add(ResendQueue* queue, uint32_t timeMs, uint8_t* datagram, uint32_t size);
// Frees the datagram of that sequence number; unknown numbers are ignored.
bool ResendQueue_Remove(ResendQueue* queue, uint16_t sequence);
void ResendQueue_Clear(ResendQueue* queue);
bool ResendQueue_Contains(const ResendQueue* queue, uint16_t sequence);
// The time a queued datagram was first sent; false when it is not queued.
bool ResendQueue_SentMs(const ResendQueue* queue, uint16_t sequence, uint32_t* sentMs);
