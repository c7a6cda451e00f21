// A bullet's hits in a small world of slabs: ricochets at the first
// surface only, pass-through and penetration priced by the surface
// parameters, explosive rounds, the 20-entry path, AI bullets, damage once
// per body, headshot range, score by distance, determinism and the path
// records' copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/flow/services/damage_record.h"
#include "foundation/time/random.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/damage/bullet_hit_detail.h"
#include "game/weapons/damage/bullet_path.h"
#include "game/weapons/damage/damage_records.h"
#include "game/weapons/firing/bullet_damage.h"
#include "game/weapons/firing/bullet_flight.h"
#include "game/weapons/firing/fire_bullet.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/flow/services/ai_service.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/scoped_audio_answers.h"
#include "physics/geometry/ray_query.h"
#include "game/flow/levels/delayed_messages.h"
#include "network/base/net_game.h"

namespace bullet_hits_test {

// A slab: the front face n.x = d facing the shooter, the back face
// n.x = d - thickness; a GUID makes it a body, else it is world geometry.
struct Slab {
  Vec3 n;
  float d;
  float thickness;
  uint32_t guid = 0;
  uint16_t flags = 0;
  uint32_t material = 0;
  int32_t part = -1;
  int32_t subPart = -1;
};
std::vector<Slab> g_world;

void SlabCast(const RayQuery& q, RayHit* hit) {
  for (const Slab& s : g_world) {
    const float denom = Vec3_Dot(s.n, q.direction);
    if (s.guid && s.guid == q.ignoreGuid) continue;
    if (!(denom < 0.0f)) continue;
    const float o = Vec3_Dot(s.n, q.origin);
    // From outside the front face; from inside (double-sided) the back face.
    float t = (s.d - o) / denom;
    Vec3 normal = s.n;
    if (t < 0.0f) {
      if (!(q.flags & RayQueryFlags::DoubleSided) || o < s.d - s.thickness) continue;
      t = (s.d - s.thickness - o) / denom;
      normal = Vec3_Scale(s.n, -1.0f);
    }
    if (t < 0.0f || t >= hit->distance) continue;
    hit->distance = t;
    hit->ownerGuid = s.guid;
    hit->worldHit = s.guid ? 0 : 1;
    hit->normal = normal;
    hit->materialFlags = s.flags;
    hit->materialId = s.material;
    hit->partIndex = s.part;
    hit->subObjectId = s.subPart;
  }
}

Slab Wall(float z, float thickness = 100.0f) { return Slab{Vec3{0, 0, -1}, -z, thickness}; }
Slab Body(float z, uint32_t guid, float thickness = 0.5f) {
  Slab s{Vec3{0, 0, -1}, -z, thickness, guid};
  s.part = 10;
  return s;
}

struct Sent {
  uint32_t kind;
  float delay;
  uint32_t tag;
  float amount = 0.0f;
  uint32_t target = 0;
  uint32_t shotId = 0;
  float impulse = 0.0f;
};
std::vector<Sent> g_sent;
void Record(uint32_t kind, const void* record, float delay, uint32_t tag) {
  Sent s{kind, delay, tag};
  if (kind == kDamageFamilyDamage) {
    const DamageRecord& r = *static_cast<const DamageRecord*>(record);
    s.amount = DamageRecord_Amount(r);
    s.target = DamageRecord_Target(r);
    s.shotId = DamageRecord_ShotId(r);
    s.impulse = DamageRecord_ImpulseStrength(r);
  }
  g_sent.push_back(s);
}
uint32_t CountOf(uint32_t kind) {
  uint32_t n = 0;
  for (const Sent& s : g_sent) n += s.kind == kind;
  return n;
}

// Bodies with a hit-part record (one entry, exit point given), health and
// a score.
class Targets : public BulletTargets {
 public:
  const HitPartRecord* HitPartRecordOf(uint32_t guid) override { return guid == characterGuid ? &record : nullptr; }
  float Health(uint32_t) override { return health; }
  bool Kill(uint32_t) override { return true; }
  float Score(uint32_t) override { return score; }
  bool IsEnemy(uint32_t, uint32_t guid) override { return guid != friendGuid; }
  uint32_t characterGuid = 0, friendGuid = 0;
  HitPartRecord record;
  BulletHitEntry entry;
  float health = 0.0f, score = 0.0f;
};

class BulletHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_world.clear();
    g_sent.clear();
    BulletFlight_SetRayCast(&SlabCast);
    Bullet_SetRecordObserver(&Record);
    BulletTargets_Install(&targets);
    Random_Seed(1234, 5678);
    rifle.ownerGuid = rifle.ownerId = 42;
    rifle.playerControlled = true;
    rifle.weaponClass = 0;
    rifle.penetration = 100.0f;
    rifle.muzzleVelocity = 300.0f;
    rifle.shotTag = 0x10203u;  // (manager 0x102 << 8) | counter 3
  }
  void TearDown() override {
    BulletFlight_SetRayCast(nullptr);
    Bullet_SetRecordObserver(nullptr);
    BulletTargets_Install(nullptr);
  }
  // Flies a shot along +z (turned by the angle about y) from the origin.
  void Fire(BulletShot* shot, float degrees = 0.0f) {
    const float a = degrees * 0.017453292f;
    Bullet_Simulate(rifle, Vec3{0, 0, 0}, Vec3{std::sin(a), 0, std::cos(a)}, shot);
  }
  static std::vector<uint32_t> Kinds(const BulletShot& s) {
    std::vector<uint32_t> k;
    for (uint32_t i = 0; i < s.count; ++i) k.push_back(BulletPathEvent_Kind(s.path[i]));
    return k;
  }
  BulletShooter rifle;
  Targets targets;
};

TEST(BulletRicochet, TheChanceRisesLinearlyBetweenTheLimitsAndTheDotIsClamped) {
  struct Case {
    float c, chance;
  } cases[] = {
      {-1.0f, 0.0f},                   // head-on: angle 0
      {-1.0000001f, 0.0f},             // beyond -1 by rounding: clamped, no NaN
      {-std::cos(0.75f), 0.5f},        // halfway between 0.5 and 1.0 radians
      {-std::cos(1.2f), 1.0f},         // beyond the maximum
      {0.3f, 0.0f},                    // leaving the surface
      {-1.5f, 0.0f},                   // far outside [-1, 1]
  };
  for (const Case& c : cases) {
    const float p = Bullet_RicochetChance(c.c, 0.5f, 1.0f);
    EXPECT_FALSE(std::isnan(p)) << c.c;
    EXPECT_NEAR(p, c.chance, 1e-4f) << c.c;
  }
}

TEST_F(BulletHitsTest, AHeadOnWallStopsTheBulletWithoutARicochet) {
  g_world = {Wall(30.0f)};
  BulletShot shot;
  Fire(&shot);
  EXPECT_EQ(Kinds(shot), (std::vector<uint32_t>{kBulletPathMuzzle, kBulletPathSurfaceHit}));
  EXPECT_LE(shot.energy, 0.0f);
  ASSERT_EQ(CountOf(kDamageFamilyImpact), 1u);
  EXPECT_NEAR(g_sent[0].delay, 30.0f / 300.0f, 1e-3f);  // the flight time to the hit
  EXPECT_EQ(g_sent[0].tag, 1u);                         // the hit's path index
}

TEST_F(BulletHitsTest, BeyondTheMaximumAngleAlwaysRicochetsAndASecondSurfaceIsNeverTested) {
  // Fired at 70 degrees to the wall's normal; reflected, the bullet meets a
  // floor just as steeply (70 degrees), which only stops it.
  Slab wall{Vec3{0, 0, -1}, -20.0f, 100.0f};
  Slab floor{Vec3{0, 0, 1}, 5.0f, 1.0f};
  g_world = {wall, floor};
  BulletShot shot;
  Fire(&shot, 70.0f);
  const std::vector<uint32_t> k = Kinds(shot);
  uint32_t ricochets = 0;
  for (uint32_t kind : k) ricochets += kind == kBulletPathRicochet;
  EXPECT_EQ(ricochets, 1u);
  EXPECT_EQ(k.back(), kBulletPathSurfaceHit);
  EXPECT_NEAR(shot.position.z, 5.0f, 1e-3f);
  EXPECT_TRUE(shot.ricocheted);
}

TEST_F(BulletHitsTest, BetweenTheLimitsTheSeededDrawDecides) {
  // 0.75 radians: the chance is one half; the next draw decides each shot.
  g_world = {Wall(20.0f)};
  int ricochets = 0;
  Random_Seed(2024, 11);
  for (uint32_t n = 1; n <= 16; ++n) {
    // The shot's one draw is the generator's next value.
    const Random saved = *Random_ForThisThread();
    const bool expected = Random_Float01() < 0.5f;
    *Random_ForThisThread() = saved;
    BulletShot shot;
    Fire(&shot, 0.75f / 0.017453292f);
    EXPECT_EQ(BulletPathEvent_Kind(shot.path[1]) == kBulletPathRicochet, expected) << n;
    ricochets += expected;
  }
  EXPECT_GT(ricochets, 0);
  EXPECT_LT(ricochets, 16);
}

TEST_F(BulletHitsTest, ABoardCostsFortyAndLeavesAtTheSpeedFloor) {
  for (float energy : {39.99f, 41.0f}) {  // 40 is the boundary
    g_world = {Wall(10.0f, 0.2f), Wall(10.5f)};
    g_sent.clear();
    rifle.penetration = energy;
    BulletShot shot;
    Fire(&shot);
    if (energy < 40.0f) {
      EXPECT_EQ(Kinds(shot), (std::vector<uint32_t>{kBulletPathMuzzle, kBulletPathSurfaceHit})) << "stops";
      continue;
    }
    const std::vector<uint32_t> k = Kinds(shot);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[2], kBulletPathSurfaceExit);
    EXPECT_NEAR(shot.path[2].position.z, 10.21f, 1e-3f);
    EXPECT_EQ(k[3], kBulletPathSurfaceHit);
    EXPECT_EQ(CountOf(kDamageFamilyImpact), 3u);  // the hit, the exit, the wall behind
    // 300 x 1 / 41 is below the floor; the short flight behind barely changes it.
    EXPECT_NEAR(shot.speed, 25.0f, 0.5f);
  }
}

TEST_F(BulletHitsTest, WithoutPenetrationABulletEndsAfterItsFirstSegment) {
  rifle.penetration = 0.0f;
  BulletShot shot;
  Fire(&shot);
  EXPECT_EQ(shot.count, 2u);
  EXPECT_NEAR(shot.travelled, 50.0f, 1e-3f);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(BulletHitsTest, PassThroughSheetsFillThePathToTwentyEntries) {
  for (int i = 1; i <= 40; ++i) {
    Slab sheet = Wall(float(i) * 2.0f, 0.0f);
    sheet.flags = 1;  // pass-through
    g_world.push_back(sheet);
  }
  rifle.penetration = 1e6f;
  BulletShot shot;
  Fire(&shot);
  EXPECT_EQ(shot.count, kBulletPathMax);
  for (uint32_t i = 1; i < shot.count; ++i) {
    const uint32_t k = BulletPathEvent_Kind(shot.path[i]);
    EXPECT_TRUE(k == kBulletPathSurfaceHit || k == kBulletPathSurfaceExit) << i;
  }
}

TEST_F(BulletHitsTest, AnExplosiveRoundRaisesOneAreaRequestAndOneImpact) {
  g_world = {Wall(10.0f, 0.2f)};
  rifle.explosive = true;
  BulletShot shot;
  Fire(&shot);
  EXPECT_EQ(shot.count, 2u);
  EXPECT_EQ(shot.energy, 0.0f);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].kind, uint32_t(kDamageFamilyArea));
  EXPECT_EQ(g_sent[0].delay, 0.0f);  // at once
  EXPECT_EQ(g_sent[1].kind, uint32_t(kDamageFamilyImpact));
  EXPECT_GT(g_sent[1].delay, 0.0f);
}

TEST_F(BulletHitsTest, AnAiBulletStopsAtItsFirstHitForNothing) {
  g_world = {Wall(10.0f, 0.2f), Wall(20.0f)};
  rifle.playerControlled = false;
  rifle.shotTag = 0;
  BulletShot shot;
  Fire(&shot);
  EXPECT_EQ(shot.count, 2u);
  EXPECT_EQ(shot.energy, 100.0f);  // cost 0
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].delay, 0.0f);
}

TEST_F(BulletHitsTest, ABodyMetTwiceIsDamagedOnceAndTheOneBehindToo) {
  // Body 7 has two limbs in the line; body 8 stands behind. No hit-part
  // records: plain bodies, damage x energy / penetration.
  g_world = {Body(10.0f, 7), Body(12.0f, 7), Body(20.0f, 8), Wall(30.0f)};
  rifle.penetration = 1000.0f;
  rifle.impulse = 40.0f;  // the ammunition's push goes with every record
  BulletShot shot;
  Fire(&shot);
  std::vector<Sent> damage;
  for (const Sent& s : g_sent)
    if (s.kind == kDamageFamilyDamage) damage.push_back(s);
  ASSERT_EQ(damage.size(), 3u);
  EXPECT_EQ(damage[0].target, 7u);
  EXPECT_NEAR(damage[0].amount, 50.0f, 1e-3f);
  EXPECT_EQ(damage[1].target, 7u);
  EXPECT_EQ(damage[1].amount, 0.0f);
  EXPECT_EQ(damage[2].target, 8u);
  EXPECT_GT(damage[2].amount, 0.0f);
  EXPECT_LT(damage[2].amount, 50.0f);  // the energy spent on the way
  for (const Sent& s : damage) {
    EXPECT_EQ(s.shotId, 0x0203u) << "the tag's low 16 bits";
    EXPECT_EQ(s.impulse, 40.0f) << "the ammunition's impulse";
  }
}

// A shot that does not report (a network client's copy of a shooter it
// does not own) flies and hits the same, but queues none of its records for
// the other machines: damage, impacts, exits, area damage.
TEST_F(BulletHitsTest, AShotThatDoesNotReportQueuesNoRecord) {
  g_world = {Body(10.0f, 7), Wall(20.0f, 0.2f)};
  rifle.penetration = 1000.0f;
  rifle.explosive = false;
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));  // the message pool
  std::vector<uint32_t> queued;
  std::vector<uint32_t> kinds;
  for (bool reports : {true, false}) {
    DelayedMessages_Clear();
    g_sent.clear();
    rifle.reports = reports;
    BulletShot shot;
    Fire(&shot);
    queued.push_back(DelayedMessages_Count());
    kinds.push_back(uint32_t(g_sent.size()));
  }
  DelayedMessages_Clear();
  NetGame_End();
  EXPECT_GT(queued[0], 0u);
  EXPECT_EQ(queued[1], 0u);
  EXPECT_EQ(kinds[0], kinds[1]) << "the same hits either way";
}

TEST_F(BulletHitsTest, AHeadshotIsInstantOnlyWithinTheHeadshotRange) {
  targets.characterGuid = 7;
  targets.record.parts[10] = 1;
  targets.record.exitPoint[2] = 60.3f;
  targets.entry.hitPart = 10;
  targets.record.firstEntry = &targets.entry;
  for (float range : {0.0f, -1.0f, 100.0f}) {
    g_world = {Body(60.0f, 7, 0.3f), Wall(70.0f)};
    g_sent.clear();
    rifle.maxHeadshotRange = range;
    BulletShot shot;
    Fire(&shot);
    float amount = -1.0f;
    for (const Sent& s : g_sent)
      if (s.kind == kDamageFamilyDamage) amount = s.amount;
    const bool instant = range != 0.0f;  // 60 units lies beyond a range of 0
    EXPECT_EQ(amount == 1023.0f, instant) << range;
    EXPECT_EQ(shot.headshot, instant) << range;
  }
}

TEST_F(BulletHitsTest, AKillAt120UnitsScores28TimesTheHitScoreAndATeamMateIsNoKill) {
  ScoringSettings_Reset();
  EXPECT_NEAR(BulletScore_DistanceFactor(ScoringSettings_Get(), 120.0f), 28.0f, 1e-4f);
  EXPECT_NEAR(BulletScore_DistanceFactor(ScoringSettings_Get(), 25.0f), 1.0f, 1e-4f);
  EXPECT_NEAR(BulletScore_DistanceFactor(ScoringSettings_Get(), 500.0f), 100.0f, 1e-4f);
  targets.health = 10.0f;
  targets.score = 2.0f;
  for (bool teamMate : {false, true}) {
    g_world = {Body(120.0f, 9), Wall(130.0f)};
    targets.friendGuid = teamMate ? 9 : 0;
    BulletShot shot;
    Fire(&shot);
    EXPECT_EQ(shot.kills, teamMate ? 0u : 1u);
    EXPECT_NEAR(shot.scoreSum, teamMate ? 0.0f : 56.0f, 0.5f);
    EXPECT_EQ((shot.path[3].flags & kBulletPathKillBit) != 0, !teamMate);
  }
}

// The server's HeadShotsOnly, OneShotKills and FriendlyFire settings.
struct BulletHitsSettings : GameMultiplayerAnswers {
  bool headShotsOnly = false, oneShotKills = false, friendlyFire = false;
  bool ServerSettings_HeadShotsOnly() override { return headShotsOnly; }
  bool ServerSettings_OneShotKills() override { return oneShotKills; }
  bool ServerSettings_FriendlyFire() override { return friendlyFire; }
};

TEST_F(BulletHitsTest, ServerSettingsGateBodyDamageInstantKillsAndTeamMates) {
  // Body 7, a team-mate of the shooter with 10 health: a plain body, or a
  // character hit in the chest (part 3, not the head; its damage type has
  // no scale here, so only an instant kill damages it).
  targets.friendGuid = 7;
  targets.health = 10.0f;
  targets.score = 1.0f;
  targets.record.parts[3] = 1;
  targets.record.exitPoint[2] = 60.3f;
  targets.entry.hitPart = 3;
  targets.record.firstEntry = &targets.entry;
  struct Case {
    bool character, headShotsOnly, oneShotKills, friendlyFire;
    int32_t weaponClass;
    float amount;
    uint32_t kills;
  } cases[] = {
      {false, false, false, false, 0, 50.0f, 0},   // a team-mate: damaged, not killed
      {false, false, false, true, 0, 50.0f, 1},    // friendly fire: everyone is an enemy
      {true, false, true, false, 0, 1023.0f, 0},   // every rifle hit kills, but not a team-mate
      {true, false, true, true, 0, 1023.0f, 1},
      {true, true, true, true, 0, 0.0f, 0},        // a chest hit does nothing under headshots only
      {true, false, true, true, 1, 0.0f, 0},       // no instant kill for a pistol
  };
  BulletHitsSettings settings;
  GameMultiplayerAnswers_Install(&settings);
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    targets.characterGuid = c.character ? 7 : 0;
    settings.headShotsOnly = c.headShotsOnly;
    settings.oneShotKills = c.oneShotKills;
    settings.friendlyFire = c.friendlyFire;
    rifle.weaponClass = c.weaponClass;
    g_world = {Body(60.0f, 7, 0.3f), Wall(70.0f)};
    g_sent.clear();
    BulletShot shot;
    Fire(&shot);
    float amount = -1.0f;
    for (const Sent& s : g_sent)
      if (s.kind == kDamageFamilyDamage) amount = s.amount;
    EXPECT_NEAR(amount, c.amount, 1e-3f);
    EXPECT_EQ(shot.kills, c.kills);
  }
  GameMultiplayerAnswers_Install(nullptr);
}

// The spine areas: a chest hit (parts 3, 4) whose line passes within the
// radius of Spine02, or a gut hit (parts 1, 2) near Spine01 on a character
// whose tuning allows it, kills at once; a Spine01 kill leaves the kill
// bit clear.
struct SpineTargets : Targets {
  bool BonePosition(uint32_t, uint32_t bone, Vec3* out) override {
    if (bone != wantedBone) return false;
    *out = at;
    return true;
  }
  float LowerSpineTuning(uint32_t) override { return tuning; }
  uint32_t wantedBone = 0;
  Vec3 at{0, 0, 0};
  float tuning = 100.0f;
};

TEST_F(BulletHitsTest, AShotThroughASpineAreaKillsAtOnce) {
  SpineTargets spine;
  BulletTargets_Install(&spine);
  spine.characterGuid = 7;
  spine.health = 10.0f;
  spine.score = 1.0f;
  spine.record.exitPoint[2] = 60.3f;
  spine.record.firstEntry = &spine.entry;
  rifle.maxHeadshotRange = -1.0f;  // no range limit
  struct Case {
    int32_t part;
    uint32_t bone;
    float boneX, tuning;
    bool instant, killBit;
  } cases[] = {
      {3, kBoneSpine02, 0.1f, 100.0f, true, true},
      {4, kBoneSpine02, 0.3f, 100.0f, false, false},   // beyond the 0.15 radius
      {3, kBoneSpine01, 0.1f, 100.0f, false, false},   // the chest tests Spine02 only
      {1, kBoneSpine01, 0.1f, 100.0f, true, false},
      {2, kBoneSpine01, 0.1f, 0.0f, false, false},     // the character's tuning forbids it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    for (uint8_t& part : spine.record.parts) part = 0;
    spine.record.parts[c.part] = 1;
    spine.wantedBone = c.bone;
    spine.at = Vec3{c.boneX, 0.0f, 60.2f};
    spine.tuning = c.tuning;
    g_world = {Body(60.0f, 7, 0.3f), Wall(70.0f)};
    g_sent.clear();
    BulletShot shot;
    Fire(&shot);
    float amount = -1.0f;
    for (const Sent& s : g_sent)
      if (s.kind == kDamageFamilyDamage) amount = s.amount;
    EXPECT_EQ(amount == kInstantKillDamage, c.instant);
    EXPECT_EQ(shot.kills, c.instant ? 1u : 0u);
    EXPECT_EQ((shot.path[2].flags & kBulletPathKillBit) != 0, c.killBit);
  }
  EXPECT_TRUE(Bullet_LinePassesWithin(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0.1f, 0, -0.05f}, 0.15f))
      << "behind the hit but within the radius of it";
  EXPECT_FALSE(Bullet_LinePassesWithin(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0.1f, 0, -0.2f}, 0.15f));
}

TEST_F(BulletHitsTest, OneSeedAndWorldGiveTheSamePathAndRecordsTwice) {
  auto run = [&](std::vector<Sent>* sent, BulletShot* shot) {
    g_world = {Wall(10.0f, 0.2f), Slab{Vec3{-0.5f, 0, -0.866f}, -20.0f, 0.3f}, Body(40.0f, 5), Wall(60.0f)};
    g_sent.clear();
    Random_Seed(99, 77);
    rifle.penetration = 400.0f;
    Fire(shot, 3.0f);
    *sent = g_sent;
  };
  std::vector<Sent> a, b;
  BulletShot sa, sb;
  run(&a, &sa);
  run(&b, &sb);
  ASSERT_EQ(sa.count, sb.count);
  ASSERT_GT(sa.count, 3u);
  for (uint32_t i = 0; i < sa.count; ++i) {
    EXPECT_EQ(sa.path[i].flags, sb.path[i].flags) << i;
    EXPECT_EQ(std::memcmp(&sa.path[i].position, &sb.path[i].position, sizeof(Vec3)), 0) << i;
  }
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].kind, b[i].kind);
    EXPECT_EQ(a[i].delay, b[i].delay);
    EXPECT_EQ(a[i].tag, b[i].tag);
    EXPECT_EQ(a[i].amount, b[i].amount);
  }
}

TEST(BulletNearMiss, TheClosestPointTheTwoUnitShiftAndNoneWhenTheCharacterIsHit) {
  BulletPathEvent path[3];
  for (BulletPathEvent& e : path) BulletPathEvent_Construct(&e);
  path[1].position = Vec3{0, 0, 100};
  path[2].position = Vec3{0, 0, 150};
  Vec3 p{0, 0, 0};
  ASSERT_TRUE(Bullet_NearMissPoint(Vec3{1, 0, 50}, 7, false, path, 3, 3.0f, &p));
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  EXPECT_NEAR(p.z, 50.0f, 1e-4f);
  // Answering the second query: the eyes' height, 2 units back toward the
  // middle of the segment (the closest point lies at its middle).
  ASSERT_TRUE(Bullet_NearMissPoint(Vec3{0.3f, -1.5f, 50}, 7, true, path, 3, 3.0f, &p));
  EXPECT_NEAR(p.y, -1.5f, 1e-5f);
  EXPECT_NEAR(p.z, 48.0f, 1e-3f);
  EXPECT_FALSE(Bullet_NearMissPoint(Vec3{5, 0, 50}, 7, false, path, 3, 3.0f, &p)) << "beyond the radius";
  EXPECT_FALSE(Bullet_NearMissPoint(Vec3{1, 0, 50}, 7, false, path, 1, 3.0f, &p)) << "one point";
  BulletPathEvent_SetKind(&path[1], kBulletPathEntityEntry, 10);
  path[1].word = 7;
  EXPECT_FALSE(Bullet_NearMissPoint(Vec3{1, 0, 50}, 7, false, path, 3, 3.0f, &p)) << "the bullet hit it";
  path[1].word = 8;  // another body hit in front of it: still a near miss
  EXPECT_TRUE(Bullet_NearMissPoint(Vec3{1, 0, 50}, 7, false, path, 3, 3.0f, &p));

  uint8_t payload[kNearMissPayloadSize];
  NearMiss_Payload(0xABCDu, Vec3{1, 2, 3}, 42, 0, payload);
  uint32_t words[8];
  std::memcpy(words, payload, sizeof words);
  EXPECT_EQ(words[0], 0xABCDu);
  EXPECT_EQ(words[1], 1u);  // the point follows; padding zero
  float f[4];
  std::memcpy(f, payload + 8, sizeof f);
  EXPECT_EQ(f[2], 3.0f);
  EXPECT_EQ(f[3], 1.0f);
  EXPECT_EQ(words[6], 42u);
  EXPECT_EQ(words[7], 65539u);
}

TEST(BulletPath, EventsOwnDeepCopiesAndTheTraceKeepsTheLastRicochet) {
  BulletPathEvent a, b;
  BulletPathEvent_Construct(&a);
  BulletPathEvent_Construct(&b);
  EXPECT_EQ(a.detail, nullptr);
  a.detail = new BulletHitDetail;
  BulletHitEntry e;
  e.hitPart = 4;
  for (int i = 0; i < 3; ++i) BulletHitDetail_Append(a.detail, e);
  BulletPathEvent_SetKind(&a, kBulletPathEntityEntry, 10);
  a.word = 77;
  BulletPathEvent_Assign(&b, a);
  ASSERT_NE(b.detail, nullptr);
  EXPECT_NE(b.detail, a.detail);
  EXPECT_EQ(b.detail->count, 3u);
  EXPECT_NE(b.detail->first, a.detail->first);
  EXPECT_EQ(BulletPathEvent_HitPart(b), 10u);
  BulletPathEvent_Destroy(&a);  // the copy keeps its own
  EXPECT_EQ(b.detail->count, 3u);
  BulletPathEvent_Assign(&b, a);  // a source without detail frees the target's
  EXPECT_EQ(b.detail, nullptr);

  BulletPathEvent path[4];
  for (uint32_t i = 0; i < 4; ++i) {
    BulletPathEvent_Construct(&path[i]);
    path[i].position = Vec3{float(i), 0, 0};
  }
  ShotTrace trace;
  EXPECT_EQ(BulletPath_CopyToTrace(path, 4, &trace), 4u);  // none: the count
  BulletPathEvent_SetKind(&path[1], kBulletPathRicochet, 78);
  BulletPathEvent_SetKind(&path[2], kBulletPathRicochet, 78);
  EXPECT_EQ(BulletPath_CopyToTrace(path, 4, &trace), 2u);
  EXPECT_EQ(trace.count, 4u);
  EXPECT_EQ(trace.points[3][0], 3.0f);
}

}  // namespace

// A grenade on a soldier's belt: the bullet stops at it, does no damage,
// and the holder is told {slot id, item id} after the flight time, which
// reaches the grenade.
#include "foundation/events/event_registry.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/profile/stats_block.h"
#include "game/weapons/tests/items_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/flow/game_message_kinds.h"
#include "foundation/text/name_hash.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace bullet_hits_test {

class BeltGrenade : public WeaponItem {
 public:
  BeltGrenade(WeaponSlot* s, uint32_t id) : WeaponItem(1, s, id) { count = 1; }
  bool MatchesQuery(uint32_t key) override { return key == 3; }
};

class BeltTargets : public Targets {
 public:
  WeaponHolder* HolderOf(uint32_t guid) override { return guid == characterGuid ? holder : nullptr; }
  WeaponHolder* holder = nullptr;
};

class BulletItemHitTest : public ItemsTest {
 protected:
  // A belt grenade's definition goes into the shared cache: gone with the test.
  void TearDown() override {
    ProjectileDefCache_Clear();
    ItemsTest::TearDown();
  }
  // A scoped player rifle shot along +z through the slab world; the
  // targets and record observer the caller installed are taken away after.
  static void FireScopedRifle(BulletShot* shot) {
    BulletFlight_SetRayCast(&SlabCast);
    BulletShooter s;
    s.ownerGuid = s.ownerId = 42;
    s.playerControlled = s.scoped = true;
    s.weaponClass = 0;
    s.penetration = 1000.0f;
    Bullet_Simulate(s, Vec3{0, 0, 0}, Vec3{0, 0, 1}, shot);
    BulletFlight_SetRayCast(nullptr);
    Bullet_SetRecordObserver(nullptr);
    BulletTargets_Install(nullptr);
  }
};

TEST_F(BulletItemHitTest, ABeltGrenadeStopsTheBulletAndIsToldByItsSlot) {
  DelayedMessages_Reset();
  WeaponSlot* belt = WeaponSlot_Create(holder, 2, 1, false);
  BeltGrenade* grenade = new BeltGrenade(belt, 0x3001u);
  BeltTargets targets;
  targets.holder = holder;
  targets.characterGuid = 5000;
  targets.record.itemBone = 3;
  targets.record.firstEntry = &targets.entry;
  targets.record.exitPoint[2] = 40.5f;
  BulletTargets_Install(&targets);
  g_world = {Body(40.0f, 5000), Wall(41.0f, 0.2f)};
  g_sent.clear();
  Bullet_SetRecordObserver(&Record);
  BulletShot shot;
  FireScopedRifle(&shot);

  EXPECT_TRUE(shot.itemHit);
  EXPECT_EQ(shot.count, 2u) << "stopped at the body, no exit";
  for (const Sent& r : g_sent) {
    if (r.kind == kDamageFamilyDamage) {
      EXPECT_EQ(r.amount, 0.0f);
    }
  }
  NetMessage* told = nullptr;
  for (uint32_t i = 0; DelayedMessages_At(i); ++i)
    if (DelayedMessages_At(i)->type == kMsgItemHit) told = DelayedMessages_At(i);
  ASSERT_NE(told, nullptr) << "held by the flight time";
  ASSERT_EQ(told->payloadLength, 8u);
  uint32_t words[2];
  std::memcpy(words, told->payload, 8);
  EXPECT_EQ(words[0], 2u);
  EXPECT_EQ(words[1], 0x3001u);
  EXPECT_EQ(told->destination, 5000u);
  EXPECT_TRUE(WeaponHolder_HandleMessage(holder, told));
  EXPECT_EQ(grenade->count, 0) << "the payload reached the grenade";
  DelayedMessages_Reset();
}

// The grenade explodes where it hangs: its definition's area request and
// impact held by the flight time, its bullet-camera rules pending, and the
// shooter's two statistic events.
TEST_F(BulletItemHitTest, ABeltGrenadeExplodesWhereItHangsAfterTheFlightTime) {
  BlueprintWriterBlueprint grenades;
  grenades.key = kProjectileBlueprintKey;
  BlueprintWriterProperty& g = grenades.properties.emplace_back();
  g.key = g.set.key = 0x3001u;
  g.set.entries = {AttribWriterEntry::Make(0x3E470834u, AttribWriterValue::Float(80.0f)),   // explosion damage
                   AttribWriterEntry::Make(0xEAE512D6u, AttribWriterValue::Float(2.0f)),    // inner radius
                   AttribWriterEntry::Make(0x5C3EDFA5u, AttribWriterValue::Float(6.0f)),    // outer radius
                   AttribWriterEntry::Make(NameHash_Compute("BulletCamBlueprint"), AttribWriterValue::Hash(0xBEEFu))};
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {grenades});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  DelayedMessages_Reset();
  WeaponSlot* belt = WeaponSlot_Create(holder, 2, 1, false);
  new BeltGrenade(belt, 0x3001u);
  BeltTargets targets;
  targets.holder = holder;
  targets.characterGuid = 5000;
  targets.record.itemBone = 3;
  targets.record.firstEntry = &targets.entry;
  BulletTargets_Install(&targets);
  g_world = {Body(60.0f, 5000)};
  g_world[0].subPart = 3;  // the bullet meets the grenade's own part
  g_sent.clear();
  static std::vector<AreaDamageRequest> areas;
  areas.clear();
  Bullet_SetRecordObserver([](uint32_t kind, const void* record, float delay, uint32_t tag) {
    Record(kind, record, delay, tag);
    if (kind == kDamageFamilyArea) areas.push_back(*static_cast<const AreaDamageRequest*>(record));
  });
  BulletShot shot;
  FireScopedRifle(&shot);

  ASSERT_EQ(areas.size(), 1u);
  EXPECT_FLOAT_EQ(areas[0].base.amount, 80.0f);
  EXPECT_FLOAT_EQ(areas[0].innerRadius, 2.0f);
  EXPECT_FLOAT_EQ(areas[0].outerRadius, 6.0f);
  EXPECT_NEAR(areas[0].centre[2], 60.0f, 1e-3f);
  bool impactHeld = false;
  for (const Sent& r : g_sent) {
    if (r.kind == kDamageFamilyArea) {
      EXPECT_NEAR(r.delay, 0.2f, 1e-4f) << "held by the flight time";
    }
    impactHeld = impactHeld || (r.kind == kDamageFamilyImpact && std::fabs(r.delay - 0.2f) < 1e-4f);
  }
  EXPECT_TRUE(impactHeld);
  EXPECT_EQ(shot.candidateKey, 0xBEEFu) << "the grenade's bullet-camera rules are pending";
  uint32_t grenadeShots = 0;
  for (uint32_t i = 0; DelayedMessages_At(i); ++i) {
    const NetMessage* m = DelayedMessages_At(i);
    uint32_t hash = 0;
    if (m->type == kMsgStatEvent) std::memcpy(&hash, m->payload, 4);
    grenadeShots += hash == kStatEventGrenadeShot;
  }
  EXPECT_EQ(grenadeShots, 1u);
  DelayedMessages_Reset();
  Blueprints_ReleaseAll();
}

// The end of a shot: a scoped player shot counts and posts its statistic
// event held by the whole flight; a shot that hits no body runs the miss
// hook with the scoped flag and ends the streak; a kill extends it.
void BulletShotFinishTest_OnMiss(void* context) { *static_cast<int32_t*>(context) = EventRegistry_Value(); }

TEST_F(BulletItemHitTest, TheShotEndCountsScopedShotsRunsTheMissHookAndKeepsTheStreak) {
  DelayedMessages_Reset();
  EventRegistry_Clear();
  int32_t missed = -1;
  ASSERT_TRUE(EventRegistry_Register(kHookShotMissed, &BulletShotFinishTest_OnMiss, &missed));
  BulletShooter s;
  s.ownerGuid = s.ownerId = 42;
  s.playerControlled = s.scoped = true;
  s.muzzleVelocity = 300.0f;
  holder->shotStreak = 2;
  const uint32_t before = Stats_LevelBlock().counters[kStatsScopedShots];
  BulletShot miss;
  miss.travelled = 150.0f;
  miss.count = 3;
  BulletShot_Finish(s, miss, holder);
  EXPECT_EQ(Stats_LevelBlock().counters[kStatsScopedShots], before + 1);
  EXPECT_EQ(missed, 1) << "the hook is told the shot was scoped";
  EXPECT_EQ(holder->shotStreak, 0);
  ASSERT_EQ(DelayedMessages_Count(), 1u);
  const NetMessage* event = DelayedMessages_At(0);
  EXPECT_EQ(event->type, kMsgStatEvent);
  ASSERT_EQ(event->payloadLength, 8u);
  uint32_t words[2];
  std::memcpy(words, event->payload, 8);
  EXPECT_EQ(words[0], kStatEventScopedShot);
  EXPECT_EQ(words[1], 0u) << "no character killed";

  // Unscoped, a body hit and killed: no statistic, no miss, streak up.
  DelayedMessages_Reset();
  missed = -1;
  s.scoped = false;
  BulletShot kill;
  kill.entityHit = true;
  kill.kills = 1;
  BulletShot_Finish(s, kill, holder);
  BulletShot_Finish(s, kill, holder);
  EXPECT_EQ(Stats_LevelBlock().counters[kStatsScopedShots], before + 1);
  EXPECT_EQ(missed, -1);
  EXPECT_EQ(holder->shotStreak, 2);
  EXPECT_EQ(DelayedMessages_Count(), 0u);
  EXPECT_EQ(holder->shotAuxiliary, 0.0f) << "no end-of-shot value";
  // The firearm's end-of-shot value adds up on the owner's float; 0 counts.
  s.endOfShotValue = 0.25f;
  BulletShot_Finish(s, kill, holder);
  BulletShot_Finish(s, miss, holder);
  s.endOfShotValue = 0.0f;
  BulletShot_Finish(s, kill, holder);
  EXPECT_FLOAT_EQ(holder->shotAuxiliary, 0.5f);
  EventRegistry_Clear();
}

}  // namespace

// The same board in written world collision, through the engine's cast:
// a 0.2 board (front face toward the shooter, back face away) and a wall.
#include "foundation/streams/memory_stream.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

namespace bullet_hits_test {

// A square across z at depth z, facing -z (toward the shooter) or +z.
void Quad(PhenWriterLevel* level, float z, bool facingShooter) {
  const uint32_t v = uint32_t(level->vertices.size());
  level->vertices.push_back(Vec3{-50, 50, z});
  level->vertices.push_back(Vec3{50, 50, z});
  level->vertices.push_back(Vec3{50, -50, z});
  level->vertices.push_back(Vec3{-50, -50, z});
  PhenWriterRecord r;
  if (facingShooter) r.a = v, r.b = v + 1, r.c = v + 2, r.d = v + 3;
  else r.a = v, r.b = v + 3, r.c = v + 2, r.d = v + 1;
  level->records.push_back(r);
}

class BulletWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    PhenWriterLevel level;
    Quad(&level, 10.0f, true);
    Quad(&level, 10.2f, false);
    Quad(&level, 30.0f, true);
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    for (int guard = 0; Chunk_Dispatch(&s, -1) && guard < 100; ++guard) {
    }
    Bullet_SetRecordObserver(&Record);
    g_sent.clear();
  }
  void TearDown() override {
    Bullet_SetRecordObserver(nullptr);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
};

TEST_F(BulletWorldTest, AWrittenBoardStopsFortyAndPassesFortyOne) {
  for (float energy : {39.99f, 41.0f}) {
    BulletShooter s;
    s.ownerGuid = s.ownerId = 42;
    s.playerControlled = true;
    s.weaponClass = 0;
    s.penetration = energy;
    BulletShot shot;
    Bullet_Simulate(s, Vec3{0, 0, 0}, Vec3{0, 0, 1}, &shot);
    std::vector<uint32_t> kinds;
    for (uint32_t i = 0; i < shot.count; ++i) kinds.push_back(BulletPathEvent_Kind(shot.path[i]));
    if (energy < 40.0f) {
      EXPECT_EQ(kinds, (std::vector<uint32_t>{kBulletPathMuzzle, kBulletPathSurfaceHit}));
    } else {
      EXPECT_EQ(kinds, (std::vector<uint32_t>{kBulletPathMuzzle, kBulletPathSurfaceHit, kBulletPathSurfaceExit,
                                              kBulletPathSurfaceHit}));
      EXPECT_NEAR(shot.path[2].position.z, 10.21f, 1e-3f);
      EXPECT_NEAR(shot.position.z, 30.0f, 0.05f);
    }
  }
}

}  // namespace

// A firearm in a holder fires through the same path: the observer first,
// then the bullet of its owner (not player-controlled: one ray, no delay).
#include "game/weapons/tests/firearm_test_support.h"

namespace bullet_hits_test {

std::vector<Vec3> g_observed;
void Observed(Firearm*, const Vec3& d) { g_observed.push_back(d); }

class FireBulletTest : public FirearmsTest {};

TEST_F(FireBulletTest, TheObserverSeesEachDirectionAndTheBulletHitsForItsOwner) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  g_observed.clear();
  g_sent.clear();
  g_world = {Wall(10.0f)};
  BulletFlight_SetRayCast(&SlabCast);
  Bullet_SetRecordObserver(&Record);
  Firearm_SetFireBulletObserver(&Observed);
  Firearm_FireBullet(f, Vec3{0, 0, 1});
  Firearm_FireBullet(nullptr, Vec3{1, 0, 0});  // nothing to fire: only observed
  Firearm_SetFireBulletObserver(nullptr);
  Bullet_SetRecordObserver(nullptr);
  BulletFlight_SetRayCast(nullptr);
  ASSERT_EQ(g_observed.size(), 2u);
  EXPECT_EQ(g_observed[0].z, 1.0f);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].kind, uint32_t(kDamageFamilyImpact));
  EXPECT_EQ(g_sent[0].delay, 0.0f);
}

struct HeardShots : AiService {
  struct Post {
    uint32_t source;
    Vec3 at;
    uint32_t kind;
  };
  std::vector<Post> posts;
  void AIStimulus_Post(uint32_t source, const Vec3& at, uint32_t kind, float) override {
    posts.push_back({source, at, kind});
  }
};
struct SoundSystem : AudioAnswers {
  bool Present() override { return true; }
};

// A shot reaches the AI as gunfire at the muzzle from the holder's owner,
// with a sound system in place or without (the soldiers hear the same);
// a silenced firearm stays unheard.
TEST_F(FireBulletTest, AShotIsHeardAsGunfireAtTheMuzzleUnlessSilenced) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  g_world = {};
  BulletFlight_SetRayCast(&SlabCast);
  HeardShots ai;
  SoundSystem sounds;
  AiService* aiBefore = AiService_Get();
  AiService_Install(&ai);
  Vec3 muzzle;
  Firearm_GetMuzzlePoint(f, &muzzle, false);
  const struct {
    bool silenced, soundSystem, heard;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, true}, {true, true, false}};
  for (const auto& c : cases) {
    ai.posts.clear();
    f->flagWord = c.silenced ? (f->flagWord | kFirearmSilenced) : (f->flagWord & ~kFirearmSilenced);
    if (c.soundSystem) {
      ScopedAudioAnswers audioInstall(&sounds);
      Firearm_FireBullet(f, Vec3{0, 0, 1});
    } else {
      Firearm_FireBullet(f, Vec3{0, 0, 1});
    }
    std::vector<HeardShots::Post> gunfire;
    for (const HeardShots::Post& p : ai.posts)
      if (p.kind == kFirearmGunfireStimulus) gunfire.push_back(p);
    ASSERT_EQ(gunfire.size(), c.heard ? 1u : 0u) << "silenced " << c.silenced << ", sound system " << c.soundSystem;
    if (!c.heard) continue;
    EXPECT_EQ(gunfire[0].source, holder->ownerId);
    EXPECT_EQ(Vec3_DistanceSq(gunfire[0].at, muzzle), 0.0f);
  }
  AiService_Install(aiBefore);
  BulletFlight_SetRayCast(nullptr);
}


// The shot traces the host's server handler receives.
std::vector<SentMessage> g_traces;
bool KeepTrace(NetMessage* m) {
  if (m->type != kGameMsgShotTraceRaw && m->type != kGameMsgShotTracePacked) return false;
  g_traces.push_back({m->type, m->destination, m->target, {}});
  return true;
}

// The shooter's machine starts a shot's trail itself and sends its trace to
// the host, naming the player whose machine the relay passes by: the
// player who fired it, or, for a soldier, the player of the machine that
// fired it. Played alone, or without a Character behind the gun, nothing
// is sent.
TEST_F(FireBulletTest, TheTraceNamesThePlayerWhoseMachineDrewTheTrailAlready) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  Reserve(kAmmoId)->trailA = 0x7711u;
  g_world = {Wall(10.0f)};
  BulletFlight_SetRayCast(&SlabCast);
  NetGame* g = NetGame_Get();
  const NetGame saved = *g;
  g->localPlayerId = 1000;
  g->serverHandler = &KeepTrace;
  Character shooter(holder->ownerId);
  Actor body(holder->ownerId);
  const struct {
    bool networked, character, player, playerBody;
    uint32_t target;  // 0: no trace
  } cases[] = {
      {true, true, false, false, 1000},  // the host's soldier: its own player
      {true, true, true, false, 1002},   // a player's shot: his
      {true, false, false, true, 1003},  // a player's body, without a Character here: its player
      {true, false, false, false, 0},    // no Character fires it
      {false, true, false, false, 0},    // played alone
  };
  for (const auto& c : cases) {
    g_traces.clear();
    g->networked = c.networked;
    holder->character = c.character ? &shooter : nullptr;
    holder->actor = c.playerBody ? &body : nullptr;
    body.flags = c.playerBody ? kActorFlagPlayerBody : 0;
    body.playerId = c.playerBody ? 1003 : kEntityGuidNone;
    shooter.stateFlags = c.player ? kCharStatePlayer : 0;
    shooter.playerInfoId = c.player ? 1002 : kEntityGuidNone;
    Firearm_FireBullet(f, Vec3{0, 0, 1});
    if (c.target == 0) {
      EXPECT_TRUE(g_traces.empty()) << "networked " << c.networked << ", character " << c.character;
      continue;
    }
    ASSERT_EQ(g_traces.size(), 1u) << "player " << c.player;
    EXPECT_EQ(g_traces[0].target, c.target) << "player " << c.player;
    EXPECT_EQ(g_traces[0].destination, uint32_t(kNetDestServer));
  }
  holder->character = nullptr;
  holder->actor = nullptr;
  g->networked = saved.networked;
  g->localPlayerId = saved.localPlayerId;
  g->serverHandler = saved.serverHandler;
  BulletFlight_SetRayCast(nullptr);
}

}  // namespace

namespace bullet_hits_test {

TEST_F(BulletItemHitTest, AShotItemIsTakenFromTheHostOrTheShootersMachineOnly) {
  WeaponSlot* belt = WeaponSlot_Create(holder, 2, 1, false);
  BeltGrenade* grenade = new BeltGrenade(belt, 0x3001u);
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid == 42u ? 3u : 2u; };  // the shooter 42 on machine 3
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  struct Case {
    uint32_t sender;
    bool taken;
  } cases[] = {{4, false}, {1, true}, {3, true}};
  for (const Case& c : cases) {
    grenade->count = 1;
    NetMessage* m = Msg(kMsgItemHit, {2, 0x3001u}, c.sender, 5.0f + float(c.sender));
    m->target = 42;
    WeaponHolder_HandleMessage(holder, m);
    EXPECT_EQ(grenade->count == 0, c.taken) << c.sender;
  }
  NetGame_Get()->ownerOf = nullptr;
  NetGame_Get()->machineOf = nullptr;
}

}  // namespace bullet_hits_test
