// The game's lift pair: the engine lift's messages before the game entity's
// (and only from the host), the body made from the first full state that
// follows the lift and keeps its sound voice, the stored record with any
// leading word, and the duplicate GUID rule of both create callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entity/core/entity_delivery.h"
#include "entity/objects/lifts/lift_path.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/placed/transform_history.h"
#include "foundation/time/clock.h"
#include "game/entities/base/tests/game_entity_test_support.h"
#include "game/entities/game_entities.h"
#include "game/entities/objects/lift.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/lift_pickup_writer.h"

namespace {

// Two distinct player ids. SetUp makes the first one the host, and the second is handed in as
// owner and sender to show that owning a GUID does not give a right to command the lift.
constexpr uint32_t kGameLiftHost = 5;
constexpr uint32_t kGameLiftStranger = 6;

// One straight spline 10 units along x, travelled in 2 s.
class GameLiftLine final : public LiftPathService {
 public:
  class Line final : public LiftSpline {
   public:
    float TravelTime() override { return 2.0f; }
    float Length() override { return 10.0f; }
    // Linear and without a clamp: 0.5 s gives 0.5 / 2 * 10 = 2.5 units, the position the travel
    // test expects after five steps.
    float TimeToPosition(float time) override { return time / 2.0f * 10.0f; }
    // The rotation is left as the caller had it; just the position is written.
    void Evaluate(float position, Vec3* out, Quat* /*rotation*/) override { *out = Vec3{position, 0, 0}; }
  };
  // The spline's GUID is what MakeOnLine puts on a lift, and the end node's GUID is the one the
  // message 82 payload names.
  GameLiftLine() {
    line.guid = 8100;
    line.startNode = 8101;
    line.endNode = 8102;
  }
  LiftSpline* FindSpline(EntityGuid guid) override { return guid == line.guid ? &line : nullptr; }
  uint32_t SplineCount() override { return 1; }
  LiftSpline* SplineAt(uint32_t i) override { return i == 0 ? &line : nullptr; }
  Line line;
};

// Counts the voice calls of the bodies.
class GameLiftAudio final : public AudioAnswers {
 public:
  // The pointer leads into the definitions vector, so that vector must not change while a sound is
  // in use.
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    for (const auto& d : definitions)
      if (d.hash == hash) return &d;
    return nullptr;
  }
  // The handle is worked out after the push, so the first sound gets voice 41 and the second 42. A
  // test can tell from the number which Play a voice came from.
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3&, float, uint32_t) override {
    played.push_back(d->hash);
    *handle = 40 + int32_t(played.size());
  }
  // The handle is logged before it is overwritten with -1; the other way round the log would hold
  // nothing but -1.
  void StopVoice(int32_t* handle, float, uint32_t) override {
    stopped.push_back(*handle);
    *handle = -1;
  }
  void SetVoicePosition(int32_t voice, const Vec3& at) override {
    moved.push_back(voice);
    lastAt = at;
  }
  // The second member marks a looped sound: 0x51 loops and keeps its voice on the body, 0x52 does
  // not.
  std::vector<AudioSoundDefinition> definitions{{0x51u, true}, {0x52u, false}};
  std::vector<uint32_t> played;
  std::vector<int32_t> stopped, moved;
  Vec3 lastAt{0, 0, 0};
};

class GameLiftTest : public GameEntitiesTest {
 protected:
  // The host id is written after StartGame because NetGame_Get is dereferenced here. The fixed
  // step of 0.1 s is in force once the frame has ended, and the tests end no further frame
  // themselves, so an Update stands for 0.1 s of travel.
  void SetUp() override {
    GameEntitiesTest::SetUp();
    CorvaneEntityClasses_AddRows(&GameEntities_RegisterClasses);
    StartGame();
    NetGame_Get()->hostPlayerId = kGameLiftHost;
    LiftPathService_Install(&line_);
    AudioAnswers_Install(&audio_);
    Time_Init();
    Time_SetFixedStep(0.1f);
    Time_SetScale(1.0f);
    Time_EndFrame();
  }
  // The spline service and the audio answers are members of this fixture, so the global pointers
  // to them are cleared before it dies. The ownership callbacks are cleared too, or a later test
  // could still find the stranger owning every GUID. NetGame_Get may be null here, hence the
  // checks.
  void TearDown() override {
    if (NetGame_Get()) NetGame_Get()->ownerOf = nullptr;
    if (NetGame_Get()) NetGame_Get()->machineOf = nullptr;
    AudioAnswers_Install(nullptr);
    LiftPathService_Install(nullptr);
    Time_SetFixedStep(0.0f);
    GameEntitiesTest::TearDown();
    LiftRegistry_Clear();
    LiftBodyRegistry_Clear();
  }
  CorvaneLift* Make(EntityGuid guid) {
    // The created object is cast down one base at a time. A null from a refused duplicate stays
    // null through static_cast, and it is not handed to Keep.
    auto* lift = static_cast<CorvaneLift*>(static_cast<GameEntity*>(
        static_cast<PhysicalObject*>(CorvaneLift_Create(guid))));
    return lift ? Keep(lift) : nullptr;
  }
  // The lift at the start of the line.
  CorvaneLift* MakeOnLine(EntityGuid guid) {
    // The result is used without a check, so the GUID must not belong to a live lift.
    CorvaneLift* lift = Make(guid);
    lift->splineGuid = line_.line.guid;
    lift->pathTime = 0.0f;
    return lift;
  }
  // Builds the body the way a client would get it: the lift's current state is written as a record
  // and passed to the create callback as message 152 from the host. The pending GUID is set just
  // around that call and put back to none, so a later create does not pick it up. Returns null
  // when the lift's GUID already has a body.
  LiftBody* BodyFor(CorvaneLift* lift) {
    uint8_t record[80];
    PhysicalObject_WriteNetState(lift, record);
    Delivery_SetPendingGuid(lift->guid);
    auto* body = static_cast<LiftBody*>(LiftBody_Create(Msg(152, lift->guid, record, sizeof(record), kGameLiftHost)));
    Delivery_SetPendingGuid(kEntityGuidNone);
    return body ? Keep(body) : nullptr;
  }
  std::vector<uint8_t> SaveOf(CorvaneLift* lift) {
    MemReadStream* s = MemReadStream_Create(512, true);
    CorvaneLift_Save(lift, s);
    // The bytes up to the write position are copied out before the stream is deleted.
    std::vector<uint8_t> out(s->data, s->data + s->Tell());
    delete s;
    return out;
  }
  // The other machine owns every GUID: the engine's rule would take its
  // messages, the lift's takes only the host's.
  static void StrangerOwnsEverything() {
    NetGame_Get()->ownerOf = [](uint32_t) { return kGameLiftStranger; };
    NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  }
  // Where the body's last replicated state put it (its newest transform
  // sample; the interpolation at a later frame reaches it).
  static Vec3 StatePositionOf(LiftBody* body) {
    const TransformHistory* h = body->history;
    // With no sample yet the body's own position answers. Any other negative index reads sample 0
    // instead of reaching in front of the array.
    if (!h || h->newest == kTransformHistoryEmpty) return body->position;
    return h->samples[h->newest < 0 ? 0 : h->newest].position;
  }
  GameLiftLine line_;
  GameLiftAudio audio_;
};

TEST_F(GameLiftTest, TheClassTableMakesTheGamePair) {
  const EntityClassEntry* e = EntityRegistry_FindEntity(kLiftClassId);
  const RuntimeClassEntry* r = EntityRegistry_FindRuntime(kLiftClassId);
  ASSERT_TRUE(e && r);
  EXPECT_EQ(e->create, &CorvaneLift_Create);
  EXPECT_EQ(r->createOn152, &LiftBody_Create);
  EXPECT_EQ(r->createOn153, nullptr) << "the body comes from the full state";
  CorvaneLift* lift = Make(8000);
  ASSERT_NE(lift, nullptr);
  EXPECT_FALSE(lift->HasRuntimeClass());
  // Three lookups must reach one object: the game's lift registry, the game entity registry and
  // the engine's lift lookup, where the pointer is compared as a plain Entity.
  EXPECT_EQ(CorvaneLiftRegistry_Find(8000), lift);
  EXPECT_EQ(GameEntityRegistry_Find(8000), lift) << "the lift is a game entity";
  EXPECT_EQ(Lift_FindByGuid(8000), static_cast<Entity*>(lift)) << "and an engine lift";
}

TEST_F(GameLiftTest, ADuplicateGuidIsDestroyedAndAnswersNull) {
  CorvaneLift* first = Make(8001);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CorvaneLift_Create(8001), nullptr);
  EXPECT_EQ(CorvaneLiftRegistry_Find(8001), first) << "the live lift keeps its GUID";
  LiftBody* body = BodyFor(first);
  ASSERT_NE(body, nullptr);
  // Lift and body share GUID 8001 without clashing, since each is looked up in a registry of its
  // own. The duplicate rule therefore applies per registry.
  EXPECT_EQ(body->guid, 8001u);
  EXPECT_EQ(BodyFor(first), nullptr);
  EXPECT_EQ(LiftBodyRegistry_Find(8001), body);
}

TEST_F(GameLiftTest, StartGoesToTheEngineLiftAndNoFurther) {
  CorvaneLift* lift = MakeOnLine(8002);
  // Calling the game entity's handler directly goes round the lift's own. As it refuses 68, the
  // true answer from the lift's HandleMessage below must come from the engine lift.
  EXPECT_FALSE(GameEntity_HandleMessage(lift, Msg(68, 8002, nullptr, 0))) << "the game entity has no 68";
  EXPECT_FALSE(lift->liftFlags & kLiftMoving);
  EXPECT_TRUE(lift->HandleMessage(Msg(68, 8002, nullptr, 0)));
  EXPECT_TRUE(lift->liftFlags & kLiftMoving) << "the engine lift started";
  // Five updates of 0.1 s make 0.5 s, which is 2.5 units along the line. One step is 0.5 units, so
  // the tolerance of 0.3 does not hide a step too many or too few.
  for (int i = 0; i < 5; ++i) lift->Update();
  EXPECT_NEAR(lift->GetWorldPosition().x, 2.5f, 0.3f) << "it travels along its spline";
  EXPECT_TRUE(lift->HandleMessage(Msg(69, 8002, nullptr, 0)));
  EXPECT_FALSE(lift->liftFlags & kLiftMoving);
  // Messages the engine lift leaves reach the game entity.
  const uint32_t value = 77;
  EXPECT_TRUE(lift->HandleMessage(Msg(kGameMsgScriptValue, 8002, &value, 4)));
  EXPECT_EQ(lift->scriptValue, 77u);
}

TEST_F(GameLiftTest, LiftMessagesComeOnlyFromTheHost) {
  CorvaneLift* lift = MakeOnLine(8003);
  NetGame_Get()->networked = true;
  StrangerOwnsEverything();
  const uint32_t options = 0x1;  // ping-pong on
  // The second word is the GUID of the line's end node.
  const uint32_t goTo[2] = {0, 8102};
  struct Row {
    uint16_t type;
    const void* payload;
    uint32_t length;
  } rows[] = {{68, nullptr, 0}, {70, nullptr, 0}, {71, &options, 4}, {82, goTo, 8}};
  for (const Row& row : rows) {
    // A refused message still answers true: it counts as handled and goes no further, so the flags
    // are what show the refusal.
    EXPECT_TRUE(lift->HandleMessage(Msg(row.type, 8003, row.payload, row.length, kGameLiftStranger))) << row.type;
    EXPECT_EQ(lift->liftFlags, 0u) << "refused: " << row.type;
  }
  // The same payload as in the refused row, now sent by the host, so the sender alone makes the
  // difference.
  EXPECT_TRUE(lift->HandleMessage(Msg(71, 8003, &options, 4, kGameLiftHost)));
  EXPECT_EQ(lift->liftFlags, kLiftPingPong);
  EXPECT_TRUE(lift->HandleMessage(Msg(68, 8003, nullptr, 0, kGameLiftHost)));
  EXPECT_TRUE(lift->liftFlags & kLiftMoving);
}

TEST_F(GameLiftTest, TheBodyFollowsTheLiftsFullState) {
  CorvaneLift* lift = MakeOnLine(8004);
  // The body is made while the lift still stands at x = 0; what it shows later must have come
  // through a state message.
  LiftBody* body = BodyFor(lift);
  ASSERT_NE(body, nullptr);
  lift->HandleMessage(Msg(68, 8004, nullptr, 0));
  // Ten updates make 1 s, about 5 units. The check against 4.0 below rules out that lift and body
  // agree merely because neither moved.
  for (int i = 0; i < 10; ++i) lift->Update();
  uint8_t record[80];
  PhysicalObject_WriteNetState(lift, record);
  NetMessage* state = Msg(152, 8004, record, sizeof(record), kGameLiftHost);
  state->time = 2.0f;
  EXPECT_TRUE(body->HandleMessage(state));
  EXPECT_NEAR(StatePositionOf(body).x, lift->GetWorldPosition().x, 1e-4f);
  EXPECT_GT(StatePositionOf(body).x, 4.0f);
  // A state from another machine changes nothing.
  const Vec3 before = StatePositionOf(body);
  // Another 0.5 s carries the lift about 2.5 units on, so the new record differs from the last
  // one. An unchanged body then means the state was refused, not that it was the same.
  for (int i = 0; i < 5; ++i) lift->Update();
  PhysicalObject_WriteNetState(lift, record);
  NetGame_Get()->networked = true;
  StrangerOwnsEverything();
  EXPECT_TRUE(body->HandleMessage(Msg(152, 8004, record, sizeof(record), kGameLiftStranger)));
  EXPECT_EQ(StatePositionOf(body).x, before.x);
}

TEST_F(GameLiftTest, TheBodysVoiceFollowsAndAWordIsNeeded) {
  CorvaneLift* lift = Make(8005);
  LiftBody* body = BodyFor(lift);
  ASSERT_NE(body, nullptr);
  LiftBody_Step(body);
  EXPECT_TRUE(audio_.moved.empty()) << "a body without a voice does nothing";
  const uint8_t shortWord[2] = {0x51, 0};
  // Sent before the game is networked, so the length is what stops this sound and not the sender.
  EXPECT_TRUE(body->HandleMessage(Msg(191, 8005, shortWord, 2)));
  EXPECT_TRUE(audio_.played.empty()) << "191 needs four bytes";
  const uint32_t looped = 0x51u, once = 0x52u;
  NetGame_Get()->networked = true;
  StrangerOwnsEverything();
  EXPECT_TRUE(body->HandleMessage(Msg(191, 8005, &looped, 4, kGameLiftStranger)));
  EXPECT_TRUE(audio_.played.empty()) << "only the host plays the lift's sounds";
  EXPECT_TRUE(body->HandleMessage(Msg(191, 8005, &looped, 4, kGameLiftHost)));
  ASSERT_EQ(audio_.played.size(), 1u);
  EXPECT_EQ(body->voice, 41) << "a looped sound keeps its voice";
  // Update runs the voice step as well, so the voice gets a new position without a direct
  // LiftBody_Step.
  body->Update();
  EXPECT_EQ(audio_.moved, (std::vector<int32_t>{41}));
  EXPECT_TRUE(body->HandleMessage(Msg(191, 8005, &once, 4, kGameLiftHost)));
  EXPECT_EQ(audio_.stopped, (std::vector<int32_t>{41})) << "the playing voice stops first";
  // The second sound does not loop, so the body holds no voice once the looped one has been
  // stopped.
  EXPECT_EQ(body->voice, -1);
}

TEST_F(GameLiftTest, TheRecordRoundTripsWithAnyLeadingWord) {
  GameLiftWriterRecord stored;
  stored.leading = 0xDEADBEEFu;
  stored.lift.flags = kLiftPingPong;
  stored.lift.pathTime = 0.25f;
  stored.lift.spline = 8100;
  stored.lift.startSound = 0x51;
  stored.lift.stopSound = 0x52;
  stored.entity.physical.position[0] = 3.0f;
  stored.entity.scriptValue = 9;
  const std::vector<uint8_t> record = GameLiftWriter_Record(stored);
  CorvaneLift* lift = Make(8006);
  RecordStream in(record);
  ASSERT_TRUE(CorvaneLift_Load(lift, &in));
  EXPECT_EQ(lift->liftFlags, kLiftPingPong);
  EXPECT_EQ(lift->pathTime, 0.25f);
  EXPECT_EQ(lift->splineGuid, 8100u);
  EXPECT_EQ(lift->stopSound, 0x52u);
  EXPECT_EQ(lift->scriptValue, 9u);
  const std::vector<uint8_t> saved = SaveOf(lift);
  ASSERT_GE(saved.size(), 4u);
  // Starts at 1 so that the check for 0 can pass only on bytes that were really copied.
  uint32_t word = 1;
  std::memcpy(&word, saved.data(), 4);
  EXPECT_EQ(word, 0u) << "saved with a leading 0";
  // A GUID of its own is needed, because 8006 is still live and a second create for it would
  // answer null.
  CorvaneLift* copy = Make(8007);
  RecordStream again(saved);
  ASSERT_TRUE(CorvaneLift_Load(copy, &again));
  // Comparing whole records also covers fields without a check of their own above. The bytes match
  // although the two lifts have different GUIDs.
  EXPECT_EQ(SaveOf(copy), saved);
  // A lift block of an unknown version is refused.
  GameLiftWriterRecord unknown;
  unknown.lift.version = 9;
  const std::vector<uint8_t> badRecord = GameLiftWriter_Record(unknown);
  RecordStream badIn(badRecord);
  EXPECT_FALSE(CorvaneLift_Load(copy, &badIn));
}
}  // namespace
