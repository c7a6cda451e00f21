// Contexts, their evaluation, the active-context stack and the keyed
// registry.
#include "app/input/input_context.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/containers/avl_map.h"
#include "foundation/memory/heap.h"

namespace {
// Deepest parent chain a context walk follows.
constexpr uint32_t kContextMaxParents = 64;

// One pushed context. The stack is a doubly linked list so that an entry can be taken out of the
// middle. The entry points at its context without owning it, so a context has to be popped before
// it is freed.
struct ContextStackEntry {
  InputContext* context;
  ContextStackEntry* above;
  ContextStackEntry* below;
};

// Link in the list kept under one registry key, front first. The front is the key's current
// context; the ones behind it wait until the front is popped. Freeing a node leaves the context
// alone.
struct ContextKeyNode {
  InputContext* context;
  ContextKeyNode* next;
};

struct ContextStack {
  ContextStackEntry* top = nullptr;
  ContextStackEntry* bottom = nullptr;
  uint32_t count = 0;
};

struct ContextRegistry {
  ContextRegistry() { map.next = &second; }
  AvlMap map;
  AvlMap second;  // searched when a key is not in the first map
  bool walking = false;
  bool locked = false;
  std::vector<uint32_t> removals;  // keys unregistered during a walk
};

ContextStack g_contextStack;
ContextRegistry g_contextRegistry;

ContextKeyNode* ContextKeyList(uint32_t key) {
  void** slot = AvlMap_Find(&g_contextRegistry.map, key);
  return slot ? static_cast<ContextKeyNode*>(*slot) : nullptr;
}
void** ContextKeySlot(uint32_t key) { return AvlMap_Find(&g_contextRegistry.map, key); }

void ContextFreeList(ContextKeyNode* n) {
  while (n) {
    ContextKeyNode* next = n->next;
    Heap_Free(n);
    n = next;
  }
}

// Every context of every key, the whole list of each.
void ContextForEachRegistered(void (*fn)(InputContext*)) {
  // The map callback has to be a plain function, so the lambda captures nothing and fn travels
  // through the user pointer.
  struct Ctx {
    void (*fn)(InputContext*);
  } ctx{fn};
  AvlMap_ForEachAll(
      &g_contextRegistry.map,
      [](uint32_t, void** value, void* c) {
        for (ContextKeyNode* n = static_cast<ContextKeyNode*>(*value); n; n = n->next)
          if (n->context) static_cast<Ctx*>(c)->fn(n->context);
      },
      &ctx);
}

void ContextApplyRemovals() {
  // The queue is swapped out first because InputContext_Unregister appends to it again while the
  // registry is still locked or iterated. Such keys wait for the next round, and the loop never
  // runs over a vector that is growing.
  std::vector<uint32_t> keys;
  keys.swap(g_contextRegistry.removals);
  for (uint32_t key : keys) InputContext_Unregister(key);
}

// A walk over the registry with the walking flag set; removals asked for
// meanwhile are applied at its end.
void ContextWalkRegistry(void (*fn)(InputContext*)) {
  // Walks can nest. The outermost one alone clears the flag and applies removals, so an inner walk
  // cannot free nodes the outer one still stands on.
  bool outer = !g_contextRegistry.walking;
  g_contextRegistry.walking = true;
  ContextForEachRegistered(fn);
  if (outer) {
    g_contextRegistry.walking = false;
    ContextApplyRemovals();
  }
}

void ContextDeactivateIfActive(InputContext* c) {
  if (c->active) InputContext_DeactivateChain(c);
}

bool ContextStackEmpty() { return !g_contextStack.top || !g_contextStack.top->context; }
}  // namespace

// ---- contexts ----------------------------------------------------------------

InputContext::~InputContext() { InputContext_Release(this); }

InputContext* InputContext_Create(uint32_t deviceSlot) {
  InputContext* c = new (std::nothrow) InputContext();
  if (c) c->deviceSlot = deviceSlot;
  return c;
}

void InputContext_Destroy(InputContext* context) { delete context; }

bool InputContext_AllocActions(InputContext* c, uint32_t count) {
  if (!c) return false;
  // A context that has its arrays keeps them and its old count, even if a different count is asked
  // for.
  if (c->bindings || c->scales || c->values) return true;
  if (count == 0) return true;
  c->bindings = static_cast<InputBinding**>(Heap_AllocArray(sizeof(InputBinding*), count));
  c->scales = static_cast<float*>(Heap_AllocArray(sizeof(float), count));
  c->values = static_cast<float*>(Heap_AllocArray(sizeof(float), count));
  if (!c->bindings || !c->scales || !c->values) {
    Heap_Free(c->bindings);
    Heap_Free(c->scales);
    Heap_Free(c->values);
    c->bindings = nullptr;
    c->scales = c->values = nullptr;
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    c->bindings[i] = nullptr;
    c->scales[i] = 1.0f;
    c->values[i] = 0.0f;
  }
  c->actionCount = count;
  return true;
}

// Pointers and count are cleared, so the destructor can run this again after an explicit release.
// The parent is deleted too, so two contexts must not share one. Neither the stack nor the
// registry is told: pop and unregister the context beforehand.
void InputContext_Release(InputContext* c) {
  if (!c) return;
  if (c->bindings)
    for (uint32_t i = 0; i < c->actionCount; ++i) delete c->bindings[i];
  Heap_Free(c->bindings);
  Heap_Free(c->scales);
  Heap_Free(c->values);
  c->bindings = nullptr;
  c->scales = c->values = nullptr;
  c->actionCount = 0;
  InputContext* parent = c->parent;
  c->parent = nullptr;
  delete parent;  // releases its own chain
}

void InputContext_ClearAction(InputContext* c, uint32_t action) {
  if (!c || !c->bindings || action >= c->actionCount) return;
  delete c->bindings[action];  // destroys the whole chain
  c->bindings[action] = nullptr;
}

void InputContext_AddBinding(InputContext* c, uint32_t action, InputBinding* binding) {
  if (!binding) return;
  if (!c || !c->bindings || action >= c->actionCount) {
    delete binding;  // the call takes the binding: one it cannot place is destroyed
    return;
  }
  binding->SetContext(c);
  // Walking the address of each link makes an empty list and the tail the same case.
  InputBinding** link = &c->bindings[action];
  while (*link) link = &(*link)->next;
  *link = binding;
}

// The strongest positive and strongest negative weighted outputs are kept apart, then added and
// scaled. With armed outputs 0.8, 0.3 and -0.5 and scale 1, the value is 0.8 - 0.5 = 0.3. Parent
// bindings compete equally, but the active flag and scale come from c alone.
void InputContext_Evaluate(InputContext* c) {
  if (!c || !c->values) return;
  const bool active = c->active != 0;
  for (uint32_t i = 0; i < c->actionCount; ++i) {
    float positive = 0.0f, negative = 0.0f;
    uint32_t depth = 0;
    for (InputContext* ctx = c; ctx && depth < kContextMaxParents; ctx = ctx->parent, ++depth) {
      // A parent with fewer actions is skipped, yet the walk goes on to its own parent.
      if (!ctx->bindings || i >= ctx->actionCount) continue;
      for (InputBinding* b = ctx->bindings[i]; b; b = b->next) {
        float v = 0.0f;
        b->Evaluate(active, &v);  // every binding follows its controls, armed or not
        if (!b->Armed()) continue;
        float w = v * b->weight;
        if (!std::isfinite(w)) continue;  // bad data never reaches an action value
        if (w >= 0.0f) {
          if (w > positive) positive = w;
        } else if (w < negative) {
          negative = w;
        }
      }
    }
    float value = (negative + positive) * c->scales[i];
    // Finite inputs can still overflow in the sum or the scaling, so the result is checked once
    // more.
    c->values[i] = std::isfinite(value) ? value : 0.0f;
  }
}

void InputContext_Reset(InputContext* c) {
  if (!c || !c->bindings) return;
  for (uint32_t i = 0; i < c->actionCount; ++i) {
    for (InputBinding* b = c->bindings[i]; b; b = b->next) b->Reset();
    c->values[i] = 0.0f;
  }
}

// Stops at the first context already active and takes its ancestors to be active as well. An
// inactive grandparent above an active parent stays inactive.
void InputContext_ActivateChain(InputContext* c) {
  for (uint32_t depth = 0; c && !c->active && depth < kContextMaxParents; c = c->parent, ++depth) c->active = 1;
}

void InputContext_DeactivateChain(InputContext* c) {
  for (uint32_t depth = 0; c && c->active && depth < kContextMaxParents; c = c->parent, ++depth) c->active = 0;
}

// ---- stack -------------------------------------------------------------------

InputContext* InputContext_Push(InputContext* c) {
  if (!c) return nullptr;
  ContextStack& s = g_contextStack;
  // With nothing stacked the registered contexts are the live ones, so the first push silences
  // them all. Later pushes only have to silence the previous top.
  if (ContextStackEmpty()) {
    ContextWalkRegistry(&ContextDeactivateIfActive);
  } else if (s.top->context->active) {
    InputContext_DeactivateChain(s.top->context);
  }
  InputContext_Reset(c);
  // Activation follows the deactivation above, since c may itself be registered or be the old top
  // and would otherwise end up switched off.
  if (!c->active) InputContext_ActivateChain(c);
  ContextStackEntry* e = static_cast<ContextStackEntry*>(Heap_Alloc(sizeof(ContextStackEntry)));
  if (!e) return c;
  e->context = c;
  e->above = nullptr;
  e->below = s.top;
  if (s.top) s.top->above = e;
  else s.bottom = e;
  s.top = e;
  s.count++;
  return c;
}

// Removes the entry nearest the top that holds c. After pushing A then B, popping A just unlinks
// it and B stays in charge; popping B then empties the stack and wakes the registered contexts.
bool InputContext_Pop(InputContext* c) {
  ContextStack& s = g_contextStack;
  ContextStackEntry* e = s.top;
  while (e && e->context != c) e = e->below;
  if (!e || !c) return false;
  if (c->active) InputContext_DeactivateChain(c);
  const bool wasTop = e == s.top;
  if (e->above) e->above->below = e->below;
  else s.top = e->below;
  if (e->below) e->below->above = e->above;
  else s.bottom = e->above;
  s.count--;
  Heap_Free(e);
  if (!wasTop) return true;
  if (ContextStackEmpty()) {
    ContextWalkRegistry(&InputContext_ActivateChain);
  } else if (!s.top->context->active) {
    InputContext_ActivateChain(s.top->context);
  }
  return true;
}

uint32_t InputContext_StackCount() { return g_contextStack.count; }
InputContext* InputContext_StackTop() { return g_contextStack.top ? g_contextStack.top->context : nullptr; }

// ---- registry ----------------------------------------------------------------

bool InputContext_Register(uint32_t key, InputContext* c) {
  ContextRegistry& r = g_contextRegistry;
  // A key is registered once; further contexts for it go through InputContext_PushOnKey.
  if (!c || r.walking || r.locked || AvlMap_IsIterated(&r.map) || ContextKeySlot(key)) return false;
  ContextKeyNode* n = static_cast<ContextKeyNode*>(Heap_Alloc(sizeof(ContextKeyNode)));
  if (!n) return false;
  n->context = c;
  n->next = nullptr;
  if (!AvlMap_Insert(&r.map, key, n)) {
    Heap_Free(n);
    return false;
  }
  InputContext_Reset(c);
  // Registered contexts are live only while the stack is empty.
  if (ContextStackEmpty()) InputContext_ActivateChain(c);
  else InputContext_DeactivateChain(c);
  return true;
}

InputContext* InputContext_PushOnKey(uint32_t key, InputContext* c) {
  void** slot = ContextKeySlot(key);
  if (!slot || !c) return nullptr;
  ContextKeyNode* front = static_cast<ContextKeyNode*>(*slot);
  ContextKeyNode* n = static_cast<ContextKeyNode*>(Heap_Alloc(sizeof(ContextKeyNode)));
  // Allocation comes before any state change, so a failure leaves the old front as it was.
  if (!n) return nullptr;
  if (front && front->context) InputContext_DeactivateChain(front->context);
  InputContext_Reset(c);
  if (ContextStackEmpty()) InputContext_ActivateChain(c);
  else InputContext_DeactivateChain(c);
  n->context = c;
  n->next = front;
  *slot = n;
  return c;
}

InputContext* InputContext_PopOnKey(uint32_t key) {
  void** slot = ContextKeySlot(key);
  if (!slot || !*slot) return nullptr;
  ContextKeyNode* front = static_cast<ContextKeyNode*>(*slot);
  *slot = front->next;
  if (front->context) InputContext_DeactivateChain(front->context);
  Heap_Free(front);
  ContextKeyNode* now = static_cast<ContextKeyNode*>(*slot);
  // The key stays in the map with an empty list: InputContext_Current gives null,
  // InputContext_Register still refuses it, and InputContext_PushOnKey can fill it again.
  if (!now) return nullptr;
  if (ContextStackEmpty() && now->context && !now->context->active) InputContext_ActivateChain(now->context);
  return now->context;
}

bool InputContext_Unregister(uint32_t key) {
  ContextRegistry& r = g_contextRegistry;
  if (r.walking || r.locked || AvlMap_IsIterated(&r.map)) {
    // A queued removal reports true even for an unknown key, as the lookup happens later.
    r.removals.push_back(key);
    return true;
  }
  void** slot = AvlMap_Find(&r.map, key);
  if (!slot) return false;
  // The list head is read before the removal, after which the slot can no longer be relied on.
  ContextKeyNode* list = static_cast<ContextKeyNode*>(*slot);
  if (!AvlMap_Remove(&r.map, key)) return false;  // held by the second map only
  ContextFreeList(list);
  return true;
}

InputContext* InputContext_Current(uint32_t key) {
  ContextKeyNode* n = ContextKeyList(key);
  return n ? n->context : nullptr;
}

void InputContext_LockRegistry(bool locked) {
  g_contextRegistry.locked = locked;
  // Unlocking in the middle of a walk leaves the queue to the end of that walk.
  if (!locked && !g_contextRegistry.walking) ContextApplyRemovals();
}

void InputContext_EvaluateAll() {
  // Covered entries are evaluated too, with their active flag off, so their bindings keep
  // following the controls.
  for (ContextStackEntry* e = g_contextStack.top; e; e = e->below) InputContext_Evaluate(e->context);
  ContextWalkRegistry(&InputContext_Evaluate);
}

void InputContext_ClearAll() {
  ContextStack& s = g_contextStack;
  while (s.top) {
    ContextStackEntry* e = s.top;
    s.top = e->below;
    Heap_Free(e);
  }
  s.bottom = nullptr;
  s.count = 0;
  ContextRegistry& r = g_contextRegistry;
  r.walking = false;
  r.locked = false;
  r.removals.clear();
  AvlMap_ForEachAll(&r.map, [](uint32_t, void** value, void*) {
    ContextFreeList(static_cast<ContextKeyNode*>(*value));
    *value = nullptr;
  });
  AvlMap_Destroy(&r.map);
  r.map.next = &r.second;
}
