#include "physics/geometry/bvh_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/geometry/ray_query.h"

// Items with a box and a GUID; the tree holds pointers to them.
struct BvhTestItem {
  Aabb box;
  uint32_t guid;
};

class BvhTestSource : public BvhTreeSource {
 public:
  std::vector<BvhTestItem> items;
  int boundsCalls = 0;
  uint32_t Count() override { return uint32_t(items.size()); }
  uint32_t Gather(void** out, uint32_t capacity) override {
    uint32_t n = 0;
    for (auto& it : items)
      if (n < capacity) out[n++] = &it;
    return n;
  }
  void GetBounds(void* item, Aabb* out) override {
    ++boundsCalls;
    *out = static_cast<BvhTestItem*>(item)->box;
  }
  void AddCube(float x, float y, float z, float half, uint32_t guid) {
    items.push_back(BvhTestItem{Aabb{x - half, x + half, y - half, y + half, z - half, z + half}, guid});
  }
};

// Tests each item's box exactly and records the order of the tests.
class BvhTestVisitor : public BvhRayVisitor {
 public:
  std::vector<uint32_t> tested;
  uint32_t rejectGuid = 0;
  uint32_t GuidOf(void* item) override { return static_cast<BvhTestItem*>(item)->guid; }
  bool Accept(void* item) override { return GuidOf(item) != rejectGuid; }
  bool Test(void* item, const RayQuery& q, RayHit* hit) override {
    auto* it = static_cast<BvhTestItem*>(item);
    tested.push_back(it->guid);
    float t = 0;
    if (!BvhRay_TestBox(it->box, q.origin, BvhRay_InverseDirection(q.direction), hit->distance, &t)) return false;
    if (!(t < hit->distance)) return false;
    hit->distance = t;
    hit->ownerGuid = it->guid;
    return true;
  }
};

static RayQuery BvhTest_Ray(Vec3 o, Vec3 d, float maxDistance = kRayUnbounded) {
  RayQuery q{};
  q.origin = o;
  q.direction = Vec3_Normalized(d);
  q.maxDistance = maxDistance;
  q.includeMask = -1;
  return q;
}

class BvhTreeTest : public ::testing::Test {
 protected:
  void TearDown() override { BvhTree_Free(&tree); }
  uint32_t Cast(Vec3 o, Vec3 d, BvhTestVisitor* v, uint32_t ignore = 0) {
    RayQuery q = BvhTest_Ray(o, d);
    q.ignoreGuid = ignore;
    RayHit hit;
    RayHit_Reset(&hit, q);
    BvhTree_RayWalk(tree, q, &hit, v);
    return hit.ownerGuid;
  }
  // The guids under a node, in node order.
  void Collect(uint32_t node, std::vector<uint32_t>* out) {
    const BvhNode& n = tree.nodes[node];
    if (n.firstChild == 0) {
      if (n.object) out->push_back(static_cast<BvhTestItem*>(n.object)->guid);
      return;
    }
    Collect(n.firstChild, out);
    Collect(n.firstChild + 1, out);
  }
  BvhTree tree;
  BvhTestSource source;
};

TEST(RayQuery, CopyKeepsTheOriginal) {
  RayQuery a = BvhTest_Ray(Vec3{1, 2, 3}, Vec3{0, 1, 0}, 50.0f);
  a.flags = 0x3F;
  a.ignoreGuid = 77;
  a.excludeMask = 4;
  a.boxScale = Vec3{2, 3, 4};
  RayQuery b{};
  EXPECT_EQ(RayQuery_Copy(&b, a), &b);
  b.maxDistance = 5.0f;
  EXPECT_EQ(a.maxDistance, 50.0f);
  EXPECT_EQ(b.flags, 0x3Fu);
  EXPECT_EQ(b.ignoreGuid, 77u);
  EXPECT_EQ(b.boxScale.z, 4.0f);
  EXPECT_EQ(b.includeMask, -1);
  RayHit h;
  RayHit_Reset(&h, b);
  EXPECT_EQ(h.distance, 5.0f);
  EXPECT_EQ(h.partIndex, -1);
  EXPECT_EQ(h.subObjectId, -1);
  EXPECT_EQ(h.ownerGuid, 0u);
}

TEST_F(BvhTreeTest, BuildSplitsAtTheNodeBoxCentre) {
  EXPECT_TRUE(BvhTree_Build(&tree, &source));
  EXPECT_EQ(tree.nodes, nullptr);
  EXPECT_EQ(tree.nodeCount, 0u);

  source.AddCube(0, 0, 0, 0.5f, 1);
  ASSERT_TRUE(BvhTree_Build(&tree, &source));
  ASSERT_EQ(tree.nodeCount, 1u);
  EXPECT_EQ(tree.nodes[0].firstChild, 0u);
  EXPECT_EQ(tree.nodes[0].object, &source.items[0]);

  source.AddCube(1, 0, 0, 0.5f, 2);
  source.AddCube(10, 0, 0, 0.5f, 3);
  ASSERT_TRUE(BvhTree_Build(&tree, &source));
  ASSERT_EQ(tree.nodeCount, 5u);
  EXPECT_EQ(tree.objectCount, 3u);
  // Root box -0.5..10.5 splits at x = 5: back {0, 1} in node 1, front {10}.
  EXPECT_EQ(tree.nodes[0].firstChild, 1u);
  std::vector<uint32_t> back, front;
  Collect(1, &back);
  Collect(2, &front);
  EXPECT_EQ(back.size(), 2u);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0], 3u);
  EXPECT_FLOAT_EQ(tree.nodes[1].bounds.maxX, 1.5f);
  EXPECT_FLOAT_EQ(tree.nodes[0].bounds.minX, -0.5f);
  EXPECT_FLOAT_EQ(tree.nodes[0].bounds.maxX, 10.5f);
}

TEST_F(BvhTreeTest, IdenticalCentresSplitInHalves) {
  for (uint32_t g = 1; g <= 4; ++g) source.AddCube(3, 3, 3, 1.0f, g);
  ASSERT_TRUE(BvhTree_Build(&tree, &source));
  ASSERT_EQ(tree.nodeCount, 7u);
  std::vector<uint32_t> a, b;
  Collect(tree.nodes[0].firstChild, &a);
  Collect(tree.nodes[0].firstChild + 1, &b);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(b.size(), 2u);
  // Every item reaches exactly one leaf.
  std::vector<uint32_t> all;
  Collect(0, &all);
  EXPECT_EQ(all.size(), 4u);
}

// Items at x = 2^k and x = -2^k make trees as deep as they have items; the
// -2^k layout also stacks one back range per level during the build. Both
// build whole and every ray finds its own item.
TEST_F(BvhTreeTest, DeepTreesBuildAndWalk) {
  for (float sign : {1.0f, -1.0f}) {
    source.items.clear();
    for (int k = 0; k < 64; ++k) source.AddCube(sign * std::ldexp(1.0f, k), 0, 0, 0.25f, uint32_t(k + 1));
    ASSERT_TRUE(BvhTree_Build(&tree, &source)) << sign;
    ASSERT_EQ(tree.nodeCount, 127u);
    std::vector<uint32_t> all;
    Collect(0, &all);
    EXPECT_EQ(all.size(), 64u);
    if (sign < 0) {
      EXPECT_GT(tree.deepestLevel, 31u);
    }
    for (int k = 0; k < 64; ++k) {
      BvhTestVisitor v;
      EXPECT_EQ(Cast(Vec3{sign * std::ldexp(1.0f, k), -10, 0}, Vec3{0, 1, 0}, &v), uint32_t(k + 1)) << k;
    }
    // Along the row from beyond the small end: the item nearest the origin.
    BvhTestVisitor v;
    EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{sign, 0, 0}, &v), 1u) << sign;
    BvhTestVisitor far;
    EXPECT_EQ(Cast(Vec3{sign * 1e20f, 0, 0}, Vec3{-sign, 0, 0}, &far), 64u) << sign;
  }
}

TEST_F(BvhTreeTest, RayWalkOrderAndSkips) {
  source.AddCube(0, 0, 10, 1.0f, 1);
  source.AddCube(0, 0, 20, 1.0f, 2);
  source.AddCube(0, 10, 20, 1.0f, 3);
  ASSERT_TRUE(BvhTree_Build(&tree, &source));
  {
    BvhTestVisitor v;  // along +z from the front: 1 first, 2 then not needed
    EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &v), 1u);
    ASSERT_FALSE(v.tested.empty());
    EXPECT_EQ(v.tested[0], 1u);
    for (uint32_t g : v.tested) EXPECT_NE(g, 3u);
  }
  {
    BvhTestVisitor v;  // the shooter is never tested
    EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &v, 1), 2u);
    for (uint32_t g : v.tested) EXPECT_NE(g, 1u);
  }
  {
    BvhTestVisitor v;  // the walker's filter
    v.rejectGuid = 1;
    EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &v), 2u);
  }
  {
    BvhTestVisitor v;  // parallel to x and y, outside the root's x extent
    EXPECT_EQ(Cast(Vec3{5, 0, 0}, Vec3{0, 0, 1}, &v), 0u);
    EXPECT_TRUE(v.tested.empty());
  }
  {
    BvhTestVisitor v;  // the root missed: nothing tested
    EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, -1}, &v), 0u);
    EXPECT_TRUE(v.tested.empty());
  }
  BvhTree_Free(&tree);
  BvhTestVisitor v;
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &v), 0u);
  EXPECT_TRUE(v.tested.empty());
}

TEST_F(BvhTreeTest, EqualEntryVisitsTheSecondChildFirst) {
  // Two items side by side, both entered at the same distance.
  source.AddCube(-2, 0, 10, 3.0f, 1);
  source.AddCube(2, 0, 10, 3.0f, 2);
  ASSERT_TRUE(BvhTree_Build(&tree, &source));
  ASSERT_EQ(tree.nodeCount, 3u);
  const uint32_t second = static_cast<BvhTestItem*>(tree.nodes[2].object)->guid;
  BvhTestVisitor v;
  Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &v);
  ASSERT_EQ(v.tested.size(), 2u);  // the second ties with the first: both
  EXPECT_EQ(v.tested[0], second);
}

TEST_F(BvhTreeTest, UnhookedLeafKeepsItsBoxAndIsSkipped) {
  source.AddCube(0, 0, 10, 1.0f, 1);
  source.AddCube(0, 0, 20, 1.0f, 2);
  ASSERT_TRUE(BvhTree_Build(&tree, &source));
  EXPECT_TRUE(BvhTree_UnhookItem(&tree, &source.items[0]));
  EXPECT_FALSE(BvhTree_UnhookItem(&tree, &source.items[0]));
  BvhTestVisitor v;
  EXPECT_EQ(Cast(Vec3{0, 0, 0}, Vec3{0, 0, 1}, &v), 2u);
  BvhTree_Refit(&tree, &source);
  EXPECT_FLOAT_EQ(tree.nodes[0].bounds.minZ, 9.0f);  // the unhooked box stays
}

TEST_F(BvhTreeTest, RefreshRefitsPerFrameAndRebuildsAfterTheLimit) {
  source.AddCube(0, 0, 0, 0.5f, 1);
  source.AddCube(1, 0, 0, 0.5f, 2);
  source.AddCube(10, 0, 0, 0.5f, 3);
  BvhTree_Refresh(&tree, &source, 5);
  ASSERT_EQ(tree.nodeCount, 5u);
  EXPECT_EQ(tree.refitCount, 0u);
  BvhTree_Refresh(&tree, &source, 5);  // same frame: nothing
  EXPECT_EQ(tree.refitCount, 0u);
  // Swap the far item to the other side: refits keep the layout.
  source.items[2].box = Aabb{-10.5f, -9.5f, -0.5f, 0.5f, -0.5f, 0.5f};
  source.items[0].box = Aabb{19.5f, 20.5f, -0.5f, 0.5f, -0.5f, 0.5f};
  std::vector<uint32_t> front;
  for (uint32_t f = 6; f < 106; ++f) BvhTree_Refresh(&tree, &source, f);
  EXPECT_EQ(tree.refitCount, 100u);
  Collect(2, &front);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0], 3u);
  EXPECT_FLOAT_EQ(tree.nodes[0].bounds.maxX, 20.5f);  // refitted
  BvhTree_Refresh(&tree, &source, 106);  // the 101st frame rebuilds
  EXPECT_EQ(tree.refitCount, 0u);
  front.clear();
  Collect(2, &front);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0], 1u);
  // Dirty: freed and built again at once.
  tree.dirty = true;
  source.items.pop_back();
  BvhTree_Refresh(&tree, &source, 106);
  EXPECT_FALSE(tree.dirty);
  EXPECT_EQ(tree.nodeCount, 3u);
}

TEST(BvhStack, GrowsPastTheInlineEntries) {
  BvhStack s;
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_TRUE(s.Push(BvhStackEntry{i, i, i}));
  EXPECT_GE(s.Capacity(), 1000u);
  BvhStackEntry e{};
  for (uint32_t i = 1000; i-- > 0;) {
    ASSERT_TRUE(s.Pop(&e));
    EXPECT_EQ(e.node, i);
  }
  EXPECT_FALSE(s.Pop(&e));
}
