// The ray casts every bullet, line-of-sight test, camera check and
// placement test asks: what does a ray meet first within its distance? The
// full cast tests the static world triangles, the instanced scenery, then
// the entities on the ray shortened to the nearest static hit; the static
// cast stops after the scenery; the filtered casts walk the query tree
// (only while a game runs) with a filter on the objects.
//
//   RayQuery q{};
//   q.origin = eye;
//   q.direction = Vec3_Normalized(d);
//   q.maxDistance = 100.0f;
//   q.includeMask = -1;
//   RayHit hit;
//   RayQuery_Cast(q, &hit);
//   if (hit.worldHit) ...            // static geometry
//   else if (hit.ownerGuid) ...      // an entity
//   else ...                         // nothing within maxDistance
//
// Casts keep no state and allocate nothing; they run on the main thread
// (the static cast on workers too).
#pragma once
#include <cstdint>

struct BvhTree;
struct EntitySet;
struct RayQuery;
struct RayHit;

// The instanced scenery's ray test, as the scene renderer provides it: only
// hits strictly nearer than hit->distance; it writes distance, material and
// normal and never the owner or part fields. The default has no scenery.
class InstancedSceneryRays {
 public:
  virtual ~InstancedSceneryRays() = default;
  virtual bool RayCast(const RayQuery& /*query*/, RayHit* /*hit*/) { return false; }
};
// Installs the scenery's test (null: no scenery).
void Instances_SetRayService(InstancedSceneryRays* service);
bool Instances_RayCast(const RayQuery& query, RayHit* hit);

// The set of live actor bodies by GUID, installed by the characters (null:
// no actors).
void ActorSet_Install(const EntitySet* set);
const EntitySet* ActorSet_Get();
// True when the GUID belongs to an actor.
bool ActorSet_Contains(uint32_t guid);

// The filter record of the filtered walks: the hit being filled and two
// lists (a null list or a count of 0 is empty). What the lists hold depends
// on the walk.
struct RayFilter {
  RayHit* hit;
  uint32_t firstCount;
  const void* firstList;
  uint32_t secondCount;
  const void* secondList;
};

// Full cast: static world, instanced scenery (both always; at equal
// distance the world's triangle stays), then the entities on the ray
// shortened to the static hit (an entity must be strictly nearer). Returns
// hit, or null (nothing done) when hit is null.
RayHit* RayQuery_Cast(const RayQuery& query, RayHit* hit);
// Static world and instanced scenery only; worldHit = either reported a hit.
// It reads only what a level keeps still while it plays, so workers may
// cast it at once while the main thread waits.
RayHit* RayQuery_CastStatic(const RayQuery& query, RayHit* hit);
// The entity half of a full cast whose static half (RayQuery_CastStatic
// of the same query) is in hit: static then finish answers as
// RayQuery_Cast. Main thread only.
RayHit* RayQuery_FinishCast(const RayQuery& query, RayHit* hit);
// The static cast, then, while a game runs, the solid movable objects and
// vehicles of the query tree on the ray shortened to the static hit.
RayHit* RayQuery_CastStaticAndSolids(const RayQuery& query, RayHit* hit);

// The entity classes QueryTree_RayCastSolids tests: physics object, lift,
// container and the four vehicles.
bool RayQuery_IsSolidClass(uint32_t classId);
// Tree walks over the query tree, only while a game runs (false outside
// one); objects whose GUID is the query's ignoreGuid are never tested. True
// when an object lowered filter->hit's distance.
// Solids: classes of RayQuery_IsSolidClass only; first list = GUIDs (u32)
// to skip.
bool QueryTree_RayCastSolids(const BvhTree& tree, const RayQuery& query, RayFilter* filter);
// Skips objects whose class id (u16) is in the first list and whose GUID
// (u32) is in the second.
bool QueryTree_RayCastExcluding(const BvhTree& tree, const RayQuery& query, RayFilter* filter);
// Skips every actor (ActorSet_Contains); the lists are not used.
bool QueryTree_RayCastNonActors(const BvhTree& tree, const RayQuery& query, RayFilter* filter);
