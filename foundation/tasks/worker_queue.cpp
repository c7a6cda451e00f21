/*
 * Runs posted callbacks in order on a queue's own thread, passing them through a ring buffer. The
 * freeSlots semaphore holds posters back while the ring is full, and items wakes the thread once
 * per entry. A poster takes a free slot, stores its entry and signals items; the thread copies the
 * entry out, gives the slot back and then makes the call. Four named queues are built on first
 * request under one mutex.
 */
#include "foundation/tasks/worker_queue.h"

#include <mutex>

#include "foundation/memory/heap.h"
#include "foundation/tasks/thread.h"

namespace {

void QueueThread(void* arg) {
  WorkerQueue* q = static_cast<WorkerQueue*>(arg);
  for (;;) {
    Semaphore_Wait(&q->items);
    // Checked after every wake and before an entry is taken, so entries still in the ring at
    // shutdown are dropped.
    if (q->stop.load(std::memory_order_acquire)) break;
    WorkerQueueEntry e{};
    RecursiveLock_Lock(&q->popLock);
    uint32_t index = q->readIndex;
    q->readIndex = (index + 1) % q->capacity;
    RecursiveLock_Unlock(&q->popLock);
    // Entries are stored under the post lock before their item signal, so
    // the entry at the read index is complete.
    RecursiveLock_Lock(&q->postLock);
    e = q->ring[index];
    q->ring[index].callback = nullptr;
    RecursiveLock_Unlock(&q->postLock);
    if (e.callback) {
      // The entry is already copied to e, so its slot can be refilled during the call: a queue of
      // capacity 1 can run one callback and hold another.
      Semaphore_Signal(&q->freeSlots);
      e.callback(e.data, e.value);
      // Counted down only after the callback returns, so WaitIdle also covers the one in progress.
      q->unfinished.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  Semaphore_Signal(&q->exit);
}

struct NamedQueue {
  const char* name;
  uint32_t capacity;
};
// Indexed by WorkerQueueId, so the rows must keep the enum's order.
const NamedQueue kNamed[kWorkerQueueNamedCount] = {
    {"FMV", 1},
    {"Dynamic audio buffers", 8},
    {"XAudio VoicePrep", 16},
    {"XAudio Stream", 12},
};

struct NamedQueues {
  std::mutex lock;
  WorkerQueue queues[kWorkerQueueNamedCount];
};

// Never destroyed: a queue thread may still be blocked on its semaphores
// when the process exits without WorkerQueue_DestroyNamed.
NamedQueues& Named() {
  static NamedQueues* n = new NamedQueues;
  return *n;
}

}  // namespace

bool WorkerQueue_Construct(WorkerQueue* q, uint32_t capacity, const char* name) {
  if (q->started || capacity == 0) return false;
  q->ring = static_cast<WorkerQueueEntry*>(Heap_AllocArray(sizeof(WorkerQueueEntry), capacity));
  if (!q->ring) return false;
  for (uint32_t i = 0; i < capacity; i++) q->ring[i] = WorkerQueueEntry{nullptr, nullptr, 0};
  Semaphore_Construct(&q->items, 0);
  Semaphore_Construct(&q->freeSlots, int32_t(capacity));
  Semaphore_Construct(&q->exit, 0);
  q->threadCount = 1;
  q->capacity = capacity;
  q->writeIndex = q->readIndex = 0;
  q->stop.store(0);
  q->started = true;
  // Started last, because the thread uses the ring, semaphores and indices at once.
  Thread_StartNamed(name, &QueueThread, q);
  return true;
}

bool WorkerQueue_Post(WorkerQueue* q, WorkerQueueCallback callback, void* data, uint32_t value) {
  if (!q->started) return false;
  if (!callback) {
    Semaphore_Signal(&q->freeSlots);
    return false;
  }
  // The entry is written under the lock that claims its index, so the queue
  // thread can never see a claimed slot before it is filled (it would skip
  // it and lose the entry).
  q->unfinished.fetch_add(1, std::memory_order_acq_rel);
  // The unfinished count is raised before the entry becomes visible; otherwise a quick callback
  // could take it below zero.
  RecursiveLock_Lock(&q->postLock);
  uint32_t index = q->writeIndex;
  q->writeIndex = (index + 1) % q->capacity;
  q->ring[index] = WorkerQueueEntry{callback, data, value};
  RecursiveLock_Unlock(&q->postLock);
  Semaphore_Signal(&q->items);
  return true;
}

// Must not be called from a callback of the same queue: its own entry counts as unfinished, so the
// wait would never end.
void WorkerQueue_WaitIdle(WorkerQueue* q) {
  if (!q->started) return;
  while (q->unfinished.load(std::memory_order_acquire) != 0) Thread_SleepSeconds(0.0005f);
}

bool WorkerQueue_PostWait(WorkerQueue* q, WorkerQueueCallback callback, void* data, uint32_t value) {
  if (!q->started || !callback) return false;
  Semaphore_Wait(&q->freeSlots);
  return WorkerQueue_Post(q, callback, data, value);
}

void WorkerQueue_Destroy(WorkerQueue* q) {
  if (!q->started) return;
  // Set before the signals, so that a thread woken by them sees the stop.
  q->stop.store(1, std::memory_order_release);
  for (int32_t i = 0; i < q->threadCount; i++) Semaphore_Signal(&q->items);
  // The ring and semaphores may be freed only once the thread has left its loop.
  for (int32_t i = 0; i < q->threadCount; i++) Semaphore_Wait(&q->exit);
  Heap_Free(q->ring);
  q->ring = nullptr;
  Semaphore_Destroy(&q->exit);
  Semaphore_Destroy(&q->freeSlots);
  Semaphore_Destroy(&q->items);
  q->started = false;
}

WorkerQueue* WorkerQueue_Named(WorkerQueueId id) {
  if (uint32_t(id) >= kWorkerQueueNamedCount) return nullptr;
  NamedQueues& n = Named();
  std::lock_guard<std::mutex> g(n.lock);
  WorkerQueue* q = &n.queues[id];
  // A failed build leaves started false, so the next request tries again.
  if (!q->started && !WorkerQueue_Construct(q, kNamed[id].capacity, kNamed[id].name)) return nullptr;
  return q;
}

const char* WorkerQueue_NamedName(WorkerQueueId id) {
  return uint32_t(id) < kWorkerQueueNamedCount ? kNamed[id].name : nullptr;
}

uint32_t WorkerQueue_NamedCapacity(WorkerQueueId id) {
  return uint32_t(id) < kWorkerQueueNamedCount ? kNamed[id].capacity : 0;
}

void WorkerQueue_DestroyNamed() {
  NamedQueues& n = Named();
  std::lock_guard<std::mutex> g(n.lock);
  for (WorkerQueue& q : n.queues) WorkerQueue_Destroy(&q);
}
