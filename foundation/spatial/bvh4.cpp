/*
 * Stores, streams and walks the 4-wide tree. Nodes come from Bvh4_AllocNodes or Bvh4_Read, and
 * Bvh4_Free serves both because they use the same aligned allocation. A node test gives a four-bit
 * mask, which Bvh4_Walk turns into visitor calls for leaf slots and pushed nodes for inner ones.
 * The walk relies on child index 0 meaning no child and, to end, on child indices that point
 * forward.
 */
#include "foundation/spatial/bvh4.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

Bvh4Node* Bvh4_AllocNodes(uint32_t count) {
  if (count == 0) return nullptr;
  // The product needs 64 bits: 33554432 nodes of 128 bytes are 4294967296 bytes, which would wrap
  // to 0 in 32.
  void* block = AlignedAlloc(uint64_t(count) * sizeof(Bvh4Node), 128);
  if (!block) return nullptr;
  Bvh4Node* nodes = static_cast<Bvh4Node*>(block);
  for (uint32_t i = 0; i < count; ++i) Bvh4Node_Clear(&nodes[i]);
  return nodes;
}

void Bvh4_Free(Bvh4* tree) {
  AlignedFree(tree->nodes);
  tree->nodes = nullptr;
  tree->nodeCount = 0;
  tree->extra = 0;
}

void Bvh4Node_Clear(Bvh4Node* node) {
  for (int k = 0; k < 4; ++k) {
    for (int r = 0; r < 3; ++r) {
      // Minima above maxima: the box and ray tests miss a slot left like this, so an unused slot
      // needs no flag.
      node->rows[r][k] = kAabbEmptyValue;
      node->rows[r + 3][k] = -kAabbEmptyValue;
    }
    node->child[k] = 0;
    node->stamp[k] = 0;
  }
}

void Bvh4Node_SetBox(Bvh4Node* node, uint32_t k, const Aabb& b) {
  node->rows[kBvh4MinX][k] = b.minX;
  node->rows[kBvh4MinY][k] = b.minY;
  node->rows[kBvh4MinZ][k] = b.minZ;
  node->rows[kBvh4MaxX][k] = b.maxX;
  node->rows[kBvh4MaxY][k] = b.maxY;
  node->rows[kBvh4MaxZ][k] = b.maxZ;
}

// Aabb keeps min and max side by side per axis while the rows hold the three minima first, so the
// order changes here.
Aabb Bvh4Node_GetBox(const Bvh4Node* node, uint32_t k) {
  return Aabb{node->rows[kBvh4MinX][k], node->rows[kBvh4MaxX][k], node->rows[kBvh4MinY][k],
              node->rows[kBvh4MaxY][k], node->rows[kBvh4MinZ][k], node->rows[kBvh4MaxZ][k]};
}

void Bvh4_PackNode(Bvh4Node* node, const Aabb& box0, const Aabb& box1, const Aabb& box2, const Aabb& box3) {
  Bvh4Node_SetBox(node, 0, box0);
  Bvh4Node_SetBox(node, 1, box1);
  Bvh4Node_SetBox(node, 2, box2);
  Bvh4Node_SetBox(node, 3, box3);
}

bool Bvh4_Validate(const Bvh4* tree) {
  for (uint32_t j = 0; j < tree->nodeCount; ++j) {
    for (int k = 0; k < 4; ++k) {
      uint32_t w = tree->nodes[j].child[k];
      if (Bvh4_ChildKind(w) != 0) continue;
      uint32_t idx = Bvh4_ChildIndex(w);
      // An index at or before j could lead a walk round in a loop. Leaf slots are passed over, as
      // their index names an item and not a node.
      if (idx != 0 && (idx <= j || idx >= tree->nodeCount)) return false;
    }
  }
  return true;
}

bool Bvh4_Read(Bvh4* tree, ChunkReader* stream) {
  Bvh4_Free(tree);
  uint32_t version = 0, count = 0, extra = 0;
  ChunkReader_ReadU32(stream, &version);
  if (version == 0 || version > 2) {
    Log_Printf("box tree: version %u not read\n", version);
    return false;
  }
  ChunkReader_ReadU32(stream, &count);
  if (version == 2) ChunkReader_ReadU32(stream, &extra);
  if (count == 0) return true;
  uint64_t bytes = uint64_t(count) * sizeof(Bvh4Node);
  // Tested before the allocation, so a count larger than the data costs no memory. The 32-bit
  // bound is there because the read and the skip are given a uint32_t size.
  if (bytes > ChunkReader_BytesAvailable(stream) || bytes > 0xFFFFFFFFull) {
    Log_Printf("box tree: %u nodes do not fit the data\n", count);
    return false;
  }
  Bvh4Node* nodes = static_cast<Bvh4Node*>(AlignedAlloc(bytes, 128));
  if (!nodes) {
    // Steps over the node data so that the stream stands behind the tree.
    stream->Skip(uint32_t(bytes));
    Log_Printf("box tree: no memory for %u nodes\n", count);
    return false;
  }
  if (!ChunkReader_ReadChecked(stream, nodes, uint32_t(bytes))) {
    AlignedFree(nodes);
    Log_Printf("box tree: node data cut short\n");
    return false;
  }
  tree->nodes = nodes;
  tree->nodeCount = count;
  tree->extra = extra;
  if (version == 1) {
    uint32_t number = 0;
    for (uint32_t j = 0; j < count; ++j) {
      for (int k = 0; k < 4; ++k) {
        // number equals 4j + k + 1, so leaf slots have to count too. With 21 nodes, inner slots of
        // node 1 get 5 to 8, while node 5 would start at 21 and gets 0.
        ++number;
        uint32_t& w = nodes[j].child[k];
        if (Bvh4_ChildKind(w) != 0) continue;
        // Only indices of existing nodes are kept; the last level's children
        // would name nodes past the block.
        w = (number < count ? number : 0u) << 8;
      }
    }
    // The first node whose children would lie past the end: (21 - 1) >> 2 = 5.
    tree->extra = (count - 1) >> 2;
  } else if (!Bvh4_Validate(tree)) {
    Log_Printf("box tree: a child index leaves the %u nodes\n", count);
    Bvh4_Free(tree);
    return false;
  }
  return true;
}

bool Bvh4_Write(const Bvh4* tree, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 2);
  ChunkWriter_WriteU32(w, tree->nodeCount);
  ChunkWriter_WriteU32(w, tree->extra);
  uint64_t bytes = uint64_t(tree->nodeCount) * sizeof(Bvh4Node);
  if (bytes == 0) return true;
  return w->Write(uint32_t(bytes), tree->nodes) == bytes;
}

Bvh4Ray Bvh4Ray_Make(const Vec3& origin, const Vec3& d, float maxT) {
  // 1 / 0 is an infinity, as the slab test expects.
  return Bvh4Ray{origin, Vec3{1.0f / d.x, 1.0f / d.y, 1.0f / d.z}, maxT};
}

uint32_t Bvh4Node_TestBox(const Bvh4Node* n, const Aabb& b) {
  uint32_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    // Two intervals overlap when the larger minimum is not above the smaller maximum: 0..2 and
    // 2..5 give 2 <= 2, a hit.
    bool hit = (n->rows[kBvh4MinX][k] > b.minX ? n->rows[kBvh4MinX][k] : b.minX) <=
                   (n->rows[kBvh4MaxX][k] < b.maxX ? n->rows[kBvh4MaxX][k] : b.maxX) &&
               (n->rows[kBvh4MinY][k] > b.minY ? n->rows[kBvh4MinY][k] : b.minY) <=
                   (n->rows[kBvh4MaxY][k] < b.maxY ? n->rows[kBvh4MaxY][k] : b.maxY) &&
               (n->rows[kBvh4MinZ][k] > b.minZ ? n->rows[kBvh4MinZ][k] : b.minZ) <=
                   (n->rows[kBvh4MaxZ][k] < b.maxZ ? n->rows[kBvh4MaxZ][k] : b.maxZ);
    mask |= uint32_t(hit) << k;
  }
  return mask;
}

namespace {
inline float Bvh4Ray_Slab(float bound, float origin, float inverse) {
  float diff = bound - origin;
  // 0 times an infinite inverse would be NaN, so a zero difference bypasses the product.
  return diff == 0.0f ? 0.0f : diff * inverse;
}
}  // namespace

uint32_t Bvh4Node_TestRay(const Bvh4Node* n, const Bvh4Ray& ray, float maxT) {
  const float* o = &ray.origin.x;
  const float* inv = &ray.inverseDirection.x;
  uint32_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    // The span starts at 0, so a box wholly behind the origin is missed. For a ray parallel to the
    // slab 0..2, origin 1 gives -inf and +inf, which narrows nothing; origin 5 gives -inf twice,
    // which pulls tmax below tmin.
    float tmin = 0.0f, tmax = maxT;
    for (int a = 0; a < 3; ++a) {
      float t1 = Bvh4Ray_Slab(n->rows[a][k], o[a], inv[a]);
      float t2 = Bvh4Ray_Slab(n->rows[a + 3][k], o[a], inv[a]);
      // Near and far by the direction's sign (not by value), so the empty
      // box (minima above maxima) is missed even by axis-parallel rays.
      bool negative = std::signbit(inv[a]);
      float lo = negative ? t2 : t1;
      float hi = negative ? t1 : t2;
      if (lo > tmin) tmin = lo;
      if (hi < tmax) tmax = hi;
    }
    mask |= uint32_t(tmin <= tmax) << k;
  }
  return mask;
}

namespace {
template <class Test>
void Bvh4_Walk(const Bvh4* tree, Test test, Bvh4Visitor visitor, void* context) {
  if (!tree->nodes || tree->nodeCount == 0) return;
  uint32_t stack[kBvh4QueryStack];
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Bvh4Node* node = &tree->nodes[stack[--top]];
    uint32_t mask = test(node);
    for (uint32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      uint32_t w = node->child[k];
      uint32_t kind = Bvh4_ChildKind(w), index = Bvh4_ChildIndex(w);
      if (kind != 0) {
        // A word of 0x203 has kind 3 and index 2, so items 2, 3 and 4 are visited.
        for (uint32_t i = 0; i < kind; ++i) visitor(index + i, context);
      } else if (index != 0 && index < tree->nodeCount && top < kBvh4QueryStack) {
        stack[top++] = index;
      }
    }
  }
}
}  // namespace

void Bvh4_QueryBox(const Bvh4* tree, const Aabb& box, Bvh4Visitor visitor, void* context) {
  Bvh4_Walk(tree, [&box](const Bvh4Node* n) { return Bvh4Node_TestBox(n, box); }, visitor, context);
}

// maxT stays fixed during the walk and items arrive in no distance order, so a caller after the
// nearest hit has to compare all the items it is given.
void Bvh4_QueryRay(const Bvh4* tree, const Bvh4Ray& ray, Bvh4Visitor visitor, void* context) {
  Bvh4_Walk(tree, [&ray](const Bvh4Node* n) { return Bvh4Node_TestRay(n, ray, ray.maxT); }, visitor, context);
}
