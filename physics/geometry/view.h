// The current view as the visibility walks see it: the five frustum planes
// of the camera (near, left, right, top, bottom) and the occlusion test of
// the scene renderer.
//
// Each plane keeps its normal, the absolute values of the normal's
// components and a distance, so that a box with centre c and half extents e
// lies wholly outside when distance - normal . c + |normal| . e < 0.
//
//   View_SetPlanes(planes);                       // the camera, once a frame
//   uint32_t straddled = 0;
//   if (BvhNode_TestFrustum(box, &straddled, 31)) { ... }
//   if (Visibility_IsBoxVisible(box, 0)) { ... }  // occlusion (all visible
//                                                 // without a renderer)
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

constexpr int kViewPlaneCount = 5;
constexpr uint32_t kViewAllPlanes = 31;

struct ViewPlane {
  Vec3 normal;
  Vec3 absNormal;
  float distance;
};

// A plane from its normal and distance (absNormal filled in).
ViewPlane ViewPlane_Make(Vec3 normal, float distance);

// Sets the five planes of the current view. Until the first call every
// plane accepts everything (zero normal, distance 0).
void View_SetPlanes(const ViewPlane planes[kViewPlaneCount]);
const ViewPlane& View_GetPlane(int index);

// Tests a box against the planes whose bits are set in planeMask (bits 0
// to 4, in plane order). False when the box lies wholly outside one of them;
// otherwise true with *outStraddle holding the masked planes the box
// straddles (0 once it lies wholly inside all of them).
bool BvhNode_TestFrustum(const Aabb& bounds, uint32_t* outStraddle, uint32_t planeMask);

// The scene renderer's occlusion test behind the visibility walks.
class OcclusionService {
 public:
  virtual ~OcclusionService() = default;
  // True while the occlusion buffer of this frame exists and culling is not
  // switched off.
  virtual bool IsActive() { return false; }
  // True when the box may be visible.
  virtual bool IsBoxVisible(const Aabb& /*box*/, uint32_t /*flags*/) { return true; }
};

// Installs the occlusion test (null: everything counts as visible).
void OcclusionService_Install(OcclusionService* service);
bool Visibility_IsOcclusionActive();
// The occlusion test of a box: true when no occlusion is active.
bool Visibility_IsBoxVisible(const Aabb& box, uint32_t flags);

// ---- the instanced scenery's gather: the leaf slots of a four-wide tree
// whose boxes are in the view.
struct Bvh4;
// Walks the tree from node 0 against the five planes (a child wholly inside
// a plane no longer tests it) and writes the visible leaf slots, named node
// x 4 + child, in walk order; stops at `capacity`. Returns the count.
uint32_t Bvh4_GatherVisibleSlots(const Bvh4* tree, uint32_t* outSlots, uint32_t capacity);
