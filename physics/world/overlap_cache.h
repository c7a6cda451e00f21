// The static-world triangles, convex edges and convex corners gathered
// around a box. Every body owns one; queries make their own on the stack.
// The gather that fills the lists belongs to the static world collision
// (world_collision.h); here the record is set up, refreshed and emptied.
//
//   OverlapCache cache;                 // constructed clear, exclude mask 4
//   OverlapCache_SetExcludeMask(&cache, 0x4 | 0x10);   // a change clears it
//   OverlapCache_Update(&cache, box, 0.1f);            // gathers around box
//   for (OverlapTriangleNode* t = cache.triangles; t; t = t->next) ...
//   OverlapCache_Clear(&cache);
//
// Nodes come from three global block pools (one per node kind) and are
// never shared between caches. A node whose pin is non-zero survives a
// refresh; the gather makes nodes with pin 0.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

// A world triangle (2 x record, + 1 for a quad's second triangle) with the
// separating axis the narrow phase found for it last (-1 = none yet).
struct OverlapTriangleNode {
  uint32_t triangleId;
  int32_t cachedAxis;
  uint64_t pin;
  OverlapTriangleNode* next;
};
// A convex edge between two world vertices.
struct OverlapEdgeNode {
  uint32_t vertexA;
  uint32_t vertexB;
  uint64_t pin;
  OverlapEdgeNode* next;
};
// A convex corner: one world vertex.
struct OverlapCornerNode {
  uint32_t vertex;
  uint64_t pin;
  OverlapCornerNode* next;
};

// Boxes larger than this on any axis (or with a NaN extent) are ignored by
// the caches.
constexpr float kOverlapCacheMaxExtent = 257.0f;

// Records whose surface flags share a bit with the exclude mask are skipped;
// bodies skip 0x4 unless game code says otherwise.
constexpr uint16_t kOverlapCacheDefaultExcludeMask = 0x4;
// flags bit 0: gather triangles only (no edges or corners).
constexpr uint16_t kOverlapCacheTrianglesOnly = 0x1;

struct OverlapCache {
  Aabb box = Aabb_Empty();  // the region gathered for; empty when clear
  OverlapTriangleNode* triangles = nullptr;
  OverlapEdgeNode* edges = nullptr;
  OverlapCornerNode* corners = nullptr;
  uint32_t materialFilter = 0;  // non-zero: only records of this material
  uint16_t excludeMask = kOverlapCacheDefaultExcludeMask;
  uint16_t flags = 0;
  // The node count the owner expects to gather (0: no estimate); the gather
  // is not bounded by it.
  uint32_t size = 0;
};

// A body's defaults: clear, exclude mask 4, no material filter, the
// triangles-only bit cleared.
void OverlapCache_Init(OverlapCache* cache);
// Returns every node and empties the box.
void OverlapCache_Clear(OverlapCache* cache);
// Refreshes the cache for a new box: a box inside the cached one keeps the
// lists; a box over 257 units on an axis or with a NaN extent keeps the old
// lists too; otherwise the cached box becomes box grown by margin (when
// margin > 0), unpinned nodes are dropped, the static world is gathered
// around the cached box and the refresh is counted in the world's
// frameQueryCount.
void OverlapCache_Update(OverlapCache* cache, const Aabb& box, float margin);
// Drops every node whose pin is 0 from the three lists.
void OverlapCache_DropUnpinned(OverlapCache* cache);
// Node making for the gather: the node is put at the head of its list; null
// when its pool is exhausted (the item is then left out).
OverlapTriangleNode* OverlapCache_AddTriangle(OverlapCache* cache, uint32_t triangleId);
OverlapEdgeNode* OverlapCache_AddEdge(OverlapCache* cache, uint32_t vertexA, uint32_t vertexB);
OverlapCornerNode* OverlapCache_AddCorner(OverlapCache* cache, uint32_t vertex);
// Lookups of the gather: a triangle by id, an edge by its vertex pair in
// either order, a corner by vertex.
bool OverlapCache_HasTriangle(const OverlapCache* cache, uint32_t triangleId);
bool OverlapCache_HasEdge(const OverlapCache* cache, uint32_t vertexA, uint32_t vertexB);
bool OverlapCache_HasCorner(const OverlapCache* cache, uint32_t vertex);
// A different mask is stored and clears the cache (its lists were gathered
// under the old mask); the same mask keeps everything.
void OverlapCache_SetExcludeMask(OverlapCache* cache, uint16_t mask);
