#include "entity/objects/pickups/pickup_tree.h"

#include "entity/core/entity_set.h"
#include "entity/manager/entity_manager_hooks.h"
#include "entity/objects/pickups/pickup_object.h"
#include "foundation/time/clock.h"
#include "physics/geometry/bvh_tree.h"

namespace {

struct PickupTreeHolder {
  BvhTree tree;
  ~PickupTreeHolder() { BvhTree_Free(&tree); }
};
PickupTreeHolder g_pickupTree;

// The pickup set's live members (none while the level is cleared) and
// their game-object bounds.
class PickupTreeSource : public BvhTreeSource {
 public:
  uint32_t Count() override { return Gather(nullptr, 0xFFFFFFFFu); }
  uint32_t Gather(void** items, uint32_t capacity) override {
    if (EntityLevel_IsClearing()) return 0;
    uint32_t n = 0;
    EntitySetListWalk walk(EntitySets_Pickups(), true);
    while (void* member = walk.Next()) {
      if (n >= capacity) break;
      auto* object = static_cast<GameObject*>(static_cast<RuntimeObject*>(member));
      PickupObject* pickup = object->AsPickupObject();
      if (!pickup) continue;
      if (items) items[n] = pickup;
      ++n;
    }
    return n;
  }
  void GetBounds(void* item, Aabb* out) override { static_cast<PickupObject*>(item)->GetBounds(out); }
};

// The level reset frees the tree; set whenever pickups touch the tree, so
// the hook is in place as soon as a pickup exists.
void PickupTreeHook() {
  EntityManagerHook_Install(kEntityManagerHookFreePickupTree, &PickupTree_Free);
}

}  // namespace

BvhTree* PickupTree_Get() {
  PickupTreeHook();
  // Removals from the set wait until the refresh is done with it.
  EntitySetListWalk hold(EntitySets_Pickups(), false);
  PickupTreeSource source;
  BvhTree_Refresh(&g_pickupTree.tree, &source, FrameClock_Get().frameCounter);
  return &g_pickupTree.tree;
}

void PickupTree_SetDirty() {
  PickupTreeHook();
  g_pickupTree.tree.dirty = true;
}

void PickupTree_Free() { BvhTree_Free(&g_pickupTree.tree); }

BvhTree* PickupTree_Peek() { return &g_pickupTree.tree; }
