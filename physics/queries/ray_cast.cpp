/*
 * Finds the nearest hit by letting each stage improve the same RayHit. RayQuery_CastStatic resets
 * the record and tests world triangles, then scenery; the entity stage after it works on a copy of
 * the query cut to the static distance. A non-zero ownerGuid then means that an entity took the
 * hit over, and worldHit is corrected to match. The filtered walks share one visitor, which picks
 * its rule by kind and leaves the geometry to each object's own test.
 */
#include "physics/queries/ray_cast.h"

#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "network/base/net_game.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/world_collision.h"

namespace {

InstancedSceneryRays g_rayCastNoScenery;
// Points at the empty default instead of null, so Instances_RayCast can call it unchecked.
InstancedSceneryRays* g_rayCastScenery = &g_rayCastNoScenery;
const EntitySet* g_rayCastActors = nullptr;

enum RayCastFilterKind { kRayFilterSolids, kRayFilterExcluding, kRayFilterNonActors };

// The untyped list is read as 32-bit items here and as 16-bit items in RayCastListHasU16, so the
// caller's array must have the width its walk expects.
bool RayCastListHasU32(uint32_t count, const void* list, uint32_t value) {
  if (!list) return false;
  const uint32_t* items = static_cast<const uint32_t*>(list);
  for (uint32_t i = 0; i < count; ++i)
    if (items[i] == value) return true;
  return false;
}

bool RayCastListHasU16(uint32_t count, const void* list, uint16_t value) {
  if (!list) return false;
  const uint16_t* items = static_cast<const uint16_t*>(list);
  for (uint32_t i = 0; i < count; ++i)
    if (items[i] == value) return true;
  return false;
}

// The leaf filter of one filtered walk around each object's own ray test.
class RayCastFilterVisitor : public BvhRayVisitor {
 public:
  RayCastFilterVisitor(RayCastFilterKind kind, const RayFilter& filter) : kind_(kind), filter_(filter) {}
  uint32_t GuidOf(void* item) override { return static_cast<PlacedObject*>(item)->Core()->guid; }
  bool Accept(void* item) override {
    const EntityCore* core = static_cast<PlacedObject*>(item)->Core();
    switch (kind_) {
      case kRayFilterSolids:
        return RayQuery_IsSolidClass(core->classId) &&
               !RayCastListHasU32(filter_.firstCount, filter_.firstList, core->guid);
      // Either list alone is enough to drop an object; it need not be in both.
      case kRayFilterExcluding:
        return !RayCastListHasU16(filter_.firstCount, filter_.firstList, core->classId) &&
               !RayCastListHasU32(filter_.secondCount, filter_.secondList, core->guid);
      // With no actor set installed, ActorSet_Contains is false and every object passes.
      case kRayFilterNonActors:
        return !ActorSet_Contains(core->guid);
    }
    return false;
  }
  bool Test(void* item, const RayQuery& query, RayHit* hit) override {
    return static_cast<PlacedObject*>(item)->TestQuery(query, hit);
  }

 private:
  RayCastFilterKind kind_;
  // Held by reference, so the caller's record must outlive the walk.
  const RayFilter& filter_;
};

bool RayCastFilteredWalk(RayCastFilterKind kind, const BvhTree& tree, const RayQuery& query, RayFilter* filter) {
  if (!filter || !filter->hit || !NetGame_IsRunning()) return false;
  RayCastFilterVisitor visitor(kind, *filter);
  return BvhTree_RayWalk(tree, query, filter->hit, &visitor);
}

}  // namespace

void Instances_SetRayService(InstancedSceneryRays* service) {
  g_rayCastScenery = service ? service : &g_rayCastNoScenery;
}

bool Instances_RayCast(const RayQuery& query, RayHit* hit) { return g_rayCastScenery->RayCast(query, hit); }

void ActorSet_Install(const EntitySet* set) { g_rayCastActors = set; }
const EntitySet* ActorSet_Get() { return g_rayCastActors; }
bool ActorSet_Contains(uint32_t guid) {
  return g_rayCastActors && EntitySet_FindRuntimeByGuid(g_rayCastActors, guid) != nullptr;
}

RayHit* RayQuery_Cast(const RayQuery& query, RayHit* hit) {
  return RayQuery_FinishCast(query, RayQuery_CastStatic(query, hit));
}

RayHit* RayQuery_FinishCast(const RayQuery& query, RayHit* hit) {
  if (!hit) return nullptr;
  // Without a static hit there is nothing to shorten the ray to, and worldHit is already false.
  if (!hit->worldHit) {
    PlacedObject_QueryAll(&query, hit);
    return hit;
  }
  RayQuery shortened;
  RayQuery_Copy(&shortened, query);
  // With a wall at 40 on a ray of 100, entities are tested up to 40. One met at 25 sets ownerGuid,
  // and worldHit then turns false.
  shortened.maxDistance = hit->distance;
  PlacedObject_QueryAll(&shortened, hit);
  hit->worldHit = hit->ownerGuid == 0;
  return hit;
}

RayHit* RayQuery_CastStatic(const RayQuery& query, RayHit* hit) {
  if (!hit) return nullptr;
  RayHit_Reset(hit, query);
  // Both answers are stored before they are joined: putting the two calls around || would skip the
  // scenery after a world hit, although the scenery may be nearer.
  const bool world = WorldCollision_RayCast(query, hit);
  const bool scenery = Instances_RayCast(query, hit);
  hit->worldHit = world || scenery;
  return hit;
}

RayHit* RayQuery_CastStaticAndSolids(const RayQuery& query, RayHit* hit) {
  if (!RayQuery_CastStatic(query, hit)) return nullptr;
  if (!NetGame_IsRunning()) return hit;
  // The lists are empty, so no solid object is left out by GUID here.
  RayFilter filter{hit, 0, nullptr, 0, nullptr};
  if (hit->worldHit) {
    RayQuery shortened;
    RayQuery_Copy(&shortened, query);
    shortened.maxDistance = hit->distance;
    QueryTree_RayCastSolids(*QueryTree_Get(), shortened, &filter);
    if (hit->ownerGuid != 0) hit->worldHit = 0;
  } else {
    QueryTree_RayCastSolids(*QueryTree_Get(), query, &filter);
  }
  return hit;
}

bool RayQuery_IsSolidClass(uint32_t classId) {
  switch (classId) {
    case 7:      // physics object
    case 21:     // lift
    case 83:     // container
    case 32790:  // truck
    case 32791:  // tank
    case 32797:  // passenger car
    case 32798:  // armoured car
      return true;
    default:
      return false;
  }
}

bool QueryTree_RayCastSolids(const BvhTree& tree, const RayQuery& query, RayFilter* filter) {
  return RayCastFilteredWalk(kRayFilterSolids, tree, query, filter);
}

bool QueryTree_RayCastExcluding(const BvhTree& tree, const RayQuery& query, RayFilter* filter) {
  return RayCastFilteredWalk(kRayFilterExcluding, tree, query, filter);
}

bool QueryTree_RayCastNonActors(const BvhTree& tree, const RayQuery& query, RayFilter* filter) {
  return RayCastFilteredWalk(kRayFilterNonActors, tree, query, filter);
}
