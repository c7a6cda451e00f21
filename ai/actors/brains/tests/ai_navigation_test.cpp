/*
 * Checks the AI's waypoint settings and queries on small graphs whose distances can be worked out
 * by hand. A setting is created by type number and handed to Configure. The query, built in memory
 * the test supplies, then gets a start waypoint and is run, and its best waypoints are compared
 * with the expected ones. Settings are also written to a stream and read back. Tests that use
 * directions must load the graph first, then prepare the direction table, then fill its rows.
 */
#include "ai/actors/brains/ai_navigation.h"

#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/streams/memory_stream.h"

namespace {

// The graph's navigation double with a direction table the test fills.
class DirTableNav : public NavTestService {
 public:
  // Hands out the test's own table, so the rows written through Row are the ones the queries read.
  WaypointDirTable* DirTable() override { return &table; }
  WaypointDirTable table;
};

class AINavigationTest : public NavGraphTest {
 protected:
  void SetUp() override {
    NavGraphTest::SetUp();
    // Installed after the base set-up, so this double with its table is the one in place while the
    // test runs.
    NavSystem_Install(&dirNav);
  }
  void TearDown() override {
    WaypointDirTable_Free(&dirNav.table);
    NavGraphTest::TearDown();
  }
  // Every octant of waypoint i: the cost bytes and the limits.
  void Row(uint16_t i, uint8_t costByte, uint8_t limit) {
    // A waypoint has 16 bytes: eight costs, one per octant, followed by eight limits. The table
    // must have been prepared, or there is no data to write to.
    uint8_t* row = dirNav.table.data + 16u * i;
    for (int k = 0; k < 8; ++k) row[k] = costByte, row[8 + k] = limit;
  }
  // Builds the query inside the caller's block. The block must outlive the query, and the query
  // has to be ended by an explicit destructor call, never by delete. Using the block again
  // overwrites the earlier query.
  template <class Q>
  static Q* Make(std::vector<unsigned char>& block, uint32_t type) {
    block.assign(168, 0);
    return static_cast<Q*>(AINavigation_CreateQuery(type, block.data()));
  }
  DirTableNav dirNav;
};

std::vector<uint8_t> Written(const WaypointQueryDef* d) {
  MemReadStream* w = MemReadStream_Create(256, true);
  d->Write(w);
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  return bytes;
}

TEST_F(AINavigationTest, TheSettingsStandForTheRadiusAndReadTheirRecords) {
  WaypointQueryDef* side = AINavigation_CreateParam(1001);
  ASSERT_NE(side, nullptr);
  EXPECT_TRUE(side->IsA(100) && side->IsA(1001) && !side->IsA(1002));
  auto* s = static_cast<AIRadiusSideDef*>(side);
  EXPECT_EQ(s->maxCost, 20.0f);
  EXPECT_EQ(s->side, 1);
  // A flood takes a 1001 as its radius.
  s->maxCost = 7.5f;
  // The flood asks for a radius setting, type 100. A 1001 answers yes to that type, so its 7.5 is
  // taken.
  FloodQuery flood;
  flood.Configure(nullptr, side);
  EXPECT_EQ(flood.maxCost, 7.5f);

  // Written and read back; a version word other than 0 reads nothing more.
  s->side = 0;
  std::vector<uint8_t> bytes = Written(side);
  auto* back = static_cast<AIRadiusSideDef*>(AINavigation_CreateParam(1001));
  MemReadStream in(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(WaypointQueryDef_Read(back, &in));
  EXPECT_EQ(back->maxCost, 7.5f);
  EXPECT_EQ(back->side, 0);
  // Turns the leading version word from 0 into 1. The read still succeeds, but the fresh setting
  // keeps its defaults of 20 and side 1 instead of the written 7.5 and 0.
  bytes[0] = 1;
  auto* later = static_cast<AIRadiusSideDef*>(AINavigation_CreateParam(1001));
  MemReadStream in2(bytes.data(), uint32_t(bytes.size()));
  EXPECT_TRUE(WaypointQueryDef_Read(later, &in2));
  EXPECT_EQ(later->maxCost, 20.0f);
  EXPECT_EQ(later->side, 1);

  WaypointQueryDef* dir = AINavigation_CreateParam(1002);
  EXPECT_TRUE(dir && dir->IsA(1002) && dir->IsA(1001) && dir->IsA(100));
  std::vector<uint8_t> dirBytes = Written(dir);
  WaypointQueryDef* dirBack = AINavigation_CreateParam(1002);
  MemReadStream in3(dirBytes.data(), uint32_t(dirBytes.size()));
  EXPECT_TRUE(WaypointQueryDef_Read(dirBack, &in3));
  // The position must reach the end exactly: a reader that skipped a field would stop early and
  // disturb whatever follows in a real stream.
  EXPECT_EQ(in3.position, dirBytes.size());
  // Cut short, the read fails.
  MemReadStream cut(dirBytes.data(), uint32_t(dirBytes.size() - 1));
  EXPECT_FALSE(WaypointQueryDef_Read(dirBack, &cut));

  WaypointQueryDef* engine = AINavigation_CreateParam(100);
  EXPECT_TRUE(engine && engine->IsA(100) && !engine->IsA(1001));
  EXPECT_EQ(AINavigation_CreateParam(kEntityGuidNone), nullptr);
  for (WaypointQueryDef* d : {side, static_cast<WaypointQueryDef*>(back), static_cast<WaypointQueryDef*>(later), dir,
                              dirBack, engine})
    delete d;
}

TEST_F(AINavigationTest, QueriesAreMadeByTypeWithTheirIsALists) {
  std::vector<unsigned char> block;
  // Without memory to build in, the result is null, not a query on the heap.
  EXPECT_EQ(AINavigation_CreateQuery(2000, nullptr), nullptr);
  struct Case {
    uint32_t type;
    std::vector<uint32_t> yes, no;
  };
  // Types 2003, 2004 and 2005 form a chain, each also answering to the ones before it. 2001
  // belongs to the path queries, 1 and 10, and is no flood, so it denies 100.
  const Case cases[] = {
      {2000, {2000, 100, 0}, {2002, 2003}},         {2002, {2002, 100, 0}, {2000}},
      {2003, {2003, 100, 0}, {2004}},               {2004, {2003, 2004, 100, 0}, {2005}},
      {2005, {2003, 2004, 2005, 100, 0}, {2000}},   {2001, {1, 10, 2001, 0}, {100, 11}},
  };
  for (const Case& c : cases) {
    WaypointQueryNode* q = Make<WaypointQueryNode>(block, c.type);
    ASSERT_NE(q, nullptr) << c.type;
    for (uint32_t t : c.yes) EXPECT_TRUE(q->IsA(t)) << c.type << " is " << t;
    for (uint32_t t : c.no) EXPECT_FALSE(q->IsA(t)) << c.type << " is not " << t;
    // Destroyed through the base type, which works for each kind in the loop, before the block is
    // used for the next one.
    q->~WaypointQueryNode();
  }
  WaypointQueryNode* engine = Make<WaypointQueryNode>(block, 10);
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->IsA(10) && !engine->IsA(2001));
  engine->~WaypointQueryNode();
  EXPECT_EQ(Make<WaypointQueryNode>(block, 2006), nullptr);
}

TEST_F(AINavigationTest, TheBestTwoScoresKeepTheEarlierOfEqualScores) {
  ASSERT_TRUE(LoadRow(5, 2.0f));
  // Scores by position along x: 0, 4 and 8 m score 9 (a tie), 2 m scores 3,
  // 6 m scores 0x80000000 (above every signed score).
  static uint32_t (*scoreOf)(float) = [](float x) -> uint32_t {
    return x == 6.0f ? 0x80000000u : x == 2.0f ? 3u : 9u;
  };
  std::vector<unsigned char> block;
  auto* q = Make<AIBestScoreQuery>(block, 2000);
  q->score = [](AIWaypointScoreContext* c, uint32_t w) {
    EXPECT_EQ(c->candidateWaypoint, w);
    return scoreOf(WaypointTable_Get()->waypoints[w].x);
  };
  q->startWaypoint = At(0, 0, 0);
  q->maxCost = 100.0f;
  // A query that has not run yet reports no result, so callers can ask at any time after creating
  // it.
  EXPECT_FALSE(AIWaypointQuery_HasResult(q));
  ASSERT_EQ(WaypointQueryNode_Run(q), 1u);
  EXPECT_EQ(q->foundCount, 5u);  // the whole radius
  EXPECT_EQ(q->bestWaypoint[0], At(6, 0, 0));
  // Scores compare as unsigned. Read as signed, this one would be the lowest of all and the 9s
  // would win.
  EXPECT_EQ(q->bestScore[0], 0x80000000u);
  EXPECT_EQ(q->bestWaypoint[1], At(0, 0, 0));  // the first of the three 9s
  EXPECT_EQ(q->bestScore[1], 9u);
  EXPECT_TRUE(AIWaypointQuery_HasResult(q));
  q->~AIBestScoreQuery();
}

TEST_F(AINavigationTest, TheFarthestWaypointOnASideFollowsTheDirectionLimits) {
  ASSERT_TRUE(LoadRow(5, 2.0f));
  ASSERT_TRUE(dirNav.table.Prepare());
  // Limits of 5 m everywhere: from the start at 0, the waypoints at 2 and 4
  // lie within them, those at 6 and 8 beyond.
  for (uint16_t i = 0; i < 5; ++i) Row(i, 0, 5);
  struct Case {
    uint8_t side;
    float expectX;
  };
  // Side 1 keeps the waypoints within the limits, so 4 m is the farthest. Side 0 keeps those
  // beyond them, which leaves 8 m.
  for (const Case& c : {Case{1, 4.0f}, Case{0, 8.0f}}) {
    std::vector<unsigned char> block;
    auto* q = Make<AIFarthestOnSideQuery>(block, 2004);
    auto* d = static_cast<AIRadiusSideDef*>(AINavigation_CreateParam(1001));
    d->maxCost = 100.0f;
    d->side = c.side;
    q->Configure(nullptr, d);
    EXPECT_EQ(q->side, c.side);
    q->startWaypoint = At(0, 0, 0);
    ASSERT_EQ(WaypointQueryNode_Run(q), 1u);
    ASSERT_TRUE(AIWaypointQuery_HasResult(q)) << int(c.side);
    EXPECT_EQ(q->bestWaypoint, At(c.expectX, 0, 0)) << int(c.side);
    EXPECT_EQ(q->bestPosition.x, c.expectX);
    // The cost bytes are 0 and the row is straight, so the path cost equals the distance along x.
    EXPECT_FLOAT_EQ(q->bestCost, c.expectX);
    // Written back: the radius and the side.
    d->side = 7;
    q->WriteDef(d);
    EXPECT_EQ(d->side, c.side);
    delete d;
    q->~AIFarthestOnSideQuery();
  }
}

TEST_F(AINavigationTest, AlongADirectionTheDirectionComesFromTheTwoBindings) {
  // An L: 0 -> (2, 0, 0) and 0 -> (0, 0, 3); the direction points along z.
  std::vector<WaypointSpec> w(3);
  std::vector<WaypointLinkSpec> l;
  w[0].linkCount = 2;
  w[1].x = 2.0f, w[1].linkCount = 1;
  w[2].z = 3.0f, w[2].linkCount = 1;
  for (WaypointSpec& s : w) s.radius = 1.0f, s.normalIndex = 252;
  // The links are listed waypoint by waypoint: the first two belong to waypoint 0, then one each
  // to 1 and 2, matching the link counts above.
  l = {{1, 0, 2.0f}, {2, 0, 3.0f}, {0, 0, 2.0f}, {0, 0, 3.0f}};
  ASSERT_TRUE(Load(w, l));
  ASSERT_TRUE(dirNav.table.Prepare());
  for (uint16_t i = 0; i < 3; ++i) Row(i, 0, 50);
  std::vector<unsigned char> block;
  auto* q = Make<AIFarthestAlongQuery>(block, 2005);
  auto* d = static_cast<AIRadiusDirectionDef*>(AINavigation_CreateParam(1002));
  d->maxCost = 100.0f;
  // The new setting already holds two parameters. They are destroyed before being set up again as
  // constants.
  BTParam_Destruct(&d->from);
  BTParam_Destruct(&d->to);
  BTParam_InitConstVec3(&d->from, Vec3{5, 0, 5});
  BTParam_InitConstVec3(&d->to, Vec3{5, 0, 9});
  q->Configure(nullptr, d);
  // From (5, 0, 5) to (5, 0, 9) is (0, 0, 4), normalised to (0, 0, 1). The two points are far from
  // the start, as just their difference matters.
  EXPECT_FLOAT_EQ(q->direction.z, 1.0f);
  q->startWaypoint = At(0, 0, 0);
  ASSERT_EQ(WaypointQueryNode_Run(q), 1u);
  EXPECT_EQ(q->bestWaypoint, At(0, 0, 3));
  delete d;
  q->~AIFarthestAlongQuery();
}

TEST_F(AINavigationTest, ALinkNearTheThreatCostsMoreWithinItsReach) {
  // Waypoints at 0, 1, 2.5 and 10 m along x; the threat stands at 0.
  std::vector<WaypointSpec> w(4);
  const float xs[4] = {0.0f, 1.0f, 2.5f, 10.0f};
  for (int i = 0; i < 4; ++i) w[i].x = xs[i], w[i].radius = 10.0f, w[i].normalIndex = 252, w[i].linkCount = 1;
  // Each link costs 2 whatever the spacing of its ends, so an expected cost is simply 2 times the
  // threat factor.
  std::vector<WaypointLinkSpec> l = {{1, 0, 2.0f}, {0, 0, 2.0f}, {0, 0, 2.0f}, {0, 0, 2.0f}};
  ASSERT_TRUE(Load(w, l));
  ASSERT_TRUE(dirNav.table.Prepare());
  for (uint16_t i = 0; i < 4; ++i) Row(i, 30, 30);  // reach (30 + 30) x 0.05 = 3 m
  std::vector<unsigned char> block;
  auto* q = Make<AIAvoidThreatQuery>(block, 2001);
  const WaypointTable* t = WaypointTable_Get();
  // Takes the same link from the waypoint at 10 m each time and changes just the destination.
  // Differences between the results therefore come from the destination's distance to the threat.
  auto cost = [&](float x) {
    const uint16_t to = At(x, 0, 0);
    const uint16_t from = At(10, 0, 0);
    const NavLinkContext c{from, &t->waypoints[from], &t->waypoints[from].links[0], to, &t->waypoints[to], nullptr};
    return q->LinkCost(c);
  };
  // No threat waypoint: the base cost, the link's 2 m.
  EXPECT_FLOAT_EQ(cost(1.0f), 2.0f);
  // The threat bound through a 1000 setting, found as its nearest waypoint.
  auto* p = static_cast<AIPointBindingDef*>(AINavigation_CreateParam(1000));
  BTParam_Destruct(&p->binding);
  BTParam_InitConstVec3(&p->binding, Vec3{0.1f, 0, 0});
  q->Configure(nullptr, p);
  ASSERT_EQ(q->threatWaypoint, At(0, 0, 0));
  EXPECT_FLOAT_EQ(cost(1.0f), 2.0f * 4.0f);    // (3 - 1)^2
  EXPECT_FLOAT_EQ(cost(2.5f), 2.0f * 0.25f);   // (3 - 2.5)^2
  EXPECT_FLOAT_EQ(cost(10.0f), 2.0f);          // beyond the reach
  // A waypoint's cost byte of the level table adds 5 per unit.
  ASSERT_NE(t->states, nullptr);
  t->states[At(10, 0, 0)] = 2;
  EXPECT_FLOAT_EQ(cost(10.0f), 2.0f + 2 * 5.0f);
  // Cleared again so that the extra cost does not leak into later checks.
  t->states[At(10, 0, 0)] = 0;
  // Written back as the threat waypoint's position, marked set.
  q->WriteDef(p);
  EXPECT_EQ(p->valueState, 3u);
  ASSERT_NE(Variant_AsVec3(&p->value), nullptr);
  // The point was bound at 0.1 but comes back as 0, the position of the waypoint it was matched
  // to.
  EXPECT_EQ(Variant_AsVec3(&p->value)[0], 0.0f);
  // The heuristic: a quarter of the straight distance to the goal.
  q->goalPosition = Vec3{10, 0, 0};
  const NavLinkContext at{At(2.5f, 0, 0), &t->waypoints[At(2.5f, 0, 0)], nullptr, kWaypointNone, nullptr, nullptr};
  // The goal is at 10 and the waypoint at 2.5, so 7.5 x 0.25 = 1.875. The context has no link and
  // no destination, because the estimate needs neither.
  EXPECT_FLOAT_EQ(q->Heuristic(at), 7.5f * 0.25f);
  delete p;
  q->~AIAvoidThreatQuery();
}

}  // namespace
