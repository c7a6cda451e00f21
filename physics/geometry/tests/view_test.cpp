#include "physics/geometry/view.h"

#include <gtest/gtest.h>

// A view looking down +z from the origin: near plane z >= 1 and four side
// planes of a 90-degree frustum. Planes keep the inside where
// distance - n . p >= 0.
static void ViewTest_SetFrustum() {
  const float k = 0.70710678f;
  ViewPlane planes[kViewPlaneCount] = {
      ViewPlane_Make(Vec3{0, 0, -1}, -1.0f),  // near: z >= 1
      ViewPlane_Make(Vec3{-k, 0, -k}, 0.0f),  // left: x >= -z
      ViewPlane_Make(Vec3{k, 0, -k}, 0.0f),   // right: x <= z
      ViewPlane_Make(Vec3{0, k, -k}, 0.0f),   // top: y <= z
      ViewPlane_Make(Vec3{0, -k, -k}, 0.0f),  // bottom: y >= -z
  };
  View_SetPlanes(planes);
}

class ViewTestOcclusion : public OcclusionService {
 public:
  bool active = true;
  bool IsActive() override { return active; }
  bool IsBoxVisible(const Aabb& box, uint32_t) override { return box.minX > 0; }
};

TEST(View, FrustumTestRejectsInsideStraddles) {
  ViewTest_SetFrustum();
  struct Case {
    Aabb box;
    uint32_t mask;
    bool visible;
    uint32_t straddle;
  } cases[] = {
      {Aabb{-1, 1, -1, 1, 9, 11}, kViewAllPlanes, true, 0},      // wholly inside
      {Aabb{-1, 1, -1, 1, -5, -3}, kViewAllPlanes, false, 0},    // behind the near plane
      {Aabb{-0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 1.5f}, kViewAllPlanes, true, 1},  // across the near plane
      {Aabb{8, 12, -1, 1, 9, 11}, kViewAllPlanes, true, 4},      // across the right plane
      {Aabb{30, 40, -1, 1, 9, 11}, kViewAllPlanes, false, 0},    // right of the frustum
      {Aabb{30, 40, -1, 1, 9, 11}, 1u | 2u | 8u | 16u, true, 0}, // right plane not tested
      {Aabb{-1, 1, -1, 1, -5, -3}, 0, true, 0},                  // empty mask: inside
  };
  for (const Case& c : cases) {
    uint32_t straddle = 99;
    EXPECT_EQ(BvhNode_TestFrustum(c.box, &straddle, c.mask), c.visible);
    if (c.visible) {
      EXPECT_EQ(straddle, c.straddle);
    }
  }
}

TEST(View, OcclusionOnlyWhileActive) {
  const Aabb left{-2, -1, 0, 1, 0, 1};
  EXPECT_TRUE(Visibility_IsBoxVisible(left, 0));  // no renderer: all visible
  ViewTestOcclusion occlusion;
  OcclusionService_Install(&occlusion);
  EXPECT_FALSE(Visibility_IsBoxVisible(left, 0));
  occlusion.active = false;
  EXPECT_TRUE(Visibility_IsBoxVisible(left, 0));
  OcclusionService_Install(nullptr);
}
