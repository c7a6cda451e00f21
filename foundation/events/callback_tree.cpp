/*
 * Callbacks sit in a fixed table whose slots are reused while ids keep counting up, so a run
 * searches for the next higher id instead of walking the slots.
 */
#include "foundation/events/callback_tree.h"

namespace {

struct CallbackNode {
  CallbackTreeFn fn = nullptr;
  void* user = nullptr;
  uint32_t id = 0;
};

CallbackNode g_nodes[kCallbackTreeCapacity];
uint32_t g_nextId = 1;

}  // namespace

uint32_t CallbackTree_Add(CallbackTreeFn fn, void* user) {
  if (!fn) return 0;
  for (CallbackNode& n : g_nodes) {
    if (n.fn) continue;
    n.fn = fn;
    n.user = user;
    n.id = g_nextId++;
    // Skips 0 on wrap-around, since 0 tells callers that adding failed.
    if (g_nextId == 0) g_nextId = 1;
    return n.id;
  }
  return 0;
}

void CallbackTree_Remove(uint32_t id) {
  if (!id) return;
  for (CallbackNode& n : g_nodes)
    if (n.fn && n.id == id) n = CallbackNode{};
}

void CallbackTree_RunAll() {
  // The ids live when the run began, smallest first.
  const uint32_t last = g_nextId;
  uint32_t from = 0;
  for (;;) {
    CallbackNode* next = nullptr;
    // Searched again after every call, so a removal counts at once. If id 4 reused slot 0, ids 2
    // and 3 still run before it.
    for (CallbackNode& n : g_nodes)
      if (n.fn && n.id > from && n.id < last && (!next || n.id < next->id)) next = &n;
    if (!next) return;
    from = next->id;
    next->fn(next->user);
  }
}

uint32_t CallbackTree_Count() {
  uint32_t count = 0;
  for (const CallbackNode& n : g_nodes)
    if (n.fn) ++count;
  return count;
}
