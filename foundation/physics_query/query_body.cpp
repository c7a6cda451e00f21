#include "foundation/physics_query/query_body.h"

#include "foundation/memory/block_pool.h"

bool OverlapCache_Add(OverlapCache* cache, uint32_t list, void* object) {
  if (list >= kOverlapListCount) return false;
  OverlapCandidate* c = static_cast<OverlapCandidate*>(BlockPool_Alloc(BlockPool_Shared16()));
  if (!c) return false;
  c->object = object;
  c->next = cache->lists[list];
  cache->lists[list] = c;
  ++cache->counts[list];
  return true;
}

void OverlapCache_Clear(OverlapCache* cache) {
  for (uint32_t l = 0; l < kOverlapListCount; ++l) {
    OverlapCandidate* c = cache->lists[l];
    while (c) {
      OverlapCandidate* next = c->next;
      BlockPool_Free(BlockPool_Shared16(), c);
      c = next;
    }
    cache->lists[l] = nullptr;
    cache->counts[l] = 0;
  }
  cache->box = Aabb{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
}

void PhysicsBody_ResetContacts(QueryBody* body) {
  OverlapCache_Clear(&body->cache);
  body->contactCount = 0;
  body->flags = uint16_t(body->flags & ~1u);
  body->state = kQueryBodyResetState;
}
