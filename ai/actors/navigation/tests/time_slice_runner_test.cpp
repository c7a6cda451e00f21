#include <gtest/gtest.h>

#include <vector>

#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/navigation/time_slice_runner.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "foundation/containers/list.h"
#include "platform/time.h"

namespace {

// A task whose units cost a fixed time on the fake clock.
class SlowTask : public WaypointQueryNode {
 public:
  explicit SlowTask(int64_t ticksPerUnit, uint32_t work = 1000000) : perUnit(ticksPerUnit), left(work) {}
  uint32_t Begin() override {
    ++begins;
    return state = beginState;
  }
  // Zero units still cost and complete one, so a call always makes progress. The result is 2 while
  // work is left and 1 once it is used up; Begin does not refill the work.
  uint32_t StepBudget(uint32_t units) override {
    given.push_back(units);
    const uint32_t n = units ? units : 1;
    PlatTime_FakeAdvance(perUnit * int64_t(n));
    left = n >= left ? 0 : left - n;
    return state = left ? 2u : 1u;
  }
  bool NeedsRestart(List*) override { return restart; }

  int64_t perUnit;
  uint32_t left;
  uint32_t beginState = 2;
  bool restart = false;
  int begins = 0;
  std::vector<uint32_t> given;
};

class TimeSliceRunnerTest : public NavGraphTest {
 protected:
  void SetUp() override {
    NavGraphTest::SetUp();
    PlatTime_FakeEnable(true, 1000);
  }
  // The task lists and the fake clock are shared by all the tests, so both are reset before the
  // base fixture is taken down.
  void TearDown() override {
    TaskList_Clear();
    PlatTime_FakeEnable(false);
    NavGraphTest::TearDown();
  }
};

TEST_F(TimeSliceRunnerTest, AdmissionListsOnlyTasksStillRunningAndOnlyOnce) {
  SlowTask quick(10, 5);  // ends inside its 20 admission units
  EXPECT_EQ(TimeSliceRunner_AddQuery(&quick), 1u);
  SlowTask refused(10);
  refused.beginState = 0;
  EXPECT_EQ(TimeSliceRunner_AddQuery(&refused), 0u);
  EXPECT_EQ(TaskList_Count(), 0u);

  SlowTask slow(10);
  EXPECT_EQ(TimeSliceRunner_AddQuery(&slow), 2u);
  // A task already listed is turned away before Begin, which is why begins stays at 1 and the
  // running search is not started over.
  EXPECT_EQ(TimeSliceRunner_AddQuery(&slow), 0u);
  EXPECT_EQ(TaskList_Count(), 1u);
  EXPECT_EQ(slow.begins, 1);
  ASSERT_EQ(slow.given.size(), 1u);
  EXPECT_EQ(slow.given[0], 20u);
  const TimeSlicedNode* e = TaskList_Find(&slow);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->stepsRun, 20u);
  // 20 units at 10 ticks each make 200 ticks; this measured rate sets the size of the next slice.
  EXPECT_NEAR(e->timeSpent, 200.0f / kPlatTimeFrequency, 1e-9f);

  EXPECT_EQ(TimeSliceRunner_AddTask(&slow), 2u);  // the other list is separate
  EXPECT_TRUE(TimeSliceRunner_RemoveTask(TaskList2_Find(&slow)));
  EXPECT_TRUE(TimeSliceRunner_RemoveQuery(e));
  EXPECT_FALSE(TimeSliceRunner_RemoveQuery(nullptr));
  EXPECT_EQ(TaskList_Count() + TaskList2_Count(), 0u);
}

TEST_F(TimeSliceRunnerTest, TheMeasuredUnitTimeSetsEachShare) {
  // One task alone: the whole budget at its admission rate.
  SlowTask one(10);
  ASSERT_EQ(TimeSliceRunner_AddTask(&one), 2u);
  TimeSliceRunner_RunTasks();
  ASSERT_EQ(one.given.size(), 2u);
  EXPECT_NEAR(double(one.given[1]), kTimeSlicedBudget / (10.0 / kPlatTimeFrequency), 2.0);
  TaskList_Clear();

  // Three slow tasks: a third each, the later ones split what is left.
  SlowTask a(100), b(200), c(50);
  ASSERT_EQ(TimeSliceRunner_AddQuery(&a), 2u);
  ASSERT_EQ(TimeSliceRunner_AddQuery(&b), 2u);
  ASSERT_EQ(TimeSliceRunner_AddQuery(&c), 2u);
  TimeSliceRunner_RunQueries(WaypointDirtyList_Get());
  // With a budget of B ticks, a gets B / 3 / 100 units and uses B / 3. Half of the remaining 2B /
  // 3 gives b B / 6 / 100 * 1 / 1 units at 200 ticks each, again B / 3 in all, and c has the last
  // B / 3 at 50 ticks a unit. The tolerances cover rounding to whole units.
  const double budget = kTimeSlicedBudget * double(kPlatTimeFrequency);  // in ticks
  ASSERT_EQ(a.given.size(), 2u);
  const double aUnits = budget / 3 / 100;
  EXPECT_NEAR(double(a.given[1]), aUnits, 1.0);
  const double left = budget - double(a.given[1]) * 100;
  ASSERT_EQ(b.given.size(), 2u);
  EXPECT_NEAR(double(b.given[1]), left / 2 / 200, 1.0);
  const double last = left - double(b.given[1]) * 200;
  ASSERT_EQ(c.given.size(), 2u);
  EXPECT_NEAR(double(c.given[1]), last / 50, 1.0);
}

TEST_F(TimeSliceRunnerTest, ChangedLinksRestartTheSearchesThatAskForIt) {
  SlowTask touched(10), untouched(10);
  ASSERT_EQ(TimeSliceRunner_AddQuery(&touched), 2u);
  ASSERT_EQ(TimeSliceRunner_AddQuery(&untouched), 2u);
  touched.restart = untouched.restart = true;
  // No change this frame: nobody is asked.
  TimeSliceRunner_RunQueries(WaypointDirtyList_Get());
  EXPECT_EQ(touched.begins, 1);
  ASSERT_TRUE(LoadRow(2, 5.0f));
  // Changing a link puts its waypoint on the dirty list, and only a non-empty list makes the
  // runner ask NeedsRestart.
  WaypointGraph_SetLinkBlocked(0, 0, true);
  untouched.restart = false;
  TimeSliceRunner_RunQueries(WaypointDirtyList_Get());
  EXPECT_EQ(touched.begins, 2);
  EXPECT_EQ(untouched.begins, 1);
  EXPECT_EQ(TaskList_Count(), 2u);
  // A restart that ends the search removes it.
  touched.beginState = 0;
  TimeSliceRunner_RunQueries(WaypointDirtyList_Get());
  EXPECT_EQ(TaskList_Find(&touched), nullptr);
  EXPECT_NE(TaskList_Find(&untouched), nullptr);
}

// A real search over a writer-made graph, spread over frames.
TEST_F(TimeSliceRunnerTest, APathSearchRunsToItsEndOverFrames) {
  // Nothing in a real search advances the fake clock as SlowTask does, so the real one must time
  // it. The number of frames then varies, and the loop below is capped at 1000.
  PlatTime_FakeEnable(false);
  ASSERT_TRUE(LoadRow(200, 2.0f));
  PathToPointQuery q;
  PolylineList path;
  q.result = &path;
  ASSERT_TRUE(PathToPointQuery_SetEndpoints(&q, Vec3{0, 0, 0}, Vec3{398, 0, 0}));
  ASSERT_EQ(TimeSliceRunner_AddQuery(&q), 2u);
  for (int frame = 0; frame < 1000 && TaskList_Find(&q); ++frame) TimeSliceRunner_RunQueries(WaypointDirtyList_Get());
  EXPECT_EQ(q.state, 1u);
  // The row's 200 waypoints, from x = 0 to x = 398, and the two endpoints.
  EXPECT_EQ(path.count, 202u);
  EXPECT_EQ(TaskList_Count(), 0u);
}

}  // namespace
