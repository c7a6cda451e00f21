/*
 * Runs timer lists on a fake platform clock, so that the tests decide how much time passes between
 * updates. A test adds timers that call Recorder, steps the clock with Frame, and reads from its
 * TimerRecord when the calls came and with what interval. The later tests count heap blocks, pool
 * chunks and node hook calls around a scope that holds the list, because the list gives back its
 * memory when that scope ends.
 */
#include "foundation/time/timer_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/time/clock.h"
#include "foundation/time/frame_limiter.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/time/random.h"
#include "platform/time.h"

namespace {

// One tick is 100 ns, so the 1000 ticks used in Frame are 0.1 ms and a cost of 20000 is 2 ms.
constexpr int64_t kTicksPerSecond = 10000000;

struct TimerRecord {
  std::vector<float> args;
  std::vector<float> at;  // game time of each call
  int64_t cost = 0;       // fake ticks each call takes
  TimerList* list = nullptr;
  int32_t removeId = -1;  // removed from inside the callback
};

void Recorder(void* user, float dt) {
  TimerRecord* r = static_cast<TimerRecord*>(user);
  r->args.push_back(dt);
  r->at.push_back(FrameClock_Get().gameTotal);
  // Moving the clock inside the callback is what makes the call look slow to the list.
  if (r->cost) PlatTime_FakeAdvance(r->cost);
  if (r->removeId >= 0) {
    EXPECT_TRUE(TimerList_Remove(r->list, r->removeId));
    r->removeId = -1;
  }
}

class TimerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake clock goes on first so that Time_Init starts from it, and the fixed seed keeps
    // random choices the same from run to run.
    PlatTime_FakeEnable(true, 1000);
    Time_SetFixedStep(0);
    Time_Init();
    Random_Seed(0x1234567u, 0x89ABCDEu);
  }
  void TearDown() override { PlatTime_FakeEnable(false); }
  // Advances one frame of the given seconds and updates the list 0.1 ms
  // into the next frame.
  static void Frame(TimerList* list, float seconds) {
    // The 1000 ticks held back here are added after the wait, so a frame of 0.01 s is about 99000
    // ticks before it and 1000 after. A frame must be longer than 0.1 ms, or this advance would
    // not be positive.
    PlatTime_FakeAdvance(int64_t(seconds * kTicksPerSecond) - 1000);
    FrameLimiter_Wait();
    PlatTime_FakeAdvance(1000);
    TimerList_Update(list);
  }
};

TEST_F(TimerListTest, FirstCallsSpreadOverOneIntervalThenRepeat) {
  TimerList list(1.0f);
  TimerRecord recs[8];
  for (TimerRecord& r : recs) ASSERT_GE(TimerList_Add(&list, 1.0f, FunctionTimerCallback(&Recorder, &r)), 0);
  for (int f = 0; f < 500; f++) Frame(&list, 0.01f);  // 5 s
  float minFirst = 2, maxFirst = -1;
  for (TimerRecord& r : recs) {
    // Even the slowest timer gets there: a first call by 1.02 s and three more at up to 1.061 s
    // each end near 4.2 s, inside the 5 s run.
    ASSERT_GE(r.args.size(), 4u);
    EXPECT_FLOAT_EQ(r.args[0], 1.0f);  // the interval on the first call
    minFirst = std::min(minFirst, r.at[0]);
    maxFirst = std::max(maxFirst, r.at[0]);
    EXPECT_LE(r.at[0], 1.02f);
    for (size_t i = 1; i < r.args.size(); i++) {
      EXPECT_NEAR(r.args[i], r.at[i] - r.at[i - 1], 1e-4);
      // The interval may vary by 5 percent, and a call can come only on an update, which shifts it
      // by up to one frame of 0.01 s; the last 0.001 is room for rounding.
      EXPECT_GE(r.args[i], 0.95f - 0.011f);
      EXPECT_LE(r.args[i], 1.05f + 0.011f);
    }
  }
  EXPECT_GT(maxFirst - minFirst, 0.2f);  // not all in one frame
}

TEST_F(TimerListTest, NoTimerFiresTwiceInOneUpdate) {
  TimerList list(1.0f);
  TimerRecord r;
  // The interval is a hundredth of the frame, so a list that caught up on missed intervals would
  // make about 100 calls in one update.
  TimerList_Add(&list, 0.001f, FunctionTimerCallback(&Recorder, &r));
  for (int f = 0; f < 10; f++) {
    size_t before = r.args.size();
    Frame(&list, 0.1f);
    EXPECT_LE(r.args.size() - before, 1u);
  }
  EXPECT_GE(r.args.size(), 9u);
}

TEST_F(TimerListTest, RemovalFromACallbackWaitsForTheEndOfTheUpdate) {
  TimerList list(1.0f);
  TimerRecord a, b;
  int32_t ia = TimerList_Add(&list, 0.0f, FunctionTimerCallback(&Recorder, &a));
  int32_t ib = TimerList_Add(&list, 0.0f, FunctionTimerCallback(&Recorder, &b));
  a.list = b.list = &list;
  a.removeId = ia;  // each removes both timers
  b.removeId = ia;
  // Both callbacks ask for ia and Recorder expects true each time, so removing an id that is
  // already marked must still succeed. Whichever timer runs first, the other fires too, and ib
  // stays in the list, which leaves a count of 1.
  Frame(&list, 0.01f);
  EXPECT_EQ(a.args.size(), 1u);
  EXPECT_EQ(b.args.size(), 1u);  // still fired in this update
  EXPECT_EQ(TimerList_Count(&list), 1u);
  EXPECT_EQ(TimerList_Find(&list, ia), nullptr);
  EXPECT_TRUE(TimerList_Remove(&list, ib));  // outside an update: at once
  EXPECT_EQ(TimerList_Count(&list), 0u);
  EXPECT_FALSE(TimerList_Remove(&list, ib));
  Frame(&list, 0.01f);
  EXPECT_EQ(b.args.size(), 1u);
}

TEST_F(TimerListTest, BudgetSpreadsExpensiveTimersOverUpdates) {
  // The budget limits what is started, not what is running: the first call spends 2 ms of a 1 ms
  // budget and the other two wait. One call each after three updates also shows that a timer that
  // has fired does not get ahead of those still waiting.
  TimerList list(0.001f);
  TimerRecord r[3];
  for (TimerRecord& x : r) {
    x.cost = 20000;  // 2 ms each, twice the budget
    TimerList_Add(&list, 0.0f, FunctionTimerCallback(&Recorder, &x));
  }
  Frame(&list, 0.01f);
  EXPECT_EQ(r[0].args.size() + r[1].args.size() + r[2].args.size(), 1u);
  Frame(&list, 0.01f);
  EXPECT_EQ(r[0].args.size() + r[1].args.size() + r[2].args.size(), 2u);
  Frame(&list, 0.01f);
  for (TimerRecord& x : r) EXPECT_EQ(x.args.size(), 1u);

  // Cheap timers all fit.
  TimerList cheap(0.001f);
  TimerRecord c[5];
  for (TimerRecord& x : c) TimerList_Add(&cheap, 0.0f, FunctionTimerCallback(&Recorder, &x));
  Frame(&cheap, 0.01f);
  for (TimerRecord& x : c) EXPECT_EQ(x.args.size(), 1u);
}

TEST_F(TimerListTest, FireSoonMakesATimerDueNow) {
  TimerList list(1.0f);
  TimerRecord r;
  int32_t id = TimerList_Add(&list, 100.0f, FunctionTimerCallback(&Recorder, &r));
  // The first call can fall anywhere in the 100 s interval, so it may happen to come in these
  // frames; the check below asks for exactly one call more than were made.
  for (int f = 0; f < 3 && r.args.empty(); f++) Frame(&list, 0.01f);
  size_t before = r.args.size();
  EXPECT_TRUE(TimerList_FireSoon(&list, id));
  EXPECT_FALSE(TimerList_FireSoon(&list, id + 100));
  Frame(&list, 0.01f);
  EXPECT_EQ(r.args.size(), before + 1);
}

// The padding takes the callback past 64 bytes, more than the 32-byte blocks of the callback pool,
// so the list has to refuse it.
struct BigCallback : TimerCallback {
  char pad[64];
  TimerCallback* CloneInto(void* m) const override { return new (m) BigCallback(*this); }
  void Invoke(float) override {}
  uint32_t Size() const override { return sizeof(BigCallback); }
};

TEST_F(TimerListTest, RefusesWhatItCannotHoldAndFreesEverything) {
  int64_t live = Heap_LiveBlocks();
  {
    TimerList list(1.0f);
    EXPECT_EQ(TimerList_Add(&list, 1.0f, BigCallback()), -1);
    TimerRecord r;
    EXPECT_EQ(TimerList_Add(&list, -1.0f, FunctionTimerCallback(&Recorder, &r)), -1);
    int32_t a = TimerList_Add(&list, 1.0f, FunctionTimerCallback(&Recorder, &r));
    int32_t b = TimerList_Add(&list, 1.0f, FunctionTimerCallback(&Recorder, &r));
    EXPECT_NE(a, b);
    EXPECT_EQ(TimerList_Count(&list), 2u);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST(TimerQueue, EqualDueTimesKeepInsertionOrder) {
  Timer t[4] = {};
  TimerQueueNode n[4] = {};
  float due[] = {2.0f, 1.0f, 2.0f, 3.0f};
  TimerQueue q;
  for (int i = 0; i < 4; i++) {
    t[i].id = i;
    t[i].due = due[i];
    n[i].timer = &t[i];
    // Due times 2, 1, 2, 3 go in as ids 0 to 3: id 1 goes before 0, id 2 stays behind 0 because
    // equal times do not overtake, and id 3 becomes the tail.
    TimerQueue_InsertSorted(&q, &n[i]);
  }
  std::vector<int> order;
  for (TimerQueueNode* x = q.head; x; x = x->next) order.push_back(x->timer->id);
  EXPECT_EQ(order, (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(q.tail, &n[3]);
  EXPECT_EQ(q.count, 4u);
}

struct NodeHookCounts {
  int allocs = 0, frees = 0;
  bool fail = false;
};
// The hooks are plain functions with no user argument, so their counts live here and a test must
// reset them before use.
NodeHookCounts g_nodeHooks;

void* CountingNodeAlloc() {
  ++g_nodeHooks.allocs;
  return g_nodeHooks.fail ? nullptr : TimerQueue_PoolNodeAlloc();
}
void CountingNodeFree(void* node) {
  ++g_nodeHooks.frees;
  TimerQueue_PoolNodeFree(node);
}

TEST_F(TimerListTest, TimersCallbacksAndNodesComeFromTheirPools) {
  // The pools must start empty, or the timer could lie in a chunk other than the one checked
  // below.
  ASSERT_EQ(BlockPool_ChunkCount(TimerList_TimerPool()), 0u);
  int64_t live = Heap_LiveBlocks();
  TimerRecord r;
  {
    TimerList list(1.0f);
    int32_t a = TimerList_Add(&list, 1.0f, FunctionTimerCallback(&Recorder, &r));
    const Timer* t = TimerList_Find(&list, a);
    ASSERT_NE(t, nullptr);
    // One chunk of 32 blocks in each pool, the records inside them.
    for (BlockPool* pool : {TimerList_TimerPool(), TimerList_CallbackPool(), TimerList_NodePool()})
      EXPECT_EQ(BlockPool_ChunkCount(pool), 1u);
    const uint8_t* data = TimerList_TimerPool()->first->data;
    EXPECT_TRUE(reinterpret_cast<const uint8_t*>(t) >= data && reinterpret_cast<const uint8_t*>(t) < data + 32 * 40);
    data = TimerList_CallbackPool()->first->data;
    EXPECT_TRUE(reinterpret_cast<const uint8_t*>(t->callback) >= data &&
                reinterpret_cast<const uint8_t*>(t->callback) < data + 32 * 32);
    // With the first one this makes 41 timers, nine more than a chunk of 32 holds.
    for (int i = 0; i < 40; i++) TimerList_Add(&list, 1.0f, FunctionTimerCallback(&Recorder, &r));
    EXPECT_EQ(BlockPool_ChunkCount(TimerList_NodePool()), 2u);
    Frame(&list, 0.05f);
  }
  for (BlockPool* pool : {TimerList_TimerPool(), TimerList_CallbackPool(), TimerList_NodePool()})
    EXPECT_EQ(pool->first, nullptr);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST_F(TimerListTest, NodeHooksServeEveryNodeAndChangeOnlyWhenNoneIsOut) {
  g_nodeHooks = {};
  ASSERT_TRUE(TimerQueue_SetNodeHooks(&CountingNodeAlloc, &CountingNodeFree));
  EXPECT_FALSE(TimerQueue_SetNodeHooks(&CountingNodeAlloc, nullptr));  // half a pair
  int64_t live = Heap_LiveBlocks();
  TimerRecord r;
  {
    TimerList list(1.0f);
    int32_t a = TimerList_Add(&list, 0.5f, FunctionTimerCallback(&Recorder, &r));
    TimerList_Add(&list, 0.5f, FunctionTimerCallback(&Recorder, &r));
    EXPECT_EQ(g_nodeHooks.allocs, 2);
    // Nodes are out: swapping the hooks now would free them elsewhere.
    EXPECT_FALSE(TimerQueue_SetNodeHooks(nullptr, nullptr));
    for (int i = 0; i < 30; i++) Frame(&list, 0.05f);
    EXPECT_FALSE(r.args.empty());
    EXPECT_EQ(g_nodeHooks.allocs, 2);  // firing moves nodes, it makes none
    // A node that cannot be had: the add fails and leaves nothing behind.
    g_nodeHooks.fail = true;
    EXPECT_EQ(TimerList_Add(&list, 0.5f, FunctionTimerCallback(&Recorder, &r)), -1);
    g_nodeHooks.fail = false;
    EXPECT_EQ(TimerList_Count(&list), 2u);
    EXPECT_TRUE(TimerList_Remove(&list, a));
    EXPECT_EQ(g_nodeHooks.frees, 1);
  }
  EXPECT_EQ(g_nodeHooks.frees, 2);
  // Null hooks: nodes from the aligned heap.
  ASSERT_TRUE(TimerQueue_SetNodeHooks(nullptr, nullptr));
  {
    TimerList list(1.0f);
    TimerList_Add(&list, 0.5f, FunctionTimerCallback(&Recorder, &r));
    // The two id arrays, the node, and a chunk (header and data) of each
    // record pool.
    EXPECT_EQ(Heap_LiveBlocks(), live + 2 + 1 + 4);
    EXPECT_EQ(BlockPool_ChunkCount(TimerList_NodePool()), 0u);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
  // The hooks are not tied to one list, so the pool pair is put back for other tests, which works
  // now that the last node has been returned.
  EXPECT_TRUE(TimerQueue_SetNodeHooks(&TimerQueue_PoolNodeAlloc, &TimerQueue_PoolNodeFree));
}

}  // namespace
