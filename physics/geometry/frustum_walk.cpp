/*
 * Collects the leaf slots in view by walking the tree depth first with a fixed local stack. Each
 * entry carries the planes its children must still be tested against, and a zero mask skips the
 * frustum test for them. Inner slots may also be dropped by occlusion, while leaf slots get the
 * frustum test alone.
 */
#include "physics/geometry/frustum_walk.h"

#include "foundation/spatial/bvh4.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "physics/geometry/view.h"

namespace {
struct FrustumWalkEntry {
  uint32_t node;
  uint32_t mask;
};
}  // namespace

uint32_t Bvh4_CollectVisible(Bvh4* tree, uint32_t* out, uint32_t capacity) {
  if (!tree || !tree->nodes || tree->nodeCount == 0) return 0;
  const uint32_t frame = FrameClock_Get().frameCounter;
  FrustumWalkEntry stack[kBvh4QueryStack];
  uint32_t top = 0, written = 0;
  stack[top++] = {0, kViewAllPlanes};
  while (top > 0) {
    const FrustumWalkEntry e = stack[--top];
    Bvh4Node* node = &tree->nodes[e.node];
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t word = node->child[k];
      const bool leaf = Bvh4_ChildKind(word) != 0;
      const uint32_t child = Bvh4_ChildIndex(word);
      // An empty slot, or an index that does not point forward into the tree
      // (so a walk always ends).
      if (!leaf && (child <= e.node || child >= tree->nodeCount)) continue;
      const Aabb box = Bvh4Node_GetBox(node, k);
      uint32_t mask = 0;
      if (e.mask != 0 && !BvhNode_TestFrustum(box, &mask, e.mask)) continue;
      if (leaf) {
        // Slot 2 of node 5 is written as 22. Once the list is full the walk goes on, but further
        // leaves are dropped.
        if (written < capacity) out[written++] = e.node * 4 + k;
        continue;
      }
      // With frame 100 and a draw of 7 the stamp becomes 117, so the next occlusion test comes at
      // frame 118. A hidden slot keeps its old stamp and is tested again on the next walk that
      // reaches it.
      if (node->stamp[k] < frame) {
        if (Visibility_IsOcclusionActive() && !Visibility_IsBoxVisible(box, 0)) continue;
        const uint32_t r = Random_Next();
        node->stamp[k] = frame + 10 + ((r / 2) % 11);
      }
      if (top < kBvh4QueryStack) stack[top++] = {child, mask};
    }
  }
  return written;
}
