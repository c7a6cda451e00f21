// The slot's five-state switch: a timeline with a delay, immediate
// switches, requests while switching, clients asking the authority and
// applying its messages, retries, a plain slot selecting back, and the
// order in which a slot cycles its items.
#include "game/weapons/tests/items_test_support.h"

namespace {
// Drives a weapon slot frame by frame and compares its state, its current, previous and pending
// items and the messages it sent. A select acts at once or turns into a request depending on
// whether the holder has authority, so most tests settle that first. In the slot 1 is putting
// away, 2 waiting, 3 drawing, 4 ready and 0 empty; an item is away in 0 and out in 3. Sent
// messages pile up in a shared list, which tests clear before the step they want to examine.
constexpr uint32_t kA = 0x10, kB = 0x20, kC = 0x30;
// Out through 1, away through 4 and 8, every state allowed but 2.
constexpr uint32_t kMovingCaps = 0x1FB;

class SlotSwitchTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // The last argument makes this a slot with the full switch; the plain slots further down pass
    // false.
    slot = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
    // Constructing an item with a slot is enough to put it there, so later tests can drop the
    // pointer that new returns.
    a = new MovingItem(slot, kA, kMovingCaps);
    b = new MovingItem(slot, kB, kMovingCaps);
  }
  // Slot states frame by frame, repeated states folded.
  std::vector<uint32_t> Timeline(int frames) {
    std::vector<uint32_t> states;
    for (int i = 0; i < frames; ++i) {
      // Steps before it samples, so the state at the call is not recorded, and a state entered and
      // left within one frame does not appear.
      Frames(1);
      if (states.empty() || states.back() != slot->state) states.push_back(slot->state);
    }
    return states;
  }
  WeaponSlot* slot = nullptr;
  MovingItem* a = nullptr;
  MovingItem* b = nullptr;
};

TEST_F(SlotSwitchTest, SwitchHolstersWaitsAndDraws) {
  // With authority a select is carried out here and announced, instead of being sent off as a
  // request.
  WeaponHolder_SetAuthority(holder, true);
  ASSERT_TRUE(WeaponSlot_Select(slot, kA, true));
  Frames(3);
  ASSERT_EQ(slot->state, 4u);
  ASSERT_EQ(WeaponItem_S(a), 3u);
  slot->switchDelay = 0.25f;
  // Drops the message from selecting the first item, so that sent[0] below belongs to the second
  // select.
  delivery.sent.clear();
  ASSERT_TRUE(WeaponSlot_Select(slot, kB, false));
  EXPECT_EQ(slot->pendingItem, kB);
  // While switching another request is ignored, one for a second item fails.
  EXPECT_TRUE(WeaponSlot_Select(slot, kB, false));
  EXPECT_FALSE(WeaponSlot_Switch(slot, 0x99, false, true, false));
  int delayFrames = 0;
  std::vector<uint32_t> states;
  // Folds states as Timeline does, but also counts the frames spent waiting, which folding would
  // lose.
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    if (slot->state == 2) ++delayFrames;
    if (states.empty() || states.back() != slot->state) states.push_back(slot->state);
  }
  // Away with the old item, the delay, out with the new one, ready.
  EXPECT_EQ(states, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_GE(delayFrames, 3) << "0.25 s at 0.1 s a frame";
  EXPECT_EQ(slot->currentItem, kB);
  EXPECT_EQ(slot->previousItem, kA);
  EXPECT_EQ(slot->pendingItem, 0u);
  EXPECT_EQ(WeaponItem_S(a), 0u);
  EXPECT_EQ(WeaponItem_S(b), 3u);
  ASSERT_FALSE(delivery.sent.empty());
  EXPECT_EQ(delivery.sent[0].type, kMsgSlotSwitch);
  EXPECT_EQ(delivery.sent[0].Word(0), kWeaponGroupWeapon);
  EXPECT_EQ(delivery.sent[0].Word(1), kB);
  EXPECT_EQ(delivery.sent[0].destination, 5000u);
}

TEST_F(SlotSwitchTest, ImmediateSwitchGoesStraightToReady) {
  WeaponHolder_SetAuthority(holder, true);
  ASSERT_TRUE(WeaponSlot_Select(slot, kA, true));
  Frames(2);
  delivery.sent.clear();
  ASSERT_TRUE(WeaponSlot_Select(slot, kB, true));
  // The slot was already in 4 and is seen in no other state, so the switch skipped putting away,
  // waiting and drawing.
  EXPECT_EQ(Timeline(3), (std::vector<uint32_t>{4}));
  EXPECT_EQ(slot->currentItem, kB);
  EXPECT_EQ(WeaponItem_S(a), 0u);
  EXPECT_EQ(WeaponItem_S(b), 3u);
  EXPECT_EQ(SentTypes(), (std::vector<uint16_t>{kMsgSlotSwitchNow}));
  // An item that cannot come out refuses an immediate switch.
  new MovingItem(slot, kC, 0x1);
  EXPECT_FALSE(WeaponSlot_Select(slot, kC, true));
  // A refused switch must leave the old item in hand, not an empty slot.
  EXPECT_EQ(slot->currentItem, kB);
}

TEST_F(SlotSwitchTest, AClientAsksTheOwnerAndAppliesWhatItIsTold) {
  // Without authority and with a body owner the slot only asks.
  ASSERT_TRUE(WeaponSlot_Select(slot, kA, false));
  ASSERT_TRUE(WeaponSlot_Select(slot, kB, true));
  // The last argument of the select picks the message: false asks for a normal switch, true for an
  // immediate one.
  EXPECT_EQ(SentTypes(), (std::vector<uint16_t>{kMsgSlotSelect, kMsgSlotSelectNow}));
  EXPECT_EQ(delivery.sent[1].Word(1), kB);
  EXPECT_EQ(delivery.sent[1].target, 5000u);
  EXPECT_EQ(slot->pendingItem, 0u);
  Frames(2);
  EXPECT_EQ(slot->currentItem, 0u) << "a client's own select is not applied";
  // The select request means nothing to a client; the switch it is told does.
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSelect, {kWeaponGroupWeapon, kA})));
  EXPECT_EQ(slot->pendingItem, 0u);
  // Same group and item as the ignored request; only the message type makes the client act on it.
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSwitchNow, {kWeaponGroupWeapon, kA})));
  Frames(2);
  EXPECT_EQ(slot->currentItem, kA);
  EXPECT_EQ(WeaponItem_S(a), 3u);
  delivery.sent.clear();
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSwitch, {kWeaponGroupWeapon, kB})));
  // This switch is not immediate, so it needs frames to put one item away and draw the other.
  Frames(12);
  EXPECT_EQ(slot->currentItem, kB);
  EXPECT_TRUE(delivery.sent.empty()) << "a client tells no one";
}

TEST_F(SlotSwitchTest, TheAuthorityAnswersSelectRequests) {
  WeaponHolder_SetAuthority(holder, true);
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSelectNow, {kWeaponGroupWeapon, kA})));
  Frames(1);
  EXPECT_EQ(slot->currentItem, kA);
  // The request is answered with the matching kind of switch message, which is how clients learn
  // of the change.
  EXPECT_EQ(SentTypes(), (std::vector<uint16_t>{kMsgSlotSwitchNow}));
  // The switch messages it sent itself change nothing when they come back.
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSwitch, {kWeaponGroupWeapon, kB})));
  // The handler returned true although nothing changed, so its result means the message was
  // handled, not that a switch began.
  EXPECT_EQ(slot->pendingItem, 0u);
}

TEST_F(SlotSwitchTest, AFailedSwitchMessageIsRetriedEachStep) {
  new MovingItem(slot, kC, kMovingCaps);
  // No authority is set in this test, so the switch messages are obeyed as on a client.
  ASSERT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSwitchNow, {kWeaponGroupWeapon, kA})));
  Frames(2);
  ASSERT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSwitch, {kWeaponGroupWeapon, kB})));
  ASSERT_EQ(slot->pendingItem, kB);
  // The item cannot be taken while another is pending, so it is kept for later; the handler still
  // returns true.
  ASSERT_TRUE(WeaponHolder_HandleMessage(holder, Msg(kMsgSlotSwitch, {kWeaponGroupWeapon, kC})));
  EXPECT_EQ(slot->retryItem, kC) << "another item is pending";
  // Long enough for two complete switches, first to the pending item and then to the kept one.
  Frames(30);
  EXPECT_EQ(slot->retryItem, 0u);
  EXPECT_EQ(slot->currentItem, kC);
  // Shows that the first switch ran to its end and was not replaced halfway by the second.
  EXPECT_EQ(slot->previousItem, kB);
}

TEST_F(SlotSwitchTest, AnOwnerEntityHolderSwitchesItselfUntilItsSlotWasSent) {
  // A stand-in for the level entity: the holder only asks whether it has one.
  holder->ownerEntity = reinterpret_cast<GameEntity*>(holder);
  // Neither authority nor an immediate switch is asked for, yet the slot changes at once and sends
  // nothing, because the holder has an owner entity.
  ASSERT_TRUE(WeaponSlot_Select(slot, kA, false));
  EXPECT_TRUE(delivery.sent.empty());
  EXPECT_EQ(slot->currentItem, kA) << "switched at once";
  // From here the slot counts as known to others, so the next select goes out as a request again.
  slot->sent = 1;
  ASSERT_TRUE(WeaponSlot_Select(slot, kB, false));
  EXPECT_EQ(SentTypes(), (std::vector<uint16_t>{kMsgSlotSelect}));
  // The pointer does not lead to a real entity, so it is removed before the fixture's teardown can
  // meet it.
  holder->ownerEntity = nullptr;
}

TEST_F(ItemsTest, APlainSlotSelectsBackWhenItsItemRunsOut) {
  WeaponHolder_SetAuthority(holder, true);
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  // 0xE9 sets bits 0, 3, 5, 6 and 7. The passing states 1, 4 and 8 are not among them, so these
  // items come out and go away without steps in between.
  MovingItem* keep = new MovingItem(slot, kA, 0xE9);
  MovingItem* use = new MovingItem(slot, kB, 0xE9);
  keep->maxCount = use->maxCount = 5;
  keep->count = 2;
  use->count = 1;
  use->useFlags = 1;
  WeaponSlot_Select(slot, kA, true);
  Frames(2);
  WeaponSlot_Select(slot, kB, true);
  Frames(2);
  ASSERT_EQ(slot->currentItem, kB);
  // The count falls from 1 to 0, and the slot then returns by itself to the earlier item, which
  // still has 2.
  use->TakeCount(1);
  Frames(10);
  EXPECT_EQ(slot->currentItem, kA) << "back to the one with a count";
  EXPECT_EQ(WeaponItem_S(keep), 3u);
  // With nothing left to go back to the slot puts the item away.
  use->SetCount(1);
  WeaponSlot_Select(slot, kB, true);
  Frames(2);
  // Emptied before the item in use runs out; otherwise the slot would select it again as above.
  keep->SetCount(0);
  use->TakeCount(1);
  Frames(10);
  EXPECT_EQ(slot->currentItem, 0u);
  EXPECT_EQ(slot->state, 0u);
  EXPECT_EQ(WeaponItem_S(use), 0u);
}

TEST_F(ItemsTest, ItemsCycleByPriorityThenId) {
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  // The last argument is the priority, lower first. The order is therefore 9 (0), 2 (1), 3 (1), 1
  // (2), whatever the order of creation.
  MovingItem* i3 = new MovingItem(slot, 3, 0xE9, 1);
  new MovingItem(slot, 1, 0xE9, 2);
  MovingItem* i2 = new MovingItem(slot, 2, 0xE9, 1);
  new MovingItem(slot, 9, 0xE9, 0);
  EXPECT_EQ(WeaponSlot_FirstItem(slot), 9u);
  EXPECT_EQ(WeaponSlot_LastItem(slot), 1u);
  EXPECT_EQ(WeaponSlot_NextItem(slot, 9), 2u);
  EXPECT_EQ(WeaponSlot_NextItem(slot, 2), 3u) << "equal priority: by id";
  // Zero means there is no further item; this call does not wrap round.
  EXPECT_EQ(WeaponSlot_NextItem(slot, 1), 0u);
  EXPECT_EQ(WeaponSlot_NextItem(slot, 77), 9u) << "an item not in the slot: the first";
  EXPECT_EQ(WeaponSlot_PreviousItem(slot, 2), 9u);
  EXPECT_EQ(WeaponSlot_PreviousItem(slot, 77), 1u);
  // Items 2 and 3 both match 1; the earlier one in cycling order is returned.
  EXPECT_EQ(WeaponSlot_FindItemIdByClass(slot, 1), 2u);
  i2->selectable = false;
  // Item 2 is still in the slot but is passed over, so 9 leads to 3.
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, 9, false, false), 3u);
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, 1, false, false), 0u);
  // The third argument allows wrapping: from the last item the search goes on at the first.
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, 1, true, false), 9u);
  EXPECT_EQ(WeaponSlot_PreviousSelectable(slot, 3, false, false), 9u);
  // With 2 already switched off, nothing is left to choose, not even the starting item. A wrapping
  // search must notice that it has come round, or it would never end.
  for (uint32_t id : {1u, 3u, 9u}) static_cast<MovingItem*>(WeaponSlot_FindItemByStoredId(slot, id))->selectable = false;
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, 3, true, false), 0u) << "wrapping finds none and stops";
  EXPECT_EQ(WeaponSlot_PreviousSelectable(slot, 3, true, false), 0u);
  (void)i3;
}
}  // namespace

namespace {
TEST_F(ItemsTest, GivenItemsAreToldAndAClientMakesThemFromTheMessage) {
  WeaponHolder_SetAuthority(holder, true);
  WeaponSlot* slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  // Goes in as the amount offered and comes back as the amount taken, so it is set again before
  // each call.
  int32_t n = 3;
  ASSERT_TRUE(WeaponSlot_GiveItem(slot, kPlainId, &n, true, 0));
  EXPECT_EQ(n, 3);
  n = 9;
  ASSERT_TRUE(WeaponSlot_GiveItem(slot, kPlainId, &n, false, 0));
  EXPECT_EQ(n, 2) << "what was taken, up to the maximum of 5";
  n = 1;
  EXPECT_FALSE(WeaponSlot_GiveItem(slot, kPlainId, &n, false, 0)) << "full";
  EXPECT_FALSE(WeaponSlot_CanTakeMore(slot, kPlainId, false));
  EXPECT_TRUE(WeaponSlot_CanTakeMore(slot, kGrenadeId, false));
  // Three gives but two messages: the one refused for a full item is not announced.
  ASSERT_EQ(SentTypes(), (std::vector<uint16_t>{kMsgSlotGive, kMsgSlotGive}));
  // The low bits carry the count and bit 20 is set for the first give. The second message says 5,
  // the new total, not the 2 that were added.
  EXPECT_EQ(delivery.sent[0].Word(2), 3u | (1u << 20));
  EXPECT_EQ(delivery.sent[1].Word(2), 5u);
  // A client makes the item the message names and takes the counts it says.
  WeaponHolder* client = WeaponHolder_Create();
  WeaponSlot* mirror = WeaponSlot_Create(client, kWeaponGroupItem, 1, false);
  EXPECT_FALSE(WeaponSlot_CanTakeMore(mirror, kPlainId, false)) << "only the authority gives";
  for (const SentMessage& m : delivery.sent) {
    std::vector<uint32_t> words = {m.Word(0), m.Word(1), m.Word(2)};
    EXPECT_TRUE(WeaponHolder_HandleMessage(client, Msg(m.type, words)));
  }
  WeaponItem* copy = WeaponSlot_FindItemByStoredId(mirror, kPlainId);
  ASSERT_NE(copy, nullptr);
  // The count from each message replaces the old one: 3, then 5. Adding them up would give 8.
  EXPECT_EQ(copy->GetCount(), 5);
  // This holder was made by the test and not by the fixture, so the test frees it.
  WeaponHolder_Free(client);
}
}  // namespace
