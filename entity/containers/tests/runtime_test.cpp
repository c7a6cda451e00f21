/*
 * Drives the container runtime one fixed frame at a time with a recording leaf, and checks its
 * timers, its tick and body sync lists, the owner ids and the physics budget. Entries name a block
 * by owner id and path, so a call arrives only while that owner is registered and its tree still
 * holds the block. The runtime and the clock are global, so the fixture resets them around each
 * test.
 */
#include <vector>

#include "containers_test_support.h"
#include "foundation/time/clock.h"

namespace {

// A leaf that records what the runtime calls on it.
struct Recorder : ContainerBlock {
  explicit Recorder(BlockOwner* owner) : ContainerBlock(nullptr, owner) { path = 0; }
  void OnEvent(uint32_t id) override {
    events.push_back(id);
    // The new timer is due at once and is added while the runtime is still working through its
    // timers.
    if (rearm) Block_AddTimer(this, 0.0f, id);
  }
  void Update(float) override {
    ++updates;
    if (leaveOnUpdate) ContainerRuntime_StopUpdates(this);
  }
  void SyncFromPhysics() override { ++syncs; }
  std::vector<uint32_t> events;
  int updates = 0;
  int syncs = 0;
  bool rearm = false;
  bool leaveOnUpdate = false;
};

class ContainerRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ContainerRuntime_Reset();
    Time_Init();
    Time_SetFixedStep(0.1f);
    owner_.root = &leaf_;
  }
  void TearDown() override {
    // leaf_ is a member that is destroyed before owner_, so the owner has to let go of it first.
    owner_.root = nullptr;
    ContainerRuntime_Reset();
    Time_SetFixedStep(0);
  }
  static void Frame() {
    // The clock moves before the update, so timers are compared with the new time, 0.1 later.
    Time_EndFrame();
    ContainerRuntime_Update();
  }
  BlockOwner owner_;
  Recorder leaf_{&owner_};
};

TEST_F(ContainerRuntimeTest, DueTimersFireNewestFirstAndLaterOnesWait) {
  const float now = GameClock_Time();
  const uint32_t id = uint32_t(owner_.ownerId);
  ContainerRuntime_AddTimer(TimerEntry{now + 0.05f, id, 0, 1});
  ContainerRuntime_AddTimer(TimerEntry{now + 0.05f, id, 0, 2});
  ContainerRuntime_AddTimer(TimerEntry{now + 0.1f, id, 0, 3});  // due exactly at the next frame's time
  ContainerRuntime_AddTimer(TimerEntry{now + 5.0f, id, 0, 4});
  Frame();
  // The earlier due time goes first, and among equal times the one added last: 2 and 1 share now +
  // 0.05, then 3 follows at now + 0.1.
  EXPECT_EQ(leaf_.events, (std::vector<uint32_t>{2, 1, 3}));
  EXPECT_EQ(ContainerRuntime_TimerCount(), 1u);
}

TEST_F(ContainerRuntimeTest, ATimerReArmedByItsEventFiresOncePerPass) {
  leaf_.rearm = true;
  Block_AddTimer(&leaf_, 0.0f, 9);
  Frame();
  // If a timer added during the pass could fire in that same pass, this leaf would keep the frame
  // going forever.
  EXPECT_EQ(leaf_.events.size(), 1u);
  Frame();
  EXPECT_EQ(leaf_.events.size(), 2u);
  EXPECT_EQ(ContainerRuntime_TimerCount(), 1u);
}

TEST_F(ContainerRuntimeTest, EntriesOfGoneOwnersAndBlocksAreDropped) {
  auto* gone = new BlockOwner;
  Recorder other(gone);
  gone->root = &other;
  Block_AddTimer(&other, 0.0f, 5);
  ContainerRuntime_RequestUpdate(&other);
  ContainerRuntime_RequestUpdate(&leaf_);
  ContainerRuntime_AddBodySync(&leaf_);
  delete gone;
  Frame();
  EXPECT_TRUE(other.events.empty());
  EXPECT_EQ(ContainerRuntime_TimerCount(), 0u);
  // Only the leaf's entry is left, as the deleted owner's block was dropped without being called.
  EXPECT_EQ(ContainerRuntime_ListCount(kTickList), 1u);
  EXPECT_EQ(leaf_.updates, 1);
  EXPECT_EQ(leaf_.syncs, 1);
  // A block that left its tree goes from the list the first time it is met.
  owner_.root = nullptr;
  Frame();
  EXPECT_EQ(ContainerRuntime_ListCount(kTickList), 0u);
  EXPECT_EQ(ContainerRuntime_ListCount(kBodySyncList), 0u);
  EXPECT_EQ(leaf_.updates, 1);
}

TEST_F(ContainerRuntimeTest, ABlockLeavingTheTickListInItsUpdateDoesNotCostTheNextOneItsTurn) {
  BlockOwner second;
  Recorder next(&second);
  second.root = &next;
  leaf_.leaveOnUpdate = true;
  ContainerRuntime_RequestUpdate(&leaf_);
  ContainerRuntime_RequestUpdate(&next);
  ASSERT_LT(owner_.ownerId, second.ownerId);  // the leaving block comes first
  Frame();
  EXPECT_EQ(leaf_.updates, 1);
  EXPECT_EQ(next.updates, 1);
  EXPECT_EQ(ContainerRuntime_ListCount(kTickList), 1u);
  // The local owner and block die at the end of the test while still listed, so the lists are
  // emptied first.
  ContainerRuntime_Reset();
}

TEST_F(ContainerRuntimeTest, ListsHoldEachReferenceOnceAndNoMoreThanTheirCapacity) {
  for (uint32_t i = 0; i <= kContainerRuntimeCapacity; ++i) {
    // Changing the path makes one leaf stand for many references. The loop makes one more than
    // fits, and each is requested twice.
    leaf_.path = int32_t(i);
    ContainerRuntime_RequestUpdate(&leaf_);
    ContainerRuntime_RequestUpdate(&leaf_);
  }
  EXPECT_EQ(ContainerRuntime_ListCount(kTickList), kContainerRuntimeCapacity);
  const uint32_t id = uint32_t(owner_.ownerId);
  EXPECT_TRUE(ContainerRuntime_Holds(kTickList, BlockRef{id, kContainerRuntimeCapacity - 1, 0}));
  EXPECT_FALSE(ContainerRuntime_Holds(kTickList, BlockRef{id, kContainerRuntimeCapacity, 0}));
  leaf_.path = 0;
}

TEST_F(ContainerRuntimeTest, OwnerIdsSkipMinusOneAndTakenIds) {
  BlockOwner_SetIdCounter(-3);
  BlockOwner a;  // -2
  BlockOwner b;  // never -1: the count goes on at 0 (or the first free id after it)
  EXPECT_EQ(a.ownerId, -2);
  EXPECT_GE(b.ownerId, 0);
  // Makes b's id the next candidate, so c has to step over it.
  BlockOwner_SetIdCounter(b.ownerId - 1);
  BlockOwner c;  // b's id is taken
  EXPECT_GT(c.ownerId, b.ownerId);
  EXPECT_EQ(BlockOwnerRegistry_Find(uint32_t(c.ownerId)), &c);
  EXPECT_EQ(BlockOwnerRegistry_Find(uint32_t(b.ownerId)), &b);
}

// The callback carries no context of its own, so it collects into a global that must be cleared
// before each run.
std::vector<uint32_t> g_marked;
void Mark(EntityGuid guid, uint32_t) { g_marked.push_back(guid); }

TEST_F(ContainerRuntimeTest, TheBudgetMarksForcedBlocksAndAllButTheSmallestKeys) {
  std::vector<PhysicsBudgetCandidate> c;
  for (uint32_t i = 0; i < 100; ++i) c.push_back({i, 0, 1000 - i, 0});
  g_marked.clear();
  ContainerRuntime_MarkBudget(c.data(), 100, 64, &Mark);
  // The keys run from 1000 down to 901. With a budget of 64 the 63 smallest stay unmarked, and 100
  // - 63 = 37.
  ASSERT_EQ(g_marked.size(), 37u);
  for (EntityGuid g : g_marked) EXPECT_LT(g, 37u);  // the largest keys
  c = {{1, 0, 5, 0}, {2, 0, 1, 1}};
  g_marked.clear();
  ContainerRuntime_MarkBudget(c.data(), 2, 64, &Mark);
  // Two candidates are well within the budget, so only the forced one is marked, although its key
  // is the smaller.
  EXPECT_EQ(g_marked, (std::vector<uint32_t>{2}));
}

}  // namespace
