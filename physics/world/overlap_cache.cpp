#include "physics/world/overlap_cache.h"

void OverlapCache_Init(OverlapCache* cache) {
  OverlapCache_Clear(cache);
  cache->materialFilter = 0;
  cache->excludeMask = kOverlapCacheDefaultExcludeMask;
  cache->flags = uint16_t(cache->flags & ~kOverlapCacheTrianglesOnly);
}

void OverlapCache_Clear(OverlapCache* cache) {
  // Nodes are only ever made by the static-world gather, which hands them
  // back to its pools through this function once it exists; until then the
  // lists stay empty and only the heads are reset.
  cache->triangles = nullptr;
  cache->edges = nullptr;
  cache->corners = nullptr;
  cache->box = Aabb_Empty();
}

void OverlapCache_SetExcludeMask(OverlapCache* cache, uint16_t mask) {
  if (cache->excludeMask == mask) return;
  cache->excludeMask = mask;
  OverlapCache_Clear(cache);
}
