/*
 * Routes property reads and writes by object id to the installed services and hook. A read may be
 * answered by the hook; otherwise the id picks an object or, for id 0, one of two clock values. A
 * write goes to objects only. The service pointer is never null, because a built-in instance that
 * answers absent takes the place of a missing one, so the calls here need no check.
 */
#include "resources/properties/object_properties.h"

#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"

namespace {

ObjectPropertyServices g_objectPropertyNullServices;
ObjectPropertyServices* g_objectPropertyServices = &g_objectPropertyNullServices;
ObjectPropertyHook* g_objectPropertyHook = nullptr;
// The shared default context handed to the objects.
const uint32_t kObjectPropertyDefaultContext = 0;

bool ObjectPropertyIsGuid(uint32_t id) { return id >= kObjectIdFirstGuid && id <= kObjectIdLastGuid; }

// Entities are searched before runtime objects, so an entity wins when both know the id.
void* ObjectPropertyFind(uint32_t id) {
  void* object = g_objectPropertyServices->FindEntityByGuid(id);
  return object ? object : g_objectPropertyServices->FindRuntimeObject(id);
}

}  // namespace

ObjectPropertyServices::~ObjectPropertyServices() = default;
void* ObjectPropertyServices::FindEntityByGuid(uint32_t) { return nullptr; }
void* ObjectPropertyServices::FindRuntimeObject(uint32_t) { return nullptr; }
bool ObjectPropertyServices::GetProperty(void*, uint32_t, VariantPtr*, const void*) { return false; }
bool ObjectPropertyServices::SetProperty(void*, uint32_t, const VariantPtr*, const void*) { return false; }
ObjectPropertyHook::~ObjectPropertyHook() = default;

void ObjectPropertyServices_Install(ObjectPropertyServices* services) {
  g_objectPropertyServices = services ? services : &g_objectPropertyNullServices;
}
ObjectPropertyServices* ObjectPropertyServices_Get() { return g_objectPropertyServices; }
void ObjectPropertyHook_Install(ObjectPropertyHook* hook) { g_objectPropertyHook = hook; }

bool GlobalProperty_Get(uint32_t id, uint32_t hash, VariantPtr* value) {
  const void* ctx = &kObjectPropertyDefaultContext;
  // A hook read that fails does not end the call: the id is then resolved in the usual way.
  if (g_objectPropertyHook && !g_objectPropertyHook->Handles(hash, value, ctx) &&
      g_objectPropertyHook->Get(id, hash, value, ctx))
    return true;
  if (id == kObjectIdFirstPlayer) id = kObjectIdFirstGuid;
  if (ObjectPropertyIsGuid(id)) {
    void* object = ObjectPropertyFind(id);
    return object && g_objectPropertyServices->GetProperty(object, hash, value, ctx);
  }
  if (id != 0) return false;
  if (hash == kPropertyGameTime) {
    VariantPtr_SetFloat(value, GameClock_Time());
    return true;
  }
  if (hash == kPropertyTimeScale) {
    // A paused frame clock reads as scale 0, whatever the stored scale is.
    VariantPtr_SetFloat(value, FrameClock_Get().paused ? 0.0f : Time_GetScale());
    return true;
  }
  return false;
}

bool GlobalProperty_Set(uint32_t id, uint32_t hash, const VariantPtr* value) {
  // Id 3 is looked up unchanged here, while a read turns it into 1000. Id 0 is refused, so the
  // clock values cannot be written this way.
  if (!ObjectPropertyIsGuid(id) && id != kObjectIdFirstPlayer) return false;
  void* object = ObjectPropertyFind(id);
  return object && g_objectPropertyServices->SetProperty(object, hash, value, &kObjectPropertyDefaultContext);
}
