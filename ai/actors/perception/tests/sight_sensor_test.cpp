// The sight sensor on a real brain's targeting object: the cone reading
// and scoring rules, noticing over the detection time, losing and
// regaining sight, the "Spotted" message, the messages, merging and the
// stream.
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/sight_sensor.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character_registry.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/ai_service.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "platform/thread.h"
#include "foundation/tasks/task_system.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"

namespace sight_sensor_test {

constexpr uint32_t kActorBlueprint = 0x6300u, kActorSet = 0x6301u;
constexpr uint32_t kVisionBlueprint = 0x6310u, kHearingBlueprint = 0x6311u;
constexpr uint32_t kSettingsClass = 3112;
constexpr uint32_t kStepsBlueprint = 0x6320u, kStepsCurve = 0x6321u, kHardDifficulty = 0x6322u;
constexpr uint32_t kFreeSightDifficulty = 0x6323u;  // the threshold scaled to 0

struct Routed : public NetDeliveryHooks {
  bool DeliverToEntity(NetMessage* m) override {
    Message copy{m->type, m->destination, {}};
    if (m->payload && m->payloadLength >= 8) std::memcpy(copy.words, m->payload, 8);
    messages.push_back(copy);
    return true;
  }
  struct Message {
    uint16_t type;
    uint32_t destination;
    uint32_t words[2];
  };
  std::vector<Message> messages;
};

struct BlockValue {
  const char* key;
  float value;
};

class SightSensorTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    // The actor's blueprint names its passive vision block, a blueprint of
    // the AI's settings class: one wide cone of range 1000 whose score is
    // 150 at every distance, the threshold 100, the standing weight 1.
    BlueprintWriterBlueprint actor;
    actor.key = kActorBlueprint;
    BlueprintWriterProperty& set = actor.properties.emplace_back();
    set.key = set.set.key = kActorSet;
    set.set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Compute("AI.Vision.Passive"), AttribWriterValue::Hash(kVisionBlueprint)));
    set.set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Compute("AI.Hearing.Passive"), AttribWriterValue::Hash(kHearingBlueprint)));
    set.set.entries.push_back(AttribWriterEntry::Make(0xf576fb10u, AttribWriterValue::Hash(kStepsBlueprint)));
    BlueprintWriterBlueprint settings;
    settings.key = kSettingsClass;
    // The AI settings blueprint: 3 steps and the curve they follow (0 to
    // 8 over 0 to 1); the difficulty adds its own steps.
    BlueprintWriterProperty& steps = settings.properties.emplace_back();
    steps.key = steps.set.key = kStepsBlueprint;
    steps.set.entries.push_back(AttribWriterEntry::Make(0x05c81e57u, AttribWriterValue::Int(3)));
    steps.set.entries.push_back(AttribWriterEntry::Make(0x42e2dfeau, AttribWriterValue::Hash(kStepsCurve)));
    BlueprintWriterProperty& hard = settings.properties.emplace_back();
    hard.key = hard.set.key = kHardDifficulty;
    hard.set.entries.push_back(AttribWriterEntry::Make(0x31f1139du, AttribWriterValue::Int(1)));
    BlueprintWriterProperty& blind = settings.properties.emplace_back();
    blind.key = blind.set.key = kFreeSightDifficulty;
    blind.set.entries.push_back(AttribWriterEntry::Make(0xf266935cu, AttribWriterValue::Float(0.0f)));
    BlueprintWriterCurve& curve = settings.curves.emplace_back();
    curve.key = kStepsCurve;
    curve.record.samples = {0.0f, 2.0f, 4.0f, 6.0f, 8.0f};
    BlueprintWriterProperty& block = settings.properties.emplace_back();
    block.key = block.set.key = kVisionBlueprint;
    const BlockValue values[] = {{"Cone.00.Range", 1000},          {"Cone.00.Angle.Horizontal", 90},
                                 {"Cone.00.Angle.Vertical.Up", 45}, {"Cone.00.Angle.Vertical.Down", 45},
                                 {"Cone.00.Range.Score", 150},      {"Cone.00.Range.Score.Minimum", 150},
                                 {"CanSee.Threshold", 100},         {"Score.Standing", 1},
                                 {"Score.Crouched", 0.5f}};
    for (const BlockValue& v : values)
      block.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute(v.key), AttribWriterValue::Float(v.value)));
    BlueprintWriterProperty& hearing = settings.properties.emplace_back();
    hearing.key = hearing.set.key = kHearingBlueprint;
    hearing.set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Compute("Range.Footstep"), AttribWriterValue::Float(20)));
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {actor, settings});
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    self = Soldier(900);
    self->faction = kFactionGerman;
    self->blueprintKey = kActorBlueprint;
    self->blueprintEntry = kActorSet;
    foe = Soldier(910);
    foe->faction = kFactionAllied;
    Place(foe, Vec3{0, 0, 10});
    brain = BrainOf(self);
    brain->CreateTargeting();
    ASSERT_NE(brain->targeting, nullptr);
    sight = static_cast<AISightSensor*>(brain->targeting->sight);
    NetDeliveryHooks_Install(&routed);
  }
  void TearDown() override {
    NetDeliveryHooks_Install(nullptr);
    Instances_SetRayService(nullptr);
    AIActorBrainFixture::TearDown();
  }
  // Every cone's score at every distance.
  void ConeScore(float score) {
    AISenseSettings_Refresh(&brain->targeting->senses);
    for (AIVisionCone& c : brain->targeting->senses.cones) c.rangeScore = c.minScore = score;
  }
  // The Character and its body at the point.
  static void Place(Character* c, Vec3 at) {
    c->SetWorldPosition(at);
    if (Actor* body = Character_FindBody(c)) body->SetTransform(at, Matrix3_Identity());
  }
  AIKnownTarget* Pass() {
    brain->UpdateTargeting();
    return sight->FindByEntity(foe->guid);
  }
  // The foe seen after two passes at a steady 150 (null when he is not).
  AIKnownTarget* Seen() {
    ConeScore(150);
    Pass();
    AIKnownTarget* r = Pass();
    return r && r->state == kAIKnownPerceived ? r : nullptr;
  }
  // A candidate straight ahead of an eye looking along +z.
  AISightCandidate Ahead(float distance, uint32_t flags = 0) {
    sight->eyeDir = Vec3{0, 0, 1};
    AISightCandidate c;
    c.entityId = foe->guid;
    c.direction = Vec3{0, 0, 1};
    c.distance = distance;
    c.flags = flags;
    return c;
  }

  Routed routed;
  Character* self = nullptr;
  Character* foe = nullptr;
  AIActorBrain* brain = nullptr;
  AISightSensor* sight = nullptr;
};

TEST_F(SightSensorTest, ConesAreReadFromTheVisionBlock) {
  AISenseSettings_Refresh(&brain->targeting->senses);
  const Array<AIVisionCone>& cones = brain->targeting->senses.cones;
  ASSERT_EQ(cones.count, 1u);
  EXPECT_FLOAT_EQ(cones[0].range, 1000.0f);
  EXPECT_NEAR(cones[0].tanHorizontal, 1.0f, 1e-5f);  // half of 90 degrees
  EXPECT_NEAR(cones[0].tanUp, 1.0f, 1e-5f);           // 45 degrees, not halved
  EXPECT_FLOAT_EQ(cones[0].rangeScore, 150.0f);
  brain->targeting->Configure();
  EXPECT_FLOAT_EQ(sight->coneRange, 1000.0f);
  AISightValues v;
  AISenseSettings_SightValues(&brain->targeting->senses, &v);
  EXPECT_EQ(v.threshold, 100.0f);
  EXPECT_EQ(v.detectionTime, 20.0f);
  EXPECT_EQ(v.closeRange, 2.0f);
}

TEST_F(SightSensorTest, TheStepCountAndCurveComeFromTheAISettingsAndTheDifficulty) {
  const AISenseSettings* senses = &brain->targeting->senses;
  const Curve* curve = Blueprint_FindCurve(kSettingsClass, kStepsCurve);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(AISenseSettings_GetCount(senses), 3);
  EXPECT_EQ(AISenseSettings_GetCurveValue(senses, 0), 0.0f);
  EXPECT_FLOAT_EQ(AISenseSettings_GetCurveValue(senses, 1), Curve_Evaluate(curve, 0.0f));
  EXPECT_FLOAT_EQ(AISenseSettings_GetCurveValue(senses, 3), Curve_Evaluate(curve, 2.0f / 3.0f));
  EXPECT_NE(AISenseSettings_GetCurveValue(senses, 3), AISenseSettings_GetCurveValue(senses, 1));
  EXPECT_EQ(AISenseSettings_GetCurveValue(senses, 4), 1.0f);  // past the count
  // The difficulty's steps add to the count and spread the curve.
  difficulty.set = Blueprint_FindProperty(kSettingsClass, kHardDifficulty);
  EXPECT_EQ(AISenseSettings_GetCount(senses), 4);
  EXPECT_FLOAT_EQ(AISenseSettings_GetCurveValue(senses, 4), Curve_Evaluate(curve, 0.75f));
  difficulty.set = nullptr;
  // An actor without AI settings has no steps: every step's value is 1.
  self->blueprintEntry = 0;
  EXPECT_EQ(AISenseSettings_GetCount(senses), 0);
  EXPECT_EQ(AISenseSettings_GetCurveValue(senses, 0), 1.0f);
  EXPECT_EQ(AISenseSettings_GetCurveValue(senses, 2), 1.0f);
  self->blueprintEntry = kActorSet;
}

TEST_F(SightSensorTest, ScoresFollowConesPostureAndLight) {
  AIVisionCone narrow{50, 1, 1, 1, 100, 20};
  struct Case {
    const char* what;
    int cones;         // copies of the narrow cone
    float distance;
    Vec3 direction;
    uint32_t flags;
    float light;
    float expected;
  };
  const Case cases[] = {
      {"ahead at 10 in a cone of 50: 40/50 x 80 + 20", 1, 10, {0, 0, 1}, 0, 0, 84},
      {"at distance 0 the full score", 1, 0, {0, 0, 1}, 0, 0, 100},
      {"on the eye axis far away: beyond the range", 1, 60, {0, 0, 1}, 0, 0, 0},
      {"behind the eye: in no cone", 1, 10, {0, 0, -1}, 0, 0, 0},
      {"two containing cones add", 2, 10, {0, 0, 1}, 0, 0, 168},
      {"flag bit 22 takes 0.66", 1, 10, {0, 0, 1}, kSightReduced, 0, 84 * 0.66f},
      {"crouched weight", 1, 10, {0, 0, 1}, kSightCrouched, 0, 42},
      {"an own body within 20: the crouched weight", 1, 10, {0, 0, 1}, kSightDead, 0, 42},
      {"an own body at 21", 1, 21, {0, 0, 1}, kSightDead, 0, -1},
      {"a body with bit 22", 1, 10, {0, 0, 1}, kSightDead | kSightReduced, 0, -1},
      {"the player in the dark loses the whole penalty", 1, 10, {0, 0, 1}, kSightPlayer, 0.05f, 81},
      {"the player in full light loses nothing", 1, 10, {0, 0, 1}, kSightPlayer, 3.0f, 84},
      {"not scored", 1, 10, {0, 0, 1}, kSightNotScored, 0, 0},
  };
  AISenseSettings_Refresh(&brain->targeting->senses);
  AISenseSettings_SightValues(&brain->targeting->senses, &sight->values);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Array<AIVisionCone>& cones = brain->targeting->senses.cones;
    cones.count = 0;
    ASSERT_TRUE(Array_Reserve(cones, 2));
    for (int i = 0; i < c.cones; ++i) Array_Append(cones, narrow);
    AISightCandidate candidate = Ahead(c.distance, c.flags);
    candidate.direction = c.direction;
    candidate.lightLevel = c.light;
    EXPECT_NEAR(AISightSensor_Score(sight, candidate), c.expected, 1e-3f);
  }
  // The player's light penalty never takes the score below 0.
  brain->targeting->senses.cones.count = 0;
  AISightCandidate dark = Ahead(10, kSightPlayer);
  EXPECT_EQ(AISightSensor_Score(sight, dark), 0.0f);
}

TEST_F(SightSensorTest, TheEyeFrameConeTest) {
  sight->coneTanHorizontal = 1.0f;
  sight->coneTanUp = 0.5f;
  sight->coneTanDown = 2.0f;
  EXPECT_TRUE(sight->InCone(Vec3{0, 0, 1}));     // on the axis
  EXPECT_FALSE(sight->InCone(Vec3{0, 0, -1}));   // behind
  EXPECT_TRUE(sight->InCone(Vec3{1, 0, 1}));     // on the side edge
  EXPECT_FALSE(sight->InCone(Vec3{1.01f, 0, 1}));
  EXPECT_TRUE(sight->InCone(Vec3{0, 2, 1}));     // the down tangent
  EXPECT_FALSE(sight->InCone(Vec3{0, -0.6f, 1}));  // past the up tangent
}

TEST_F(SightSensorTest, ASteadyScoreIsNoticedOverTheDetectionTime) {
  struct Case {
    float score;
    int passesToSee;  // after the pass that noticed
  };
  for (const Case& c : {Case{150, 1}, Case{105, 4}}) {
    SCOPED_TRACE(c.score);
    sight->Clear();
    ConeScore(c.score);
    AIKnownTarget* r = Pass();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state, uint32_t(kAIKnownUnconfirmed));
    EXPECT_EQ(r->timer, 20.0f);
    EXPECT_EQ(r->kind, 1u);
    for (int i = 1; i < c.passesToSee; ++i) {
      ASSERT_EQ(Pass(), r);
      EXPECT_EQ(r->state, uint32_t(kAIKnownUnconfirmed));
      EXPECT_FLOAT_EQ(r->timer, 20.0f - 5.0f * float(i));
    }
    ASSERT_EQ(Pass(), r);
    EXPECT_EQ(r->state, uint32_t(kAIKnownPerceived));
    EXPECT_EQ(r->timer, kAIKnownNoTimer);
  }
  // Below the threshold nothing is noticed.
  sight->Clear();
  ConeScore(99);
  EXPECT_EQ(Pass(), nullptr);
}

TEST_F(SightSensorTest, SightIsLostAndRegained) {
  AIKnownTarget* r = Seen();
  ASSERT_NE(r, nullptr);
  const uint32_t serial = r->serial;
  Place(foe, Vec3{0, 0, -10});  // behind the soldier
  ASSERT_EQ(Pass(), r);
  EXPECT_EQ(r->state, uint32_t(kAIKnownRemembered));
  EXPECT_EQ(r->score, 0.0f);
  Place(foe, Vec3{0, 0, 10});
  ASSERT_EQ(Pass(), r);
  EXPECT_EQ(r->state, uint32_t(kAIKnownRemembered));  // the timer starts again
  EXPECT_EQ(r->timer, 20.0f);
  ASSERT_EQ(Pass(), r);
  EXPECT_EQ(r->state, uint32_t(kAIKnownPerceived));
  EXPECT_EQ(r->serial, serial);
}

TEST_F(SightSensorTest, EachThinkKeepsASeenRecordOnItsCharacter) {
  AIKnownTarget* r = Seen();
  ASSERT_NE(r, nullptr);
  r->age = 3.0f;
  Place(foe, Vec3{1, 0, 12});
  brain->Update(0.1f);  // a think, between two sense updates
  EXPECT_EQ(r->age, 0.0f);
  EXPECT_FLOAT_EQ(r->sourcePos.z, 12.0f);
  EXPECT_FLOAT_EQ(r->sourcePos.x, 1.0f);
  // A remembered record is left to the sense update.
  r->state = kAIKnownRemembered;
  r->age = 3.0f;
  Place(foe, Vec3{2, 0, 12});
  brain->Update(0.1f);
  EXPECT_EQ(r->age, 3.0f);
  EXPECT_FLOAT_EQ(r->sourcePos.x, 1.0f);
}

// A wall of static scenery across every ray at the given distance.
struct Wall : public InstancedSceneryRays {
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    if (!(at < q.maxDistance && at < hit->distance)) return false;
    hit->distance = at;
    return true;
  }
  float at = 5.0f;
};

TEST_F(SightSensorTest, StaticGeometryOnTheRayHidesTheCandidate) {
  Wall wall;
  Instances_SetRayService(&wall);
  AISightCandidate c = Ahead(10.0f);
  sight->eyePos = Vec3{0, 0, 0};
  EXPECT_TRUE(AISightSensor_IsOccluded(sight, c));
  wall.at = 12.0f;  // behind the candidate: the ray ends before it
  EXPECT_FALSE(AISightSensor_IsOccluded(sight, c));

  // Through the passes: a seen soldier behind a wall is lost, and a new
  // one behind it is never noticed.
  wall.at = 1e6f;
  AIKnownTarget* r = Seen();
  ASSERT_NE(r, nullptr);
  wall.at = 5.0f;
  EXPECT_EQ(Pass(), r);
  EXPECT_EQ(r->state, uint32_t(kAIKnownRemembered));
  sight->Clear();
  EXPECT_EQ(Pass(), nullptr);
}

TEST_F(SightSensorTest, BodiesOfStrangersAreNeverNoticedOwnOnesAre) {
  ConeScore(250);  // a body scores with the crouched weight, 0.5
  foe->health = 0.0f;
  EXPECT_EQ(Pass(), nullptr);
  Character* comrade = Soldier(920);
  comrade->faction = kFactionGerman;
  comrade->health = 0.0f;
  Place(comrade, Vec3{0, 0, 5});
  brain->UpdateTargeting();
  AIKnownTarget* body = sight->FindByEntity(comrade->guid);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->kind, 3u);
  EXPECT_EQ(body->state, uint32_t(kAIKnownPerceived));
  // A living comrade is never watched.
  comrade->health = 100.0f;
  sight->Clear();
  brain->UpdateTargeting();
  EXPECT_EQ(sight->FindByEntity(comrade->guid), nullptr);
}

TEST_F(SightSensorTest, ThePlayerIsToldHeIsSpotted) {
  ConeScore(150);
  foe->stateFlags |= kCharStatePlayer;
  ASSERT_NE(Pass(), nullptr);
  ASSERT_EQ(routed.messages.size(), 1u);
  EXPECT_EQ(routed.messages[0].type, kAIMessageSpotted);
  EXPECT_EQ(routed.messages[0].destination, foe->guid);
  EXPECT_EQ(routed.messages[0].words[0], NameHash_Compute("Spotted"));
  EXPECT_EQ(routed.messages[0].words[1], self->guid);
  Pass();  // being seen says nothing more
  EXPECT_EQ(routed.messages.size(), 1u);
}

TEST_F(SightSensorTest, MessagesMakeAwareAndForget) {
  auto send = [&](uint16_t type, uint32_t sense, uint32_t length, uint32_t sender) {
    const float score = 7.0f;
    uint32_t words[4] = {sense, 1, foe->guid, 0};
    std::memcpy(&words[3], &score, 4);
    NetMessage m{};
    m.type = type;
    m.sender = sender;
    m.payload = words;
    m.payloadLength = uint16_t(length);
    return sight->HandleMessage(&m);
  };
  EXPECT_FALSE(send(kGameMsgAIMakeAware, 0, 15, kNetMachineLocal));  // short: dropped whole
  EXPECT_FALSE(send(kGameMsgAIMakeAware, 0, 16, 3));                 // another machine
  EXPECT_FALSE(send(kGameMsgAIMakeAware, 1, 16, kNetMachineLocal));  // the hearing's
  EXPECT_EQ(sight->FindByEntity(foe->guid), nullptr);
  EXPECT_TRUE(send(kGameMsgAIMakeAware, 0, 16, kNetMachineLocal));
  AIKnownTarget* r = sight->FindByEntity(foe->guid);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->state, uint32_t(kAIKnownRemembered));
  EXPECT_EQ(r->score, 7.0f);
  EXPECT_EQ(r->sense, kAISenseSight);
  EXPECT_TRUE(send(kGameMsgAIForget, 0, 16, kNetMachineLocal));
  EXPECT_EQ(sight->FindByEntity(foe->guid), nullptr);
}

TEST_F(SightSensorTest, MergeKeepsTheSerialOfTheHeldRecord) {
  ConeScore(150);
  AIKnownTarget* held = Pass();
  ASSERT_NE(held, nullptr);
  const uint32_t serial = held->serial;
  AIKnownTarget* in = AIKnowledgePool_Alloc();
  ASSERT_NE(in, nullptr);
  in->serial = 5555;
  in->entityId = foe->guid;
  in->sense = kAISenseSight;
  in->kind = 1;
  in->age = 3.0f;
  in->knownPos = Vec3{0, -1, 20};
  in->timer = 4.0f;
  EXPECT_EQ(AISightSensor_Merge(sight, in), held);
  EXPECT_EQ(held->serial, serial);
  EXPECT_EQ(held->age, 3.0f);
  EXPECT_EQ(held->score, 0.0f);
  EXPECT_EQ(held->timer, 4.0f);
  EXPECT_NEAR(held->distance, std::sqrt(1.0f + 400.0f), 1e-3f);
  // A record of an entity not held comes in remembered with a new serial.
  AIKnownTarget* other = AIKnowledgePool_Alloc();
  ASSERT_NE(other, nullptr);
  other->serial = 5556;
  other->entityId = 4242;
  other->state = kAIKnownPerceived;
  AIKnownTarget* merged = AISightSensor_Merge(sight, other);
  ASSERT_EQ(merged, other);
  EXPECT_NE(merged->serial, 5556u);
  EXPECT_EQ(merged->state, uint32_t(kAIKnownRemembered));
}

TEST_F(SightSensorTest, TheStreamRoundTripsAndACutOneFails) {
  ConeScore(150);
  ASSERT_NE(Pass(), nullptr);
  sight->coneRange = 33.0f;
  MemReadStream* w = MemReadStream_Create(256, true);
  sight->Save(w);
  const std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    AISightSensor other(brain->targeting, self);
    MemReadStream r(bytes.data(), uint32_t(cut));
    EXPECT_FALSE(other.Load(&r)) << cut;
  }
  AISightSensor other(brain->targeting, self);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(other.Load(&r));
  EXPECT_EQ(other.coneRange, 33.0f);
  AIKnownTarget* back = other.FindByEntity(foe->guid);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->serial, sight->FindByEntity(foe->guid)->serial);
}

// The whole road: a started soldier hears the player's footstep behind
// him and calls it out, then sees the player walk into his cone, notices
// him (the player is told), sees him, chooses him and calls him out.
TEST_F(SightSensorTest, ASoldierHearsThenSeesThePlayerAndCallsHimOut) {
  Tree(0x7201u, kBrainTestMarkTask);
  brain->defaultTreeId = 0x7201u;
  brain->Init();
  Enable(brain);
  foe->stateFlags |= kCharStatePlayer;
  self->lastDialogueLine = 48;
  Place(foe, Vec3{0, 0, -5});
  AIStimulus_Post(foe->guid, Vec3{0, 0, -5}, 1, 10.0f);
  for (int i = 0; i < 4; ++i) Frame();  // the sense timer runs every 0.3 s
  AIKnownTarget* heard = brain->targeting->GetCurrentTarget();
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(heard->sense, kAISenseHearing);
  EXPECT_EQ(heard->entityId, foe->guid);
  EXPECT_FLOAT_EQ(heard->knownPos.y, -1.7f);
  EXPECT_EQ(self->lastDialogueLine, 0u);  // a heard player, passive
  EXPECT_EQ(sight->FindByEntity(foe->guid), nullptr);  // behind him
  EXPECT_TRUE(routed.messages.empty());

  AIStimuli_List()->Clear();
  Place(foe, Vec3{0, 0, 10});
  AIKnownTarget* seen = nullptr;
  std::vector<uint32_t> states;
  for (int i = 0; i < 12 && !(seen && seen->state == kAIKnownPerceived); ++i) {
    Frame();
    seen = sight->FindByEntity(foe->guid);
    if (seen && (states.empty() || states.back() != seen->state)) states.push_back(seen->state);
  }
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(states, (std::vector<uint32_t>{kAIKnownUnconfirmed, kAIKnownPerceived}));
  ASSERT_EQ(routed.messages.size(), 1u);
  EXPECT_EQ(routed.messages[0].type, kAIMessageSpotted);
  EXPECT_EQ(routed.messages[0].words[1], self->guid);
  EXPECT_EQ(brain->targeting->GetCurrentTarget(), seen);
  EXPECT_EQ(AiService_Get()->AIActorBrain_GetTargetId(brain), foe->guid);
  EXPECT_EQ(self->lastDialogueLine, 15u);  // a seen player at 10 to 50, passive
  EXPECT_EQ(brain->targeting->lastCalloutSerial, seen->serial);
}

// A foe without a record whose motion box lies beyond every cone is passed
// over only when nothing he could score there reaches the threshold and his
// box is kept; a known one is always updated. Each case starts from no
// record with the foe's box where the case puts it.
TEST_F(SightSensorTest, OnlyFoesThatCannotBeNoticedArePassedOverBeyondTheCones) {
  // The clock read at frame 1000, so that frames before it can be named.
  struct ClockAt {
    FrameClock copy;
    explicit ClockAt(uint32_t frame) {
      FrameClock_Copy(&copy);
      copy.frameCounter = frame;
      FrameClock_ReadFrom(&copy);
    }
    ~ClockAt() { FrameClock_ReadFrom(nullptr); }
  } clock(1000);
  const uint32_t frame = 1000;
  const Aabb shape{-0.4f, 0.4f, -1.8f, 0.0f, -0.4f, 0.4f};
  struct Case {
    const char* what;
    float foeZ, boxZ;      // the foe's place and his motion box's (the cone reaches 1000)
    uint32_t boxAge;       // frames since the box was kept; ~0: never kept
    bool seenFirst;        // seen at 10 before he goes
    bool freeSight;        // the difficulty scales the threshold to 0
    bool passedOver;
    int state;             // the record after the pass, -1 none
  };
  const Case cases[] = {
      {"far off, still: passed over", 2000, 2000, 0, false, false, true, -1},
      {"a box of the last frame counts", 2000, 2000, 1, false, false, true, -1},
      {"a box two frames old is not trusted", 10, 2000, 2, false, false, false, kAIKnownUnconfirmed},
      {"a box never kept is not trusted", 10, 2000, ~0u, false, false, false, kAIKnownUnconfirmed},
      {"a known foe far off loses sight", 2000, 2000, 0, true, false, false, kAIKnownRemembered},
      {"a threshold of 0 notices him anywhere", 2000, 2000, 0, false, true, false, kAIKnownUnconfirmed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sight->Clear();
    ConeScore(150);
    Place(foe, Vec3{0, 0, 10});
    if (c.seenFirst) {
      ASSERT_NE(Seen(), nullptr);
    }
    Place(foe, Vec3{0, 0, c.foeZ});
    CharacterMotionBox_Compute(&foe->motionBox, shape, Vec3{0, 0, c.boxZ}, Vec3{0, 0, 0}, Matrix3_Identity(), 0);
    foe->motionBoxFrame = frame - c.boxAge;
    if (c.boxAge == ~0u) foe->motionBoxFrame = ~0u;
    difficulty.set = c.freeSight ? Blueprint_FindProperty(kSettingsClass, kFreeSightDifficulty) : nullptr;
    sight->coneRange = 7.0f;
    const uint64_t before = AISight_RayCounts().beyondReach;
    AIKnownTarget* r = Pass();
    difficulty.set = nullptr;
    foe->motionBoxFrame = ~0u;
    EXPECT_EQ(AISight_RayCounts().beyondReach - before, c.passedOver ? 1u : 0u);
    EXPECT_EQ(r ? int(r->state) : -1, c.state);
    // The pass leaves the last cone current, as a score would have.
    EXPECT_EQ(sight->coneRange, 1000.0f);
  }
}

}  // namespace sight_sensor_test

namespace sight_sensor_test {

// A crowd of foes, a wall across the far ones: the passes cast their rays'
// static halves on the workers, and end in the records of the passes cast
// inline, record for record.
TEST_F(SightSensorTest, ACrowdsRecordsAreTheSameWithItsRaysOnWorkers) {
  Wall wall;
  wall.at = 21.0f;
  Instances_SetRayService(&wall);
  std::vector<Character*> crowd{foe};
  for (uint32_t i = 0; i < 159; ++i) {
    Character* c = Soldier(EntityGuid(920 + i));
    c->faction = kFactionAllied;
    crowd.push_back(c);
  }
  struct Known {
    uint32_t entity, state;
    float score, x, y, z;  // the known place
    bool operator==(const Known&) const = default;
  };
  auto play = [&] {
    sight->Clear();
    for (size_t i = 0; i < crowd.size(); ++i)
      Place(crowd[i], Vec3{float(int(i % 8) - 4) * 2.0f, 0.0f, 6.0f + float(i) * 0.22f});
    ConeScore(150);
    std::vector<Known> out;
    for (int pass = 0; pass < 4; ++pass) {
      if (pass == 2) Place(crowd[3], Vec3{0.0f, 0.0f, 30.0f});  // one walks behind the wall
      brain->UpdateTargeting();
    }
    for (Character* c : crowd)
      if (AIKnownTarget* r = sight->FindByEntity(c->guid)) out.push_back({c->guid, r->state, r->score, r->knownPos.x, r->knownPos.y, r->knownPos.z});
    return out;
  };
  const std::vector<Known> inline_ = play();
  size_t seen = 0, lost = 0;
  for (const Known& k : inline_) (k.state == kAIKnownPerceived ? seen : lost) += 1;
  EXPECT_GE(seen, 10u) << "the near ones are seen";
  EXPECT_GE(lost, 1u) << "the one that went behind the wall is lost";
  EXPECT_LT(inline_.size(), crowd.size()) << "the far ones are never noticed";

  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(4);
  TaskSystem_Init();
  const uint64_t posted = TaskSystem_Counters().jobs;
  const std::vector<Known> workers = play();
  EXPECT_GT(TaskSystem_Counters().jobs, posted) << "the rays went to the workers";
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
  EXPECT_TRUE(workers == inline_);
}

}  // namespace sight_sensor_test
