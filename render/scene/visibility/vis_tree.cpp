/*
 * Builds a binary box tree over a pool's entries and walks it to find the leaves in view.
 * VisTree_FramePass settles the nodes for the frame by building or refitting them, and
 * VisTree_Cull then reads them. Both the refit and the culling depend on the layout the build
 * leaves: children sit in pairs at higher indexes than their parent. Culling also writes to the
 * nodes, as each remembers when its next occlusion test is due, and a rebuild forgets that.
 */
#include "render/scene/visibility/vis_tree.h"

#include <cmath>

#include "foundation/containers/id_pool.h"
#include "foundation/time/random.h"
#include "physics/geometry/view.h"

namespace {

Vec3 Centre(const Aabb& b) { return Aabb_Centre(b); }

float Axis(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float AxisMid(const Aabb& b, int axis) {
  return axis == 0 ? (b.minX + b.maxX) * 0.5f : axis == 1 ? (b.minY + b.maxY) * 0.5f : (b.minZ + b.maxZ) * 0.5f;
}

// The range [first, end) counts places in index, not in items: the build reorders index alone and
// the items stay where they are.
Aabb BoxOfRange(const std::vector<BvhBuildItem>& items, const std::vector<uint32_t>& index, uint32_t first,
                uint32_t end) {
  Aabb box = Aabb_Empty();
  for (uint32_t i = first; i < end; ++i) Aabb_AddBox(&box, items[index[i]].box);
  return box;
}

struct CollectContext {
  std::vector<BvhBuildItem>* items;
  VisTreeBoxFn boxOf;
};

bool BoxIsFinite(const Aabb& b) {
  return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.minZ) && std::isfinite(b.maxX) &&
         std::isfinite(b.maxY) && std::isfinite(b.maxZ);
}

// An entry whose position or size is not a finite number stays out of the
// tree (and is not drawn) rather than spreading NaN through every box above
// it, which would leave the whole tree culled or unculled.
void Collect(void* element, int32_t, void* context) {
  auto* c = static_cast<CollectContext*>(context);
  BvhBuildItem item;
  item.box = c->boxOf(element);
  if (!BoxIsFinite(item.box)) return;
  item.centroid = Centre(item.box);
  item.object = element;
  c->items->push_back(item);
}

}  // namespace

// Ties fall to the later axis: a 4 x 4 x 1 box gives 1, a cube gives 2.
int VisTree_SplitAxis(const Aabb& b) {
  const float ex = b.maxX - b.minX, ey = b.maxY - b.minY, ez = b.maxZ - b.minZ;
  if (ex > ey && ex > ez) return 0;
  return ey > ez ? 1 : 2;
}

void VisTree_Release(VisTree* tree) {
  std::vector<VisTreeNode>().swap(tree->nodes);
  tree->objectCount = 0;
  tree->lastFrame = 0;
  tree->refitsSinceRebuild = 0;
  tree->refitLimit = kVisTreeRefitLimit;
  tree->rebuild = false;
}

bool VisTree_Build(VisTree* tree, IdPool* pool, VisTreeBoxFn boxOf) {
  const bool rebuild = tree->rebuild;
  // Release also clears the rebuild flag, hence the saved copy: a request still pending outlives
  // the build.
  VisTree_Release(tree);
  tree->rebuild = rebuild;
  if (!pool) return true;
  std::vector<BvhBuildItem> items;
  CollectContext context{&items, boxOf};
  IdPool_Walk(pool, &Collect, &context);
  const uint32_t n = uint32_t(items.size());
  if (n == 0) return true;

  // n leaves need n - 1 inner nodes, so 5 entries take 9. The array never grows during the build,
  // which keeps the node reference below valid while its children are written.
  std::vector<VisTreeNode> nodes(2 * uint64_t(n) - 1, VisTreeNode{Aabb_Empty(), 0, nullptr, 0});
  std::vector<uint32_t> index(n);
  for (uint32_t i = 0; i < n; ++i) {
    index[i] = i;
    Aabb_AddBox(&nodes[0].box, items[i].box);
  }
  struct Range {
    uint32_t node, first, end;
  };
  // The spare slot lets a push go one past the limit and be caught when popped. A pop at 30 may
  // fill slots 30 and 31; popping 31 then gives up.
  Range stack[kVisTreeBuildStack + 1];
  uint32_t top = 0, nextFree = 1;
  stack[top++] = {0, 0, n};
  while (top > 0) {
    const uint32_t at = --top;
    if (at >= kVisTreeBuildStack) {
      VisTree_Release(tree);  // too deep: nothing of this kind is drawn this frame
      tree->rebuild = rebuild;
      return false;
    }
    const Range r = stack[at];
    VisTreeNode& node = nodes[r.node];
    if (r.end - r.first <= 1) {
      node.firstChild = 0;
      node.object = items[index[r.first]].object;
      node.nextCheckFrame = 0;
      continue;
    }
    const int axis = VisTree_SplitAxis(node.box);
    // The middle is that of the box, not of the centroids, so one large entry can leave all
    // centroids on one side.
    const float split = AxisMid(node.box, axis);
    // Centroids beyond the split go to the front group [first, mid).
    uint32_t mid = r.first;
    // Centroids 1, 5, 2, 7 with the split at 4 end as 5, 7, 2, 1 and mid two past the start.
    for (uint32_t i = r.first; i < r.end; ++i) {
      if (Axis(items[index[i]].centroid, axis) > split) {
        const uint32_t t = index[i];
        index[i] = index[mid];
        index[mid] = t;
        ++mid;
      }
    }
    // Every centroid on one side (identical centroids, or values that do not
    // compare): split at the median instead.
    if (mid == r.first || mid == r.end) mid = (r.first + r.end + 1) / 2;
    const uint32_t left = nextFree;
    nextFree += 2;
    node.firstChild = left;
    node.object = nullptr;
    node.nextCheckFrame = 0;
    nodes[left].box = BoxOfRange(items, index, mid, r.end);      // back group
    nodes[left + 1].box = BoxOfRange(items, index, r.first, mid);  // front group
    // Both child boxes are set before their ranges are popped, because the next split is chosen
    // from the node's box.
    stack[top++] = {left, mid, r.end};
    stack[top++] = {left + 1, r.first, mid};
  }
  tree->nodes = static_cast<std::vector<VisTreeNode>&&>(nodes);
  tree->objectCount = n;
  return true;
}

// Going backward, both children are up to date before their parent reads them. Leaves keep the
// entry pointers taken at the build, and new entries join only at the next one.
void VisTree_Refit(VisTree* tree, VisTreeBoxFn boxOf) {
  for (uint32_t i = uint32_t(tree->nodes.size()); i-- > 0;) {
    VisTreeNode& node = tree->nodes[i];
    if (node.object) {
      node.box = boxOf(node.object);
      if (!BoxIsFinite(node.box)) node.box = Aabb_Empty();  // seen by no frustum, poisons no parent
    } else if (node.firstChild != 0) {
      node.box = tree->nodes[node.firstChild].box;
      Aabb_AddBox(&node.box, tree->nodes[node.firstChild + 1].box);
    }
  }
}

void VisTree_Cull(VisTree* tree, uint32_t frame, VisTreeLeafFn leaf, void* context) {
  if (tree->nodes.empty()) return;
  struct Pending {
    uint32_t node, mask;
  };
  Pending stack[kVisTreeCullStack];
  uint32_t top = 0;
  stack[top++] = {0, kViewAllPlanes};
  const uint32_t count = uint32_t(tree->nodes.size());
  while (top > 0) {
    Pending p = stack[--top];
    VisTreeNode& node = tree->nodes[p.node];
    // The mask holds the planes still in question. Planes the box does not straddle need no test
    // for its children, which lie inside it; at 0 the whole subtree skips the frustum.
    if (p.mask != 0) {
      uint32_t straddle = 0;
      if (!BvhNode_TestFrustum(node.box, &straddle, p.mask)) continue;
      p.mask = straddle;
    }
    if (node.nextCheckFrame < frame) {
      // Visibility_IsOcclusionActive is false without a buffer and while
      // "Visibility.RenderEverything" is on: then every node counts as seen.
      if (Visibility_IsOcclusionActive() && !Visibility_IsBoxVisible(node.box, node.object ? 1u : 0u)) continue;
      // Seen in frame 100, a node gets 110 to 120 and is tested again from 111 to 121. The random
      // part spreads the tests over frames.
      node.nextCheckFrame = frame + 10 + ((Random_Next() >> 1) % 11);
    }
    if (node.object) {
      leaf(node.object, context);
      continue;
    }
    const uint32_t left = node.firstChild;
    // Nodes are visited in the build's order, so a tree that was built fits: its deepest pop is at
    // 30, and 30 + 2 is 32.
    if (left == 0 || left + 1 >= count || top + 2 > kVisTreeCullStack) continue;
    stack[top++] = {left, p.mask};
    stack[top++] = {left + 1, p.mask};
  }
}

void VisTree_FramePass(VisTree* tree, IdPool* pool, VisTreeBoxFn boxOf, uint32_t frame) {
  if (tree->rebuild) {
    VisTree_Release(tree);
    tree->rebuild = false;
  }
  if (tree->nodes.empty()) {
    VisTree_Build(tree, pool, boxOf);
    tree->refitsSinceRebuild = 0;
    tree->lastFrame = frame;
    return;
  }
  // A second call in the same frame neither moves the boxes nor uses up a refit.
  if (frame == tree->lastFrame) return;
  if (tree->refitsSinceRebuild < tree->refitLimit) {
    VisTree_Refit(tree, boxOf);
    ++tree->refitsSinceRebuild;
  } else {
    VisTree_Build(tree, pool, boxOf);
    tree->refitsSinceRebuild = 0;
  }
  tree->lastFrame = frame;
}
