// The delayed message queue: due messages routed in order, tags, the hold,
// flush, drop and release, and handlers that post while being routed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/tests/flow_test_support.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

struct DelayedTestRouted {
  uint16_t type;
  uint32_t target;
  uint32_t firstWord;
};

// The messages the system handler received, in order.
std::vector<DelayedTestRouted> g_delayedTestRouted;
// When set, routing a message of this type posts one more (type + 1).
uint16_t g_delayedTestRepostType = 0;

bool DelayedTestHandler(NetMessage* m) {
  uint32_t word = 0;
  if (m->payload && m->payloadLength >= 4) std::memcpy(&word, m->payload, 4);
  g_delayedTestRouted.push_back({m->type, m->target, word});
  if (g_delayedTestRepostType != 0 && m->type == g_delayedTestRepostType) {
    NetMessage* again = NetMessage_Alloc(uint32_t(m->type) + 1, 0, 0, nullptr);
    again->destination = kNetDestSystem;
    DelayedMessages_Post(again, 0.05f, 0);
  }
  return true;
}

class DelayedTestPlayer : public GamePlayerManager, public GamePlayerLocal {
 public:
  bool LocalPlayerManagerExists() override { return manager; }
  uint32_t LocalPlayerEntityId() override { return id; }
  bool LocalPlayer_Counters(uint32_t* first, uint32_t* second) override {
    *first = counters[0];
    *second = counters[1];
    return manager;
  }
  uint32_t LocalPlayer_HoldTag() override { return holdTag; }
  bool manager = false;
  uint32_t id = 7;
  uint32_t counters[2] = {0, 0};
  uint32_t holdTag = 0;
};

// Damage records name their target in the first word.
class DelayedTestWeapons : public GameWeaponsDamageRecords {
 public:
  bool DamageRecord_TargetGuid(const void* payload, uint32_t size, uint32_t* guid) override {
    if (size < 4) return false;
    std::memcpy(guid, payload, 4);
    return true;
  }
};

class DelayedMessagesTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    ASSERT_TRUE(NetGame_Begin(&DelayedTestHandler));
    g_delayedTestRouted.clear();
    g_delayedTestRepostType = 0;
    GamePlayerManager_Install(&player);
    GamePlayerLocal_Install(&player);
    GameWeaponsDamageRecords_Install(&weapons);
  }
  void TearDown() override {
    GameFlowTestBase::TearDown();
    NetGame_End();
    g_delayedTestRouted.clear();
  }
  static NetMessage* Make(uint16_t type, uint32_t word = 0) {
    NetMessage* m = NetMessage_Alloc(type, 4, 0, &word);
    m->destination = kNetDestSystem;
    return m;
  }
  static void Update(int frames) {
    for (int i = 0; i < frames; ++i) {
      Time_EndFrame();
      DelayedMessages_Update();
    }
  }
  DelayedTestPlayer player;
  DelayedTestWeapons weapons;
};

TEST_F(DelayedMessagesTest, ImmediateRoutesForNoDelayAndAFullQueue) {
  const uint32_t freeBefore = NetMessagePool_FreeCount(NetGame_Get()->pool);
  DelayedMessages_Post(Make(40000), 0.0f, 0);
  DelayedMessages_Post(Make(40001), -1.0f, 0);
  EXPECT_EQ(DelayedMessages_Count(), 0u);
  ASSERT_EQ(g_delayedTestRouted.size(), 2u);
  for (uint32_t i = 0; i < kDelayedMessageCapacity; ++i) DelayedMessages_Post(Make(40100), 1.0f, 0);
  EXPECT_EQ(DelayedMessages_Count(), kDelayedMessageCapacity);
  DelayedMessages_Post(Make(40002), 1.0f, 0);  // the 33rd goes at once
  EXPECT_EQ(DelayedMessages_Count(), kDelayedMessageCapacity);
  ASSERT_EQ(g_delayedTestRouted.size(), 3u);
  EXPECT_EQ(g_delayedTestRouted[2].type, 40002);
  DelayedMessages_Clear();
  EXPECT_EQ(DelayedMessages_Count(), 0u);
  EXPECT_EQ(g_delayedTestRouted.size(), 3u);  // cleared messages go back unsent
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), freeBefore);
}

TEST_F(DelayedMessagesTest, DueEntriesAreRoutedInOrderWithoutSkipping) {
  // The frame is 0.1 s: 0.05 is due in the first update, 0.15 in the second.
  DelayedMessages_Post(Make(40010), 0.05f, 0);
  DelayedMessages_Post(Make(40011), 0.05f, 0);
  DelayedMessages_Post(Make(40012), 0.15f, 0);
  DelayedMessages_Post(Make(40013), 0.05f, 0);
  Update(1);
  ASSERT_EQ(g_delayedTestRouted.size(), 3u);
  EXPECT_EQ(g_delayedTestRouted[0].type, 40010);
  EXPECT_EQ(g_delayedTestRouted[1].type, 40011);
  EXPECT_EQ(g_delayedTestRouted[2].type, 40013);
  EXPECT_EQ(DelayedMessages_Count(), 1u);
  Update(1);
  ASSERT_EQ(g_delayedTestRouted.size(), 4u);
  EXPECT_EQ(g_delayedTestRouted[3].type, 40012);
}

TEST_F(DelayedMessagesTest, SmallStepsReachTheDelay) {
  ASSERT_TRUE(Time_SetFixedStep(0.01f));
  DelayedMessages_Post(Make(40020), 0.05f, 0);
  int frames = 0;
  while (g_delayedTestRouted.empty() && frames < 20) {
    Update(1);
    ++frames;
  }
  EXPECT_GE(frames, 5);
  EXPECT_LE(frames, 6);  // float sums of 0.01 may fall just short at the fifth
}

TEST_F(DelayedMessagesTest, TagsCountFromTwoAndCarryTheManagerId) {
  EXPECT_EQ(DelayedMessages_NextTag(), 2u);
  EXPECT_EQ(DelayedMessages_NextTag(), 3u);
  for (int i = 0; i < 252; ++i) DelayedMessages_NextTag();
  EXPECT_EQ(DelayedMessages_CurrentTag(), 255u);
  EXPECT_EQ(DelayedMessages_NextTag(), 0u);
  EXPECT_EQ(DelayedMessages_NextTag(), 2u);
  player.manager = true;
  EXPECT_EQ(DelayedMessages_NextTag(), (7u << 8) | 3u);
}

// With a manager the stored tag is the whole 32-bit tag, so flush, drop and
// the hold find what was posted under it.
TEST_F(DelayedMessagesTest, FlushDropAndHoldMatchTheWholeTag) {
  player.manager = true;
  const uint32_t tag = DelayedMessages_NextTag();
  DelayedMessages_Post(Make(40030), 5.0f, 1);
  DelayedMessages_Post(Make(40031), 5.0f, 3);
  DelayedMessages_Post(Make(40032), 5.0f, 2);
  DelayedMessages_Flush(2, tag);
  ASSERT_EQ(g_delayedTestRouted.size(), 2u);
  EXPECT_EQ(g_delayedTestRouted[0].type, 40030);
  EXPECT_EQ(g_delayedTestRouted[1].type, 40032);
  EXPECT_EQ(DelayedMessages_Count(), 1u);
  DelayedMessages_Clear();

  // Drop with value 0 takes every value of the type and tag.
  DelayedMessages_Post(Make(40040), 5.0f, 1);
  DelayedMessages_Post(Make(40040), 5.0f, 9);
  DelayedMessages_Post(Make(40041), 5.0f, 1);
  DelayedMessages_Drop(40040, tag + 1, 0);
  EXPECT_EQ(DelayedMessages_Count(), 3u);  // another tag: nothing
  DelayedMessages_Drop(40040, tag, 9);
  EXPECT_EQ(DelayedMessages_Count(), 2u);
  DelayedMessages_Drop(40040, tag, 0);
  EXPECT_EQ(DelayedMessages_Count(), 1u);
  EXPECT_EQ(DelayedMessages_At(0)->type, 40041);
  DelayedMessages_Clear();
  g_delayedTestRouted.clear();

  // The hold keeps due entries of the hold tag only.
  player.counters[0] = 2;
  player.counters[1] = 1;
  player.holdTag = tag;
  DelayedMessages_Post(Make(40050), 0.05f, 0);
  DelayedMessages_NextTag();
  DelayedMessages_Post(Make(40051), 0.05f, 0);
  Update(1);
  ASSERT_EQ(g_delayedTestRouted.size(), 1u);
  EXPECT_EQ(g_delayedTestRouted[0].type, 40051);
  player.counters[1] = 2;  // caught up: the hold ends
  Update(1);
  ASSERT_EQ(g_delayedTestRouted.size(), 2u);
  EXPECT_EQ(g_delayedTestRouted[1].type, 40050);
}

TEST_F(DelayedMessagesTest, ReleaseActsByType) {
  const uint32_t tag = DelayedMessages_CurrentTag();
  DelayedMessages_Post(Make(kGameMsgDamageRaw, 123456), 5.0f, 0);  // names no live entity: stays
  DelayedMessages_Post(Make(kGameMsgImpactRaw), 5.0f, 0);          // a copy to the partner, readdressed
  DelayedMessages_Post(Make(kGameMsgHitInfoPacked, 123457), 5.0f, 0);  // no live entity: stays
  DelayedMessages_Post(Make(40060), 5.0f, 0);          // any other: routed
  DelayedMessages_Release(tag + 1);
  EXPECT_EQ(DelayedMessages_Count(), 4u);
  DelayedMessages_Release(tag);
  ASSERT_EQ(g_delayedTestRouted.size(), 2u);
  EXPECT_EQ(g_delayedTestRouted[0].type, kGameMsgImpactRaw);
  EXPECT_EQ(g_delayedTestRouted[0].target, kEntityGuidNone);  // no partner
  EXPECT_EQ(g_delayedTestRouted[1].type, 40060);
  ASSERT_EQ(DelayedMessages_Count(), 3u);
  EXPECT_EQ(DelayedMessages_At(0)->type, kGameMsgDamageRaw);
  EXPECT_EQ(DelayedMessages_At(1)->type, kGameMsgImpactRaw);
  EXPECT_EQ(DelayedMessages_At(1)->target, kEntityGuidNone);  // the local player, none here
  EXPECT_EQ(DelayedMessages_At(2)->type, kGameMsgHitInfoPacked);
}

TEST_F(DelayedMessagesTest, AHandlerMayPostWhileItsMessageIsRouted) {
  g_delayedTestRepostType = 40070;
  DelayedMessages_Post(Make(40070), 0.05f, 0);
  DelayedMessages_Post(Make(40080), 0.05f, 0);
  Update(1);
  ASSERT_EQ(g_delayedTestRouted.size(), 2u);
  EXPECT_EQ(g_delayedTestRouted[0].type, 40070);
  EXPECT_EQ(g_delayedTestRouted[1].type, 40080);
  ASSERT_EQ(DelayedMessages_Count(), 1u);  // the new post waits for its own delay
  EXPECT_EQ(DelayedMessages_At(0)->type, 40071);
  Update(1);
  ASSERT_EQ(g_delayedTestRouted.size(), 3u);
  EXPECT_EQ(g_delayedTestRouted[2].type, 40071);
}
