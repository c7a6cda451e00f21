/*
 * Answers which boxes the current view can see, from two pieces of global state: the five planes
 * and an optional occlusion service. BvhNode_TestFrustum is the shared step, and
 * Bvh4_GatherVisibleSlots feeds the straddle mask it returns back in as the plane mask for the
 * next level down. The gather uses the planes alone; occlusion is a separate question asked
 * through Visibility_IsBoxVisible.
 */
#include "physics/geometry/view.h"

#include <cmath>

namespace {
ViewPlane g_viewPlanes[kViewPlaneCount] = {};
OcclusionService* g_viewOcclusion = nullptr;
}  // namespace

ViewPlane ViewPlane_Make(Vec3 normal, float distance) {
  ViewPlane p;
  p.normal = normal;
  p.absNormal = Vec3{std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
  p.distance = distance;
  return p;
}

void View_SetPlanes(const ViewPlane planes[kViewPlaneCount]) {
  for (int i = 0; i < kViewPlaneCount; ++i) g_viewPlanes[i] = planes[i];
}

const ViewPlane& View_GetPlane(int index) {
  // An index out of range yields plane 0, so the reference is valid for every argument.
  if (index < 0 || index >= kViewPlaneCount) index = 0;
  return g_viewPlanes[index];
}

bool BvhNode_TestFrustum(const Aabb& b, uint32_t* outStraddle, uint32_t planeMask) {
  const Vec3 c{(b.minX + b.maxX) * 0.5f, (b.minY + b.maxY) * 0.5f, (b.minZ + b.maxZ) * 0.5f};
  const Vec3 e{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  uint32_t straddle = 0;
  for (int i = 0; i < kViewPlaneCount; ++i) {
    const uint32_t bit = 1u << i;
    if ((planeMask & bit) == 0) continue;
    const ViewPlane& p = g_viewPlanes[i];
    const float s = p.distance - (p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z);
    // s is the centre's signed distance on the inside, r the box's reach along the normal. For x 8
    // to 12, z 9 to 11 and the plane x <= z, s is 0 and r about 2.12, so the box straddles.
    const float r = p.absNormal.x * e.x + p.absNormal.y * e.y + p.absNormal.z * e.z;
    if (s + r < 0.0f) {
      if (outStraddle) *outStraddle = 0;
      return false;
    }
    if (s - r < 0.0f) straddle |= bit;
  }
  if (outStraddle) *outStraddle = straddle;
  return true;
}

// Only the pointer is kept: the service must outlive its use here, or null must be installed
// first.
void OcclusionService_Install(OcclusionService* service) { g_viewOcclusion = service; }

bool Visibility_IsOcclusionActive() { return g_viewOcclusion && g_viewOcclusion->IsActive(); }

bool Visibility_IsBoxVisible(const Aabb& box, uint32_t flags) {
  if (!Visibility_IsOcclusionActive()) return true;
  return g_viewOcclusion->IsBoxVisible(box, flags);
}

// ---- the instanced scenery's gather.

#include "foundation/spatial/bvh4.h"

uint32_t Bvh4_GatherVisibleSlots(const Bvh4* tree, uint32_t* outSlots, uint32_t capacity) {
  if (!tree || tree->nodeCount == 0) return 0;
  struct Pending {
    uint32_t node, planes;
  };
  Pending stack[kBvh4QueryStack];
  uint32_t top = 0, count = 0;
  stack[top++] = {0, kViewAllPlanes};
  while (top > 0) {
    const Pending p = stack[--top];
    const Bvh4Node* node = &tree->nodes[p.node];
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t word = node->child[k];
      const bool leaf = Bvh4_ChildKind(word) != 0;
      if (!leaf && word < 256) continue;
      uint32_t straddle = 0;
      // A mask of 0 means an ancestor was wholly inside every plane, so the box is not even
      // fetched and the whole subtree passes. A parent straddling only plane 2 hands down mask 4.
      if (p.planes && !BvhNode_TestFrustum(Bvh4Node_GetBox(node, k), &straddle, p.planes)) continue;
      if (leaf) {
        // Child 2 of node 3 is written as slot 14.
        if (count < capacity) outSlots[count++] = p.node * 4 + k;
      } else if (Bvh4_ChildIndex(word) < tree->nodeCount && top < kBvh4QueryStack) {
        stack[top++] = {Bvh4_ChildIndex(word), straddle};
      }
    }
  }
  return count;
}
