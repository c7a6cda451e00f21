/*
 * Impact events are drawn from a pool and linked newest first into one atomic list, where the
 * release in a push pairs with the acquire of a reader, who therefore sees the event's fields
 * filled in.
 */
#include "physics/contacts/impact_events.h"

#include <atomic>

#include "foundation/memory/block_pool.h"

namespace {
BlockPool g_impactEventPool(32, sizeof(ImpactEvent));
std::atomic<ImpactEvent*> g_impactEventHead{nullptr};
}  // namespace

ImpactEvent* ImpactEvent_Allocate() { return static_cast<ImpactEvent*>(BlockPool_Alloc(&g_impactEventPool)); }

void ImpactEvent_Push(ImpactEvent* event) {
  ImpactEvent* head = g_impactEventHead.load(std::memory_order_relaxed);
  // A failed exchange loads the current head into head, so next has to be set again before each
  // retry.
  do {
    event->next = head;
  } while (!g_impactEventHead.compare_exchange_weak(head, event, std::memory_order_release, std::memory_order_relaxed));
}

ImpactEvent* ImpactEvents_Head() { return g_impactEventHead.load(std::memory_order_acquire); }

uint32_t ImpactEvents_Count() {
  uint32_t n = 0;
  for (const ImpactEvent* e = ImpactEvents_Head(); e; e = e->next) ++n;
  return n;
}

void ImpactEvents_FreePool() {
  ImpactEvent* e = g_impactEventHead.exchange(nullptr, std::memory_order_acq_rel);
  while (e) {
    ImpactEvent* next = e->next;
    BlockPool_Free(&g_impactEventPool, e);
    e = next;
  }
}
