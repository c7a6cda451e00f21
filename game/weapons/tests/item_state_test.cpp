// The item state word: requests by capabilities, put-away codes, the busy
// test, counts, the step that enters latched states, stale messages and
// the item factory by weapon type.
#include "game/weapons/game_weapons.h"
#include "game/weapons/tests/items_test_support.h"
#include "resources/text/text_table.h"

namespace {
// One request and its expected result. An item is built in state s with caps, asked for type, and
// then its latched fields are compared with code.
struct RequestRow {
  // Bit n allows state n: 0xE9 allows 0, 3, 5, 6 and 7, while 0x1FD is all nine states except 1.
  uint32_t caps;
  // The current state, which the loop shifts into bits 4 to 7 of the state word.
  uint32_t s;
  uint32_t kind;
  uint32_t type;
  bool immediate;
  bool ok;
  int32_t code;  // -1: nothing latched
};

// From state 0, a type 0 request tries 1, then 2, then 3 and latches the first that caps allows.
// So 0x1FF gives 1, 0x1FD gives 2 and 0xE9 gives 3. An immediate request skips the steps on the
// way and latches 3.
TEST_F(ItemsTest, RequestsLatchTheFirstAllowedCode) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  const RequestRow rows[] = {
      {0xE9, 0, 3, 0, false, true, 3},   // the plain item comes out straight to ready
      {0xE9, 0, 3, 0, true, true, 3},
      {0x1FF, 0, 3, 0, false, true, 1},  // with state 1 allowed it comes out through 1
      {0x1FD, 0, 3, 0, false, true, 2},
      {0x1FF, 0, 3, 0, true, true, 3},
      {0x1FF, 3, 3, 4, false, true, 2},
      {0x1FF, 3, 3, 4, true, true, 3},
      {0x1FF, 3, 3, 5, false, true, 6},  // no owner entity: the action state 6
      {0x1BF, 3, 3, 5, false, true, 7},
      {0x1FF, 3, 1, 5, true, true, 3},   // a firearm reloading asked at once: ready only
      {0x1FF, 3, 3, 6, false, true, 7},
      {0x1FF, 3, 3, 3, false, false, -1},  // no sub-state request stands
      {0x1FF, 3, 3, 9, false, false, -1},
      {0x1, 0, 3, 0, false, false, -1},    // nothing but state 0 allowed
  };
  for (const RequestRow& r : rows) {
    // A fresh item for each row, so that a change latched by one row can't answer for the next.
    WeaponItem item(r.kind, slot, 0);
    item.capabilities = r.caps;
    item.state = r.s << 4;
    if (r.kind == 1) item.secondWord = 1;
    const bool ok = WeaponItem_Request(&item, r.type, r.immediate, 5, true);
    SCOPED_TRACE(testing::Message() << "caps " << std::hex << r.caps << " S " << r.s << " type " << r.type);
    EXPECT_EQ(ok, r.ok);
    if (r.code < 0) {
      EXPECT_FALSE(WeaponItem_Latched(&item));
      continue;
    }
    EXPECT_TRUE(WeaponItem_Latched(&item));
    EXPECT_EQ(WeaponItem_R(&item), uint32_t(r.code));
    EXPECT_EQ(WeaponItem_Phase(&item), 3u);
    EXPECT_EQ(WeaponItem_Type(&item), r.type);
    // The fourth argument of the request, 5 here, is kept in bits 4 to 7 of the second word.
    EXPECT_EQ((item.secondWord >> 4) & 0xF, 5u);
  }
}

TEST_F(ItemsTest, AnActionOfType6KeepsTheSubStateAndTheAuthorityTellsTheOwner) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
  WeaponItem item(3, slot, 0x55);
  item.capabilities = 0x1FF;
  item.state = 3 << 4;
  item.secondWord = 2;
  WeaponHolder_SetAuthority(holder, true);
  ASSERT_TRUE(WeaponItem_Request(&item, 6, false, 4, true));
  // The sub-state in the low four bits is copied to bits 16 to 19 by the request.
  EXPECT_EQ((item.secondWord >> 16) & 0xF, 2u);
  ASSERT_EQ(delivery.sent.size(), 1u);
  const SentMessage& m = delivery.sent[0];
  EXPECT_EQ(m.type, kMsgItemRequest);
  // The fixture sets this id as the holder's owner.
  EXPECT_EQ(m.destination, 5000u);
  EXPECT_EQ(m.payload.size(), 16u);
  EXPECT_EQ(m.Word(0), kWeaponGroupWeapon);
  EXPECT_EQ(m.Word(1), 0x55u);
  // The request's fourth argument is in the low byte, the sub-state from bit 8 and the count from
  // bit 16.
  EXPECT_EQ(m.Word(2), 4u | (2u << 8) | (1u << 16) | (1u << 27)) << "with the loaded count, 1";
  // Type 0 (bringing it out) is not told.
  delivery.sent.clear();
  // Clearing the whole word also drops the change latched by the first request, so the next one
  // starts from state 0.
  item.state = 0;
  WeaponItem_Request(&item, 0, false, 0, true);
  EXPECT_TRUE(delivery.sent.empty());
}

// From state 3 the way out is 4 if allowed, else 8, else straight to 0: 0x1F9 gives 4, 0x1E9 gives
// 8 and 0xE9 gives 0. If state 0 is missing as well, as in 0xE8, nothing is latched even when
// asked at once.
TEST_F(ItemsTest, PutAwayCodesFollowTheCapabilities) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  struct Row {
    uint32_t caps, s;
    bool immediate;
    // In these rows 1 means that a change was latched or the item is already in state 0, and 0
    // that the poll could do neither. It doesn't mean that the item has arrived: state 3 answers 1
    // while its change is still only latched.
    uint32_t low;
    int32_t code;
  } rows[] = {
      {0xE9, 3, false, 1, 0},  {0x1F9, 3, false, 1, 4}, {0x1E9, 3, false, 1, 8}, {0xE9, 3, true, 1, 0},
      {0xE8, 3, true, 0, -1},  {0x1FF, 1, false, 1, 3}, {0x1FF, 5, false, 1, 6}, {0x1BF, 5, false, 1, 7},
      {0x1FF, 2, false, 0, -1}, {0x1FF, 0, false, 1, -1},
  };
  for (const Row& r : rows) {
    WeaponItem item(3, slot, 0);
    item.capabilities = r.caps;
    item.state = r.s << 4;
    SCOPED_TRACE(testing::Message() << "caps " << std::hex << r.caps << " S " << r.s);
    EXPECT_EQ(WeaponItem_PollState(&item, r.immediate) & 0xFF, r.low);
    if (r.code < 0) {
      EXPECT_FALSE(WeaponItem_Latched(&item));
      continue;
    }
    EXPECT_EQ(WeaponItem_R(&item), uint32_t(r.code));
    // The latched type of a put-away is the state being left.
    EXPECT_EQ(WeaponItem_Type(&item), r.s);
    EXPECT_EQ(WeaponItem_Phase(&item), 0u);
  }
  // Away already: a latched change is cancelled.
  WeaponItem away(3, slot, 0);
  away.capabilities = 0x1FF;
  WeaponItem_Request(&away, 0, false, 0, true);
  EXPECT_EQ(WeaponItem_PollState(&away, false) & 0xFF, 1u);
  EXPECT_FALSE(WeaponItem_Latched(&away));
  // Going away through 8: away once nothing is latched.
  away.state = 8 << 4 | 0x1000;
  EXPECT_EQ(WeaponItem_PollState(&away, false) & 0xFF, 0u);
  away.state = 8 << 4;
  EXPECT_EQ(WeaponItem_PollState(&away, false) & 0xFF, 1u);
}

TEST_F(ItemsTest, BusyIsOneTest) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  WeaponItem item(3, slot, 0);
  // States 5, 6 and 7 are busy by themselves. A 6 from bit 17 makes state 3 busy as well, but a 6
  // from bit 13 counts in state 2 and not in 0 or 3. No row sets 0x1000, so the answer doesn't
  // depend on the latch bit.
  const struct {
    uint32_t state;
    bool busy;
  } rows[] = {{5 << 4, true}, {6 << 4, true}, {7 << 4, true}, {3 << 4 | 6 << 17, true},
              {2 << 4 | 6 << 13, true}, {3 << 4 | 6 << 13, false}, {6 << 13, false}, {3 << 4 | 3 << 17, false}};
  for (const auto& r : rows) {
    item.state = r.state;
    EXPECT_EQ(WeaponItem_IsBusy(&item), r.busy) << std::hex << r.state;
    EXPECT_EQ(item.CanAct(0, 0), !r.busy);
  }
}

TEST_F(ItemsTest, CountsReadThroughTheUnlimitedFlag) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  WeaponItem item(3, slot, 0);
  item.maxCount = 5;
  item.SetCount(3);
  // Taking returns what is left, not what was taken: 3 less 3 is 0, and below 3 less 1 is 2.
  EXPECT_EQ(item.TakeCount(3), 0);
  EXPECT_TRUE(item.IsEmpty());
  item.SetCount(3);
  EXPECT_EQ(item.TakeCount(1), 2);
  // Adding returns the amount accepted: with 2 of 5 held, only 3 of the 10 fit.
  EXPECT_EQ(item.AddCount(10, 0), 3);
  EXPECT_TRUE(item.IsFull());
  EXPECT_FALSE(item.CanTakeMore());
  // This one returns the new total instead. In 32 bits 5 + 0x7FFFFFFF would overflow before the
  // cap could bring it back to 5.
  EXPECT_EQ(item.AddCountCapped(0x7FFFFFFF), 5) << "added in 64 bits";
  item.unlimited = 1;
  item.count = 1;
  // With the flag set the count reads as the maximum, and taking leaves the stored 1 untouched.
  EXPECT_EQ(item.GetCount(), 5);
  EXPECT_EQ(item.TakeCount(5), 5);
  EXPECT_EQ(item.count, 1);
}

TEST_F(ItemsTest, StepEntersTheLatchedStateAndAppliesAQueuedSubState) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  WeaponItem item(3, slot, 0);
  item.capabilities = 0x1FF;
  WeaponItem_Request(&item, 0, true, 0, true);
  // Written after the request because the assignment replaces the whole second word, including
  // what the request stored there.
  item.secondWord = 2 << 8 | 1 << 12;  // a queued sub-state request: a 2, b 1
  item.stateTime = 3.0f;
  item.Step();
  EXPECT_EQ(WeaponItem_S(&item), 4u) << "entering 3 applied the queued request, which latched 4";
  EXPECT_EQ(item.state & 0xF, 0u) << "3 was never settled in: 4 was entered from 0";
  EXPECT_EQ(item.secondWord & 0xF, 2u);
  EXPECT_EQ(WeaponItem_Phase(&item), 6u);
  // Entering a state restarts its time, so the 3.0 set above is gone. The next step adds the
  // fixture's frame time of 0.1.
  EXPECT_FLOAT_EQ(item.stateTime, 0.0f);
  item.Step();
  EXPECT_FLOAT_EQ(item.stateTime, 0.1f);
}

TEST_F(ItemsTest, StaleMessagesAnswerTrueAndChangeNothing) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  WeaponItem* item = new WeaponItem(3, slot, 0x55);
  item->capabilities = 0x1FF;
  item->state = 3 << 4;
  item->lastMessageTime = 2.0f;
  // Sent at 1.5, before the last accepted time of 2.0, so it counts as handled but latches
  // nothing. Msg reuses one buffer, so each message must be handled before the next is built.
  EXPECT_TRUE(item->HandleMessage(Msg(kMsgItemRequest, {kWeaponGroupItem, 0x55, 0}, kNetMachineLocal, 1.5f)));
  EXPECT_EQ(item->state, 3u << 4);
  // A newer message is applied and moves the last time forward, here from 2.0 to 2.5.
  EXPECT_TRUE(item->HandleMessage(Msg(kMsgSlotGive, {kWeaponGroupItem, 0x55, 7}, kNetMachineLocal, 2.5f)));
  EXPECT_EQ(item->GetCount(), 7);
  EXPECT_FLOAT_EQ(item->lastMessageTime, 2.5f);
  EXPECT_TRUE(item->HandleMessage(Msg(kMsgItemEmptied, {kWeaponGroupItem, 0x55, 0}, kNetMachineLocal, 3.0f)));
  EXPECT_EQ(item->GetCount(), 0);
}

TEST_F(ItemsTest, TheFactoryMakesBaseItemsByWeaponType) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  const struct {
    // The definitions' types choose the kind: type 0 gives 3, type 5 gives 2, and types 8 and 9
    // both give 4. The trap's 0x49 allows only states 0, 3 and 6.
    uint32_t id, kind, caps;
  } rows[] = {{kPlainId, 3, 0xE9}, {kGrenadeId, 2, 0xE9}, {kTrapId, 4, 0x49}, {kMineId, 4, 0xE9}};
  for (const auto& r : rows) {
    WeaponItem* i = WeaponItem_Create(r.id, slot);
    ASSERT_NE(i, nullptr) << r.id;
    EXPECT_EQ(i->kind, r.kind);
    EXPECT_EQ(i->capabilities, r.caps);
    EXPECT_EQ(WeaponSlot_FindItemByStoredId(slot, r.id), i);
  }
  WeaponItem* plain = WeaponSlot_FindItemByStoredId(slot, kPlainId);
  EXPECT_EQ(plain->priority, 1);
  EXPECT_EQ(plain->maxCount, 5);
  EXPECT_EQ(plain->count, 2);
  EXPECT_EQ(WeaponItem_Create(kRifleId, slot), nullptr) << "firearms come from the weapon classes";
  EXPECT_EQ(WeaponItem_Create(0x9999, slot), nullptr);
  EXPECT_EQ(WeaponItem_Create(0, slot), nullptr);
  EXPECT_EQ(WeaponItem_Create(kPlainId, slot), nullptr) << "the slot holds one item per id";
  // The four failed calls left nothing behind in the slot.
  EXPECT_EQ(slot->items.count, 4);
  EXPECT_EQ(std::u16string(WeaponItem_GetDisplayName(plain)), u"????") << "no text loaded";
  EXPECT_EQ(std::u16string(WeaponItem_GetSecondName(plain)), u"????");
}

TEST_F(ItemsTest, DisplayNamesComeFromAnyLoadedTextTable) {
  TextTable* t = TextTable_Create(0x51, 4, 256);
  ASSERT_NE(t, nullptr);
  // The key matches the VisibleName hash in the plain item's definition, which is how the name is
  // found.
  ASSERT_TRUE(TextTable_AddEntry(t, 0x7777u, u"Flare"));
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  WeaponItem* plain = WeaponItem_Create(kPlainId, slot);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(std::u16string(WeaponItem_GetDisplayName(plain)), u"Flare");
  GameWeaponService service;
  EXPECT_EQ(std::u16string(service.Weapon_DisplayName(kPlainId)), u"Flare");
  // The trap's definition has no VisibleName, and the service answers null here rather than the
  // placeholder text.
  EXPECT_EQ(service.Weapon_DisplayName(kTrapId), nullptr);
  // The fixture's TearDown doesn't release text tables. Left loaded, this one would give the plain
  // item a name in a later test that expects the placeholder.
  TextTableRegistry_Clear();
}
}  // namespace
