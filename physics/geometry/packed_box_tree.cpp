/*
 * Reads two kinds of packed tree from a stream, writes one of them back, and answers box queries
 * on the other. Nodes of the queried kind store only steps relative to their parent, so a query
 * starts from the root box and rebuilds each child's box on the way down. Reading checks the child
 * indices before a tree is accepted, and the walks rely on that to end. The query box and the
 * callback live in the tree itself, so a running query uses the tree as its working state.
 */
#include "physics/geometry/packed_box_tree.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/spatial/packed_aabb_tree.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

namespace {
// A stream inside a chunk goes through the checked reader; in any other state the raw read must
// deliver the full length.
bool PackedBoxReadBytes(ChunkReader* s, void* dst, uint32_t len) {
  if (s->state == kChunkInside) return ChunkReader_ReadChecked(s, dst, len);
  return s->Read(len, dst) == len;
}

void PackedBoxReadBounds(ChunkReader* s, Aabb* box) {
  ChunkReader_ReadWords6(s, box);
}

bool PackedBoxChildIsLeaf(const PackedBoxNode& n, int which) {
  return (n.flags & (which == 0 ? kPackedBoxFirstLeaf : kPackedBoxSecondLeaf)) != 0;
}

bool PackedBoxQueryNode(PackedBoxTree* t, uint32_t node, const Aabb& box, uint32_t depth);

// Visits a whole subtree without box tests, for nodes already known to lie inside the query. A
// node out of range or too deep returns true, because false is kept for a callback that wants the
// entire walk to stop.
bool PackedBoxReportNode(PackedBoxTree* t, uint32_t node, uint32_t depth) {
  if (node >= t->nodeCount || depth >= kPackedBoxTreeMaxDepth) return true;
  const PackedBoxNode& n = t->nodes[node];
  for (int which = 0; which < 2; ++which) {
    const uint32_t child = which == 0 ? n.first : n.second;
    if (PackedBoxChildIsLeaf(n, which)) {
      if (t->leafCallback && !t->leafCallback(t, child)) return false;
    } else if (!PackedBoxReportNode(t, child, depth + 1)) {
      return false;
    }
  }
  return true;
}

bool PackedBoxInside(const Aabb& inner, const Aabb& outer) {
  return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
         inner.maxY <= outer.maxY && inner.minZ >= outer.minZ && inner.maxZ <= outer.maxZ;
}

// The box has to be passed down since the node does not hold it. A child fully inside the query
// switches to the untested report, which is valid because descendants' boxes never grow beyond
// their parent's.
bool PackedBoxQueryNode(PackedBoxTree* t, uint32_t node, const Aabb& box, uint32_t depth) {
  if (node >= t->nodeCount || depth >= kPackedBoxTreeMaxDepth) return true;
  const PackedBoxNode& n = t->nodes[node];
  Aabb boxes[2];
  PackedBoxNode_SplitBox(&n, box, &boxes[0], &boxes[1]);
  for (int which = 0; which < 2; ++which) {
    if (!Aabb_Overlaps(boxes[which], t->query)) continue;
    const uint32_t child = which == 0 ? n.first : n.second;
    bool go = true;
    if (PackedBoxChildIsLeaf(n, which))
      go = !t->leafCallback || t->leafCallback(t, child);
    else if (PackedBoxInside(boxes[which], t->query))
      go = PackedBoxReportNode(t, child, depth + 1);
    else
      go = PackedBoxQueryNode(t, child, boxes[which], depth + 1);
    if (!go) return false;
  }
  return true;
}

// Every child index inside the tree, no node named twice, the root never a
// child: the nodes reachable from the root form a tree.
bool PackedBoxTreeCheck(const PackedBoxTree* t) {
  if (t->nodeCount == 0) return true;
  uint8_t* named = static_cast<uint8_t*>(Heap_Alloc(t->nodeCount));
  if (!named) return false;
  std::memset(named, 0, t->nodeCount);
  // Marking the root in advance makes a child index of 0 fail like any repeated node.
  named[0] = 1;
  bool ok = true;
  for (uint32_t i = 0; i < t->nodeCount && ok; ++i) {
    const PackedBoxNode& n = t->nodes[i];
    for (int which = 0; which < 2 && ok; ++which) {
      const uint32_t child = which == 0 ? n.first : n.second;
      if (PackedBoxChildIsLeaf(n, which)) {
        ok = child < t->leafCount;
      } else {
        // The range test must come first, as it guards the read of named[child]. Leaf indices are
        // checked for range alone.
        ok = child < t->nodeCount && !named[child];
        if (ok) named[child] = 1;
      }
    }
  }
  Heap_Free(named);
  return ok;
}
}  // namespace

bool PackedBoxNode_Read(PackedBoxNode* node, ChunkReader* s) {
  uint8_t b[11];
  if (!PackedBoxReadBytes(s, b, 11)) return false;
  std::memcpy(node->minStep, b, 3);
  std::memcpy(node->maxStep, b + 3, 3);
  node->first = uint16_t(b[6] | (b[7] << 8));
  node->second = uint16_t(b[8] | (b[9] << 8));
  node->flags = b[10];
  node->pad = 0;
  // A node starting at an even position ends its 11 bytes at an odd one and takes the pad byte;
  // one starting at an odd position takes no pad. Every node after the first therefore starts at
  // an even position.
  if (s->Tell() & 1u) return PackedBoxReadBytes(s, &node->pad, 1);
  return true;
}

void PackedBoxNode_SplitBox(const PackedBoxNode* n, const Aabb& p, Aabb* first, Aabb* second) {
  *first = p;
  *second = p;
  const float minV[3] = {p.minX, p.minY, p.minZ}, maxV[3] = {p.maxX, p.maxY, p.maxZ};
  float* firstMin[3] = {&first->minX, &first->minY, &first->minZ};
  float* firstMax[3] = {&first->maxX, &first->maxY, &first->maxZ};
  float* secondMin[3] = {&second->minX, &second->minY, &second->minZ};
  float* secondMax[3] = {&second->maxX, &second->maxY, &second->maxZ};
  // Both children start as the parent box, and each of the six planes then moves for just one of
  // them. With x from 0 to 64 the unit is 0.5: a minStep of 10 with bit 0 set puts the first
  // child's min x at 5, and a maxStep of 20 with bit 3 clear puts the second child's max x at 54.
  for (int a = 0; a < 3; ++a) {
    const float unit = (maxV[a] - minV[a]) / 128.0f;
    const float pulledMin = minV[a] + float(n->minStep[a]) * unit;
    const float pulledMax = maxV[a] - float(n->maxStep[a]) * unit;
    *((n->flags & (1u << a)) ? firstMin[a] : secondMin[a]) = pulledMin;
    *((n->flags & (8u << a)) ? firstMax[a] : secondMax[a]) = pulledMax;
  }
}

void PackedBoxTree_Free(PackedBoxTree* t) {
  Heap_Free(t->nodes);
  t->nodes = nullptr;
  t->nodeCount = 0;
  t->leafCount = 0;
  t->root = Aabb_Empty();
}

bool PackedBoxTree_Read(PackedBoxTree* t, ChunkReader* s) {
  PackedBoxTree_Free(t);
  uint32_t n = 0;
  ChunkReader_ReadU32(s, &n);
  if (n == 0) return s->state != kChunkFailed;
  PackedBoxReadBounds(s, &t->root);
  // A single leaf has no node, so the root box serves as its box.
  if (n < 2) {
    t->leafCount = n;
    return s->state != kChunkFailed;
  }
  const uint32_t nodes = n - 1;
  // A node takes at least 11 bytes; the whole array must fit what is left.
  if (uint64_t(nodes) * 11 > ChunkReader_BytesAvailable(s)) {
    Log_Printf("packed box tree: %u nodes do not fit the data\n", nodes);
    t->root = Aabb_Empty();
    return false;
  }
  t->nodes = static_cast<PackedBoxNode*>(Heap_AllocArray(sizeof(PackedBoxNode), nodes));
  if (!t->nodes) return false;
  for (uint32_t i = 0; i < nodes; ++i) {
    if (!PackedBoxNode_Read(&t->nodes[i], s)) {
      Log_Printf("packed box tree: node data cut short\n");
      PackedBoxTree_Free(t);
      return false;
    }
  }
  // The counts are set before the check because it reads both of them, and after the loop so that
  // a short read never leaves a count without its nodes.
  t->leafCount = n;
  t->nodeCount = nodes;
  if (!PackedBoxTreeCheck(t)) {
    Log_Printf("packed box tree: a child index leaves the tree or repeats; refused\n");
    PackedBoxTree_Free(t);
    return false;
  }
  return true;
}

// Depth counts from the given node, not from the root.
bool PackedBoxTree_QueryBox(PackedBoxTree* t, uint32_t node, const Aabb& box) {
  return PackedBoxQueryNode(t, node, box, 0);
}

bool PackedBoxTree_ReportAll(PackedBoxTree* t, uint32_t node) { return PackedBoxReportNode(t, node, 0); }

bool PackedBoxTree_Query(PackedBoxTree* t, const Aabb& box) {
  // The walk reads this box at every level, so a callback must not start another query on the same
  // tree.
  t->query = box;
  if (t->leafCount == 0) return true;
  if (t->nodeCount == 0 || !t->nodes) {
    if (!Aabb_Overlaps(t->root, box)) return true;
    return !t->leafCallback || t->leafCallback(t, 0);
  }
  return PackedBoxTree_QueryBox(t, 0, t->root);
}

void PackedAabbTree_Free(PackedAabbTree* t) {
  Heap_Free(const_cast<int8_t*>(t->nodes));
  *t = PackedAabbTree{};
}

// The old nodes are freed first, so the record must be initialised before the first read.
bool PackedAabbTree_Read(PackedAabbTree* t, ChunkReader* s) {
  PackedAabbTree_Free(t);
  uint32_t m = 0;
  ChunkReader_ReadU32(s, &m);
  PackedBoxReadBounds(s, &t->root);
  if (s->state == kChunkFailed) return false;
  if (m == 0) return true;
  // Nodes are stored in pairs: 5 nodes take 3 records, or 36 bytes, of which 30 are used. The sum
  // is done in 64 bits so that a huge count cannot wrap to a small size.
  const uint64_t bytes = (uint64_t(m) + 1) / 2 * 12;
  if (bytes > ChunkReader_BytesAvailable(s) || bytes > 0xFFFFFFFFull) {
    Log_Printf("packed box tree: %u nodes do not fit the data\n", m);
    *t = PackedAabbTree{};
    return false;
  }
  int8_t* nodes = static_cast<int8_t*>(Heap_Alloc(bytes));
  if (!nodes) return false;
  if (!PackedBoxReadBytes(s, nodes, uint32_t(bytes))) {
    Heap_Free(nodes);
    Log_Printf("packed box tree: node data cut short\n");
    *t = PackedAabbTree{};
    return false;
  }
  t->nodeCount = m;
  t->nodes = nodes;
  return true;
}

bool PackedAabbTree_Write(const PackedAabbTree* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, t->nodeCount);
  const float bounds[6] = {t->root.minX, t->root.maxX, t->root.minY, t->root.maxY, t->root.minZ, t->root.maxZ};
  ChunkWriter_WriteFloats6(w, bounds);
  if (t->nodeCount == 0) return w->state != kChunkFailed;
  const uint64_t bytes64 = (uint64_t(t->nodeCount) + 1) / 2 * 12;
  if (!t->nodes || bytes64 > 0xFFFFFFFFull) return false;
  const uint32_t bytes = uint32_t(bytes64);
  // Six bytes per node; an odd count ends with six bytes of no meaning.
  uint8_t tail[12] = {};
  // This cannot overflow, since it is at most the byte total already checked against 32 bits. For
  // 5 nodes it is 30, and 6 zero bytes from the tail complete the last record.
  const uint32_t full = t->nodeCount * 6;
  if (w->Write(full, t->nodes) != full) return false;
  if (bytes > full && w->Write(bytes - full, tail) != bytes - full) return false;
  return w->state != kChunkFailed;
}
