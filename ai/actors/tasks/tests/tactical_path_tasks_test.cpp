// The tactical path tasks: the start and goal directions, the plan's
// failures and the route they leave, the advance and the brain's property.
#include "ai/actors/tasks/tactical_path_tasks.h"
#include "ai/actors/tasks/tests/combat_fixture.h"
#include "ai/actors/movement/tests/tactical_graph_double.h"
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

namespace {


// Runs the tactical plan task (1009) and the advance task (1010) on the fixture's soldier and
// checks what they leave in soldier.route. Plan builds a definition from constant points and
// returns a node that the test starts itself. The outcome is then read from the node, from the
// route and through PathProperty, which asks the soldier for the node at the route's cursor. The
// failure test sets the graph's answers on the soldier, while the last test installs a seven-node
// graph double and lets the search run over it. Within a test the route belongs to one soldier, so
// each task works on what the one before it left.
class TacticalPathTest : public CombatTasksTest {
 protected:
  BTNode* Plan(Vec3 from, Vec3 to, uint32_t mode) {
    auto* def = static_cast<BTPlanTacticalPathDef*>(BTDefNode_Create(1009, 1009));
    SetConstant(&def->from, from);
    SetConstant(&def->to, to);
    def->mode = mode;
    return SoldierTask(1009, def);
  }
  static void SetConstant(BTParam* p, Vec3 v) {
    // The parameter is torn down and initialised afresh before the constant goes in, so nothing it
    // held before is overwritten while still owned.
    BTParam_Destruct(p);
    BTParam_Init(p);
    p->kind = kBTParamConstant;
    VariantPtr_SetVec3(&p->value, v.x, v.y, v.z);
  }
  // Expects an entity reference of class 32783 even when it names no node. The id is copied out
  // before the variant is released, because ref points into the variant's value; a missing
  // reference gives 0 besides the failed expectation.
  uint32_t PathProperty() {
    VariantPtr v{nullptr};
    EXPECT_TRUE(soldier.GetProperty(0xd8e16d2du, &v, nullptr));
    const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(v.value);
    EXPECT_TRUE(ref && ref->payload.second == 32783u);
    const uint32_t id = ref ? ref->payload.guid : 0;
    VariantPtr_Release(&v);
    return id;
  }
  bool RouteEmpty() {
    // An empty route carries 999 in both end ids as well as a zero cursor, a zero count and no
    // node array; a route with only its count cleared does not pass.
    const TacticalPath& r = soldier.route;
    return r.startNodeId == 999 && r.goalNodeId == 999 && r.cursor == 0 && r.count == 0 && !r.nodes;
  }
};

// With a at the origin and b at x 10, the direct mode looks from each end towards the other: (1,
// 0, 0) and (-1, 0, 0). Flanking looks along z instead, in opposite directions at the two ends,
// and the flip swaps them.
TEST(TacticalPathDirectionsTest, DirectAlongTheLineFlankingAcrossIt) {
  const Vec3 a{0, 0, 0}, b{10, 0, 0};
  struct Case {
    uint32_t mode;
    bool flip;
    Vec3 start, goal;
  } cases[] = {
      {0, false, {1, 0, 0}, {-1, 0, 0}},
      {0, true, {1, 0, 0}, {-1, 0, 0}},  // only flanking turns round
      {1, false, {0, 0, -1}, {0, 0, 1}},
      {1, true, {0, 0, 1}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Vec3 start, goal;
    TacticalPath_Directions(a, b, c.mode, c.flip, &start, &goal);
    EXPECT_TRUE(CombatNear(start, c.start) && CombatNear(goal, c.goal)) << c.mode << c.flip;
  }
}

TEST_F(TacticalPathTest, APlanFillsTheRouteAndSearchesByItsMode) {
  for (uint32_t mode : {0u, 1u}) {
    // The same seed is set twice: first to draw the flank's side here, then to let the plan draw
    // that same number. This holds only while the side is the first random number the plan takes;
    // the direct mode draws none here, since the && stops before the call.
    Random_Seed(11, 22);
    const bool flip = mode == 1 && Random_Float01() > 0.5f;
    Random_Seed(11, 22);
    BTNode* n = Plan(Vec3{0, 0, 0}, Vec3{10, 0, 0}, mode);
    EXPECT_TRUE(n->Start());
    EXPECT_TRUE(Done(n) && !Failed(n));
    Vec3 start, goal;
    TacticalPath_Directions(Vec3{0, 0, 0}, Vec3{10, 0, 0}, mode, flip, &start, &goal);
    EXPECT_TRUE(CombatNear(soldier.startDirections.back(), start) && CombatNear(soldier.goalDirections.back(), goal));
    EXPECT_EQ(soldier.searches.back(), mode == 1);
    EXPECT_TRUE(CombatNear(soldier.route.to, Vec3{10, 0, 0}));
    EXPECT_EQ(soldier.route.cursor, 0u);
    EXPECT_EQ(PathProperty(), 31u);
  }
}

// Each case spoils one condition and keeps the others good. In the fourth, the start node at x -11
// is 11 from the origin while the destination is only 10 away, so the plan gives up.
TEST_F(TacticalPathTest, AFailedPlanFailsTheNodeAndEmptiesTheRoute) {
  struct Case {
    const char* what;
    uint32_t startNode, goalNode;
    bool startExists;
    Vec3 startAt;
    bool searchFinds;
    uint32_t mode;
  } cases[] = {
      {"no start node", kEntityGuidNone, 32, true, {1, 0, 0}, true, 0},
      {"no goal node", 31, kEntityGuidNone, true, {1, 0, 0}, true, 0},
      {"start node gone", 31, 32, false, {1, 0, 0}, true, 0},
      {"start beyond the destination", 31, 32, true, {-11, 0, 0}, true, 0},
      {"search fails", 31, 32, true, {1, 0, 0}, false, 1},
      {"mode above 1", 31, 32, true, {1, 0, 0}, true, 2},
  };
  for (const Case& c : cases) {
    // A filled route with its own end ids is put in place first; otherwise RouteEmpty could pass
    // on a route that the failing plan never touched. All the soldier's answers are set again too,
    // as the cases share one soldier.
    soldier.SetRoute({5, 6});
    soldier.route.startNodeId = 5;
    soldier.route.goalNodeId = 6;
    soldier.startNode = c.startNode;
    soldier.goalNode = c.goalNode;
    soldier.startExists = c.startExists;
    soldier.startAt = c.startAt;
    soldier.searchFinds = c.searchFinds;
    BTNode* n = Plan(Vec3{0, 0, 0}, Vec3{10, 0, 0}, c.mode);
    EXPECT_FALSE(n->Start()) << c.what;
    EXPECT_TRUE(Done(n) && Failed(n)) << c.what;
    // For mode 2 only the failure is checked, not what becomes of the route.
    if (c.mode <= 1) {
      EXPECT_TRUE(RouteEmpty()) << c.what;
    }
  }
}

TEST_F(TacticalPathTest, AdvancingPastTheLastNodeFailsAndThePropertyNamesNoNode) {
  soldier.SetRoute({31, 40, 32});
  EXPECT_EQ(PathProperty(), 31u);
  const bool expectFailed[] = {false, false, true};
  const uint32_t expectId[] = {40, 32, kEntityGuidNone};
  for (int i = 0; i < 3; ++i) {
    BTNode* n = SoldierTask(1010);
    // Start returns true even for the advance that fails, unlike a failed plan, whose Start
    // returns false. The failure shows only in the node's result.
    EXPECT_TRUE(n->Start());
    EXPECT_TRUE(Done(n));
    EXPECT_EQ(Failed(n), expectFailed[i]) << i;
    EXPECT_EQ(PathProperty(), expectId[i]) << i;
  }
  EXPECT_EQ(soldier.route.cursor, 3u);  // the failed advance still stepped
}

TEST_F(TacticalPathTest, TheStateRecordKeepsThePointsAndTheMode) {
  auto* n = static_cast<BTPlanTacticalPathNode*>(Plan(Vec3{1, 2, 3}, Vec3{4, 5, 6}, 1));
  // The node is never started, so its fields are filled by hand and the record is tested apart
  // from planning.
  n->from = Vec3{1, 2, 3};
  n->to = Vec3{4, 5, 6};
  n->mode = 1;
  MemReadStream* s = MemReadStream_Create(256, true);
  n->Save(s);
  s->position = 0;
  // The second node is made without the points or the mode, so what it holds after Load comes from
  // the record.
  auto* back = static_cast<BTPlanTacticalPathNode*>(SoldierTask(1009));
  ASSERT_TRUE(back->Load(s));
  EXPECT_TRUE(CombatNear(back->from, Vec3{1, 2, 3}) && CombatNear(back->to, Vec3{4, 5, 6}));
  EXPECT_EQ(back->mode, 1u);
  delete s;
}

// The plan task over the brain's own search: a flank goes round the node
// straight ahead, and the advance walks the route the trees read.
TEST_F(TacticalPathTest, AFlankingPlanOverTheGameNodesGoesRound) {
  TacticalGraph graph;
  graph.nodes = {{1, {0, 0, 1}}, {2, {0, 0, 20}}, {3, {20, 0, 20}}, {4, {0, 0, 100}}, {5, {20, 0, 60}},
                 {6, {-20, 0, 20}}, {7, {-20, 0, 60}}};
  graph.links = {{1, {2, 3, 6}}, {2, {4}}, {3, {5}}, {5, {4}}, {6, {7}}, {7, {4}}};
  GameEntitiesAiMarkup_Install(&graph);
  // Declared after graph, so it is destroyed first: the services are uninstalled while the graph
  // still exists, also when an ASSERT leaves the test early.
  struct Uninstall {
    ~Uninstall() {
      (GameEntitiesPlaneProbes_Install(nullptr), GameEntitiesXRay_Install(nullptr), GameEntitiesGhosts_Install(nullptr),
       GameEntitiesPlayerInfo_Install(nullptr), GameEntitiesPlayerTeams_Install(nullptr),
       GameEntitiesNetPlayers_Install(nullptr), GameEntitiesContacts_Install(nullptr),
       GameEntitiesDamage_Install(nullptr), GameEntitiesPhysObjects_Install(nullptr),
       GameEntitiesPickups_Install(nullptr), GameEntitiesTraps_Install(nullptr), GameEntitiesAreas_Install(nullptr),
       GameEntitiesAirlocks_Install(nullptr), GameEntitiesTriggers_Install(nullptr),
       GameEntitiesViewpoints_Install(nullptr), GameEntitiesSquads_Install(nullptr),
       GameEntitiesAiMarkup_Install(nullptr), GameEntitiesSniperPoints_Install(nullptr));
    }
  } uninstall;
  soldier.realGraph = true;
  BTNode* direct = Plan(Vec3{0, 0, 0}, Vec3{0, 0, 101}, 0);
  EXPECT_TRUE(direct->Start());
  // The direct route is 1, 2, 4, which makes three nodes.
  ASSERT_EQ(soldier.route.count, 3u);
  EXPECT_EQ(soldier.route.nodes[1], 2u);
  EXPECT_EQ(PathProperty(), 1u);
  // The flank's start and goal picks look sideways; either side's route
  // avoids node 2.
  BTNode* flank = Plan(Vec3{0, 0, 0}, Vec3{0, 0, 101}, 1);
  EXPECT_TRUE(flank->Start());
  EXPECT_TRUE(Done(flank) && !Failed(flank));
  // Both ways round have four nodes, 1, 3, 5, 4 or 1, 6, 7, 4. The test sets no seed, so it
  // accepts either side and checks only the shared ends and that node 2 is missing.
  ASSERT_EQ(soldier.route.count, 4u);
  EXPECT_EQ(soldier.route.nodes[0], 1u);
  EXPECT_NE(soldier.route.nodes[1], 2u);
  EXPECT_EQ(soldier.route.nodes[3], 4u);
}

}  // namespace
