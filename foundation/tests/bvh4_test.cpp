/*
 * Checks the reading, writing, node tests and building of a four-way box tree. Records are
 * assembled as plain bytes and read through a memory stream, so sound and damaged input take the
 * same path. Built trees are compared with a linear scan over seeded random boxes; a query may
 * hand out more items than it overlaps, so the collected items are filtered before the comparison.
 * Throughout, a child word has a leaf's item count in its low byte and an index above it: count 0
 * makes the index a node, and a zero word is an empty slot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/bvh4.h"
#include "foundation/streams/memory_stream.h"

namespace {

// Lays out a record as version, node count, an extra word for version 2 alone, then the nodes
// exactly as they lie in memory. For other versions the extra argument is dropped, so a caller
// passing it with version 1 has no effect on the bytes.
std::vector<uint8_t> TreeRecord(uint32_t version, uint32_t extra, const std::vector<Bvh4Node>& nodes) {
  std::vector<uint8_t> out;
  auto word = [&out](uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
  };
  word(version);
  word(uint32_t(nodes.size()));
  if (version == 2) word(extra);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(nodes.data());
  out.insert(out.end(), p, p + nodes.size() * sizeof(Bvh4Node));
  return out;
}

// The record has no chunk header of its own, so the whole buffer is entered as a chunk body. That
// gives the reader an end to measure the node count against.
bool ReadTree(Bvh4* tree, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return Bvh4_Read(tree, &s);
}

TEST(Bvh4Test, VersionOneGetsImplicitChildren) {
  std::vector<Bvh4Node> nodes(5);
  for (Bvh4Node& n : nodes) Bvh4Node_Clear(&n);
  // The low byte 0x01 marks a leaf of one item at position 2, so the implicit numbering must leave
  // it alone.
  nodes[1].child[1] = 0x0201;  // a leaf keeps its word
  nodes[2].stamp[0] = 77;      // stamps are stored as read
  Bvh4 tree;
  ASSERT_TRUE(ReadTree(&tree, TreeRecord(1, 0, nodes)));
  ASSERT_EQ(tree.nodeCount, 5u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(tree.nodes) % 128, 0u);
  // Slot s of node k implicitly points to node 4k + s + 1. With five nodes the root gets 1 to 4,
  // stored above the count byte as 0x100 to 0x400.
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(tree.nodes[0].child[k], (k + 1) << 8);
  // Node 1's first child would be node 5, past the last node: none.
  EXPECT_EQ(tree.nodes[1].child[0], 0u);
  EXPECT_EQ(tree.nodes[1].child[1], 0x0201u);
  EXPECT_EQ(tree.nodes[2].stamp[0], 77u);
  // A version 1 record stores no extra word; the reader supplies 1, not the 0 passed to
  // TreeRecord.
  EXPECT_EQ(tree.extra, 1u);
  Bvh4_Free(&tree);
}

TEST(Bvh4Test, BadRecordsAreRefused) {
  std::vector<Bvh4Node> nodes(3);
  for (Bvh4Node& n : nodes) Bvh4Node_Clear(&n);
  Bvh4 tree;
  // Version 3 fails after its version word.
  std::vector<uint8_t> v3 = TreeRecord(2, 0, nodes);
  // Words are stored low byte first, so changing byte 0 alone changes the version from 2 to 3.
  v3[0] = 3;
  EXPECT_FALSE(ReadTree(&tree, v3));
  EXPECT_EQ(tree.nodes, nullptr);
  std::vector<uint8_t> v0 = v3;
  v0[0] = 0;
  EXPECT_FALSE(ReadTree(&tree, v0));
  // Version-2 child indices must point forward inside the block.
  struct Case {
    uint32_t node, slot, index;
    bool ok;
  } cases[] = {{0, 0, 1, true}, {0, 3, 2, true}, {1, 0, 1, false}, {2, 0, 1, false}, {0, 1, 3, false},
               {0, 2, 0xFFFFFF, false}};
  // With three nodes, node 0 may name 1 or 2. Node 1 naming itself, node 2 naming node 1, and
  // index 3, equal to the count, are refused. Requiring child indices to grow rules out cycles, so
  // a descent must end.
  for (const Case& c : cases) {
    std::vector<Bvh4Node> n = nodes;
    n[c.node].child[c.slot] = c.index << 8;
    EXPECT_EQ(ReadTree(&tree, TreeRecord(2, 0, n)), c.ok) << c.node << " " << c.index;
    EXPECT_EQ(tree.nodes != nullptr, c.ok);
    // Runs after refused records too: a failed read leaves nodes null, and freeing such a tree is
    // part of what is exercised here.
    Bvh4_Free(&tree);
  }
  // More nodes than bytes.
  std::vector<uint8_t> cut = TreeRecord(2, 0, nodes);
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(ReadTree(&tree, cut));
  // A huge count followed by a cut-off extra word: the failed stream has no
  // bytes for the nodes, so nothing is allocated for them.
  std::vector<uint8_t> huge = {2, 0, 0, 0, 5, 0, 0x3F, 1, 5, 0};
  EXPECT_FALSE(ReadTree(&tree, huge));
  EXPECT_EQ(tree.nodes, nullptr);
  // A count of 0 succeeds with no nodes.
  EXPECT_TRUE(ReadTree(&tree, TreeRecord(1, 0, {})));
  EXPECT_EQ(tree.nodeCount, 0u);
}

TEST(Bvh4Test, WriteReadRoundTrip) {
  std::vector<Bvh4Node> nodes(2);
  for (Bvh4Node& n : nodes) Bvh4Node_Clear(&n);
  Bvh4_PackNode(&nodes[0], Aabb{0, 1, 0, 1, 0, 1}, Aabb{1, 2, 0, 1, 0, 1}, Aabb_Empty(), Aabb_Empty());
  // Count 0 with index 1 links node 0 to node 1; the word 0x0301 below is a leaf with one item at
  // position 3.
  nodes[0].child[0] = 1u << 8;
  nodes[1].child[0] = 0x0301;
  Bvh4 tree;
  ASSERT_TRUE(ReadTree(&tree, TreeRecord(2, 1, nodes)));
  MemReadStream* w = MemReadStream_Create(64, true);
  ASSERT_TRUE(Bvh4_Write(&tree, w));
  // Only the bytes up to the write position belong to the record, and they are copied out before
  // the stream is deleted.
  std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;
  Bvh4 back;
  ASSERT_TRUE(ReadTree(&back, bytes));
  EXPECT_EQ(back.extra, 1u);
  EXPECT_EQ(std::memcmp(back.nodes, tree.nodes, 2 * sizeof(Bvh4Node)), 0);
  Aabb b = Bvh4Node_GetBox(&back.nodes[0], 1);
  EXPECT_EQ(b.minX, 1.0f);
  EXPECT_EQ(b.maxX, 2.0f);
  Bvh4_Free(&tree);
  Bvh4_Free(&back);
}

TEST(Bvh4Test, RayParallelToASlabStartingInsideHits) {
  Bvh4Node n;
  Bvh4Node_Clear(&n);
  Bvh4Node_SetBox(&n, 0, Aabb{0, 1, 0, 1, 0, 1});
  Bvh4Node_SetBox(&n, 1, Aabb{2, 3, 0, 1, 0, 1});
  Bvh4Node_SetBox(&n, 2, Aabb{0, 1, 5, 6, 0, 1});
  // Along +x at y = 0.5, z = 0 (on the slab boundary z = 0, parallel to it).
  Bvh4Ray ray = Bvh4Ray_Make(Vec3{-1, 0.5f, 0}, Vec3{1, 0, 0}, 10.0f);
  EXPECT_EQ(Bvh4Node_TestRay(&n, ray, 10.0f), 0x3u);  // the empty slot 3 is missed too
  // From x = -1 the ray enters slot 0 at t = 1 and slot 1 at t = 3, so a limit of 2.5 keeps bit 0
  // only.
  EXPECT_EQ(Bvh4Node_TestRay(&n, ray, 2.5f), 0x1u);   // maxT stops before slot 1
  // Starting inside slot 0 and pointing away still hits it.
  Bvh4Ray inside = Bvh4Ray_Make(Vec3{0.5f, 0.5f, 0.5f}, Vec3{0, 0, -1}, 1.0f);
  EXPECT_EQ(Bvh4Node_TestRay(&n, inside, 1.0f) & 1u, 1u);
  EXPECT_EQ(Bvh4Node_TestBox(&n, Aabb{1, 2, 0, 0, 0, 0}), 0x3u);  // touching counts
}

// Independent slab test of one box for the brute-force checks.
bool RayHitsBox(const Vec3& o, const Vec3& d, float maxT, const Aabb& b) {
  float lo = 0.0f, hi = maxT;
  const float mins[3] = {b.minX, b.minY, b.minZ}, maxs[3] = {b.maxX, b.maxY, b.maxZ};
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int a = 0; a < 3; ++a) {
    if (ds[a] == 0.0f) {
      if (os[a] < mins[a] || os[a] > maxs[a]) return false;
      continue;
    }
    float t1 = (mins[a] - os[a]) / ds[a], t2 = (maxs[a] - os[a]) / ds[a];
    lo = std::max(lo, std::min(t1, t2));
    hi = std::min(hi, std::max(t1, t2));
  }
  return lo <= hi;
}

void Collect(uint32_t item, void* ctx) { static_cast<std::vector<uint32_t>*>(ctx)->push_back(item); }

TEST(AabbTreeTest, QueriesMatchBruteForce) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(0.2f, 3.0f);
  for (uint32_t n : {1u, 3u, 4u, 5u, 17u, 1000u}) {
    std::vector<AabbTreeItem> items(n);
    std::vector<Aabb> boxes(n);
    for (uint32_t i = 0; i < n; ++i) {
      Vec3 c{pos(rng), pos(rng) * 0.1f, pos(rng)};
      float h = size(rng);
      boxes[i] = Aabb{c.x - h, c.x + h, c.y - h, c.y + h, c.z - h, c.z + h};
      items[i] = AabbTreeItem{c, i, boxes[i]};
    }
    // The fill value is no valid position, so an entry the builder leaves unwritten fails the
    // permutation check below.
    std::vector<uint32_t> order(n, 0xFFFFFFFFu);
    Bvh4 tree;
    ASSERT_TRUE(AabbTree_Build(&tree, items.data(), n, order.data()));
    // m becomes the smallest power of four, at least 4, that holds n. A complete four-way tree
    // over m slots has 1 + 4 + ... + m/4 = (m - 1)/3 nodes: n = 17 gives m = 64 and 21 nodes.
    uint64_t m = 4;
    while (m < n) m *= 4;
    EXPECT_EQ(tree.nodeCount, n <= 4 ? 1u : uint32_t((m - 1) / 3)) << n;
    EXPECT_TRUE(Bvh4_Validate(&tree));
    // The order is a permutation; leaves name positions in it.
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
    std::vector<uint32_t> atPosition(n);
    // order maps an item to its position, while queries report positions, so the inverse is needed
    // to get back to the boxes.
    for (uint32_t i = 0; i < n; ++i) atPosition[order[i]] = i;
    for (int q = 0; q < 50; ++q) {
      Vec3 c{pos(rng), pos(rng) * 0.1f, pos(rng)};
      float h = size(rng) * 4.0f;
      Aabb query{c.x - h, c.x + h, c.y - h, c.y + h, c.z - h, c.z + h};
      std::vector<uint32_t> got;
      Bvh4_QueryBox(&tree, query, &Collect, &got);
      // Leaf slots hand out all their items; the caller tests each one.
      std::set<uint32_t> hit;
      for (uint32_t p : got)
        if (Aabb_Overlaps(query, boxes[atPosition[p]])) hit.insert(atPosition[p]);
      EXPECT_EQ(std::set<uint32_t>(got.begin(), got.end()).size(), got.size()) << "an item visited twice";
      std::set<uint32_t> want;
      for (uint32_t i = 0; i < n; ++i)
        if (Aabb_Overlaps(query, boxes[i])) want.insert(i);
      EXPECT_EQ(hit, want) << "n=" << n;

      Vec3 o{pos(rng), 0.0f, pos(rng)};
      // Every third ray has a y direction of exactly 0, which keeps the parallel-slab case in the
      // random mix. Normalizing makes the limit 60 a distance.
      Vec3 d = Vec3_Normalized(Vec3{pos(rng), q % 3 == 0 ? 0.0f : pos(rng) * 0.02f, pos(rng)});
      got.clear();
      Bvh4_QueryRay(&tree, Bvh4Ray_Make(o, d, 60.0f), &Collect, &got);
      hit.clear();
      for (uint32_t p : got)
        if (RayHitsBox(o, d, 60.0f, boxes[atPosition[p]])) hit.insert(atPosition[p]);
      want.clear();
      for (uint32_t i = 0; i < n; ++i)
        if (RayHitsBox(o, d, 60.0f, boxes[i])) want.insert(i);
      EXPECT_EQ(hit, want) << "ray, n=" << n;
    }
    Bvh4_Free(&tree);
  }
}

TEST(AabbTreeTest, FewItemsMakeOneNodeWithEmptySlots) {
  AabbTreeItem items[3];
  for (uint32_t i = 0; i < 3; ++i) items[i] = AabbTreeItem{Vec3{float(i), 0, 0}, i, Aabb{float(i), float(i) + 0.5f, 0, 1, 0, 1}};
  uint32_t order[3];
  Bvh4 tree;
  ASSERT_TRUE(AabbTree_Build(&tree, items, 3, order));
  ASSERT_EQ(tree.nodeCount, 1u);
  for (uint32_t i = 0; i < 3; ++i) {
    // One item per slot: item 2 gives the word 0x0201. The unused fourth slot stays 0 and must not
    // match even the enormous box below.
    EXPECT_EQ(tree.nodes[0].child[i], 1u | (i << 8));
    EXPECT_EQ(order[i], i);
  }
  EXPECT_EQ(tree.nodes[0].child[3], 0u);
  EXPECT_EQ(Bvh4Node_TestBox(&tree.nodes[0], Aabb{-1e20f, 1e20f, -1e20f, 1e20f, -1e20f, 1e20f}), 0x7u);
  Bvh4_Free(&tree);
  EXPECT_TRUE(AabbTree_Build(&tree, items, 0, order));
  EXPECT_EQ(tree.nodes, nullptr);
}

TEST(AabbTreeTest, NoMemoryLeavesNoTree) {
  std::vector<AabbTreeItem> items(40);
  for (uint32_t i = 0; i < 40; ++i) items[i] = AabbTreeItem{Vec3{float(i), 0, 0}, i, Aabb{float(i), float(i), 0, 0, 0, 0}};
  std::vector<uint32_t> order(40);
  int64_t live = Heap_LiveBlocks();
  Bvh4 tree;
  // Makes an allocation inside the build fail. Setting -1 afterwards ends the forced failures
  // before other tests run, and the unchanged live block count shows that the failed build kept
  // nothing.
  Heap_FailAfter(1);
  EXPECT_FALSE(AabbTree_Build(&tree, items.data(), 40, order.data()));
  Heap_FailAfter(-1);
  EXPECT_EQ(tree.nodes, nullptr);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

}  // namespace
