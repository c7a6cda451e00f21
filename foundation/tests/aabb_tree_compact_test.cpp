#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/bvh4.h"

// Walks a compact tree from the root: every leaf slot's item id once, and
// inner slots only ever pointing forward.
static void CompactTreeTest_Walk(const Bvh4& tree, uint32_t node, std::vector<uint32_t>* ids, bool* forward) {
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t w = tree.nodes[node].child[k];
    if (Bvh4_ChildKind(w) != 0) {
      EXPECT_EQ(Bvh4_ChildKind(w), 1u);
      ids->push_back(Bvh4_ChildIndex(w));
    } else if (Bvh4_ChildIndex(w) != 0) {
      if (Bvh4_ChildIndex(w) <= node || Bvh4_ChildIndex(w) >= tree.nodeCount) {
        *forward = false;
        return;
      }
      CompactTreeTest_Walk(tree, Bvh4_ChildIndex(w), ids, forward);
    }
  }
}

TEST(AabbTreeCompact, EveryItemOnceInOneItemSlotsWithItsBox) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
  for (uint32_t n : {1u, 2u, 4u, 5u, 6u, 7u, 13u, 64u, 301u}) {
    std::vector<AabbTreeItem> items(n);
    std::vector<Aabb> boxes(n);
    for (uint32_t i = 0; i < n; ++i) {
      const Vec3 c{pos(rng), pos(rng), pos(rng)};
      boxes[i] = Aabb{c.x - 1, c.x + 1, c.y - 1, c.y + 1, c.z - 1, c.z + 1};
      items[i] = AabbTreeItem{c, i, boxes[i]};
    }
    Bvh4 tree;
    ASSERT_TRUE(AabbTree_Build(&tree, items.data(), n, nullptr, kAabbTreeCompact)) << n;
    if (n <= 4) {
      EXPECT_EQ(tree.nodeCount, 1u);
    }
    std::vector<uint32_t> ids;
    bool forward = true;
    CompactTreeTest_Walk(tree, 0, &ids, &forward);
    EXPECT_TRUE(forward) << n;
    EXPECT_EQ(ids.size(), n);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), n) << "an item twice, n=" << n;
    // Each leaf slot carries its own item's box; every slot box encloses
    // what lies below it.
    for (uint32_t j = 0; j < tree.nodeCount; ++j)
      for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t w = tree.nodes[j].child[k];
        const Aabb b = Bvh4Node_GetBox(&tree.nodes[j], k);
        if (Bvh4_ChildKind(w) != 0) {
          const Aabb& want = boxes[Bvh4_ChildIndex(w)];
          EXPECT_EQ(b.minX, want.minX);
          EXPECT_EQ(b.maxZ, want.maxZ);
        } else if (Bvh4_ChildIndex(w) == 0) {
          EXPECT_EQ(Bvh4Node_TestBox(&tree.nodes[j], Aabb{-1e20f, 1e20f, -1e20f, 1e20f, -1e20f, 1e20f}) & (1u << k), 0u)
              << "an empty slot passed a box test";
        }
      }
    EXPECT_TRUE(Bvh4_Validate(&tree));
    Bvh4_Free(&tree);
  }
}

TEST(AabbTreeCompact, FiveItemsGiveTheRootAndOneNode) {
  // Five leaves: the root (five items, its children hold three and two) and
  // node 1 (three items, a child without a node of its own) get nodes; node
  // 2 (two leaves) gives its two items straight to the root.
  std::vector<AabbTreeItem> items(5);
  for (uint32_t i = 0; i < 5; ++i) items[i] = AabbTreeItem{Vec3{float(i) * 10, 0, 0}, i, Aabb{float(i) * 10, float(i) * 10 + 1, 0, 1, 0, 1}};
  Bvh4 tree;
  ASSERT_TRUE(AabbTree_Build(&tree, items.data(), 5, nullptr, kAabbTreeCompact));
  ASSERT_EQ(tree.nodeCount, 2u);
  EXPECT_EQ(tree.nodes[0].child[0], 1u << 8);        // inner slot: node 1
  EXPECT_EQ(Bvh4_ChildKind(tree.nodes[0].child[1]), 1u);
  EXPECT_EQ(Bvh4_ChildKind(tree.nodes[0].child[2]), 1u);
  EXPECT_EQ(tree.nodes[0].child[3], 0u);
  EXPECT_EQ(tree.extra, 0u);  // the root already has a leaf slot
  Bvh4_Free(&tree);
}
