#include "foundation/events/callback_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CallbackTreeRun {
  std::vector<int> order;
  uint32_t self = 0;
  uint32_t other = 0;
  uint32_t added = 0;
};
CallbackTreeRun* g_callbackTreeRun = nullptr;

void CallbackTreeFirst(void*) { g_callbackTreeRun->order.push_back(1); }
void CallbackTreeRemoves(void*) {
  g_callbackTreeRun->order.push_back(2);
  CallbackTree_Remove(g_callbackTreeRun->self);
  CallbackTree_Remove(g_callbackTreeRun->other);
}
void CallbackTreeThird(void*) { g_callbackTreeRun->order.push_back(3); }
void CallbackTreeAdds(void*) {
  g_callbackTreeRun->order.push_back(4);
  if (!g_callbackTreeRun->added) g_callbackTreeRun->added = CallbackTree_Add(&CallbackTreeFirst, nullptr);
}

}  // namespace

// Every live callback runs once in the order added; one removed during the
// run does not run, one added during it waits for the next run.
TEST(CallbackTreeTest, RunsTheLiveCallbacksOfTheRunsStart) {
  CallbackTreeRun run;
  g_callbackTreeRun = &run;
  const uint32_t a = CallbackTree_Add(&CallbackTreeFirst, nullptr);
  run.self = CallbackTree_Add(&CallbackTreeRemoves, nullptr);
  run.other = CallbackTree_Add(&CallbackTreeThird, nullptr);
  const uint32_t d = CallbackTree_Add(&CallbackTreeAdds, nullptr);
  EXPECT_EQ(CallbackTree_Add(nullptr, nullptr), 0u);
  CallbackTree_RunAll();
  EXPECT_EQ(run.order, (std::vector<int>{1, 2, 4}));
  run.order.clear();
  CallbackTree_RunAll();
  EXPECT_EQ(run.order, (std::vector<int>{1, 4, 1}));
  for (uint32_t id : {a, d, run.added}) CallbackTree_Remove(id);
  EXPECT_EQ(CallbackTree_Count(), 0u);
  g_callbackTreeRun = nullptr;
}

// A full tree refuses more and takes one again when a place is free.
TEST(CallbackTreeTest, AFullTreeRefusesMore) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < kCallbackTreeCapacity; ++i) ids.push_back(CallbackTree_Add(&CallbackTreeFirst, nullptr));
  EXPECT_EQ(CallbackTree_Add(&CallbackTreeFirst, nullptr), 0u);
  CallbackTree_Remove(ids[5]);
  ids[5] = CallbackTree_Add(&CallbackTreeFirst, nullptr);
  EXPECT_NE(ids[5], 0u);
  for (uint32_t id : ids) CallbackTree_Remove(id);
  EXPECT_EQ(CallbackTree_Count(), 0u);
}
