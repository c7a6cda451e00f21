// Trap and trip-mine items: a placed trap's message, a cancelled one's
// silence, the wire's length rules while it is laid, the trip mine's
// message with the wire's end, and the triggers, achievement events and
// statistics of a placing.
#include <gtest/gtest.h>

#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "game/characters/actor/actor.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/items/trap_item.h"
#include "game/weapons/items/trap_item_classes.h"
#include "game/weapons/tests/items_test_support.h"

namespace {

// EntityCore is a virtual base, so the most derived class has to build it: the arguments named
// here count, and the ones GameEntityBody passes on are ignored.
struct PlacerBody : public GameEntityBody {
  PlacerBody() : EntityCore(1, 6200), GameEntityBody(1, 6200) {}
};

// Gives the items a slot in a holder that has authority and an owner body, but no actor. Without
// an actor there is no placing animation to wait for, so states 5 and 6 do their work within a
// single Step. A test that wants the animated course installs its own actor and actor operations.
class TrapItemClassesTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
    WeaponHolder_SetAuthority(holder, true);
    holder->ownerBody = &body;
  }
  void TearDown() override {
    // A test may have left this pointing at an actor of its own scope, which is gone by now, so it
    // is cleared before the base teardown works on the holder.
    holder->ownerBody = nullptr;
    ItemsTest::TearDown();
  }
  // The pointers lead into delivery.sent, so they hold until the next message is sent or the list
  // is cleared. Callers fetch the list anew after stepping an item.
  std::vector<const SentMessage*> Placements() const {
    std::vector<const SentMessage*> out;
    for (const SentMessage& m : delivery.sent)
      if (m.type == kMsgTrapPlaced) out.push_back(&m);
    return out;
  }
  // Enters a state from 3 the way a latched change does.
  static void Enter(WeaponItem* i, uint32_t code) {
    // The state code sits in bits 4 to 7, so state 3 is 0x30. Plain assignment also clears the
    // higher bits, such as the ones from bit 17 left by an earlier placing. A failed assertion
    // here leaves Enter but not the calling test, so callers check the resulting state themselves.
    i->state = 3u << 4;
    ASSERT_TRUE(WeaponItem_SetCode(i, code));
    i->Step();
  }
  PlacerBody body;
  WeaponSlot* slot = nullptr;
};

TEST_F(TrapItemClassesTest, APlacedTrapTellsTheOwnerWhereAndUsesAUnit) {
  TrapItem* t = TrapItem_Cast(WeaponItem_Create(kTrapId, slot));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(TripMineItem_Cast(t), nullptr);
  t->SetCount(2);
  t->placementPoint = Vec3{1, 2, 3};
  // No animation holds the trap, so this one Step enters 6, sends the message, takes the unit and
  // falls back to 3.
  Enter(t, 6);
  EXPECT_EQ(WeaponItem_S(t), 3u);
  auto sent = Placements();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0]->payload.size(), kTrapPlacementBytes);
  EXPECT_EQ(sent[0]->target, 5000u);
  float point[3];
  std::memcpy(point, sent[0]->payload.data(), 12);
  EXPECT_FLOAT_EQ(point[2], 3.0f);
  // Word 7 is bytes 28 to 31, behind the three floats of the point and the four of the rotation.
  EXPECT_EQ(sent[0]->Word(7), kTrapId);
  EXPECT_EQ(t->GetCount(), 1);
}

TEST_F(TrapItemClassesTest, ACancelledTrapSendsNothing) {
  TrapItem* t = TrapItem_Cast(WeaponItem_Create(kTrapId, slot));
  ASSERT_NE(t, nullptr);
  t->SetCount(2);
  t->state = 3u << 4;
  ASSERT_TRUE(WeaponItem_SetCode(t, 6));
  // Entered by hand: the placing step would place at once without a body
  // animation.
  t->state = (t->state & ~0x1000u & ~0xF0u) | (6u << 4);
  // The line above put 6 in the state bits and took out 0x1000 by hand, so the entry work for 3 to
  // 6 has to be called by hand too. The next Step then finds a trap already in 6, with the request
  // below to act on.
  t->OnStateChange(3, 6);
  // Value 2 cancels the placing; the trip-mine tests pass 0 in the same position to complete it.
  ASSERT_TRUE(WeaponItem_Request(t, 6, false, 2, true));
  t->Step();
  EXPECT_EQ(WeaponItem_S(t), 3u);
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(t->GetCount(), 2);
}

TEST_F(TrapItemClassesTest, ThePlacingAnimationHoldsTheTrapUntilItsEventsAndACancelFadesIt) {
  AnimatedBody ops;
  ops.keyed.insert(0x3F888632u);
  WeaponActorOps_Install(&ops);
  Actor actor(6201);
  holder->actor = &actor;
  holder->ownerBody = &actor;
  TrapItem* t = TrapItem_Cast(WeaponItem_Create(kTrapId, slot));
  ASSERT_NE(t, nullptr);
  t->SetCount(3);
  Enter(t, 6);
  // With an actor that can animate, the same Enter stops in 6 instead of running through to 3.
  ASSERT_EQ(WeaponItem_S(t), 6u);
  ASSERT_EQ(ops.plays.size(), 1u);
  EXPECT_EQ(ops.plays[0].anim, 0x3F888632u);
  EXPECT_EQ(ops.plays[0].flags, 13u);
  EXPECT_EQ(ops.plays[0].sortKey, 12800u);
  EXPECT_FLOAT_EQ(ops.plays[0].fadeIn, 0.3f);
  EXPECT_EQ(ops.putAway, 1);
  EXPECT_EQ(t->placeFlags & 1u, 0u) << "the model waits for its attach event";
  t->Step();
  EXPECT_TRUE(Placements().empty());
  ops.events[0x3F888632u] = 0x1000000u;
  t->Step();
  EXPECT_EQ(t->placeFlags & 1u, 1u);
  // The mask keeps the attach bit while adding the later ones, and it stays set over two Steps. A
  // trap that did not remember its release would send twice and take two units.
  ops.events[0x3F888632u] = 0x1000000u | 0x8000000u | 0x100u;
  t->Step();
  t->Step();
  EXPECT_EQ(Placements().size(), 1u) << "placed once, at the release event";
  EXPECT_EQ(ops.takenBack, 1);
  // The end of the animation, not the release event, brings the trap back to 3; it must not place
  // a second time on the way out.
  ops.playing.clear();
  t->Step();
  EXPECT_EQ(WeaponItem_S(t), 3u);
  EXPECT_EQ(Placements().size(), 1u);
  EXPECT_EQ(t->GetCount(), 2);

  // A cancelled placing fades its animation out and sends nothing.
  ops.events.clear();
  // The events were cleared first, since the old mask would make this second placing look as if it
  // had already reached its release.
  Enter(t, 6);
  ASSERT_EQ(WeaponItem_S(t), 6u);
  ASSERT_TRUE(WeaponItem_Request(t, 6, false, 2, true));
  t->Step();
  EXPECT_EQ(WeaponItem_S(t), 3u);
  // The single entry belongs to the cancel: the first placing ran to its end and faded nothing.
  ASSERT_EQ(ops.faded.size(), 1u);
  EXPECT_EQ(ops.faded[0], 0x3F888632u);
  EXPECT_EQ(Placements().size(), 1u);
  EXPECT_EQ(t->GetCount(), 2);
  holder->actor = nullptr;
  WeaponActorOps_Install(nullptr);
}

TEST_F(TrapItemClassesTest, TheWireMayReachItsMaximumAndIsCancelledOnlyWellBeyondIt) {
  TripMineItem* m = TripMineItem_Cast(WeaponItem_Create(kMineId, slot));
  ASSERT_NE(m, nullptr);
  m->SetCount(1);
  Enter(m, 5);  // the mine goes down at the anchor, the wire begins
  ASSERT_EQ(WeaponItem_S(m), 6u);
  EXPECT_TRUE(m->secondPartAttached);
  EXPECT_FLOAT_EQ(m->maxLength, 10.0f);
  // State 6 alone is not yet a placing under way; the bits from 17 must hold 6 as well, as the
  // table of use modes further down shows.
  m->state |= 6u << 17;  // laying the wire
  m->anchorPoint = Vec3{0, 0, 0};
  m->placementPoint = Vec3{0, 0, 10};
  EXPECT_TRUE(TripMineItem_CanUse(m)) << "exactly the maximum";
  m->placementPoint = Vec3{0, 0, 10.4f};
  EXPECT_FALSE(TripMineItem_CanUse(m));
  // The cancel limit is 1.05 times 10, so 10.5, and 10.4 stays below it. At about 0.1 s a Step,
  // forty Steps last twice the 2 s limit, so a timer that ran here would show.
  for (int i = 0; i < 40; ++i) m->Step();
  EXPECT_EQ(WeaponItem_S(m), 6u) << "within 1.05 times the maximum it is never cancelled";
  m->placementPoint = Vec3{0, 0, 11};
  // Nineteen Steps make about 1.9 s, just short of the limit. The three Steps after them pass 2 s
  // with room for rounding in the summed time.
  for (int i = 0; i < 19; ++i) m->Step();
  EXPECT_EQ(WeaponItem_S(m), 6u);
  for (int i = 0; i < 3; ++i) m->Step();
  EXPECT_EQ(WeaponItem_S(m), 3u) << "cancelled after 2 s beyond it";
  EXPECT_TRUE(Placements().empty());
  EXPECT_EQ(m->GetCount(), 1);
}

TEST_F(TrapItemClassesTest, AFixedWireSendsTheAnchorAndTheEnd) {
  TripMineItem* m = TripMineItem_Cast(WeaponItem_Create(kMineId, slot));
  ASSERT_NE(m, nullptr);
  m->SetCount(2);
  // The placement point at the moment state 5 is entered becomes the anchor. Moving it afterwards
  // moves the wire's end, here to a length of 5.
  m->placementPoint = Vec3{1, 0, 1};
  Enter(m, 5);
  ASSERT_EQ(WeaponItem_S(m), 6u);
  m->placementPoint = Vec3{1, 0, 6};
  ASSERT_TRUE(WeaponItem_Request(m, 6, false, 0, true));  // the wire is fixed
  m->Step();
  EXPECT_EQ(WeaponItem_S(m), 3u);
  auto sent = Placements();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0]->payload.size(), kTripMinePlacementBytes);
  float anchor[3], end[3];
  std::memcpy(anchor, sent[0]->payload.data(), 12);
  // The end point follows the 32 bytes that both kinds of placement share.
  std::memcpy(end, sent[0]->payload.data() + 32, 12);
  EXPECT_FLOAT_EQ(anchor[2], 1.0f);
  EXPECT_FLOAT_EQ(end[2], 6.0f);
  EXPECT_EQ(sent[0]->Word(7), kMineId);
  EXPECT_EQ(m->GetCount(), 1);
  EXPECT_FALSE(m->secondPartAttached);
}

TEST_F(TrapItemClassesTest, TheItemsAnswerTheirUseModesByState) {
  TrapItem* t = TrapItem_Cast(WeaponItem_Create(kTrapId, slot));
  TripMineItem* m = TripMineItem_Cast(WeaponItem_Create(kMineId, slot));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* name;
    uint32_t state;
    bool notPlacing;
    uint32_t trapMode, mineMode, mineSecond;
    bool mineThrowing;
  } cases[] = {
      {"idle", 3u << 4, true, 3, 3, 4, true},
      {"at rest", 0u, true, 3, 3, 4, true},
      {"raising", 5u << 4, true, 0, 0, 0, true},
      {"placing", (6u << 4) | (6u << 17), false, 0, 1, 0, false},
      {"in state 6 before its request", 6u << 4, true, 0, 0, 0, false},
      {"fixing", 7u << 4, true, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The states are written directly and no Step runs, so the answers depend on the bits alone.
    // The two rows with state 6 differ in the bits from 17, which decide between placing and not
    // placing.
    t->state = m->state = c.state;
    EXPECT_EQ(TrapItem_NotPlacing(t), c.notPlacing);
    EXPECT_EQ(TrapItem_GetUseMode(t), c.trapMode);
    EXPECT_EQ(TrapItem_GetUseMode(m), c.mineMode);
    EXPECT_EQ(TripMineItem_SecondUseMode(m), c.mineSecond);
    EXPECT_TRUE(TrapItem_IsThrowing(t));
    EXPECT_EQ(TrapItem_IsThrowing(m), c.mineThrowing);
    EXPECT_FLOAT_EQ(TrapItem_AimValue(t), 0.0f);
  }
  EXPECT_TRUE(TrapItem_MayInterrupt(0));
  EXPECT_FALSE(TrapItem_MayInterrupt(1));
  // The aim value tells a wire being laid that cannot be laid.
  m->state = (6u << 4) | (6u << 17);
  m->anchorPoint = Vec3{0, 0, 0};
  m->placementPoint = Vec3{0, 0, 5};
  EXPECT_FLOAT_EQ(TrapItem_AimValue(m), 0.0f);
  m->placementPoint = Vec3{0, 0, 50};
  EXPECT_FLOAT_EQ(TrapItem_AimValue(m), 4.0f);
  Aabb box = Aabb_FromMinMax(Vec3{0, 0, 0}, Vec3{1, 1, 1});
  TripMineItem_GrowBounds(m, &box);
  EXPECT_FLOAT_EQ(box.maxX, 1.0f) << "no mine model: the box stays";
  WeaponSlot_RemoveItem(slot, kTrapId);
  WeaponSlot_RemoveItem(slot, kMineId);
}

// What a placing tells the game: the level's action triggers, the
// achievement events and the statistics.
class PlacingRecords : public GameMultiplayerAnswers, public EngineEntityService {
 public:
  void AchievementEvent_Dispatch(uint32_t eventId, int32_t index, float) override {
    events.push_back({eventId, uint32_t(index)});
  }
  void Stats_Add(uint32_t stat, int32_t amount) override { stats.push_back({stat, uint32_t(amount)}); }
  void ActionTrigger_FireByKey(uint32_t key) override { triggers.push_back(key); }
  std::vector<std::pair<uint32_t, uint32_t>> events, stats;
  std::vector<uint32_t> triggers;
};

// The body's player flag decides the trap's trigger, the mine's second trigger and the achievement
// event. The statistic is counted for either body, and so is the trigger for the wire's beginning.
TEST_F(TrapItemClassesTest, APlacingFiresItsTriggersOnlyForAPlayersBody) {
  struct Case {
    const char* name;
    uint32_t itemId;
    bool playerBody;
    std::vector<uint32_t> triggers;
    uint32_t statistic;
    size_t events;
  };
  const uint32_t kWireBegun = 0x207D2BC8u;
  const Case cases[] = {
      {"a trap of a player's body", kTrapId, true, {0xFD66961Bu}, 16, 1},
      {"a trap of another body", kTrapId, false, {}, 16, 0},
      {"a trip mine of a player's body", kMineId, true, {kWireBegun, 0x5A1291C1u}, 14, 1},
      {"a trip mine of another body", kMineId, false, {kWireBegun}, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacingRecords records;
    GameMultiplayerAnswers_Install(&records);
    // One object implements both interfaces, so the triggers, events and statistics of a case land
    // in the same record, which starts empty for each case.
    EngineEntityService_Install(&records);
    Actor actor(6300);
    if (c.playerBody) actor.flags |= kActorFlagPlayerBody;
    holder->ownerBody = &actor;
    WeaponItem* i = WeaponItem_Create(c.itemId, slot);
    ASSERT_NE(i, nullptr);
    i->SetCount(2);
    // A mine needs two stages, the anchor and then the request that fixes the wire, while a trap
    // is done after Enter.
    if (TripMineItem* m = TripMineItem_Cast(i)) {
      Enter(m, 5);
      ASSERT_EQ(WeaponItem_S(m), 6u);
      ASSERT_TRUE(WeaponItem_Request(m, 6, false, 0, true));
      m->Step();
    } else {
      Enter(i, 6);
    }
    EXPECT_EQ(WeaponItem_S(i), 3u);
    EXPECT_EQ(Placements().size(), 1u);
    // Comparing whole vectors also fixes the order: the wire's beginning comes before the trigger
    // of the finished mine.
    EXPECT_EQ(records.triggers, c.triggers);
    ASSERT_EQ(records.stats.size(), 1u);
    EXPECT_EQ(records.stats[0].first, c.statistic);
    ASSERT_EQ(records.events.size(), c.events);
    if (c.events) {
      EXPECT_EQ(records.events[0], (std::pair<uint32_t, uint32_t>{0x1D110663u, uint32_t(i->weaponType)}));
    }
    // The actor and the records end with this pass of the loop, so the holder and the services
    // must let go of them here. Clearing the sent messages lets the next case count one placement
    // again.
    holder->ownerBody = &body;
    WeaponSlot_RemoveItem(slot, c.itemId);
    delivery.sent.clear();
    GameMultiplayerAnswers_Install(nullptr);
    EngineEntityService_Install(nullptr);
  }
}

}  // namespace
