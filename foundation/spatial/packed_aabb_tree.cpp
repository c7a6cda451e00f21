/*
 * Finds the leaves of a packed box tree that a query box overlaps, without recursion. Nodes hold
 * only steps relative to their parent, so each stack entry carries the full box worked out for its
 * node, and the children's boxes are derived from that. Leaves gather in a buffer that is emptied
 * to the visitor when full and at the end; a tree without nodes reports leaf 0 directly.
 */
#include "foundation/spatial/packed_aabb_tree.h"

namespace {
// Deep enough for any tree a 32-bit node count describes (height <= 33).
constexpr uint32_t kPackedTreeStackDepth = 40;

struct PackedTreeEntry {
  uint32_t index;
  Aabb box;
};

struct PackedTreeLeaves {
  uint32_t items[kPackedTreeLeafBatch];
  uint32_t count = 0;
  PackedAabbTreeVisitor* visitor;

  void Flush() {
    while (count > 0) {
      --count;
      if (visitor && visitor->visit) visitor->visit(visitor, items[count]);
    }
  }
  void Add(uint32_t leaf) {
    if (count == kPackedTreeLeafBatch) Flush();
    items[count++] = leaf;
  }
};

// `extent` is one step, already divided by 127: a parent from 0 to 254 has steps of 2, so byte 5
// lifts min to 10 and byte -5 lowers max to 244.
void PackedTreeMoveSide(float* minV, float* maxV, float extent, int8_t b) {
  if (b < 0)
    *maxV += float(b) * extent;
  else
    *minV += float(b) * extent;
}
}  // namespace

void PackedAabbNode_ChildBoxes(const int8_t* r, Aabb* box, Aabb* second) {
  const Aabb p = *box;
  const float ex = (p.maxX - p.minX) / 127.0f, ey = (p.maxY - p.minY) / 127.0f, ez = (p.maxZ - p.minZ) / 127.0f;
  *second = p;
  PackedTreeMoveSide(&box->minX, &box->maxX, ex, r[0]);
  PackedTreeMoveSide(&box->minY, &box->maxY, ey, r[1]);
  PackedTreeMoveSide(&box->minZ, &box->maxZ, ez, r[2]);
  PackedTreeMoveSide(&second->minX, &second->maxX, ex, r[3]);
  PackedTreeMoveSide(&second->minY, &second->maxY, ey, r[4]);
  PackedTreeMoveSide(&second->minZ, &second->maxZ, ez, r[5]);
}

void PackedAabbTree_QueryBox(const PackedAabbTree* tree, const Aabb& query, PackedAabbTreeVisitor* visitor) {
  if (!tree) return;
  const uint32_t n = tree->nodeCount;
  if (n == 0 || !tree->nodes) {
    if (Aabb_Overlaps(tree->root, query) && visitor && visitor->visit) visitor->visit(visitor, 0);
    return;
  }
  PackedTreeLeaves leaves;
  leaves.visitor = visitor;
  PackedTreeEntry stack[kPackedTreeStackDepth];
  uint32_t depth = 1;
  stack[0] = {0, tree->root};
  while (depth > 0) {
    PackedTreeEntry& top = stack[depth - 1];
    const uint64_t i = top.index;
    // Copied out, because a child may overwrite `top` in place below.
    Aabb first = top.box, second;
    PackedAabbNode_ChildBoxes(tree->nodes + 6 * i, &first, &second);
    // With n = 3, node 1 has children 3 and 4, which are leaves 0 and 1.
    const uint64_t c1 = 2 * i + 1, c2 = 2 * i + 2;
    const bool o1 = Aabb_Overlaps(first, query), o2 = Aabb_Overlaps(second, query);
    bool kept = false, pushedFirst = false;
    if (o2) {
      if (c2 < n) {
        // The second child takes over its parent's entry and the first goes above it, so a step
        // adds at most one entry.
        top = {uint32_t(c2), second};
        kept = true;
        if (o1 && c1 < n && depth < kPackedTreeStackDepth) {
          stack[depth++] = {uint32_t(c1), first};
          pushedFirst = true;
        }
      } else {
        leaves.Add(uint32_t(c2 - n));
      }
    }
    if (!pushedFirst && o1) {
      if (c1 < n) {
        if (!kept) {
          top = {uint32_t(c1), first};
          kept = true;
        }
      } else {
        leaves.Add(uint32_t(c1 - n));
      }
    }
    if (!kept) --depth;
  }
  leaves.Flush();
}
