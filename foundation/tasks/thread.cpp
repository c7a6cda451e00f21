/*
 * Starts a named thread through an entry function that copies the start record, enters the name in
 * a shared table and only then signals the starter, which blocks on a semaphore until then. The
 * thread's own name lives in thread-local storage, while the mutex-guarded table answers queries
 * from other threads. Its slot is freed when the procedure returns.
 */
#include "foundation/tasks/thread.h"

#include <mutex>
#include <thread>

#include "foundation/tasks/semaphore.h"
#include "foundation/text/text_util.h"
#include "platform/crash.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

constexpr uint32_t kNameSize = 64;
constexpr uint32_t kMaxTracked = 256;

thread_local char t_name[kNameSize] = {0};

// Names of the threads currently inside their procedure.
struct RunningTable {
  std::mutex lock;
  char names[kMaxTracked][kNameSize] = {};
  bool used[kMaxTracked] = {};
};

RunningTable& Running() {
  static RunningTable table;
  return table;
}

int32_t Running_Add(const char* name) {
  RunningTable& t = Running();
  std::lock_guard<std::mutex> g(t.lock);
  for (uint32_t i = 0; i < kMaxTracked; i++) {
    if (!t.used[i]) {
      t.used[i] = true;
      String_CopyN(t.names[i], name, kNameSize);
      return int32_t(i);
    }
  }
  // With all 256 slots taken the thread still runs, but untracked; Running_Remove ignores the -1.
  return -1;
}

void Running_Remove(int32_t slot) {
  if (slot < 0) return;
  RunningTable& t = Running();
  std::lock_guard<std::mutex> g(t.lock);
  // The old name stays behind, so a slot's name counts only while its flag is set.
  t.used[slot] = false;
}

struct StartRecord {
  Semaphore* started;
  ThreadProc proc;
  void* arg;
  const char* name;
};

void ThreadEntry(StartRecord* rec) {
  ThreadProc proc = rec->proc;
  void* arg = rec->arg;
  PlatCrash_ThreadBegin();  // a fault here, an overflow too, is reported
  String_CopyN(t_name, rec->name, kNameSize);  // a null name counts as ""
  PlatThread_SetCurrentName(t_name);
  // Added before the signal, so the starter can already find the thread by name when
  // Thread_StartNamed returns, unless its procedure has ended.
  int32_t slot = Running_Add(t_name);
  // The start record lives on the starter's stack: not touched after this.
  Semaphore_Signal(rec->started);
  proc(arg);
  Running_Remove(slot);
  PlatCrash_ThreadEnd();
}

}  // namespace

bool Thread_StartNamed(const char* name, ThreadProc proc, void* arg) {
  Semaphore started(0);
  StartRecord rec{&started, proc, arg, name};
  std::thread t(ThreadEntry, &rec);
  t.detach();
  Semaphore_Wait(&started);
  return true;
}

const char* Thread_CurrentName() { return t_name; }

bool Thread_IsRunning(const char* name) {
  if (!name) return false;
  RunningTable& t = Running();
  std::lock_guard<std::mutex> g(t.lock);
  // Threads sharing a name hold separate slots, so the answer stays true until the last of them
  // leaves.
  for (uint32_t i = 0; i < kMaxTracked; i++)
    if (t.used[i] && String_Compare(t.names[i], name) == 0) return true;
  return false;
}

void Thread_SleepSeconds(float seconds) {
  float msf = seconds * 1000.0f;
  if (!(msf >= 1.0f)) return;  // also refuses NaN
  // The cap keeps the cast in range even for infinity; 0.0167 s gives 16 ms.
  int64_t ms = msf > 1.0e9f ? int64_t(1000000000) : int64_t(msf);
  PlatTime_SleepUntil(PlatTime_Counter() + ms * (kPlatTimeFrequency / 1000));
}
