/*
 * Keeps step callbacks in two global hash tables, one for listeners and one for hooks, whose chain
 * nodes come from the heap. Registering links a node to a listener, and a run walks the buckets
 * and calls Step. A node is separate from its listener: Destroy unlinks and frees the node before
 * it deletes the object.
 */
#include "physics/listeners/step_listener.h"

#include "foundation/memory/heap.h"

namespace {
struct StepListenerNode {
  StepListener* listener;
  StepListenerNode* next;
};

// Bucket counts must be powers of two, since StepTableBucket masks with count - 1. With 16
// buckets, id 35 falls in bucket 3 and the no-id value 999 in bucket 7.
constexpr uint32_t kStepListenerBuckets = 16;
constexpr uint32_t kStepHookBuckets = 4;

struct StepListenerTable {
  StepListenerNode* buckets[kStepListenerBuckets];
  uint32_t bucketCount;
  uint32_t count;
};

StepListenerTable g_stepListeners = {{}, kStepListenerBuckets, 0};
StepListenerTable g_stepHooks = {{}, kStepHookBuckets, 0};
int32_t g_stepListenerNextId = 0;

uint32_t StepTableBucket(const StepListenerTable& t, int32_t id) { return uint32_t(id) & (t.bucketCount - 1); }

void StepTableInit(StepListenerTable* t, uint32_t buckets) {
  for (StepListenerNode*& b : t->buckets) b = nullptr;
  t->bucketCount = buckets;
  t->count = 0;
}

// Frees the nodes only; the listeners they pointed to stay alive.
void StepTableClear(StepListenerTable* t) {
  for (uint32_t i = 0; i < t->bucketCount; ++i) {
    StepListenerNode* n = t->buckets[i];
    while (n) {
      StepListenerNode* next = n->next;
      Heap_Free(n);
      n = next;
    }
    t->buckets[i] = nullptr;
  }
  t->count = 0;
}

// Runs Step of every member; a member's Step may set its own flag 0x1 but
// does not add or remove members.
void StepTableRun(StepListenerTable* t, bool honourFlags) {
  for (uint32_t i = 0; i < t->bucketCount; ++i) {
    StepListenerNode* n = t->buckets[i];
    while (n) {
      // Destroy frees the node, so the successor is read first.
      StepListenerNode* next = n->next;
      StepListener* l = n->listener;
      // Step comes before the delete test, so a listener that sets flag 0x1 in its own Step is
      // destroyed in this same pass.
      if (!honourFlags || (l->flags & kStepListenerRuns)) l->Step();
      if (honourFlags && (l->flags & kStepListenerDelete)) l->Destroy();
      n = next;
    }
  }
}
}  // namespace

// The object must come from new. An unregistered listener may also be destroyed, as the failed
// lookup changes nothing.
void StepListener::Destroy() {
  StepListener_Unregister(this);
  delete this;
}

int32_t StepListeners_TakeId() { return g_stepListenerNextId++; }

bool StepListener_Register(StepListener* l) {
  StepListenerTable& t = g_stepListeners;
  const uint32_t bucket = StepTableBucket(t, l->id);
  // Listeners with id 999 skip the duplicate scan and may coexist. One already marked for deletion
  // does not block its id, so a successor can register before it is gone.
  if (l->id != kStepListenerNoId) {
    for (const StepListenerNode* n = t.buckets[bucket]; n; n = n->next)
      if (n->listener->id == l->id && !(n->listener->flags & kStepListenerDelete)) return false;
  }
  StepListenerNode* node = static_cast<StepListenerNode*>(Heap_Alloc(sizeof(StepListenerNode)));
  if (!node) return false;
  node->listener = l;
  node->next = t.buckets[bucket];
  t.buckets[bucket] = node;
  t.count++;
  return true;
}

bool StepListener_Unregister(StepListener* l) {
  StepListenerTable& t = g_stepListeners;
  // The bucket comes from the current id, so an id must not change while its listener is
  // registered.
  for (StepListenerNode** link = &t.buckets[StepTableBucket(t, l->id)]; *link; link = &(*link)->next) {
    StepListenerNode* n = *link;
    if (n->listener != l) continue;
    *link = n->next;
    Heap_Free(n);
    t.count--;
    return true;
  }
  return false;
}

void StepListeners_Run() { StepTableRun(&g_stepListeners, true); }

void StepListeners_DeleteAll() {
  StepListenerTable& t = g_stepListeners;
  for (uint32_t i = 0; i < t.bucketCount; ++i) {
    // The node goes first, so the listener's own unregistering finds
    // nothing left to do.
    while (StepListenerNode* n = t.buckets[i]) {
      t.buckets[i] = n->next;
      t.count--;
      StepListener* l = n->listener;
      Heap_Free(n);
      l->Destroy();
    }
  }
  g_stepListenerNextId = 0;
}

void StepListeners_Clear() { StepTableClear(&g_stepListeners); }

void StepListeners_Init() { StepTableInit(&g_stepListeners, kStepListenerBuckets); }

uint32_t StepListeners_Count() { return g_stepListeners.count; }

void StepHooks_Init() { StepTableInit(&g_stepHooks, kStepHookBuckets); }

void StepHooks_RunAll() { StepTableRun(&g_stepHooks, false); }

void StepHooks_Clear() { StepTableClear(&g_stepHooks); }
