// The bounding-volume tree over a pool of small scene entries (coronas,
// light shafts): a flat node array built top-down without recursion,
// refitted in one backward pass as entries move, and culled each frame
// with the camera's frustum planes and the occlusion buffer.
//
//   VisTree tree;                         // refit limit 100, empty
//   VisTree_FramePass(&tree, pool, &BoxOf, frame);   // rebuild or refit
//   VisTree_Cull(&tree, frame, &OnLeaf, context);    // visible leaves
//
// A node found visible by the occlusion test is not tested again for 10 to
// 20 frames; one found hidden is tested again next frame.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

struct IdPool;

constexpr uint32_t kVisTreeRefitLimit = 100;
// Deepest explicit stack of the build; a deeper tree is given up.
constexpr uint32_t kVisTreeBuildStack = 31;
constexpr uint32_t kVisTreeCullStack = 32;

struct VisTreeNode {
  Aabb box;
  uint32_t firstChild;  // 0 for a leaf; the second child is firstChild + 1
  void* object;         // the entry of a leaf, null for an inner node
  uint32_t nextCheckFrame;
};

struct BvhBuildItem {
  Aabb box;
  Vec3 centroid;
  void* object;
};

struct VisTree {
  std::vector<VisTreeNode> nodes;  // 2n - 1 for n objects; node 0 the root
  uint32_t objectCount = 0;
  uint32_t lastFrame = 0;
  uint32_t refitsSinceRebuild = 0;
  uint32_t refitLimit = kVisTreeRefitLimit;
  bool rebuild = false;
};

// The current box of an entry of the tree's pool.
using VisTreeBoxFn = Aabb (*)(const void* entry);
// What a visible leaf does with its entry.
using VisTreeLeafFn = void (*)(void* entry, void* context);

// Frees the nodes and zeroes the state; the refit limit becomes 100 (the
// rebuild flag is cleared too).
void VisTree_Release(VisTree* tree);
// Builds over every live entry of the pool (blocks newest first, ids from
// the most recently allocated down). False, and the tree empty, when the
// build would need more than 31 stack levels (tried again next frame).
bool VisTree_Build(VisTree* tree, IdPool* pool, VisTreeBoxFn boxOf);
// Leaves take their entries' current boxes, inner nodes the union of their
// children, in one pass from the last node down.
void VisTree_Refit(VisTree* tree, VisTreeBoxFn boxOf);
// Walks the tree against the current view (physics/geometry/view.h) and the
// occlusion test, handing each visible leaf's entry to `leaf`.
void VisTree_Cull(VisTree* tree, uint32_t frame, VisTreeLeafFn leaf, void* context);
// Steps 2 and 3 of a per-frame pass: release on the rebuild flag, build
// when there is no tree, else refit once per frame up to the refit limit and
// rebuild after it.
void VisTree_FramePass(VisTree* tree, IdPool* pool, VisTreeBoxFn boxOf, uint32_t frame);
// The split axis of a box: 0 when x exceeds both others, else 1 when y
// exceeds z, else 2.
int VisTree_SplitAxis(const Aabb& box);
