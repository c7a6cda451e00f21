#include "physics/geometry/frustum_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/bvh4.h"
#include "foundation/time/clock.h"
#include "physics/geometry/view.h"

// Planes that keep x >= minX (plane 0) and accept everything else.
static void FrustumWalkTest_SetPlanes(float minX) {
  ViewPlane planes[kViewPlaneCount];
  for (ViewPlane& p : planes) p = ViewPlane_Make(Vec3{0, 0, 0}, 0.0f);
  planes[0] = ViewPlane_Make(Vec3{-1, 0, 0}, -minX);  // distance - n.c >= 0  <=>  x >= minX
  View_SetPlanes(planes);
}

class FrustumWalkTestOcclusion : public OcclusionService {
 public:
  bool active = true;
  bool visible = true;
  int tests = 0;
  bool IsActive() override { return active; }
  bool IsBoxVisible(const Aabb&, uint32_t) override {
    ++tests;
    return visible;
  }
};

class FrustumWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 200 unit boxes along x, one every 2 units.
    items.resize(200);
    for (uint32_t i = 0; i < 200; ++i) {
      const float x = float(i) * 2.0f;
      items[i] = AabbTreeItem{Vec3{x + 0.5f, 0.5f, 0.5f}, i, Aabb{x, x + 1, 0, 1, 0, 1}};
    }
    ASSERT_TRUE(AabbTree_Build(&tree, items.data(), 200, nullptr, kAabbTreeCompact));
  }
  void TearDown() override {
    Bvh4_Free(&tree);
    OcclusionService_Install(nullptr);
    FrustumWalkTest_SetPlanes(-1e30f);
  }
  // The item ids of the visible leaf slots.
  std::vector<uint32_t> Visible() {
    std::vector<uint32_t> slots(4 * tree.nodeCount);
    const uint32_t n = Bvh4_CollectVisible(&tree, slots.data(), uint32_t(slots.size()));
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) ids.push_back(Bvh4_ChildIndex(tree.nodes[slots[i] / 4].child[slots[i] % 4]));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<AabbTreeItem> items;
  Bvh4 tree;
};

TEST_F(FrustumWalkTest, EveryVisibleItemOnceAndNothingOutside) {
  FrustumWalkTest_SetPlanes(-1e30f);
  std::vector<uint32_t> all = Visible();
  ASSERT_EQ(all.size(), 200u);
  for (uint32_t i = 0; i < 200; ++i) EXPECT_EQ(all[i], i);
  // x >= 100: items 50 and up. Item 49 (x 98..99) lies outside; a box
  // touching the plane from inside counts as inside.
  FrustumWalkTest_SetPlanes(100.0f);
  std::vector<uint32_t> right = Visible();
  ASSERT_FALSE(right.empty());
  EXPECT_EQ(right.front(), 50u);
  EXPECT_EQ(right.size(), 150u);
}

TEST_F(FrustumWalkTest, OcclusionIsRetestedOnlyAfterTheStamp) {
  FrustumWalkTest_SetPlanes(-1e30f);
  // Stamps start at 0: a frame count above it makes every slot due.
  Time_SetFixedStep(1.0f / 60.0f);
  Time_EndFrame();
  Time_SetFixedStep(0.0f);
  FrustumWalkTestOcclusion occ;
  OcclusionService_Install(&occ);
  occ.visible = false;
  EXPECT_TRUE(Visible().size() < 200u);  // occluded inner slots are skipped
  const int firstTests = occ.tests;
  EXPECT_GT(firstTests, 0);
  occ.visible = true;
  occ.tests = 0;
  EXPECT_EQ(Visible().size(), 200u);
  const uint32_t frame = FrameClock_Get().frameCounter;
  for (uint32_t j = 0; j < tree.nodeCount; ++j)
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t w = tree.nodes[j].child[k];
      if (Bvh4_ChildKind(w) != 0 || Bvh4_ChildIndex(w) == 0) continue;
      EXPECT_GE(tree.nodes[j].stamp[k], frame + 10);
      EXPECT_LE(tree.nodes[j].stamp[k], frame + 20);
    }
  // Within the stamps nothing is tested again, even when it became hidden.
  occ.tests = 0;
  occ.visible = false;
  EXPECT_EQ(Visible().size(), 200u);
  EXPECT_EQ(occ.tests, 0);
  // With occlusion switched off the stamps are refreshed all the same.
  for (uint32_t j = 0; j < tree.nodeCount; ++j)
    for (uint32_t& s : tree.nodes[j].stamp) s = 0;
  occ.active = false;
  occ.tests = 0;
  EXPECT_EQ(Visible().size(), 200u);
  EXPECT_EQ(occ.tests, 0);
  EXPECT_GE(tree.nodes[0].stamp[0], frame + 10);
}

TEST(FrustumWalk, BackwardChildIndexIsNotFollowedAndCapacityHolds) {
  FrustumWalkTest_SetPlanes(-1e30f);
  // Root: an inner slot to node 1 and three leaves; node 1: one leaf, an
  // inner slot naming the root and one naming itself. Followed, either
  // would keep the walk going for ever.
  Bvh4 t;
  t.nodes = Bvh4_AllocNodes(2);
  t.nodeCount = 2;
  const Aabb box{0, 1, 0, 1, 0, 1};
  for (uint32_t j = 0; j < 2; ++j)
    for (uint32_t k = 0; k < 4; ++k) Bvh4Node_SetBox(&t.nodes[j], k, box);
  t.nodes[0].child[0] = 1u << 8;
  t.nodes[0].child[1] = 1u | (7u << 8);
  t.nodes[0].child[2] = 1u | (8u << 8);
  t.nodes[0].child[3] = 1u | (9u << 8);
  t.nodes[1].child[0] = 0u;  // index 0 is no child
  t.nodes[1].child[1] = 1u | (3u << 8);
  t.nodes[1].child[2] = 1u << 8;  // itself
  t.nodes[1].child[3] = 0u;
  uint32_t slots[16];
  EXPECT_EQ(Bvh4_CollectVisible(&t, slots, 16), 4u);
  EXPECT_EQ(Bvh4_CollectVisible(&t, slots, 2), 2u);  // the list's capacity holds
  Bvh4_Free(&t);
}
