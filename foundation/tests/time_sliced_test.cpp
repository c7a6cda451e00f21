#include "foundation/tasks/time_sliced.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"
#include "platform/time.h"

namespace {
// A task that records the step counts it is given and spends fake time.
struct TimeSlicedProbe : TimeSlicedTask {
  std::vector<int32_t> given;
  int64_t ticksPerCall = 0;
  int32_t result = kTimeSlicedRunning;
  bool cancel = false;
  int32_t cancelState = 1, resolved = 0;
  int32_t Step(int32_t maxSteps) override {
    given.push_back(maxSteps);
    PlatTime_FakeAdvance(ticksPerCall);
    return result;
  }
  bool CheckCancel(void*) override { return cancel; }
  int32_t CancelState() override { return cancelState; }
  int32_t CancelStateResolved() override { return resolved; }
};

int g_timeSlicedReleased = 0;

class TimeSlicedTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatTime_FakeEnable(true, 1000000); }
  void TearDown() override {
    TaskList_Clear();
    TaskList_SetCancelChecks(false, nullptr);
    TaskList_SetNodeReleaseHooks(nullptr, nullptr);
    PlatTime_FakeEnable(false);
  }
};
// ticks of 100 ns
constexpr int64_t kTimeSlicedTicksPerSecond = 10000000;
}  // namespace

TEST_F(TimeSlicedTest, OneTaskGetsTheWholeBudgetWithUnknownAverage) {
  TimeSlicedProbe t;
  ASSERT_TRUE(TaskList_Add(&t));
  TaskList_RunFrame();
  ASSERT_EQ(t.given.size(), 1u);
  EXPECT_EQ(t.given[0], int32_t(kTimeSlicedBudget / 1e-7f));  // 8333
  EXPECT_EQ(TaskList_Find(&t)->stepsRun, uint32_t(t.given[0]));
}

TEST_F(TimeSlicedTest, ThreeTasksShareAThirdHalfTheRestAndTheRest) {
  TimeSlicedProbe a, b, c;
  a.ticksPerCall = 3000;  // 0.3 ms
  b.ticksPerCall = 1000;  // 0.1 ms
  ASSERT_TRUE(TaskList2_Add(&a) && TaskList2_Add(&b) && TaskList2_Add(&c));
  TaskList2_RunFrame();
  const float third = kTimeSlicedBudget / 3;
  EXPECT_NEAR(a.given[0], third / 1e-7f, 1);
  const float left1 = kTimeSlicedBudget - 0.0003f;
  EXPECT_NEAR(b.given[0], left1 / 2 / 1e-7f, 1);
  EXPECT_NEAR(c.given[0], (left1 - 0.0001f) / 1e-7f, 1);

  // Next frame a's share becomes steps from its measured average.
  const TimeSlicedNode2* na = TaskList2_Find(&a);
  ASSERT_NE(na, nullptr);
  EXPECT_NEAR(na->timeSpent, 0.0003f, 1e-7f);
  const float average = na->timeSpent / float(na->stepsRun);
  a.ticksPerCall = 0;
  b.ticksPerCall = 0;
  TaskList2_RunFrame();
  EXPECT_NEAR(a.given[1], third / average, 2);
}

TEST_F(TimeSlicedTest, BudgetSpentStopsTheFrameAndFinishedTasksLeave) {
  TimeSlicedProbe a, b;
  a.ticksPerCall = kTimeSlicedTicksPerSecond;  // capped at 0.2 s, far past the budget
  ASSERT_TRUE(TaskList_Add(&a) && TaskList_Add(&b));
  TaskList_RunFrame();
  EXPECT_EQ(a.given.size(), 1u);
  EXPECT_TRUE(b.given.empty());
  EXPECT_NEAR(TaskList_Find(&a)->timeSpent, 0.2f, 1e-6f);

  a.result = 0;  // finished
  a.ticksPerCall = 0;
  g_timeSlicedReleased = 0;
  TaskList_SetNodeReleaseHooks(
      [](void* n) {
        ++g_timeSlicedReleased;
        AlignedFree(n);
      },
      nullptr);
  TaskList_RunFrame();
  EXPECT_EQ(TaskList_Count(), 1u);
  EXPECT_EQ(TaskList_Find(&a), nullptr);
  EXPECT_EQ(b.given.size(), 1u);
  EXPECT_EQ(g_timeSlicedReleased, 1);  // through the navigation module's hook
}

TEST_F(TimeSlicedTest, CancelChecksEndTasksEarly) {
  TimeSlicedProbe keep, drop, asked;
  keep.cancel = true;
  keep.cancelState = kTimeSlicedRunning;
  drop.cancel = true;
  drop.cancelState = 3;
  asked.cancel = true;
  asked.cancelState = 1;  // resolved by the second query
  asked.resolved = 0;
  ASSERT_TRUE(TaskList_Add(&keep) && TaskList_Add(&drop) && TaskList_Add(&asked));
  TaskList_RunFrame();  // checks off: all three step
  EXPECT_EQ(keep.given.size() + drop.given.size() + asked.given.size(), 3u);
  TaskList_SetCancelChecks(true, nullptr);
  TaskList_RunFrame();
  EXPECT_EQ(TaskList_Count(), 1u);
  EXPECT_EQ(keep.given.size(), 2u);
  EXPECT_EQ(drop.given.size(), 1u);
  EXPECT_EQ(TaskList_Find(&keep)->cancelHits, 1u);
}
