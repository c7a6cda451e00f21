#include "foundation/containers/id_pool.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"

namespace {

std::vector<int32_t> InUse(const IdBlock& b) { return std::vector<int32_t>(b.ids, b.ids + b.used); }

struct IdPoolRecord {
  int32_t value = 77;
  static int live;
  IdPoolRecord() { ++live; }
  ~IdPoolRecord() { --live; }
};
int IdPoolRecord::live = 0;

}  // namespace

TEST(IdBlock, HandsOutAscendingThenExhausts) {
  IdBlock block;
  ASSERT_TRUE(IdBlock_Construct(&block, 4));
  for (int32_t expect = 0; expect < 4; ++expect) EXPECT_EQ(IdBlock_Allocate(&block), expect);
  EXPECT_EQ(IdBlock_Allocate(&block), -1);
  EXPECT_EQ(block.used, 4);
}

TEST(IdBlock, PlainReleaseReusesTheId) {
  IdBlock block;
  ASSERT_TRUE(IdBlock_Construct(&block, 4));
  IdBlock_Allocate(&block);
  IdBlock_Allocate(&block);
  block.Release(0);
  EXPECT_EQ(IdBlock_Allocate(&block), 0);
  // -1 and ids the block never had are refused: handing out 99 later would
  // index past the owner's table.
  block.Release(-1);
  block.Release(99);
  block.Release(-5);
  EXPECT_EQ(block.used, 2);
  EXPECT_EQ(IdBlock_Allocate(&block), 2);
  IdBlock empty;
  ASSERT_TRUE(IdBlock_Construct(&empty, 2));
  empty.Release(1);  // nothing in use: ignored
  EXPECT_EQ(empty.used, 0);
}

TEST(IdBlock, TrackedReleaseKeepsTheLiveSetExact) {
  TrackedIdBlock block;
  ASSERT_TRUE(IdBlock_Construct(&block, 4));
  for (int i = 0; i < 3; ++i) IdBlock_Allocate(&block);
  block.Release(1);
  std::vector<int32_t> live = InUse(block);
  std::sort(live.begin(), live.end());
  EXPECT_EQ(live, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(IdBlock_Allocate(&block), 1);

  std::vector<int32_t> before(block.ids, block.ids + block.size);
  int32_t used = block.used;
  block.Release(3);  // free, not in use
  block.Release(1000);
  block.Release(-1);
  EXPECT_EQ(block.used, used);
  EXPECT_EQ(std::vector<int32_t>(block.ids, block.ids + block.size), before);
  IdBlock* asBase = &block;  // the release is virtual
  asBase->Release(0);
  EXPECT_FALSE(IdBlock_IsUsed(&block, 0));
}

TEST(IdPool, GrowsByNodesWithStableIds) {
  int64_t heap = Heap_LiveBlocks();
  {
    IdPool pool;
    IdPool_Init(&pool, IdPool_TypeOf<IdPoolRecord>(), 16);
    std::vector<int32_t> ids;
    for (int i = 0; i < 16; ++i) ids.push_back(IdPool_Allocate(&pool));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 15);
    IdPoolNode* first = pool.head;
    static_cast<IdPoolRecord*>(IdPool_Lookup(&pool, 5))->value = 5;

    EXPECT_EQ(IdPool_Allocate(&pool), 16);  // second node, base 16, in front
    EXPECT_NE(pool.head, first);
    EXPECT_EQ(pool.head->base, 16);
    EXPECT_EQ(pool.head->next, first);
    EXPECT_EQ(IdPoolRecord::live, 32);  // elements are constructed with their node
    EXPECT_EQ(static_cast<IdPoolRecord*>(IdPool_Lookup(&pool, 5))->value, 5);

    // A released id looks up as null though its node stays, and is the
    // next id its node hands out.
    IdPool_Release(&pool, 5);
    EXPECT_EQ(IdPool_Lookup(&pool, 5), nullptr);
    EXPECT_NE(IdPool_Lookup(&pool, 16), nullptr);
    EXPECT_EQ(IdPool_Lookup(&pool, 17), nullptr);  // never handed out
    EXPECT_EQ(IdPool_Lookup(&pool, -1), nullptr);
    EXPECT_EQ(IdPool_Lookup(&pool, 1000), nullptr);
    IdPool_Release(&pool, 1000);  // unknown: nothing happens
    EXPECT_EQ(IdPool_Allocate(&pool), 17);  // the head node has room first
    for (int i = 18; i < 32; ++i) IdPool_Allocate(&pool);
    EXPECT_EQ(IdPool_Allocate(&pool), 5);

    IdPool_Shutdown(&pool);
    EXPECT_EQ(pool.head, nullptr);
    EXPECT_EQ(IdPoolRecord::live, 0);
  }
  EXPECT_EQ(Heap_LiveBlocks(), heap);
}

TEST(IdPool, NewNodeTakesTheLowestFreeBase) {
  IdPool pool;
  IdPool_Init(&pool, IdPool_TypeOf<int32_t>(), 4, 0);
  for (int i = 0; i < 12; ++i) IdPool_Allocate(&pool);  // bases 0, 4, 8
  // Drop the node of base 4 by hand (pools never do) to leave a gap.
  IdPoolNode* gap = pool.head->next;
  ASSERT_EQ(gap->base, 4);
  pool.head->next = gap->next;
  gap->next = nullptr;
  IdPool_FreeNodes(&pool, gap);
  EXPECT_EQ(IdPool_Allocate(&pool), 4);
  EXPECT_EQ(pool.head->base, 4);
  EXPECT_EQ(IdPool_Allocate(&pool), 5);
  IdPool_Shutdown(&pool);
}

TEST(IdPool, NegativeFirstBaseNeverHandsOutMinusOne) {
  // -1 is the failure result, so the slot that would carry it is skipped.
  IdPool pool;
  IdPool_Init(&pool, IdPool_TypeOf<int32_t>(), 4, -4);
  std::vector<int32_t> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(IdPool_Allocate(&pool));
  EXPECT_EQ(ids, (std::vector<int32_t>{-4, -3, -2, 0, 1}));
  EXPECT_EQ(pool.head->base, 0);
  EXPECT_EQ(pool.head->next->base, -4);
  EXPECT_EQ(IdPool_Lookup(&pool, -1), nullptr);
  EXPECT_NE(IdPool_Lookup(&pool, -4), nullptr);
  IdPool_Shutdown(&pool);
}

TEST(IdPool, WalkVisitsLiveIdsAndToleratesReleasingTheVisited) {
  IdPool pool;
  IdPool_Init(&pool, IdPool_TypeOf<int32_t>(), 4);
  for (int i = 0; i < 6; ++i) *static_cast<int32_t*>(IdPool_Lookup(&pool, IdPool_Allocate(&pool))) = i * 10;
  IdPool_Release(&pool, 2);

  struct Visit {
    IdPool* pool;
    std::vector<int32_t> ids;
  } visit{&pool, {}};
  IdPool_Walk(
      &pool,
      [](void* element, int32_t id, void* ctx) {
        Visit* v = static_cast<Visit*>(ctx);
        EXPECT_EQ(*static_cast<int32_t*>(element), id * 10);
        v->ids.push_back(id);
        if (id % 2 == 1) IdPool_Release(v->pool, id);
      },
      &visit);
  // Head node (base 4) first, each node from its last id in use down.
  EXPECT_EQ(visit.ids, (std::vector<int32_t>{5, 4, 3, 1, 0}));
  for (int32_t id : {1, 3, 5}) EXPECT_EQ(IdPool_Lookup(&pool, id), nullptr);
  for (int32_t id : {0, 4}) EXPECT_NE(IdPool_Lookup(&pool, id), nullptr);
  IdPool_Shutdown(&pool);
}

TEST(IdPool, OutOfMemoryGivesMinusOneAndLeaksNothing) {
  int64_t heap = Heap_LiveBlocks();
  IdPool pool;
  IdPool_Init(&pool, IdPool_TypeOf<IdPoolRecord>(), 4);
  for (int64_t failAt = 0; failAt < 3; ++failAt) {  // node, elements, ids
    Heap_FailAfter(failAt);
    EXPECT_EQ(IdPool_Allocate(&pool), -1) << failAt;
    EXPECT_EQ(pool.head, nullptr);
    EXPECT_EQ(IdPoolRecord::live, 0);
    EXPECT_EQ(Heap_LiveBlocks(), heap);
  }
  Heap_FailAfter(-1);
  EXPECT_EQ(IdPool_Allocate(&pool), 0);
  IdPool_Shutdown(&pool);
}
