/*
 * Runs per-frame objects from a map keyed by name hash. Registering and removing edit the members
 * directly, or fill two pending maps while the members are being walked; UpdateSet and Flush merge
 * those maps before their own walk. ForEach and NotifyAll do not merge, so they see the members as
 * the last merge or direct edit left them. Shutdown flushes first and then deletes the owned
 * objects.
 */
#include "foundation/updates/update_registry.h"

#include "foundation/tasks/stage_list.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"

UpdateRegistryObject::~UpdateRegistryObject() = default;
UpdateRegistryQueryHook::~UpdateRegistryQueryHook() = default;

namespace {

// One hook at a time: installing replaces the previous one and null uninstalls it. The registry
// does not delete it, so it must outlive its installation.
UpdateRegistryQueryHook* g_updateRegistryHook = nullptr;

struct UpdateRegistryStatic {
  UpdateRegistry registry;
  UpdateRegistryStatic() { UpdateRegistry_Init(&registry); }
};

// The first call constructs the static and its maps, so another static initialiser may use the
// registry even if it runs before g_updateRegistryBuild.
UpdateRegistryStatic& UpdateRegistryInstance() {
  static UpdateRegistryStatic s;
  return s;
}
// Built by a static initialiser, before the first frame.
struct UpdateRegistryBuild {
  UpdateRegistryBuild() { UpdateRegistryInstance(); }
} g_updateRegistryBuild;

// The key is computed afresh on each call, so an object's name must not change between Register
// and Remove. A null name counts as the empty one, so unnamed objects share a single key.
uint32_t UpdateRegistryKey(const UpdateRegistryObject* object) {
  return NameHash_Compute(object->name ? object->name : "");
}

// Applies what the pending maps hold to the members.
void UpdateRegistryApplyPending(UpdateRegistry* r) {
  if (r->pendingAdd.count > 0) {
    AvlMap_ForEachAll(
        &r->pendingAdd, [](uint32_t key, void** value, void* ctx) {
          AvlMap_Insert(static_cast<AvlMap*>(ctx), key, *value);
        },
        &r->members);
    AvlMap_Destroy(&r->pendingAdd);
    AvlMap_Init(&r->pendingAdd, true);
  }
  if (r->pendingRemove.count > 0) {
    // Only the keys matter here; the stored object pointers are not read.
    AvlMap_ForEachAll(
        &r->pendingRemove, [](uint32_t key, void**, void* ctx) { AvlMap_Remove(static_cast<AvlMap*>(ctx), key); },
        &r->members);
    AvlMap_Destroy(&r->pendingRemove);
    AvlMap_Init(&r->pendingRemove, true);
  }
}

}  // namespace

UpdateRegistry* UpdateRegistry_Get() { return &UpdateRegistryInstance().registry; }

void UpdateRegistry_Init(UpdateRegistry* registry) {
  AvlMap_Init(&registry->owned, true);
  AvlMap_Init(&registry->members, true);
  AvlMap_Init(&registry->pendingAdd, true);
  AvlMap_Init(&registry->pendingRemove, true);
}

void UpdateRegistry_Update() { UpdateRegistry_UpdateSet(UpdateRegistry_Get(), GameClock_Step()); }

void UpdateRegistry_UpdateSet(UpdateRegistry* registry, float gameDelta) {
  UpdateRegistryApplyPending(registry);
  AvlMap_ForEachAll(
      &registry->members,
      [](uint32_t, void** value, void* ctx) {
        // An object removed during this walk stays in the members until the next merge, so it must
        // stay alive until then and may still be updated this frame.
        UpdateRegistryObject* o = static_cast<UpdateRegistryObject*>(*value);
        if (o && o->active && o->enabled) o->Update(*static_cast<float*>(ctx));
      },
      &gameDelta);
}

bool UpdateRegistry_Register(UpdateRegistry* registry, UpdateRegistryObject* object) {
  const uint32_t key = UpdateRegistryKey(object);
  if (!AvlMap_IsIterated(&registry->members)) return AvlMap_Insert(&registry->members, key, object) != nullptr;
  // While its removal waits, the key is still in the members, so cancelling the request is enough
  // and no insert is needed.
  if (AvlMap_Find(&registry->pendingRemove, key)) return AvlMap_Remove(&registry->pendingRemove, key);
  return AvlMap_Insert(&registry->pendingAdd, key, object) != nullptr;
}

void UpdateRegistry_Remove(UpdateRegistry* registry, UpdateRegistryObject* object) {
  const uint32_t key = UpdateRegistryKey(object);
  if (!AvlMap_IsIterated(&registry->members)) {
    AvlMap_Remove(&registry->members, key);
  } else if (AvlMap_Find(&registry->pendingAdd, key)) {
    AvlMap_Remove(&registry->pendingAdd, key);
  } else {
    AvlMap_Insert(&registry->pendingRemove, key, object);
  }
}

UpdateRegistryObject* UpdateRegistry_Find(AvlMap* map, uint32_t key) {
  void** slot = AvlMap_Find(map, key);
  return slot ? static_cast<UpdateRegistryObject*>(*slot) : nullptr;
}

UpdateRegistryObject* UpdateRegistry_ForEach(UpdateRegistry* registry, UpdateRegistryVisitor visitor,
                                             void* context) {
  if (!visitor && !g_updateRegistryHook) return nullptr;
  UpdateRegistryObject* stopped = nullptr;
  AvlMapSnapshot snap;
  // The snapshot keeps the members marked as walked until it is released, so changes a visitor
  // makes are queued. Leaving the loop by break, not return, ensures the release.
  AvlMapSnapshot_Take(&snap, &registry->members);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    UpdateRegistryObject** slot = reinterpret_cast<UpdateRegistryObject**>(&n->value);
    // The two answers have opposite senses: a visitor returns true to go on, while a hook returns
    // true to stop, hence the negation.
    const bool go = visitor ? visitor(n->key, slot, context)
                            : !g_updateRegistryHook->Answer(*slot, g_updateRegistryHook->context);
    if (!go) {
      stopped = *slot;
      break;
    }
  }
  AvlMapSnapshot_Release(&snap);
  return stopped;
}

void UpdateRegistryQueryHook_Install(UpdateRegistryQueryHook* hook) { g_updateRegistryHook = hook; }

void UpdateRegistry_NotifyAll(UpdateRegistry* registry) {
  AvlMap_ForEachAll(
      &registry->members,
      [](uint32_t, void** value, void*) {
        UpdateRegistryObject* o = static_cast<UpdateRegistryObject*>(*value);
        if (!o || !o->enabled || (o->flags & kUpdateObjectNoNotify)) return;
        // Counted once and then cached: a count of 0 silences the object until something sets
        // answeringParts back to -1. The active flag is not consulted, so a paused but enabled
        // member is still notified.
        if (o->answeringParts == -1) o->answeringParts = o->CountAnsweringParts();
        if (o->answeringParts != 0) o->Notify();
      },
      nullptr);
}

void UpdateRegistry_Flush(UpdateRegistry* registry) {
  UpdateRegistryApplyPending(registry);
  AvlMap_ForEachAll(
      &registry->members,
      [](uint32_t, void** value, void*) {
        UpdateRegistryObject* o = static_cast<UpdateRegistryObject*>(*value);
        if (!o || !o->enabled) return;
        // Pending additions were merged above and get both calls; pending removals get neither.
        // Changes requested from inside these calls land in the pending maps, which are destroyed
        // below, so they are dropped.
        o->OnLeave();
        o->CleanUp();
      },
      nullptr);
  AvlMap_Destroy(&registry->members);
  AvlMap_Destroy(&registry->pendingAdd);
  AvlMap_Destroy(&registry->pendingRemove);
}

void UpdateRegistry_Shutdown(UpdateRegistry* registry) {
  // Must come before the deletes: members may point to owned objects, and their leaving calls need
  // them alive.
  UpdateRegistry_Flush(registry);
  AvlMap_ForEachAll(
      &registry->owned, [](uint32_t, void** value, void*) { delete static_cast<UpdateRegistryObject*>(*value); },
      nullptr);
  AvlMap_Destroy(&registry->owned);
}

void UpdateRegistry_InstallStage() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kUpdateRegistryStage,
                       FunctionFunctor(&UpdateRegistry_Update));
}
