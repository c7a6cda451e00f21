#include "physics/contacts/shared_effects.h"

#include <atomic>

#include "physics/bodies/physics_body.h"
#include "physics/bodies/touch_pools.h"
#include "physics/contacts/body_touch.h"

namespace {
constexpr uint32_t kSharedListed = 0x1;
constexpr uint32_t kSharedWake = 0x2;

// Written only by the world's thread between phases; the job submit and
// wait order it against the workers.
bool g_sharedDeferring = false;
// Bodies with something queued in the running phase (any order).
std::atomic<PhysicsBody*> g_sharedQueued{nullptr};

// Puts the body on the queued list once per phase, after its state bits.
void SharedEnlist(PhysicsBody* b, uint32_t state) {
  const uint32_t before = std::atomic_ref<uint32_t>(b->queuedState).fetch_or(state | kSharedListed,
                                                                              std::memory_order_acq_rel);
  if (before & kSharedListed) return;
  PhysicsBody* head = g_sharedQueued.load(std::memory_order_relaxed);
  do {
    b->queuedNext = head;
  } while (!g_sharedQueued.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

// Sorts a touch-record list by ascending body id (merge sort, stable).
TouchRecord* SharedSortTouches(TouchRecord* list) {
  if (!list || !list->next) return list;
  TouchRecord* slow = list;
  for (TouchRecord* fast = list->next; fast && fast->next; fast = fast->next->next) slow = slow->next;
  TouchRecord* second = slow->next;
  slow->next = nullptr;
  TouchRecord* a = SharedSortTouches(list);
  TouchRecord* b = SharedSortTouches(second);
  TouchRecord* merged = nullptr;
  TouchRecord** tail = &merged;
  while (a && b) {
    TouchRecord** take = (b->bodyId < a->bodyId) ? &b : &a;
    *tail = *take;
    *take = (*take)->next;
    tail = &(*tail)->next;
  }
  *tail = a ? a : b;
  return merged;
}

bool SharedTouchedHas(const PhysicsBody* b, int32_t id) {
  for (const TouchRecord* t = b->touched; t; t = t->next)
    if (t->bodyId == id) return true;
  return false;
}

void SharedApply(PhysicsBody* b) {
  const uint32_t state = b->queuedState;
  if ((state & kSharedWake) && (b->flags & kBodyAsleep)) PhysicsBody_Wake(b);
  b->flags |= b->queuedFlags;
  // Records already in the list (an earlier note, or the same body queued
  // twice) stay unused in the frame's pool.
  TouchRecord* t = SharedSortTouches(b->queuedTouched);
  while (t) {
    TouchRecord* next = t->next;
    if (!SharedTouchedHas(b, t->bodyId)) {
      t->next = b->touched;
      b->touched = t;
    }
    t = next;
  }
  b->queuedFlags = 0;
  b->queuedState = 0;
  b->queuedTouched = nullptr;
  b->queuedNext = nullptr;
}
}  // namespace

void SharedEffects_BeginPhase() { g_sharedDeferring = true; }

void SharedEffects_EndPhase() {
  g_sharedDeferring = false;
  PhysicsBody* b = g_sharedQueued.exchange(nullptr, std::memory_order_acquire);
  while (b) {
    PhysicsBody* next = b->queuedNext;
    SharedApply(b);
    b = next;
  }
}

bool SharedEffects_Deferring() { return g_sharedDeferring; }

bool SharedEffects_IslandShared(const PhysicsBody* b) { return (b->flags & (kBodyStatic | kBodyKinematic)) != 0; }

void SharedEffects_QueueFlags(PhysicsBody* b, uint32_t flags) {
  if (!flags) return;
  std::atomic_ref<uint32_t>(b->queuedFlags).fetch_or(flags, std::memory_order_relaxed);
  SharedEnlist(b, 0);
}

void SharedEffects_QueueWake(PhysicsBody* b) {
  if (b->flags & kBodyStatic) return;
  SharedEnlist(b, kSharedWake);
}

void SharedEffects_QueueTouch(PhysicsBody* b, const PhysicsBody* other) {
  SharedEffects_QueueFlags(b, kBodyTouched | kBodyTouchNoted);
  if (!(b->flags & kBodyKeepTouchedList) || (b->flags & kBodyStatic)) return;
  // A toucher already listed (by an earlier step of the frame) or already
  // queued in this phase needs no new record: a shared body's list is only
  // read during the phase, and queued records are never taken out before
  // its end. A record queued twice in a race is dropped when applied.
  if (SharedTouchedHas(b, other->id)) return;
  std::atomic_ref<TouchRecord*> head(b->queuedTouched);
  for (const TouchRecord* q = head.load(std::memory_order_acquire); q; q = q->next)
    if (q->bodyId == other->id) return;
  TouchRecord* t = TouchPools_AllocRecord();
  if (!t) return;
  t->bodyId = other->id;
  t->owner = other->owner;
  t->next = head.load(std::memory_order_relaxed);
  while (!head.compare_exchange_weak(t->next, t, std::memory_order_release, std::memory_order_relaxed)) {
  }
}
