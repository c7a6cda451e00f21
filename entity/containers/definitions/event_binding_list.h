// The event bindings a group definition carries: pairs of a condition and
// an action description, each stored as a registry reference of the landed
// condition and action definition registries (ConditionDefRegistry,
// ActionDefRegistry); either side may be null.
//
// Stream form: u32 list version (1), u32 count, per binding u32 version (1),
// then the condition and the action reference. A reference is u32 version;
// version 1: u32 type (0 = none), the object's data; version 2 (written):
// u32 type (0 = none, nothing follows), u32 size, size bytes of data.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct Registry;
class RegistryObject;
class ConditionDef;
class ActionDef;

struct EventBindingPair {
  ConditionDef* condition;
  ActionDef* action;
};

struct EventBindingList {
  uint32_t count = 0;
  uint32_t capacity = 0;
  EventBindingPair* pairs = nullptr;

  EventBindingList() = default;
  EventBindingList(const EventBindingList&) = delete;
  EventBindingList& operator=(const EventBindingList&) = delete;
  ~EventBindingList();
};

void EventBindingList_Clear(EventBindingList* list);
// Room for at least `n` pairs: new storage receives the held pairs (they
// move with their descriptions); false, the list unchanged, without memory.
bool EventBindingList_Reserve(EventBindingList* list, uint32_t n);
// Appends the stored bindings, each side a clone (through its registry) of
// the object read, which is deleted; on false the list is as it was. A
// clone that cannot be made refuses the list too (a pair that lost its
// condition would run its action at every evaluation). False for a
// list or binding version other than 1, a count that does not fit the bytes
// left, a version 1 reference of an unknown type (its data cannot be
// skipped), an object that does not read or data that ends early (printed).
// A version 2 reference of an unknown type skips its size and is null.
bool EventBindingList_Load(EventBindingList* list, ChunkReader* r);
bool EventBindingList_Save(const EventBindingList* list, ChunkWriter* w);
// One reference of `registry`; on true *out is the new object or null, on
// false it is null (nothing is left to the caller).
bool EventBindingRef_Read(Registry* registry, ChunkReader* r, RegistryObject** out);
