// The event bindings a group definition carries: pairs of a condition and
// an action description, each stored as a registry reference of its own
// registry. Until condition and action classes are registered every
// reference reads as null (a version 2 reference of an unknown type skips
// its stored size) and the pairs are kept as empty ones.
//
// Stream form: u32 list version (1), u32 count, per binding u32 version (1),
// then the condition and the action reference.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct Registry;
class RegistryObject;

Registry* BindingConditionRegistry();
Registry* BindingActionRegistry();

struct EventBindingPair {
  RegistryObject* condition;
  RegistryObject* action;
};

struct EventBindingList {
  uint32_t count = 0;
  EventBindingPair* pairs = nullptr;

  EventBindingList() = default;
  EventBindingList(const EventBindingList&) = delete;
  EventBindingList& operator=(const EventBindingList&) = delete;
  ~EventBindingList();
};

void EventBindingList_Clear(EventBindingList* list);
// Appends the stored bindings. False for a list version other than 1, a
// count that does not fit the bytes left, a reference that cannot be read
// in step (a version 1 reference of an unknown type) or data that ends
// early (printed).
bool EventBindingList_Load(EventBindingList* list, ChunkReader* r);
bool EventBindingList_Save(const EventBindingList* list, ChunkWriter* w);
