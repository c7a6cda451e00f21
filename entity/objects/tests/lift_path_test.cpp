#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "entity/objects/tests/lift_test_support.h"
#include "foundation/ids/entity_ids.h"

std::vector<std::string>& LiftTestEvents() {
  static std::vector<std::string> events;
  return events;
}

void LiftTestObserve(Entity*, EntityGuid guid, uint16_t key) {
  LiftTestEvents().push_back(std::to_string(guid) + ":" + std::to_string(key));
}

uint32_t LiftTestOwnerIsTwo(uint32_t) { return 2; }

class LiftPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LiftPathService_Install(&chain);
    LiftPath_SetEventObserver(&LiftTestObserve);
    LiftTestEvents().clear();
  }
  void TearDown() override {
    LiftPathService_Install(nullptr);
    LiftPath_SetEventObserver(nullptr);
  }
  // Advances from (s, t, r); returns arrived.
  bool Advance(float dt, bool pingPong = false, EntityGuid target = kEntityGuidNone, bool justStarted = false) {
    return Lift_Advance(dt, &s, &t, &r, pingPong, &position, &rotation, target, &reached, justStarted);
  }
  LiftTestChain chain;
  EntityGuid s = kEntityGuidNone;
  float t = 0.0f;
  bool r = false;
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  EntityGuid reached = kEntityGuidNone;
};

TEST_F(LiftPathTest, LeftOverTimeCarriesIntoTheNextSpline) {
  chain.AddNode(1);
  chain.AddNode(2);
  chain.AddNode(3);
  chain.AddSpline(10, 1, 2, 2.0f, Vec3{0, 0, 0}, Vec3{10, 0, 0});
  chain.AddSpline(11, 2, 3, 1.0f, Vec3{10, 0, 0}, Vec3{10, 0, 10});
  s = 10;
  t = 0.9f;
  EXPECT_FALSE(Advance(0.5f));
  EXPECT_EQ(s, 11u);
  EXPECT_NEAR(t, 0.3f, 1e-5f);
  EXPECT_EQ(reached, 2u);
  EXPECT_NEAR(position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(position.z, 3.0f, 1e-4f);
  // Backward the same way: onto the spline that ends at node 2.
  r = true;
  EXPECT_FALSE(Advance(0.5f));
  EXPECT_EQ(s, 10u);
  EXPECT_NEAR(t, 0.9f, 1e-5f);
}

TEST_F(LiftPathTest, StopsAtStopNodesTargetsAndTheEnd) {
  chain.AddNode(1, kLiftNodeStop);
  chain.AddNode(2, kLiftNodeStop);
  chain.AddNode(3, kLiftNodeStop);
  chain.AddNode(4);
  chain.AddSpline(10, 1, 2, 1.0f);
  chain.AddSpline(11, 2, 3, 1.0f);
  chain.AddSpline(12, 3, 4, 1.0f);
  struct Row {
    EntityGuid spline;
    float t, dt;
    bool justStarted;
    EntityGuid target;
    bool arrived;
    EntityGuid endSpline;
    float endT;
    EntityGuid reached;
  } rows[] = {
      {10, 0.5f, 0.2f, false, 999, false, 10, 0.7f, 999},  // inside the spline
      {10, 0.5f, 1.0f, false, 999, true, 10, 1.0f, 2},     // stop node 2
      {10, 1.0f, 0.5f, true, 999, false, 11, 0.5f, 2},     // just started: leaves node 2
      {10, 1.0f, 1.5f, true, 999, false, 12, 0.5f, 3},     // and passes 3 in the same update
      {10, 1.0f, 0.5f, false, 999, true, 10, 1.0f, 2},     // resting on a stop node: stays
      {12, 0.5f, 1.0f, false, 999, true, 12, 1.0f, 4},     // end of the chain
      {11, 0.0f, 3.0f, true, 4, true, 12, 1.0f, 4},        // target
  };
  for (const Row& row : rows) {
    s = row.spline;
    t = row.t;
    r = false;
    reached = 999;
    EXPECT_EQ(Advance(row.dt, false, row.target, row.justStarted), row.arrived) << row.spline << " " << row.t;
    EXPECT_EQ(s, row.endSpline);
    EXPECT_NEAR(t, row.endT, 1e-5f);
    EXPECT_EQ(reached, row.reached);
  }
}

TEST_F(LiftPathTest, PingPongTurnsRoundOnASingleSpline) {
  chain.AddNode(1);
  chain.AddNode(2);
  chain.AddSpline(10, 1, 2, 1.0f);
  s = 10;
  t = 0.5f;
  bool directions[6];
  float times[6];
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(Advance(0.75f, true));
    times[i] = t;
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 1.0f);
    directions[i] = r;
  }
  // 0.5 -> 0.75 (turned at 1) -> 0 -> 0.75 (turned at 0) -> 0.5 (at 1) -> ...
  EXPECT_TRUE(directions[0]);
  EXPECT_NEAR(times[0], 0.75f, 1e-5f);
  EXPECT_NEAR(times[1], 0.0f, 1e-5f);
  EXPECT_NEAR(times[2], 0.75f, 1e-5f);
  EXPECT_FALSE(directions[2]);
  EXPECT_NEAR(times[3], 0.5f, 1e-5f);
  EXPECT_TRUE(directions[3]);
  int turns = 0;
  for (int i = 1; i < 6; ++i) turns += directions[i] != directions[i - 1];
  EXPECT_GE(turns, 3);
}

TEST_F(LiftPathTest, ZeroTravelTimesAndLongStepsEnd) {
  chain.AddNode(1);
  chain.AddNode(2);
  chain.AddNode(3);
  chain.AddSpline(10, 1, 2, 0.0f);
  s = 10;
  t = 0.2f;
  EXPECT_TRUE(Advance(1.0f));  // a zero-time spline: arrived where it is
  EXPECT_FLOAT_EQ(t, 0.2f);
  chain.AddSpline(11, 2, 3, 1.0f);
  chain.splines[0]->travel = 1.0f;
  chain.splines[1]->travel = -1.0f;  // the next one takes no time: wait at node 2
  t = 0.5f;
  EXPECT_TRUE(Advance(1.0f));
  EXPECT_EQ(s, 10u);
  EXPECT_FLOAT_EQ(t, 1.0f);
  EXPECT_EQ(reached, 2u);
  // Ping-pong on a tiny travel time with a huge step: bounded, still moving.
  chain.splines[0]->travel = 1e-6f;
  chain.splines[1]->running = false;
  t = 0.5f;
  r = false;
  EXPECT_FALSE(Advance(1e6f, true));
  EXPECT_GE(t, 0.0f);
  EXPECT_LE(t, 1.0f);
  // A path time that is not a number ends at the start of the spline.
  chain.splines[0]->travel = 1.0f;
  t = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(Advance(0.1f));
  EXPECT_EQ(t, 0.0f);
  // A missing spline: arrived, nothing changed.
  s = 77;
  t = 0.4f;
  EXPECT_TRUE(Advance(0.1f));
  EXPECT_FLOAT_EQ(t, 0.4f);
}

TEST_F(LiftPathTest, NextFromNodeSkipsSplinesThatDoNotRun) {
  LiftTestNode* n = chain.AddNode(1);
  chain.AddNode(2);
  chain.AddSpline(10, 1, 2, 1.0f)->running = false;
  chain.AddSpline(11, 1, 2, 1.0f);
  chain.AddSpline(12, 2, 1, 1.0f);
  EXPECT_EQ(LiftSpline_NextFromNode(n, false)->guid, 11u);
  EXPECT_EQ(LiftSpline_NextFromNode(n, true)->guid, 12u);  // the set's first that ends at node 1
  EXPECT_EQ(LiftSpline_NextFromNode(nullptr, false), nullptr);
  EXPECT_EQ(LiftNode_FindByGuid(kEntityGuidNone), nullptr);
}

TEST_F(LiftPathTest, PathEventsOnNodesAndTheLift) {
  chain.AddNode(1);
  chain.AddNode(2);
  chain.AddNode(3);
  LiftTestSpline* a = chain.AddSpline(10, 1, 2, 1.0f, Vec3{0, 0, 0}, Vec3{4, 0, 0});
  chain.AddSpline(11, 2, 3, 1.0f, Vec3{4, 0, 0}, Vec3{8, 0, 0});
  a->points = {{1.0f, 0}, {2.0f, kLiftSoundBackward}, {3.0f, 0}};
  a->soundCount = 3;
  a->sounds = a->points.data();
  // Forward from the start of 10 to the middle of 11, arriving.
  Lift_FirePathEvents(nullptr, 10, 0.0f, false, 11, 0.5f, false, false);
  EXPECT_EQ(LiftTestEvents(), (std::vector<std::string>{"1:115", "999:115", "2:11", "999:11", "2:115", "999:115"}));
  EXPECT_EQ(chain.played, (std::vector<uint32_t>{0, 2}));
  // Backward into node 1, arriving: 353 on the node where it stopped.
  LiftTestEvents().clear();
  chain.played.clear();
  Lift_FirePathEvents(nullptr, 10, 0.75f, true, 10, 0.0f, true, true);
  EXPECT_EQ(LiftTestEvents(), (std::vector<std::string>{"1:11", "1:353", "999:11"}));
  EXPECT_EQ(chain.played, (std::vector<uint32_t>{1}));
  // Turning round at the end of the chain.
  LiftTestEvents().clear();
  Lift_FirePathEvents(nullptr, 11, 0.5f, false, 11, 0.5f, true, false);
  EXPECT_EQ(LiftTestEvents(), (std::vector<std::string>{"3:11", "999:11", "3:115", "999:115"}));
  // A ring walked toward a spline that is never met in that direction ends.
  LiftTestEvents().clear();
  chain.AddSpline(12, 3, 1, 1.0f);
  Lift_FirePathEvents(nullptr, 10, 0.5f, false, 11, 0.5f, true, false);
  EXPECT_LT(LiftTestEvents().size(), 64u);
  // Missing splines fire nothing.
  LiftTestEvents().clear();
  Lift_FirePathEvents(nullptr, 10, 0.0f, false, 55, 0.5f, false, false);
  EXPECT_TRUE(LiftTestEvents().empty());
}
