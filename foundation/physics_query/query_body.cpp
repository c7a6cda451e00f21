/*
 * Keeps overlap candidates in singly linked lists of blocks from the shared 16-byte pool; a reset
 * walks the lists and gives each block back to that same pool.
 */
#include "foundation/physics_query/query_body.h"

#include "foundation/memory/block_pool.h"

bool QueryOverlapCache_Add(QueryOverlapCache* cache, uint32_t list, void* object) {
  if (list >= kOverlapListCount) return false;
  QueryOverlapCandidate* c = static_cast<QueryOverlapCandidate*>(BlockPool_Alloc(BlockPool_Shared16()));
  if (!c) return false;
  c->object = object;
  // New candidates go in front, so a list runs from newest to oldest.
  c->next = cache->lists[list];
  cache->lists[list] = c;
  ++cache->counts[list];
  return true;
}

void QueryOverlapCache_Clear(QueryOverlapCache* cache) {
  for (uint32_t l = 0; l < kOverlapListCount; ++l) {
    QueryOverlapCandidate* c = cache->lists[l];
    while (c) {
      // The link lives inside the block, so it has to be read before the free.
      QueryOverlapCandidate* next = c->next;
      BlockPool_Free(BlockPool_Shared16(), c);
      c = next;
    }
    cache->lists[l] = nullptr;
    cache->counts[l] = 0;
  }
  cache->box = Aabb{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
}

void PhysicsBody_ResetContacts(QueryBody* body) {
  QueryOverlapCache_Clear(&body->cache);
  body->contactCount = 0;
  body->flags = uint16_t(body->flags & ~1u);
  body->state = kQueryBodyResetState;
}
