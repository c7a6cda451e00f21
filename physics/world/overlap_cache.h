// The static-world triangles, convex edges and convex corners gathered
// around a box. Every body owns one; queries make their own on the stack.
// The gather that fills the lists belongs to the static world collision;
// here the record is set up and emptied.
//
//   OverlapCache cache;                 // constructed clear, exclude mask 4
//   OverlapCache_SetExcludeMask(&cache, 0x4 | 0x10);   // a change clears it
//   OverlapCache_Clear(&cache);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

struct OverlapTriangleNode;
struct OverlapEdgeNode;
struct OverlapCornerNode;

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
};

// A body's defaults: clear, exclude mask 4, no material filter, the
// triangles-only bit cleared.
void OverlapCache_Init(OverlapCache* cache);
// Returns every node and empties the box.
void OverlapCache_Clear(OverlapCache* cache);
// A different mask is stored and clears the cache (its lists were gathered
// under the old mask); the same mask keeps everything.
void OverlapCache_SetExcludeMask(OverlapCache* cache, uint16_t mask);
