// Firing a shot: the fire loop over a fixed frame time (waits, several
// shots in one frame along one aim, bursts, the empty clip, a machine
// without authority, a rate of 0), the seeded pellet pattern, the spread
// of players and AI, the AI aim cones, the player's aim through the camera
// with its re-cast and assistance, and the throw message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ids/entity_ids.h"
#include "foundation/time/random.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/firing/fire_bullet.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/tests/firearm_test_support.h"
#include "game/characters/services/game_weapons_sights.h"

namespace {

// The pellet observer is a plain function with no context argument, so what it sees has to be
// collected in a global. SetUp clears it for each test, and tests that call Frame more than once
// clear it themselves when they want a fresh count.
std::vector<Vec3> g_pellets;
// One entry is added per pellet, not per shot: a single shot with 12 projectiles adds 12 entries.
// The fixture fires one projectile per shot, so in tests that leave that alone the size of the
// list is the number of shots.
void WatchPellet(Firearm*, const Vec3& d) { g_pellets.push_back(d); }

// A firearm with a presentation whose shot and last-round events have the
// lengths given, counting the presentation calls the loop makes.
class FiringFirearm : public Firearm {
 public:
  using Firearm::Firearm;
  // The object itself serves as a non-null presentation handle.
  void* GetFx() override { return this; }
  // Event 9 is the shot and event 11 the last round. Any other event reports a length of 0.
  float FxEventLength(uint32_t event) override { return event == 9 ? shotLength : (event == 11 ? lastLength : 0); }
  void UpdateFiringFx() override { ++updates; }
  void PlayFireFx() override { ++plays; }
  float shotLength = 0.0f, lastLength = 0.0f;
  int updates = 0, plays = 0;
};

// The shooter: a camera at the origin looking along +z, the owner's body at
// the origin facing +z, bones as set, rays that fly as far as told.
class FakeWorld : public FiringWorld {
 public:
  // The basis is the identity, and its column 2 is the forward direction, so the camera looks
  // along +z wherever a test places it.
  bool CameraTransform(Vec3* p, Matrix3* b) override {
    *p = camera;
    *b = Matrix3_Identity();
    return true;
  }
  // The weapon's own muzzle bone has a fixed place at depth 0.7, while every other bone gets the
  // adjustable muzzle. The two differ, so a test can tell from a position which bone was asked
  // for.
  bool OwnerBone(Firearm*, uint32_t bone, Vec3* p, Matrix3* b) override {
    if (!hasBones) return false;
    *p = bone == kFireWeaponMuzzleBone ? Vec3{0, 0, 0.7f} : muzzle;
    *b = Matrix3_Identity();
    return true;
  }
  bool OwnerFrame(Firearm*, Vec3* p, Matrix3* b) override {
    *p = Vec3{0, 0, 0};
    *b = Matrix3_Identity();
    return true;
  }
  // The ray is told apart by its start: an origin within 0.001 of the camera counts as the
  // camera's ray, any other as the muzzle's. A muzzle set exactly on the camera therefore gets
  // cameraRay. The result is clipped to the range asked for, so a long ray shows which range the
  // caller passed.
  float CastRay(const Vec3& origin, const Vec3&, float range, uint32_t) override {
    const bool fromCamera = Vec3_LengthSq(Vec3_Sub(origin, camera)) < 1e-6f;
    const float d = fromCamera ? cameraRay : muzzleRay;
    return d < range ? d : range;
  }
  void PlaySound(Firearm*, uint32_t sound, const Vec3& at) override {
    sounds.push_back(sound);
    soundAt = at;
  }
  bool IsPlayerOwned(Firearm*) override { return player; }
  bool IsAdversarialNetworkGame() override { return adversarial; }
  // A scale of 1 leaves currentSpread as the tests set it, so their cone limits can be worked out
  // directly.
  float WeaponSpreadScale() override { return 1.0f; }
  bool LocalPlayerScoped(Firearm*) override { return scoped; }
  int32_t ViewState(Firearm*) override { return viewState; }
  bool PerfectAim(Firearm*) override { return perfectAim; }
  bool CharacterAim(Firearm*, bool, Vec3* d) override {
    if (!hasAim) return false;
    *d = aim;
    return true;
  }
  // One flag answers both turret questions, the one about a user's aim through the camera and the
  // one about a given direction, so a test switches both refusals at once.
  bool TurretRefusesUserAim(Firearm*) override { return turretRefuses; }
  bool TurretRefusesAim(Firearm*, const Vec3&) override { return turretRefuses; }
  bool IsTurretOwner(Firearm*) override { return turret; }
  bool AimAssistTarget(Firearm*, const Vec3&, const Vec3&, float, Vec3* box, Vec3* point) override {
    if (!hasTarget) return false;
    *box = targetBox;
    *point = targetPoint;
    return true;
  }
  // The default muzzle has a different offset on each axis, so a swapped or dropped component
  // shows up in the expected positions.
  Vec3 camera{0, 0, 0}, muzzle{0.3f, 0.2f, 0.5f}, aim{0, 0, 1}, targetBox{0, 0, 0}, targetPoint{0, 0, 0};
  float cameraRay = 100.0f, muzzleRay = 100.0f;
  bool hasBones = true, player = false, adversarial = false, scoped = false, perfectAim = false, hasAim = false;
  bool hasTarget = false, turret = false, turretRefuses = false;
  int32_t viewState = 0;
  std::vector<uint32_t> sounds;
  Vec3 soundAt{0, 0, 0};
};

// Turns the forward axis +z by the given degrees: toward +x when horizontal, toward +y otherwise.
// Turned(7, true) is about {0.122, 0, 0.993}.
Vec3 Turned(float degrees, bool horizontal) {
  const float a = degrees * 0.017453292f;
  return horizontal ? Vec3{std::sin(a), 0, std::cos(a)} : Vec3{0, std::sin(a), std::cos(a)};
}

// Compares squared lengths to avoid a root, so eps is a distance and a gap of exactly eps does not
// count as near.
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-5f) { return Vec3_LengthSq(Vec3_Sub(a, b)) < eps * eps; }

// Gives each test a rifle that is ready to fire at once: an owner body, authority, 30 rounds,
// automatic fire at 10 shots a second and no spread. Tests change only what they are about, so a
// changed default here shifts the expected counts and waits of many of them.
class FireTest : public FirearmsTest {
 protected:
  void SetUp() override {
    FirearmsTest::SetUp();
    // Without an owner body Firearm_Fire returns -2 and nothing is fired.
    holder->ownerBody = &ownerBody;
    WeaponHolder_SetAuthority(holder, true);
    gun = new FiringFirearm(slot, kRifleA);  // the slot owns it
    FiringWorld_Install(&world);
    Firearm_SetFireBulletObserver(WatchPellet);
    g_pellets.clear();
    // A fixed seed makes the pellet directions repeatable. The pellet test seeds again with the
    // same pair to get the same shot twice.
    Random_Seed(0x1234u, 0x5678u);
    // Ten shots a second is an interval of 0.1, the step behind the expected shot counts and
    // waits.
    gun->props.rateOfFire = 10.0f;
    gun->props.projectilesPerShot = 1;
    // With no growth and a current spread of 0, pellets fly exactly along the aim, so directions
    // can be compared without allowing for scatter.
    gun->props.spreadIncrement = 0.0f;
    gun->props.dryFireSound = 0xAAu;
    gun->props.dryFireSoundPlayer = 0xBBu;
    gun->currentSpread = 0.0f;
    gun->clipRounds = 30;
    gun->secondWord = 2;  // automatic fire
    gun->flagWord = kFirearmFullAuto;
  }
  // The observer, the world and the owner body are reached through pointers kept outside this
  // class, while world and ownerBody are members of it. The pointers are cleared before the base
  // class tears down, so nothing is left pointing at members that are about to go.
  void TearDown() override {
    Firearm_SetFireBulletObserver(nullptr);
    FiringWorld_Install(nullptr);
    holder->ownerBody = nullptr;
    FirearmsTest::TearDown();
  }
  // Runs one frame. The frame time is set globally and not passed to Firearm_Fire, so it must be
  // set before the call. The result is 1 for the firing sub-states 2 and 3, also when the frame
  // only waits.
  int32_t Frame(float dt) {
    WeaponItems_SetFrameDelta(dt);
    return Firearm_Fire(gun);
  }
  // The second value, 5000, comes back as the target of the throw message.
  GameEntityBody ownerBody{0x7001, 5000};
  FakeWorld world;
  FiringFirearm* gun = nullptr;
};

TEST_F(FireTest, TheLoopFiresTheShotsTheFrameTimeAllows) {
  struct Row {
    const char* name;
    bool fullAuto;
    int32_t burst;
    float rate, wait, frame;
    bool noRound;
    int32_t shots;
    float waitAfter;
    int32_t burstAfter;
  };
  // The wait after a frame is the time of the next shot less the frame time. For 0.35 at 10 a
  // second, shots fall at 0, 0.1, 0.2 and 0.3, and the next at 0.4 leaves 0.05. With 0.08 to wait
  // and a frame of 0.1, one shot falls at 0.08 and the next at 0.18 leaves 0.08. When a burst or
  // single shot ends the loop, the rest of the frame is dropped and the full 0.1 remains.
  const Row rows[] = {
      {"a short frame only waits", true, 0, 10, 0.05f, 0.02f, false, 0, 0.03f, 0},
      {"a long frame fires several shots", true, 0, 10, 0.0f, 0.35f, false, 4, 0.05f, 0},
      {"the wait is paid from the frame first", true, 0, 10, 0.08f, 0.1f, false, 1, 0.08f, 0},
      {"a burst of three stops at its end", false, 3, 10, 0.0f, 1.0f, false, 3, 0.1f, 0},
      {"single fire shoots once", false, 0, 10, 0.0f, 1.0f, false, 1, 0.1f, 0},
      {"rate 0 fires once per frame", true, 0, 0, 0.0f, 1.0f, false, 1, 0.0f, 0},
      {"rate 0 without rounds fires once per frame", true, 0, 0, 0.0f, 1.0f, true, 1, 0.0f, 0},
      {"an endless interval fires once per frame", true, 0, -1, 0.0f, 1.0f, false, 1, 0.0f, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    g_pellets.clear();
    // Each row sets up all the state the loop changes, since the same firearm runs through all
    // rows and would otherwise carry over its wait, rounds and burst count.
    gun->flagWord = (r.fullAuto ? kFirearmFullAuto : 0) | (r.noRound ? kFirearmNoRoundTaken : 0);
    gun->secondWord = r.fullAuto ? 2 : 3;
    gun->burstCounter = r.burst;
    // A negative rate in the table stands for NaN, which gives an interval that is not a number
    // either. The loop must still end after one shot.
    gun->props.rateOfFire = r.rate < 0 ? std::nanf("") : r.rate;
    gun->timeToNextShot = r.wait;
    gun->clipRounds = 30;
    gun->firedThisFrame = 0;
    EXPECT_EQ(Frame(r.frame), 1);
    EXPECT_EQ(int32_t(g_pellets.size()), r.shots);
    EXPECT_EQ(gun->clipRounds, r.noRound ? 30 : 30 - r.shots);
    EXPECT_NEAR(gun->timeToNextShot, r.waitAfter, 1e-4f);
    EXPECT_EQ(gun->burstCounter, r.burstAfter);
    EXPECT_EQ(gun->firedThisFrame, r.shots > 0 ? 1 : 0);
    // Only holds because the spread is 0; it shows that the aim does not change between shots of
    // one frame.
    for (const Vec3& d : g_pellets) EXPECT_TRUE(Near(d, g_pellets[0])) << "one aim for the frame";
  }
  // Rate 0 keeps firing, one shot each frame.
  gun->flagWord = kFirearmFullAuto;
  gun->props.rateOfFire = 0.0f;
  g_pellets.clear();
  // The wait stays 0 after a shot at rate 0, so the next frame fires again whatever its length.
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(g_pellets.size(), 2u);
}

TEST_F(FireTest, TheIntervalComesFromThePresentationWhenFiredPerEvent) {
  gun->props.fireIntervalFromFx = true;
  gun->shotLength = 0.25f;
  Frame(0.6f);  // shots at 0, 0.25 and 0.5
  EXPECT_EQ(g_pellets.size(), 3u);
  // The fourth shot would fall at 0.75, which is 0.15 past the frame of 0.6. The rate of 10 set by
  // the fixture plays no part here.
  EXPECT_NEAR(gun->timeToNextShot, 0.15f, 1e-4f);
  // A shot event of no length on a firearm that spends no rounds: one shot
  // and the loop ends.
  gun->shotLength = 0.0f;
  gun->flagWord |= kFirearmNoRoundTaken;
  gun->timeToNextShot = 0.0f;
  g_pellets.clear();
  Frame(1.0f);
  EXPECT_EQ(g_pellets.size(), 1u);
  gun->flagWord &= ~kFirearmNoRoundTaken;
  // The last round of a rate-timed clip shortens its wait by event 11.
  gun->props.fireIntervalFromFx = false;
  gun->lastLength = 0.04f;
  // With one round left, the shot is the last of the clip. Its wait is the interval 0.1 less the
  // event's 0.04, and the frame of 0.01 is then taken off, leaving 0.05.
  gun->clipRounds = 1;
  gun->timeToNextShot = 0.0f;
  Frame(0.01f);
  EXPECT_NEAR(gun->timeToNextShot, 0.1f - 0.04f - 0.01f, 1e-5f);
}

// The shots fall at 0 and 0.1 and the click at 0.2. The wait reads 0.3 after that frame, the next
// frame of 0.1 brings it to 0.2, and the frame of 0.25 outlasts it and clicks again. The owner
// changes from player to AI in between, so the two clicks use different sounds.
TEST_F(FireTest, AnEmptyClipClicksOnceWaitsAndStopsTheLoop) {
  gun->clipRounds = 2;
  world.player = true;
  Frame(0.5f);  // two shots, then the click
  EXPECT_EQ(g_pellets.size(), 2u);
  EXPECT_EQ(world.sounds, std::vector<uint32_t>{0xBBu});
  EXPECT_TRUE(Near(world.soundAt, Vec3{0, 0, 0.7f})) << "at the weapon's muzzle bone";
  EXPECT_NEAR(gun->timeToNextShot, 0.3f, 1e-6f);
  Frame(0.1f);
  EXPECT_EQ(world.sounds.size(), 1u) << "the wait runs before another click";
  EXPECT_NEAR(gun->timeToNextShot, 0.2f, 1e-5f);
  world.player = false;
  Frame(0.25f);
  EXPECT_EQ(world.sounds, (std::vector<uint32_t>{0xBBu, 0xAAu}));
  EXPECT_EQ(g_pellets.size(), 2u);
  EXPECT_EQ(gun->clipRounds, 0);
}

// The rounds and the wait match those of the same 0.35 frame with authority: four rounds go and
// 0.05 is left. The shot effect is played once for the frame, not once for each of the four
// rounds.
TEST_F(FireTest, WithoutAuthorityRoundsAndTimersGoButNoBulletFlies) {
  WeaponHolder_SetAuthority(holder, false);
  Frame(0.35f);
  EXPECT_TRUE(g_pellets.empty());
  EXPECT_EQ(gun->clipRounds, 26);
  EXPECT_NEAR(gun->timeToNextShot, 0.05f, 1e-4f);
  EXPECT_EQ(gun->firedThisFrame, 1);
  EXPECT_EQ(gun->plays, 1);
}

// Sub-state 4 returns 2, while sub-state 0 and a missing body return -2. None of them may spend a
// round or touch the effects, although a frame of 1.0 would be long enough for many shots.
TEST_F(FireTest, OnlyFiringSubStatesWithABodyAndAPresentationFire) {
  gun->secondWord = 4;
  EXPECT_EQ(Frame(1.0f), 2);
  gun->secondWord = 0;
  EXPECT_EQ(Frame(1.0f), -2);
  gun->secondWord = 2;
  holder->ownerBody = nullptr;
  EXPECT_EQ(Frame(1.0f), -2);
  EXPECT_EQ(gun->clipRounds, 30);
  EXPECT_EQ(gun->updates, 0);
}

TEST_F(FireTest, PelletPatternsRepeatFromASeedAndAlwaysComplete) {
  // Each point takes two floats, x then y, so 30 points fill 60 floats.
  float a[2 * kPelletMaxPoints], b[2 * kPelletMaxPoints];
  Random_Seed(7, 9);
  ASSERT_EQ(Firearm_BuildPelletPattern(30, a), 30);
  Random_Seed(7, 9);
  ASSERT_EQ(Firearm_BuildPelletPattern(30, b), 30);
  EXPECT_EQ(std::memcmp(a, b, sizeof(float) * 60), 0);
  // The points lie in the unit disc; this compares the squared radius with 1.
  for (int i = 0; i < 30; ++i) EXPECT_LE(a[2 * i] * a[2 * i] + a[2 * i + 1] * a[2 * i + 1], 1.0f);
  // The first points keep the starting gap of 0.5 (no five rejections yet
  // for three points of a disc).
  Random_Seed(7, 9);
  ASSERT_EQ(Firearm_BuildPelletPattern(2, a), 2);
  EXPECT_GE(std::hypot(a[0] - a[2], a[1] - a[3]), 0.5f);
  EXPECT_EQ(Firearm_BuildPelletPattern(0, a), 0);
}

TEST_F(FireTest, PelletsSpreadInsideTheConeAndZeroPelletsFireNothing) {
  gun->props.projectilesPerShot = 12;
  gun->currentSpread = 0.1f;
  // Clearing full auto and using sub-state 3 gives one shot per frame, so the 12 pellets all
  // belong to one shot.
  gun->flagWord = 0;
  gun->secondWord = 3;
  Frame(0.01f);
  ASSERT_EQ(g_pellets.size(), 12u);
  // For a spread of 0.1 the limit is about 0.0993, slightly under tan(0.1) at 0.1003. The pellets'
  // offsets are bounded by this product and not by the tangent of the spread.
  const float limit = std::sin(0.1f) * std::cos(0.1f);
  bool anyOff = false;
  for (const Vec3& d : g_pellets) {
    EXPECT_NEAR(Vec3_Length(d), 1.0f, 1e-5f);
    const float off = std::sqrt(d.x * d.x + d.y * d.y) / d.z;  // tan of the pellet's angle
    EXPECT_LE(off, limit + 1e-5f);
    // Guards against a pattern that puts every pellet on the axis, which would pass the limit
    // above.
    anyOff = anyOff || off > 1e-3f;
  }
  EXPECT_TRUE(anyOff);
  // The same seed gives the same pellets.
  std::vector<Vec3> first = g_pellets;
  g_pellets.clear();
  Random_Seed(0x1234u, 0x5678u);
  // The first shot left a wait of 0.09, longer than the 0.01 frame, so without this reset the
  // second shot would not be fired.
  gun->timeToNextShot = 0.0f;
  Frame(0.01f);
  ASSERT_EQ(g_pellets.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(Near(g_pellets[i], first[i]));
  // No pellets: the round goes and the shot is presented, nothing flies.
  gun->props.projectilesPerShot = 0;
  gun->timeToNextShot = 0.0f;
  g_pellets.clear();
  const int32_t before = gun->clipRounds, plays = gun->plays;
  Frame(0.01f);
  EXPECT_TRUE(g_pellets.empty());
  EXPECT_EQ(gun->clipRounds, before - 1);
  EXPECT_EQ(gun->plays, plays + 1);
}

// Three steps of 0.04 would make 0.12, so the result is held at 0.1. The hold-off timer is at its
// full 1.0 after the frame; the frame time is not taken off it.
TEST_F(FireTest, SpreadGrowsPerShotUpToItsMaximum) {
  gun->props.spreadIncrement = 0.04f;
  gun->props.maxSpread = 0.1f;
  gun->props.spreadCooldownDelay = 1.0f;
  gun->currentSpread = 0.0f;
  Frame(0.25f);  // three shots
  EXPECT_NEAR(gun->currentSpread, 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(gun->holdOffTimer, 1.0f);
}

TEST_F(FireTest, TheAimAndSpreadOfAIAndPlayers) {
  struct Row {
    const char* name;
    bool player, perfect;
    int32_t weaponClass, viewState;
    Vec3 aim;
    Vec3 expected;
    bool spread;  // pellets leave the aim
  };
  // The two AI cones differ: ordinary aim is followed at 3 degrees and dropped at 7, perfect aim
  // is followed at 7 and dropped at 12. A dropped aim is replaced by the owner's forward, +z. Only
  // weapon class 0 loses its spread with perfect aim; class 1 keeps it.
  const Row rows[] = {
      {"AI 3 degrees off fires at its aim", false, false, 2, 0, Turned(3, false), Turned(3, false), true},
      {"AI 7 degrees off fires along the gun", false, false, 2, 0, Turned(7, false), Vec3{0, 0, 1}, true},
      {"a perfect-aim rifle has no spread", false, true, 0, 0, Turned(7, true), Turned(7, true), false},
      {"perfect aim compares the horizontal parts", false, true, 0, 0, Turned(12, true), Vec3{0, 0, 1}, false},
      {"perfect aim spreads with other classes", false, true, 1, 0, Turned(3, false), Turned(3, false), true},
      {"a player in view state 1 has no spread", true, false, 2, 1, Vec3{0, 0, 1}, Vec3{0, 0, 1}, false},
      {"a player spreads otherwise", true, false, 2, 0, Vec3{0, 0, 1}, Vec3{0, 0, 1}, true},
  };
  gun->props.projectilesPerShot = 6;
  gun->currentSpread = 0.05f;
  gun->flagWord = 0;
  gun->secondWord = 3;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    world.player = r.player;
    world.perfectAim = r.perfect;
    world.viewState = r.viewState;
    world.hasAim = true;
    world.aim = r.aim;
    // With the muzzle on the camera the player's direction is exactly +z, with no slant from a
    // side offset.
    world.muzzle = Vec3{0, 0, 0};  // the player's muzzle on the camera
    gun->weaponClass = r.weaponClass;
    gun->timeToNextShot = 0.0f;
    g_pellets.clear();
    Frame(0.01f);
    ASSERT_EQ(g_pellets.size(), 6u);
    Vec3 mean{0, 0, 0};
    bool off = false;
    for (const Vec3& d : g_pellets) {
      mean = Vec3_Add(mean, d);
      // One pellet away from the expected aim is enough to count as spread. Rows without spread
      // need all six on it.
      off = off || !Near(d, r.expected, 1e-4f);
    }
    EXPECT_EQ(off, r.spread);
    if (r.spread) {
      // A single pellet may lie anywhere in the cone, so the mean is compared. Even a mean at the
      // edge of the 0.05 cone has a cosine of about 0.9988 with the aim and passes.
      EXPECT_GT(Vec3_Dot(Vec3_Normalized(mean), r.expected), 0.998f);
    } else {
      EXPECT_TRUE(Near(g_pellets[0], r.expected, 1e-4f));
    }
  }
}

TEST_F(FireTest, APlayerAimsThroughTheCameraFromTheMuzzleDepth) {
  world.player = true;
  Vec3 origin, direction;
  Matrix3 basis;
  // Single player: the muzzle moves onto the camera axis at its depth.
  float d = Firearm_GetPlayerAimDirection(gun, 500.0f, &origin, &direction, &basis);
  EXPECT_TRUE(Near(origin, Vec3{0, 0, 0.5f}));
  EXPECT_TRUE(Near(direction, Vec3{0, 0, 1}));
  // The camera's ray ends at depth 100 and the shot starts at depth 0.5, which leaves 99.5.
  EXPECT_NEAR(d, 99.5f, 1e-4f);
  EXPECT_TRUE(Near(Matrix3_Column(basis, 2), direction));
  // An adversarial network game keeps 0.75 of the side offsets; the exact
  // point keeps all of them.
  world.adversarial = true;
  Firearm_GetMuzzlePoint(gun, &origin, false);
  // Only the side offsets are scaled: 0.3 becomes 0.225 and 0.2 becomes 0.15, while the depth
  // stays 0.5.
  EXPECT_TRUE(Near(origin, Vec3{0.225f, 0.15f, 0.5f}));
  Firearm_GetMuzzlePoint(gun, &origin, true);
  EXPECT_TRUE(Near(origin, Vec3{0.3f, 0.2f, 0.5f}));
  world.adversarial = false;
  // The camera's ray stops at a point the muzzle sees too steeply: the
  // muzzle's own ray along the camera's forward gives the point.
  world.muzzle = Vec3{2, 0, 0.5f};
  world.cameraRay = 1.0f;
  world.muzzleRay = 50.0f;
  d = Firearm_GetPlayerAimDirection(gun, 500.0f, &origin, &direction, &basis);
  // The ray starts at the real muzzle {2, 0, 0.5} and ends at {2, 0, 50.5}. The shot itself starts
  // on the camera axis at {0, 0, 0.5}, so its direction is {2, 0, 50}. Both points matter: the
  // re-cast uses the real muzzle, the shot the moved one.
  EXPECT_TRUE(Near(direction, Vec3_Normalized(Vec3{2, 0, 50})));
  EXPECT_NEAR(d, std::hypot(2.0f, 50.0f), 1e-3f);
  // Scoped: the camera is the muzzle.
  world.scoped = true;
  EXPECT_EQ(Firearm_GetMuzzleBone(gun), kFireCameraBone);
  Firearm_GetMuzzlePoint(gun, &origin, false);
  EXPECT_TRUE(Near(origin, world.camera));
  world.scoped = false;
  // A bone set in the properties takes the place of the default, and 0 means that none is set.
  gun->props.muzzleBone = 0x1234u;
  EXPECT_EQ(Firearm_GetMuzzleBone(gun), 0x1234u);
  gun->props.muzzleBone = 0;
  EXPECT_EQ(Firearm_GetMuzzleBone(gun), kFireDefaultMuzzleBone);
}

TEST_F(FireTest, TheCameraReadsTheAimPointWhereThePlayersAimEnds) {
  world.player = true;
  float xyz[3] = {};
  ASSERT_TRUE(GameWeaponsSights_Get()->Firearm_UpdateAimPoint(holder, kRifleA, xyz));
  EXPECT_TRUE(Near(Vec3{xyz[0], xyz[1], xyz[2]}, Vec3{0, 0, 100}, 1e-3f));
  // The next frame keeps the last point as the previous one; the aim
  // reaches no farther than 1000 from the camera.
  world.cameraRay = world.muzzleRay = 5000.0f;
  ASSERT_TRUE(GameWeaponsSights_Get()->Firearm_UpdateAimPoint(holder, kRifleA, xyz));
  EXPECT_TRUE(Near(gun->previousAimPoint, Vec3{0, 0, 100}, 1e-3f));
  EXPECT_TRUE(Near(gun->aimPoint, Vec3{0, 0, 1000}, 1e-2f));
  EXPECT_FLOAT_EQ(xyz[2], gun->aimPoint.z);
  EXPECT_FALSE(GameWeaponsSights_Get()->Firearm_UpdateAimPoint(holder, kRifleB, xyz)) << "not held";
}

TEST_F(FireTest, ATurretFiresAlongItsAxisWhereItCannotFollowItsUser) {
  world.player = true;
  world.turret = true;
  world.cameraRay = 1.0f;  // the camera beside a corner: the muzzle's ray gives the point
  // The camera's ray ends at {3, 0, 1}, far to the side of the muzzle. The muzzle's own ray from
  // {0, 0, 0.7} gives {0, 0, 100.7}, and seen from the start moved onto the camera axis, {3, 0,
  // 0.7}, that is the direction {-3, 0, 100}.
  world.camera = Vec3{3, 0, 0};
  EXPECT_EQ(Firearm_GetMuzzleBone(gun), kFireWeaponMuzzleBone);
  Vec3 origin, direction;
  Matrix3 basis;
  float range = 0;
  Firearm_GetAim(gun, kFireWeaponMuzzleBone, 500.0f, &origin, &direction, &basis, &range);
  EXPECT_TRUE(Near(direction, Vec3_Normalized(Vec3{-3, 0, 100}))) << "the user aims through the camera";
  world.turretRefuses = true;
  Firearm_GetAim(gun, kFireWeaponMuzzleBone, 500.0f, &origin, &direction, &basis, &range);
  EXPECT_TRUE(Near(origin, Vec3{0, 0, 0.7f}));
  EXPECT_TRUE(Near(direction, Vec3{0, 0, 1}));
  // Along the axis the range comes back as it was passed in, not shortened to the 100 of the
  // muzzle's ray.
  EXPECT_EQ(range, 500.0f);
}

TEST_F(FireTest, AnAIGunnerAimsATurretWithinItsArcs) {
  // The gunner's aim 40 degrees off the turret's axis, far outside the cone
  // a soldier's own rifle follows: the turret turns to it unless its arcs
  // refuse it.
  world.turret = true;
  world.hasAim = true;
  world.aim = Turned(40.0f, true);
  Vec3 origin, direction;
  Matrix3 basis;
  float range = 0;
  Firearm_GetAim(gun, kFireWeaponMuzzleBone, 500.0f, &origin, &direction, &basis, &range);
  EXPECT_TRUE(Near(direction, Turned(40.0f, true))) << "along the gunner's aim";
  world.turretRefuses = true;
  Firearm_GetAim(gun, kFireWeaponMuzzleBone, 500.0f, &origin, &direction, &basis, &range);
  EXPECT_TRUE(Near(direction, Vec3{0, 0, 1})) << "along the axis outside the arcs";
}

// The box decides whether the camera ray touches the target, and the direction then goes to the
// separate target point. At depth 20 a box 0.05 off the ray still counts and one 0.2 off does not.
TEST_F(FireTest, AimAssistanceTurnsTowardATargetOnTheCameraRay) {
  world.player = true;
  world.muzzle = Vec3{0, 0, 0};
  world.hasTarget = true;
  world.targetPoint = Vec3{1, 0, 20};
  struct Row {
    const char* name;
    Vec3 box;
    bool scoped;
    float limit;
    bool assisted;
  };
  // The limit acts as a least cosine between the aim and the target point. For {1, 0, 20} that
  // cosine is about 0.9988, which passes 0.7 but not 0.9999.
  const Row rows[] = {
      {"a box on the ray", {0.05f, 0, 20}, false, 0.7f, true},
      {"a box beside the ray", {0.2f, 0, 20}, false, 0.7f, false},
      {"looking through the scope", {0.05f, 0, 20}, true, 0.7f, false},
      {"beyond the assistance limit", {0.05f, 0, 20}, false, 0.9999f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    world.targetBox = r.box;
    world.scoped = r.scoped;
    gun->aimAssistLimit = r.limit;
    Vec3 origin, direction;
    Matrix3 basis;
    Firearm_GetPlayerAimDirection(gun, 500.0f, &origin, &direction, &basis);
    const Vec3 expected = r.assisted ? Vec3_Normalized(Vec3_Sub(world.targetPoint, origin)) : Vec3{0, 0, 1};
    EXPECT_TRUE(Near(direction, expected));
    // The basis has to turn with the direction; its forward column would otherwise still point
    // along the camera.
    EXPECT_TRUE(Near(Matrix3_Column(basis, 2), expected));
  }
}

// Pulling the trigger of a thrown weapon throws it: one throw request per
// shot, no bullet.
TEST_F(FireTest, FiringAThrownWeaponThrowsIt) {
  gun->weaponType = 5;
  gun->flagWord = 0;
  gun->secondWord = 3;  // single fire
  gun->burstCounter = 0;
  gun->props.projectileType = 0xCAFEu;
  // Drops whatever was sent before the shot, so that only messages from this frame are counted.
  delivery.sent.clear();
  Frame(0.2f);
  std::vector<uint32_t> thrown;
  for (const SentMessage& m : delivery.sent)
    if (m.type == kMsgThrowRequest) thrown.push_back(m.Word(11));
  EXPECT_EQ(thrown, std::vector<uint32_t>{0xCAFEu});
  EXPECT_EQ(gun->clipRounds, 29);
}

TEST_F(FireTest, AThrownWeaponSendsItsThrowToTheOwner) {
  // The projectile type travels in the message, so a recognisable value is set to find it again in
  // word 11.
  gun->props.projectileType = 0xCAFEu;
  world.muzzle = Vec3{1, 2, 3};
  delivery.sent.clear();
  Firearm_Throw(gun, Vec3{0, 0, 1});
  ASSERT_EQ(delivery.sent.size(), 1u);
  const SentMessage& m = delivery.sent[0];
  EXPECT_EQ(m.type, kMsgThrowRequest);
  EXPECT_EQ(m.target, 5000u);
  ASSERT_EQ(m.payload.size(), kThrowRequestBytes);
  // The first eleven floats fill 44 bytes, so word 11 follows directly after them. They are copied
  // out because the payload is raw bytes with no promise of float alignment.
  float f[11];
  std::memcpy(f, m.payload.data(), sizeof(f));
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(f[2], 3.0f);
  EXPECT_EQ(f[3], 0.0f);
  // A quaternion and its negative are the same rotation, so only the size of this component is
  // checked.
  EXPECT_NEAR(std::fabs(f[9]), 1.0f, 1e-5f) << "the identity orientation along +z";
  EXPECT_EQ(f[10], 1.0f);
  EXPECT_EQ(m.Word(11), 0xCAFEu);
  EXPECT_EQ(m.payload[48], 1);
  EXPECT_EQ(m.Word(13), kEntityGuidNone);
  EXPECT_EQ(m.payload[56], 0);
}

}  // namespace
