#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_tree.h"
#include "tools/waypoint_writer.h"

namespace {

WaypointSpec Point(float x, float y, float z, float radius, uint16_t flags = 0, uint16_t area = 0) {
  WaypointSpec s;
  s.x = x, s.y = y, s.z = z;
  s.radius = radius;
  s.flags = flags;
  s.areaId = area;
  s.normalIndex = 252;
  return s;
}

TEST(WaypointNormals, TableRowsAndTheMissingLastIndex) {
  auto eq = [](Vec3 a, Vec3 b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-6f; };
  EXPECT_TRUE(eq(Waypoint_Normal(0), Vec3{0, 0, 1}));
  EXPECT_TRUE(eq(Waypoint_Normal(201), Vec3{0, 0, -1}));
  EXPECT_TRUE(eq(Waypoint_Normal(252), Vec3{0, -1, 0}));
  EXPECT_TRUE(eq(Waypoint_Normal(253), Vec3{0, 1, 0}));
  EXPECT_TRUE(eq(Waypoint_Normal(254), Vec3{1, 0, 0}));
  EXPECT_TRUE(eq(Waypoint_Normal(255), Vec3{0, -1, 0}));
  // 252 distinct unit vertices, five-fold symmetric about z: each turned by
  // 72 degrees is another row.
  for (int i = 0; i < 252; ++i) {
    const Vec3 v = Waypoint_Normal(uint8_t(i));
    EXPECT_NEAR(Vec3_Length(v), 1.0f, 1e-5f) << i;
    const float c = std::cos(1.2566371f), s = std::sin(1.2566371f);
    const Vec3 turned{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
    int same = 0, image = 0;
    for (int j = 0; j < 252; ++j) {
      same += Vec3_DistanceSq(v, Waypoint_Normal(uint8_t(j))) < 1e-8f;
      image += Vec3_DistanceSq(turned, Waypoint_Normal(uint8_t(j))) < 1e-8f;
    }
    EXPECT_EQ(same, 1) << i;
    EXPECT_EQ(image, 1) << i;
  }
}

class WaypointGraphTest : public NavGraphTest {};

TEST_F(WaypointGraphTest, NormalIndex255LoadsAsTheUpRowWithAMessage) {
  WaypointSpec w = Point(0, 0, 0, 1);
  w.normalIndex = 255;
  ASSERT_TRUE(Load({w, Point(5, 0, 0, 1)}, {}));
  EXPECT_EQ(WaypointTable_Get()->waypoints[At(0, 0, 0)].normalIndex, 252);
  bool told = false;
  for (const std::string& m : NavTestLog()) told = told || m.find("normal 255") != std::string::npos;
  EXPECT_TRUE(told);
}

// The tree's answer against the whole table: with a search box around
// everything the tree sees every waypoint, so the best score of the table
// wins; excluded and other-area waypoints never do.
TEST_F(WaypointGraphTest, FindNearestMatchesAFullScanOnRandomTables) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50.0f, 50.0f), rad(0.3f, 4.0f);
  for (int round = 0; round < 20; ++round) {
    std::vector<WaypointSpec> w;
    for (int i = 0; i < 60; ++i)
      w.push_back(Point(pos(rng), pos(rng) * 0.1f, pos(rng), rad(rng), (i % 7 == 0) ? 0x20 : 0, uint16_t(i % 3)));
    ASSERT_TRUE(Load(w, {}));
    const WaypointTable* t = WaypointTable_Get();
    WaypointFilter f;
    f.searchBox = Aabb{-1000, 1000, -1000, 1000, -1000, 1000};
    f.areaId = uint16_t(round % 4 == 3 ? 0xFFFF : round % 3);
    for (int probe = 0; probe < 10; ++probe) {
      const Vec3 p{pos(rng), 0.0f, pos(rng)};
      uint16_t best = kWaypointNone;
      float bestScore = 1e30f;
      for (uint16_t i = 0; i < t->count; ++i) {
        const Waypoint& x = t->waypoints[i];
        if ((x.flags & 0x20) || (f.areaId != 0xFFFF && uint16_t(x.areaId) != f.areaId)) continue;
        const float s = Vec3_DistanceSq(p, Waypoint_Position(x)) / (float(x.radius) * 0.01f);
        if (s < bestScore) bestScore = s, best = i;
      }
      EXPECT_EQ(Waypoint_FindNearest(p, &f), best);
    }
    WaypointTree_Release();
    WaypointTable_Release();
  }
}

// The answer of the search box's tree walk in the tree's own order, the
// first visited waypoint winning ties.
struct TreeOrderNearest {
  const WaypointTable* table;
  const WaypointFilter* filter;
  Vec3 point;
  float best = 1e30f;
  uint16_t found = kWaypointNone;
  static void Visit(uint32_t i, void* context) {
    TreeOrderNearest* n = static_cast<TreeOrderNearest*>(context);
    const Waypoint& x = n->table->waypoints[i];
    if (x.flags & 0x20) return;
    const float s = Vec3_DistanceSq(n->point, Waypoint_Position(x)) / (float(x.radius) * 0.01f);
    if (s < n->best && WaypointFilter_Accept(n->filter, &x)) n->best = s, n->found = uint16_t(i);
  }
};

uint16_t NearestInTreeOrder(const Vec3& p, const WaypointFilter& f) {
  TreeOrderNearest n{WaypointTable_Get(), &f, p};
  const Aabb& o = f.searchBox;
  WaypointTree_QueryBox(Aabb{p.x + o.minX, p.x + o.maxX, p.y + o.minY, p.y + o.maxY, p.z + o.minZ, p.z + o.maxZ},
                        &TreeOrderNearest::Visit, &n);
  return n.found;
}

// The search passes over the parts of the tree that cannot win: on dense
// tables with turned waypoints of mixed radii, filtered areas, points off
// the ground and outside the table, grids whose points lie exactly between
// waypoints (equal scores), tables far from the origin and search boxes
// much wider than the table, search boxes that leave out the nearest
// waypoint's leaf, it answers what the walk of the whole search box answers.
TEST_F(WaypointGraphTest, FindNearestAnswersAsTheWholeSearchBoxWalk) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-60.0f, 60.0f), rad(0.2f, 3.0f), lift(-3.0f, 3.0f);
  std::uniform_int_distribution<int> normal(0, 251);
  for (int round = 0; round < 12; ++round) {
    std::vector<WaypointSpec> w;
    const bool grid = round % 3 == 0;
    const float off = round % 4 == 3 ? 5000.0f : 0.0f;
    for (int i = 0; i < 900; ++i) {
      WaypointSpec s = grid ? Point(float(i % 30) * 4.0f - 60.0f, 0.0f, float(i / 30) * 4.0f - 60.0f, 1.5f)
                            : Point(pos(rng), lift(rng), pos(rng), rad(rng), (i % 11 == 0) ? 0x20 : 0, uint16_t(i % 3));
      if (!grid && i % 4 == 0) s.normalIndex = uint8_t(normal(rng));
      s.x += off;
      s.z -= off;
      w.push_back(s);
    }
    ASSERT_TRUE(Load(w, {}));
    ASSERT_NE(WaypointTree_PointGrid(), nullptr) << "the search runs over the point grid";
    WaypointFilter f;
    f.thirdFlag = false;
    f.areaId = uint16_t(!grid && round % 4 == 1 ? 1 : 0xFFFF);
    if (round % 5 == 4) f.searchBox = Aabb{-30, 30, -5, 5, -30, 30};
    if (round % 6 == 5) f.searchBox = Aabb{-300, 300, -50, 50, -300, 300};
    // Off the point on one side: the nearest cells' leaves may miss it.
    if (round % 5 == 3) f.searchBox = Aabb{1, 9, -5, 5, -9, 9};
    int found = 0;
    for (int probe = 0; probe < 300; ++probe) {
      // On a grid, points on the middle lines and corners between waypoints,
      // and points anywhere over it.
      Vec3 p = grid && probe % 3 != 2
                   ? Vec3{float(probe % 29) * 4.0f - 58.0f + (probe % 2 ? 0.0f : 2.0f), 0.5f,
                          float(probe % 23) * 4.0f - 58.0f}
                   : Vec3{pos(rng) * (probe % 5 == 0 ? 1.4f : 1.0f), lift(rng), pos(rng)};
      p.x += off;
      p.z -= off;
      const uint16_t want = NearestInTreeOrder(p, f);
      found += want != kWaypointNone;
      ASSERT_EQ(Waypoint_FindNearest(p, &f), want) << "round " << round << " probe " << probe;
    }
    EXPECT_GT(found, 100) << round;
    WaypointTree_Release();
    WaypointTable_Release();
  }
}

// A tree read from a file need not be built from its table: leaf ranges
// overlap or leave waypoints out, a leaf's box may lie away from its
// waypoints or be inverted. The search still answers what the search box's
// walk of that tree answers, and again once the table is reordered under
// the same tree.
TEST_F(WaypointGraphTest, FindNearestAnswersAsTheWalkOfATreeReadFromTheFile) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> pos(-60.0f, 60.0f), rad(0.2f, 3.0f), lift(-3.0f, 3.0f);
  std::uniform_real_distribution<float> half(0.5f, 30.0f), unit(0.0f, 1.0f);
  constexpr uint32_t kWaypoints = 600;
  std::vector<WaypointSpec> w;
  for (uint32_t i = 0; i < kWaypoints; ++i)
    w.push_back(Point(pos(rng), lift(rng), pos(rng), rad(rng), (i % 13 == 0) ? 0x20 : 0, uint16_t(i % 3)));
  // A root over four nodes of four leaves each.
  std::vector<std::vector<float>> inner(4, std::vector<float>{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f});
  std::vector<uint32_t> words;
  for (uint32_t n = 0; n < 4; ++n) {
    std::vector<std::vector<float>> boxes;
    std::vector<uint32_t> leaves;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t kind = 1 + rng() % 255, first = rng() % (kWaypoints - kind + 1);
      const WaypointSpec& at = w[first];
      std::vector<float> b;
      if (unit(rng) < 0.5f) {
        // Around its first waypoint.
        const float hx = half(rng), hz = half(rng);
        b = {at.x - hx, at.x + hx, at.y - 4.0f, at.y + 4.0f, at.z - hz, at.z + hz};
      } else {
        const float x = pos(rng), z = pos(rng), hx = half(rng), hz = half(rng);
        b = {x - hx, x + hx, -5.0f, 5.0f, z - hz, z + hz};
      }
      if (n == 3 && k == 3) std::swap(b[0], b[1]);  // inverted: met by no box
      for (int a = 0; a < 6; a += 2) {
        inner[n][a] = std::fmin(inner[n][a], b[a]);
        inner[n][a + 1] = std::fmax(inner[n][a + 1], b[a + 1]);
      }
      boxes.push_back(b);
      leaves.push_back(kind | first << 8);
    }
    const std::vector<uint32_t> node = WaypointWriter_Node(boxes, leaves);
    words.insert(words.end(), node.begin(), node.end());
  }
  std::vector<uint32_t> root = WaypointWriter_Node(inner, {1u << 8, 2u << 8, 3u << 8, 4u << 8});
  root.insert(root.end(), words.begin(), words.end());
  ASSERT_TRUE(Load(w, {}, WaypointWriter_TreeRecord(2, 1, root)));
  auto compare = [&](const char* what) {
    ASSERT_NE(WaypointTree_PointGrid(), nullptr) << what;
    WaypointFilter f;
    f.thirdFlag = false;
    int found = 0;
    for (int probe = 0; probe < 600; ++probe) {
      f.areaId = uint16_t(probe % 4 == 3 ? 1 : 0xFFFF);
      const float size = probe % 3 == 0 ? 2.0f : probe % 3 == 1 ? 10.0f : 80.0f;
      f.searchBox = Aabb{-size, size, -size, size, -size, size};
      const Vec3 p{pos(rng) * 1.2f, lift(rng), pos(rng) * 1.2f};
      const uint16_t want = NearestInTreeOrder(p, f);
      found += want != kWaypointNone;
      ASSERT_EQ(Waypoint_FindNearest(p, &f), want) << what << " probe " << probe;
    }
    EXPECT_GT(found, 200) << what;
  };
  compare("as read");
  std::vector<uint32_t> reversed(kWaypoints);
  for (uint32_t i = 0; i < kWaypoints; ++i) reversed[i] = kWaypoints - 1 - i;
  ASSERT_TRUE(WaypointTable_Reorder(reversed.data(), kWaypoints, nullptr));
  compare("reordered");
}

TEST_F(WaypointGraphTest, FindNearestScoresByRadiusAndFallsBackOnlyWhenAllowed) {
  ASSERT_TRUE(Load({Point(0, 0, 0, 1), Point(4, 0, 0, 2), Point(40, 0, 0, 1, 0x20), Point(100, 0, 0, 4)}, {}));
  WaypointFilter f;
  // Equal distance: the larger waypoint serves.
  EXPECT_EQ(Waypoint_FindNearest(Vec3{2, 0, 0}, &f), At(4, 0, 0));
  // Nothing in the box: the whole table with the fallback (the far but large
  // waypoint scores best), nothing without.
  EXPECT_EQ(Waypoint_FindNearest(Vec3{60, 0, 0}, &f), At(100, 0, 0));
  f.thirdFlag = false;
  EXPECT_EQ(Waypoint_FindNearest(Vec3{60, 0, 0}, &f), kWaypointNone);
  // The excluded waypoint is never chosen, even standing on it.
  EXPECT_EQ(Waypoint_FindNearest(Vec3{40, 0, 0}, &f), kWaypointNone);
  f.thirdFlag = true;
  EXPECT_NE(Waypoint_FindNearest(Vec3{40, 0, 0}, &f), At(40, 0, 0));
}

TEST_F(WaypointGraphTest, SnapPullsOntoThePlaneAndInsideTheRadius) {
  ASSERT_TRUE(Load({Point(0, 0, 0, 2)}, {}));
  WaypointFilter f;
  Vec3 p{5, -0.5f, 0};  // 0.5 m above the disc, 5 m out
  ASSERT_TRUE(Waypoint_SnapToPlane(&p, &f));
  EXPECT_NEAR(p.x, 1.75f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-6f);
  Vec3 inside{0.5f, -1.0f, 0};
  ASSERT_TRUE(Waypoint_SnapToPlane(&inside, &f));
  EXPECT_NEAR(inside.x, 0.5f, 1e-6f);
  EXPECT_NEAR(inside.y, 0.0f, 1e-6f);
  f.thirdFlag = false;
  Vec3 far{50, 0, 0};
  EXPECT_FALSE(Waypoint_SnapToPlane(&far, &f));
  EXPECT_EQ(far.x, 50.0f);
}

TEST_F(WaypointGraphTest, SegmentsAreCoveredOnlyWithoutGaps) {
  ASSERT_TRUE(Load({Point(0, 0, 0, 2), Point(3, 0, 0, 2), Point(20, 0, 0, 2)}, {}));
  WaypointFilter f;
  struct Case {
    Vec3 a, b;
    bool covered;
  } cases[] = {
      {{-1, 0, 0}, {4, 0, 0}, true},     // over two overlapping discs
      {{0.5f, 0, 0}, {1, 0, 0}, true},   // wholly inside one
      {{-5, 0, 0}, {1, 0, 0}, false},    // starts off every disc
      {{1, 0, 0}, {10, 0, 0}, false},    // ends off them
      {{1, 0, 0}, {19, 0, 0}, false},    // a gap between
      {{1, -3.5f, 0}, {2, -3.5f, 0}, false},  // above the discs' reach
  };
  for (const Case& c : cases) EXPECT_EQ(Waypoint_IsSegmentCovered(c.a, c.b, &f), c.covered) << c.a.x << " " << c.b.x;
}

TEST_F(WaypointGraphTest, CylinderCrossingsGiveTheInsidePart) {
  ASSERT_TRUE(Load({Point(0, 0, 0, 2)}, {}));
  const Waypoint& w = WaypointTable_Get()->waypoints[0];
  float t0 = -1, t1 = -1;
  ASSERT_TRUE(Waypoint_SegmentCylinder(w, Vec3{-4, 0, 0}, Vec3{4, 0, 0}, &t0, &t1));
  EXPECT_NEAR(t0, 0.25f, 1e-5f);
  EXPECT_NEAR(t1, 0.75f, 1e-5f);
  ASSERT_TRUE(Waypoint_SegmentCylinder(w, Vec3{0, 0, 0}, Vec3{4, 0, 0}, &t0, &t1));
  EXPECT_NEAR(t0, 0.0f, 1e-6f);
  EXPECT_NEAR(t1, 0.5f, 1e-5f);
  // Entering: the near part is not inside.
  ASSERT_TRUE(Waypoint_SegmentCylinder(w, Vec3{4, 0, 0}, Vec3{0, 0, 0}, &t0, &t1));
  EXPECT_NEAR(t0, 0.5f, 1e-5f);
  EXPECT_NEAR(t1, 1.0f, 1e-6f);
  EXPECT_FALSE(Waypoint_SegmentCylinder(w, Vec3{-4, 0, 3}, Vec3{4, 0, 3}, &t0, &t1));
}

TEST(NavTargetRegions, SphereThenBox) {
  NavTargetRegion r;
  r.radius = 2.0f;
  r.halfHeight = 1.0f;
  const Vec3 c{10, 0, 0};
  struct Case {
    Vec3 p;
    bool sphereOnly, oriented, inside;
  } cases[] = {
      {{11.5f, 0, 0}, false, false, true},   {{10, 1.5f, 0}, true, false, true},
      {{10, 1.5f, 0}, false, false, false},  {{12.5f, 0, 0}, true, false, false},
      {{11.5f, 0, 1.2f}, false, false, true}, {{11.5f, 0.5f, 1.2f}, false, true, false},
  };
  for (const Case& k : cases) {
    r.sphereOnly = k.sphereOnly;
    r.oriented = k.oriented;
    r.forward = Vec3{1, 0, 0};
    EXPECT_EQ(NavTargetRegion_Contains(k.p, c, r), k.inside) << k.p.x << " " << k.p.y << " " << k.p.z;
  }
}

TEST_F(WaypointGraphTest, BlockingCountsPerLinkAndQueuesTheWaypointOnce) {
  ASSERT_TRUE(LoadRow(3, 5.0f));
  const uint16_t mid = At(5, 0, 0);
  Waypoint& w = WaypointTable_Get()->waypoints[mid];
  List* dirty = WaypointDirtyList_Get();
  WaypointGraph_SetLinkBlocked(mid, 0, true);
  WaypointGraph_SetLinkBlocked(mid, 0, true);
  WaypointGraph_SetLinkBlocked(mid, 0, false);
  EXPECT_EQ(w.links[0].flags & 1, 1);
  EXPECT_EQ(w.links[0].blockCount, 1);
  EXPECT_EQ(dirty->count, 1u);
  EXPECT_EQ(w.flags & 2, 2);
  WaypointGraph_SetLinkBlocked(mid, 0, false);
  EXPECT_EQ(w.links[0].flags & 1, 0);
  // More unblocks than blocks leave the counter at 0.
  WaypointGraph_SetLinkBlocked(mid, 0, false);
  EXPECT_EQ(w.links[0].blockCount, 0);
  // Out of range: ignored.
  WaypointGraph_SetLinkBlocked(mid, 2, true);
  WaypointGraph_SetLinkBlocked(kEntityGuidNone, 0, true);
  EXPECT_EQ(dirty->count, 1u);
  WaypointDirtyList_Clear();
  EXPECT_EQ(dirty->count, 0u);
  EXPECT_EQ(w.flags & 2, 0);
  // The level objects' service reaches the same counts.
  WaypointGraph_InstallLinkService();
  Waypoint_SetLinkBlocked(mid, 1, true);
  EXPECT_EQ(w.links[1].blockCount, 1);
  EXPECT_EQ(dirty->count, 1u);
}

}  // namespace
