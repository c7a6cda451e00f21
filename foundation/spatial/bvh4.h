// The 4-wide bounding-box tree: 128-byte nodes in one 128-byte-aligned block,
// read from data or made by the box-tree builder (aabb_tree.h), and walked
// with four box or ray tests per node.
//
// Node layout: six rows of four floats (minX, minY, minZ, maxX, maxY, maxZ of
// the four child slots), four child words (low byte: item count of a leaf
// slot, 0 for an inner or empty slot; upper 24 bits: the first item of a leaf
// or the child node of an inner slot, 0 = none), four u32 stamps that the
// visibility walks of the renderer keep (stored, not used here).
//
//   Bvh4 tree;
//   if (!Bvh4_Read(&tree, reader)) ...
//   Bvh4_QueryBox(&tree, box, [](uint32_t item, void* ctx) { ... }, ctx);
//   Bvh4_Free(&tree);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

struct alignas(16) Bvh4Node {
  float rows[6][4];
  uint32_t child[4];
  uint32_t stamp[4];
};
static_assert(sizeof(Bvh4Node) == 128);

enum Bvh4Row : int { kBvh4MinX, kBvh4MinY, kBvh4MinZ, kBvh4MaxX, kBvh4MaxY, kBvh4MaxZ };

struct Bvh4 {
  Bvh4Node* nodes = nullptr;  // 128-byte aligned, null when empty
  uint32_t nodeCount = 0;
  uint32_t extra = 0;         // the first node that holds a leaf slot
};

// Deepest stack of pending nodes a query keeps; deeper pushes are dropped.
constexpr uint32_t kBvh4QueryStack = 128;

inline uint32_t Bvh4_ChildKind(uint32_t word) { return word & 0xFFu; }
inline uint32_t Bvh4_ChildIndex(uint32_t word) { return word >> 8; }

// Node storage for count nodes (128-byte aligned, every slot empty), or null.
Bvh4Node* Bvh4_AllocNodes(uint32_t count);
// Frees the node block; count and extra word 0.
void Bvh4_Free(Bvh4* tree);
// Sets all four slots to the empty box with word 0 and zero stamps.
void Bvh4Node_Clear(Bvh4Node* node);
// Writes slot k's box into lane k of the six rows.
void Bvh4Node_SetBox(Bvh4Node* node, uint32_t slot, const Aabb& box);
Aabb Bvh4Node_GetBox(const Bvh4Node* node, uint32_t slot);
// Writes the six rows from four boxes (box k's values in lane k).
void Bvh4_PackNode(Bvh4Node* node, const Aabb& box0, const Aabb& box1, const Aabb& box2, const Aabb& box3);

// Stream form: u32 version (1 or 2), u32 node count, for version 2 the extra
// word, then count x 128 bytes of nodes. The old nodes are freed first.
// Version 1 trees are complete 4-ary trees stored breadth first: their inner
// child words get the implicit indices 4j + k + 1 (0 past the last node) and
// the extra word (count - 1) >> 2. Inner child indices of a version-2 tree
// must point forward to an existing node, or the tree is refused (and freed):
// a walk then always ends.
bool Bvh4_Read(Bvh4* tree, ChunkReader* stream);
// Writes the tree in version 2.
bool Bvh4_Write(const Bvh4* tree, ChunkWriter* stream);
// True when every inner child index of every node is 0 or lies after its
// node and below the node count.
bool Bvh4_Validate(const Bvh4* tree);

// A ray for the slab tests: origin, 1 / direction per axis, largest distance.
struct Bvh4Ray {
  Vec3 origin;
  Vec3 inverseDirection;
  float maxT;
};
// The ray from origin along direction (any length; the distances are
// measured in units of it) up to maxT.
Bvh4Ray Bvh4Ray_Make(const Vec3& origin, const Vec3& direction, float maxT);

// Mask of the slots (bit k = slot k) whose boxes overlap `box` (touching
// counts).
uint32_t Bvh4Node_TestBox(const Bvh4Node* node, const Aabb& box);
// Mask of the slots the ray enters between 0 and maxT; a difference of
// exactly 0 between a slab and the origin counts as distance 0, so a ray
// parallel to a slab that starts inside it hits without NaNs.
uint32_t Bvh4Node_TestRay(const Bvh4Node* node, const Bvh4Ray& ray, float maxT);

// Visitor of a query: one call per item of every leaf slot hit.
using Bvh4Visitor = void (*)(uint32_t item, void* context);
// Depth-first walks from node 0 with a stack of kBvh4QueryStack; child
// indices at or past the node count are skipped.
void Bvh4_QueryBox(const Bvh4* tree, const Aabb& box, Bvh4Visitor visitor, void* context);
void Bvh4_QueryRay(const Bvh4* tree, const Bvh4Ray& ray, Bvh4Visitor visitor, void* context);
