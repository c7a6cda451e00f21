// Counting semaphore: the primitive every engine thread uses to hand work and
// completion signals to another. The handle can be embedded by value in other
// records; its state lives on the heap so the handle stays small.
//
//   Semaphore done;
//   Semaphore_Construct(&done, 0);
//   ... worker: Semaphore_Signal(&done);
//   ... main:   if (Semaphore_TryWait(&done)) { finished }
#pragma once
#include <cstdint>

struct SemaphoreState;

class Semaphore {
 public:
  Semaphore() = default;
  explicit Semaphore(int32_t initialCount);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  SemaphoreState* state = nullptr;
};

// Creates the state with the count (replacing an earlier state). On
// allocation failure the state stays null and the handle must not be used.
void Semaphore_Construct(Semaphore* sem, int32_t initialCount);
// Deletes the state (waiting until no thread is inside Semaphore_Wait).
// Must not be called while another thread may still signal.
void Semaphore_Destroy(Semaphore* sem);
// Blocks until a signal is available, then takes it.
void Semaphore_Wait(Semaphore* sem);
// Takes a signal when one is available; never blocks.
bool Semaphore_TryWait(Semaphore* sem);
// Adds one signal and wakes one waiter. Always true.
bool Semaphore_Signal(Semaphore* sem);

// Diagnostics: available signals and threads currently blocked in
// Semaphore_Wait (0 for a null state).
int32_t Semaphore_Count(const Semaphore* sem);
int32_t Semaphore_Waiters(const Semaphore* sem);
