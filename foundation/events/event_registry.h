// Game events by id: subsystems register one callback per 32-bit event id
// (a name hash); whoever raises the event fires it when it is registered.
//
//   EventRegistry_Register(0x13E508BD, &OnLevelWon, context);
//   EventRegistry_Fire(0x13E508BD);   // false: nobody registered
//
// Main thread only.
#pragma once
#include <cstdint>

using EventRegistryFn = void (*)(void* context);

// False when the id already has a callback or the table is full (64 ids) or
// the callback is null.
bool EventRegistry_Register(uint32_t id, EventRegistryFn fn, void* context);
bool EventRegistry_Unregister(uint32_t id);
bool EventRegistry_IsRegistered(uint32_t id);
// Runs the callback of the id; false when there is none.
bool EventRegistry_Fire(uint32_t id);
// Runs it with one value, which the callback reads by EventRegistry_Value
// while it runs (0 for EventRegistry_Fire).
bool EventRegistry_FireValue(uint32_t id, int32_t value);
int32_t EventRegistry_Value();
void EventRegistry_Clear();
