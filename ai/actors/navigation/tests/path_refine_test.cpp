#include <vector>

#include "ai/actors/navigation/path_refine.h"
#include "ai/actors/navigation/time_slice_runner.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"

namespace {

class PathRefineTest : public NavGraphTest {
 protected:
  // A path over the waypoints at these x positions (on their centres, with
  // the slots of the links between them).
  void PathOver(PolylineList* path, const std::vector<float>& xs) {
    const WaypointTable* t = WaypointTable_Get();
    for (float x : xs) {
      const uint16_t w = At(x, 0, 0);
      PolylineList_Append(path, PolylineNodeData{w, 255, kPolylineOnCentre, Waypoint_Position(t->waypoints[w])});
    }
    for (PolylineNode* n = path->head; n && n->next; n = n->next) {
      const Waypoint& w = t->waypoints[n->waypoint];
      for (uint8_t k = 0; k < w.linkCount; ++k)
        if (w.links[k].target == n->next->waypoint) n->linkSlot = k;
    }
  }

  static std::vector<float> Xs(const PolylineList& path) {
    std::vector<float> xs;
    for (const PolylineNode* n = path.head; n; n = n->next) xs.push_back(n->position.x);
    return xs;
  }

  static void ExpectXs(const PolylineList& path, const std::vector<float>& want) {
    const std::vector<float> got = Xs(path);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << i;
  }

  // Waypoints at these x positions, linked in order both ways, radius r.
  bool LoadAt(const std::vector<float>& xs, float radius) {
    std::vector<WaypointSpec> w;
    std::vector<WaypointLinkSpec> l;
    for (size_t i = 0; i < xs.size(); ++i) {
      WaypointSpec s;
      s.x = xs[i];
      s.radius = radius;
      s.normalIndex = 252;
      if (i > 0) l.push_back({uint16_t(i - 1), 0, xs[i] - xs[i - 1]});
      if (i + 1 < xs.size()) l.push_back({uint16_t(i + 1), 0, xs[i + 1] - xs[i]});
      s.linkCount = uint8_t((i > 0) + (i + 1 < xs.size()));
      w.push_back(s);
    }
    return Load(w, l);
  }
};

TEST_F(PathRefineTest, CornersAreCutAtTheShrunkDiscEdges) {
  ASSERT_TRUE(LoadAt({0, 10, 20}, 3.0f));
  PolylineList path;
  PathOver(&path, {0, 10, 20});
  PathCornerTask task;
  task.path = &path;
  ASSERT_EQ(task.filter->parameters[0], 0.25f);
  // One step finishes the task.
  EXPECT_EQ(WaypointQueryNode_Begin(&task), 2u);
  EXPECT_EQ(WaypointQueryNode_Step(&task, 1), 1u);
  // The middle centre gives way to points 2.75 m before and after it; the
  // last node keeps its centre behind its entry point.
  ExpectXs(path, {0, 7.25f, 12.75f, 17.25f, 20});
  EXPECT_EQ(NodeAt(path, 1).waypoint, At(10, 0, 0));
  // Only slots between two centres survive: none here.
  for (const PolylineNode* n = path.head; n; n = n->next) EXPECT_EQ(n->linkSlot, 255);
}

TEST_F(PathRefineTest, NeighboursCoveringTheirLinkShareAMidpoint) {
  ASSERT_TRUE(LoadAt({0, 10, 14, 24}, 3.0f));
  PolylineList path;
  PathOver(&path, {0, 10, 14, 24});
  PathCornerTask task;
  task.path = &path;
  EXPECT_EQ(WaypointQueryNode_Run(&task), 1u);
  // 2.75 + 2.75 reaches past the 4 m between 10 and 14: one point at 12
  // (of the waypoint at 14) is the exit of one and the entry of the other.
  ExpectXs(path, {0, 7.25f, 12, 16.75f, 21.25f, 24});
  EXPECT_EQ(NodeAt(path, 2).waypoint, At(14, 0, 0));
}

TEST_F(PathRefineTest, StraighteningLeavesTheEndsOfAWalkableRow) {
  ASSERT_TRUE(LoadRow(6, 4.0f, 3.0f));
  PolylineList path;
  PathOver(&path, {0, 4, 8, 12, 16, 20});
  PathStraightenTask task;
  task.path = &path;
  // With a budget of 1 the task needs two steps.
  EXPECT_EQ(WaypointQueryNode_Begin(&task), 2u);
  EXPECT_EQ(WaypointQueryNode_Step(&task, 1), 2u);
  EXPECT_EQ(WaypointQueryNode_Step(&task, 1), 1u);
  ASSERT_GE(path.count, 2u);
  EXPECT_EQ(path.head->position.x, 0.0f);
  EXPECT_EQ(path.tail->position.x, 20.0f);
  EXPECT_EQ(path.head->linkSlot, 255);
  // No centre of the middle waypoints is left.
  for (const PolylineNode* n = path.head->next; n != path.tail; n = n->next) EXPECT_EQ(n->flags & 1, 0);
}

TEST_F(PathRefineTest, TheRunnersTaskListTakesARefinement) {
  ASSERT_TRUE(LoadRow(6, 4.0f, 3.0f));
  PolylineList path;
  PathOver(&path, {0, 4, 8, 12, 16, 20});
  PathStraightenTask task;
  task.path = &path;
  // Admission runs the task's first units: both phases.
  EXPECT_EQ(TimeSliceRunner_AddTask(&task), 1u);
  EXPECT_LT(path.count, 6u);
  EXPECT_EQ(path.tail->position.x, 20.0f);
}

TEST_F(PathRefineTest, StraighteningKeepsGS2WaypointsAndLinks) {
  for (int kind = 0; kind < 3; ++kind) {
    ASSERT_TRUE(LoadRow(6, 4.0f, 3.0f));
    Waypoint* w = WaypointTable_Get()->waypoints;
    const uint16_t mid = At(8, 0, 0);
    if (kind == 0) w[mid].flags |= kWaypointFlagExcluded;
    PolylineList path;
    PathOver(&path, {0, 4, 8, 12, 16, 20});
    if (kind == 1) w[At(4, 0, 0)].links[NodeAt(path, 1).linkSlot].flags |= 8;  // the link 4 -> 8
    PathStraightenTask task;
    task.path = &path;
    if (kind < 2) {
      ASSERT_TRUE(PathTask_Straighten(&task));
      bool kept = false;
      for (const PolylineNode* n = path.head; n; n = n->next) kept = kept || n->waypoint == mid;
      EXPECT_TRUE(kept) << kind;
    } else {
      // A path of two nodes has no node with two followers.
      PolylineList two;
      PathOver(&two, {0, 20});
      task.path = &two;
      ASSERT_TRUE(PathTask_Straighten(&task));
      ExpectXs(two, {0, 20});
    }
    WaypointTree_Release();
    WaypointTable_Release();
  }
}

TEST_F(PathRefineTest, LinkSlotsStayOnlyBetweenCentresOverTheirLink) {
  ASSERT_TRUE(LoadRow(3, 4.0f, 1.0f));
  PolylineList path;
  PathOver(&path, {0, 4, 8});
  PolylineList_Append(&path, PolylineNodeData{kWaypointNone, 255, 0, Vec3{9, 0, 0}});
  path.tail->prev->linkSlot = 0;  // a slot towards a free point
  PathCornerTask task;
  task.path = &path;
  ASSERT_TRUE(PathTask_FixLinkSlots(&task));
  EXPECT_NE(NodeAt(path, 0).linkSlot, 255);
  EXPECT_NE(NodeAt(path, 1).linkSlot, 255);
  EXPECT_EQ(NodeAt(path, 2).linkSlot, 255);
  // A node naming a waypoint past the table fails the fix.
  path.head->waypoint = 40;
  EXPECT_FALSE(PathTask_FixLinkSlots(&task));
}

TEST_F(PathRefineTest, TasksWithoutAPathAreNotReady) {
  PathStraightenTask task;
  EXPECT_TRUE(task.IsA(500) && task.IsA(510) && task.IsA(511));
  EXPECT_EQ(WaypointQueryNode_Begin(&task), 0u);
  PolylineList empty;
  task.path = &empty;
  EXPECT_EQ(WaypointQueryNode_Begin(&task), 0u);
  EXPECT_EQ(WaypointQueryNode_Cancel(&task), 1u);
}

}  // namespace
