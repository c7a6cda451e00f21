#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "physics/geometry/view.h"
#include "render/scene/lights/light_tree.h"
#include "render/scene/lights/light_volume.h"

namespace {
constexpr float kPi = 3.14159265f;

class LightVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LightSystem_Init();
    LightView_Set(nullptr);
  }
  void TearDown() override {
    LightView_Set(nullptr);
    LightSystem_Shutdown();
  }
};

TEST_F(LightVolumeTest, SpotConeTermsAndBoxes) {
  Light* l = Light_Create();
  EXPECT_FLOAT_EQ(Light_SetSpotCone(l, 0.0f, 0.0f), 100.0f);
  EXPECT_FLOAT_EQ(l->spotCosOuter, -std::cos(0.005f));

  l->flags |= kLightBitSpot;
  l->radius = 10.0f;
  l->position = Vec3{1, 2, 3};
  Light_SetSpotCone(l, 0.5f, kPi);  // e = 0: the forward half sphere
  Light_ComputeBounds(l);
  EXPECT_NEAR(l->bounds.minZ, 3.0f, 1e-4f);
  EXPECT_NEAR(l->bounds.maxZ, 13.0f, 1e-4f);
  EXPECT_NEAR(l->bounds.minX, -9.0f, 1e-4f);
  EXPECT_NEAR(l->bounds.maxY, 12.0f, 1e-4f);
  EXPECT_EQ(l->boundsValid, 1);

  Light_SetSpotCone(l, 0.5f, 1.5f * kPi);  // e < 0: z from e * r
  EXPECT_EQ(l->boundsValid, 0);
  Light_ComputeBounds(l);
  EXPECT_NEAR(l->bounds.minZ, 3.0f + std::cos(0.75f * kPi) * 10.0f, 1e-4f);
  EXPECT_NEAR(l->bounds.maxX, 11.0f, 1e-4f);
}

TEST_F(LightVolumeTest, ProjectorFrustum) {
  Light* l = Light_Create();
  l->flags |= kLightBitProjector | kLightBitOrthographic;
  l->nearDistance = 0.0f;
  l->radius = 10.0f;
  l->orthoHalfSize = 2.0f;
  l->aspect = 1.5f;
  Light_UpdateProjectorFrustum(l);
  EXPECT_FLOAT_EQ(l->nearDistance, 0.1f);
  // Orthographic: the near and far rectangles are the same size.
  EXPECT_FLOAT_EQ(l->frustumCorners[0].x, -3.0f);
  EXPECT_FLOAT_EQ(l->frustumCorners[4].x, -3.0f);
  EXPECT_FLOAT_EQ(l->frustumCorners[6].y, 2.0f);
  // The planes point outwards: the centre is inside all of them.
  const Vec3 centre{0, 0, 5};
  for (int p = 0; p < 6; ++p)
    EXPECT_LT(Vec3_Dot(l->frustumPlaneNormals[p], centre) + l->frustumPlaneDistances[p], 0.0f) << p;
  float r, g, b;
  EXPECT_TRUE(Light_IntensityAtPoint(l, centre, &r, &g, &b));
  EXPECT_NEAR(r, 1.0f - (5.0f - 0.1f) / 9.9f, 1e-5f);
  EXPECT_FALSE(Light_IntensityAtPoint(l, Vec3{0, 2.5f, 5}, &r, &g, &b));
  Light_ComputeBounds(l);
  EXPECT_NEAR(l->bounds.minZ, 0.1f, 1e-6f);
  EXPECT_NEAR(l->bounds.maxZ, 10.0f, 1e-6f);

  // Perspective: the far rectangle grows with the distance.
  l->flags &= ~kLightBitOrthographic;
  l->fieldOfView = kPi / 2;
  Light_UpdateProjectorFrustum(l);
  EXPECT_NEAR(l->frustumCorners[7].y, 10.0f, 1e-4f);
  EXPECT_NEAR(l->frustumCorners[3].y, 0.1f, 1e-6f);
}

TEST_F(LightVolumeTest, PointAndSpotIntensity) {
  Light* l = Light_Create();
  l->flags |= kLightBitSpot;
  l->radius = 4.0f;
  l->colour[0] = 2.0f;
  Light_SetSpotCone(l, 0.2f, 0.4f);
  float r, g, b;
  // At the apex: the full distance term, no cone term.
  ASSERT_TRUE(Light_IntensityAtPoint(l, Vec3{0, 0, 0}, &r, &g, &b));
  EXPECT_FLOAT_EQ(r, 2.0f);
  ASSERT_TRUE(Light_IntensityAtPoint(l, Vec3{0, 0, 2}, &r, &g, &b));
  EXPECT_FLOAT_EQ(r, 1.0f);  // on the axis the cone term is 1
  ASSERT_TRUE(Light_IntensityAtPoint(l, Vec3{2, 0, 0}, &r, &g, &b));
  EXPECT_EQ(r, 0.0f);  // beside the cone
  EXPECT_FALSE(Light_IntensityAtPoint(l, Vec3{0, 0, 4.01f}, &r, &g, &b));
  l->flags &= ~kLightBitEnabled;
  EXPECT_FALSE(Light_IntensityAtPoint(l, Vec3{0, 0, 1}, &r, &g, &b));
}

TEST_F(LightVolumeTest, ClipBox) {
  Light* l = Light_Create();
  l->clipBox = Aabb{-1, 1, -2, 2, -3, 3};
  Quat_FromAxisAngle(&l->clipBoxRotation, Vec3{0, 0, 1}, kPi / 2);
  EXPECT_FALSE(Light_ClipBoxContainsPoint(l, Vec3{0, 0, 0}, 0.0f));  // no ClipBox flag
  l->flags |= kLightBitClipBox;
  EXPECT_TRUE(Light_ClipBoxContainsPoint(l, Vec3{1.9f, 0, 0}, 0.0f));  // turned: x spans 2
  EXPECT_FALSE(Light_ClipBoxContainsPoint(l, Vec3{0, 1.5f, 0}, 0.0f));
  EXPECT_TRUE(Light_ClipBoxContainsPoint(l, Vec3{0, 1.5f, 0}, 0.5f));  // the margin
  Vec3 corners[8];
  Light_GetClipBoxCorners(l, corners);
  EXPECT_NEAR(corners[0].x, 2.0f, 1e-5f);  // (-1, -2) turned a quarter
  EXPECT_NEAR(corners[0].y, -1.0f, 1e-5f);
  EXPECT_NEAR(corners[6].z, 3.0f, 1e-5f);
  l->radius = 50.0f;
  Light_ComputeBounds(l);
  EXPECT_NEAR(l->bounds.maxX, 2.0f, 1e-5f);
  EXPECT_NEAR(l->bounds.minY, -1.0f, 1e-5f);
}

TEST_F(LightVolumeTest, SphereInFrustumAndLod) {
  LightView v;
  v.hfov = v.vfov = kPi / 2;
  LightView_Set(&v);
  struct Case {
    Vec3 c;
    float radius;
    bool in;
  } cases[] = {
      {{0, 0, 10}, 1, true},      {{0, 0, -0.5f}, 1, true},  // behind, depth + radius >= 0
      {{0, 0, -2}, 1, false},     {{20, 0, 10}, 1, false},   {{0, 20, 10}, 1, false},
      {{0, 0, 100000}, 1, true},  // no far plane
  };
  for (const Case& c : cases) EXPECT_EQ(LightView_SphereInFrustum(c.c, c.radius), c.in) << c.c.x << c.c.y << c.c.z;

  Light* l = Light_Create();
  l->radius = 2.0f;
  l->position = Vec3{0, 0, 1};
  EXPECT_EQ(Light_SelectSphereLod(l), 0u);
  l->position = Vec3{0, 0, 8};
  EXPECT_EQ(Light_SelectSphereLod(l), 2u);  // s = 0.25
  l->radius = 0.0f;
  EXPECT_EQ(Light_SelectSphereLod(l), 3u);
}

TEST_F(LightVolumeTest, VolumeContainsPoint) {
  Light* l = Light_Create();
  l->radius = 10.0f;
  EXPECT_TRUE(Light_VolumeContainsPoint(l, Vec3{0, 0, 10}, 1.0f));
  EXPECT_FALSE(Light_VolumeContainsPoint(l, Vec3{0, 0, 10.1f}, 1.0f));
  l->flags |= kLightBitSpot;
  Light_SetSpotCone(l, 0.5f, 1.0f);
  EXPECT_TRUE(Light_VolumeContainsPoint(l, Vec3{0, 0, 5}, 1.0f));
  EXPECT_FALSE(Light_VolumeContainsPoint(l, Vec3{0, 0, -5}, 1.0f));
}

// The tree over random lights finds exactly what a brute-force scan finds.
void CollectFrustum(void* ctx, Light* l, uint32_t) { static_cast<std::set<Light*>*>(ctx)->insert(l); }
void CollectPoint(void* ctx, Light* l) { static_cast<std::set<Light*>*>(ctx)->insert(l); }

TEST_F(LightVolumeTest, TreeMatchesBruteForce) {
  srand(7);
  auto rnd = [] { return float(rand() % 2000) / 10.0f - 100.0f; };
  std::vector<Light*> lights;
  for (int i = 0; i < 40; ++i) {
    Light* l = Light_Create();
    l->position = Vec3{rnd(), rnd() * 0.1f, rnd()};
    l->radius = 1.0f + float(i % 7);
    lights.push_back(l);
  }
  LightTree_Update();
  const LightTree* tree = Light_Tree();
  ASSERT_EQ(tree->bvh.objectCount, 40u);
  ViewPlane planes[kViewPlaneCount];
  // Inside a plane: normal . p <= distance.
  planes[0] = ViewPlane_Make(Vec3{0, 0, -1}, 0.0f);  // z >= 0
  planes[1] = ViewPlane_Make(Vec3{-1, 0, 0}, 20.0f);  // x >= -20
  planes[2] = ViewPlane_Make(Vec3{1, 0, 0}, 20.0f);   // x <= 20
  planes[3] = ViewPlane_Make(Vec3{0, 1, 0}, 50.0f);
  planes[4] = ViewPlane_Make(Vec3{0, -1, 0}, 50.0f);
  View_SetPlanes(planes);
  std::set<Light*> found, expected;
  LightTree_QueryFrustum(tree, &CollectFrustum, &found);
  for (Light* l : lights)
    if (l->bounds.maxZ >= 0 && l->bounds.maxX >= -20 && l->bounds.minX <= 20) expected.insert(l);
  EXPECT_EQ(found, expected);
  for (int k = 0; k < 10; ++k) {
    const Vec3 p = lights[k]->position;
    found.clear();
    expected.clear();
    LightTree_VisitPoint(tree, p, &CollectPoint, &found);
    for (Light* l : lights)
      if (Aabb_ContainsPoint(l->bounds, p)) expected.insert(l);
    EXPECT_EQ(found, expected);
  }
  const ViewPlane open[kViewPlaneCount] = {};
  View_SetPlanes(open);
}

TEST_F(LightVolumeTest, TreeUpdatePolicy) {
  Light* a = Light_Create();
  Light* b = Light_Create();
  b->position = a->position;  // identical centres: split at the middle
  LightTree_Update();
  const BvhTree& t = Light_Tree()->bvh;
  ASSERT_EQ(t.nodeCount, 3u);
  EXPECT_EQ(t.nodes[0].firstChild, 1u);
  // Locked: a second update in the frame does nothing.
  b->position.x = 30.0f;
  b->boundsValid = 0;
  LightTree_Update();
  EXPECT_EQ(t.nodes[0].bounds.maxX, 20.0f);
  for (int i = 0; i < 100; ++i) {
    LightSystem_Unlock();
    LightTree_Update();
  }
  EXPECT_EQ(t.refitCount, 100u);
  EXPECT_EQ(t.nodes[0].bounds.maxX, 50.0f);  // refitted
  LightSystem_Unlock();
  LightTree_Update();
  EXPECT_EQ(t.refitCount, 0u);  // the 101st update rebuilds
  // A change empties the tree until the next update; no gathering meanwhile.
  LightSystem_Unlock();
  Light_Release(b);
  EXPECT_TRUE(LightSetChanged());
  LightTree_Update();
  EXPECT_EQ(t.objectCount, 1u);
}

TEST_F(LightVolumeTest, TooDeepTreeStaysEmpty) {
  // Distances doubling along -x make a chain: each split peels the farthest
  // light into the back part and leaves the rest on top of the stack.
  for (int i = 0; i < 40; ++i) {
    Light* l = Light_Create();
    l->position = Vec3{-std::ldexp(1.0f, i), 0, 0};
    l->radius = 0.1f;
  }
  LightTree_Update();
  EXPECT_EQ(Light_Tree()->bvh.nodeCount, 0u);
  EXPECT_EQ(Light_Tree()->bvh.nodes, nullptr);
}
}  // namespace
