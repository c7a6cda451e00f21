// The box-tree builder: a two-child split over a list of boxes, collapsed two
// levels at a time into the 4-wide nodes of bvh4.h.
//
//   AabbTreeItem* items = ...;          // centre, id (0..n-1), box per primitive
//   Bvh4 tree;
//   uint32_t* order = ...;              // n entries: the new position of each item
//   if (!AabbTree_Build(&tree, items, n, order)) ...   // no memory: no tree
//   AabbTree_Build(&lights, items, n, nullptr, kAabbTreeCompact);  // item ids in slots
//
// The two-child tree has the fixed shape of a complete binary tree over n
// leaves (node k has children 2k + 1 and 2k + 2), so the item count under
// every node is known before the items are split. The 4-wide nodes form a
// complete 4-ary tree ((m - 1) / 3 nodes for m the smallest power of four
// not below n); leaf slots hold up to three items, numbered by their
// position in leaf order, which is what `order` gives per item.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

struct Bvh4;
struct Bvh4Node;

struct AabbTreeItem {
  Vec3 centre;
  uint32_t id;
  Aabb box;
};
static_assert(sizeof(AabbTreeItem) == 40);

struct AabbTreeNode {
  Aabb bounds;
  uint32_t leftCount;
  uint32_t rightCount;
  int32_t item;       // the item id of a leaf, -1 for an inner node
  int32_t wideIndex;  // the 4-wide node made for it, -1 for none
};

struct AabbTree {
  uint32_t itemCount = 0;
  uint32_t nodeCount = 0;  // 2n - 1
  AabbTreeNode* nodes = nullptr;
  AabbTreeItem* items = nullptr;
  Bvh4Node* wide = nullptr;
  uint32_t wideCount = 0;
  uint32_t* leafList = nullptr;  // item ids in leaf order
  uint32_t leafFill = 0;
  uint32_t leafMax = 3;
};

// Sort orders of the item centres: 1 when a is greater, -1 when smaller.
int AabbTree_CompareX(const void* a, const void* b);
int AabbTree_CompareY(const void* a, const void* b);
int AabbTree_CompareZ(const void* a, const void* b);

// Places items first..last under two-child node `node`, splitting on the
// axis whose halves have the smallest sum of squared surface areas.
void AabbTree_BuildNode(AabbTree* tree, uint32_t node, uint32_t first, uint32_t last);
// Appends the item ids under a two-child node to the leaf list.
void AabbTree_CollectLeaves(AabbTree* tree, uint32_t node);
// Writes 4-wide node `wide` from two-child node `node` and its grandchildren.
void AabbTree_ToBvh4(AabbTree* tree, uint32_t node, uint32_t wide);
// The explicit layout of the light list: a two-child node gets a 4-wide node
// when it holds three or more items and is the root or has a child without
// one; numbered root first in two-child order. Leaf slots hold one item
// each, the item id itself in the upper 24 bits. Allocates tree->wide and
// sets tree->wideCount; false when memory runs out.
bool AabbTree_ToBvh4Compact(AabbTree* tree);

enum AabbTreeLayout : uint32_t {
  kAabbTreeImplicit = 0,  // complete 4-ary tree, leaf slots index the leaf order
  kAabbTreeCompact = 1,   // one item per leaf slot holding the item id
};

// The whole sequence over n items (item ids 0..n-1, the array is reordered):
// the 4-wide tree in `out` (old nodes freed) with its first leaf node in
// out->extra, and order[id] = the item's position in leaf order. Up to four
// items make one node with one item per slot, in item order. False (no
// tree) when memory runs out; n = 0 gives an empty tree and true. The
// compact layout stores item ids in its leaf slots and leaves `order`
// untouched (it may be null).
bool AabbTree_Build(Bvh4* out, AabbTreeItem* items, uint32_t n, uint32_t* order,
                    AabbTreeLayout layout = kAabbTreeImplicit);
