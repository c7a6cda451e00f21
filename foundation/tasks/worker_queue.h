// A named thread of its own that runs posted callbacks in order (audio and
// movie code). Posting never waits for the callback being executed.
//
//   WorkerQueue* q = WorkerQueue_Named(kWorkerQueueAudioStream);
//   Semaphore_Wait(&q->freeSlots);            // room for one entry
//   WorkerQueue_Post(q, &Decode, voice, 3);
//
// or WorkerQueue_PostWait, which takes the free slot itself.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/memory/recursive_lock.h"
#include "foundation/tasks/semaphore.h"

using WorkerQueueCallback = void (*)(void* data, uint32_t value);

struct WorkerQueueEntry {
  WorkerQueueCallback callback;
  void* data;
  uint32_t value;
};

struct WorkerQueue {
  Semaphore items;
  Semaphore freeSlots;
  Semaphore exit;
  WorkerQueueEntry* ring = nullptr;
  int32_t threadCount = 1;
  uint32_t capacity = 0;
  uint32_t writeIndex = 0;
  uint32_t readIndex = 0;
  RecursiveLock postLock;
  RecursiveLock popLock;
  std::atomic<uint8_t> stop{0};
  std::atomic<uint32_t> unfinished{0};  // posted entries not yet run to their end
  bool started = false;
};

// Builds the queue with room for `capacity` entries and starts its thread
// under `name`. False (and an unstarted queue) for capacity 0 or no memory.
bool WorkerQueue_Construct(WorkerQueue* queue, uint32_t capacity, const char* name);
// Appends an entry; the caller must first have taken one free-slot signal.
// A null callback is refused (false), and the slot signal is given back.
bool WorkerQueue_Post(WorkerQueue* queue, WorkerQueueCallback callback, void* data, uint32_t value);
// Waits for a free slot, then posts.
bool WorkerQueue_PostWait(WorkerQueue* queue, WorkerQueueCallback callback, void* data, uint32_t value);
// Waits until every entry posted so far has run (repeatable runs and tests).
void WorkerQueue_WaitIdle(WorkerQueue* queue);
// Stops the thread (entries not yet started are dropped) and frees the ring.
void WorkerQueue_Destroy(WorkerQueue* queue);

// The program's four queues, built on first use.
enum WorkerQueueId : uint32_t {
  kWorkerQueueFmv = 0,             // "FMV", 1 entry
  kWorkerQueueDynamicAudio = 1,    // "Dynamic audio buffers", 8
  kWorkerQueueAudioVoicePrep = 2,  // "XAudio VoicePrep", 16
  kWorkerQueueAudioStream = 3,     // "XAudio Stream", 12
  kWorkerQueueNamedCount = 4,
};
WorkerQueue* WorkerQueue_Named(WorkerQueueId id);
const char* WorkerQueue_NamedName(WorkerQueueId id);
uint32_t WorkerQueue_NamedCapacity(WorkerQueueId id);
// Stops and frees the named queues that were built (shutdown).
void WorkerQueue_DestroyNamed();
