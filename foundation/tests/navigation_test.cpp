/*
 * Checks the waypoint table, its direction limits, the filters and the box tree. The fixture
 * installs a recording navigation system; tests then publish waypoints, prepare the direction
 * table for them and build the tree, in that order, since each step works on the result of the one
 * before. All of these are reached through globals, which the fixture clears after each test. Tree
 * queries are compared with a plain scan over the waypoints, and hand-made broken trees check the
 * bounds of the walk.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/text/log_hook.h"

namespace {

// The readers accept everything. What matters is the recorded reorder: permutation[i] is the new
// index of the waypoint that was at i.
class RecordingNav : public NavSystem {
 public:
  bool ReadQueryObjects(ChunkReader*) override { return true; }
  bool ReadQueryLists(ChunkReader*) override { return true; }
  bool ReadWaypointGroups(ChunkReader*) override { return true; }
  void ReorderWaypoints(const uint32_t* p, uint32_t n) override { permutation.assign(p, p + n); }
  WaypointDirTable* DirTable() override { return &dir; }
  std::vector<uint32_t> permutation;
  WaypointDirTable dir;
};

// Publishes waypoints (positions, radius 1 m, normal 0) with no links.
void Publish(const std::vector<Vec3>& points, uint16_t radius = 100) {
  uint32_t n = uint32_t(points.size());
  // With no waypoints one record is still allocated, so the pointers are usable. Zeroed records
  // have normal 0, no flags and no links.
  Waypoint* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), n ? n : 1));
  std::memset(w, 0, sizeof(Waypoint) * (n ? n : 1));
  for (uint32_t i = 0; i < n; ++i) {
    w[i].x = points[i].x;
    w[i].y = points[i].y;
    w[i].z = points[i].z;
    // Centimetres: the default of 100 is 1 m.
    w[i].radius = radius;
  }
  uint8_t* states = static_cast<uint8_t*>(Heap_Alloc(n ? n : 1));
  std::memset(states, 0, n ? n : 1);
  WaypointTable_Publish(w, uint16_t(n), nullptr, 0, states);
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { NavSystem_Install(&nav); }
  // The navigation system is a member of the fixture, so it must be uninstalled before the fixture
  // is destroyed. The override is global too and would otherwise leak into the next test.
  void TearDown() override {
    WaypointTree_Release();
    WaypointTable_Release();
    NavSystem_Install(nullptr);
    Waypoint_SetPositionOverride(nullptr);
  }
  RecordingNav nav;
};

TEST_F(NavigationTest, DirectionLimitsBoundTheDistance) {
  // Normal 0 is (0, 0, 1): the ahead points are offset along z alike.
  for (float dx : {3.4f, 3.6f}) {
    Publish({{0, 0, 0}, {dx, 0, 0}});
    // The table holds 16 bytes per waypoint, so it is prepared again after each new set is
    // published.
    ASSERT_TRUE(nav.dir.Prepare());
    uint32_t o = Vec3_Octant(Vec3{1, 0, 0});  // a towards b
    // The second eight bytes of a waypoint's entry are its limits, one per octant. Waypoint 1
    // starts at byte 16 and looks back at 0 in the opposite octant. A limit of 3 reaches up to 3.5
    // m, so 3.4 passes and 3.6 does not.
    nav.dir.data[8 + o] = 3;
    nav.dir.data[16 + 8 + Vec3_OppositeOctant(o)] = 3;
    EXPECT_EQ(WaypointDirTable_OutOfRange(&nav.dir, 0, 1), dx > 3.5f) << dx;
    EXPECT_EQ(WaypointDirTable_OutOfRange(&nav.dir, 1, 0), dx > 3.5f) << dx;
    EXPECT_FALSE(WaypointDirTable_OutOfRange(&nav.dir, 0, 0));
    EXPECT_FALSE(WaypointDirTable_OutOfRange(&nav.dir, 0, 2));  // past the count
  }
  // A limit of 255 covers any distance; an unloaded table never answers true.
  Publish({{0, 0, 0}, {900, 0, 0}});
  ASSERT_TRUE(nav.dir.Prepare());
  // 32 bytes are the entries of both waypoints.
  std::memset(nav.dir.data, 255, 32);
  EXPECT_FALSE(WaypointDirTable_OutOfRange(&nav.dir, 0, 1));
  WaypointDirTable empty;
  EXPECT_FALSE(WaypointDirTable_OutOfRange(&empty, 0, 1));
  // A waypoint at NaN (from a file) is beyond every limit but 255.
  Publish({{0, 0, 0}, {std::nanf(""), 0, 0}});
  ASSERT_TRUE(nav.dir.Prepare());
  std::memset(nav.dir.data, 254, 32);
  // A distance of NaN makes every comparison false, so the answer must not rest on a plain
  // "distance greater than limit".
  EXPECT_TRUE(WaypointDirTable_OutOfRange(&nav.dir, 0, 1));
}

TEST_F(NavigationTest, AheadPointCoversAndOverride) {
  Publish({{1, 2, 3}});
  Vec3 a = Waypoint_AheadPoint(0);
  // One metre along normal 0, from z = 3 to z = 4.
  EXPECT_EQ(a.z, 4.0f);
  Waypoint_SetPositionOverride([](Vec3* out, const Waypoint*) {
    *out = Vec3{9, 9, 9};
    return out;
  });
  EXPECT_EQ(Waypoint_AheadPoint(0).x, 9.0f);
  // The override is still set, yet points around (1, 2, 3) count as covered: coverage uses the
  // stored position.
  const Waypoint* w = &WaypointTable_Get()->waypoints[0];
  EXPECT_TRUE(Waypoint_Covers(w, Vec3{1, 2, 3.5f}));
  EXPECT_TRUE(Waypoint_Covers(w, Vec3{1.9f, 2, 3.0f}));   // in the plane
  EXPECT_FALSE(Waypoint_Covers(w, Vec3{1.2f, 2, 2.5f}));  // well behind it
  EXPECT_FALSE(Waypoint_Covers(w, Vec3{3, 2, 3}));        // outside the radius
}

TEST_F(NavigationTest, FiltersTestAreaFlagsLinksAndDirection) {
  WaypointLink links[2] = {{0, 1, 0, 0}, {0, 0, 0, 0}};
  Waypoint w{};
  w.areaId = 8;
  WaypointFilter f;
  // 11 is 1 + 2 + 8, the link flags that block. A link with flag 4 therefore passes further down.
  EXPECT_EQ(f.linkMask, 11u);
  // 0xFFFF matches any area, so the waypoint with area 8 is accepted until the filter names area
  // 7.
  EXPECT_EQ(f.areaId, 0xFFFF);
  EXPECT_FALSE(f.directionTest);
  EXPECT_TRUE(WaypointFilter_Accept(&f, &w));
  f.areaId = 7;
  EXPECT_FALSE(WaypointFilter_Accept(&f, &w));
  w.areaId = 7;
  EXPECT_TRUE(WaypointFilter_Accept(&f, &w));
  w.flags = 0x20;
  EXPECT_FALSE(WaypointFilter_Accept(&f, &w));
  w.flags = 0;
  f.requireFreeLink = true;
  EXPECT_FALSE(WaypointFilter_Accept(&f, &w));  // no links at all
  w.links = links;
  w.linkCount = 1;
  EXPECT_FALSE(WaypointFilter_Accept(&f, &w));  // its only link is blocked
  // The second link has no flags set, and raising the count brings it into view.
  w.linkCount = 2;
  EXPECT_TRUE(WaypointFilter_Accept(&f, &w));
  f.directionTest = true;
  f.direction = Vec3{0, 0, 1};  // normal 0
  EXPECT_TRUE(WaypointFilter_Accept(&f, &w));
  f.direction = Vec3_Normalized(Vec3{0.2f, 0, 1});  // about 11 degrees off
  EXPECT_FALSE(WaypointFilter_Accept(&f, &w));
  WaypointLink blocked{0, 8, 0, 0}, free{0, 4, 0, 0};
  EXPECT_FALSE(WaypointFilter_AcceptLink(&f, &blocked));
  EXPECT_TRUE(WaypointFilter_AcceptLink(&f, &free));
  // The clone belongs to the caller, who deletes it.
  WaypointFilter* copy = WaypointFilter_Clone(&f);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->areaId, 7);
  delete copy;
  WaypointQuery q;
  EXPECT_TRUE(q.IsComplete());
  EXPECT_EQ(q.filter->areaId, 0xFFFF);
}

void NavCollect(uint32_t item, void* ctx) { static_cast<std::vector<uint32_t>*>(ctx)->push_back(item); }

TEST_F(NavigationTest, TreeQueriesMatchBruteForceAndReorderIsAPermutation) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> pos(-40.0f, 40.0f);
  std::uniform_int_distribution<int> normal(0, 255), radius(20, 300);
  // A node has four slots, so 4 and 5 lie on either side of needing a second node. Zero waypoints
  // is a successful build with no nodes.
  for (uint32_t n : {0u, 1u, 3u, 4u, 5u, 17u, 1000u}) {
    std::vector<Vec3> pts(n);
    for (Vec3& p : pts) p = Vec3{pos(rng), pos(rng) * 0.2f, pos(rng)};
    Publish(pts);
    Waypoint* w = WaypointTable_Get()->waypoints;
    for (uint32_t i = 0; i < n; ++i) {
      w[i].normalIndex = uint8_t(normal(rng));
      w[i].radius = uint16_t(radius(rng));
      // Tagging each record before the build lets the test find out where the build moved it.
      w[i].flags = uint16_t(i);  // marks the original index
    }
    ASSERT_TRUE(nav.dir.Prepare());
    // The first byte of each direction entry carries the index modulo 256 (300 becomes 44), to
    // show that the entries move along with their waypoints.
    for (uint32_t i = 0; i < n; ++i) nav.dir.data[16 * i] = uint8_t(i);
    nav.permutation.clear();
    ASSERT_TRUE(WaypointTree_Build());
    if (n == 0) {
      EXPECT_EQ(WaypointTree_Get()->nodes, nullptr);
      continue;
    }
    ASSERT_EQ(nav.permutation.size(), n);
    std::vector<uint32_t> sorted = nav.permutation;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the permutation must read 0 to n - 1: nothing lost and nothing given twice.
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
    for (uint32_t i = 0; i < n; ++i) {
      // w is still the array fetched before the build, so the records are reordered in place.
      EXPECT_EQ(w[nav.permutation[i]].flags, uint16_t(i));
      EXPECT_EQ(nav.dir.data[16 * nav.permutation[i]], uint8_t(i));
    }
    if (n <= 4) {
      EXPECT_EQ(WaypointTree_Get()->nodeCount, 1u);
      if (n == 3) {
        // Three waypoints fill three slots, and the unused fourth holds 0, the mark of an empty
        // slot.
        EXPECT_EQ(WaypointTree_Get()->nodes[0].child[3], 0u);
      }
    }
    for (int q = 0; q < 40; ++q) {
      Vec3 c{pos(rng), pos(rng) * 0.2f, pos(rng)};
      Aabb query{c.x - 6, c.x + 6, c.y - 6, c.y + 6, c.z - 6, c.z + 6};
      std::vector<uint32_t> got;
      WaypointTree_QueryBox(query, &NavCollect, &got);
      std::set<uint32_t> hit, want;
      for (uint32_t i : got) {
        Aabb b;
        ASSERT_TRUE(Waypoint_GetBox(i, &b));
        // The query may offer waypoints whose own box misses, so the exact test is applied before
        // comparing. A waypoint that is missing altogether would still show up as a difference.
        if (Aabb_Overlaps(b, query)) hit.insert(i);
      }
      for (uint32_t i = 0; i < n; ++i) {
        Aabb b;
        Waypoint_GetBox(i, &b);
        if (Aabb_Overlaps(b, query)) want.insert(i);
      }
      EXPECT_EQ(hit, want) << "n=" << n;
      Vec3 d = Vec3_Normalized(Vec3{pos(rng), 0, pos(rng)});
      got.clear();
      WaypointTree_QueryRay(Bvh4Ray_Make(c, d, 50.0f), &NavCollect, &got);
      std::set<uint32_t> rayHit(got.begin(), got.end());
      for (uint32_t i = 0; i < n; ++i) {
        Aabb b;
        Waypoint_GetBox(i, &b);
        // A box the ray passes through the centre of must be among the hits.
        Vec3 m = Aabb_Centre(b);
        Vec3 rel = Vec3_Sub(m, c);
        // t is how far along the ray the centre lies, and what remains of rel after taking that
        // part away is its distance from the ray.
        float t = Vec3_Dot(rel, d);
        if (t > 0 && t < 50.0f && Vec3_Length(Vec3_Sub(rel, Vec3_Scale(d, t))) < 1e-3f) {
          EXPECT_TRUE(rayHit.count(i));
        }
      }
    }
  }
}

TEST_F(NavigationTest, WaypointBoxIsTheTurnedCube) {
  Publish({{5, 0, 0}}, 200);
  WaypointTable_Get()->waypoints[0].normalIndex = 0;
  Aabb b;
  ASSERT_TRUE(Waypoint_GetBox(0, &b));
  // A radius of 200 cm gives a cube of half size 2 m, so x runs from 3 to 7.
  EXPECT_NEAR(b.minX, 3.0f, 1e-5f);
  EXPECT_NEAR(b.maxX, 7.0f, 1e-5f);
  EXPECT_NEAR(b.maxZ - b.minZ, 4.0f, 1e-5f);
  // Index 1 is past the single waypoint and must be refused.
  EXPECT_FALSE(Waypoint_GetBox(1, &b));
}


// The point query walks a tree read from a file: inner children that do not
// point forward, leaf ranges past the table and a walk deeper than its stack
// are handled without reading or writing outside the tree.
TEST_F(NavigationTest, PointQueryDistrustsTheTree) {
  Publish({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // Replaces the global tree's nodes. Every slot gets a box around the query point, so the child
  // words alone decide where the walk goes.
  auto grow = [](uint32_t count) {
    Bvh4* tree = WaypointTree_Get();
    Bvh4_Free(tree);
    tree->nodes = Bvh4_AllocNodes(count);
    tree->nodeCount = count;
    for (uint32_t i = 0; i < count; ++i)
      for (uint32_t k = 0; k < 4; ++k) Bvh4Node_SetBox(&tree->nodes[i], k, Aabb{-10, 10, -10, 10, -10, 10});
    return tree;
  };
  struct Seen {
    std::vector<uint32_t> offered;
    // No waypoint has index 999, so by default nothing is accepted and the walk runs to its end.
    uint32_t acceptAt = 999;
  };
  auto collect = [](uint32_t w, void* c) {
    Seen* s = static_cast<Seen*>(c);
    s->offered.push_back(w);
    // Returning true accepts the waypoint and ends the query.
    return w == s->acceptAt;
  };
  const Aabb point{0.5f, 0.5f, 0, 0, 0, 0};

  Bvh4* tree = grow(3);
  // A child word holds an index in the upper 24 bits and a count in the low 8. Count 0 means an
  // inner node, otherwise the index is the first waypoint of a leaf. The word 0 is empty, as the
  // root is nobody's child.
  tree->nodes[0].child[0] = (1u << 8);       // inner: node 1
  tree->nodes[0].child[1] = (0u << 8) | 0;   // empty
  tree->nodes[0].child[2] = (0u << 8);       // empty
  tree->nodes[0].child[3] = (9u << 8);       // past the node count
  tree->nodes[1].child[0] = (0u << 8) | 2;   // waypoints 0 and 1
  tree->nodes[1].child[1] = (1u << 8);       // back to itself
  tree->nodes[1].child[2] = (2u << 8) | 200; // waypoints 2.. past the table
  tree->nodes[1].child[3] = 0;
  Seen seen;
  EXPECT_FALSE(WaypointTree_QueryPoint(point, collect, &seen));
  // The leaf of 200 starting at waypoint 2 is cut off at the table's three entries, and the link
  // from node 1 to itself is not followed.
  EXPECT_EQ(seen.offered, (std::vector<uint32_t>{0, 1, 2}));
  seen = Seen{};
  seen.acceptAt = 1;
  EXPECT_TRUE(WaypointTree_QueryPoint(point, collect, &seen));
  EXPECT_EQ(seen.offered, (std::vector<uint32_t>{0, 1}));
  // Slot 0 is the only way to node 1, so moving its minimum x to 20, beyond the point at 0.5,
  // hides every leaf.
  tree->nodes[0].rows[kBvh4MinX][0] = 20;  // slot 0 no longer meets the point
  seen = Seen{};
  EXPECT_FALSE(WaypointTree_QueryPoint(point, collect, &seen));
  EXPECT_TRUE(seen.offered.empty());

  // Every slot of node i names node i + 1: three more pending nodes per
  // level, past 128 after some forty levels.
  tree = grow(64);
  for (uint32_t i = 0; i + 1 < 64; ++i)
    for (uint32_t k = 0; k < 4; ++k) tree->nodes[i].child[k] = (i + 1) << 8;
  tree->nodes[63].child[0] = (0u << 8) | 1;
  // Earlier calls may have logged on this thread, so only the difference counts.
  const uint32_t before = Log_ThreadMessageCount();
  seen = Seen{};
  EXPECT_FALSE(WaypointTree_QueryPoint(point, collect, &seen));
  EXPECT_EQ(Log_ThreadMessageCount(), before + 1);
  // The only leaf hangs from node 63, and the walk gives up before it gets there.
  EXPECT_TRUE(seen.offered.empty());
}

}  // namespace
