/*
 * Checks box queries on a tree whose child boxes are stored as six signed bytes per node, relative
 * to the parent box. Small trees pin down touching, order and decoding; random ones compare the
 * query with a recursive walk that unpacks every leaf box. Hits arrive through a visitor that
 * gathers leaf numbers.
 */
#include "foundation/spatial/packed_aabb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {
struct CollectVisitor : PackedAabbTreeVisitor {
  std::vector<uint32_t> leaves;
  CollectVisitor() {
    // The callback is a plain function pointer without captures, so it finds its list by casting
    // self back to the derived type.
    visit = [](PackedAabbTreeVisitor* self, uint32_t leaf) { static_cast<CollectVisitor*>(self)->leaves.push_back(leaf); };
  }
};

// Every leaf box by walking the implicit tree from the root.
void LeafBoxes(const PackedAabbTree& t, uint64_t index, const Aabb& box, std::vector<Aabb>* out) {
  // Nodes and leaves share one numbering: the children of i are 2i + 1 and 2i + 2, and indices
  // from nodeCount on are leaves. Two nodes give indices 2, 3 and 4 as leaves 0, 1 and 2.
  if (index >= t.nodeCount) {
    (*out)[index - t.nodeCount] = box;
    return;
  }
  // The first child starts as a copy of the parent box and is narrowed in place.
  Aabb first = box, second;
  PackedAabbNode_ChildBoxes(t.nodes + 6 * index, &first, &second);
  LeafBoxes(t, 2 * index + 1, first, out);
  LeafBoxes(t, 2 * index + 2, second, out);
}

uint32_t TestRandom(uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  // The low bits of such a generator repeat after short cycles, so they are dropped.
  return *s >> 8;
}
}  // namespace

TEST(PackedAabbTree, SingleLeafTouchingCountsAsOverlap) {
  PackedAabbTree t;
  // With no nodes the root box itself is leaf 0.
  t.root = Aabb{0, 1, 0, 1, 0, 1};
  CollectVisitor v;
  PackedAabbTree_QueryBox(&t, Aabb{1, 2, 0, 1, 0, 1}, &v);
  EXPECT_EQ(v.leaves, std::vector<uint32_t>{0});
  v.leaves.clear();
  PackedAabbTree_QueryBox(&t, Aabb{1.01f, 2, 0, 1, 0, 1}, &v);
  EXPECT_TRUE(v.leaves.empty());
}

TEST(PackedAabbTree, RootOnlyReportsLeafZeroThenOne) {
  // Zero bytes move no side, so both children keep the whole root box and both are hit.
  const int8_t node[6] = {0, 0, 0, 0, 0, 0};
  PackedAabbTree t;
  t.nodeCount = 1;
  t.root = Aabb{0, 1, 0, 1, 0, 1};
  t.nodes = node;
  CollectVisitor v;
  PackedAabbTree_QueryBox(&t, Aabb{0.5f, 0.6f, 0.5f, 0.6f, 0.5f, 0.6f}, &v);
  EXPECT_EQ(v.leaves, (std::vector<uint32_t>{0, 1}));
}

TEST(PackedAabbTree, ChildBoxesMoveMinOrMax) {
  // Bytes 0 to 2 belong to the first child, 3 to 5 to the second, in units of 1/127 of the
  // parent's extent. A positive byte raises the minimum (0 + 64) and a negative one lowers the
  // maximum (127 - 27 = 100).
  const int8_t a[6] = {64, 0, 0, -27, 0, 0};
  Aabb first{0, 127, 0, 1, 0, 1}, second;
  PackedAabbNode_ChildBoxes(a, &first, &second);
  EXPECT_FLOAT_EQ(first.minX, 64.0f);
  EXPECT_FLOAT_EQ(first.maxX, 127.0f);
  EXPECT_FLOAT_EQ(second.minX, 0.0f);
  EXPECT_FLOAT_EQ(second.maxX, 100.0f);
}

TEST(PackedAabbTree, NullVisitorFunctionIsSkipped) {
  PackedAabbTree t;
  t.root = Aabb{0, 1, 0, 1, 0, 1};
  PackedAabbTreeVisitor v;
  PackedAabbTree_QueryBox(&t, t.root, &v);  // must not crash
  PackedAabbTree_QueryBox(&t, t.root, nullptr);
}

// Random trees against the brute-force test of every leaf box, including
// queries that cover more leaves than one batch holds.
TEST(PackedAabbTree, QueriesEqualBruteForce) {
  uint32_t seed = 12345;
  for (uint32_t n : {2u, 7u, 100u, 3000u}) {
    std::vector<int8_t> nodes(6 * n);
    // Values from -30 to 29 cut at most 30/127 of an extent, so boxes shrink gradually down the
    // tree.
    for (int8_t& b : nodes) b = int8_t(int32_t(TestRandom(&seed) % 60) - 30);
    PackedAabbTree t;
    t.nodeCount = n;
    t.root = Aabb{-50, 50, -50, 50, -50, 50};
    t.nodes = nodes.data();
    // n nodes always have n + 1 leaves.
    std::vector<Aabb> boxes(n + 1);
    LeafBoxes(t, 0, t.root, &boxes);
    for (int q = 0; q < 20; ++q) {
      const float x = float(TestRandom(&seed) % 100) - 50, y = float(TestRandom(&seed) % 100) - 50,
                  z = float(TestRandom(&seed) % 100) - 50, s = float(TestRandom(&seed) % 40);
      // Query 0 covers the root and so hits every leaf. For the others s can be 0, which makes the
      // query a single point.
      const Aabb query = q == 0 ? t.root : Aabb{x, x + s, y, y + s, z, z + s};
      std::vector<uint32_t> expected;
      for (uint32_t i = 0; i <= n; ++i)
        if (Aabb_Overlaps(boxes[i], query)) expected.push_back(i);
      CollectVisitor v;
      PackedAabbTree_QueryBox(&t, query, &v);
      std::vector<uint32_t> got = v.leaves;
      // Leaves need not arrive in index order: with two nodes, leaf 0 hangs from the root while
      // leaves 1 and 2 hang from node 1.
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected) << "n " << n << " query " << q;
      if (n == 3000 && q == 0) {
        EXPECT_GT(v.leaves.size(), kPackedTreeLeafBatch);
      }
    }
  }
}
