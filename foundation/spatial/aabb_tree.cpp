/*
 * Sorts boxed items into a two-child tree of fixed shape and folds it into 4-wide nodes.
 * AabbTree_Build runs the steps in order: item counts per node, AabbTree_BuildNode to place the
 * items, boxes from the leaves up, then one of two conversions. The steps share one AabbTree
 * record, and children at 2k + 1 and 2k + 2 let a loop over falling k meet them before their
 * parent. The wide nodes pass to the caller at the end; the working arrays are released on success
 * and failure alike.
 */
#include "foundation/spatial/aabb_tree.h"

#include <cstdlib>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/spatial/bvh4.h"

namespace {
inline int AabbTree_Compare(float a, float b) { return a > b ? 1 : (a < b ? -1 : 0); }

Aabb AabbTree_RangeBounds(const AabbTreeItem* items, uint32_t first, uint32_t last) {
  Aabb b = Aabb_Empty();
  for (uint32_t i = first; i <= last; ++i) Aabb_AddBox(&b, items[i].box);
  return b;
}

using AabbTreeCompareFn = int (*)(const void*, const void*);
const AabbTreeCompareFn kAabbTreeCompares[3] = {&AabbTree_CompareX, &AabbTree_CompareY, &AabbTree_CompareZ};
}  // namespace

int AabbTree_CompareX(const void* a, const void* b) {
  return AabbTree_Compare(static_cast<const AabbTreeItem*>(a)->centre.x, static_cast<const AabbTreeItem*>(b)->centre.x);
}
int AabbTree_CompareY(const void* a, const void* b) {
  return AabbTree_Compare(static_cast<const AabbTreeItem*>(a)->centre.y, static_cast<const AabbTreeItem*>(b)->centre.y);
}
int AabbTree_CompareZ(const void* a, const void* b) {
  return AabbTree_Compare(static_cast<const AabbTreeItem*>(a)->centre.z, static_cast<const AabbTreeItem*>(b)->centre.z);
}

void AabbTree_BuildNode(AabbTree* tree, uint32_t node, uint32_t first, uint32_t last) {
  // The recursion follows the first child; the second continues the loop, so
  // the depth is bounded by the height of the complete tree (log2 n).
  for (;;) {
    AabbTreeNode* n = &tree->nodes[node];
    if (first == last) {
      n->item = int32_t(tree->items[first].id);
      n->bounds = tree->items[first].box;
      return;
    }
    // leftCount follows from the tree's shape, so the split position is known and just the axis is
    // open. With five items the root has leftCount 3: items 0..2 go left and 3..4 right.
    uint32_t c = first + n->leftCount;
    uint32_t count = last - first + 1;
    float best = 1e30f;
    int bestAxis = 0;
    for (int axis = 0; axis < 3; ++axis) {
      std::qsort(tree->items + first, count, sizeof(AabbTreeItem), kAabbTreeCompares[axis]);
      float left = Aabb_SurfaceArea(AabbTree_RangeBounds(tree->items, first, c - 1));
      float right = Aabb_SurfaceArea(AabbTree_RangeBounds(tree->items, c, last));
      // Squaring favours even halves: areas 4 and 4 cost 32, areas 2 and 6 cost 40. The strict
      // test below keeps the earlier axis on a tie.
      float cost = left * left + right * right;
      if (cost < best) {
        best = cost;
        bestAxis = axis;
      }
    }
    // The last trial left the range sorted by z, so a winning z needs no further sort; an x or y
    // order has to be restored before the halves are handed down.
    if (bestAxis != 2) std::qsort(tree->items + first, count, sizeof(AabbTreeItem), kAabbTreeCompares[bestAxis]);
    uint32_t a = 2 * node + 1, b = 2 * node + 2;
    if (a >= tree->nodeCount) return;
    AabbTree_BuildNode(tree, a, first, c - 1);
    if (b >= tree->nodeCount) return;
    node = b;
    first = c;
  }
}

void AabbTree_CollectLeaves(AabbTree* tree, uint32_t node) {
  // An explicit stack keeps data-sized trees off the call stack; first child
  // before second.
  uint32_t stack[64];
  uint32_t top = 0;
  stack[top++] = node;
  while (top > 0) {
    uint32_t k = stack[--top];
    const AabbTreeNode* n = &tree->nodes[k];
    if (n->item >= 0) {
      if (tree->leafFill < tree->itemCount) tree->leafList[tree->leafFill++] = uint32_t(n->item);
      continue;
    }
    uint32_t a = 2 * k + 1, b = 2 * k + 2;
    // The second child is pushed first so that the first is popped first, which gives leafList its
    // left-to-right order.
    if (b < tree->nodeCount && top < 64) stack[top++] = b;
    if (a < tree->nodeCount && top < 64) stack[top++] = a;
  }
}

// Fills one wide node from the four grandchildren of a two-child node, 4 * node + 3 to 4 * node +
// 6, so one wide level spans two levels of the two-child tree.
void AabbTree_ToBvh4(AabbTree* tree, uint32_t node, uint32_t wide) {
  Bvh4Node* w = &tree->wide[wide];
  tree->nodes[node].wideIndex = int32_t(wide);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t g = 4 * node + 3 + k;
    if (g >= tree->nodeCount) continue;  // cannot happen for nodes above leafMax items
    const AabbTreeNode* gn = &tree->nodes[g];
    uint32_t d = gn->leftCount + gn->rightCount;
    Bvh4Node_SetBox(w, k, gn->bounds);
    uint32_t childWide = 4 * wide + k + 1;
    if (d > tree->leafMax && childWide < tree->wideCount) {
      w->child[k] = 0;
      AabbTree_ToBvh4(tree, g, childWide);
    } else {
      // The word takes leafFill before AabbTree_CollectLeaves moves it on, so it names the first
      // item of this slot. With five items the root's four slots hold 2, 1, 1 and 1 items and
      // start at positions 0, 2, 3 and 4.
      w->child[k] = (d & 0xFFu) | (tree->leafFill << 8);
      AabbTree_CollectLeaves(tree, g);
    }
  }
}

namespace {
uint32_t AabbTree_Items(const AabbTreeNode& n) { return n.leftCount + n.rightCount; }

// Adds the slots a child of a compact node gives; returns the next slot.
uint32_t AabbTree_CompactChild(AabbTree* t, Bvh4Node* w, uint32_t slot, uint32_t child) {
  // A child without a wide node either holds at most two items or has two children with wide
  // nodes. It therefore yields at most two slots, and both children of a node fit the four.
  const AabbTreeNode& c = t->nodes[child];
  if (c.item >= 0) {
    Bvh4Node_SetBox(w, slot, c.bounds);
    w->child[slot] = 1u | (uint32_t(c.item) << 8);
    return slot + 1;
  }
  if (c.wideIndex >= 0) {
    Bvh4Node_SetBox(w, slot, c.bounds);
    w->child[slot] = uint32_t(c.wideIndex) << 8;
    return slot + 1;
  }
  // An inner node without a 4-wide node of its own: its two children.
  for (uint32_t g = 2 * child + 1; g <= 2 * child + 2 && g < t->nodeCount && slot < 4; ++g)
    slot = AabbTree_CompactChild(t, w, slot, g);
  return slot;
}
}  // namespace

bool AabbTree_ToBvh4Compact(AabbTree* t) {
  uint32_t count = 0;
  // Falling k settles both children before their parent, whose choice depends on theirs.
  for (uint32_t k = t->nodeCount; k-- > 0;) {
    AabbTreeNode* nd = &t->nodes[k];
    nd->wideIndex = -1;
    if (nd->item >= 0 || AabbTree_Items(*nd) < 3) continue;
    const uint32_t a = 2 * k + 1, b = 2 * k + 2;
    const bool childWithout = (a < t->nodeCount && t->nodes[a].wideIndex < 0) ||
                              (b < t->nodeCount && t->nodes[b].wideIndex < 0);
    // With five items, node 1 (three items) is numbered 0 and the root 1. The reversal below swaps
    // them, so a child's number lies above its parent's and 0 can mean no child.
    if (k == 0 || childWithout) nd->wideIndex = int32_t(count++);
  }
  // Numbered last node first: reversed, the root is 0 and the numbers rise
  // in two-child order.
  for (uint32_t k = 0; k < t->nodeCount; ++k)
    if (t->nodes[k].wideIndex >= 0) t->nodes[k].wideIndex = int32_t(count - 1) - t->nodes[k].wideIndex;
  t->wideCount = count;
  t->wide = Bvh4_AllocNodes(count);
  if (!t->wide) return false;
  for (uint32_t k = 0; k < t->nodeCount; ++k) {
    const AabbTreeNode& nd = t->nodes[k];
    if (nd.wideIndex < 0) continue;
    Bvh4Node* w = &t->wide[nd.wideIndex];
    uint32_t slot = 0;
    for (uint32_t c = 2 * k + 1; c <= 2 * k + 2 && c < t->nodeCount; ++c) slot = AabbTree_CompactChild(t, w, slot, c);
  }
  return true;
}

namespace {
void AabbTree_Release(AabbTree* t) {
  Heap_Free(t->nodes);
  Heap_Free(t->leafList);
  AlignedFree(t->wide);
  t->nodes = nullptr;
  t->leafList = nullptr;
  t->wide = nullptr;
}
}  // namespace

bool AabbTree_Build(Bvh4* out, AabbTreeItem* items, uint32_t n, uint32_t* order, AabbTreeLayout layout) {
  const bool compact = layout == kAabbTreeCompact;
  // The old tree goes first, so a failure below leaves `out` empty.
  Bvh4_Free(out);
  if (n == 0) return true;
  if (n <= 4) {
    Bvh4Node* node = Bvh4_AllocNodes(1);
    if (!node) return false;
    for (uint32_t i = 0; i < n; ++i) {
      Bvh4Node_SetBox(node, i, items[i].box);
      if (compact) {
        node->child[i] = 1u | (items[i].id << 8);
      } else {
        // With one item per slot, leaf order equals array order, so slot and position are both i.
        node->child[i] = 1u | (i << 8);
        order[items[i].id] = i;
      }
    }
    out->nodes = node;
    out->nodeCount = 1;
    out->extra = 0;
    return true;
  }
  if (n > (1u << 24) - 1) return false;  // leaf positions have 24 bits

  AabbTree t;
  t.itemCount = n;
  t.nodeCount = 2 * n - 1;
  t.items = items;
  // m ends as the smallest power of four not below n: five items give m = 16 and (16 - 1) / 3 = 5
  // wide nodes.
  uint64_t m = 4;
  while (m < n) m *= 4;
  t.wideCount = compact ? 0 : uint32_t((m - 1) / 3);
  t.nodes = static_cast<AabbTreeNode*>(Heap_AllocArray(sizeof(AabbTreeNode), t.nodeCount));
  t.leafList = compact ? nullptr : static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), n));
  t.wide = compact ? nullptr : Bvh4_AllocNodes(t.wideCount);
  if (!t.nodes || (!compact && (!t.leafList || !t.wide))) {
    AabbTree_Release(&t);
    return false;
  }
  // Counts are summed from the leaves up: nodes from n - 1 on have no children and count one item.
  for (uint32_t k = t.nodeCount; k-- > 0;) {
    AabbTreeNode* nd = &t.nodes[k];
    nd->bounds = Aabb_Empty();
    nd->item = -1;
    nd->wideIndex = -1;
    uint32_t a = 2 * k + 1, b = 2 * k + 2;
    if (a >= t.nodeCount) {
      nd->leftCount = 1;
      nd->rightCount = 0;
    } else {
      nd->leftCount = t.nodes[a].leftCount + t.nodes[a].rightCount;
      nd->rightCount = b < t.nodeCount ? t.nodes[b].leftCount + t.nodes[b].rightCount : 0;
    }
  }
  AabbTree_BuildNode(&t, 0, 0, n - 1);
  // AabbTree_BuildNode sets leaf boxes alone; inner boxes are joined here, children before
  // parents.
  for (uint32_t k = t.nodeCount; k-- > 0;) {
    AabbTreeNode* nd = &t.nodes[k];
    if (nd->item >= 0) continue;
    uint32_t a = 2 * k + 1, b = 2 * k + 2;
    nd->bounds = Aabb_Empty();
    if (a < t.nodeCount) Aabb_AddBox(&nd->bounds, t.nodes[a].bounds);
    if (b < t.nodeCount) Aabb_AddBox(&nd->bounds, t.nodes[b].bounds);
  }
  if (compact) {
    if (!AabbTree_ToBvh4Compact(&t)) {
      AabbTree_Release(&t);
      return false;
    }
    uint32_t firstLeaf = 0;
    bool found = false;
    for (uint32_t j = 0; j < t.wideCount && !found; ++j)
      for (uint32_t k = 0; k < 4 && !found; ++k)
        if (Bvh4_ChildKind(t.wide[j].child[k]) != 0) {
          firstLeaf = j;
          found = true;
        }
    out->nodes = t.wide;
    out->nodeCount = t.wideCount;
    out->extra = firstLeaf;
    // The block belongs to `out` now; clearing the pointer keeps AabbTree_Release from freeing it.
    t.wide = nullptr;
    AabbTree_Release(&t);
    return true;
  }
  AabbTree_ToBvh4(&t, 0, 0);
  // Inner and empty slots get their implicit child index, kept only when it
  // names an existing node.
  uint32_t firstLeaf = t.wideCount;
  for (uint32_t j = 0; j < t.wideCount; ++j) {
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t& w = t.wide[j].child[k];
      if (Bvh4_ChildKind(w) != 0) {
        if (firstLeaf == t.wideCount) firstLeaf = j;
        continue;
      }
      // The same rule as childWide in AabbTree_ToBvh4. Node 1 of 5 would have children 5 to 8,
      // which do not exist, so its words become 0.
      uint64_t idx = 4ull * j + k + 1;
      w = idx < t.wideCount ? uint32_t(idx) << 8 : 0u;
    }
  }
  // Inverts leafList: the id at position p gets order[id] = p, which needs ids 0..n-1 without
  // repeats.
  for (uint32_t p = 0; p < n; ++p) order[t.leafList[p]] = p;
  out->nodes = t.wide;
  out->nodeCount = t.wideCount;
  out->extra = firstLeaf == t.wideCount ? 0 : firstLeaf;
  t.wide = nullptr;
  AabbTree_Release(&t);
  return true;
}
