// The waypoint considerations' search installed with the behaviour library:
// nothing without a waypoint table, the nearest accepted waypoint with one.
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/behaviour/ai_behaviour.h"

TEST_F(NavGraphTest, TheWaypointConsiderationsFindTheNearestWaypoint) {
  uint32_t index = 7;
  EXPECT_FALSE(AIBehaviour_NearestWaypoint(Vec3{0, 0, 0}, &index)) << "no waypoint table";
  EXPECT_EQ(index, 7u);
  ASSERT_TRUE(LoadRow(5, 4.0f));
  ASSERT_TRUE(AIBehaviour_NearestWaypoint(Vec3{8.5f, 0, 0}, &index));
  EXPECT_EQ(index, At(8.0f, 0.0f, 0.0f));
}
