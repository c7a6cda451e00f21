/*
 * Holds the box tree over the query set and runs the visibility walk and the entity ray pass on
 * it. Joins and leaves only raise the dirty flag; the visibility pass refreshes a dirty tree
 * before walking it. QueryTreeSource supplies the members and boxes for building and refitting,
 * and QueryTreeRayVisitor hands leaf objects to their own ray tests. Outside a running game, casts
 * go to an installed function instead of the tree.
 */
#include "entity/placed/query_tree.h"

#include "app/engine.h"
#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_game.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_read_only.h"
#include "physics/geometry/view.h"

namespace {

struct QueryTreeHolder {
  BvhTree tree;
  ~QueryTreeHolder() { BvhTree_Free(&tree); }
};

QueryTreeHolder g_queryTree;
PhysicalObjectRayPass g_queryTreePhysicalPass = nullptr;

// Set members are RuntimeObject addresses behind void pointers, so the cast goes through that type
// first; the base part need not share the PlacedObject's address. Tree items are already
// PlacedObject addresses and are cast directly.
PlacedObject* QueryTreeObjectOf(void* member) {
  return static_cast<PlacedObject*>(static_cast<RuntimeObject*>(member));
}

// The query set's live members (nothing while the level is cleared) and
// their query bounds.
class QueryTreeSource : public BvhTreeSource {
 public:
  // Counting runs the same walk without storing, so both follow the same membership rule.
  uint32_t Count() override { return Gather(nullptr, 0xFFFFFFFFu); }
  uint32_t Gather(void** items, uint32_t capacity) override {
    if (EntityLevel_IsClearing()) return 0;
    uint32_t n = 0;
    EntitySetListWalk walk(EntitySets_Query(), true);
    while (void* member = walk.Next()) {
      // If clearing begins during the walk, the part already gathered is dropped by reporting zero
      // items.
      if (EntityLevel_IsClearing()) return 0;
      if (n >= capacity) break;
      if (items) items[n] = static_cast<void*>(QueryTreeObjectOf(member));
      ++n;
    }
    return n;
  }
  void GetBounds(void* item, Aabb* out) override { static_cast<PlacedObject*>(item)->GetQueryBounds(out); }
};

// The entity pass: every leaf object through its own ray test.
class QueryTreeRayVisitor : public BvhRayVisitor {
 public:
  uint32_t GuidOf(void* item) override { return static_cast<PlacedObject*>(item)->Core()->guid; }
  bool Test(void* item, const RayQuery& query, RayHit* hit) override {
    return static_cast<PlacedObject*>(item)->TestQuery(query, hit);
  }
};

uint32_t QueryTreeFrame() { return FrameClock_Get().frameCounter; }

void PlacedObjectsBindStep() { QueryTree_BindVisibilityPass(); }

}  // namespace

BvhTree* QueryTree_Get() { return &g_queryTree.tree; }

// Only a flag is set, so many joins and leaves in one frame share a single refresh.
void QueryTree_SetDirty() { g_queryTree.tree.dirty = true; }

void QueryTree_Refresh() {
  QueryTreeSource source;
  BvhTree_Refresh(&g_queryTree.tree, &source, QueryTreeFrame());
}

bool QueryTree_Build() {
  QueryTreeSource source;
  return BvhTree_Build(&g_queryTree.tree, &source);
}

void QueryTree_Refit() {
  QueryTreeSource source;
  BvhTree_Refit(&g_queryTree.tree, &source);
}

void QueryTree_Free() { BvhTree_Free(&g_queryTree.tree); }

void QueryTree_VisibilityWalk() {
  BvhTree& tree = g_queryTree.tree;
  if (!tree.nodes || tree.nodeCount == 0) return;
  const uint32_t frame = QueryTreeFrame();
  BvhStack stack;
  stack.Push(BvhStackEntry{0, kViewAllPlanes, 0});
  BvhStackEntry e{};
  while (stack.Pop(&e)) {
    BvhNode& node = tree.nodes[e.node];
    uint32_t mask = e.first;
    // The mask holds the planes the parent's box straddled. A parent crossing two planes has its
    // children tested against those two alone, and zero means the box lies inside them all and
    // needs no test.
    if (mask != 0) {
      uint32_t straddle = 0;
      if (!BvhNode_TestFrustum(node.bounds, &straddle, mask)) continue;
      mask = straddle;
    }
    // At frame 100 with a random part of 4, visibleUntil becomes 114 and the occlusion test is
    // skipped through that frame. A hidden node keeps its old mark, so it is tested again on the
    // next walk that reaches it.
    if (node.visibleUntil < frame) {
      if (Visibility_IsOcclusionActive() && !Visibility_IsBoxVisible(node.bounds, 0)) continue;
      // Spread the occlusion re-tests over 10 to 20 frames.
      node.visibleUntil = frame + 10u + (Random_Next() >> 1) % 11u;
    }
    // Node 0 is the root and can be nobody's child, so a firstChild of 0 marks a leaf.
    if (node.firstChild == 0) {
      auto* object = static_cast<PlacedObject*>(node.object);
      // The object is null when it left the query set after the last build.
      if (object && !EntityCore_IsPending(object->Core()) && !EntityLevel_IsClearing() && object->suppression == 0)
        object->SyncModel();
      continue;
    }
    // Siblings sit side by side, so checking the second index covers both.
    if (node.firstChild + 1 >= tree.nodeCount) continue;
    stack.Push(BvhStackEntry{node.firstChild, mask, 0});
    stack.Push(BvhStackEntry{node.firstChild + 1, mask, 0});
  }
}

void QueryTree_VisibilityPass() {
  if (g_queryTree.tree.dirty) QueryTree_Refresh();
  QueryTree_VisibilityWalk();
}

bool PlacedObject_QueryAll(const RayQuery* query, RayHit* hit) {
  if (!query || !hit) return false;
  if (NetGame_IsRunning()) {
    QueryTreeRayVisitor visitor;
    return BvhTree_RayWalk(g_queryTree.tree, *query, hit, &visitor);
  }
  if (!g_queryTreePhysicalPass) return false;
  // The physical objects' pass is not known to write nothing.
  if (RayReadOnly_Active()) return RayReadOnly_GiveUp();
  return g_queryTreePhysicalPass(*query, hit);
}

uint32_t PlacedObject_TakeRayPlaces(RayPlace* out, uint32_t capacity) {
  if (!NetGame_IsRunning() || EntityLevel_IsClearing()) return 0;
  uint32_t n = 0;
  EntitySetListWalk walk(EntitySets_Query(), true);
  while (void* member = walk.Next()) {
    PlacedObject* object = QueryTreeObjectOf(member);
    // Counting continues past capacity: with room for 64 and 80 members, 64 places are filled and
    // 80 is returned, which tells the caller the batch is incomplete.
    if (n < capacity) {
      RayPlace& place = out[n];
      place.guid = object->Core()->guid;
      place.position = object->GetPosition();
      place.orientation = object->GetOrientation();
    }
    ++n;
  }
  return n;
}

void PlacedObject_SetPhysicalRayPass(PhysicalObjectRayPass pass) { g_queryTreePhysicalPass = pass; }

bool QueryTree_BindVisibilityPass() {
  return StageList_SetFunctor(Engine_StageList(kStageListFirst), kStageVisibilityPass,
                              FunctionFunctor(&QueryTree_VisibilityPass));
}

void PlacedObjects_Install() {
  // After the stage lists exist (their registration opens the second phase).
  Engine_AddStep(kEnginePhaseInitSecond, 9010, "QueryTree_BindVisibilityPass", &PlacedObjectsBindStep);
  Engine_AddStep(kEnginePhaseShutdown, 8010, "QueryTree_Free", &QueryTree_Free);
}
