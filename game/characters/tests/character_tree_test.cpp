// The Character tree over stand-in Characters: its shape for one, for many
// at one centre and for a long line, the refit and rebuild rhythm, and box
// queries against brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/characters/character/character_tree.h"

namespace {

struct Boxes {
  std::vector<Aabb> boxes;
  std::vector<char> slots;
  Character* At(size_t i) { return reinterpret_cast<Character*>(&slots[i]); }
};
Boxes* g_boxes = nullptr;

bool BoundsOf(Character* c, Aabb* out) {
  const size_t i = size_t(reinterpret_cast<char*>(c) - g_boxes->slots.data());
  *out = g_boxes->boxes[i];
  return true;
}

Aabb BoxAt(float x, float y, float z) { return Aabb{x - 0.5f, x + 0.5f, y - 1.0f, y + 1.0f, z - 0.5f, z + 0.5f}; }

class CharacterTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { g_boxes = &boxes; }
  void TearDown() override {
    CharacterTree_ReleaseNodes(&tree);
    g_boxes = nullptr;
  }
  void Fill(size_t n, Aabb (*at)(size_t)) {
    boxes.boxes.clear();
    boxes.slots.assign(n, 0);
    for (size_t i = 0; i < n; ++i) boxes.boxes.push_back(at(i));
    list.clear();
    for (size_t i = 0; i < n; ++i) list.push_back(boxes.At(i));
  }
  // Every leaf appears once, inner nodes hold their children, children
  // follow their parent.
  void CheckShape() {
    ASSERT_EQ(tree.nodeCount, 2 * list.size() - 1);
    std::vector<int> seen(list.size(), 0);
    for (uint32_t i = 0; i < tree.nodeCount; ++i) {
      const CharacterTreeNode& n = tree.nodes[i];
      if (n.firstChild == 0) {
        ASSERT_NE(n.character, nullptr);
        ++seen[size_t(reinterpret_cast<char*>(n.character) - boxes.slots.data())];
        continue;
      }
      ASSERT_GT(n.firstChild, i);
      ASSERT_LT(n.firstChild + 1, tree.nodeCount);
      for (uint32_t c = n.firstChild; c <= n.firstChild + 1; ++c) {
        EXPECT_LE(n.bounds.minX, tree.nodes[c].bounds.minX);
        EXPECT_GE(n.bounds.maxX, tree.nodes[c].bounds.maxX);
      }
    }
    for (int s : seen) EXPECT_EQ(s, 1);
  }
  Boxes boxes;
  std::vector<Character*> list;
  CharacterTree tree;
};

TEST_F(CharacterTreeTest, OneCharacterIsOneLeafAndNoneIsNoTree) {
  EXPECT_TRUE(CharacterTree_Build(&tree, nullptr, 0, &BoundsOf));
  EXPECT_EQ(tree.nodes, nullptr);
  Fill(1, [](size_t) { return BoxAt(1, 2, 3); });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 1, &BoundsOf));
  ASSERT_EQ(tree.nodeCount, 1u);
  EXPECT_EQ(tree.nodes[0].firstChild, 0u);
  EXPECT_EQ(tree.nodes[0].character, list[0]);
  EXPECT_FLOAT_EQ(tree.nodes[0].bounds.minX, 0.5f);
}

TEST_F(CharacterTreeTest, AllAtOneCentreSplitIntoHalves) {
  Fill(5, [](size_t) { return BoxAt(0, 0, 0); });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 5, &BoundsOf));
  CheckShape();
  // The root's front child (k + 1) takes ceil(5 / 2) leaves: its subtree
  // has 2 x 3 - 1 nodes.
  const uint32_t k = tree.nodes[0].firstChild;
  ASSERT_EQ(k, 1u);
  auto leavesUnder = [&](uint32_t node, auto&& self) -> int {
    const CharacterTreeNode& n = tree.nodes[node];
    return n.firstChild == 0 ? 1 : self(n.firstChild, self) + self(n.firstChild + 1, self);
  };
  EXPECT_EQ(leavesUnder(k + 1, leavesUnder), 3);
  EXPECT_EQ(leavesUnder(k, leavesUnder), 2);
}

TEST_F(CharacterTreeTest, SplitsOnTheLongestAxisWithCentresAboveTheMiddleInFront) {
  // Spread along z only: the split is on z, the far two go to node 2.
  Fill(4, [](size_t i) { return BoxAt(0, 0, float(i) * 10.0f); });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 4, &BoundsOf));
  CheckShape();
  EXPECT_GT(tree.nodes[2].bounds.minZ, 14.0f);
  EXPECT_LT(tree.nodes[1].bounds.maxZ, 16.0f);
}

// A thousand Characters on a line give a chain far deeper than 32 stack
// entries at its worst; the build must still give the whole tree.
TEST_F(CharacterTreeTest, ALongLineStillBuilds) {
  Fill(1000, [](size_t i) {
    // Halving gaps towards 0 put two leaves behind every middle and the rest
    // in front, each level leaving one entry on the stack.
    const float x = i < 120 ? -std::ldexp(1.0f, 100 - int(i)) : 0.0f;
    return Aabb{x, x, 0, 0, 0, 0};
  });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 1000, &BoundsOf));
  CheckShape();
  EXPECT_GT(CharacterTree_MaxStackDepth(), 32u);
  Fill(1000, [](size_t i) { return BoxAt(float(i) * 2.0f, 0, 0); });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 1000, &BoundsOf));
  CheckShape();
}

TEST_F(CharacterTreeTest, RefitsOnceAFrameAndRebuildsAfterTheLimit) {
  Fill(8, [](size_t i) { return BoxAt(float(i), 0, 0); });
  EXPECT_EQ(CharacterTree_Step(&tree, 1, list.data(), 8, &BoundsOf), 1);
  EXPECT_EQ(CharacterTree_Step(&tree, 1, list.data(), 8, &BoundsOf), 0);  // same frame
  int refits = 0;
  for (uint32_t frame = 2; frame <= 101; ++frame) refits += CharacterTree_Step(&tree, frame, list.data(), 8, &BoundsOf) == 2;
  EXPECT_EQ(refits, 100);
  EXPECT_EQ(CharacterTree_Step(&tree, 102, list.data(), 8, &BoundsOf), 1);
  EXPECT_EQ(tree.refitsSinceBuild, 0u);
  // A refit follows the boxes.
  boxes.boxes[3] = BoxAt(50, 0, 0);
  EXPECT_EQ(CharacterTree_Step(&tree, 103, list.data(), 8, &BoundsOf), 2);
  EXPECT_FLOAT_EQ(tree.nodes[0].bounds.maxX, 50.5f);
  // A requested release gives a fresh build.
  tree.releaseRequested = true;
  EXPECT_EQ(CharacterTree_Step(&tree, 103, list.data(), 8, &BoundsOf), 1);
  EXPECT_FALSE(tree.releaseRequested);
}

TEST_F(CharacterTreeTest, ReleaseCallsTheLeafCallbackAndRestoresTheLimit) {
  Fill(3, [](size_t i) { return BoxAt(float(i) * 3.0f, 0, 0); });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 3, &BoundsOf));
  static int released;
  released = 0;
  tree.leafRelease = [](Character*) { ++released; };
  tree.refitLimit = 5;
  CharacterTree_ReleaseNodes(&tree);
  EXPECT_EQ(released, 3);
  EXPECT_EQ(tree.nodes, nullptr);
  EXPECT_EQ(tree.refitLimit, 100u);
}

TEST_F(CharacterTreeTest, BoxQueriesFindWhatBruteForceFinds) {
  Fill(300, [](size_t i) { return BoxAt(float(i % 17) * 3.0f, float(i % 5), float(i / 17) * 4.0f); });
  ASSERT_TRUE(CharacterTree_Build(&tree, list.data(), 300, &BoundsOf));
  const Aabb queries[] = {{0, 10, -5, 5, 0, 10}, {-100, -90, 0, 1, 0, 1}, {20, 21, 2, 3, 30, 60}};
  for (const Aabb& q : queries) {
    CharacterQueryList hits;
    ASSERT_TRUE(CharacterTree_QueryBox(&tree, q, &hits));
    uint32_t expected = 0;
    for (const Aabb& b : boxes.boxes) expected += Aabb_Overlaps(b, q);
    uint32_t listed = 0;
    for (CharacterQueryBlock* b = hits.first; b; b = b->next) listed += b->count;
    EXPECT_EQ(hits.count, expected);
    EXPECT_EQ(listed, expected);
    CharacterQueryList_Free(&hits);
  }
}

}  // namespace
