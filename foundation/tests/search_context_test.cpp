/*
 * Tests the pieces of a path search: an open list that pops nodes by lowest g + h, and a global
 * list of reusable search contexts that own the node arrays. A context is acquired by capacity,
 * its nodes are pushed, updated and popped, and clearing inUse makes it available again. Heap
 * failures are injected to check that a half-built context is never returned.
 */
#include "foundation/tasks/search_context.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"

namespace {
class SearchContextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The failure setting and the context list are global, so both are restored even when a test
    // stops early.
    Heap_FailAfter(-1);
    SearchContextList_Clear();
  }
};

// Pops until the list is empty and returns the costs in the order they came out.
std::vector<float> SearchDrain(SearchContext* c) {
  std::vector<float> out;
  while (SearchNode* n = OpenList_Pop(c)) {
    EXPECT_EQ(n->heapPos, 0u);
    out.push_back(n->g + n->h);
  }
  return out;
}
}  // namespace

TEST(OpenListKey, UnsignedOrderIsFloatOrder) {
  // Listed in ascending order. Both zeros are present and compare equal as floats, so neighbours
  // are checked with less-or-equal.
  const float values[] = {-1e30f, -2.5f, -1.0f, -0.0f, 0.0f, 1e-30f, 1.0f, 3.0f, 1e30f};
  for (size_t i = 1; i < sizeof values / sizeof values[0]; ++i)
    EXPECT_LE(OpenList_Key(values[i - 1]), OpenList_Key(values[i])) << values[i - 1] << " " << values[i];
  EXPECT_LT(OpenList_Key(-1.0f), OpenList_Key(1.0f));
}

TEST_F(SearchContextTest, OpenListPopsInCostOrderWithUpdates) {
  SearchContext* c = SearchContext_Acquire(8);
  ASSERT_NE(c, nullptr);
  const float costs[] = {3.0f, 1.0f, 2.0f, -1.0f, 1.0f};
  for (uint32_t i = 0; i < 5; ++i) {
    c->nodes[i].g = costs[i];
    c->nodes[i].h = 0.0f;
    ASSERT_TRUE(OpenList_Push(c, &c->nodes[i]));
  }
  // Cheaper and dearer updates move the node both ways.
  c->nodes[0].g = -5.0f;
  // The cost was changed in place, so the list has to be told to move the node. Node 0 goes from 3
  // to -5 and comes first; node 3 goes from -1 to 10 and comes last.
  ASSERT_TRUE(OpenList_Update(c, &c->nodes[0]));
  c->nodes[3].g = 10.0f;
  ASSERT_TRUE(OpenList_Update(c, &c->nodes[3]));
  EXPECT_EQ(SearchDrain(c), (std::vector<float>{-5.0f, 1.0f, 1.0f, 2.0f, 10.0f}));
  EXPECT_FALSE(OpenList_Update(c, &c->nodes[0]));  // no longer listed

  // Popped nodes can be pushed again.
  c->nodes[0].g = 3.0f, c->nodes[1].g = 1.0f, c->nodes[2].g = 2.0f;
  for (int i = 0; i < 3; ++i) OpenList_Push(c, &c->nodes[i]);
  EXPECT_EQ(SearchDrain(c), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST_F(SearchContextTest, OpenListRefusesOverflowAndForeignNodes) {
  SearchContext* c = SearchContext_Acquire(2);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(OpenList_Push(c, &c->nodes[0]));
  EXPECT_TRUE(OpenList_Push(c, &c->nodes[1]));
  EXPECT_FALSE(OpenList_Push(c, &c->nodes[1]));  // full
  SearchNode stranger{};
  EXPECT_FALSE(OpenList_Push(c, &stranger));
  EXPECT_FALSE(OpenList_Update(c, &stranger));
}

TEST_F(SearchContextTest, AcquireReusesTheClosestFreeCapacity) {
  SearchContext* big = SearchContext_Acquire(500);
  SearchContext* mid = SearchContext_Acquire(120);
  ASSERT_TRUE(big && mid);
  EXPECT_EQ(SearchContextList_Count(), 2u);
  EXPECT_EQ(SearchContext_Acquire(100)->capacity, 100u);  // both in use: a new one
  EXPECT_EQ(SearchContextList_Count(), 3u);
  // Clearing the flag is the whole release; the 100-node context stays in use. Of the two free
  // ones, 120 is closer to the request than 500.
  big->inUse = 0;
  mid->inUse = 0;
  BitArray_Set(&mid->visited, 7, true);
  mid->openCount = 3;
  SearchContext* got = SearchContext_Acquire(100);
  EXPECT_EQ(got, mid);
  EXPECT_EQ(got->inUse, 1);
  EXPECT_FALSE(BitArray_Get(&got->visited, 7));  // reset clears bits and counters
  EXPECT_EQ(got->openCount, 0u);
  EXPECT_EQ(SearchContextList_Count(), 3u);
  // Reuse keeps the full 120 nodes, each still carrying its own position.
  EXPECT_EQ(got->nodes[119].index, 119u);
}

TEST_F(SearchContextTest, UnsizableContextIsNotHandedOut) {
  Heap_FailAfter(1);  // the list node is made, the node array is not
  EXPECT_EQ(SearchContext_Acquire(64), nullptr);
  EXPECT_EQ(SearchContextList_Count(), 0u);

  SearchContext c;
  Heap_FailAfter(0);
  EXPECT_FALSE(SearchContext_Resize(&c, 16));
  EXPECT_EQ(c.capacity, 0u);
  EXPECT_EQ(c.nodes, nullptr);
  // Succeeds without another Heap_FailAfter call, so the injected failure hits one allocation and
  // then ends.
  EXPECT_TRUE(SearchContext_Resize(&c, 16));
  c.nodes[3].g = 4.0f;
  SearchContext copy;
  // Assignment gives the copy its own node array with equal contents.
  copy = c;
  EXPECT_EQ(copy.capacity, 16u);
  EXPECT_EQ(copy.nodes[3].g, 4.0f);
  EXPECT_NE(copy.nodes, c.nodes);
}
