/*
 * Keeps callbacks in a packed array searched linearly: the first g_eventCount entries are the live
 * ones, and lookup, registration and removal all rely on that. Firing hands its value over through
 * a shared global, which the callback reads during the call.
 */
#include "foundation/events/event_registry.h"

namespace {

constexpr uint32_t kEventRegistryCapacity = 64;

struct EventRegistryEntry {
  uint32_t id;
  EventRegistryFn fn;
  void* context;
};

EventRegistryEntry g_eventEntries[kEventRegistryCapacity];
uint32_t g_eventCount = 0;
int32_t g_eventValue = 0;

int32_t EventRegistry_IndexOf(uint32_t id) {
  for (uint32_t i = 0; i < g_eventCount; ++i)
    if (g_eventEntries[i].id == id) return int32_t(i);
  return -1;
}

}  // namespace

bool EventRegistry_Register(uint32_t id, EventRegistryFn fn, void* context) {
  if (!fn || g_eventCount >= kEventRegistryCapacity || EventRegistry_IndexOf(id) >= 0) return false;
  g_eventEntries[g_eventCount++] = EventRegistryEntry{id, fn, context};
  return true;
}

bool EventRegistry_Unregister(uint32_t id) {
  const int32_t i = EventRegistry_IndexOf(id);
  if (i < 0) return false;
  // The last entry fills the gap, so order is not kept; removing the last one just copies it onto
  // itself.
  g_eventEntries[i] = g_eventEntries[--g_eventCount];
  return true;
}

bool EventRegistry_IsRegistered(uint32_t id) { return EventRegistry_IndexOf(id) >= 0; }

bool EventRegistry_Fire(uint32_t id) { return EventRegistry_FireValue(id, 0); }

bool EventRegistry_FireValue(uint32_t id, int32_t value) {
  const int32_t i = EventRegistry_IndexOf(id);
  if (i < 0) return false;
  // Copied first: the callback may unregister itself. The value is kept
  // across a nested fire.
  const EventRegistryEntry e = g_eventEntries[i];
  // A callback fired with 5 that fires another event with 9 reads 5 again afterwards.
  const int32_t outer = g_eventValue;
  g_eventValue = value;
  e.fn(e.context);
  g_eventValue = outer;
  return true;
}

int32_t EventRegistry_Value() { return g_eventValue; }

// Old entries stay in memory, but lookups stop at the count.
void EventRegistry_Clear() { g_eventCount = 0; }
