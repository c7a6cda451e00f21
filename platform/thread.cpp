/*
 * Wraps the Linux and pthread calls that act on the calling thread, plus two process-wide
 * services: the hardware thread count and a memory barrier. Ids come from one atomic counter and
 * are cached per thread. The barrier works only after a registration, which the availability check
 * performs.
 */
#include "platform/thread.h"

#include <atomic>
#include <cstring>
#include <linux/membarrier.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<uint64_t> g_nextId{1};
std::atomic<uint32_t> g_hwOverride{0};
thread_local uint64_t t_id = 0;
}  // namespace

void PlatThread_SetCurrentName(const char* name) {
  char cut[16];
  // strncpy leaves a longer name unterminated, so the last byte is set by hand; pthread_setname_np
  // would refuse an overlong name instead of cutting it.
  std::strncpy(cut, name ? name : "", sizeof(cut) - 1);
  cut[15] = 0;
  pthread_setname_np(pthread_self(), cut);
}

void PlatThread_GetCurrentName(char* buf, uint32_t size) {
  if (!buf || size == 0) return;
  buf[0] = 0;
  char tmp[64];
  if (pthread_getname_np(pthread_self(), tmp, sizeof(tmp)) == 0) {
    std::strncpy(buf, tmp, size - 1);
    buf[size - 1] = 0;
  }
}

uint64_t PlatThread_CurrentId() {
  // Zero marks a thread without an id, which is why the counter starts at 1.
  if (t_id == 0) t_id = g_nextId++;
  return t_id;
}

uint32_t PlatThread_HardwareThreads() {
  uint32_t o = g_hwOverride.load();
  if (o) return o;
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? uint32_t(n) : 1u;
}

void PlatThread_OverrideHardwareThreads(uint32_t count) { g_hwOverride = count; }

// The batch policy: a woken batch thread makes no wake-up preemption.
bool PlatThread_SetCurrentHelper() {
  sched_param param{};
  return sched_setscheduler(0, SCHED_BATCH, &param) == 0;
}

bool PlatThread_CurrentIsHelper() { return sched_getscheduler(0) == SCHED_BATCH; }

namespace {
bool ThreadBarrier_Register() {
  // The query answers a bit mask of supported commands, or a negative value on failure.
  const long cmds = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (cmds < 0 || !(cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}
}  // namespace

bool PlatThread_ProcessBarrierAvailable() {
  // The initialiser runs once even when threads race here.
  static const bool available = ThreadBarrier_Register();
  return available;
}

void PlatThread_ProcessBarrier() {
  // Cannot fail once registered; a failure would mean the kernel withdrew
  // the call, and then no ordering could be promised at all.
  if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) __builtin_trap();
}
