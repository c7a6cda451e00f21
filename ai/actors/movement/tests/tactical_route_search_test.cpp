// The tactical-node picks and route searches over a small graph that a game
// entity double answers.
#include "ai/actors/movement/tactical_route_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/movement/tests/tactical_graph_double.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/tasks/tactical_path_tasks.h"
#include "animation/services/game_entities_plane_probes.h"
#include "foundation/ids/entity_ids.h"
#include "game/cameras/services/game_entities_x_ray.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/cameras/services/game_entities_viewpoints.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "ai/actors/tasks/services/game_entities_sniper_points.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/variant.h"
#include "tools/testsupport/game_entity_seams.h"

namespace {

class TacticalRouteTest : public ::testing::Test {
 protected:
  void SetUp() override { (GameEntitiesAiMarkup_Install(&graph)); }
  void TearDown() override {
    Heap_Free(path.nodes);
    GameEntitySeams_Reset();
  }
  std::vector<uint32_t> Route() const { return std::vector<uint32_t>(path.nodes, path.nodes + path.count); }
  bool Search(uint32_t start, uint32_t goal, bool flank, Vec3 from = {0, 0, 0}) {
    path.startNodeId = start;
    path.goalNodeId = goal;
    path.from = from;
    return flank ? TacticalRoute_SearchFlanking(&path) : TacticalRoute_SearchByHops(&path);
  }
  TacticalGraph graph;
  TacticalPath path;
};

}  // namespace

TEST_F(TacticalRouteTest, StartPickTakesTheNearestForwardNode) {
  graph.nodes = {{1, {-2, 0, 0}}, {2, {5, 0, 0}}, {3, {3, 0, 3}}, {4, {1, 0, 0}, true}};
  // Node 1 is nearer but behind; node 4, nearer still, is removed.
  EXPECT_EQ(TacticalNode_PickStart({0, 0, 0}, {1, 0, 0}), 3u);
  EXPECT_EQ(TacticalNode_PickStart({0, 0, 0}, {-1, 0, 0}), 1u);
  // Nothing on the forward side.
  EXPECT_EQ(TacticalNode_PickStart({10, 0, 0}, {1, 0, 0}), kEntityGuidNone);
  // A node standing on the point counts (its zero offset is not behind).
  EXPECT_EQ(TacticalNode_PickStart({5, 0, 0}, {1, 0, 0}), 2u);
  graph.nodes.clear();
  EXPECT_EQ(TacticalNode_PickStart({0, 0, 0}, {1, 0, 0}), kEntityGuidNone);
}

TEST_F(TacticalRouteTest, GoalPickPrefersTheAlignedNodeUnlessMuchFarther) {
  struct Row {
    float alignedAt;
    uint32_t expected;
  } rows[] = {
      {41.0f, 1u},  // 31 m farther than the nearest: the nearest
      {39.0f, 2u},  // 29 m farther: the aligned one
      {55.0f, 1u},  // beyond 50 m it is never a candidate
  };
  for (const Row& r : rows) {
    graph.nodes = {{1, {0, 0, -10}}, {2, {0, 0, r.alignedAt}}};
    EXPECT_EQ(TacticalNode_PickGoal({0, 0, 0}, {0, 0, 1}), r.expected) << r.alignedAt;
  }
  graph.nodes.clear();
  EXPECT_EQ(TacticalNode_PickGoal({0, 0, 0}, {0, 0, 1}), kEntityGuidNone);
}

TEST_F(TacticalRouteTest, HopSearchFindsTheFewestLinksStartFirst) {
  // 1 - 2 - 3 - 4 and a shortcut 1 - 5 - 4; 6 is linked but not a node.
  graph.nodes = {{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {2, 0, 0}}, {4, {3, 0, 0}}, {5, {1, 0, 1}}};
  graph.links = {{1, {6, 2, 5}}, {2, {1, 3}}, {3, {2, 4}}, {4, {3}}, {5, {1, 4}}};
  ASSERT_TRUE(Search(1, 4, false));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 5, 4}));
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
  // Failures keep the route as it was: no way to the goal, a missing start.
  graph.links[5] = {1};
  graph.links[3] = {2};
  EXPECT_FALSE(Search(1, 4, false));
  EXPECT_FALSE(Search(6, 4, false));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 5, 4}));
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
}

TEST_F(TacticalRouteTest, EqualCostsExpandTheLaterNodeFirst) {
  graph.nodes = {{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 0, 1}}, {4, {1, 0, 1}}};
  graph.links = {{1, {2, 3}}, {2, {4}}, {3, {4}}};
  ASSERT_TRUE(Search(1, 4, false));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 3, 4}));
  graph.links[1] = {3, 2};
  ASSERT_TRUE(Search(1, 4, false));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 2, 4}));
}

TEST(TacticalFlankCost, TermsOfTurnGoalAndStart) {
  const Vec3 from{0, 0, 0}, a{0, 0, 1}, goal{0, 0, 100};
  // Straight at the goal while nearer the start than halfway: 100.
  const float straight = TacticalRoute_FlankCost(a, {0, 0, 2}, nullptr, from, goal);
  const float sideways = TacticalRoute_FlankCost(a, {1, 0, 1}, nullptr, from, goal);
  EXPECT_FLOAT_EQ(straight, 100.0f);
  EXPECT_FLOAT_EQ(sideways, 0.0f);
  EXPECT_GE(straight - sideways, 85.0f);
  // Past halfway the straight link is free.
  EXPECT_FLOAT_EQ(TacticalRoute_FlankCost({0, 0, 60}, {0, 0, 61}, nullptr, from, goal), 0.0f);
  // Turning back towards the start: turn 50, goal 100, start 40.
  EXPECT_FLOAT_EQ(TacticalRoute_FlankCost(a, {0, 0, 0.5f}, nullptr, from, goal), 190.0f);
  // The turn is measured from the parent node when there is one: a half
  // turn (g = 0.6) costs 5 g, a sharp one (g = 0.1) 20 g.
  const Vec3 p{-1, 0, 1};
  const float half = TacticalRoute_FlankCost(a, {0.6f, 0, 1.8f}, &p, from, goal);
  EXPECT_NEAR(half, 3.0f, 1e-4f);
  const float c = std::sqrt(1.0f - 0.01f);
  const Vec3 q{-1, 0, 60};
  const float sharp = TacticalRoute_FlankCost({0, 0, 60}, {0.1f, 0, 60 + c}, &q, from, goal);
  EXPECT_NEAR(sharp, 2.0f, 1e-4f);
  // A zero-length link is kept unnormalised: every term is 0.
  EXPECT_FLOAT_EQ(TacticalRoute_FlankCost(a, a, nullptr, from, goal), 0.0f);
}

TEST_F(TacticalRouteTest, FlankingSearchGoesRoundWhereHopsGoStraight) {
  // 1 at the start; 2 straight ahead towards the goal 4; 3 off to the side.
  graph.nodes = {{1, {0, 0, 1}}, {2, {0, 0, 20}}, {3, {20, 0, 20}}, {4, {0, 0, 100}}, {5, {20, 0, 60}}};
  graph.links = {{1, {2, 3}}, {2, {4}}, {3, {5}}, {5, {4}}};
  ASSERT_TRUE(Search(1, 4, false));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 2, 4}));
  ASSERT_TRUE(Search(1, 4, true));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 3, 5, 4}));
}

TEST_F(TacticalRouteTest, BrainPlansOverTheServiceNodes) {
  graph.nodes = {{1, {0, 0, 1}}, {2, {0, 0, 20}}, {3, {0, 0, 39}}};
  graph.links = {{1, {2}}, {2, {3}}};
  AIActorBrain brain(nullptr);
  ASSERT_TRUE(TacticalPath_Plan(&brain, {0, 0, 0}, {0, 0, 40}, 0));
  EXPECT_EQ(brain.route.startNodeId, 1u);
  EXPECT_EQ(brain.route.goalNodeId, 3u);
  ASSERT_EQ(brain.route.count, 3u);
  EXPECT_EQ(brain.route.nodes[2], 3u);
  EXPECT_EQ(brain.route.cursor, 0u);
  // The blackboard's node under the cursor, none once the cursor ran past
  // the last node.
  VariantPtr v{nullptr};
  auto node = [&] {
    EXPECT_TRUE(brain.GetProperty(0xd8e16d2du, &v, nullptr));
    const VariantEntityRef* r = Variant_Cast<VariantEntityRef>(v.value);
    return r ? r->payload.guid : 0u;
  };
  EXPECT_EQ(node(), 1u);
  brain.route.cursor = 3;
  EXPECT_EQ(node(), kEntityGuidNone);
  VariantPtr_Release(&v);
  // No node ahead of the start point: the plan fails and the route is empty.
  EXPECT_FALSE(TacticalPath_Plan(&brain, {0, 0, 45}, {0, 0, 90}, 0));
  EXPECT_EQ(brain.route.startNodeId, kEntityGuidNone);
  EXPECT_EQ(brain.route.count, 0u);
  EXPECT_EQ(brain.route.nodes, nullptr);
}

// ---- on a level's waypoints: the yard's square of four waypoints 2 m wide
// whose corner (8 8) searches leave out, a node on each corner and one off
// every waypoint. A walk to the node on the left-out corner or to the one
// off the waypoints stops metres short of it; no pick or route takes them.
namespace {

class YardWaypoints : public NavGraphTest {
 public:
  using NavGraphTest::SetUp;
  using NavGraphTest::TearDown;
  void TestBody() override {}
  bool LoadYard() {
    std::vector<WaypointSpec> w;
    for (const auto& c : {std::pair{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 8.0f}, {0.0f, 8.0f}}) {
      WaypointSpec s;
      s.x = c.first;
      s.z = c.second;
      s.radius = 2.0f;
      s.normalIndex = 252;
      s.flags = c.first == 8.0f && c.second == 8.0f ? kWaypointFlagExcluded : 0;
      w.push_back(s);
    }
    return Load(w, {});
  }
};

class TacticalRouteOnWaypointsTest : public TacticalRouteTest {
 protected:
  void SetUp() override {
    TacticalRouteTest::SetUp();
    yard.SetUp();
    ASSERT_TRUE(yard.LoadYard());
    graph.nodes = {{1, {8, 0, 0}}, {2, {8, 0, 8}}, {3, {0, 0, 8}}, {4, {0, 0, 0}}, {5, {-4, 0, 14}}};
    // The ring, 2 expanded before 4 from 1 (the later link first); 5 beside 3.
    graph.links = {{1, {4, 2}}, {2, {1, 3}}, {3, {2, 4, 5}}, {4, {3, 1}}, {5, {3}}};
  }
  void TearDown() override {
    yard.TearDown();
    TacticalRouteTest::TearDown();
  }
  YardWaypoints yard;
};

}  // namespace

TEST_F(TacticalRouteOnWaypointsTest, RoutesAndPicksKeepToNodesAWalkReaches) {
  ASSERT_TRUE(Search(1, 3, false));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 4, 3}));
  // Neither as start nor as goal.
  EXPECT_FALSE(Search(2, 3, false));
  EXPECT_FALSE(Search(3, 5, false));
  // Nearest ahead of (8 6) along +z is the left-out corner's node: the next.
  EXPECT_EQ(TacticalNode_PickStart({8, 0, 6}, {0, 0, 1}), 3u);
  // Beside the node off the waypoints, facing south: the best aligned of the rest.
  EXPECT_EQ(TacticalNode_PickGoal({-4, 0, 15}, {0, 0, -1}), 4u);
  // A flanking route goes the long way round too.
  ASSERT_TRUE(Search(1, 3, true, {8, 0, -1}));
  EXPECT_EQ(Route(), (std::vector<uint32_t>{1, 4, 3}));
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
}
