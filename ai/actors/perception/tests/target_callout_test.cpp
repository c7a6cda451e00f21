// Target callouts on a real brain's targeting object: the gates, the
// repeat rule and its retry, the heard, seen-player and seen-other tables.
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/target_callout.h"
#include "animation/services/camera_service.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character_dialogue.h"
#include "game/flow/callout_gate.h"
#include "network/base/net_message.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace target_callout_test {

// Drives AITargetCallout_Run with hand-made target records and checks the line code left in the
// soldier's lastDialogueLine, the sound message sent and the record serial kept. Heard and SeenAt
// set the alert state and the target's player flag, put back kNone, make a fresh current target
// and pass it as the heard or the seen candidate. Code 0 is a real line, so a nonzero marker has
// to stand for silence. The camera and network doubles are installed globally for the length of a
// test.
constexpr uint32_t kNone = 48;  // no line yet

class Cutscenes : public CameraService {
 public:
  bool Cutscene_Playing() override { return playing; }
  bool playing = false;
};

// Both delivery routes end in Record, so a line counts as played whichever way its message
// travels.
struct Lines : public NetDeliveryHooks {
  bool Record(NetMessage* m) {
    // The length is tested before the first four payload bytes are read as the sound, so a shorter
    // payload is not read past its end. Other messages are accepted but not kept.
    if (m->type == 178 && m->payload && m->payloadLength >= 4) played.push_back(*static_cast<uint32_t*>(m->payload));
    return true;
  }
  bool SendMessage(NetMessage* m) override { return Record(m); }
  bool DeliverToEntity(NetMessage* m) override { return Record(m); }
  std::vector<uint32_t> played;
};

class TargetCalloutTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    // The voice set "voice" has a sound for the first footstep line only.
    BlueprintWriterBlueprint dialogue;
    dialogue.key = kDialogueCategory;
    BlueprintWriterProperty& voice = dialogue.properties.emplace_back();
    // Property and set carry the same hash that the soldier gets as dialogueSetKey below. With
    // another hash his voice would find no sound and no message would be recorded.
    voice.key = voice.set.key = NameHash_Compute("voice");
    voice.set.entries.push_back(AttribWriterEntry::Make(0xdad6eea3u, AttribWriterValue::Hash(0x5000u)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {dialogue});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    CameraService_Install(&cutscenes);
    NetDeliveryHooks_Install(&lines);
    self = Soldier(950);
    self->faction = kFactionGerman;
    self->dialogueSetKey = NameHash_Compute("voice");
    target = Soldier(960);
    target->faction = kFactionAllied;
    brain = BrainOf(self);
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    t = brain->targeting;
  }
  // The two doubles are members of this fixture, so the global pointers to them are cleared before
  // it is destroyed. The gate is global as well and goes back to its default for the next test.
  void TearDown() override {
    *CalloutGate_Get() = CalloutGate{};
    NetDeliveryHooks_Install(nullptr);
    CameraService_Install(nullptr);
    AIActorBrainFixture::TearDown();
  }
  // A perceived record of the target as the current target.
  AIKnownTarget* Current(int32_t sense, uint32_t kind) {
    // One record is reused, so pointers from earlier calls show the newest values. The reset drops
    // old timers, and the new serial makes it a different target for the repeat rule: 101 on the
    // first call, 102 on the second.
    record = AIKnownTarget{};
    record.serial = ++serial;
    record.entityId = target->guid;
    record.sense = sense;
    record.kind = kind;
    record.state = kAIKnownPerceived;
    t->currentTarget = &record;
    return &record;
  }
  // The same pointer serves as current target and as heard candidate, which selects the heard
  // table, while the seen candidate stays null. A result of kNone means the run left the line
  // alone.
  uint32_t Heard(uint32_t kind, int32_t alert, bool player, bool justAlerted = false) {
    brain->alertState = alert;
    brain->justAlerted = justAlerted ? 1 : 0;
    if (player) target->stateFlags |= kCharStatePlayer;
    else target->stateFlags &= ~kCharStatePlayer;
    self->lastDialogueLine = kNone;
    AIKnownTarget* c = Current(kAISenseHearing, kind);
    AITargetCallout_Run(t, nullptr, c);
    return self->lastDialogueLine;
  }
  // The target is always a player here and is moved along x only, so x picks the distance band.
  uint32_t SeenAt(float x, int32_t alert, bool justAlerted, uint32_t kind = 1) {
    brain->alertState = alert;
    brain->justAlerted = justAlerted ? 1 : 0;
    target->stateFlags |= kCharStatePlayer;
    target->SetWorldPosition(Vec3{x, 0, 0});
    self->lastDialogueLine = kNone;
    AIKnownTarget* c = Current(kAISenseSight, kind);
    AITargetCallout_Run(t, c, nullptr);
    return self->lastDialogueLine;
  }

  Cutscenes cutscenes;
  Lines lines;
  Character* self = nullptr;
  Character* target = nullptr;
  AIActorBrain* brain = nullptr;
  AIActorTargeting* t = nullptr;
  AIKnownTarget record;
  uint32_t serial = 100;
};

TEST_F(TargetCalloutTest, HeardTargetsByKindAlertAndPlayer) {
  struct Case {
    uint32_t kind;
    int32_t alert;
    bool player, justAlerted;
    uint32_t code;
  };
  // Kind 2 shows how the inputs combine: from a non-player at alert 0 it gives 23 when just
  // alerted and 21 when not, and alert 1 gives 22. From a player the same kind gives 9 at alert 0
  // and 10 at alert 1.
  const Case cases[] = {
      {1, 0, true, false, 0},          {0x10000u, 1, true, false, 1}, {0x10001u, 3, true, false, 2},
      {1, 0, false, false, kNone},     {1, 2, true, false, kNone},    {0x10002u, 0, true, false, 6},
      {0x10003u, 1, true, false, 7},   {0x10002u, 0, false, false, 21}, {0x10003u, 1, false, false, 22},
      {2, 0, true, false, 9},          {2, 1, true, false, 10},       {2, 0, false, true, 23},
      {2, 0, false, false, 21},        {2, 1, false, false, 22},      {4, 2, false, false, 27},
      {3, 0, true, false, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " alert " << c.alert << " player " << c.player);
    EXPECT_EQ(Heard(c.kind, c.alert, c.player, c.justAlerted), c.code);
  }
}

TEST_F(TargetCalloutTest, TheLineIsPlayedWhenTheVoiceSetHasIt) {
  target->stateFlags |= kCharStatePlayer;
  EXPECT_EQ(Heard(1, 0, true), 0u);
  ASSERT_EQ(lines.played.size(), 1u);
  EXPECT_EQ(lines.played[0], 0x5000u);
  // No line for an explosion in the set, nor any without a set: the code
  // is still kept.
  EXPECT_EQ(Heard(4, 0, false), kCalloutExplosionCode);
  self->dialogueSetKey = 0;
  EXPECT_EQ(Heard(4, 0, false), kCalloutExplosionCode);
  EXPECT_EQ(lines.played.size(), 1u);
}

TEST_F(TargetCalloutTest, GatesKeepTheCodeUnchanged) {
  struct Case {
    const char* what;
    bool cutscene, gateClosed, player, blocked, dead;
  };
  // Each row closes a single gate. The probe, kind 4 from a non-player at alert 0, gives the
  // explosion code in the test above, so kNone here comes from the gate and not from the table.
  const Case cases[] = {
      {"a cutscene", true, false, false, false, false},
      {"the callout gate", false, true, false, false, false},
      {"a player-controlled soldier", false, false, true, false, false},
      {"the blocking byte", false, false, false, true, false},
      {"a dead soldier", false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These switches are written on every pass, open or closed, so no gate stays shut for the next
    // row. The player flag is only ever set here, which is why the loop clears it at its end.
    cutscenes.playing = c.cutscene;
    *CalloutGate_Get() = c.gateClosed ? CalloutGate{2, 1} : CalloutGate{};
    if (c.player) self->stateFlags |= kCharStatePlayer;
    self->silenced = c.blocked ? 1 : 0;
    self->health = c.dead ? 0.0f : 100.0f;
    EXPECT_EQ(Heard(4, 0, false), kNone);
    self->stateFlags &= ~kCharStatePlayer;
  }
}

TEST_F(TargetCalloutTest, ARecordIsCalledOutOnceUntilRememberedMoreThanTwoSeconds) {
  target->stateFlags |= kCharStatePlayer;
  // Current is called once so that the serial stays the same through all the runs. A second call
  // would make a new target, and the repeat rule would no longer be tested.
  AIKnownTarget* c = Current(kAISenseHearing, 1);
  brain->alertState = 0;
  AITargetCallout_Run(t, nullptr, c);
  EXPECT_EQ(self->lastDialogueLine, 0u);
  self->lastDialogueLine = kNone;
  AITargetCallout_Run(t, nullptr, c);
  EXPECT_EQ(self->lastDialogueLine, kNone);  // not twice in a row
  c->state = kAIKnownRemembered;
  c->sinceShared = 1.5f;
  AITargetCallout_Run(t, nullptr, c);
  c->state = kAIKnownPerceived;
  AITargetCallout_Run(t, nullptr, c);
  EXPECT_EQ(self->lastDialogueLine, kNone);  // remembered only 1.5 s
  c->state = kAIKnownRemembered;
  c->sinceShared = 2.5f;
  AITargetCallout_Run(t, nullptr, c);
  c->state = kAIKnownPerceived;
  AITargetCallout_Run(t, nullptr, c);
  EXPECT_EQ(self->lastDialogueLine, 0u);
  EXPECT_EQ(t->calloutRetry, 0u);
}

TEST_F(TargetCalloutTest, ASeenPlayerByDistanceBand) {
  struct Case {
    float x;
    int32_t alert;
    bool justAlerted;
    uint32_t code;
  };
  // The rows fix the band edges: 10 already gives the middle band's 15 instead of 13, and 50 the
  // far band's 20. Being just alerted wins over plain alert 0, as in 13 against 11 at x 5.
  const Case cases[] = {
      {5, 0, true, 13},     {5, 0, false, 11},    {5, 1, false, 12},    {5, 3, false, 14},
      {5, 2, false, kNone}, {10, 0, true, 15},    {10, 1, false, 16},   {30, 3, false, 17},
      {50, 0, true, 20},    {50, 0, false, 18},   {60, 1, false, 19},   {60, 3, false, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " alert " << c.alert << " just " << c.justAlerted);
    EXPECT_EQ(SeenAt(c.x, c.alert, c.justAlerted), c.code);
  }
}

TEST_F(TargetCalloutTest, OtherSeenTargetsAndComradesBodies) {
  target->stateFlags &= ~kCharStatePlayer;
  brain->alertState = 1;
  AIKnownTarget* c = Current(kAISenseSight, 1);
  AITargetCallout_Run(t, c, nullptr);
  EXPECT_EQ(self->lastDialogueLine, 25u);
  self->lastDialogueLine = kNone;
  // The target now shares the soldier's faction, which turns a kind 3 record into a comrade's
  // body.
  target->faction = kFactionGerman;
  c = Current(kAISenseSight, 3);
  AITargetCallout_Run(t, c, nullptr);
  EXPECT_EQ(self->lastDialogueLine, kCalloutAllyCorpseCode);
  // A stranger's body says nothing but is not called out again.
  self->lastDialogueLine = kNone;
  target->faction = kFactionAllied;
  c = Current(kAISenseSight, 3);
  AITargetCallout_Run(t, c, nullptr);
  EXPECT_EQ(self->lastDialogueLine, kNone);
  EXPECT_EQ(t->lastCalloutSerial, c->serial);
  // Neither the best seen nor the best heard: nothing.
  c = Current(kAISenseTouch, 1);
  // This record has serial 104 while the last one called out was 103, so the two differ unless the
  // run wrongly marks a target that matches neither candidate.
  AITargetCallout_Run(t, nullptr, nullptr);
  EXPECT_NE(t->lastCalloutSerial, c->serial);
}

}  // namespace target_callout_test
