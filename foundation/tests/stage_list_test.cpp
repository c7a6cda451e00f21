/*
 * Runs keyed stage lists through insertion, lookup, rebinding, removal and timing, then checks the
 * free list and the engine's registered lists. Stub functions push numbers into the shared
 * g_calls, so comparing that vector shows which stages ran and in what order. StageListTest
 * empties it before each of its tests; the plain TEST cases have no such fixture and must clear it
 * themselves. The node pool, the timing sums and the engine lists outlive a single list, so tests
 * measure against a starting value or clear them.
 */
#include "foundation/tasks/stage_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "foundation/memory/free_list.h"
#include "foundation/memory/heap.h"

namespace {

std::vector<int> g_calls;
void CallA() { g_calls.push_back(1); }
void CallB() { g_calls.push_back(2); }
void CallC() { g_calls.push_back(3); }

// Reads the keys in list order without running anything. The end node is only a stopping mark, so
// its key is not collected.
std::vector<uint32_t> Keys(StageList* list) {
  std::vector<uint32_t> out;
  for (StageNode* n = StageList_First(list); n != StageList_End(list); n = n->next) out.push_back(n->key);
  return out;
}

class StageListTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
};

TEST_F(StageListTest, FirstRegistrationOfAKeyWins) {
  StageList list;
  EXPECT_TRUE(StageList_Append(&list, 7, FunctionFunctor(&CallA)));
  // The refused call must also leave the first functor in place, which the run below shows by
  // recording 1 and not 2.
  EXPECT_FALSE(StageList_Append(&list, 7, FunctionFunctor(&CallB)));
  EXPECT_FALSE(StageList_Prepend(&list, 7, FunctionFunctor(&CallB)));
  EXPECT_EQ(list.count, 1u);
  StageList_Run(&list);
  EXPECT_EQ(g_calls, (std::vector<int>{1}));
}

TEST_F(StageListTest, InsertRelativeToAnchorsAndRunInOrder) {
  StageList list;
  StageList_Append(&list, 10, FunctionFunctor(&CallA));
  StageList_Append(&list, 20, FunctionFunctor());  // empty: an anchor only
  StageList_Append(&list, 30, FunctionFunctor(&CallC));
  EXPECT_TRUE(StageList_InsertBefore(&list, 20, 15, FunctionFunctor(&CallB)));
  EXPECT_TRUE(StageList_InsertAfter(&list, 30, 40, FunctionFunctor(&CallA)));
  EXPECT_TRUE(StageList_Prepend(&list, 5, FunctionFunctor(&CallC)));
  EXPECT_FALSE(StageList_InsertAfter(&list, 99, 50, FunctionFunctor(&CallA)));  // no anchor
  EXPECT_FALSE(StageList_InsertAfter(&list, 10, 30, FunctionFunctor(&CallA)));  // key taken
  EXPECT_EQ(Keys(&list), (std::vector<uint32_t>{5, 10, 15, 20, 30, 40}));
  EXPECT_EQ(StageList_Find(&list, 20)->functor, nullptr);
  EXPECT_EQ(StageList_Find(&list, 99), StageList_End(&list));

  EXPECT_TRUE(StageList_SetEnabled(&list, 10, false));
  StageList_Run(&list);
  // The keys 5, 10, 15, 20, 30, 40 hold C, A, B, nothing, C, A. Stage 10 is disabled and 20 has no
  // functor, so 5, 15, 30 and 40 record 3, 2, 3, 1.
  EXPECT_EQ(g_calls, (std::vector<int>{3, 2, 3, 1}));

  EXPECT_TRUE(StageList_SetFunctor(&list, 20, FunctionFunctor(&CallB)));
  EXPECT_TRUE(StageList_Remove(&list, 5));
  EXPECT_FALSE(StageList_Remove(&list, 5));
  g_calls.clear();
  StageList_Run(&list);
  // Stage 5 is gone and 10 is still disabled, so 15 and the newly bound 20 both record 2, followed
  // by 3 from 30 and 1 from 40.
  EXPECT_EQ(g_calls, (std::vector<int>{2, 2, 3, 1}));
  EXPECT_EQ(list.count, 5u);
}

// A stage that removes itself and the next stage, and rebinds a third,
// while the list runs.
StageList* g_running = nullptr;
// Takes no arguments, so it reaches its list through g_running, which must be set before the run.
// It removes key 1, its own node, while that node's functor is still executing, so the runner
// cannot depend on the node staying linked.
void RemoveDuringRun() {
  g_calls.push_back(9);
  StageList_Remove(g_running, 1);
  StageList_Remove(g_running, 2);
  StageList_SetFunctor(g_running, 3, FunctionFunctor(&CallA));
}

TEST_F(StageListTest, ChangesFromInsideARunTakeEffectSafely) {
  StageList list;
  g_running = &list;
  StageList_Append(&list, 1, FunctionFunctor(&RemoveDuringRun));
  StageList_Append(&list, 2, FunctionFunctor(&CallB));
  StageList_Append(&list, 3, FunctionFunctor(&CallC));
  StageList_Run(&list);
  EXPECT_EQ(g_calls, (std::vector<int>{9, 1}));  // stage 2 skipped, stage 3 rebound
  EXPECT_EQ(Keys(&list), (std::vector<uint32_t>{3}));
  EXPECT_EQ(list.count, 1u);
}

TEST_F(StageListTest, SharedPoolServes256NodesAgainAfterClear) {
  // The pool is shared by lists, so nodes already in use elsewhere are subtracted from the
  // expected capacity.
  uint32_t before = StageList_NodePoolUsed();
  {
    StageList list;
    uint32_t added = 0;
    while (StageList_Append(&list, 1000 + added, FunctionFunctor(&CallA))) added++;
    // Each key is new, so the loop ends because the pool has run out, not because of a duplicate.
    EXPECT_EQ(added, kStageNodePoolCount - before);
    EXPECT_EQ(StageList_NodePoolUsed(), kStageNodePoolCount);
    StageList_Clear(&list);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(StageList_NodePoolUsed(), before);
    added = 0;
    while (StageList_Append(&list, 1000 + added, FunctionFunctor())) added++;
    EXPECT_EQ(added, kStageNodePoolCount - before);
  }
  // The second fill is never cleared by hand; leaving the scope destroys the list, which must give
  // its nodes back.
  EXPECT_EQ(StageList_NodePoolUsed(), before);
}

TEST_F(StageListTest, HeapListReturnsEveryBlock) {
  int64_t live = Heap_LiveBlocks();
  {
    StageList list(nullptr);
    StageList_Append(&list, 1, FunctionFunctor(&CallA));
    StageList_Append(&list, 2, FunctionFunctor(&CallB));
    // Replaces a functor that is already bound. The old one has to be released too, or the block
    // count at the end would be too high. Stage 2 stays in the list for the destructor to free.
    StageList_SetFunctor(&list, 2, FunctionFunctor(&CallC));
    StageList_Remove(&list, 1);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

// A stage that runs for at least a millisecond.
void BusyMillisecond() {
  g_calls.push_back(4);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Watched stages add their time to their sums (each at least what it ran),
// a watched list its whole run; stages nobody watches add nothing, and the
// stages still run in their order.
TEST_F(StageListTest, WatchedStagesAndListsAddTheirTimeToTheirSums) {
  StageList list, other;
  StageList_Append(&list, 10, FunctionFunctor(&CallA));
  StageList_Append(&list, 11, FunctionFunctor(&BusyMillisecond));
  StageList_Append(&list, 12, FunctionFunctor(&BusyMillisecond));
  StageList_Append(&other, 20, FunctionFunctor(&BusyMillisecond));
  StageTiming_Clear();
  // Stages 11 and 12 share slot 2, so their times are added together.
  StageTiming_Watch(11, 2);
  StageTiming_Watch(12, 2);
  StageTiming_Watch(20, 3);
  StageTiming_WatchList(&list, 5);
  StageList_Run(&list);
  StageList_Run(&list);
  EXPECT_EQ(g_calls, (std::vector<int>{1, 4, 4, 1, 4, 4}));
  const double stages = StageTiming_Take(2), whole = StageTiming_Take(5);
  // Two busy stages of at least 1 ms each, run twice, give at least 4 ms; the sums are in seconds.
  EXPECT_GE(stages, 0.004);
  // The list's time spans both watched stages as well as stage 10, so it cannot be smaller than
  // their sum.
  EXPECT_GE(whole, stages);
  EXPECT_EQ(StageTiming_Take(3), 0.0) << "the other list did not run";
  EXPECT_EQ(StageTiming_Take(2), 0.0) << "a take starts the sum again";
  StageList_Run(&other);
  EXPECT_GE(StageTiming_Take(3), 0.001);
  EXPECT_EQ(StageTiming_Take(5), 0.0);
  EXPECT_EQ(StageTiming_Take(kStageTimeSlots), 0.0);
  StageTiming_Clear();
  StageList_Run(&list);
  EXPECT_EQ(StageTiming_Take(2), 0.0) << "nothing is watched after a clear";
  StageList_Clear(&list);
  StageList_Clear(&other);
}

TEST(FreeList, ResetLinksSlotsInAddressOrder) {
  alignas(16) unsigned char buf[3 * 48];
  FreeList fl;
  ASSERT_TRUE(FreeList_Init(&fl, buf, 48, 3));
  void* a = FreeList_Pop(&fl);
  void* b = FreeList_Pop(&fl);
  void* c = FreeList_Pop(&fl);
  EXPECT_EQ(a, buf);
  EXPECT_EQ(b, buf + 48);
  EXPECT_EQ(c, buf + 96);
  EXPECT_EQ(FreeList_Pop(&fl), nullptr);
  EXPECT_EQ(fl.used, 3u);
  // An address inside the buffer but off a 48-byte slot boundary must not change the used count.
  FreeList_Push(&fl, buf + 5);  // not a slot: ignored
  EXPECT_EQ(fl.used, 3u);
  FreeList_Reset(&fl);
  EXPECT_EQ(fl.used, 0u);
  EXPECT_EQ(FreeList_Pop(&fl), buf);

  FreeListAllocator alloc(&fl);
  EXPECT_EQ(alloc.AllocNode(40), nullptr);  // only the slot size is served
  // Slot 0 was popped just after the reset, and the refused 40-byte request took nothing, so the
  // next slot is at offset 48.
  EXPECT_EQ(alloc.AllocNode(48), buf + 48);
  EXPECT_EQ(alloc.AllocArray(48, 1), nullptr);
  EXPECT_FALSE(FreeList_Init(&fl, buf, 12, 3));
}

TEST(EngineStages, StartUpListsHoldTheEngineOrder) {
  Engine_RegisterStages();
  Engine_RegisterUpdateStages();
  StageList* first = Engine_StageList(kStageListFirst);
  StageList* second = Engine_StageList(kStageListSecond);
  StageList* update = Engine_StageList(kStageListUpdate);
  // The 36 stages are 21 leading ones, the 13 shared with the second list, and a tail of 2.
  EXPECT_EQ(first->count, 36u);
  EXPECT_EQ(second->count, 13u);
  EXPECT_EQ(update->count, 34u);
  std::vector<uint32_t> f = Keys(first), s = Keys(second), u = Keys(update);
  EXPECT_EQ(f.front(), 0x9AC55336u);
  EXPECT_EQ(f.back(), 0x40BA5968u);
  // The 13 shared stages sit in the first list, in order, before its tail.
  EXPECT_EQ(std::vector<uint32_t>(f.begin() + 21, f.begin() + 34), s);
  EXPECT_EQ(u.front(), 0x4259D1DFu);
  EXPECT_EQ(u.back(), 0x8AE01C39u);
  // Containers insert between animation and the action scheduler.
  auto at = [&](uint32_t k) { return std::find(u.begin(), u.end(), k) - u.begin(); };
  // A difference of exactly 1 proves that the two stages are direct neighbours, not merely in the
  // right order.
  EXPECT_EQ(at(0x71F07148) - at(0x8B870229), 1);
  EXPECT_EQ(at(0x3DB1ED0F) - at(0x71F07148), 1);

  // Registering again does not duplicate; binding a function makes it run.
  Engine_RegisterStages();
  EXPECT_EQ(first->count, 36u);
  EXPECT_EQ(second->count, 13u);
  g_calls.clear();
  EXPECT_TRUE(StageList_SetFunctor(update, 0x607292AA, FunctionFunctor(&CallB)));
  StageList_Run(update);
  // One entry means that no other update stage recorded a call, as only this key was bound to a
  // stub.
  EXPECT_EQ(g_calls, (std::vector<int>{2}));
  // The engine lists persist beyond this test, so the bound stub is dropped here along with the
  // stages.
  Engine_ClearStages();
  EXPECT_EQ(update->count, 0u);
}

}  // namespace
