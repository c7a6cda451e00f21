/*
 * Keeps a binary box tree over an owner's items in one flat node array and casts rays through it.
 * BvhTree_Refresh picks the upkeep for the frame: it frees a dirty tree, then builds, refits or
 * rebuilds through the BvhTreeSource, which supplies items and boxes. The build gives children
 * higher indices than their parent, and the refit depends on that order. Build and ray walk both
 * use the explicit BvhStack; the walk hands leaf items to the visitor and shrinks its limit as
 * hits lower hit->distance. The tree owns its nodes but not the items.
 */
#include "physics/geometry/bvh_tree.h"

#include <cmath>
#include <cstring>

#include "foundation/memory/heap.h"
#include "physics/geometry/ray_query.h"

namespace {

// One item while a tree is built.
struct BvhBuildItem {
  Aabb bounds;
  Vec3 centre;
  void* object;
};

// Splits items[idx[first..end)] in place: the items whose centre on `axis`
// lies above `split` move to the front. Returns the front count.
uint32_t BvhBuildPartition(const BvhBuildItem* items, uint32_t* idx, uint32_t first, uint32_t end, int axis,
                           float split) {
  // Entries in [first, write) lie above the split and those in [write, k) do not; each swap keeps
  // that true. A centre equal to the split stays at the back: centres 1, 5, 3 with split 3 end as
  // 5, 1, 3 with a front count of 1.
  uint32_t write = first;
  for (uint32_t k = first; k < end; ++k) {
    if (Vec3_Get(items[idx[k]].centre, axis) > split) {
      const uint32_t t = idx[write];
      idx[write] = idx[k];
      idx[k] = t;
      ++write;
    }
  }
  return write - first;
}

Aabb BvhBuildBounds(const BvhBuildItem* items, const uint32_t* idx, uint32_t first, uint32_t end) {
  Aabb box = Aabb_Empty();
  for (uint32_t k = first; k < end; ++k) Aabb_AddBox(&box, items[idx[k]].bounds);
  return box;
}

// x when it is the largest extent, else z when x > y, else y when y > z,
// else z.
int BvhBuildSplitAxis(const Aabb& b) {
  const float x = b.maxX - b.minX, y = b.maxY - b.minY, z = b.maxZ - b.minZ;
  if (x > y && x > z) return 0;
  if (x > y) return 2;
  if (y > z) return 1;
  return 2;
}

void BvhBuildSetNode(BvhNode* node, const Aabb& bounds) {
  node->bounds = bounds;
  node->firstChild = 0;
  node->object = nullptr;
  node->visibleUntil = 0;
}

// The slab test of the walks against [0, best], plain comparisons so that it
// stays inline (the walk runs it twice per inner node).
inline bool BvhRayTestBoxInline(const Aabb& box, const Vec3& origin, const Vec3& inverse, float best,
                                float* outEntry) {
  const float lo[3] = {box.minX, box.minY, box.minZ};
  const float hi[3] = {box.maxX, box.maxY, box.maxZ};
  float tNear = 0.0f, tFar = best;
  for (int a = 0; a < 3; ++a) {
    const float o = Vec3_Get(origin, a), inv = Vec3_Get(inverse, a);
    // An inverse of 0 marks a ray parallel to these two planes: it misses if its origin lies
    // outside them, and otherwise the axis sets no limit. Multiplying by 0 would give the false
    // interval [0, 0].
    if (inv == 0.0f) {
      if (o < lo[a] || o > hi[a]) return false;
      continue;
    }
    const float t1 = (lo[a] - o) * inv, t2 = (hi[a] - o) * inv;
    // A negative direction swaps the two plane distances, hence the ordering. Origin 0, inverse 2
    // and a slab from 4 to 6 give 8 and 12: with best 10 the interval is [8, 10], entry 8; with
    // best 7 tFar falls below tNear and the box is missed.
    const float tMax = t1 > t2 ? t1 : t2, tMin = t1 < t2 ? t1 : t2;
    if (tMax < tFar) tFar = tMax;
    if (tMin > tNear) tNear = tMin;
    if (tFar < tNear) return false;
  }
  *outEntry = tNear;
  return true;
}

}  // namespace

BvhStack::~BvhStack() {
  if (items_ != local_) Heap_Free(items_);
}

bool BvhStack::Push(const BvhStackEntry& entry) {
  if (count_ == capacity_) {
    // Doubled in 64 bits so that it cannot wrap. A failed growth returns before any member
    // changes, so the entries already held stay valid.
    const uint64_t grown = uint64_t(capacity_) * 2u;
    if (grown > 0xFFFFFFFFu) return false;
    auto* bigger = static_cast<BvhStackEntry*>(Heap_AllocArray(sizeof(BvhStackEntry), grown));
    if (!bigger) return false;
    std::memcpy(bigger, items_, sizeof(BvhStackEntry) * count_);
    if (items_ != local_) Heap_Free(items_);
    items_ = bigger;
    capacity_ = uint32_t(grown);
  }
  items_[count_++] = entry;
  return true;
}

void BvhTree_Free(BvhTree* tree) {
  Heap_Free(tree->nodes);
  tree->nodes = nullptr;
  tree->objectCount = 0;
  tree->nodeCount = 0;
  tree->deepestLevel = 0;
  tree->lastRefitFrame = 0;
  tree->refitCount = 0;
  tree->refitLimit = kBvhTreeRefitLimit;
}

bool BvhTree_Build(BvhTree* tree, BvhTreeSource* source) {
  BvhTree_Free(tree);
  uint32_t n = source->Count();
  if (n == 0) return true;
  if (n > 0x7FFFFFFFu) return false;
  // One temporary block: the item records, the objects as gathered and the
  // index array that the splits reorder.
  const uint64_t perItem = sizeof(BvhBuildItem) + sizeof(void*) + sizeof(uint32_t);
  auto* block = static_cast<uint8_t*>(Heap_AllocArray(perItem, n));
  if (!block) return false;
  auto* items = reinterpret_cast<BvhBuildItem*>(block);
  // The arrays lie in order of falling alignment, so each starts aligned within the block. The
  // offsets use the counted n and must be taken before Gather may lower it.
  auto** objects = reinterpret_cast<void**>(block + sizeof(BvhBuildItem) * uint64_t(n));
  auto* idx = reinterpret_cast<uint32_t*>(block + (sizeof(BvhBuildItem) + sizeof(void*)) * uint64_t(n));
  n = source->Gather(objects, n);
  if (n == 0) {
    Heap_Free(block);
    return true;
  }
  const uint32_t nodeCount = 2u * n - 1u;
  auto* nodes = static_cast<BvhNode*>(Heap_AllocArray(sizeof(BvhNode), nodeCount));
  if (!nodes) {
    Heap_Free(block);
    return false;
  }
  Aabb root = Aabb_Empty();
  for (uint32_t k = 0; k < n; ++k) {
    items[k].object = objects[k];
    items[k].bounds = Aabb_Empty();
    source->GetBounds(objects[k], &items[k].bounds);
    items[k].centre = Aabb_Centre(items[k].bounds);
    idx[k] = k;
    Aabb_AddBox(&root, items[k].bounds);
  }
  BvhBuildSetNode(&nodes[0], root);

  bool ok = true;
  uint32_t nextFree = 1;
  uint32_t deepest = 1;
  BvhStack stack;
  stack.Push(BvhStackEntry{0, 0, n});
  BvhStackEntry e{};
  while (ok && stack.Pop(&e)) {
    BvhNode* node = &nodes[e.node];
    const uint32_t size = e.end - e.first;
    if (size == 1) {
      node->object = items[idx[e.first]].object;
      continue;
    }
    const int axis = BvhBuildSplitAxis(node->bounds);
    const float split = Vec3_Get(Aabb_Centre(node->bounds), axis);
    uint32_t front = BvhBuildPartition(items, idx, e.first, e.end, axis, split);
    // Every centre at or below the split (identical centres, for one): the
    // first half goes to the front instead. A front holding everything
    // cannot happen for finite boxes; it is treated the same way.
    if (front == 0 || front == size) front = (size + 1) / 2;
    // Both parts now hold at least one item, so every range shrinks and the loop ends; three
    // identical centres give a front of 2 and a rest of 1.
    const uint32_t mid = e.first + front;
    const uint32_t child = nextFree;
    nextFree += 2;
    node->firstChild = child;
    BvhBuildSetNode(&nodes[child], BvhBuildBounds(items, idx, mid, e.end));
    BvhBuildSetNode(&nodes[child + 1], BvhBuildBounds(items, idx, e.first, mid));
    ok = stack.Push(BvhStackEntry{child, mid, e.end}) && stack.Push(BvhStackEntry{child + 1, e.first, mid});
    if (stack.Count() > deepest) deepest = stack.Count();
    // Checked after both pushes, and on pending entries rather than tree depth: a limit of 32
    // fails once 33 are pending.
    if (tree->stackLimit && stack.Count() > tree->stackLimit) ok = false;
  }
  Heap_Free(block);
  if (!ok) {
    Heap_Free(nodes);
    return false;
  }
  // The tree is written only now, so a failed build leaves it as BvhTree_Free did, without nodes
  // and with zero counts.
  tree->nodes = nodes;
  tree->objectCount = n;
  tree->nodeCount = nodeCount;
  tree->deepestLevel = deepest;
  return true;
}

void BvhTree_Refit(BvhTree* tree, BvhTreeSource* source) {
  // Children sit at higher indices than their parent, so counting down has both child boxes ready
  // before the parent joins them.
  for (uint32_t i = tree->nodeCount; i-- > 0;) {
    BvhNode* node = &tree->nodes[i];
    if (node->firstChild != 0) {
      node->bounds = tree->nodes[node->firstChild].bounds;
      Aabb_AddBox(&node->bounds, tree->nodes[node->firstChild + 1].bounds);
    } else if (node->object) {
      Aabb box = Aabb_Empty();
      source->GetBounds(node->object, &box);
      node->bounds = box;
    }
  }
}

void BvhTree_Refresh(BvhTree* tree, BvhTreeSource* source, uint32_t frame) {
  if (tree->dirty) {
    BvhTree_Free(tree);
    tree->dirty = false;
  }
  if (tree->nodes) {
    if (frame == tree->lastRefitFrame) return;
    // With a limit of 100 and a call each frame, a tree built in frame 10 is refitted in frames 11
    // to 110 and rebuilt in frame 111.
    if (tree->refitCount >= tree->refitLimit) {
      BvhTree_Build(tree, source);
      tree->refitCount = 0;
    } else {
      BvhTree_Refit(tree, source);
      ++tree->refitCount;
    }
    tree->lastRefitFrame = frame;
    return;
  }
  // With no items or after a failed build, nodes stays null, so the next call tries again, even
  // within the same frame.
  BvhTree_Build(tree, source);
  tree->refitCount = 0;
  tree->lastRefitFrame = frame;
}

// The item must not be null, because inner nodes hold a null object and would match. Boxes and
// counts stay as they are; the ray walk passes over the emptied leaf because it has neither item
// nor child.
bool BvhTree_UnhookItem(BvhTree* tree, const void* item) {
  for (uint32_t i = tree->nodeCount; i-- > 0;) {
    if (tree->nodes[i].object == item) {
      tree->nodes[i].object = nullptr;
      tree->nodes[i].firstChild = 0;
      return true;
    }
  }
  return false;
}

Vec3 BvhRay_InverseDirection(const Vec3& d) {
  return Vec3{std::fabs(d.x) >= 1e-6f ? 1.0f / d.x : 0.0f, std::fabs(d.y) >= 1e-6f ? 1.0f / d.y : 0.0f,
              std::fabs(d.z) >= 1e-6f ? 1.0f / d.z : 0.0f};
}

bool BvhRay_TestBox(const Aabb& box, const Vec3& origin, const Vec3& inverse, float best, float* outEntry) {
  return BvhRayTestBoxInline(box, origin, inverse, best, outEntry);
}

bool BvhTree_RayWalk(const BvhTree& tree, const RayQuery& query, RayHit* hit, BvhRayVisitor* visitor) {
  if (!tree.nodes || tree.nodeCount == 0) return false;
  const Vec3 inverse = BvhRay_InverseDirection(query.direction);
  float best = hit->distance;
  float entry = 0.0f;
  if (!BvhRayTestBoxInline(tree.nodes[0].bounds, query.origin, inverse, best, &entry)) return false;
  bool any = false;
  BvhStack stack;
  stack.Push(BvhStackEntry{0, 0, 0});
  BvhStackEntry e{};
  while (stack.Pop(&e)) {
    const BvhNode& node = tree.nodes[e.node];
    if (node.object) {
      if (query.ignoreGuid != 0 && visitor->GuidOf(node.object) == query.ignoreGuid) continue;
      if (!visitor->Accept(node.object)) continue;
      // Pending entries are not tested again when best drops, so this can be called for an item
      // whose box lies beyond it; Test itself must refuse hits that are not nearer.
      if (visitor->Test(node.object, query, hit)) {
        best = hit->distance;
        any = true;
      }
      continue;
    }
    if (node.firstChild == 0 || node.firstChild + 1 >= tree.nodeCount) continue;
    const uint32_t a = node.firstChild, b = node.firstChild + 1;
    float ta = 0.0f, tb = 0.0f;
    const bool hitA = BvhRayTestBoxInline(tree.nodes[a].bounds, query.origin, inverse, best, &ta);
    const bool hitB = BvhRayTestBoxInline(tree.nodes[b].bounds, query.origin, inverse, best, &tb);
    // The nearer child is pushed last so that it is popped first; on a tie
    // the second child goes first.
    if (hitA && hitB) {
      // With ta 3 and tb 5, a's subtree runs first; a hit there at 4 then rejects the boxes of b's
      // children, as none is entered before 5.
      if (ta < tb) {
        stack.Push(BvhStackEntry{b, 0, 0});
        stack.Push(BvhStackEntry{a, 0, 0});
      } else {
        stack.Push(BvhStackEntry{a, 0, 0});
        stack.Push(BvhStackEntry{b, 0, 0});
      }
    } else if (hitA) {
      stack.Push(BvhStackEntry{a, 0, 0});
    } else if (hitB) {
      stack.Push(BvhStackEntry{b, 0, 0});
    }
  }
  return any;
}
