#include "entity/containers/definitions/event_binding_list.h"

#include <new>

#include "foundation/containers/registry.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_body.h"

Registry* BindingConditionRegistry() {
  static Registry r;
  return &r;
}

Registry* BindingActionRegistry() {
  static Registry r;
  return &r;
}

EventBindingList::~EventBindingList() { EventBindingList_Clear(this); }

void EventBindingList_Clear(EventBindingList* list) {
  for (uint32_t i = 0; i < list->count; ++i) {
    delete list->pairs[i].condition;
    delete list->pairs[i].action;
  }
  delete[] list->pairs;
  list->pairs = nullptr;
  list->count = 0;
}

namespace {

// One reference; a null result is an empty side. False when the stream
// cannot be read on in step.
bool ReadReference(Registry* registry, ChunkReader* r, RegistryObject** out) {
  *out = nullptr;
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version == 2) {
    const uint32_t type = ChunkBody_U32(r);
    if (!ChunkBody_Ok(r)) return false;
    if (type == 0) return true;
  }
  if (version != 1 && version != 2) {
    Log_Printf("Event bindings: reference version %u refused\n", version);
    return false;
  }
  if (version == 1) {
    const uint32_t type = ChunkBody_U32(r);
    if (!ChunkBody_Ok(r)) return false;
    if (type == 0) return true;
    if (!Registry_FindFactory(registry, type)) {
      Log_Printf("Event bindings: binding type 0x%08X unknown\n", type);
      return false;
    }
    RegistryObject* object = nullptr;
    Registry_Create(registry, type, &object);
    if (object && !object->Read(r)) {
      delete object;
      return false;
    }
    *out = object;
    return ChunkBody_Ok(r);
  }
  // Version 2 with a type: the size bounds the object's data.
  const uint32_t size = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r) || !ChunkBody_CountFits(r, size, 1, "event binding")) return false;
  return ChunkBody_Skip(r, size);
}

}  // namespace

bool EventBindingList_Load(EventBindingList* list, ChunkReader* r) {
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version != 1) {
    Log_Printf("Event bindings: list version %u refused\n", version);
    return false;
  }
  uint32_t count = 0;
  // A binding holds at least its version word.
  if (!ChunkBody_ReadCount(r, 4, &count, "event bindings")) return false;
  if (count == 0) return true;
  EventBindingPair* pairs = new (std::nothrow) EventBindingPair[list->count + count];
  if (!pairs) return false;
  for (uint32_t i = 0; i < list->count; ++i) pairs[i] = list->pairs[i];
  delete[] list->pairs;
  list->pairs = pairs;
  for (uint32_t i = 0; i < count; ++i) {
    EventBindingPair& p = list->pairs[list->count];
    p = {nullptr, nullptr};
    const uint32_t bindingVersion = ChunkBody_U32(r);
    if (!ChunkBody_Ok(r)) return false;
    ++list->count;
    if (bindingVersion != 1) continue;
    if (!ReadReference(BindingConditionRegistry(), r, &p.condition)) return false;
    if (!ReadReference(BindingActionRegistry(), r, &p.action)) return false;
  }
  return true;
}

bool EventBindingList_Save(const EventBindingList* list, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, list->count);
  for (uint32_t i = 0; i < list->count; ++i) {
    ChunkWriter_WriteU32(w, 1);
    // Conditions and actions have no stored form of their own yet: the
    // pair is written as two null references.
    for (int side = 0; side < 2; ++side) {
      ChunkWriter_WriteU32(w, 2);
      ChunkWriter_WriteU32(w, 0);
    }
  }
  return w->state != kChunkFailed;
}
