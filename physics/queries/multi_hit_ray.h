// The multi-hit ray cast: a cast that does not stop at the first surface.
// It collects the static triangles and entities along the ray, nearest
// first, up to twelve, and a weigher decides how much of the ray each hit
// stops; the ray ends at the first hit where the summed weights reach 1.
// The audio's sound occlusion reads the ordered hits with their materials.
//
//   class OcclusionWeigher : public RayHitWeigher { ... };   // weights by material
//   static OcclusionWeigher g_weigher;                        // one per user
//   RayQuery_CastAll(&g_weigher, query, 0, 0, 0);
//   for (int32_t i = 0; i < g_weigher.count; ++i) {
//     const RayHit& h = g_weigher.hits[g_weigher.order[i]];
//     ...
//   }
//
// With the base class's weights (all 1) only the nearest hit remains. One
// cast at a time (main thread): a weigher is a single record.
#pragma once
#include <cstdint>

#include "physics/geometry/ray_query.h"

struct BvhTree;
class PlacedObject;

constexpr int32_t kRayHitWeigherSlots = 12;
// The eleventh static hit ends the walk whatever the weights.
constexpr int32_t kRayCastAllStaticLimit = 11;
// A triangle within this distance of the hit before it counts once.
constexpr float kRayCastAllMergeDistance = 0.01f;

class RayHitWeigher {
 public:
  virtual ~RayHitWeigher() = default;
  virtual float EntityHitWeight(const RayHit& /*hit*/, uint32_t /*entityClassId*/) { return 1.0f; }
  virtual float WorldHitWeight(uint32_t /*materialId*/, int32_t /*triangleHits*/, int32_t /*index*/) {
    return 1.0f;
  }
  // A weight and a distance the cast does not use.
  virtual float OtherWeight() { return 1.0f; }
  virtual float OtherDistance() { return 1e9f; }
  // The numbers are the caller's, passed through.
  virtual int32_t MaxHits(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) { return kRayHitWeigherSlots; }
  virtual int32_t MaxEntityHits() { return kRayHitWeigherSlots; }

  RayHit hits[kRayHitWeigherSlots];   // in the order they were recorded
  float weights[kRayHitWeigherSlots];
  int32_t order[kRayHitWeigherSlots];  // indices into hits, nearest first
  int32_t count = 0;
  float maxDistance = 0.0f;  // the stopping hit's distance, or the ray's length
};

// The state of the entity part of a cast.
struct RayCastAllContext {
  RayHitWeigher* weigher;
  const RayQuery* query;
  int32_t allowance;  // entity tests left; negative = no limit
  bool done;
};

// The full cast: RayQuery_CastAllStatic, then the entities (the query tree
// while a game runs, else the installed physical-object walk) into free
// slots, then the trim to the first hit where the weights reach 1. Nothing
// but the reset without a query.
void RayQuery_CastAll(RayHitWeigher* weigher, const RayQuery* query, int32_t a, int32_t b, int32_t c);
// The static part: the world's triangle candidates along the whole ray,
// recorded nearest first while the weights stay below 1.
void RayQuery_CastAllStatic(RayHitWeigher* weigher, const RayQuery* query, int32_t a, int32_t b, int32_t c);
// Files the entity hit waiting in the next free slot; false when the
// weigher is full (before or after).
bool RayHitWeigher_InsertEntityHit(RayHitWeigher* weigher, uint32_t entityClassId);
// The entity part while a game runs: the tree ray walk limited to the
// weigher's maxDistance.
void QueryTree_RayCastAll(const BvhTree& tree, const RayQuery& query, RayCastAllContext* context);

// One candidate object of an entity walk: skipped for the query's
// ignoreGuid, else its ray test into the prepared slot; a hit is filed and
// the allowance drops. False once the walk must stop.
bool RayCastAll_Offer(RayCastAllContext* context, PlacedObject* object);
// The walk over the physical-object set outside a game, installed by the
// physical objects: it offers every live, running object while
// RayCastAll_Offer answers true (null: no entities outside a game).
using PhysicalObjectHitWalk = void (*)(RayCastAllContext* context);
void RayQuery_SetPhysicalHitWalk(PhysicalObjectHitWalk walk);
