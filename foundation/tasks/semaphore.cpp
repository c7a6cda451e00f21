#include "foundation/tasks/semaphore.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

struct SemaphoreState {
  std::mutex mutex;
  std::condition_variable cond;
  int32_t count = 0;
  // Number of threads inside Semaphore_Wait. A counter, not a flag: with two
  // waiters a flag would clear when the first leaves, and destruction could
  // then free the state under the second.
  std::atomic<int32_t> waiters{0};
};

Semaphore::Semaphore(int32_t initialCount) { Semaphore_Construct(this, initialCount); }

Semaphore::~Semaphore() { Semaphore_Destroy(this); }

void Semaphore_Construct(Semaphore* sem, int32_t initialCount) {
  Semaphore_Destroy(sem);
  SemaphoreState* s = new (std::nothrow) SemaphoreState;
  if (!s) return;
  s->count = initialCount;
  sem->state = s;
}

void Semaphore_Destroy(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  if (!s) return;
  while (s->waiters.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  // A thread that has just left Semaphore_Wait may still hold the mutex.
  s->mutex.lock();
  s->mutex.unlock();
  delete s;
  sem->state = nullptr;
}

void Semaphore_Wait(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  std::unique_lock<std::mutex> lock(s->mutex);
  s->waiters.fetch_add(1, std::memory_order_acq_rel);
  while (s->count <= 0) s->cond.wait(lock);
  s->count--;
  s->waiters.fetch_sub(1, std::memory_order_acq_rel);
}

bool Semaphore_TryWait(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  std::lock_guard<std::mutex> lock(s->mutex);
  if (s->count <= 0) return false;
  s->count--;
  return true;
}

bool Semaphore_Signal(Semaphore* sem) {
  SemaphoreState* s = sem->state;
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->count++;
    // Signalled under the mutex so the state cannot be destroyed between the
    // count change and the wake-up.
    s->cond.notify_one();
  }
  return true;
}

int32_t Semaphore_Count(const Semaphore* sem) {
  SemaphoreState* s = sem->state;
  if (!s) return 0;
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->count;
}

int32_t Semaphore_Waiters(const Semaphore* sem) {
  return sem->state ? sem->state->waiters.load(std::memory_order_acquire) : 0;
}
