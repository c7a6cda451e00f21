// Thread facilities the standard library lacks: names visible to the
// operating system, thread ids and the hardware thread count. Threads,
// mutexes and semaphores themselves come from the C++ standard library.
#pragma once
#include <cstdint>

// Names the calling thread (cut to the 15 characters Linux keeps).
void PlatThread_SetCurrentName(const char* name);
// Reads the calling thread's name into buf (empty when unknown).
void PlatThread_GetCurrentName(char* buf, uint32_t size);
// A small id unique to the calling thread for the process's life.
uint64_t PlatThread_CurrentId();
// Number of hardware threads (at least 1). Tests may override it.
uint32_t PlatThread_HardwareThreads();
void PlatThread_OverrideHardwareThreads(uint32_t count);  // 0 = real value

// Marks the calling thread as a helper that never takes the processor from
// the thread running there when it is woken: it runs at its next turn on
// that processor, or at once on an idle one. It keeps about its share of
// processor time (the system favours it a little less in its choices).
// False when the system refused it.
bool PlatThread_SetCurrentHelper();
// Whether the calling thread is marked so.
bool PlatThread_CurrentIsHelper();

// A process-wide memory barrier: when it returns, every other thread of the
// process has passed a full memory barrier since the call began. It lets a
// lock's owner get by with compiler-only ordering on its fast path while
// the rare thread that takes the lock from it pays for the ordering (see
// the recursive lock's bias). Available() registers the process for it on
// the first call and says whether the system offers it; Barrier() must only
// be called after Available() returned true.
bool PlatThread_ProcessBarrierAvailable();
void PlatThread_ProcessBarrier();
