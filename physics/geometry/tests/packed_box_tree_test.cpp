#include "physics/geometry/packed_box_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/spatial/packed_aabb_tree.h"
#include "foundation/streams/memory_stream.h"
#include "tools/chunk_builder.h"
#include "tools/volume_writer.h"

// A tree whose callback records leaves and may stop after a number of them.
struct PackedBoxTreeTestHits {
  std::vector<uint32_t> leaves;
  int stopAfter = -1;
};

static bool PackedBoxTreeTest_Record(PackedBoxTree* t, uint32_t leaf) {
  PackedBoxTreeTestHits* h = static_cast<PackedBoxTreeTestHits*>(t->context);
  h->leaves.push_back(leaf);
  return h->stopAfter < 0 || int(h->leaves.size()) < h->stopAfter;
}

static bool PackedBoxTreeTest_Read(const std::vector<uint8_t>& bytes, PackedBoxTree* t) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return PackedBoxTree_Read(t, &s);
}

static const float kPackedBoxTreeTestRoot[6] = {0, 128, 0, 128, 0, 128};

// Three leaves: node 0 splits x at 64 (first child keeps min, second
// gets min pulled to 64); its second child is node 1, splitting y the same.
static std::vector<uint8_t> PackedBoxTreeTest_ThreeLeaves() {
  PackedBoxNodeRecord n0, n1;
  n0.minStep[0] = 64;  // second child's min x -> 64 (flag bit clear)
  n0.maxStep[0] = 64;  // first child's max x -> 64 (flag 0x8)
  n0.flags = 0x8 | kPackedBoxFirstLeaf;
  n0.first = 0;
  n0.second = 1;
  n1.minStep[1] = 64;
  n1.maxStep[1] = 64;
  n1.flags = 0x10 | kPackedBoxFirstLeaf | kPackedBoxSecondLeaf;
  n1.first = 1;
  n1.second = 2;
  ChunkBuilder b;
  PackedBoxTreeWriter_Write(b, 3, kPackedBoxTreeTestRoot, {n0, n1});
  return b.Take();
}

TEST(PackedBoxTree, SplitStepsZeroAndFullPullPlanes) {
  PackedBoxNode n{};
  const Aabb p{0, 128, -64, 64, 10, 20};
  Aabb a, b;
  PackedBoxNode_SplitBox(&n, p, &a, &b);  // all steps 0: both the parent
  EXPECT_EQ(a.minX, p.minX);
  EXPECT_EQ(b.maxZ, p.maxZ);
  EXPECT_EQ(a.maxY, p.maxY);
  n.minStep[0] = 128;  // second child's min x onto the parent's max x
  n.maxStep[2] = 128;  // with flag 0x20, first child's max z onto min z
  n.flags = 0x20;
  PackedBoxNode_SplitBox(&n, p, &a, &b);
  EXPECT_EQ(b.minX, 128.0f);
  EXPECT_EQ(a.minX, 0.0f);
  EXPECT_EQ(a.maxZ, 10.0f);
  EXPECT_EQ(b.maxZ, 20.0f);
}

static std::vector<uint32_t> PackedBoxTreeTest_Query(PackedBoxTree* t, const Aabb& box, int stopAfter = -1,
                                                     bool* finished = nullptr) {
  PackedBoxTreeTestHits hits;
  hits.stopAfter = stopAfter;
  t->context = &hits;
  t->leafCallback = &PackedBoxTreeTest_Record;
  const bool done = PackedBoxTree_Query(t, box);
  if (finished) *finished = done;
  return hits.leaves;
}

TEST(PackedBoxTree, QueriesFindOverlappingLeavesTouchingCounts) {
  PackedBoxTree t;
  ASSERT_TRUE(PackedBoxTreeTest_Read(PackedBoxTreeTest_ThreeLeaves(), &t));
  EXPECT_EQ(t.leafCount, 3u);
  EXPECT_EQ(t.nodeCount, 2u);
  struct Case {
    Aabb box;
    std::vector<uint32_t> leaves;
  } cases[] = {
      {Aabb{10, 20, 10, 20, 10, 20}, {0}},
      {Aabb{64, 70, 10, 20, 10, 20}, {0, 1}},        // touches leaf 0 on its max x face
      {Aabb{100, 110, 64, 70, 0, 1}, {1, 2}},        // touches leaf 1 on its max y face
      {Aabb{-10, 200, -10, 200, -10, 200}, {0, 1, 2}},  // node 1 wholly inside: reported whole
      {Aabb{200, 300, 0, 1, 0, 1}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PackedBoxTreeTest_Query(&t, c.box), c.leaves) << c.box.minX;
  bool finished = true;
  EXPECT_EQ(PackedBoxTreeTest_Query(&t, Aabb{-10, 200, -10, 200, -10, 200}, 1, &finished),
            std::vector<uint32_t>{0});
  EXPECT_FALSE(finished);
  PackedBoxTree_Free(&t);
}

TEST(PackedBoxTree, SingleLeafAndEmptyTrees) {
  ChunkBuilder b;
  PackedBoxTreeWriter_Write(b, 1, kPackedBoxTreeTestRoot, {});
  b.U32(0xABCD);  // the record ends after the root box
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  PackedBoxTree t;
  ASSERT_TRUE(PackedBoxTree_Read(&t, &s));
  uint32_t after = 0;
  ChunkReader_ReadU32(&s, &after);
  EXPECT_EQ(after, 0xABCDu);
  EXPECT_EQ(PackedBoxTreeTest_Query(&t, Aabb{128, 130, 0, 1, 0, 1}), std::vector<uint32_t>{0});
  EXPECT_TRUE(PackedBoxTreeTest_Query(&t, Aabb{129, 130, 0, 1, 0, 1}).empty());
  PackedBoxTree_Free(&t);
}

TEST(PackedBoxTree, PadBytesFollowOddPositions) {
  // Four nodes in a row: the pad byte keeps every node at 12 bytes when the
  // record starts aligned, and the word after the tree reads back.
  std::vector<PackedBoxNodeRecord> nodes(4);
  for (uint32_t i = 0; i < 4; ++i) {
    nodes[i].flags = kPackedBoxFirstLeaf;
    nodes[i].first = uint16_t(i);
    nodes[i].second = uint16_t(i + 1);
  }
  nodes[3].flags |= kPackedBoxSecondLeaf;
  nodes[3].second = 4;
  ChunkBuilder b;
  PackedBoxTreeWriter_Write(b, 5, kPackedBoxTreeTestRoot, nodes);
  EXPECT_EQ(b.Size(), 4u + 24u + 4u * 12u);
  b.U32(77);
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  PackedBoxTree t;
  ASSERT_TRUE(PackedBoxTree_Read(&t, &s));
  uint32_t after = 0;
  ChunkReader_ReadU32(&s, &after);
  EXPECT_EQ(after, 77u);
  EXPECT_EQ(PackedBoxTreeTest_Query(&t, Aabb{0, 1, 0, 1, 0, 1}), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  PackedBoxTree_Free(&t);
}

TEST(PackedBoxTree, HostileTreesAreRefused) {
  struct Case {
    const char* what;
    uint16_t first, second;
    uint8_t flags1;
    uint32_t leaves;
  } cases[] = {
      {"node names itself", 1, 1, kPackedBoxFirstLeaf, 3},
      {"node names the root", 0, 2, kPackedBoxSecondLeaf, 3},
      {"node index past the nodes", 1, 9, kPackedBoxFirstLeaf, 3},
      {"leaf index past the leaves", 7, 2, kPackedBoxFirstLeaf | kPackedBoxSecondLeaf, 3},
  };
  for (const Case& c : cases) {
    PackedBoxNodeRecord n0, n1;
    n0.flags = kPackedBoxFirstLeaf;
    n0.first = 0;
    n0.second = 1;
    n1.flags = c.flags1;
    n1.first = c.first;
    n1.second = c.second;
    ChunkBuilder b;
    PackedBoxTreeWriter_Write(b, c.leaves, kPackedBoxTreeTestRoot, {n0, n1});
    PackedBoxTree t;
    EXPECT_FALSE(PackedBoxTreeTest_Read(b.Take(), &t)) << c.what;
    EXPECT_EQ(t.nodes, nullptr);
    EXPECT_EQ(t.leafCount, 0u);
  }
  // More nodes than the data holds, and a count that would wrap.
  for (uint32_t leaves : {3u, 0xFFFFFFFFu}) {
    ChunkBuilder b;
    PackedBoxTreeWriter_Write(b, leaves, kPackedBoxTreeTestRoot, {PackedBoxNodeRecord{}});
    PackedBoxTree t;
    EXPECT_FALSE(PackedBoxTreeTest_Read(b.Take(), &t)) << leaves;
  }
}

TEST(PackedBoxTree, WalkOfAnUncheckedCycleEnds) {
  // A tree made in memory, not read: the walk skips indices past the nodes
  // and stops at the depth bound instead of following a cycle forever.
  PackedBoxNode nodes[2] = {};
  nodes[0].first = 0;  // itself
  nodes[0].second = 0;
  nodes[0].flags = kPackedBoxSecondLeaf;
  nodes[1].first = 40;  // past the nodes
  nodes[1].second = 3;
  nodes[1].flags = kPackedBoxSecondLeaf;
  PackedBoxTree t;
  t.leafCount = 3;
  t.nodeCount = 2;
  t.root = Aabb{0, 1, 0, 1, 0, 1};
  t.nodes = nodes;
  EXPECT_EQ(PackedBoxTreeTest_Query(&t, t.root).size(), size_t(kPackedBoxTreeMaxDepth));
  EXPECT_EQ(PackedBoxTreeTest_Query(&t, Aabb{0, 0.1f, 0, 0.1f, 0, 0.1f}).size(), size_t(kPackedBoxTreeMaxDepth));
  PackedBoxTreeTestHits hits;
  t.context = &hits;
  EXPECT_TRUE(PackedBoxTree_ReportAll(&t, 1));
  EXPECT_EQ(hits.leaves, std::vector<uint32_t>{3});
  t.nodes = nullptr;
}

TEST(PackedAabbTreeStream, WriteReadRoundTripAndShortData) {
  const float root[6] = {-4, 4, -4, 4, -4, 4};
  const std::vector<int8_t> bytes = {10, 0, 0, -10, 0, 0, 0, 20, 0, 0, -20, 0, 0, 0, 30, 0, 0, -30};
  ChunkBuilder b;
  PackedAabbTreeWriter_Write(b, 3, root, bytes);  // odd: the last record carries one node
  std::vector<uint8_t> stream = b.Take();
  ASSERT_EQ(stream.size(), 4u + 24u + 24u);
  MemReadStream s(stream.data(), uint32_t(stream.size()));
  ChunkReader_EnterBody(&s, uint32_t(stream.size()));
  PackedAabbTree t;
  ASSERT_TRUE(PackedAabbTree_Read(&t, &s));
  EXPECT_EQ(t.nodeCount, 3u);
  EXPECT_EQ(t.root.maxZ, 4.0f);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(t.nodes[i], bytes[i]);
  MemReadStream* out = MemReadStream_Create(256, true);
  ASSERT_TRUE(PackedAabbTree_Write(&t, out));
  ASSERT_EQ(out->Tell(), stream.size());
  EXPECT_EQ(std::vector<uint8_t>(out->data, out->data + out->Tell()), stream);
  delete out;
  PackedAabbTree_Free(&t);
  // One record short of the count.
  stream.resize(stream.size() - 12);
  MemReadStream cut(stream.data(), uint32_t(stream.size()));
  ChunkReader_EnterBody(&cut, uint32_t(stream.size()));
  EXPECT_FALSE(PackedAabbTree_Read(&t, &cut));
  EXPECT_EQ(t.nodes, nullptr);
  EXPECT_EQ(t.nodeCount, 0u);
}
