// The wheeled vehicles: the engine voices and their pitch, the rig's
// wheel, steering, gun and suspension steps, the wreck, the door requests,
// and the passenger car and truck entities and bodies with their records.
#include <cmath>
#include <cstring>
#include <map>

#include "entity/objects/child_object_table.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/game_vehicle_service.h"
#include "game/vehicles/game_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "game/vehicles/tests/vehicle_bases_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

namespace {

const AudioSoundDefinition kSoundA{0x51000001u, true}, kSoundB{0x51000002u, true}, kSoundC{0x51000003u, true};
// The off sound has an id of its own, so its entry in the recorder's play counts cannot be mixed
// up with an engine voice.
constexpr uint32_t kOffSoundId = 0x51000009u;
const AudioSoundDefinition kOffSound{kOffSoundId, false};

// Voices that play until stopped; pitch and position per voice.
class VoiceRecorder : public AudioAnswers {
 public:
  bool Present() override { return true; }
  // Looks a sound up by hash among the four definitions above; an id outside them gives null, so a
  // blueprint naming another sound gets no definition here.
  const AudioSoundDefinition* FindDefinition(uint32_t id) override {
    for (const AudioSoundDefinition* d : {&kSoundA, &kSoundB, &kSoundC, &kOffSound})
      if (d->hash == id) return d;
    return nullptr;
  }
  // Each start takes a new handle that is never used again, so an entry in the maps belongs to one
  // voice even after that voice has stopped. The starts are also counted per sound hash and never
  // counted down, which lets a test prove that a sound played exactly once.
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3& p, float, uint32_t) override {
    *handle = next++;
    playing[*handle] = d->hash;
    positions[*handle] = p;
    ++plays[d->hash];
  }
  // Only the playing entry goes; the last position and pitch stay readable. The caller's handle
  // becomes -1, the value the tests take for no voice.
  void StopVoice(int32_t* handle, float, uint32_t) override {
    playing.erase(*handle);
    *handle = -1;
  }
  // Unlike a stop, this leaves the voice in the playing map and only makes the caller forget it,
  // so a check for an empty map still sees a detached voice.
  void DetachVoice(int32_t* handle) override { *handle = -1; }
  bool VoicePlaying(int32_t v) override { return playing.count(v) != 0; }
  void SetVoicePosition(int32_t v, const Vec3& p) override { positions[v] = p; }
  // Answers the same base pitch for each voice, not the pitch set on it, so a test controls what
  // the sound set reads when its running voice starts.
  float VoicePitch(int32_t) override { return basePitch; }
  void SetVoicePitch(int32_t v, float p) override { pitches[v] = p; }
  std::map<int32_t, uint32_t> playing;
  std::map<int32_t, Vec3> positions;
  std::map<int32_t, float> pitches;
  std::map<uint32_t, int> plays;
  int32_t next = 1;
  float basePitch = 1.0f;
};

// The list fills the slots in order: idle, running, front, rear. A null keeps its place, so
// {nullptr, &kSoundB, nullptr, nullptr} is a set with only a running sound. The list must not be
// longer than the set's definitions.
VehicleSoundSet SetOf(std::initializer_list<const AudioSoundDefinition*> defs) {
  VehicleSoundSet s;
  VehicleSoundSet_Init(&s, kWheeledSoundKeys, 4);
  uint32_t i = 0;
  for (const AudioSoundDefinition* d : defs) s.definitions[i++] = d;
  return s;
}

// A moving frame with a given pitch target. All else keeps its default, including the limit on
// rising pitch, which the tracked case has to switch off itself.
VehicleEngineFrame Moving(float target) {
  VehicleEngineFrame f;
  f.moving = true;
  f.target = target;
  return f;
}

}  // namespace

// The installed recorder is a member of the fixture, so it has to be uninstalled before the
// fixture dies, or the audio service would keep a dangling pointer.
class VehicleSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override { AudioAnswers_Install(&audio); }
  void TearDown() override { AudioAnswers_Install(nullptr); }
  VoiceRecorder audio;
};

TEST_F(VehicleSoundsTest, StartingToMoveSwapsIdleForRunningFrontAndRearInOneFrame) {
  VehicleSoundSet s = SetOf({&kSoundA, &kSoundB, &kSoundC, &kSoundC});
  VehicleEngineSound_Update(&s, VehicleEngineFrame{}, 7);
  ASSERT_TRUE(VehicleSound_IsLive(&s, kVehicleSoundIdle));
  // Both axle distances are passed as positive numbers; with no rotation the front voice lands at
  // z 2.2 and the rear one at z -2.4.
  const VehicleEngineFrame f = VehicleEngineFrame_Wheeled(&s, true, Vec3{0, 0, 0}, Matrix3_Identity(), 3.0f, 2.2f, 2.4f);
  VehicleEngineSound_Update(&s, f, 7);
  EXPECT_FALSE(VehicleSound_IsLive(&s, kVehicleSoundIdle));
  for (uint32_t slot : {kVehicleSoundRunning, kVehicleSoundFront, kVehicleSoundRear})
    EXPECT_TRUE(VehicleSound_IsLive(&s, slot)) << slot;
  EXPECT_FLOAT_EQ(audio.positions[s.voices[kVehicleSoundFront]].z, 2.2f);
  EXPECT_FLOAT_EQ(audio.positions[s.voices[kVehicleSoundRear]].z, -2.4f);
  // Standing again: the idle voice comes back, the three others stop.
  VehicleEngineSound_Update(&s, VehicleEngineFrame{}, 7);
  EXPECT_TRUE(VehicleSound_IsLive(&s, kVehicleSoundIdle));
  // Voices are counted by handle, not by sound: front and rear share one definition, yet each
  // would add an entry here if it were still playing.
  EXPECT_EQ(audio.playing.size(), 1u);
}

TEST_F(VehicleSoundsTest, WheeledPitchRisesByAThousandthAFrameAndFallsAtOnceInsideItsRange) {
  VehicleSoundSet s = SetOf({nullptr, &kSoundB, nullptr, nullptr});
  VehicleEngineSound_Update(&s, Moving(1.0f), 7);  // starts the running voice
  const int32_t v = s.voices[kVehicleSoundRunning];
  VehicleEngineSound_Update(&s, Moving(1.0f), 7);
  EXPECT_FLOAT_EQ(audio.pitches[v], 1.0f);
  // Ten frames at 0.001 each lift the pitch from 1.0 to 1.01, however far off the target of 5.0
  // is. The drop to 0.2 that follows takes a single frame.
  for (int i = 0; i < 10; ++i) VehicleEngineSound_Update(&s, Moving(5.0f), 7);
  EXPECT_NEAR(audio.pitches[v], 1.01f, 1e-5f);
  VehicleEngineSound_Update(&s, Moving(0.2f), 7);
  EXPECT_FLOAT_EQ(audio.pitches[v], 0.2f);
  // The lower bound now lies above the current pitch of 0.2. The target of 0.1 comes out as 0.5 in
  // one frame, so the range is applied after the rise limit and wins over it.
  s.minPitch = 0.5f;
  VehicleEngineSound_Update(&s, Moving(0.1f), 7);
  EXPECT_FLOAT_EQ(audio.pitches[v], 0.5f);
  // The tracked form follows its target at once, clamped.
  s.maxPitch = 3.0f;
  VehicleEngineFrame f = Moving(5.0f);
  f.riseLimited = false;
  VehicleEngineSound_Update(&s, f, 7);
  EXPECT_FLOAT_EQ(audio.pitches[v], 3.0f);
}

TEST_F(VehicleSoundsTest, BasePitchIsReadWhenTheRunningVoiceStartsAndScalesTheTarget) {
  // Must be set before the first update, because the base pitch is read when the running voice
  // starts.
  audio.basePitch = 2.0f;
  VehicleSoundSet s = SetOf({nullptr, &kSoundB, nullptr, &kSoundC});
  VehicleEngineSound_Update(&s, Moving(1.0f), 7);
  EXPECT_FLOAT_EQ(s.basePitch, 2.0f);
  const VehicleEngineFrame f = VehicleEngineFrame_Wheeled(&s, true, Vec3{0, 0, 0}, Matrix3_Identity(), 4.0f, 3.0f, 4.3f);
  // Speed 4.0 alone would ask for 0.4; the base pitch of 2.0 doubles it to 0.8.
  EXPECT_FLOAT_EQ(f.target, 0.8f);
  // The rear voice plays without an idle sound.
  EXPECT_TRUE(VehicleSound_IsLive(&s, kVehicleSoundRear));
}

TEST_F(VehicleSoundsTest, ReleaseStopsEveryVoiceAndClearsTheHandles) {
  VehicleSoundSet s = SetOf({&kSoundA, &kSoundB, &kSoundC, &kSoundC});
  VehicleEngineSound_Update(&s, Moving(1.0f), 7);
  VehicleSoundSet_Release(&s);
  EXPECT_TRUE(audio.playing.empty());
  for (int32_t v : s.voices) EXPECT_EQ(v, -1);
}

// ---- the rig's steps ------------------------------------------------------------------

TEST(VehicleRigSteps, WheelPeriodSteeringAndGunSteps) {
  // At 7.0 the roll anim of length 1 plays at its own length; at 3.5 it
  // takes twice as long; standing gives none.
  EXPECT_FLOAT_EQ(Rig_WheelPlaybackLength(1.0f, 3.5f, 7.0f), 1.0f);
  EXPECT_FLOAT_EQ(Rig_WheelPlaybackLength(1.0f, 3.5f, 3.5f), 2.0f);
  // Written as "not above zero" because the exact answer for a negative speed does not matter:
  // zero, a negative length and NaN all count as no playback.
  EXPECT_FALSE(Rig_WheelPlaybackLength(1.0f, 3.5f, -3.5f) > 0.0f);
  // Each row is one step of the steering anim's time, where 0.5 is straight ahead. Standing, 0.7
  // goes back by 0.025 and the error of 0.3 is ignored. Moving, the step is the smaller of dt and
  // the error's size, against the error's sign: 0.5 - 0.016 = 0.484, but 0.5 + 0.005 = 0.505.
  struct Case {
    float time, speed, error, dt, expected;
  } cases[] = {
      {0.7f, 0.0005f, 0.3f, 0.016f, 0.675f},  // standing: back toward 0.5
      {0.51f, 0.0f, 0.0f, 0.016f, 0.5f},      // no overshoot
      {0.5f, 5.0f, 0.3f, 0.016f, 0.484f},     // positive error: down by dt
      {0.5f, 5.0f, -0.005f, 0.016f, 0.505f},  // small error: by the error
      {0.01f, 5.0f, 1.0f, 0.5f, 0.0f},        // clamped
  };
  for (const Case& c : cases) EXPECT_NEAR(Rig_SteeringTime(c.time, c.speed, c.error, c.dt), c.expected, 1e-6f);
  float t = 0.8f;
  int steps = 0;
  // From 0.8 to 0.5 in steps of 0.01 makes 30. The tolerance absorbs float rounding, and the bound
  // of 100 ends the loop if the target is never reached.
  while (std::fabs(t - 0.5f) > 1e-5f && steps < 100) {
    t = Rig_StepToward(t, 0.5f, 0.01f);
    ++steps;
  }
  EXPECT_EQ(steps, 30);
}

TEST(VehicleRigSteps, ElevationTargetSkipsAZeroAimAndAMissingHalfRange) {
  // A start value that no accepted call here produces, so finding it again after the two refusals
  // shows that they did not write to the output.
  float target = 0.42f;
  EXPECT_FALSE(Rig_ElevationTarget(Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f, 0.5f, &target));
  EXPECT_FALSE(Rig_ElevationTarget(Vec3{0, 0, 1}, Vec3{0, 1, 0}, 0.0f, 0.0f, &target));
  EXPECT_FLOAT_EQ(target, 0.42f);
  ASSERT_TRUE(Rig_ElevationTarget(Vec3{0, 0, 1}, Vec3{0, 1, 0}, 0.0f, 0.5f, &target));
  // An aim at right angles to the axis is level, which is the middle of the anim.
  EXPECT_FLOAT_EQ(target, 0.5f);
  // A slightly over-long aim along the axis stays finite.
  ASSERT_TRUE(Rig_ElevationTarget(Vec3{0, 1.0000001f, 0}, Vec3{0, 1, 0}, 0.0f, 3.14159265f, &target));
  // Straight along the axis is a quarter turn, half of the half range of pi, so the time goes half
  // the way from 0.5 to 0. An arc cosine of a value just above 1 would be NaN, and that fails this
  // check.
  EXPECT_NEAR(target, 0.25f, 1e-5f);
}

TEST(VehicleRigSteps, EasedValueFollowsItsTargetOrBlends) {
  RigEasedValue e;
  e.SetTarget(0.7f);
  e.Advance(0.016f);
  EXPECT_FLOAT_EQ(e.Current(), 0.7f);
  e.easing = 3;
  // The blend runs from the current 0.7 to 1.7 over 2.0. After 1.0 it is half done, at 1.2; a
  // further 1.5 passes the end, so the value stops on 1.7 and the blend time is cleared.
  e.StartBlend(1.7f, 2.0f);
  e.Advance(1.0f);
  EXPECT_FLOAT_EQ(e.Current(), 1.2f);
  e.Advance(1.5f);
  EXPECT_FLOAT_EQ(e.Current(), 1.7f);
  EXPECT_EQ(e.blendTime, 0.0f);
}

namespace {
// Global because the suspension's cast is a plain function pointer and cannot carry a test's
// state. It has to be cleared before each step whose casts are counted.
std::vector<Vec3> g_casts;
float RecordCast(WheelSuspension*, const Vec3& p) {
  g_casts.push_back(p);
  return 0.2f;
}
}  // namespace

TEST(VehicleRigSteps, SuspensionCastsAlternateWheelsAndIgnoresJumps) {
  WheelSuspension s(nullptr, nullptr);
  s.cast = &RecordCast;
  s.rest = 0.1f;
  for (int32_t b : {3, 5, 7, 9}) ASSERT_TRUE(WheelSuspension_AddBone(&s, b));
  EXPECT_EQ(s.lowest, 3);
  EXPECT_EQ(s.highest, 9);
  // Each wheel stands at an x equal to its index, so the x of a recorded cast tells which wheel
  // made it.
  Vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  const Vec3* positions[4] = {&p[0], &p[1], &p[2], &p[3]};
  g_casts.clear();
  // The last argument picks the half that casts: 0 takes wheels 0 and 2, 1 takes wheels 1 and 3.
  WheelSuspension_Step(&s, positions, Vec3{0, 1, 0}, 0.016f, 0);
  ASSERT_EQ(g_casts.size(), 2u);
  EXPECT_EQ(g_casts[0].x, 0.0f);
  EXPECT_EQ(g_casts[1].x, 2.0f);
  // The cast's fixed answer of 0.2 plus the rest of 0.1.
  EXPECT_FLOAT_EQ(s.bones[0].rawOffset, 0.3f);
  g_casts.clear();
  WheelSuspension_Step(&s, positions, Vec3{0, 1, 0}, 0.016f, 1);
  ASSERT_EQ(g_casts.size(), 2u);
  EXPECT_EQ(g_casts[0].x, 1.0f);
  EXPECT_EQ(g_casts[1].x, 3.0f);
  // A 12-unit jump of bone 1 on a frame where it does not cast leaves its
  // offset as it was; a small move up shifts it.
  const float before = s.bones[1].rawOffset;
  p[1].y += 12.0f;
  p[0].y += 0.05f;
  WheelSuspension_Step(&s, positions, Vec3{0, 1, 0}, 0.016f, 1);
  EXPECT_FLOAT_EQ(s.bones[1].rawOffset, before);
  // Wheel 0 does not cast in this step, so its stored offset makes up for the wheel's own
  // movement: 0.3 less the 0.05 it rose.
  EXPECT_FLOAT_EQ(s.bones[0].rawOffset, 0.25f);
  EXPECT_FLOAT_EQ(WheelSuspension_CastResult(&s, 2.0f + 1.0f, 1.0f), 0.5f);  // missed: clamped up
  EXPECT_FLOAT_EQ(WheelSuspension_CastResult(&s, 0.5f, 1.0f), -0.5f);
}

// ---- the car and the truck ---------------------------------------------------------------

namespace {
// The entry, seat set, seat definition and wheel part keys each have a blueprint entry, written by
// LoadCarBlueprints. The seat action, weak-spot part and shot key are only values held by
// attributes, so the tests compare them but cannot look them up as entries.
constexpr uint32_t kCarEntry = 0x7E100001u, kSeatSet = 0x7E100010u, kSeatDef = 0x7E100020u;
constexpr uint32_t kWheelPart = 0x7E100030u, kSeatAction = 0x7E100040u;
constexpr uint32_t kWeakTruckEntry = 0x7E100002u, kWeakSpotPart = 0x7E100050u, kWeakSpotShotKey = 0x7E100051u;
}  // namespace

class WheeledVehiclesTest : public VehicleBasesTest {
 protected:
  void SetUp() override {
    VehicleBasesTest::SetUp();
    AudioAnswers_Install(&audio);
    LoadCarBlueprints();
  }
  void TearDown() override {
    AudioAnswers_Install(nullptr);
    VehicleBasesTest::TearDown();
  }
  void LoadCarBlueprints() {
    // Dropping what was loaded before leaves only the entries written below for lookups to find.
    Blueprints_ReleaseAll();
    auto add = [](BlueprintWriterBlueprint& bp, uint32_t key, std::vector<AttribWriterEntry> entries) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = std::move(entries);
    };
    BlueprintWriterBlueprint entities;
    entities.key = kTestVehicleCategory;
    // The values are picked to be recognised later: 0xD00D0001 to 0xD00D0003 come back as keys in
    // door messages, and 0xAB000001 to 0xAB000003 as wreck variants.
    std::vector<AttribWriterEntry> car = {Hash(kVehicleAttrDefinition, kSeatSet), Hash(0xD51E173Cu, 0xD00D0001u),
                                          Hash(0x3E15B30Eu, 0xD00D0002u), Hash(0x4EBCA17Au, 0xD00D0003u),
                                          Hash(kWheeledSoundKeys[0], kSoundA.hash), Hash(kWheeledSoundKeys[1], kSoundB.hash),
                                          Hash(kVehicleAttrEngineOffSound, kOffSoundId),
                                          Hash(kWheelPartFrontA, kWheelPart), Hash(0x8B12535Eu, 0xAB000001u),
                                          Hash(0x15FB245Au, 0xAB000002u), Hash(0xA9BFC829u, 0xAB000003u),
                                          // Switch B on, C missing: only the first optional pair counts.
                                          AttribWriterEntry::Make(0x54C07E4Bu, AttribWriterValue::Bool(true)),
                                          Hash(0x2289E7A4u, kWheelPart), Hash(0x2F096E1Fu, kWheelPart)};
    add(entities, kCarEntry, car);
    // A truck with its weak spot switched on.
    std::vector<AttribWriterEntry> weak = car;
    // These three are all that sets this entry apart from the car's; with the plain car entry a
    // truck answers that it has no weak spot.
    weak.push_back(AttribWriterEntry::Make(0x267EBFD6u, AttribWriterValue::Bool(true)));
    weak.push_back(Hash(0xB9FB1D3Fu, kWeakSpotPart));
    weak.push_back(Hash(0xE7F12CEBu, kWeakSpotShotKey));
    add(entities, kWeakTruckEntry, weak);
    BlueprintWriterBlueprint vehicles;
    vehicles.key = kVehicleBlueprintClass;
    std::vector<AttribWriterEntry> seats;
    // Seat attributes have consecutive keys, and all eight name the same seat definition, so each
    // seat has the same bone and action.
    for (uint32_t i = 0; i < 8; ++i) seats.push_back(Hash(kVehicleDefSeatKey + i, kSeatDef));
    add(vehicles, kSeatSet, seats);
    add(vehicles, kSeatDef, {Hash(kSeatAttrBone, kTestSeatBone), Hash(kSeatAttrAction, kSeatAction)});
    add(vehicles, kWheelPart, {Hash(0xA62FA13Fu, 0), Hash(kChildAttrMask, 1)});
    ChunkBuilder chunk;
    BlueprintWriter_WriteChunk(chunk, 3, false, {entities, vehicles});
    // This runs inside SetUp, so a fatal failure here also keeps gtest from running the test body.
    ASSERT_TRUE(LoadBuilt(chunk, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  // Entity and Body make the two halves of a vehicle, and a test pairs them by giving both the
  // same id. Both use the car's entry, even for trucks; a test that needs another entry must
  // replace it before the blueprint is read.
  template <class V>
  V* Entity(EntityGuid id) {
    V* v = Keep(new V(id));
    v->blueprintKey = kTestVehicleCategory;
    v->blueprintEntry = kCarEntry;
    return v;
  }
  template <class B>
  B* Body(EntityGuid id) {
    B* b = Keep(new B(id));
    b->blueprintKey = kTestVehicleCategory;
    b->blueprintEntry = kCarEntry;
    return b;
  }
  std::vector<uint8_t> Saved(void (*save)(ChunkWriter*, void*), void* what) {
    MemReadStream* w = MemReadStream_Create(512, true);
    save(w, what);
    // Copies only the bytes written so far, and does so before the stream that holds them is
    // deleted.
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    return bytes;
  }
  VoiceRecorder audio;
};

TEST_F(WheeledVehiclesTest, CarSeatsOnceEntity12ExistsAndForgetsLeavers) {
  PassengerCar* car = Entity<PassengerCar>(7600);
  Body<PassengerCarBody>(7600);
  car->occupantIds[0] = 12;
  // The character alone is not enough to seat anyone: the car waits until a runtime object with
  // the same id exists too, and tries again on each update.
  Character* c = Keep(new Character(12));
  car->Update();
  EXPECT_FALSE(car->seated) << "no runtime object of id 12 yet";
  Keep(new GameEntityBody(kPhysicalObjectClassId, 12));
  car->Update();
  EXPECT_TRUE(car->seated);
  EXPECT_EQ(c->seatFlags, 0x200u);
  car->Update();
  EXPECT_EQ(c->seatFlags, 0x200u) << "seated once";
  // 999 marks an empty seat. The leaver is listed twice to show that each of its places is
  // cleared, while 5 stays.
  const EntityGuid list[4] = {12, 12, 5, 999};
  std::memcpy(car->occupantIds, list, sizeof(list));
  car->OnOccupantLeaves(12);
  EXPECT_EQ(std::vector<EntityGuid>(car->occupantIds, car->occupantIds + 4), (std::vector<EntityGuid>{999, 999, 5, 999}));
}

TEST_F(WheeledVehiclesTest, CarDoorMessageCarriesTheBlueprintKeyAndItsFlags) {
  PassengerCar* car = Entity<PassengerCar>(7601);
  // On side 1 the flag chooses between the two front keys, and the rear door has a third. Side 0
  // gives key 0 here, yet the message is still sent with its side and rear bytes.
  struct Case {
    bool flag;
    uint32_t side, rear, key;
  } cases[] = {{true, 1, 0, 0xD00D0001u}, {false, 1, 0, 0xD00D0002u}, {true, 1, 1, 0xD00D0003u}, {false, 0, 0, 0u}};
  for (const Case& c : cases) {
    recorder.routed.clear();
    car->DismountDoor(c.flag, c.side, c.rear);
    const auto sent = recorder.Of(kVehicleDoorMessage);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].payload.size(), 8u);
    EXPECT_EQ(sent[0].Word(0), c.key);
    EXPECT_EQ(sent[0].payload[4], c.side);
    EXPECT_EQ(sent[0].payload[5], c.rear);
    EXPECT_EQ(sent[0].target, 7601u);
  }
  EXPECT_EQ(PassengerCarRig_DoorPart(1, 1), 0xDD873937u);
  EXPECT_EQ(PassengerCarRig_DoorPart(1, 0), 0x6E5E9143u);
  EXPECT_EQ(PassengerCarRig_DoorPart(0, 1), 0xD3B64EECu);
  EXPECT_EQ(PassengerCarRig_DoorPart(0, 0), 0x5DC9F860u);
}

TEST_F(WheeledVehiclesTest, CarRecordCarriesSteeringToTheBodyAndShortOnesAreDropped) {
  PassengerCar* car = Entity<PassengerCar>(7602);
  PassengerCarBody* body = Body<PassengerCarBody>(7602);
  car->SetSteerAngle(0.3f);
  car->SetSteerDirection(Vec3{0, 0, 1});
  uint8_t record[kPassengerCarRecordBytes];
  PassengerCar_WriteRecord(car, record);
  EXPECT_TRUE(body->HandleMessage(Msg(152, 7602, record, sizeof(record))));
  EXPECT_FLOAT_EQ(body->GetSteerAngle(), 0.3f);
  EXPECT_FLOAT_EQ(body->steerDirection.z, 1.0f);
  float other = 0.9f;
  // Alters the record after it was applied once, so that a refused message which got through would
  // show as a changed angle.
  std::memcpy(record + 76, &other, 4);
  body->HandleMessage(Msg(152, 7602, record, 100));
  EXPECT_FLOAT_EQ(body->GetSteerAngle(), 0.3f) << "a record of 100 bytes changes nothing";
  body->HandleMessage(Msg(152, 7602, record, sizeof(record), 77));
  EXPECT_FLOAT_EQ(body->GetSteerAngle(), 0.3f) << "not from the host";
}

TEST_F(WheeledVehiclesTest, BodyRegistersItsPartsAndSwitchedGroupsOnActivation) {
  TruckBody* truck = Body<TruckBody>(7603);
  truck->OnActivated();
  ASSERT_TRUE(truck->attachment);
  EXPECT_EQ(truck->switchB, 1);
  EXPECT_EQ(truck->switchC, 0);
  // The wheel key and the switched-on 0x2289e7a4 name the part; 0x2f096e1f
  // sits in the group that is off.
  EXPECT_EQ(truck->partValues[7], kWheelPart);
  EXPECT_EQ(truck->partValues[10], kWheelPart);
  EXPECT_EQ(truck->partValues[12], 0u);
  ASSERT_TRUE(truck->childTable);
  // The child table is searched by attribute key, not by the part the attribute names, so one part
  // can be registered under two attributes.
  EXPECT_TRUE(ChildObjectTable_Find(truck->childTable, kWheelPartFrontA));
  EXPECT_TRUE(ChildObjectTable_Find(truck->childTable, 0x2289E7A4u));
  EXPECT_FALSE(ChildObjectTable_Find(truck->childTable, 0x2F096E1Fu));
  EXPECT_TRUE(truck->sounds.definitions[kVehicleSoundRunning]);
  EXPECT_FLOAT_EQ(truck->sounds.maxPitch, 10.0f);
}

TEST_F(WheeledVehiclesTest, DestroyedBodyShowsTheWreckBeforeTheRigBuilds) {
  PassengerCarBody* body = Body<PassengerCarBody>(7604);
  // Has to be set before activation, since activation creates the rig and decides there whether it
  // is a wreck.
  body->destroyed = 1;
  body->OnActivated();
  auto* rig = static_cast<WheeledRig*>(body->attachment);
  ASSERT_TRUE(rig);
  EXPECT_TRUE(rig->wrecked);
  EXPECT_EQ(body->partValues[0], 0u) << "no parts on a wreck";
  rig->Build();
  EXPECT_FALSE(rig->steeringAnim);
  // No engine voice starts on a wreck, nor after the destruction message.
  body->Update();
  EXPECT_TRUE(audio.playing.empty());
  PassengerCarBody* live = Body<PassengerCarBody>(7606);
  live->OnActivated();
  live->Update();
  // The idle voice must be running first; otherwise the empty recorder at the end would not prove
  // that the destruction stopped it.
  ASSERT_NE(live->sounds.voices[kVehicleSoundIdle], -1);
  const uint8_t destroyed[12] = {};
  live->HandleMessage(Msg(kGameMsgWeakPointDestroyed, 7606, destroyed, sizeof(destroyed)));
  EXPECT_FALSE(live->attachment) << "the rig goes with the destruction";
  live->Update();
  EXPECT_TRUE(audio.playing.empty());
}

TEST_F(WheeledVehiclesTest, SideOneFrontDoorSwitchesTheEngineOffForGoodWithOneSound) {
  PassengerCarBody* body = Body<PassengerCarBody>(7605);
  body->OnActivated();
  body->Update();
  ASSERT_NE(body->sounds.voices[kVehicleSoundIdle], -1);
  // Same layout as the message the entity sends: key in bytes 0 to 3, side in byte 4, rear in byte
  // 5. Six bytes would hold all of that, but the body accepts only the full eight.
  uint8_t door[8] = {0, 0, 0, 0, 1, 0};
  body->HandleMessage(Msg(kVehicleDoorMessage, 7605, door, 6));
  EXPECT_FALSE(body->engineOff) << "a door request of 6 bytes is dropped";
  body->HandleMessage(Msg(kVehicleDoorMessage, 7605, door, 8, 77));
  EXPECT_FALSE(body->engineOff) << "not from the host";
  body->HandleMessage(Msg(kVehicleDoorMessage, 7605, door, 8));
  EXPECT_TRUE(body->engineOff);
  // Several updates, to show that the off sound plays on the change and not once a frame.
  for (int i = 0; i < 3; ++i) body->Update();
  EXPECT_EQ(audio.plays[kOffSoundId], 1);
  EXPECT_EQ(body->sounds.voices[kVehicleSoundIdle], -1);
  // This speed would start the running voice if the engine were on.
  body->speed = 4.0f;
  body->Update();
  EXPECT_EQ(body->sounds.voices[kVehicleSoundRunning], -1);
}

TEST_F(WheeledVehiclesTest, TruckEngineOffStaysOffAfterARecordWithTheEngineOn) {
  Truck* truck = Entity<Truck>(7606);
  TruckBody* body = Body<TruckBody>(7606);
  truck->engineOff = 1;
  uint8_t record[kTruckRecordBytes];
  Truck_WriteRecord(truck, record);
  body->HandleMessage(Msg(152, 7606, record, sizeof(record)));
  body->Update();
  truck->engineOff = 0;
  Truck_WriteRecord(truck, record);
  body->HandleMessage(Msg(152, 7606, record, sizeof(record)));
  // The body holds two flags: the replicated one follows each record, while its own engineOff
  // stays set once it is on. The second update therefore neither restarts the engine nor repeats
  // the off sound.
  EXPECT_FALSE(body->engineOffReplicated);
  body->Update();
  EXPECT_TRUE(body->engineOff);
  EXPECT_EQ(audio.plays[kOffSoundId], 1);
  // The driver's dismount switches the truck's own engine off.
  truck->DismountSeat0(true);
  EXPECT_TRUE(truck->engineOff);
  ASSERT_EQ(recorder.Of(kVehicleDoorMessage).size(), 1u);
  EXPECT_EQ(recorder.Of(kVehicleDoorMessage)[0].Word(0), 0xD00D0001u);
}

TEST_F(WheeledVehiclesTest, TruckUnloadsOnlyWhenItStandsWithATarget) {
  struct Case {
    Vec3 velocity;
    bool unloads;
  } cases[] = {{{0, 0.0005f, 0}, true}, {{0.01f, 0, 0}, false}};
  // The ids move on with each case, so the second truck and soldier do not clash with the first
  // pair, which still exist.
  EntityGuid id = 7607, soldier = 9102;
  for (const Case& c : cases) {
    Truck* truck = Entity<Truck>(id++);
    truck->seated = 1;
    truck->unloadWhenStopped = 1;
    EXPECT_TRUE(Vehicles_Service()->Vehicle_StopOnTarget(truck->guid));
    truck->occupantIds[2] = soldier;
    Keep(new Character(soldier++))->health = 100.0f;
    truck->vehicleBrain = nullptr;
    truck->Update();
    EXPECT_FALSE(truck->unloadStarted) << "no brain";
    truck->CreateBehaviour();
    ASSERT_TRUE(truck->vehicleBrain);
    // The target is the soldier in seat 2; with a brain and a target in place, only the velocity
    // differs between the two cases.
    truck->vehicleBrain->target.sourceId = truck->occupantIds[2];
    // Without its keyframed body the entity answers the velocity it keeps.
    Vehicle_ReleaseBody(truck);
    truck->SetLinearVelocity(c.velocity);
    truck->Update();
    EXPECT_EQ(bool(truck->unloadStarted), c.unloads);
    EXPECT_EQ(bool(truck->releaseDone), c.unloads);
    delete truck->vehicleBrain;
    // Cleared after the delete so that nothing later, the fixture's teardown included, meets a
    // freed brain.
    truck->vehicleBrain = nullptr;
  }
}

TEST_F(WheeledVehiclesTest, TruckSeatActionUsesTheLowestSeatBitAndWeakPointsAndWrecks) {
  Truck* truck = Entity<Truck>(7609);
  TruckBody* body = Body<TruckBody>(7609);
  // 0x24 holds bits 2 and 5, and the lower one, seat 2, supplies the action. In 0x201 the lowest
  // bit is 0, which gives none, and bit 9 is not tried in its place.
  EXPECT_EQ(TruckBody_GetSeatAction(body, 0x24), kSeatAction);
  EXPECT_EQ(TruckBody_GetSeatAction(body, 0x201), 0u);
  EXPECT_EQ(truck->GetWeakPointKey(0), 0x15183612u);
  EXPECT_EQ(truck->GetWeakPointKey(1), 0x8E44ED71u);
  EXPECT_EQ(truck->GetWreckVariant(false, 0), 0xAB000001u);
  EXPECT_EQ(truck->GetWreckVariant(true, 0), 0xAB000002u);
  EXPECT_EQ(truck->GetWreckVariant(true, 1), 0xAB000003u);
  EXPECT_FALSE(TruckBody_IsWeakSpot(body, 0)) << "the weak-spot switch is off";
}

TEST_F(WheeledVehiclesTest, TruckCabDoorsAreItsFirstTwoPartsAndOnlySideOneStopsTheEngine) {
  TruckBody* body = Body<TruckBody>(7614);
  body->OnActivated();
  auto* rig = static_cast<TruckRig*>(body->attachment);
  ASSERT_TRUE(rig);
  EXPECT_EQ(TruckRig_CabDoorKey(rig, 1), 0xD07A72F0u);
  EXPECT_EQ(TruckRig_CabDoorKey(rig, 0), 0x9D638521u);
  // Side 0 goes first on purpose: the engine stays off once stopped, so after the side 1 door this
  // case could prove nothing.
  uint8_t door[8] = {0, 0, 0, 0, 0, 0};
  body->HandleMessage(Msg(kVehicleDoorMessage, 7614, door, 8));
  EXPECT_FALSE(body->engineOff) << "the side-0 door";
  door[4] = 1;
  body->HandleMessage(Msg(kVehicleDoorMessage, 7614, door, 8));
  EXPECT_TRUE(body->engineOff) << "the driver's door";
}

TEST_F(WheeledVehiclesTest, TruckAnswersWeakSpotsAndSeatActionsThroughTheBodyAndTheService) {
  TruckBody* body = Body<TruckBody>(7610);
  // The body is never activated, so the answers below come from the blueprint entry and need no
  // rig.
  body->blueprintEntry = kWeakTruckEntry;
  GameEntityBody* asked = body;  // as the bullet code asks it
  EXPECT_TRUE(asked->IsWeakSpot(kWeakSpotPart));
  EXPECT_FALSE(asked->IsWeakSpot(kWheelPart));
  GameVehicleService service;
  EXPECT_EQ(service.VehicleBody_WeakSpotShotKey(7610, kWeakSpotPart), kWeakSpotShotKey);
  EXPECT_EQ(service.VehicleBody_WeakSpotShotKey(7610, kWheelPart), 0u);
  EXPECT_EQ(service.VehicleBody_WeakSpotShotKey(7611, kWeakSpotPart), 0u) << "no such body";
  Character* rider = Keep(new Character(7612));
  rider->seatFlags = 0x24;
  EXPECT_EQ(service.VehicleBody_SeatAnimSet(7610, 7612), kSeatAction);
  EXPECT_EQ(service.VehicleBody_SeatAnimSet(7610, 7613), 0u) << "no such character";
}

TEST_F(WheeledVehiclesTest, SavedRecordsLoadBackAndOldVersionsKeepTheirDefaults) {
  Truck* truck = Entity<Truck>(7600);
  truck->occupantIds[3] = 44;
  truck->unloadWhenStopped = 1;
  truck->engineOff = 1;
  auto bytes = Saved([](ChunkWriter* w, void* t) { Truck_Save(static_cast<Truck*>(t), w); }, truck);
  Truck* back = Entity<Truck>(7601);
  RecordStream in(bytes);
  ASSERT_TRUE(Truck_Load(back, &in));
  EXPECT_EQ(back->occupantIds[3], 44u);
  EXPECT_TRUE(back->unloadWhenStopped);
  EXPECT_TRUE(back->engineOff);
  // Version 1: the ids only.
  uint32_t one = 1;
  std::memcpy(bytes.data(), &one, 4);
  // The two bytes cut off are the truck's two flags, which come after the ids; the version sits in
  // the first four bytes. The old truck thus gets its ids and keeps both flags at their defaults.
  bytes.resize(bytes.size() - 2);
  Truck* old = Entity<Truck>(7602);
  RecordStream oldIn(bytes);
  ASSERT_TRUE(Truck_Load(old, &oldIn));
  EXPECT_EQ(old->occupantIds[3], 44u);
  EXPECT_FALSE(old->unloadWhenStopped);
  EXPECT_FALSE(old->engineOff);
  // Cut short: refused, fields kept.
  bytes.resize(bytes.size() - 3);
  Truck* cut = Entity<Truck>(7603);
  RecordStream cutIn(bytes);
  EXPECT_FALSE(Truck_Load(cut, &cutIn));
  EXPECT_EQ(cut->occupantIds[3], 999u);

  PassengerCar* car = Entity<PassengerCar>(7604);
  car->occupantIds[1] = 12;
  auto carBytes = Saved([](ChunkWriter* w, void* c) { PassengerCar_Save(static_cast<PassengerCar*>(c), w); }, car);
  std::memcpy(carBytes.data(), &one, 4);
  // Removes the four ids. A version 1 car record has none, so the 12 saved in seat 1 does not come
  // back and all seats stay empty.
  carBytes.resize(carBytes.size() - 16);
  PassengerCar* oldCar = Entity<PassengerCar>(7605);
  RecordStream carIn(carBytes);
  ASSERT_TRUE(PassengerCar_Load(oldCar, &carIn));
  for (EntityGuid id : oldCar->occupantIds) EXPECT_EQ(id, 999u);
}

TEST_F(WheeledVehiclesTest, AScriptedSeatPlacementHoldsTheVehicleOnlyForASeatWithItsBone) {
  Truck* truck = Entity<Truck>(7620);
  TruckBody* body = Body<TruckBody>(7620);
  GameVehicleService service;
  EXPECT_FALSE(service.Vehicle_PlaceSeatAt(7621, 44, Vec3{1, 0, 0}, Matrix3_Identity())) << "no such vehicle";
  EXPECT_FALSE(service.Vehicle_PlaceSeatAt(7620, 44, Vec3{1, 0, 0}, Matrix3_Identity())) << "44 has no seat";
  // The seat is found through occupants, not through the occupantIds that the save and unload
  // tests fill.
  truck->occupants[2] = 44;
  EXPECT_FALSE(service.Vehicle_PlaceSeatAt(7620, 44, Vec3{1, 0, 0}, Matrix3_Identity())) << "no model, no bone";
  EXPECT_FALSE(body->held);
  EXPECT_FALSE(service.Vehicle_PlaceSeatAt(7620, 999, Vec3{1, 0, 0}, Matrix3_Identity())) << "an empty seat is no one's";
  // Takes the hold directly, since no placement succeeds without a model, so that its release can
  // still be tested.
  body->AcquireHold(Vec3{0, 0, 0}, Matrix3_Identity(), false);
  service.Vehicle_EndScriptedPlacement(7620);
  EXPECT_FALSE(body->held);
  service.Vehicle_EndScriptedPlacement(7621);  // no such body: nothing
}

TEST(VehicleSeatPlacement, TheSeatLandsOnTheWantedTransform) {
  // The seat sits 1 m right and 2 m up in the vehicle, turned a quarter
  // about the vertical; the body is wanted at (5, 0, 5) facing +x.
  Matrix3 seatRotation = Matrix3_Identity();
  Matrix3_SetColumn(&seatRotation, 0, Vec3{0, 0, -1});
  Matrix3_SetColumn(&seatRotation, 2, Vec3{1, 0, 0});
  const Vec3 seatPosition{1, 2, 0};
  Matrix3 wanted = Matrix3_Identity();
  Matrix3_SetColumn(&wanted, 0, Vec3{0, 0, -1});
  Matrix3_SetColumn(&wanted, 2, Vec3{1, 0, 0});
  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  // The seat's own rotation equals the wanted one, so the vehicle needs none. Its position is then
  // the wanted point less the seat's offset: (5, 0, 5) - (1, 2, 0) = (4, -2, 5).
  Vehicle_TransformForSeat(seatPosition, seatRotation, Vec3{5, 0, 5}, wanted, &position, &rotation);
  EXPECT_TRUE(Matrix3_NearlyEqual(rotation, Matrix3_Identity())) << "the vehicle keeps its heading";
  EXPECT_FLOAT_EQ(position.x, 4.0f);
  EXPECT_FLOAT_EQ(position.y, -2.0f);
  EXPECT_FLOAT_EQ(position.z, 5.0f);
  // Put back together, the seat lands where it was wanted.
  Matrix3 seatWorld;
  // The output is the middle argument: seatWorld becomes rotation times seatRotation, the
  // vehicle's turn applied after the seat's.
  Matrix3_Mul(rotation, &seatWorld, seatRotation);
  const Vec3 seatAt = Vec3_Add(position, Matrix3_MulVec3(rotation, seatPosition));
  EXPECT_TRUE(Matrix3_NearlyEqual(seatWorld, wanted));
  EXPECT_FLOAT_EQ(seatAt.x, 5.0f);
  EXPECT_FLOAT_EQ(seatAt.z, 5.0f);
}
