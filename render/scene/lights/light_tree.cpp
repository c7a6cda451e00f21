/*
 * Keeps a box tree over the pool's accepted lights and answers frustum and point queries from it.
 * A source adapter feeds the light iterator's records and bounds to the generic tree code, for
 * builds and refits alike. The per-frame update locks the light set first, then chooses between
 * doing nothing, refitting and building anew. Both queries walk the nodes with a fixed local stack
 * and report leaves through a callback; on an empty tree they report nothing.
 */
#include "render/scene/lights/light_tree.h"

#include "physics/geometry/view.h"
#include "render/scene/lights/light_volume.h"

namespace {
// The tree's view of the pool: the accepted lights in iterator order and
// their bounds (computed when not valid).
class LightTreeSource : public BvhTreeSource {
 public:
  explicit LightTreeSource(bool recordCamera) : recordCamera_(recordCamera) {}
  // Only this counting pass may record the camera light; Gather passes false, so filling the array
  // never records it.
  uint32_t Count() override { return Walk(nullptr, 0xFFFFFFFFu, recordCamera_); }
  uint32_t Gather(void** items, uint32_t capacity) override { return Walk(items, capacity, false); }
  void GetBounds(void* item, Aabb* out) override {
    Light* l = static_cast<Light*>(item);
    if (!l->boundsValid) Light_ComputeBounds(l);
    *out = l->bounds;
  }

 private:
  // With null items it only counts, so both passes share one filter and one order.
  static uint32_t Walk(void** items, uint32_t capacity, bool recordCamera) {
    LightIterator it;
    uint32_t n = 0;
    for (LightIterator_First(&it, recordCamera); !LightIterator_AtEnd(&it) && n < capacity;
         LightIterator_Next(&it)) {
      if (items) items[n] = it.light;
      ++n;
    }
    return n;
  }
  bool recordCamera_;
};
}  // namespace

void LightTree_Clear(LightTree* tree) {
  BvhTree_Free(&tree->bvh);  // no payload release for lights; refit limit 100
  tree->bvh.stackLimit = kLightTreeStackLimit;
}

bool LightTree_Build(LightTree* tree, bool recordCamera) {
  LightTree_Clear(tree);
  LightTreeSource source(recordCamera);
  if (BvhTree_Build(&tree->bvh, &source)) return true;
  // A failed build ends as an empty tree, which the queries test for through nodeCount.
  LightTree_Clear(tree);
  return false;
}

void LightTree_Refit(LightTree* tree) {
  LightTreeSource source(false);
  BvhTree_Refit(&tree->bvh, &source);
}

void LightTree_Update() {
  if (LightSetLocked()) return;
  // Locked until the frame's scene is drawn (LightSystem_Unlock).
  LightSystem_Lock();
  LightTree* tree = Light_Tree();
  if (!tree) return;
  // Emptying the tree makes both nodeCount tests below fail, which forces a build and drops
  // pointers to released lights.
  if (LightSetChanged()) {
    LightTree_Clear(tree);
    LightSet_ClearChanged();
  }
  BvhTree& b = tree->bvh;
  const uint32_t frame = LightSystem_Frame();
  tree->lastUpdate = kLightTreeUpdateNone;
  if (b.nodeCount > 0 && b.lastRefitFrame == frame) return;
  // With a limit of 100, a build is followed by 100 refits and the next update builds again.
  if (b.nodeCount > 0 && b.refitCount < b.refitLimit) {
    LightTree_Refit(tree);
    ++b.refitCount;
    tree->lastUpdate = kLightTreeUpdateRefitted;
  } else {
    LightTree_Build(tree, true);
    b.refitCount = 0;
    tree->lastUpdate = kLightTreeUpdateBuilt;
  }
  b.lastRefitFrame = frame;
}

void LightTree_QueryFrustum(const LightTree* tree, LightTreeFrustumFn fn, void* context) {
  const BvhTree& b = tree->bvh;
  if (b.nodeCount == 0) return;
  BvhStackEntry stack[32];
  uint32_t count = 0;
  stack[count++] = BvhStackEntry{0, kViewAllPlanes, 0};
  while (count > 0) {
    const BvhStackEntry e = stack[--count];
    const BvhNode& n = b.nodes[e.node];
    uint32_t mask = e.first;
    // The mask holds the planes the parent's box straddled. Zero means the box is wholly inside,
    // so the whole subtree is reported without further tests.
    if (mask != 0) {
      uint32_t straddled = 0;
      if (!BvhNode_TestFrustum(n.bounds, &straddled, mask)) continue;
      mask = straddled;
    }
    // Node 0 is the root and nobody's child, so 0 can mark a leaf.
    if (n.firstChild == 0) {
      if (n.object) fn(context, static_cast<Light*>(n.object), mask);
      continue;
    }
    if (count + 2 > 32 || n.firstChild + 1 >= b.nodeCount) continue;
    stack[count++] = BvhStackEntry{n.firstChild, mask, 0};
    stack[count++] = BvhStackEntry{n.firstChild + 1, mask, 0};
  }
}

void LightTree_VisitPoint(const LightTree* tree, const Vec3& point, LightTreePointFn fn, void* context) {
  const BvhTree& b = tree->bvh;
  // The loop tests children before pushing them, so the root needs its own test here.
  if (b.nodeCount == 0 || !Aabb_ContainsPoint(b.nodes[0].bounds, point)) return;
  uint32_t stack[32];
  uint32_t count = 0;
  stack[count++] = 0;
  while (count > 0) {
    const BvhNode& n = b.nodes[stack[--count]];
    if (n.firstChild == 0) {
      if (n.object) fn(context, static_cast<Light*>(n.object));
      continue;
    }
    for (uint32_t c = n.firstChild; c <= n.firstChild + 1 && c < b.nodeCount; ++c)
      if (Aabb_ContainsPoint(b.nodes[c].bounds, point) && count < 32) stack[count++] = c;
  }
}
