// The shooter, flight and orbit shot kinds and the shared shot's receipt:
// side flips, linking, the impact and its sound, the orbit's weave and speed
// limits, the impact orbit's close-up window and the sender rules of 32899.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_record.h"
#include "game/cameras/bulletcam/flight_orbit_shot.h"
#include "game/cameras/bulletcam/flight_shots.h"
#include "game/cameras/bulletcam/impact_orbit_shot.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/flow/levels/delayed_messages.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

namespace flight_shots_test {

using Set = BulletCamTestSet;

class SoundCount : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t) override {
    return reinterpret_cast<const AudioSoundDefinition*>(this);
  }
  void Play(const AudioSoundDefinition*, int32_t* handle, const Vec3&, float, uint32_t) override {
    ++plays;
    if (handle) *handle = 7;
  }
  int plays = 0;
};

bool Route(NetMessage*) { return true; }
uint32_t OwnerOf(uint32_t guid) { return guid == 6000 ? 3u : 9u; }

class FlightShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    ASSERT_TRUE(NetGame_Begin(&Route));
    DelayedMessages_Reset();
    AudioAnswers_Install(&audio);
    BulletCamDirector_CreateLocal();
    d = BulletCamDirector_Local();
  }
  void TearDown() override {
    BulletCamDirector_DestroyLocal();
    AudioAnswers_Install(nullptr);
    DelayedMessages_Clear();
    NetGame_End();
  }
  static BulletPathEvent Point(uint32_t kind, float z, uint32_t guid = 0, uint32_t extra = 0) {
    return BulletCamTest_Point(kind, Vec3{0, 0, z}, guid, extra);
  }
  std::vector<BulletPathEvent> Path(float target = 300.0f) {
    return {Point(kBulletPathMuzzle, 0), Point(kBulletPathEntityEntry, target, 7200, kBulletPathTargetBit)};
  }
  static void Free(std::vector<BulletPathEvent>& p) {
    for (BulletPathEvent& e : p) BulletPathEvent_Destroy(&e);
  }
  SoundCount audio;
  BulletCamDirector* d = nullptr;
};

// The next shot starts on the other side: the startup shot flips its own
// angle so that the cut keeps the side.
TEST_F(FlightShotsTest, AShooterShotFlipsToTheSideTheNextShotStartsOn) {
  ShooterViewShot startup;
  startup.angle = 0.5f;  // ends on the positive side
  FlightSideShot travel;
  travel.sideInitial = -1.0f;  // starts on the negative side
  startup.Link(nullptr, &travel);
  EXPECT_FLOAT_EQ(startup.angle, -0.5f);
  startup.Link(nullptr, &travel);
  EXPECT_FLOAT_EQ(startup.angle, -0.5f) << "already on the same side";
}

TEST_F(FlightShotsTest, ANegativePathEndLastsTheImpactTimeWithoutAHitAndTheTravelSoundPlaysOnce) {
  std::vector<BulletPathEvent> p = Path(40.0f);
  BulletCamDirector_SetPath(d, p.data(), uint32_t(p.size()));
  Free(p);
  ASSERT_TRUE(BulletCamDirector_BuildSegment(d));
  FlightSideShot s;
  s.duration = 5.0f;
  s.impactTime = 2.0f;
  s.pathEnd = 1.0f;
  FlightSideShot next;
  next.pathStart = -3.0f;  // trims this shot's end below 0
  s.Link(nullptr, &next);
  EXPECT_FLOAT_EQ(s.pathEnd, -3.0f);
  EXPECT_FLOAT_EQ(s.duration, 2.0f) << "lasts exactly its impact time";
  s.flightSound = 0x1234;
  s.flightSoundTime = 0.5f;
  s.Start();
  float step = 0.4f;
  EXPECT_TRUE(s.Update(&step));
  EXPECT_EQ(audio.plays, 0);
  step = 0.4f;
  EXPECT_TRUE(s.Update(&step));
  EXPECT_EQ(audio.plays, 1) << "the step that crosses the start time";
  step = 5.0f;
  EXPECT_FALSE(s.Update(&step));
  EXPECT_EQ(audio.plays, 1) << "once";
  EXPECT_FALSE(s.impactDone) << "no hit with a negative pathEnd";
  EXPECT_EQ(d->segmentCounter, 0u);
  // With a path end at or beyond 0 the hit is applied at the impact time.
  FlightSideShot hit;
  hit.duration = 5.0f;
  hit.impactTime = 1.0f;
  hit.Link(nullptr, nullptr);
  hit.Start();
  step = 1.5f;
  EXPECT_TRUE(hit.Update(&step));
  EXPECT_TRUE(hit.impactDone);
  EXPECT_TRUE(hit.isLastOpen);
}

TEST_F(FlightShotsTest, ASideShotStartsBetweenNearAndFarFieldsOfView) {
  std::vector<BulletPathEvent> p = Path(10.0f);
  BulletCamDirector_SetPath(d, p.data(), uint32_t(p.size()));
  Free(p);
  ASSERT_TRUE(BulletCamDirector_BuildSegment(d));
  struct Row {
    float nearDistance, farDistance, expected;
  };
  // No shooter or target bones: the points are the segment's ends, 10 apart.
  for (const Row& r : {Row{20.0f, 5.0f, 1.0f}, Row{5.0f, 5.0f, 1.0f}, Row{20.0f, 30.0f, 0.5f},
                       Row{0.0f, 20.0f, 0.75f}}) {
    FlightSideShot s;
    s.fovInitial = 1.0f;
    s.nearFov = 0.5f;
    s.nearDistance = r.nearDistance;
    s.farDistance = r.farDistance;
    s.Start();
    EXPECT_FLOAT_EQ(s.startFov, r.expected) << r.nearDistance << " " << r.farDistance;
  }
}

TEST_F(FlightShotsTest, AShooterViewWithoutAWeaponStartsAtTheSegmentStartAlongItsDirection) {
  std::vector<BulletPathEvent> p = Path(10.0f);
  BulletCamDirector_SetPath(d, p.data(), uint32_t(p.size()));
  Free(p);
  ASSERT_TRUE(BulletCamDirector_BuildSegment(d));
  ShooterViewShot s;
  s.duration = 1.0f;
  s.pathStart = 0.0f;
  s.pathEnd = 4.0f;
  s.Start();
  s.elapsed = 0.5f;
  Vec3 bullet, direction, camera;
  Matrix3 basis;
  s.ComputeCamera(&bullet, &direction, &camera, &basis);
  EXPECT_FLOAT_EQ(bullet.z, 2.0f);
  EXPECT_FLOAT_EQ(direction.z, 1.0f);
}

TEST_F(FlightShotsTest, TheWeaveCountIsClampedAndSpeedLimitsMoveTheImpact) {
  constexpr uint32_t kWeaveCount = 0x02faa6f6u;
  for (auto [given, kept] : {std::pair{7, 3u}, {-1, 0u}, {2, 2u}, {3, 3u}}) {
    Set b;
    b.I(kWeaveCount, given);
    FlightOrbitShot s;
    s.Load(&b.set);
    EXPECT_EQ(s.weaveCount, kept) << given;
  }
  // 300 units in a 1 s shot at most 100 units/s: the impact at 3 s, the
  // shot longer by as much.
  std::vector<BulletPathEvent> p = Path(300.0f);
  Set b;
  b.F("Duration", 1.0f).F("Bullet.Speed.Max", 100.0f).F("Duration.ImpactTime", 0.5f);
  FlightOrbitShot s;
  s.Load(&b.set);
  s.ignoreCollisions = 1;
  ASSERT_TRUE(s.Prepare(p.data(), 0, 1, false));
  EXPECT_FLOAT_EQ(s.impactTime, 3.0f);
  EXPECT_FLOAT_EQ(s.duration, 3.5f);
  // A bound at or below 0 is no bound (no division by 0).
  FlightOrbitShot z;
  z.duration = 1.0f;
  z.speedMin = 0.0f;
  z.speedMax = 0.0f;
  z.ignoreCollisions = 1;
  ASSERT_TRUE(z.Prepare(p.data(), 0, 1, false));
  EXPECT_FLOAT_EQ(z.impactTime, 0.0f);
  EXPECT_FLOAT_EQ(z.duration, 1.0f);
  Free(p);
}

TEST_F(FlightShotsTest, AFlatBoundaryBetweenTwoWeavesPassesZeroMidPart) {
  BulletCamPath_Publish(Vec3{0, 0, 0}, Vec3{0, 0, 1}, 30.0f, nullptr);
  FlightOrbitShot s;
  s.weaveCount = 2;
  s.angleStart = 1.0f;
  s.weaveAngle = 0.5f;
  s.angleEnd = 0.25f;
  s.weaveFlat[1] = 1;
  FlightOrbitShot_BuildOrbit(&s, 30.0f);
  const BulletCamSegment* seg = BulletCamPath_Segment();
  // Part 0 (0..10) and part 1 (10..20) each touch the flat boundary 1:
  // two curves each through 0 at their middles; part 2 one curve.
  ASSERT_EQ(seg->curveCount, 5u);
  EXPECT_FLOAT_EQ(seg->curves[0].from, 1.0f);
  EXPECT_FLOAT_EQ(seg->curves[0].to, 0.0f);
  EXPECT_FLOAT_EQ(seg->curves[0].end, 5.0f);
  EXPECT_FLOAT_EQ(seg->curves[1].to, 0.0f) << "the flat boundary";
  EXPECT_FLOAT_EQ(seg->curves[2].start, 10.0f);
  EXPECT_FLOAT_EQ(seg->curves[2].end, 15.0f);
  EXPECT_FLOAT_EQ(seg->curves[3].to, 0.5f);
  EXPECT_FLOAT_EQ(seg->curves[4].to, 0.25f);
}

// An orbit that does not turn flattens both ends and keeps the longest
// free stretch: behind the bullet on its line, the camera passes a slab
// from 10 to 11 (bullet distances 13 to 14), so minClear 1 fails and 0.5
// keeps 14 .. 30.
TEST_F(FlightShotsTest, ANonTurningOrbitWithMinClearOneFailsOnAnObstruction) {
  struct Row {
    bool wall;
    float minClear;
    bool accepted;
  };
  for (const Row& r : {Row{false, 1.0f, true}, Row{true, 1.0f, false}, Row{true, 0.5f, true}}) {
    if (r.wall) ASSERT_TRUE(BulletCamTest_World({{0, 0, 10, 1}, {0, 0, 11, 1}}));
    else BulletCamTest_FreeWorld();
    std::vector<BulletPathEvent> p = Path(30.0f);
    FlightOrbitShot s;
    s.duration = s.impactTime = 1.0f;
    s.offsetInitial = s.offsetFinal = -3.0f;
    s.weaveCount = 2;  // weaves of angle 0: no turn
    s.minClear = r.minClear;
    EXPECT_EQ(s.Prepare(p.data(), 0, 1, false), r.accepted) << r.wall << " " << r.minClear;
    Free(p);
    EXPECT_EQ(s.weaveCount, 0u);
    EXPECT_TRUE(s.weaveFlat[0] && s.weaveFlat[1]);
    EXPECT_FLOAT_EQ(s.orbitEnd, 30.0f);
    if (r.wall) EXPECT_NEAR(s.orbitStart, 14.0f, 1.6f) << "just past the slab";
    else EXPECT_FLOAT_EQ(s.orbitStart, 0.0f);
  }
  BulletCamTest_FreeWorld();
}

// Walls beside the flight, three close together at 10 and three at 20:
// the camera's whoosh box brushes each group over several frames and the
// whoosh plays once per group.
TEST_F(FlightShotsTest, TheWhooshPlaysOncePerPassage) {
  std::vector<BulletCamTestWall> walls;
  for (float z : {10.0f, 10.25f, 10.5f, 10.75f, 20.0f, 20.25f, 20.5f, 20.75f}) walls.push_back({1.5f, 0, z, 1});
  ASSERT_TRUE(BulletCamTest_World(walls));
  std::vector<BulletPathEvent> p = Path(30.0f);
  BulletCamDirector_SetPath(d, p.data(), uint32_t(p.size()));
  ASSERT_TRUE(BulletCamDirector_BuildSegment(d));
  FlightOrbitShot s;
  s.duration = s.impactTime = 1.0f;
  s.offsetInitial = s.offsetFinal = -3.0f;
  s.whooshSound = 0x5eedu;
  s.ignoreCollisions = 1;
  ASSERT_TRUE(s.Prepare(p.data(), 0, 1, false));
  Free(p);
  s.Start();
  int blockedFrames = 0;
  for (int i = 1; i < 100; ++i) {
    s.elapsed = float(i) * 0.01f;
    Vec3 bullet, direction, camera;
    Matrix3 basis;
    const uint8_t before = s.whooshPlayed;
    s.ComputeCamera(&bullet, &direction, &camera, &basis);
    if (before && s.whooshPlayed) ++blockedFrames;
  }
  EXPECT_GT(blockedFrames, 0) << "the passages last more than a frame";
  EXPECT_EQ(audio.plays, 2);
  BulletCamTest_FreeWorld();
}

// In open space the widest arc is the 60 degrees searched; the planned turn
// of 120 degrees (1.5 s at 60 and a 0.5 s window at 60) halves both speeds.
// A minimum rotation wider than the arc declines.
TEST_F(FlightShotsTest, AnArcOfSixtyAgainstATurnOfOneTwentyHalvesBothSpeeds) {
  std::vector<BulletPathEvent> p = Path(30.0f);
  const float degree = kShotDegreesToRadians;
  for (float minimum : {0.0f, 90.0f}) {
    ImpactOrbitShot s;
    s.duration = 2.0f;
    s.closeUpStart = 0.5f;
    s.closeUpEnd = 1.0f;
    s.orbitSpeed = s.closeUpOrbitSpeed = 60.0f * degree;
    s.orbitSweep = 60.0f * degree;
    s.minimumArc = minimum * degree;
    s.offsetInitial = s.offsetFinal = 3.0f;
    const bool accepted = s.Prepare(p.data(), 0, 1, false);
    EXPECT_EQ(accepted, minimum == 0.0f);
    if (!accepted) continue;
    EXPECT_NEAR(s.orbitSpeed, 30.0f * degree, 0.5f * degree);
    EXPECT_NEAR(s.closeUpOrbitSpeed, 30.0f * degree, 0.5f * degree);
    EXPECT_FLOAT_EQ(s.orbitCentre.z, 30.0f);
  }
  Free(p);
}

TEST_F(FlightShotsTest, ImpactOrbitWindowsNotSpanningThePassAreDroppedAtLoad) {
  constexpr uint32_t kStart = 0x59fd6e16u, kEnd = 0x1b8e1bcfu, kPathStart = 0xd5975eaau, kPathEnd = 0xf3cb6a5cu;
  constexpr uint32_t kShotPathStart = 0x431ca205u, kShotPathEnd = 0x18efc877u;
  struct Row {
    float start, end, pathStart, pathEnd;
    bool kept;
  };
  // The pass through the body is 1 s .. 2 s; the shot's path -4 .. 4.
  for (const Row& r : {Row{0.5f, 2.5f, -1.0f, 1.0f, true}, Row{0.5f, 1.5f, -1.0f, 1.0f, false},
                       Row{0.5f, 2.5f, -4.0f, 4.0f, false}, Row{0.5f, 2.5f, 0.5f, 1.0f, false}}) {
    Set b;
    b.F("Duration", 4.0f).F("Duration.ImpactTime", 1.0f).F("Duration.ExitTime", 2.0f);
    b.F(kShotPathStart, -4.0f).F(kShotPathEnd, 4.0f);
    b.F(kStart, r.start).F(kEnd, r.end).F(kPathStart, r.pathStart).F(kPathEnd, r.pathEnd);
    ImpactOrbitShot s;
    s.Load(&b.set);
    EXPECT_EQ(ImpactOrbitShot_HasWindow(&s), r.kept) << r.start << " " << r.end << " " << r.pathStart;
    if (!r.kept) {
      EXPECT_FLOAT_EQ(s.closeUpStart, 4.0f);
    }
  }
}

// A payload from a machine that does not own the record's shooter, from
// this machine itself, or counting more than the record holds, starts
// nothing.
TEST_F(FlightShotsTest, ASharedShotIsTakenOnlyFromTheShootersMachine) {
  NetGame_Get()->ownerOf = &OwnerOf;
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  NetGame_Get()->localPlayerId = 1;
  BulletCamShotRecord record;
  record.shooterId = 6000;
  record.ruleSetKey = 0x5eedu;  // no such rule set: the replay itself does nothing more
  uint8_t buffer[kBulletCamRecordBytes] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  ASSERT_TRUE(BulletCamShotRecord_Write(&w, record));
  const uint32_t bytes = BitWriter_BytesUsed(&w);
  EXPECT_TRUE(BulletCamDirector_StartFromMessage(d, nullptr, buffer, bytes, 3)) << "the shooter's own machine";
  EXPECT_FALSE(BulletCamDirector_StartFromMessage(d, nullptr, buffer, bytes, 9)) << "another machine";
  EXPECT_FALSE(BulletCamDirector_StartFromMessage(d, nullptr, buffer, bytes, 1)) << "this machine";
  EXPECT_FALSE(BulletCamDirector_StartFromMessage(d, nullptr, buffer, bytes, kNetMachineLocal));
  EXPECT_FALSE(BulletCamDirector_StartFromMessage(d, nullptr, buffer, 0, 3));
  EXPECT_FALSE(BulletCamDirector_StartFromMessage(d, nullptr, buffer, kBulletCamRecordBytes + 1, 3));
  // A count of 31 points: rejected whole.
  uint8_t bad[8] = {};
  BitWriter b;
  BitWriter_Init(&b, bad, sizeof bad, false);
  BitWriter_WriteBits(&b, 0, 1);
  BitWriter_WriteBits(&b, 31, 5);
  EXPECT_FALSE(BulletCamDirector_StartFromMessage(d, nullptr, bad, sizeof bad, 9));
  EXPECT_FALSE(BulletCamDirector_Busy(d));
}

}  // namespace flight_shots_test
