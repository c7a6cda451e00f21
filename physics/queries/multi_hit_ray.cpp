/*
 * Follows one ray through several surfaces and cuts it where the weights of its hits add up to 1.
 * The static part fills the weigher's slots from the triangle candidates and sets maxDistance; the
 * entity part then tests objects into the slot at index count and files each hit into order. That
 * slot must be prepared before an object is tested, so filing a hit also prepares the next one. A
 * last pass over order trims count.
 */
#include "physics/queries/multi_hit_ray.h"

#include <cassert>

#include "app/console.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "network/base/net_game.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/world/world_collision.h"
#include "resources/materials/material_table.h"

namespace {

PhysicalObjectHitWalk g_multiHitPhysicalWalk = nullptr;
bool g_multiHitRunning = false;

// Seeds the slot with the current limit as its distance, so an object's test starts from the range
// still open. A full weigher has no slot to seed.
void MultiHitPrepareSlot(RayHitWeigher* w) {
  if (w->count >= kRayHitWeigherSlots) return;
  RayHit& h = w->hits[w->count];
  h.distance = w->maxDistance;
  h.ownerGuid = 0;
  h.partIndex = -1;
  h.subObjectId = -1;
  h.materialFlags = 0;
  h.materialId = 0;
  h.normal = Vec3{0, 0, 0};
  h.worldHit = 0;
  h.startedInside = 0;
}

// The entity part's tree walk: each leaf object's test writes into the
// weigher's prepared slot; the walk's own hit record only carries the box
// limit (the weigher's maxDistance after each filing).
class MultiHitTreeVisitor : public BvhRayVisitor {
 public:
  MultiHitTreeVisitor(RayCastAllContext* context, RayHit* limit) : context_(context), limit_(limit) {}
  uint32_t GuidOf(void* item) override { return static_cast<PlacedObject*>(item)->Core()->guid; }
  bool Accept(void*) override { return !context_->done; }
  // RayCastAll_Offer also answers true for a miss, so a grown count is what shows that a hit was
  // filed. Only then is the walk's limit brought up to date.
  bool Test(void* item, const RayQuery&, RayHit*) override {
    const int32_t before = context_->weigher->count;
    RayCastAll_Offer(context_, static_cast<PlacedObject*>(item));
    if (context_->weigher->count == before) return false;
    limit_->distance = context_->weigher->maxDistance;
    return true;
  }

 private:
  RayCastAllContext* context_;
  RayHit* limit_;
};

}  // namespace

void RayQuery_SetPhysicalHitWalk(PhysicalObjectHitWalk walk) { g_multiHitPhysicalWalk = walk; }

void RayQuery_CastAllStatic(RayHitWeigher* w, const RayQuery* query, int32_t a, int32_t b, int32_t c) {
  w->count = 0;
  w->maxDistance = 0.0f;
  if (!query) return;
  const int32_t maxHits = w->MaxHits(a, b, c);
  RayTriangleCandidate candidates[kRayHitWeigherSlots];
  RayCastAllCollector collector{query, candidates, 0, kRayHitWeigherSlots};
  const WorldCollision* world = WorldCollision_Get();
  if (world->recordCount != 0) WorldCollision_RayCastAll(&collector);
  float sum = 0.0f;
  // The merge below compares with the last recorded hit, not the last candidate: after a hit at
  // 5.000, one at 5.008 is dropped and one at 5.012 is recorded.
  for (uint32_t i = 0; i < collector.count && sum < 1.0f && w->count < kRayHitWeigherSlots; ++i) {
    const RayTriangleCandidate& cand = candidates[i];
    // Coplanar or stacked surfaces count once.
    if (w->count > 0 && cand.distance - w->hits[w->count - 1].distance < kRayCastAllMergeDistance) continue;
    const CollisionRecord& rec = world->records[cand.triangleId >> 1];
    const uint32_t flags = MaterialFlags_Get(rec.materialId) | rec.surfaceFlags;
    const float weight = w->WorldHitWeight(rec.materialId, int32_t(collector.count), int32_t(i));
    RayHit& h = w->hits[w->count];
    h.distance = cand.distance;
    h.ownerGuid = 0;
    h.partIndex = -1;
    h.subObjectId = -1;
    h.materialFlags = uint16_t(flags);
    h.materialId = rec.materialId;
    WorldCollision_TriangleNormal(cand.triangleId, &h.normal);
    // A double-sided surface met from behind gets its normal turned back towards the ray's start.
    if ((flags & kSurfaceDoubleSided) && Vec3_Dot(h.normal, query->direction) > 0.0f) h.normal = Vec3_Neg(h.normal);
    h.worldHit = 1;
    h.startedInside = 0;
    w->order[w->count] = w->count;
    w->weights[w->count] = weight;
    ++w->count;
    // The eleventh hit's own weight is replaced by 1, which ends the loop with one of the twelve
    // slots still free for an entity.
    if (w->count < kRayCastAllStaticLimit) {
      sum += weight;
    } else {
      w->weights[w->count - 1] = 1.0f;
      sum = 1.0f;
    }
  }
  if (maxHits >= 0 && w->count > maxHits) w->count = maxHits;
  w->maxDistance = w->count > 0 ? w->hits[w->order[w->count - 1]].distance : 0.0f;
  if (sum < 1.0f) {
    if (w->count == 0) {
      w->maxDistance = query->maxDistance;
    } else {
      const float past = w->maxDistance + kRayCastAllMergeDistance;
      w->maxDistance = past < query->maxDistance ? past : query->maxDistance;
    }
  }
}

// Only order is shifted; the hit stays in its slot. With hits at 4 and 9 and a new one at 6 in
// slot 2, order becomes 0, 2, 1. If the weights at 4 and 6 reach 1 together, maxDistance drops to
// 6; if no sum reaches 1, it stays as it was.
bool RayHitWeigher_InsertEntityHit(RayHitWeigher* w, uint32_t entityClassId) {
  if (w->count >= kRayHitWeigherSlots) return false;
  const int32_t slot = w->count;
  const float distance = w->hits[slot].distance;
  w->weights[slot] = w->EntityHitWeight(w->hits[slot], entityClassId);
  // Before the first hit strictly farther: equal distances keep the older
  // hit first.
  int32_t at = 0;
  while (at < slot && !(w->hits[w->order[at]].distance > distance)) ++at;
  for (int32_t i = slot; i > at; --i) w->order[i] = w->order[i - 1];
  w->order[at] = slot;
  float sum = 0.0f;
  for (int32_t i = 0; i <= slot; ++i) {
    sum += w->weights[w->order[i]];
    if (sum >= 1.0f) {
      w->maxDistance = w->hits[w->order[i]].distance;
      break;
    }
  }
  ++w->count;
  if (w->count >= kRayHitWeigherSlots) return false;
  MultiHitPrepareSlot(w);
  return true;
}

bool RayCastAll_Offer(RayCastAllContext* context, PlacedObject* object) {
  if (context->done || !object) return false;
  RayHitWeigher* w = context->weigher;
  const RayQuery& query = *context->query;
  // An ignored object and a miss both answer true so that the walk goes on, and neither uses up
  // the allowance.
  if (query.ignoreGuid != 0 && object->Core()->guid == query.ignoreGuid) return true;
  if (w->count >= kRayHitWeigherSlots) {
    context->done = true;
    return false;
  }
  if (!object->TestQuery(query, &w->hits[w->count])) return true;
  if (!RayHitWeigher_InsertEntityHit(w, object->Core()->classId)) context->done = true;
  // Only filed hits count down. A negative allowance never does, and RayQuery_CastAll turns an
  // allowance of 0 into done beforehand.
  if (context->allowance > 0 && --context->allowance == 0) context->done = true;
  return !context->done;
}

void QueryTree_RayCastAll(const BvhTree& tree, const RayQuery& query, RayCastAllContext* context) {
  if (context->done) return;
  RayHit limit;
  RayHit_Reset(&limit, query);
  limit.distance = context->weigher->maxDistance;
  MultiHitTreeVisitor visitor(context, &limit);
  BvhTree_RayWalk(tree, query, &limit, &visitor);
}

void RayQuery_CastAll(RayHitWeigher* w, const RayQuery* query, int32_t a, int32_t b, int32_t c) {
  // The weigher is one record: a cast started from inside another (an
  // entity's ray test) would overwrite the hits it is filling.
  assert(!g_multiHitRunning && "nested multi-hit ray cast");
  if (g_multiHitRunning) {
    Console_PrintfNarrow("Multi-hit ray cast: a cast inside a cast is refused");
    return;
  }
  // No return may come between here and the reset at the end, or later casts would be refused.
  g_multiHitRunning = true;
  RayQuery_CastAllStatic(w, query, a, b, c);
  if (query && w->count < kRayHitWeigherSlots) {
    MultiHitPrepareSlot(w);
    const int32_t allowance = w->MaxEntityHits();
    RayCastAllContext context{w, query, allowance, allowance == 0};
    if (NetGame_IsRunning()) {
      QueryTree_RayCastAll(*QueryTree_Get(), *query, &context);
    } else if (g_multiHitPhysicalWalk && !context.done) {
      g_multiHitPhysicalWalk(&context);
    }
    // Entity hits filed in front can bring the sum to 1 earlier than before. The trim shortens
    // order, not hits: with order 0, 2, 1 and a stop at the second entry, slots 0 and 2 remain, so
    // readers must go through order.
    float sum = 0.0f;
    for (int32_t i = 0; i < w->count; ++i) {
      sum += w->weights[w->order[i]];
      if (sum >= 1.0f) {
        w->count = i + 1;
        w->maxDistance = w->hits[w->order[i]].distance;
        break;
      }
    }
  }
  g_multiHitRunning = false;
}
