// The holder frees what it holds, and the current-holder stack and the list
// of holders never keep a holder that is gone.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/sound_handle_holder.h"

namespace {
std::vector<int*> g_freed;
void Free(void* object) { g_freed.push_back(static_cast<int*>(object)); }
}  // namespace

TEST(SoundHandleHolderTest, HoldingAnotherObjectOrDestroyingFreesTheHeldOne) {
  g_freed.clear();
  int a = 1, b = 2;
  SoundHandleHolder h;
  SoundHandleHolder_Hold(&h, &a, 1, &Free);
  EXPECT_EQ(SoundHandleHolder_Held(&h, 1), &a);
  EXPECT_EQ(SoundHandleHolder_Held(&h, 2), nullptr);  // another type
  SoundHandleHolder_Hold(&h, &a, 1, &Free);           // the same object again: kept
  EXPECT_TRUE(g_freed.empty());
  SoundHandleHolder_Hold(&h, &b, 1, &Free);
  ASSERT_EQ(g_freed.size(), 1u);
  EXPECT_EQ(g_freed[0], &a);
  SoundHandleHolder_Destroy(&h);
  ASSERT_EQ(g_freed.size(), 2u);
  EXPECT_EQ(g_freed[1], &b);
  EXPECT_EQ(SoundHandleHolder_Held(&h, 1), nullptr);
}

TEST(SoundHandleHolderTest, TheStackNestsAndTheListKeepsEachPushedHolderOnce) {
  {
    SoundHandleHolder outer, inner;
    SoundHandleHolder_Push(&outer);
    SoundHandleHolder_Push(&inner);
    EXPECT_EQ(SoundHandleHolder_Current(), &inner);
    EXPECT_FALSE(SoundHandleHolder_Pop(&outer));  // not the top: left as it is
    EXPECT_TRUE(SoundHandleHolder_Pop(&inner));
    EXPECT_EQ(SoundHandleHolder_Current(), &outer);
    SoundHandleHolder_Push(&inner);  // pushed again: listed once
    EXPECT_EQ(SoundHandleHolder_First(), &inner);
    EXPECT_EQ(inner.listNext, &outer);
    EXPECT_EQ(outer.listNext, nullptr);
    // A holder destroyed while on the stack leaves it and the list.
    SoundHandleHolder_Destroy(&inner);
    EXPECT_EQ(SoundHandleHolder_Current(), &outer);
    EXPECT_EQ(SoundHandleHolder_First(), &outer);
    EXPECT_TRUE(SoundHandleHolder_Pop(&outer));
  }
  EXPECT_EQ(SoundHandleHolder_Current(), nullptr);
  EXPECT_EQ(SoundHandleHolder_First(), nullptr);
}
