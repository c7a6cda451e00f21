// The update registry: objects updated once per frame (cutscenes and the
// like), keyed by the name hash of their name, so names differing only in
// letter case or "\" against "/" share a key. Objects may add and remove
// themselves or each other from inside their Update: changes made while the
// members are walked wait in the pending maps and are applied before the
// next walk.
//
//   UpdateRegistry* reg = UpdateRegistry_Get();
//   UpdateRegistry_Register(reg, &cutscene);   // the registered class calls it
//   ...each frame: UpdateRegistry_Update()    (update stage 0x93D4421F)
//   UpdateRegistry_Remove(reg, &cutscene);
#pragma once
#include <cstdint>

#include "foundation/containers/avl_map.h"

constexpr uint32_t kUpdateRegistryStage = 0x93D4421Fu;
// Objects with this flag get no general notification.
constexpr uint32_t kUpdateObjectNoNotify = 0x2000u;

// What the registry needs of a registered object.
class UpdateRegistryObject {
 public:
  virtual ~UpdateRegistryObject();
  virtual void Update(float gameDelta) = 0;
  virtual void OnLeave() {}
  virtual void CleanUp() {}
  virtual void Notify() {}
  virtual bool Query() { return false; }
  // Asked by the lighting frame's gather, once a frame while object shadows
  // are on, to submit what it shows as shadow casters.
  virtual void OnRenderGather() {}
  // The number of parts that answer their own query (cached by the registry).
  virtual int32_t CountAnsweringParts() { return 0; }

  const char* name = "";
  uint8_t active = 1;
  uint8_t enabled = 1;
  uint32_t flags = 0;
  int32_t answeringParts = -1;  // -1 = not yet counted
};

struct UpdateRegistry {
  AvlMap owned;          // every loaded object; deleted at shutdown
  AvlMap members;        // key -> object, updated every frame
  AvlMap pendingAdd;     // key -> object
  AvlMap pendingRemove;  // keys to remove
};

// Asked member by member by UpdateRegistry_ForEach without a visitor.
class UpdateRegistryQueryHook {
 public:
  virtual ~UpdateRegistryQueryHook();
  virtual bool Answer(UpdateRegistryObject* object, void* context) = 0;
  void* context = nullptr;
};

// Returning false stops the walk.
using UpdateRegistryVisitor = bool (*)(uint32_t key, UpdateRegistryObject** slot, void* context);

UpdateRegistry* UpdateRegistry_Get();
// The maps empty, balanced, not iterated.
void UpdateRegistry_Init(UpdateRegistry* registry);
// Flushes pending changes, then updates every active and enabled member.
void UpdateRegistry_Update();
void UpdateRegistry_UpdateSet(UpdateRegistry* registry, float gameDelta);
// Inserts now, or while the members are walked cancels a pending removal or
// queues the addition. False when the key is already a member.
bool UpdateRegistry_Register(UpdateRegistry* registry, UpdateRegistryObject* object);
// Removes now, or while the members are walked cancels a pending addition or
// queues the removal.
void UpdateRegistry_Remove(UpdateRegistry* registry, UpdateRegistryObject* object);
// The object under key in the map or along its next maps, or null.
UpdateRegistryObject* UpdateRegistry_Find(AvlMap* map, uint32_t key);
// Visits every member in key order (the members marked as walked); with no
// visitor asks the installed hook member by member until one answers.
// Returns the member the walk stopped at, or null.
UpdateRegistryObject* UpdateRegistry_ForEach(UpdateRegistry* registry, UpdateRegistryVisitor visitor,
                                             void* context);
void UpdateRegistryQueryHook_Install(UpdateRegistryQueryHook* hook);
// General notification of each enabled member without flag 0x2000 whose
// count of answering parts is not 0.
void UpdateRegistry_NotifyAll(UpdateRegistry* registry);
inline void RenderObject_OnRenderGather(UpdateRegistryObject* object) { object->OnRenderGather(); }
// Applies pending changes, gives every enabled member its leaving
// notification and clean-up, and empties the three maps.
void UpdateRegistry_Flush(UpdateRegistry* registry);
// Flush, then deletes every owned object and empties that map.
void UpdateRegistry_Shutdown(UpdateRegistry* registry);
// Binds UpdateRegistry_Update to its update stage.
void UpdateRegistry_InstallStage();
