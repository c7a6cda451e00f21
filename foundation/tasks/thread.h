// Named detached threads and sleeping.
//
// Thread_StartNamed returns only once the new thread is running, so the
// starter may pass pointers to its own stack for the thread to copy before
// it signals. Threads are never joined: owners that must know when a thread
// has left have it signal a semaphore as its last act.
//
//   static void Loop(void* self) { ... }
//   Thread_StartNamed("Orvex_AsyncLoader Thread", &Loop, this);
#pragma once
#include <cstdint>

using ThreadProc = void (*)(void* arg);

// Starts a detached thread running proc(arg). The name is given to the
// operating system (cut to what it keeps) and kept whole for
// Thread_CurrentName. Returns true once the thread has started; a failed
// thread creation ends the process.
bool Thread_StartNamed(const char* name, ThreadProc proc, void* arg);

// Full name of the calling thread as given to Thread_StartNamed ("" for a
// thread not started here, such as the main thread).
const char* Thread_CurrentName();

// True while a thread started under exactly this name is inside its
// procedure. For diagnostics and tests.
bool Thread_IsRunning(const char* name);

// Suspends the calling thread. Whole milliseconds (seconds x 1000, truncated)
// on the monotonic clock; 0 or less returns at once.
void Thread_SleepSeconds(float seconds);
