/*
 * Tests the host's side of an objective: state changes by message, the counter, the timer with its
 * events, loading and saving, and the descriptor of the update message. Tests send messages or
 * step frames and then read two things, the objective's fields and the messages gathered in
 * recorder.sent. Script n appears there as message 600 + n, which is how fired keys and timer
 * events are told apart from state updates of type 152. Reading through Sent or Updates empties
 * the recorder, so a test must take what it needs in one call.
 */
#include <cstring>

#include "entity/engine_classes/objectives/objective.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_services.h"
#include "tools/objective_writer.h"

namespace {
class ObjectiveTest : public EngineClassTest {
 protected:
  // The pause flag is global and one test leaves it set, which would freeze the timers of later
  // tests.
  void TearDown() override {
    Time_SetPaused(false);
    EngineClassTest::TearDown();
  }
  // An objective whose keys 13 and 14 run scripts 0 and 1 (messages 600 and
  // 601 to its GUID).
  Objective* MakeObjective(EntityGuid guid, uint32_t state) {
    Objective* o = new Objective(guid);
    made_.push_back(o);
    o->linkCount = 2;
    o->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), 2));
    // Each link pairs a key with a script index, so completing shows up as message 600 and failing
    // as 601.
    o->links[0] = EventLink{kObjectiveKeyComplete, 0};
    o->links[1] = EventLink{kObjectiveKeyFailed, 1};
    // Written directly, so the starting state is reached without a message and without firing a
    // key.
    o->state = state;
    return o;
  }
  // The types routed since the last call (cleared).
  std::vector<uint16_t> Sent() {
    std::vector<uint16_t> types;
    for (const ScriptTestSent& s : recorder.sent) types.push_back(s.type);
    recorder.sent.clear();
    return types;
  }
  // Drops the other message types too: a later call to Sent does not see what was recorded before
  // this one.
  std::vector<ScriptTestSent> Updates() {
    std::vector<ScriptTestSent> out;
    for (const ScriptTestSent& s : recorder.sent)
      if (s.type == 152) out.push_back(s);
    recorder.sent.clear();
    return out;
  }
  // The rate sits at byte 16 of the update record, as the descriptor test below also shows. It is
  // copied out with memcpy because the payload is a plain byte buffer with no float alignment
  // promised.
  static float Rate(const ScriptTestSent& s) {
    float r;
    std::memcpy(&r, s.payload.data() + 16, 4);
    return r;
  }
  static bool InUpdateSet(Objective* o) { return (o->regFlags & kEntityRegInUpdateSet) != 0; }
};

// Each of 95-98 from each state: only the allowed changes happen, and only
// complete and failed fire their keys.
TEST_F(ObjectiveTest, StateChangesFollowTheTable) {
  struct Row {
    uint32_t from;
    uint16_t message;
    uint32_t to;
    std::vector<uint16_t> fired;
  };
  // States 0 and 1 are open and accept a change; 2, 3 and 4 are final, so a completed objective
  // sent 97 stays at 2 and fires nothing. Message 95 moves 0 to 1, and 98 skips without firing a
  // key.
  const std::vector<Row> rows = {
      {0, 95, 1, {}},    {1, 95, 1, {}},   {2, 95, 2, {}},   {3, 95, 3, {}},   {4, 95, 4, {}},
      {0, 96, 2, {600}}, {1, 96, 2, {600}}, {2, 96, 2, {}},  {3, 96, 3, {}},   {4, 96, 4, {}},
      {0, 97, 3, {601}}, {1, 97, 3, {601}}, {2, 97, 2, {}},  {3, 97, 3, {}},   {4, 97, 4, {}},
      {0, 98, 4, {}},    {1, 98, 4, {}},   {2, 98, 2, {}},   {3, 98, 3, {}},   {4, 98, 4, {}},
  };
  // The objectives stay in made_ until teardown, so each row needs a GUID of its own.
  EntityGuid guid = 7000;
  for (const Row& r : rows) {
    Objective* o = MakeObjective(guid++, r.from);
    recorder.sent.clear();
    EXPECT_TRUE(Send(o, r.message));
    EXPECT_EQ(o->state, r.to) << "from " << r.from << " by " << r.message;
    std::vector<uint16_t> fired;
    for (uint16_t t : Sent())
      if (t >= 600) fired.push_back(t);
    EXPECT_EQ(fired, r.fired) << "from " << r.from << " by " << r.message;
  }
}

// The counter completes only a ready objective, at its target (0 at once).
TEST_F(ObjectiveTest, CounterCompletesAReadyObjectiveAtItsTarget) {
  // Two increments take the counter to 2, past the target of 1, without completing. Message 95
  // does not compare them either, so it takes the third increment to complete the objective.
  Objective* pending = MakeObjective(7100, kObjectivePending);
  pending->target = 1;
  Send(pending, 138);
  Send(pending, 138);
  EXPECT_EQ(pending->counter, 2u);
  EXPECT_EQ(pending->state, kObjectivePending) << "a pending objective only counts";
  Send(pending, 95);
  EXPECT_EQ(pending->state, kObjectiveReady) << "made ready, it waits for the next increment";
  Send(pending, 138);
  EXPECT_EQ(pending->state, kObjectiveComplete);

  Objective* zero = MakeObjective(7101, kObjectiveReady);
  Send(zero, 138);
  EXPECT_EQ(zero->state, kObjectiveComplete) << "a target of 0 completes on the first increment";
}

// Events fire as the elapsed time (flag bit 1 clear) or the remaining time
// (set) passes theirs, an event exactly at a frame's remaining time in that
// frame; the end fails the objective (or completes it when asked).
TEST_F(ObjectiveTest, TimerEventsFireAndTheEndDecides) {
  for (bool completeOnTimeout : {false, true}) {
    Objective* o = MakeObjective(completeOnTimeout ? 7201 : 7200, kObjectivePending);
    o->total = 2.0f;
    o->completeOnTimeout = completeOnTimeout;
    o->events = static_cast<ObjectiveTimerEvent*>(Heap_AllocArray(sizeof(ObjectiveTimerEvent), 2));
    o->eventCount = 2;
    // Events name their script directly, without a link: 2 and 3 arrive as 602 and 603.
    o->events[0] = ObjectiveTimerEvent{0, 0.5f, 2, 0};                         // 0.5 s elapsed
    o->events[1] = ObjectiveTimerEvent{0, 1.0f, 3, kObjectiveEventRemaining};  // 1 s left
    Send(o, 139);
    EXPECT_EQ(o->state, kObjectiveReady) << "beginning the timer makes a pending objective ready";
    EXPECT_TRUE(InUpdateSet(o));
    // Discards what starting the timer sent, so that the frames below are judged alone.
    recorder.sent.clear();
    std::vector<std::pair<int, uint16_t>> fired;
    for (int frame = 1; frame <= 16; ++frame) {
      Frame(0.125f);
      for (uint16_t t : Sent())
        if (t >= 600) fired.push_back({frame, t});
    }
    const uint16_t end = completeOnTimeout ? 600 : 601;
    // Frames of 0.125 s add up exactly in binary: 0.5 s have passed at frame 4, 1 s remains of the
    // 2 at frame 8, and nothing remains at frame 16. A step such as 0.1 would not land on these
    // times.
    const std::vector<std::pair<int, uint16_t>> want = {{4, 602}, {8, 603}, {16, end}};
    EXPECT_EQ(fired, want);
    EXPECT_EQ(o->state, completeOnTimeout ? kObjectiveComplete : kObjectiveFailed);
    EXPECT_FALSE(o->timerRunning);
    EXPECT_FALSE(InUpdateSet(o)) << "the timer stopped with the state";
  }
}

// A paused game freezes the timer and sends one update with rate 0.
TEST_F(ObjectiveTest, PauseFreezesTheTimerWithOneUpdate) {
  Objective* o = MakeObjective(7300, kObjectiveReady);
  o->total = 5.0f;
  Send(o, 139);
  Frame(0.125f);
  EXPECT_TRUE(Updates().empty()) << "an unchanged rate sends nothing";
  // Two paused frames follow, but the rate changes to 0 only in the first, so one update is
  // expected.
  Time_SetPaused(true);
  Frame(0.125f);
  Frame(0.125f);
  const std::vector<ScriptTestSent> updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Rate(updates[0]), 0.0f);
  // At rate 0 end carries the remaining time and not a clock time, the form
  // ObjectiveRuntime_GetTimerValue reads. One running frame took 5 to 4.875 and the paused ones
  // took nothing.
  EXPECT_FLOAT_EQ(o->end, o->remaining) << "the frozen remaining time";
  EXPECT_FLOAT_EQ(o->remaining, 4.875f);
}

// 146 lifts the remaining time (clamped to the total next frame), 148 moves
// total and remaining together; short payloads change nothing.
TEST_F(ObjectiveTest, TimeAdjustmentsAndShortPayloads) {
  Objective* o = MakeObjective(7400, kObjectiveReady);
  o->total = 4.0f;
  Send(o, 139);
  SendF(o, 146, 3.0f);
  EXPECT_FLOAT_EQ(o->remaining, 7.0f);
  EXPECT_EQ(Updates().size(), 1u) << "a timer update goes out";
  // The frame's time comes off before the clamp: 7 becomes 6.875 and then 4. Clamping first would
  // leave 3.875.
  Frame(0.125f);
  EXPECT_FLOAT_EQ(o->remaining, 4.0f) << "clamped to the total";
  SendF(o, 148, 2.0f);
  EXPECT_FLOAT_EQ(o->total, 6.0f);
  EXPECT_FLOAT_EQ(o->remaining, 6.0f);
  // Two bytes cannot hold the float these messages carry. Speed is checked for 147, total and
  // remaining for the other two.
  const uint16_t two = 0;
  for (uint16_t type : {146, 147, 148}) Send(o, type, &two, 2);
  EXPECT_FLOAT_EQ(o->total, 6.0f);
  EXPECT_FLOAT_EQ(o->remaining, 6.0f);
  EXPECT_FLOAT_EQ(o->speed, 1.0f);
}

// Older blocks keep the defaults of what they lack; an event count beyond
// the bytes is refused; Save reads back whole.
TEST_F(ObjectiveTest, LoadsEachVersionAndSavesVersion8) {
  ObjectiveWriterBody v7;
  v7.version = 7;
  v7.state = 0;
  v7.number = 4;
  v7.target = 3;
  v7.speed = 0.5f;
  v7.markers = {900};
  v7.events = {{1, 2.5f, 7, 2}};
  // Made ready, so that the 0 read from the block visibly replaces the state.
  Objective* a = MakeObjective(7500, kObjectiveReady);
  LoadBody(a, ObjectiveWriter_Body(v7));
  EXPECT_EQ(a->state, 0u);
  EXPECT_EQ(a->number, 4u);
  EXPECT_FLOAT_EQ(a->speed, 0.5f);
  EXPECT_FALSE(a->hidden) << "version 7 has no hidden byte";
  ASSERT_EQ(a->eventCount, 1u);
  EXPECT_EQ(a->events[0].script, 7);
  EXPECT_EQ(a->events[0].flags, 2);
  ASSERT_EQ(a->markers.count, 1u);

  ObjectiveWriterBody v5;
  v5.version = 5;
  v5.flagA = 1;
  v5.flagB = 0;
  Objective* b = MakeObjective(7501, kObjectiveReady);
  // Set to a value other than the usual 1, so that a load which reset the speed would be noticed.
  b->speed = 2.0f;
  LoadBody(b, ObjectiveWriter_Body(v5));
  EXPECT_TRUE(b->flagA);
  EXPECT_FALSE(b->flagB);
  EXPECT_FLOAT_EQ(b->speed, 2.0f) << "version 5 has no speed";
  EXPECT_FALSE(b->completeOnTimeout);

  ObjectiveWriterBody hostile = v7;
  hostile.version = 8;
  // The block claims 268,435,456 events but holds one. The load must leave the count at 0 instead
  // of allocating or reading by the claimed number.
  hostile.eventCountOverride = 0x10000000;
  Objective* c = MakeObjective(7502, kObjectiveReady);
  LoadBody(c, ObjectiveWriter_Body(hostile));
  EXPECT_EQ(c->eventCount, 0u);

  // Version 7 could not carry these two as set, so finding them in the copy shows that Save wrote
  // the newer fields.
  a->hidden = true;
  a->completeOnTimeout = true;
  Objective* back = MakeObjective(7503, kObjectiveReady);
  LoadBody(back, Saved(a));
  EXPECT_TRUE(back->hidden);
  EXPECT_TRUE(back->completeOnTimeout);
  EXPECT_EQ(back->eventCount, 1u);
  EXPECT_EQ(back->target, 3u);
}

// Records the calls that build a descriptor. Its own address serves as the handle, which works
// because AddField and Finalise ignore the handle they are given; the two float arguments are not
// recorded.
class DescriptorDouble : public NetMsgDescService {
 public:
  NetMsgDesc* Create(uint32_t category, uint32_t id, uint32_t maxFields, uint32_t size) override {
    created = {category, id, maxFields, size};
    return reinterpret_cast<NetMsgDesc*>(this);
  }
  void AddField(NetMsgDesc*, uint32_t type, uint32_t offset, uint32_t bits, uint32_t count, uint8_t flags, float,
                float) override {
    fields.push_back({type, offset, bits, count, flags});
  }
  // Returns 1 for the first descriptor, so a finished one never gets the id 0.
  uint32_t Finalise(NetMsgDesc*) override { return ++finalised; }
  std::vector<uint32_t> created;
  std::vector<std::vector<uint32_t>> fields;
  uint32_t finalised = 0;
};

TEST_F(ObjectiveTest, DescriptorPacksTheUpdateRecord) {
  DescriptorDouble d;
  NetMsgDescService_Install(&d);
  EXPECT_FALSE(Objective_BuildNetDescriptor(153, 79));
  EXPECT_TRUE(Objective_BuildNetDescriptor(152, 79));
  // Uninstalled before the checks, since d is a local and the service pointer would outlive it.
  NetMsgDescService_Install(nullptr);
  EXPECT_EQ(d.created, (std::vector<uint32_t>{152, 79, 6, 24}));
  // Each row is type, offset, bits, count and flags. The offsets step by 4 even after the 8-bit
  // fields at 0 and 8, so six fields fill the 24 bytes.
  const std::vector<std::vector<uint32_t>> want = {{1, 0, 8, 1, 1},   {5, 4, 32, 1, 1},  {0, 8, 8, 1, 1},
                                                   {6, 12, 32, 1, 1}, {6, 16, 32, 1, 1}, {6, 20, 32, 1, 1}};
  EXPECT_EQ(d.fields, want);
  EXPECT_EQ(d.finalised, 1u);
}
}  // namespace
