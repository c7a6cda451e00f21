/*
 * Drives the two time-sliced task lists on a fake clock, so shares and step counts can be computed
 * exactly. A list turns each task's share of the frame budget into a step count, and the probe's
 * Step moves the clock to simulate the work, which feeds the average used in the next frame. In
 * fixed-step mode the grants must instead be independent of measured time.
 */
#include "foundation/tasks/time_sliced.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "platform/time.h"

namespace {
// A task that records the step counts it is given and spends fake time.
struct TimeSlicedProbe : TimeSlicedTask {
  // One entry per Step call, so its size is also the number of calls.
  std::vector<int32_t> given;
  int64_t ticksPerCall = 0;
  // Returned from Step: kTimeSlicedRunning keeps the task listed, while 0 marks it finished.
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

// A global because the release hook is a lambda without captures and has no other place to count.
int g_timeSlicedReleased = 0;

class TimeSlicedTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatTime_FakeEnable(true, 1000000); }
  // Cancel checks, hooks, the fake clock and the fixed step outlive a test, so they are reset here
  // for the next one.
  void TearDown() override {
    TaskList_Clear();
    TaskList_SetCancelChecks(false, nullptr);
    TaskList_SetNodeReleaseHooks(nullptr, nullptr);
    PlatTime_FakeEnable(false);
    Time_SetFixedStep(0.0f);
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
  // Without a measured average a step is assumed to cost 1e-7 s, so a budget of about 0.83 ms
  // gives 8333 steps.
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
  // 0.3 ms over some 2777 steps is about 1.08e-7 s per step, so the same third now buys only about
  // 2571 steps.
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
  // The hook takes over the release of the node, so it has to free the memory as well as count.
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

// With checks on, a cancelled task whose state is kTimeSlicedRunning still steps and gains a
// cancel hit. State 3 removes drop before its second step, and state 1 leads to
// CancelStateResolved, whose 0 removes asked.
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

// A fixed-step run repeats frame for frame: however long the steps take (a
// thread preempted inside a search) and whatever the admission measured, the
// tasks get the same steps and the task behind a slow one is not starved.
TEST_F(TimeSlicedTest, FixedStepGrantsDoNotDependOnMeasuredTime) {
  ASSERT_TRUE(Time_SetFixedStep(1.0f / 60.0f));
  struct Case {
    int64_t ticksPerCall;
    float admissionSeconds;
  };
  // The rows vary the cost of a step (none, 0.1 ms, 1 s) and the admission time (10 ms); the first
  // row is the reference for the others.
  const Case cases[] = {{0, 0.0f}, {1000, 0.0f}, {kTimeSlicedTicksPerSecond, 0.0f}, {0, 0.01f}};
  std::vector<std::vector<int32_t>> grants;
  for (const Case& c : cases) {
    TimeSlicedProbe slow, behind;
    slow.ticksPerCall = c.ticksPerCall;
    // Noted before the clock moves, so TaskList_SecondsSince measures the row's admission time:
    // 0.01 s is 100000 ticks.
    const int64_t noted = PlatTime_Counter();
    PlatTime_FakeAdvance(int64_t(c.admissionSeconds * float(kTimeSlicedTicksPerSecond)));
    ASSERT_TRUE(TaskList_AddMeasured(&slow, 20, TaskList_SecondsSince(noted)) && TaskList_Add(&behind));
    for (int frame = 0; frame < 3; ++frame) TaskList_RunFrame();
    // Under measured time, a step of 1 s would use up the budget and leave behind without a call,
    // as in the budget test above.
    ASSERT_EQ(behind.given.size(), 3u) << "ticks " << c.ticksPerCall;
    std::vector<int32_t> g = slow.given;
    g.insert(g.end(), behind.given.begin(), behind.given.end());
    grants.push_back(g);
    // The list refers to the probes by address, so it is emptied before they go out of scope.
    TaskList_Clear();
  }
  for (size_t i = 1; i < grants.size(); ++i) EXPECT_EQ(grants[i], grants[0]) << "case " << i;
  // The first of two tasks gets half the budget, divided by the fixed cost per step instead of a
  // measured average.
  EXPECT_EQ(grants[0][0], int32_t(kTimeSlicedBudget / 2 / kTimeSlicedFixedStepCost));
}
