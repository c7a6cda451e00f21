/*
 * Runs a DialogueController against a scripted dialogue service and a recording network route, and
 * checks which lines it speaks, when, and with what payload. In the first fixture Controller()
 * loads a written body, message 5 triggers it, and Spoken() takes the play messages out of the
 * recorder that the transport fills. End() then reports the line over, because a controller stays
 * busy until that message comes. The second fixture uses the framework's own delivery and the
 * game's system-message hook instead, and there ticks of the global delayed queue end the lines.
 */
#include "entity/engine_classes/presentation/dialogue_controller.h"

#include <cstring>
#include <set>
#include <vector>

#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "resources/services/audio_service.h"
#include "tools/dialogue_controller_writer.h"

namespace {
// Dialogue 70 lists lines 501..504; line 50x is spoken by speaker x.
class DialogueDouble : public DialogueService {
 public:
  const DialogueDefView* DialogueDef_Find(uint32_t id) override { return id == 70 ? &def : nullptr; }
  bool DialogueLine_Find(uint32_t lineId, uint32_t* speaker) override {
    if (lineId < 501 || lineId > 504) return false;
    *speaker = lineId - 500;
    return true;
  }
  // Must stay declared before def, whose initialiser stores a pointer to this array. A copied
  // double would still point at the ids of the object it was copied from.
  uint32_t ids[4] = {501, 502, 503, 504};
  // A chance of 100 passes every roll, so tests that leave it alone get a line from the first
  // trigger. 40 and 0xABCD come back in the play message, as byte 8 and word 4.
  DialogueDefView def{ids, 4, 0, 0.0f, 100, 40, 0xABCD};
};

// The system messages to every machine (202 and 203) join the recorder.
class DialogueTransport : public NetRouteHooks {
 public:
  explicit DialogueTransport(ScriptTestRecorder* r) : recorder(r) {}
  bool HasOtherMachines() override { return false; }
  bool Send(const NetMessage* m) override {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    // The payload bytes are copied, so tests can read them after the message itself is gone.
    recorder->sent.push_back({m->type, m->destination, m->target, std::vector<uint8_t>(p, p + m->payloadLength)});
    return true;
  }
  ScriptTestRecorder* recorder;
};

class DialogueControllerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    DialogueService_Install(&dialogue);
    NetMessage_SetRouteHooks(&transport);
  }
  void TearDown() override {
    // The hooks and the service are members of this fixture, so the global pointers to them are
    // cleared before it is destroyed.
    NetMessage_SetRouteHooks(nullptr);
    DialogueService_Install(nullptr);
    EngineClassTest::TearDown();
  }
  DialogueController* Controller(EntityGuid guid, uint32_t mode, DialogueWriterController body = {}) {
    // Controllers of one test share this definition: a later call with another mode changes what
    // an earlier controller finds if it looks dialogue 70 up again.
    dialogue.def.mode = mode;
    if (body.lines.empty())
      for (uint32_t id : {501u, 502u, 503u}) {
        DialogueWriterLine l;
        l.lineId = id;
        body.lines.push_back(l);
      }
    body.dialogueId = 70;
    body.cast = {{1, 9001}, {2, 9002}};
    DialogueController* c = Make<DialogueController>(guid);
    LoadBody(c, DialogueWriter_Controller(body));
    c->InitialiseState();
    // Drops whatever loading and initialising sent, so that a test sees just the messages it
    // causes itself.
    recorder.sent.clear();
    return c;
  }
  // Line ids of the 202 messages since the last call.
  std::vector<uint32_t> Spoken() {
    std::vector<uint32_t> ids;
    std::vector<ScriptTestSent> others;
    for (const ScriptTestSent& s : recorder.sent) {
      if (s.type == kDialoguePlayMessage) {
        uint32_t id = 0;
        std::memcpy(&id, s.payload.data(), 4);
        ids.push_back(id);
        // Keeps the newest play message for payload checks; it stays from an earlier call when
        // nothing new was spoken.
        last = s;
      } else {
        others.push_back(s);
      }
    }
    // Other messages go back into the recorder, so a test can still count stop messages after
    // calling this.
    recorder.sent = others;
    return ids;
  }
  // The dialogue player reports the end of the current line.
  static void End(DialogueController* c, int32_t indexPlusOne = 0) {
    const int32_t payload[2] = {indexPlusOne, 0};
    Send(c, kDialogueEndedMessage, payload, 8);
  }
  // Frames of 0.1 s (the clock takes at most 0.2 s a frame).
  static void Wait(float seconds) {
    // Adding 0.5 rounds to the nearest frame count, so a product just under a whole number loses
    // no frame: 1.5 s gives 15 frames.
    for (int i = 0; i < int(seconds * 10.0f + 0.5f); ++i) Frame(0.1f);
  }
  // Runs n rounds of trigger, collect, end. A round in which nothing is chosen adds nothing, so
  // the result can be shorter than n. Lines are collected before End(), so one that chains at once
  // shows up in the next round.
  std::vector<uint32_t> PlayAll(DialogueController* c, int n) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < n; ++i) {
      Send(c, 5);
      for (uint32_t id : Spoken()) ids.push_back(id);
      End(c);
    }
    return ids;
  }
  DialogueDouble dialogue;
  DialogueTransport transport{&recorder};
  ScriptTestSent last{};
};
}  // namespace

TEST_F(DialogueControllerTest, ALineGoesToItsSpeakersActorWithTheDefinitionsPriorityAndEvent) {
  DialogueController* c = Controller(8500, 0);
  Send(c, 5);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{501}));
  // Stops the test here on a payload of the wrong size, before 24 bytes are copied from it.
  ASSERT_EQ(last.payload.size(), kDialoguePlayBytes);
  uint32_t words[6];
  std::memcpy(words, last.payload.data(), 24);
  EXPECT_EQ(words[1], 9001u);
  EXPECT_EQ(last.payload[8], 40);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(words[4], 0xABCDu);
  EXPECT_EQ(words[5], 0u);
  EXPECT_EQ(last.destination, uint32_t(kNetDestEveryone));
  EXPECT_TRUE(c->IsBusy());
  Send(c, 5);
  EXPECT_TRUE(Spoken().empty()) << "a playing controller ignores triggers";

  // 115 asks for a line explicitly: its index + 1 goes along.
  End(c);
  const uint32_t id = 503;
  Send(c, kDialogueRequestMessage, &id, 4);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{503}));
  std::memcpy(words, last.payload.data(), 24);
  EXPECT_EQ(words[1], 999u) << "speaker 3 has no actor in the cast";
  EXPECT_EQ(words[5], 3u);
  Send(c, kDialogueRequestMessage, &id, 3);
  EXPECT_TRUE(Spoken().empty()) << "a short 115 is dropped";
}

// With chance 0 five triggers speak nothing and the roll is still pending; with chance 100 the
// first trigger speaks and clears it.
TEST_F(DialogueControllerTest, TheChanceRollStaysPendingUntilItPasses) {
  dialogue.def.chance = 0;
  DialogueController* never = Controller(8510, 0);
  for (int i = 0; i < 5; ++i) Send(never, 5);
  EXPECT_TRUE(Spoken().empty());
  EXPECT_TRUE(never->rollPending);
  dialogue.def.chance = 100;
  DialogueController* always = Controller(8511, 0);
  Send(always, 5);
  EXPECT_EQ(Spoken().size(), 1u);
  EXPECT_FALSE(always->rollPending);
}

// Covers modes 0 (in order, then stop), 1 (in order, wrapping from the third line to the first), 2
// (by weight) and 3 (shuffled).
TEST_F(DialogueControllerTest, SelectionModesPickTheirLines) {
  DialogueController* seq = Controller(8520, 0);
  // The last line of the array chains: its end finds the sequence over.
  EXPECT_EQ(PlayAll(seq, 3), (std::vector<uint32_t>{501, 502, 503}));
  EXPECT_EQ(seq->state, kDialogueIdle);
  EXPECT_EQ(seq->currentLine, -1) << "sequential stops after the last line";
  EXPECT_EQ(PlayAll(seq, 1), (std::vector<uint32_t>{501})) << "and starts over when triggered again";

  DialogueController* cyc = Controller(8521, 1);
  EXPECT_EQ(PlayAll(cyc, 5), (std::vector<uint32_t>{501, 502, 503, 501, 502}));

  DialogueWriterController zero;
  for (uint32_t id : {501u, 502u}) {
    DialogueWriterLine l;
    l.lineId = id;
    l.weight = 0;
    zero.lines.push_back(l);
  }
  DialogueController* weighted = Controller(8522, 2, zero);
  EXPECT_TRUE(PlayAll(weighted, 3).empty()) << "all weights 0: nothing";
  EXPECT_EQ(weighted->state, kDialogueIdle);

  // Shuffled: each qualifying line once; the disabled one and a line the
  // definition does not list never.
  DialogueWriterController mixed;
  for (uint32_t id : {501u, 502u, 599u, 503u, 504u}) {
    DialogueWriterLine l;
    l.lineId = id;
    l.enabled = id == 502 ? 0 : 1;
    mixed.lines.push_back(l);
  }
  DialogueController* shuffled = Controller(8523, 3, mixed);
  const std::vector<uint32_t> played = PlayAll(shuffled, 6);
  // The order is random, so contents are compared; a multiset also catches a line played twice.
  // Six triggers yield three lines, as the shuffle does not start over.
  EXPECT_EQ(std::multiset<uint32_t>(played.begin(), played.end()), (std::multiset<uint32_t>{501, 503, 504}));
}

TEST_F(DialogueControllerTest, RepeatDelayCountsFromTheEndAndLinesCanBeDisabledAndReset) {
  dialogue.def.repeatDelay = 5.0f;
  DialogueWriterController body;
  body.disableAfterPlay = 1;
  for (uint32_t id : {501u, 502u}) {
    DialogueWriterLine l;
    l.lineId = id;
    body.lines.push_back(l);
  }
  DialogueController* c = Controller(8530, 1, body);
  Send(c, 5);
  EXPECT_EQ(Spoken().size(), 1u);
  Wait(6.0f);  // a long line
  End(c);
  Wait(4.0f);
  Send(c, 5);
  // The trigger comes about 10 s after the line began but 4 s after it ended, so a 5 s delay
  // counted from the start would wrongly let it through.
  EXPECT_TRUE(Spoken().empty()) << "4 s after the end";
  // Brings the time since the end to 5.5 s, past the delay of 5 s.
  Wait(1.5f);
  Send(c, 5);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{502}));
  End(c);
  // Waits out the repeat delay, so the silence that follows can only come from both lines being
  // disabled.
  Wait(6.0f);
  Send(c, 5);
  EXPECT_TRUE(Spoken().empty()) << "every line played once";
  EXPECT_EQ(Keys(8530).size(), 0u);
  // Four bytes of line id, here 0, then the enable byte. The second send below is one byte short
  // and must leave the lines enabled.
  const uint8_t all[5] = {0, 0, 0, 0, 1};
  Send(c, kDialogueEnableMessage, all, 5);
  Send(c, kDialogueEnableMessage, all, 4);
  EXPECT_TRUE(c->lines[0].enabled && c->lines[1].enabled) << "id 0 re-enables every line";
  Send(c, 5);
  EXPECT_EQ(Spoken().size(), 1u);

  // 109 with a zero byte only makes the controller idle.
  const uint8_t quiet = 0, stop = 1;
  Send(c, kDialogueResetMessage, &quiet, 1);
  EXPECT_EQ(c->state, kDialogueIdle);
  size_t stops = 0;
  for (const ScriptTestSent& s : recorder.sent) stops += s.type == kDialogueStopMessage ? 1 : 0;
  EXPECT_EQ(stops, 0u);
  Wait(6.0f);
  // Lines are disabled once played, so they are enabled again to make sure the next trigger has
  // something to speak.
  Send(c, kDialogueEnableMessage, all, 5);
  Send(c, 5);
  Spoken();
  Send(c, kDialogueResetMessage, &stop, 1);
  for (const ScriptTestSent& s : recorder.sent) stops += s.type == kDialogueStopMessage ? 1 : 0;
  EXPECT_EQ(stops, 1u);
}

TEST_F(DialogueControllerTest, EndedLinesChainAtOnceOrAfterTheirDelay) {
  // Through the level's frames: line 1 chains at once, line 2 after 0.5 s,
  // line 3 after a random delay in [1, 1].
  DialogueWriterController body;
  body.randomDelay = 1;
  // Equal bounds fix the random delay at exactly 1 s, which makes the timing checks repeatable.
  body.minDelay = body.maxDelay = 1.0f;
  for (uint32_t id : {501u, 502u, 503u, 504u}) {
    DialogueWriterLine l;
    l.lineId = id;
    l.chain = id != 504;
    l.endScript = 1;
    body.lines.push_back(l);
  }
  body.lines[0].chainDelay = 0.5f;
  DialogueController* c = Controller(8540, 0, body);
  // The steps below set the delays on the live controller, replacing what was loaded, so each
  // ended line tests a different case.
  c->randomDelay = false;
  c->lines[0].chainDelay = 0.0f;
  Send(c, 5);
  End(c);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{501, 502})) << "a chain delay of 0 chains at once";
  EXPECT_EQ(Keys(8540), (std::vector<uint16_t>{1})) << "the ended line's end script";
  c->lines[1].chainDelay = 0.5f;
  End(c);
  EXPECT_EQ(c->state, kDialogueWaiting);
  Wait(0.3f);
  EXPECT_TRUE(Spoken().empty());
  // 0.6 s in all, past the chain delay of 0.5 s that still held the line back at 0.3 s.
  Wait(0.3f);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{503}));
  c->randomDelay = true;
  End(c);
  Wait(0.6f);
  EXPECT_TRUE(Spoken().empty()) << "the random delay replaces a chain delay of 0";
  Wait(0.6f);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{504}));
  Keys(8540);
  // The last line of the array chains too, into the end of the sequence.
  End(c);
  // Longer than the 1 s random delay, so a line still waiting to chain would have been heard by
  // now.
  Wait(1.2f);
  EXPECT_TRUE(Spoken().empty());
  EXPECT_EQ(c->state, kDialogueIdle);
  Send(c, 5);
  EXPECT_EQ(Spoken(), (std::vector<uint32_t>{501}));
}

TEST_F(DialogueControllerTest, SavedStateReadsBackAndDamagedCountsReadNothing) {
  DialogueController* c = Controller(8550, 1);
  Send(c, 5);
  End(c);
  DialogueController* copy = Make<DialogueController>(8551);
  LoadBody(copy, Saved(c));
  EXPECT_EQ(copy->lineCount, 3u);
  EXPECT_EQ(copy->castCount, 2u);
  EXPECT_EQ(copy->currentLine, 0);
  EXPECT_FALSE(copy->rollPending);
  EXPECT_NEAR(copy->lastPlayTime, c->lastPlayTime, 1e-3f);

  DialogueWriterController past;
  // The body gets the three default lines, indices 0 to 2, so 7 is out of range.
  past.currentLine = 7;
  DialogueController* p = Controller(8552, 1, past);
  EXPECT_EQ(p->currentLine, -1) << "a saved line past the lines is none";
  DialogueWriterController hostile;
  // Claims far more lines than the single one written. The load must reject the count and read no
  // line at all, not even the real one.
  hostile.lineCountOverride = 0x40000000;
  DialogueWriterLine l;
  l.lineId = 501;
  hostile.lines.push_back(l);
  DialogueController* h = Make<DialogueController>(8553);
  LoadBody(h, DialogueWriter_Controller(hostile));
  EXPECT_EQ(h->lineCount, 0u);
  // Without a definition nothing plays and no cast is saved.
  DialogueController* lost = Make<DialogueController>(8554);
  DialogueWriterController unknown;
  // The service knows dialogue 70 only, so this lookup returns null, and the cast entry below must
  // not survive.
  unknown.dialogueId = 71;
  unknown.cast = {{1, 9001}};
  LoadBody(lost, DialogueWriter_Controller(unknown));
  lost->InitialiseState();
  Send(lost, 5);
  EXPECT_TRUE(Spoken().empty());
  EXPECT_EQ(lost->CastCount(), 0u);
}

#include "entity/scripts/delayed_queue.h"
#include "entity/core/entity_delivery.h"
#include "game/flow/levels/system_message.h"

namespace {
// The dialogue player of the game's system-message hook, scripted: it takes
// no line, so the hook answers each line's speaker on the delayed queue.
class ScriptedDialoguePlayer : public DialogueDouble {
 public:
  bool DialoguePlayer_Play(const DialoguePlayRequest& r) override {
    spoken.push_back(r.lineId);
    askers.push_back(r.askerGuid);
    return false;
  }
  std::vector<uint32_t> spoken;
  std::vector<uint32_t> askers;
};

// Installs no recording transport: messages take the framework's delivery, and the answers come
// back to the controller through the delayed queue.
class DialogueLevelTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    DialogueService_Install(&player);
    // The framework's own delivery, so the answers reach the controller.
    Delivery_InstallRouteHooks();
    GameSystemMessage_Install();
  }
  void TearDown() override {
    GameSystemMessage_Uninstall();
    // The queue is global, so answers left in it would otherwise reach into the next test.
    DelayedQueue_Clear();
    DialogueService_Install(nullptr);
    EngineClassTest::TearDown();
  }
  ScriptedDialoguePlayer player;
};
}  // namespace

TEST_F(DialogueLevelTest, AControllerSpeaksAndChainsTwoLinesThroughTheSystemHook) {
  player.def.mode = 0;
  DialogueWriterController body;
  body.dialogueId = 70;
  body.cast = {{1, 9001}, {2, 9002}};
  for (uint32_t id : {501u, 502u}) {
    DialogueWriterLine l;
    l.lineId = id;
    // Only 501 chains, so the end of 502 finishes the sequence and the second tick adds no line.
    l.chain = id == 501;
    body.lines.push_back(l);
  }
  DialogueController* c = Make<DialogueController>(EntityGuid(8590));
  LoadBody(c, DialogueWriter_Controller(body));
  c->InitialiseState();
  Send(c, 5);
  // The answer is still queued, so the chained line cannot have been spoken before the first tick.
  EXPECT_EQ(player.spoken, (std::vector<uint32_t>{501}));
  // Each tick of the queue ends the line spoken; the first chains to the second.
  DelayedQueue_TickBy(DelayedQueue_Global(), 0.1f);
  EXPECT_EQ(player.spoken, (std::vector<uint32_t>{501, 502}));
  DelayedQueue_TickBy(DelayedQueue_Global(), 0.1f);
  EXPECT_EQ(player.spoken, (std::vector<uint32_t>{501, 502}));
  EXPECT_EQ(player.askers, (std::vector<uint32_t>{8590, 8590}));
  EXPECT_FALSE(c->IsBusy());
}
