/*
 * Runs waypoint searches on small graphs with known answers: rows of evenly spaced waypoints
 * worked out by hand, and random grids compared with a plain Dijkstra over the same table. A test
 * loads a graph, fills in a query, then drives it with Run, or with Begin and Step where the state
 * in between matters. A result of 0 means failed, 1 done and 2 still running. The table, tree,
 * dirty list and change stamp are global, so a test that loads repeatedly releases the graph after
 * each round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <random>
#include <vector>

#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "foundation/containers/list.h"

namespace {

class WaypointQueryTest : public NavGraphTest {
 protected:
  // A grid of n x n waypoints 'step' apart with random links between grid
  // neighbours (lengths at least the distance, so the heuristic holds).
  void LoadRandomGrid(uint32_t n, float step, std::mt19937& rng) {
    std::uniform_real_distribution<float> extra(1.0f, 3.0f);
    std::bernoulli_distribution keep(0.7);
    std::vector<WaypointSpec> w;
    std::vector<WaypointLinkSpec> l;
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) {
        WaypointSpec s;
        s.x = float(x) * step;
        s.z = float(y) * step;
        s.radius = 1.0f;
        s.normalIndex = 252;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
          const int tx = int(x) + dx[k], ty = int(y) + dy[k];
          // Each direction is drawn on its own, so a link may run one way only and some goals may
          // be out of reach. The bounds are tested first, so no draw is spent on a neighbour off
          // the grid.
          if (tx < 0 || ty < 0 || tx >= int(n) || ty >= int(n) || !keep(rng)) continue;
          // Links go into one flat list in waypoint order, and linkCount tells how many belong to
          // each waypoint, so the two must stay in step. In a 9-wide grid, x 2 and y 1 is target
          // 11.
          l.push_back({uint16_t(ty * int(n) + tx), 0, step * extra(rng)});
          ++s.linkCount;
        }
        w.push_back(s);
      }
    ASSERT_TRUE(Load(w, l));
  }

  // The reference answer in metres, infinite when there is no way. It ignores filters and blocked
  // links, and reads the same stored hundredths as PathCost, so rounding at load affects both
  // alike.
  static float Dijkstra(uint32_t from, uint32_t to) {
    const WaypointTable* t = WaypointTable_Get();
    std::vector<float> d(t->count, INFINITY);
    using Item = std::pair<float, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    d[from] = 0;
    open.push({0.0f, from});
    while (!open.empty()) {
      auto [c, i] = open.top();
      open.pop();
      // An improved waypoint is pushed again while its old entry stays queued: pushed at 9 and
      // then at 7, it is expanded at 7 and the entry of 9 is dropped here.
      if (c > d[i]) continue;
      const Waypoint& w = t->waypoints[i];
      for (uint32_t k = 0; k < w.linkCount; ++k) {
        const float nc = c + float(w.links[k].cost) * 0.01f;
        if (nc < d[w.links[k].target]) d[w.links[k].target] = nc, open.push({nc, w.links[k].target});
      }
    }
    return d[to];
  }

  static float PathCost(const PolylineList& path) {
    const WaypointTable* t = WaypointTable_Get();
    float c = 0;
    for (uint32_t i = 0; i + 1 < path.count; ++i) {
      const PolylineNode& n = NodeAt(path, i);
      // A node's slot names the link that leaves its waypoint; 255 means no link, and such a node
      // adds nothing.
      if (n.waypoint == kWaypointNone || n.linkSlot == 255) continue;
      c += float(t->waypoints[n.waypoint].links[n.linkSlot].cost) * 0.01f;
    }
    return c;
  }
};

TEST_F(WaypointQueryTest, PathCostEqualsDijkstraOnRandomGraphs) {
  std::mt19937 rng(11);
  for (int round = 0; round < 8; ++round) {
    LoadRandomGrid(9, 4.0f, rng);
    std::uniform_int_distribution<uint32_t> pick(0, 80);
    for (int q = 0; q < 10; ++q) {
      const uint32_t a = pick(rng), b = pick(rng);
      PathToPointQuery query;
      PolylineList path;
      query.result = &path;
      query.filter->linkMask = 0x10;  // areas are all 0; only the mask's other bits matter
      query.startWaypoint = a;
      query.goalWaypoint = b;
      query.startPosition = Waypoint_Position(WaypointTable_Get()->waypoints[a]);
      query.goalPosition = Waypoint_Position(WaypointTable_Get()->waypoints[b]);
      const float best = Dijkstra(a, b);
      const uint32_t s = WaypointQueryNode_Run(&query);
      if (std::isinf(best)) {
        EXPECT_EQ(s, 0u);
        EXPECT_EQ(path.count, 0u);
        continue;
      }
      ASSERT_EQ(s, 1u);
      // Costs are stored in steps of 0.01, so this tolerance still catches a path a single step
      // dearer than the best.
      EXPECT_NEAR(PathCost(path), best, 1e-3f);
      // Start point, the waypoints, goal point; consecutive waypoints linked.
      ASSERT_GE(path.count, 3u);
      EXPECT_EQ(NodeAt(path, 0).waypoint, a);
      EXPECT_EQ(NodeAt(path, 1).waypoint, a);
      EXPECT_EQ(NodeAt(path, path.count - 1).waypoint, b);
      // The last two nodes are left out, since the goal waypoint has no link to follow: of five
      // nodes, only 1 and 2 are checked.
      for (uint32_t i = 1; i + 2 < path.count; ++i) EXPECT_NE(NodeAt(path, i).linkSlot, 255) << i;
      EXPECT_EQ(query.arena, nullptr);
    }
    WaypointTree_Release();
    WaypointTable_Release();
  }
}

TEST_F(WaypointQueryTest, SameWaypointFinishesAtBeginWithThreeNodes) {
  ASSERT_TRUE(LoadRow(3, 5.0f));
  PathToPointQuery q;
  PolylineList path;
  q.result = &path;
  // Both points lie nearest the waypoint at 0, so Begin has nothing to search and completes the
  // path itself: start point, waypoint, goal point.
  ASSERT_TRUE(PathToPointQuery_SetEndpoints(&q, Vec3{0.2f, 0, 0}, Vec3{-0.3f, 0, 0}));
  EXPECT_EQ(WaypointQueryNode_Begin(&q), 1u);
  ASSERT_EQ(path.count, 3u);
  EXPECT_EQ(NodeAt(path, 0).position.x, 0.2f);
  EXPECT_EQ(NodeAt(path, 0).waypoint, At(0, 0, 0));
  EXPECT_EQ(NodeAt(path, 1).flags, 1);
  EXPECT_EQ(NodeAt(path, 2).position.x, -0.3f);
  EXPECT_EQ(q.arena, nullptr);
}

TEST_F(WaypointQueryTest, DifferentAreasFailUnlessTheMaskAllowsThem) {
  std::vector<WaypointSpec> w(2);
  w[0].radius = w[1].radius = 1;
  w[1].x = 5;
  w[1].areaId = 4;
  w[0].linkCount = 1;
  ASSERT_TRUE(Load(w, {{1, 0, 5.0f}}));
  // 11 is 8 + 2 + 1 and lacks the bit 0x10. The graph is the same for both, so the mask alone
  // decides whether area 4 can be entered.
  for (uint32_t mask : {11u, 0x10u}) {
    PathToPointQuery q;
    PolylineList path;
    q.result = &path;
    q.filter->linkMask = mask;
    q.startWaypoint = At(0, 0, 0);
    q.goalWaypoint = At(5, 0, 0);
    EXPECT_EQ(WaypointQueryNode_Run(&q), mask == 11u ? 0u : 1u) << mask;
  }
}

// Counts expansions through the goal test.
class CountingPath : public PathToPointQuery {
 public:
  bool IsGoal(const NavLinkContext& c) const override {
    ++goalTests;
    return PathToPointQuery::IsGoal(c);
  }
  mutable int goalTests = 0;
};

TEST_F(WaypointQueryTest, StepZeroAndOneExpandOneWaypoint) {
  ASSERT_TRUE(LoadRow(6, 5.0f));
  for (uint32_t budget : {0u, 1u}) {
    CountingPath q;
    PolylineList path;
    q.result = &path;
    q.startWaypoint = At(0, 0, 0);
    q.goalWaypoint = At(25, 0, 0);
    q.goalPosition = Vec3{25, 0, 0};
    ASSERT_EQ(WaypointQueryNode_Begin(&q), 2u);
    // Begin may test for the goal too, so only the tests made by Step are counted. A budget of 0
    // still expands one waypoint.
    const int before = q.goalTests;
    EXPECT_EQ(WaypointQueryNode_Step(&q, budget), 2u);
    EXPECT_EQ(q.goalTests - before, 1) << budget;
  }
}

TEST_F(WaypointQueryTest, LeaveRadiusStartedOutsideFinishesAtBegin) {
  ASSERT_TRUE(LoadRow(6, 5.0f));
  LeaveRadiusQuery q;
  PolylineList path;
  q.result = &path;
  q.startWaypoint = At(20, 0, 0);
  q.startPosition = Vec3{20.5f, 0, 0};
  q.radius = 10;
  q.radiusSq = 100;
  EXPECT_EQ(WaypointQueryNode_Begin(&q), 1u);
  ASSERT_EQ(path.count, 2u);
  EXPECT_EQ(NodeAt(path, 0).position.x, 20.5f);
  EXPECT_EQ(NodeAt(path, 1).waypoint, At(20, 0, 0));
  // From inside it walks out to the first waypoint past the radius.
  LeaveRadiusQuery inside;
  PolylineList out;
  inside.result = &out;
  inside.startWaypoint = At(5, 0, 0);
  inside.radius = 10;
  inside.radiusSq = 100;
  ASSERT_EQ(WaypointQueryNode_Run(&inside), 1u);
  // The waypoint at 10 lies on the radius (10 * 10 = 100), which does not count as past it; 15
  // gives 225.
  EXPECT_EQ(NodeAt(out, out.count - 1).waypoint, At(15, 0, 0));
}

TEST_F(WaypointQueryTest, TetheredLeaveNeverPassesTheTether) {
  ASSERT_TRUE(LoadRow(8, 5.0f));
  LeaveRadiusTetheredQuery q;
  PolylineList path;
  q.result = &path;
  q.startWaypoint = At(15, 0, 0);
  q.centre = Vec3{15, 0, 0};
  q.radius = 7;
  q.radiusSq = 49;
  q.tetherPoint = Vec3{0, 0, 0};
  q.tetherRadiusSq = 12 * 12;
  // 10 and 20 are only 5 from the centre, inside the radius of 7, which leaves 5 and 25 as exits.
  // Their squared distances from the tether point are 25 and 625, against 144. The start, at 225,
  // is beyond the tether itself, and that does not stop the search.
  ASSERT_EQ(WaypointQueryNode_Run(&q), 1u);
  // Right would be as near, but 25 lies beyond the tether: it goes left.
  EXPECT_EQ(NodeAt(path, path.count - 1).waypoint, At(5, 0, 0));
  // Every way out lies beyond it: no path.
  LeaveRadiusTetheredQuery none;
  PolylineList nothing;
  none.result = &nothing;
  none.startWaypoint = At(15, 0, 0);
  none.centre = Vec3{15, 0, 0};
  // Getting past 12 means reaching 0 or 30, both 15 away, but the tether around the same point
  // ends at 11.
  none.radius = 12;
  none.radiusSq = 144;
  none.tetherPoint = Vec3{15, 0, 0};
  none.tetherRadiusSq = 11 * 11;
  EXPECT_EQ(WaypointQueryNode_Run(&none), 0u);
  EXPECT_EQ(nothing.count, 0u);
}

TEST_F(WaypointQueryTest, LeaveInDirectionGoesThatWay) {
  ASSERT_TRUE(LoadRow(7, 5.0f));
  LeaveInDirectionQuery q;
  PolylineList path;
  q.result = &path;
  q.startWaypoint = At(15, 0, 0);
  q.centre = Vec3{15, 0, 0};
  q.radius = 8;
  q.radiusSq = 64;
  // 5 and 25 both lie 10 from the centre and cost the same to reach, so only the direction can
  // choose between them.
  q.direction = Vec3{1, 0, 0};
  ASSERT_EQ(WaypointQueryNode_Run(&q), 1u);
  EXPECT_EQ(NodeAt(path, path.count - 1).waypoint, At(25, 0, 0));
  q.direction = Vec3{-1, 0, 0};
  PolylineList back;
  q.result = &back;
  ASSERT_EQ(WaypointQueryNode_Run(&q), 1u);
  EXPECT_EQ(NodeAt(back, back.count - 1).waypoint, At(5, 0, 0));
}

TEST_F(WaypointQueryTest, FloodFixesCostsAtFirstDiscovery) {
  ASSERT_TRUE(LoadRow(5, 6.0f));
  FloodQuery q;
  q.startWaypoint = At(12, 0, 0);
  // Each link costs 6: the two neighbours are within 10, the next ones at 12 are not.
  q.maxCost = 10;
  ASSERT_EQ(WaypointQueryNode_Run(&q), 1u);
  EXPECT_EQ(q.foundCount, 3u);  // the start and its two neighbours
  EXPECT_EQ(q.currentWaypoint, kWaypointNone);
  FloodQuery zero;
  zero.startWaypoint = At(12, 0, 0);
  EXPECT_EQ(WaypointQueryNode_Begin(&zero), 0u);
}

TEST_F(WaypointQueryTest, DirectedFloodExitRecordsWhereItGotOut) {
  ASSERT_TRUE(LoadRow(7, 5.0f));
  DirectedFloodExitQuery q;
  q.startWaypoint = At(15, 0, 0);
  q.centre = Vec3{15, 0, 0};
  q.radiusSq = 30 * 30;
  q.direction = Vec3{-1, 0, 0};
  // 10 is 5 from the centre, still inside the exit radius of 8; 5 is 10 away and past it. The
  // outer radius of 30 shuts out nothing in this row.
  q.exitRadiusSq = 8 * 8;
  ASSERT_EQ(WaypointQueryNode_Run(&q), 1u);
  EXPECT_EQ(q.exitWaypoint, At(5, 0, 0));
  // Kept inside a radius that has no exit: ends done, no exit waypoint.
  DirectedFloodExitQuery shut;
  shut.startWaypoint = At(15, 0, 0);
  shut.centre = Vec3{15, 0, 0};
  shut.radiusSq = 6 * 6;
  shut.direction = Vec3{1, 0, 0};
  shut.exitRadiusSq = 8 * 8;
  // Only 10 and 20 lie within 6, and an exit needs more than 8. The flood still ends as done, so a
  // caller must look at exitWaypoint as well as the result.
  EXPECT_EQ(WaypointQueryNode_Run(&shut), 1u);
  EXPECT_EQ(shut.exitWaypoint, kWaypointNone);
}

TEST_F(WaypointQueryTest, RestartIsAskedOncePerStampForVisitedWaypoints) {
  ASSERT_TRUE(LoadRow(10, 5.0f));
  PathToPointQuery q;
  PolylineList path;
  q.result = &path;
  q.startWaypoint = At(0, 0, 0);
  q.goalWaypoint = At(45, 0, 0);
  q.goalPosition = Vec3{45, 0, 0};
  ASSERT_EQ(WaypointQueryNode_Begin(&q), 2u);
  ASSERT_EQ(WaypointQueryNode_Step(&q, 2), 2u);  // 0 and 5 expanded, 10 seen
  List* dirty = WaypointDirtyList_Get();
  // Same stamp: never.
  WaypointGraph_SetLinkBlocked(At(5, 0, 0), 0, true);
  EXPECT_FALSE(WaypointQueryNode_NeedsRestart(&q, dirty));
  NavChangeStamp_Advance();
  // The first call under a new stamp uses that stamp up, so the second gives false and one change
  // cannot restart the search over and over.
  EXPECT_TRUE(WaypointQueryNode_NeedsRestart(&q, dirty));
  EXPECT_FALSE(WaypointQueryNode_NeedsRestart(&q, dirty));
  // Otherwise waypoint 5 would still be listed and give true under the next stamp. The list is
  // emptied in place, so the pointer stays good.
  WaypointDirtyList_Clear();
  // A change far ahead of the search does not touch it.
  WaypointGraph_SetLinkBlocked(At(40, 0, 0), 0, true);
  NavChangeStamp_Advance();
  EXPECT_FALSE(WaypointQueryNode_NeedsRestart(&q, dirty));
  // Cancel leaves it idle and without an arena.
  EXPECT_EQ(WaypointQueryNode_Cancel(&q), 1u);
  EXPECT_EQ(q.arena, nullptr);
  EXPECT_EQ(q.state, 1u);
}

TEST_F(WaypointQueryTest, ModifiedAndBandCostsOnlyAddToTheLength) {
  ASSERT_TRUE(LoadRow(4, 5.0f));
  PathToPointModifiedQuery m;
  PolylineList a;
  m.result = &a;
  m.startWaypoint = At(0, 0, 0);
  m.goalWaypoint = At(15, 0, 0);
  m.modifiers.avoidEnabled = true;
  m.modifiers.avoidWeight = 1;
  m.modifiers.avoidRadiusSq = 4;
  m.modifiers.avoidPoint = Vec3{7.5f, 0, 1};
  ASSERT_EQ(WaypointQueryNode_Run(&m), 1u);
  // A context made by hand, to price one link on its own. The modifiers are those Run has just
  // used, so this also shows that it left them on.
  const NavLinkContext c{0, &WaypointTable_Get()->waypoints[At(5, 0, 0)], &WaypointTable_Get()->waypoints[At(5, 0, 0)].links[0],
                         0, &WaypointTable_Get()->waypoints[At(10, 0, 0)], nullptr};
  // The link 5 -> 10 passes 1 m from the avoid point: 5 + (4 - 1) * 5.
  EXPECT_NEAR(PathModifiers_Cost(m.modifiers, c, 5.0f), 20.0f, 1e-4f);
  // Without an avoid point the section turns itself off.
  PathToPointModifiedQuery off;
  PolylineList b;
  off.result = &b;
  off.startWaypoint = At(0, 0, 0);
  off.goalWaypoint = At(15, 0, 0);
  off.modifiers.avoidEnabled = true;
  off.modifiers.avoidRadiusSq = 4;
  ASSERT_EQ(WaypointQueryNode_Run(&off), 1u);
  EXPECT_FALSE(off.modifiers.avoidEnabled);
  PathToPointBandQuery band;
  PolylineList d;
  band.result = &d;
  band.startWaypoint = At(0, 0, 0);
  band.goalWaypoint = At(15, 0, 0);
  EXPECT_EQ(WaypointQueryNode_Run(&band), 0u);  // no band radius
}

}  // namespace
