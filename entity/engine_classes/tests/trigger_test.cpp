/*
 * Checks the behaviour triggers share: which messages act in which state, how polling turns into
 * keys, and how the nested blocks load in their different versions. TestPolled stands in for a
 * concrete trigger where the answers must be controlled, while time triggers serve for loading and
 * saving because they have fields after the shared blocks. Keys empties its list when read. In
 * these tests key 0 marks activation, 1 deactivation, 2 a trigger, 4 an untrigger and 119 a
 * destroy.
 */
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "foundation/streams/variant.h"
#include "tools/engine_class_writer.h"

namespace {
// A polled trigger whose answers the test sets; counts its resets.
class TestPolled : public PolledTrigger {
 public:
  explicit TestPolled(EntityGuid guid) : PolledTrigger(13, guid) {}
  bool ShouldTrigger() override { return trigger; }
  bool ShouldUntrigger() override { return untrigger; }
  // Replaces the base reset by a count, so a reset leaves the two answers as the test set them.
  void Reset() override { ++resets; }
  bool trigger = false;
  bool untrigger = false;
  int resets = 0;
};

class TriggerTest : public EngineClassTest {
 protected:
  TestPolled* Polled(EntityGuid guid, uint8_t ownState) {
    TestPolled* t = Make<TestPolled>(guid);
    t->ownState = ownState;
    t->InitialiseState();
    // Drops what the initial state announced, so that only the message or frame under test is
    // seen.
    Keys(guid);
    return t;
  }
};
}  // namespace

TEST_F(TriggerTest, MessagesByStateGiveTheHooksAndKeys) {
  enum StateKind { kRunning, kInactive, kFrozen, kPending, kLocked };
  struct Case {
    StateKind state;
    uint16_t type;
    std::vector<uint16_t> keys;
    int resets;
    bool pendingAfter;
  };
  // Only a running trigger passes on 5 and 10, and only an inactive one reacts to 3, with key 0
  // and one reset. A destroy sends 119 in all three live states, but key 1 follows only if the
  // trigger was running.
  const Case cases[] = {
      {kRunning, 2, {119, 1}, 0, true}, {kRunning, 5, {2}, 0, false},   {kRunning, 10, {4}, 0, false},
      {kRunning, 3, {}, 0, false},      {kRunning, 4, {1}, 0, false},    {kInactive, 2, {119}, 0, true},
      {kInactive, 5, {}, 0, false},     {kInactive, 10, {}, 0, false},   {kInactive, 3, {0}, 1, false},
      {kInactive, 4, {}, 0, false},     {kFrozen, 2, {119}, 0, true},    {kFrozen, 5, {}, 0, false},
      {kFrozen, 10, {}, 0, false},      {kFrozen, 3, {}, 0, false},      {kFrozen, 4, {}, 0, false},
      {kPending, 2, {}, 0, true},       {kPending, 5, {}, 0, true},      {kPending, 10, {}, 0, true},
      {kPending, 3, {}, 0, true},       {kPending, 4, {}, 0, true},      {kLocked, 2, {}, 0, false},
      {kLocked, 5, {}, 0, false},       {kLocked, 10, {}, 0, false},     {kLocked, 3, {}, 0, false},
      {kLocked, 4, {}, 0, false},
  };
  EntityGuid guid = 7000;
  for (const Case& c : cases) {
    ++guid;
    // Bit 0 of the own state means active and bit 1 frozen, so 3 is an active trigger that is held
    // frozen.
    TestPolled* t = Polled(guid, c.state == kInactive ? 0 : c.state == kFrozen ? 3 : 1);
    // The request itself sends no key, so the empty lists expected for this state speak for the
    // message alone.
    if (c.state == kPending) t->RequestDestroy();
    const uint8_t stateBefore = t->ownState;
    // This switch is global, not part of the trigger. It has to be off again right after the send,
    // or the rows that follow would have their messages swallowed as well.
    EntityLevel_SetClearing(c.state == kLocked);
    // Swallowed messages also answer true, so the result cannot tell whether one acted.
    EXPECT_TRUE(Send(t, c.type)) << "state " << c.state << " type " << c.type;
    EntityLevel_SetClearing(false);
    EXPECT_EQ(Keys(guid), c.keys) << "state " << c.state << " type " << c.type;
    EXPECT_EQ(t->resets, c.resets) << "state " << c.state << " type " << c.type;
    EXPECT_EQ(EntityCore_IsPending(t), c.pendingAfter) << "state " << c.state << " type " << c.type;
    if (c.state == kPending || c.state == kLocked) {
      EXPECT_EQ(t->ownState, stateBefore) << "a swallowed message acted";
    }
  }
}

TEST_F(TriggerTest, OnePolledKeyAFrameAndAResetPerActivation) {
  TestPolled* t = Polled(7100, 1);
  // Both answers are yes, so the order of the two questions decides which key is sent.
  t->trigger = t->untrigger = true;
  Frame();
  EXPECT_EQ(Keys(7100), std::vector<uint16_t>{2}) << "ShouldTrigger is asked first, and only one key fires";
  t->trigger = false;
  Frame();
  EXPECT_EQ(Keys(7100), std::vector<uint16_t>{4});
  t->untrigger = false;

  for (int i = 0; i < 2; ++i) {
    Send(t, 4);
    Send(t, 3);
  }
  // Two activations, two resets; the deactivations in between add none.
  EXPECT_EQ(t->resets, 2);
  EXPECT_EQ(Keys(7100), (std::vector<uint16_t>{1, 0, 1, 0}));
  Send(t, 4);
  t->trigger = true;
  Frame();
  // The one key comes from message 4; the frame adds no key 2 although ShouldTrigger would say
  // yes.
  EXPECT_EQ(Keys(7100), std::vector<uint16_t>{1}) << "an inactive polled trigger is not polled";

  VariantPtr value{};
  ASSERT_TRUE(t->GetProperty(kPolledTriggerPropTriggered, &value, nullptr));
  const VariantBool* b = Variant_Cast<VariantBool>(value.value);
  ASSERT_NE(b, nullptr);
  // The property does not follow ShouldTrigger, which answers true at this point.
  EXPECT_FALSE(b->payload) << "a class without IsTriggered reads false";
  VariantPtr_Release(&value);
}

TEST_F(TriggerTest, TriggerAndPolledBlocksOfEveryVersion) {
  struct Case {
    uint32_t triggerVersion;
    uint32_t polledVersion;
    uint32_t active;
    uint8_t baseOwnState;
    uint8_t wantOwnState;
    int32_t wantLinks;
  };
  // The active word and the base block's own state disagree in every row, so the result shows
  // which of them was used. Trigger version 2 has no base block and therefore no link either.
  const Case cases[] = {
      {2, 6, 0, 1, 0, 0},  // the active word only
      {3, 6, 1, 0, 1, 1},  // base block, then the active word decides
      {4, 6, 0, 0, 0, 1},  // base block only
      {4, 5, 0, 1, 1, 1},  // the ten obsolete bytes of polled version 5
  };
  for (const Case& c : cases) {
    EngineClassWriterTimeTrigger w;
    w.polled.trigger.version = c.triggerVersion;
    w.polled.trigger.active = c.active;
    w.polled.trigger.base.version = c.triggerVersion == 3 ? 4 : 6;
    w.polled.trigger.base.ownState = c.baseOwnState;
    w.polled.trigger.base.links = {{2, 3}};
    w.polled.version = c.polledVersion;
    w.duration = 2.5f;
    w.remaining = 1.5f;
    w.flags = kTimeTriggerLoop;
    // Made directly and not through Make, which gives a timer links of its own; here a link count
    // above 0 can only come from the body.
    TimeTrigger* t = new TimeTrigger(7200 + c.triggerVersion * 10 + c.polledVersion);
    made_.push_back(t);
    // Set beforehand so that the check below proves the load clears it.
    t->coreFlags |= kCoreFlagStateAnnounced;
    LoadBody(t, EngineClassWriter_TimeTrigger(w));
    EXPECT_EQ(t->ownState, c.wantOwnState) << c.triggerVersion << "/" << c.polledVersion;
    EXPECT_EQ(t->linkCount, c.wantLinks) << c.triggerVersion << "/" << c.polledVersion;
    EXPECT_FALSE(t->coreFlags & kCoreFlagStateAnnounced) << "the initial state is sent again";
    // Bytes skipped wrongly in an older block would shift everything behind it, and these three
    // values would come out wrong.
    EXPECT_FLOAT_EQ(t->duration, 2.5f) << "the class fields follow the aligned polled block";
    EXPECT_FLOAT_EQ(t->remaining, 1.5f);
    EXPECT_EQ(t->flags, kTimeTriggerLoop);
  }
}

TEST_F(TriggerTest, SavedBlocksLoadBackAndTruncatedOnesStaySafe) {
  TimeTrigger* a = Make<TimeTrigger>(EntityGuid(7300));
  a->duration = 3.0f;
  a->remaining = 0.5f;
  a->flags = kTimeTriggerLoop | kTimeTriggerHoldInCutscenes;
  a->ownState = 0;
  const std::vector<uint8_t> body = Saved(a);
  EXPECT_EQ(body.size() % 4, 0u) << "the polled block pads to 4";
  TimeTrigger* b = Make<TimeTrigger>(EntityGuid(7301));
  // b starts without links, so the five counted after the load come from the body. Pointer and
  // count are cleared together to keep them in step.
  Heap_Free(b->links);
  b->links = nullptr;
  b->linkCount = 0;
  LoadBody(b, body);
  EXPECT_EQ(b->linkCount, 5);
  EXPECT_EQ(b->ownState, 0);
  EXPECT_FLOAT_EQ(b->duration, 3.0f);
  EXPECT_FLOAT_EQ(b->remaining, 0.5f);
  EXPECT_EQ(b->flags, a->flags);

  // Tries every shorter length, from no bytes up to one byte less than the whole body. Wherever
  // the stream ends, the link count must not exceed the five that were saved.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    TimeTrigger* c = new TimeTrigger(7302);
    LoadBody(c, std::vector<uint8_t>(body.begin(), body.begin() + long(cut)));
    EXPECT_LE(c->linkCount, 5);
    // This timer is not listed in made_, so it is deleted here, which also frees its GUID for the
    // next round.
    delete c;
  }
}
