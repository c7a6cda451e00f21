#include "physics/world/overlap_cache.h"

#include <atomic>
#include <new>

#include "foundation/memory/block_pool.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {

constexpr uint64_t kOverlapPoolBlocks = 256;

// The pools live for the whole run and are never destroyed (bodies in
// static storage may hand their nodes back late); an idle pool holds no
// chunks.

BlockPool* OverlapTrianglePool() {
  alignas(BlockPool) static unsigned char storage[sizeof(BlockPool)];
  static BlockPool* pool = new (storage) BlockPool(kOverlapPoolBlocks, sizeof(OverlapTriangleNode));
  return pool;
}
BlockPool* OverlapEdgePool() {
  alignas(BlockPool) static unsigned char storage[sizeof(BlockPool)];
  static BlockPool* pool = new (storage) BlockPool(kOverlapPoolBlocks, sizeof(OverlapEdgeNode));
  return pool;
}
BlockPool* OverlapCornerPool() {
  alignas(BlockPool) static unsigned char storage[sizeof(BlockPool)];
  static BlockPool* pool = new (storage) BlockPool(kOverlapPoolBlocks, sizeof(OverlapCornerNode));
  return pool;
}

// Unlinks and frees the nodes of one list; with keepPinned the pinned ones
// stay in their order.
template <class Node>
void OverlapCacheDropList(Node** head, BlockPool* pool, bool keepPinned) {
  Node** link = head;
  while (Node* n = *link) {
    if (keepPinned && n->pin != 0) {
      link = &n->next;
      continue;
    }
    *link = n->next;
    BlockPool_Free(pool, n);
  }
}

}  // namespace

void OverlapCache_Init(OverlapCache* cache) {
  OverlapCache_Clear(cache);
  cache->materialFilter = 0;
  cache->size = 0;
  cache->excludeMask = kOverlapCacheDefaultExcludeMask;
  cache->flags = uint16_t(cache->flags & ~kOverlapCacheTrianglesOnly);
}

void OverlapCache_Clear(OverlapCache* cache) {
  OverlapCacheDropList(&cache->triangles, OverlapTrianglePool(), false);
  OverlapCacheDropList(&cache->edges, OverlapEdgePool(), false);
  OverlapCacheDropList(&cache->corners, OverlapCornerPool(), false);
  cache->box = Aabb_Empty();
}

void OverlapCache_DropUnpinned(OverlapCache* cache) {
  OverlapCacheDropList(&cache->triangles, OverlapTrianglePool(), true);
  OverlapCacheDropList(&cache->edges, OverlapEdgePool(), true);
  OverlapCacheDropList(&cache->corners, OverlapCornerPool(), true);
}

void OverlapCache_SetExcludeMask(OverlapCache* cache, uint16_t mask) {
  if (cache->excludeMask == mask) return;
  cache->excludeMask = mask;
  OverlapCache_Clear(cache);
}

void OverlapCache_Update(OverlapCache* cache, const Aabb& box, float margin) {
  const Aabb& c = cache->box;
  if (box.minX >= c.minX && box.maxX <= c.maxX && box.minY >= c.minY && box.maxY <= c.maxY &&
      box.minZ >= c.minZ && box.maxZ <= c.maxZ)
    return;
  const float ex = box.maxX - box.minX, ey = box.maxY - box.minY, ez = box.maxZ - box.minZ;
  // Written so that a NaN extent fails every comparison and stops here.
  if (!(ex <= kOverlapCacheMaxExtent && ey <= kOverlapCacheMaxExtent && ez <= kOverlapCacheMaxExtent)) return;
  Aabb grown = box;
  if (margin > 0.0f) {
    grown.minX -= margin;
    grown.minY -= margin;
    grown.minZ -= margin;
    grown.maxX += margin;
    grown.maxY += margin;
    grown.maxZ += margin;
  }
  cache->box = grown;
  OverlapCache_DropUnpinned(cache);
  if (WorldCollision_Get()->recordCount != 0) WorldCollision_GatherBox(grown, cache);
  // Body and island jobs refresh their caches on several workers at once.
  std::atomic_ref<uint32_t>(Physics_World()->frameQueryCount).fetch_add(1, std::memory_order_relaxed);
}

OverlapTriangleNode* OverlapCache_AddTriangle(OverlapCache* cache, uint32_t triangleId) {
  auto* n = static_cast<OverlapTriangleNode*>(BlockPool_Alloc(OverlapTrianglePool()));
  if (!n) return nullptr;
  *n = OverlapTriangleNode{triangleId, -1, 0, cache->triangles};
  cache->triangles = n;
  return n;
}

OverlapEdgeNode* OverlapCache_AddEdge(OverlapCache* cache, uint32_t vertexA, uint32_t vertexB) {
  auto* n = static_cast<OverlapEdgeNode*>(BlockPool_Alloc(OverlapEdgePool()));
  if (!n) return nullptr;
  *n = OverlapEdgeNode{vertexA, vertexB, 0, cache->edges};
  cache->edges = n;
  return n;
}

OverlapCornerNode* OverlapCache_AddCorner(OverlapCache* cache, uint32_t vertex) {
  auto* n = static_cast<OverlapCornerNode*>(BlockPool_Alloc(OverlapCornerPool()));
  if (!n) return nullptr;
  *n = OverlapCornerNode{vertex, 0, cache->corners};
  cache->corners = n;
  return n;
}

bool OverlapCache_HasTriangle(const OverlapCache* cache, uint32_t triangleId) {
  for (const OverlapTriangleNode* n = cache->triangles; n; n = n->next)
    if (n->triangleId == triangleId) return true;
  return false;
}

bool OverlapCache_HasEdge(const OverlapCache* cache, uint32_t a, uint32_t b) {
  for (const OverlapEdgeNode* n = cache->edges; n; n = n->next)
    if ((n->vertexA == a && n->vertexB == b) || (n->vertexA == b && n->vertexB == a)) return true;
  return false;
}

bool OverlapCache_HasCorner(const OverlapCache* cache, uint32_t vertex) {
  for (const OverlapCornerNode* n = cache->corners; n; n = n->next)
    if (n->vertex == vertex) return true;
  return false;
}
