/*
 * Keeps a growing array of condition and action pairs, and reads and writes it as a versioned
 * list. Loading makes each object through its registry, lets it read itself, then stores a clone
 * and deletes the object read. The list owns the objects in its pairs, and either pointer of a
 * pair may be null. New pairs stay outside the count until all have been read, so a failed load
 * leaves the earlier bindings as they were.
 */
#include "entity/containers/definitions/event_binding_list.h"

#include <new>

#include "foundation/containers/registry.h"
#include "foundation/logic/logic.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_body.h"

EventBindingList::~EventBindingList() { EventBindingList_Clear(this); }

void EventBindingList_Clear(EventBindingList* list) {
  for (uint32_t i = 0; i < list->count; ++i) {
    delete list->pairs[i].condition;
    delete list->pairs[i].action;
  }
  delete[] list->pairs;
  list->pairs = nullptr;
  list->count = 0;
  list->capacity = 0;
}

bool EventBindingList_Reserve(EventBindingList* list, uint32_t n) {
  if (n <= list->capacity) return true;
  EventBindingPair* pairs = new (std::nothrow) EventBindingPair[n];
  if (!pairs) return false;
  for (uint32_t i = 0; i < list->count; ++i) pairs[i] = list->pairs[i];
  for (uint32_t i = list->count; i < n; ++i) pairs[i] = {nullptr, nullptr};
  // Frees the old array alone; the objects now belong to the pairs copied above.
  delete[] list->pairs;
  list->pairs = pairs;
  list->capacity = n;
  return true;
}

namespace {
// The stored copy of an object read: its clone through its registry; the
// object read is deleted. False (nothing kept) when a clone cannot be made.
bool EventBindingKeepClone(RegistryObject* read, RegistryObject** out) {
  *out = nullptr;
  if (!read) return true;
  *out = read->Clone();
  delete read;
  if (*out) return true;
  Log_Printf("Event bindings: binding type could not be copied\n");
  return false;
}
}  // namespace

bool EventBindingRef_Read(Registry* registry, ChunkReader* r, RegistryObject** out) {
  *out = nullptr;
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version != 1 && version != 2) {
    Log_Printf("Event bindings: reference version %u refused\n", version);
    return false;
  }
  const uint32_t type = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (type == 0) return true;
  uint32_t size = 0;
  if (version == 2) {
    size = ChunkBody_U32(r);
    // The size is checked against the data left before it is used to skip.
    if (!ChunkBody_Ok(r) || !ChunkBody_CountFits(r, size, 1, "event binding")) return false;
  }
  RegistryObject* object = nullptr;
  if (!Registry_FindFactory(registry, type) || !Registry_Create(registry, type, &object) || !object) {
    // Version 2 stores the size, so an unknown type can be stepped over; the result is true with
    // *out null.
    if (version == 2) return ChunkBody_Skip(r, size);
    // Nothing tells where the unknown data ends.
    Log_Printf("Event bindings: binding type 0x%08X unknown\n", type);
    return false;
  }
  const uint32_t start = r->Tell();
  if (!object->Read(r) || !ChunkBody_Ok(r)) {
    Log_Printf("Event bindings: binding type 0x%08X does not read\n", type);
    delete object;
    return false;
  }
  // The stored size decides where the next reference begins, not what the object read. With start
  // 100 and size 12, reading goes on at 112.
  if (version == 2 && !ChunkBody_SkipTo(r, start + size, "event binding")) {
    delete object;
    return false;
  }
  *out = object;
  return true;
}

bool EventBindingList_Load(EventBindingList* list, ChunkReader* r) {
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version != 1) {
    Log_Printf("Event bindings: list version %u refused\n", version);
    return false;
  }
  uint32_t count = 0;
  // A binding holds at least its version word and two null references.
  if (!ChunkBody_ReadCount(r, 20, &count, "event bindings")) return false;
  if (count == 0) return true;
  // The first test keeps the sum from wrapping past 32 bits. Loading appends: 2 held and 3 stored
  // reserve room for 5.
  if (count > 0xFFFFFFFFu - list->count || !EventBindingList_Reserve(list, list->count + count)) return false;
  // New pairs are built past the held ones and counted only when the whole
  // list has read.
  EventBindingPair* added = list->pairs + list->count;
  for (uint32_t i = 0; i < count; ++i) added[i] = {nullptr, nullptr};
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    const uint32_t bindingVersion = ChunkBody_U32(r);
    // Leaves ok true; the ChunkBody_Ok test after the loop catches this failure.
    if (!ChunkBody_Ok(r)) break;
    if (bindingVersion != 1) {
      // Its stored form is unknown: the rest would be read out of step.
      Log_Printf("Event bindings: binding version %u refused\n", bindingVersion);
      ok = false;
      break;
    }
    RegistryObject* condition = nullptr;
    RegistryObject* action = nullptr;
    ok = EventBindingRef_Read(ConditionDefRegistry(), r, &condition);
    if (ok) ok = EventBindingRef_Read(ActionDefRegistry(), r, &action);
    RegistryObject* keptCondition = nullptr;
    RegistryObject* keptAction = nullptr;
    // Both calls run even when a read has failed, because they also delete the objects read;
    // skipping one could leak its object.
    const bool conditionKept = EventBindingKeepClone(condition, &keptCondition);
    const bool actionKept = EventBindingKeepClone(action, &keptAction);
    added[i] = {static_cast<ConditionDef*>(keptCondition), static_cast<ActionDef*>(keptAction)};
    ok = ok && conditionKept && actionKept;
  }
  if (!ok || !ChunkBody_Ok(r)) {
    // Undoes the new pairs, including those never reached, which are still null. The count was not
    // raised, so nothing else would free them.
    for (uint32_t i = 0; i < count; ++i) {
      delete added[i].condition;
      delete added[i].action;
      added[i] = {nullptr, nullptr};
    }
    return false;
  }
  list->count += count;
  return true;
}

namespace {
// The cast relies on condition slots holding objects from the condition registry; the action form
// below relies on the same for actions.
bool WriteConditionDef(const RegistryObject* o, ChunkWriter* w) { return static_cast<const ConditionDef*>(o)->Write(w); }
bool WriteActionDef(const RegistryObject* o, ChunkWriter* w) { return static_cast<const ActionDef*>(o)->Write(w); }
}  // namespace

bool EventBindingList_Save(const EventBindingList* list, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, list->count);
  bool ok = true;
  for (uint32_t i = 0; i < list->count; ++i) {
    ChunkWriter_WriteU32(w, 1);
    // Written before "&& ok" is applied, so one failure does not stop later references from being
    // written.
    ok = LogicRef_Write(w, list->pairs[i].condition, &WriteConditionDef) && ok;
    ok = LogicRef_Write(w, list->pairs[i].action, &WriteActionDef) && ok;
  }
  return ok && w->state != kChunkFailed;
}
