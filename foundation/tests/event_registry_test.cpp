/*
 * Exercises the event registry and slow motion, both of which keep their state outside the
 * fixture. That state outlives a test, so the fixture clears it after each one. Callbacks report
 * through a context pointer to a counter local to the test.
 */
#include "foundation/events/event_registry.h"

#include <gtest/gtest.h>

#include "foundation/time/slow_motion.h"

class EventRegistryTest : public ::testing::Test {
 protected:
  // Entries left behind would point at a counter that no longer exists once the test body has
  // returned.
  void TearDown() override {
    EventRegistry_Clear();
    SlowMotion_Reset();
  }
};

void EventRegistryTest_Count(void* context) { ++*static_cast<int*>(context); }
void EventRegistryTest_SelfRemove(void* context) {
  // Removes the entry while Fire is still running it; the counter belongs to the test, so it stays
  // valid.
  EventRegistry_Unregister(7);
  ++*static_cast<int*>(context);
}

TEST_F(EventRegistryTest, FiresOnlyRegisteredIdsOncePerId) {
  int count = 0;
  EXPECT_FALSE(EventRegistry_Fire(0x13E508BD));
  EXPECT_TRUE(EventRegistry_Register(0x13E508BD, &EventRegistryTest_Count, &count));
  EXPECT_FALSE(EventRegistry_Register(0x13E508BD, &EventRegistryTest_Count, &count));
  EXPECT_FALSE(EventRegistry_Register(1, nullptr, nullptr));
  EXPECT_TRUE(EventRegistry_Fire(0x13E508BD));
  EXPECT_EQ(count, 1);
  // A callback that unregisters itself runs once and is gone.
  EXPECT_TRUE(EventRegistry_Register(7, &EventRegistryTest_SelfRemove, &count));
  EXPECT_TRUE(EventRegistry_Fire(7));
  EXPECT_FALSE(EventRegistry_IsRegistered(7));
  EXPECT_EQ(count, 2);
  // One entry is already held, so 63 more fit, ids 100 to 162, and later registrations are
  // refused.
  for (uint32_t id = 100; id < 200; ++id) EventRegistry_Register(id, &EventRegistryTest_Count, &count);
  EXPECT_FALSE(EventRegistry_IsRegistered(199));  // the table holds 64
  EXPECT_TRUE(EventRegistry_IsRegistered(0x13E508BD));
}

TEST_F(EventRegistryTest, SlowMotionRunsOutAndResets) {
  SlowMotion_Start(0.25f, 1.0f);
  EXPECT_TRUE(SlowMotion_Get().active);
  EXPECT_EQ(SlowMotion_Get().factor, 0.25f);
  SlowMotion_Update(0.5f);
  EXPECT_TRUE(SlowMotion_Get().active);
  SlowMotion_Reset();
  EXPECT_FALSE(SlowMotion_Get().active);
  EXPECT_EQ(SlowMotion_Get().factor, 1.0f);
  SlowMotion_Start(0.0f, 0.2f);  // clamped
  EXPECT_EQ(SlowMotion_Get().factor, 0.01f);
  // 0.3 exceeds the duration of 0.2, so slow motion ends without a reset.
  SlowMotion_Update(0.3f);
  EXPECT_FALSE(SlowMotion_Get().active);
}
