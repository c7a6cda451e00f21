// Plain and thrown items: the factory's classes, the use values, the
// throw's messages (request, release, letting go), the release point, the
// launch velocity, the pitch bands of the throw animation and the arc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "foundation/math/matrix3.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/characters/actor/actor.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "game/weapons/tests/items_test_support.h"
#include "game/weapons/tests/projectile_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/characters/actor/actor.h"

namespace {

class ThrownItemTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    slot = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
    WeaponHolder_SetAuthority(holder, true);
  }
  void TearDown() override {
    ProjectileDefCache_Clear();
    ItemsTest::TearDown();
  }
  ThrownItem* Grenade(int32_t count) {
    ThrownItem* g = ThrownItem_Cast(WeaponItem_Create(kGrenadeId, slot));
    if (g) g->SetCount(count);
    return g;
  }
  std::vector<const SentMessage*> Sent(uint16_t type) const {
    std::vector<const SentMessage*> out;
    for (const SentMessage& m : delivery.sent)
      if (m.type == type) out.push_back(&m);
    return out;
  }
  WeaponSlot* slot = nullptr;
};

TEST_F(ThrownItemTest, TheFactoryMakesPlainAndThrownItemsByWeaponType) {
  EXPECT_NE(PlainItem_Cast(WeaponItem_Create(kPlainId, slot)), nullptr);
  WeaponItem* g = WeaponItem_Create(kGrenadeId, slot);
  ASSERT_NE(ThrownItem_Cast(g), nullptr);
  EXPECT_EQ(PlainItem_Cast(g), nullptr);
  EXPECT_EQ(g->kind, 2u);
}

TEST_F(ThrownItemTest, APlainItemInUseSendsItsThreeValuesToTheOwner) {
  PlainItem* p = PlainItem_Cast(WeaponItem_Create(kPlainId, slot));
  ASSERT_NE(p, nullptr);
  p->useInt = 7;
  p->useFloat1 = 2.5f;
  p->useFloat2 = -1.0f;
  p->OnStateChange(5, 6);
  auto sent = Sent(kMsgItemUseValues);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0]->payload.size(), kItemUseValuesBytes);
  EXPECT_EQ(sent[0]->target, 5000u);
  EXPECT_EQ(sent[0]->Word(0), 7u);
  float f[2];
  std::memcpy(f, sent[0]->payload.data() + 4, 8);
  EXPECT_FLOAT_EQ(f[0], 2.5f);
  EXPECT_FLOAT_EQ(f[1], -1.0f);
  // Without authority the owner's machine sends it, not this one.
  WeaponHolder_SetAuthority(holder, false);
  p->OnStateChange(5, 6);
  EXPECT_EQ(Sent(kMsgItemUseValues).size(), 1u);
}

// The plain item's use sound: played once where its body stands, owned by
// nobody; a holder without a body in the world plays nothing.
class UseSounds : public AudioAnswers {
 public:
  const AudioSoundDefinition* FindDefinition(uint32_t hash) override {
    return hash == 0x97A1D36Eu ? &sound : nullptr;
  }
  void Play(const AudioSoundDefinition* d, int32_t* handle, const Vec3& at, float volume, uint32_t owner) override {
    plays.push_back({d->hash, at, volume, owner});
    *handle = 1;
  }
  struct Played {
    uint32_t hash;
    Vec3 at;
    float volume;
    uint32_t owner;
  };
  AudioSoundDefinition sound{0x97A1D36Eu, false};
  std::vector<Played> plays;
};

struct UserBody : public GameEntityBody {
  UserBody() : EntityCore(1, 6210), GameEntityBody(1, 6210) {}
};

TEST_F(ThrownItemTest, APlainItemSoundsItsUseAtItsBodyAndRefusesUseWhenEmpty) {
  UseSounds audio;
  AudioAnswers_Install(&audio);
  PlainItem* p = PlainItem_Cast(WeaponItem_Create(kPlainId, slot));
  ASSERT_NE(p, nullptr);
  p->OnStateChange(3, 5);
  EXPECT_TRUE(audio.plays.empty()) << "no body in the world";
  UserBody body;
  body.SetTransform(Vec3{4, 0, 2}, Matrix3_Identity());
  holder->ownerBody = &body;
  p->OnStateChange(3, 5);
  p->OnStateChange(5, 6);
  ASSERT_EQ(audio.plays.size(), 1u);
  EXPECT_EQ(audio.plays[0].hash, 0x97A1D36Eu);
  EXPECT_FLOAT_EQ(audio.plays[0].at.x, 4.0f);
  EXPECT_FLOAT_EQ(audio.plays[0].volume, 1.0f);
  EXPECT_EQ(audio.plays[0].owner, kEntityGuidNone);
  holder->ownerBody = nullptr;
  AudioAnswers_Install(nullptr);

  p->state = 3u << 4;
  p->SetCount(1);
  EXPECT_TRUE(p->CanAct(0, 0));
  p->SetCount(0);
  EXPECT_FALSE(p->CanAct(0, 0));
}

TEST_F(ThrownItemTest, AThrowAsksForOneProjectileThenLaunchesItOnce) {
  ThrownItem* g = Grenade(3);
  ASSERT_NE(g, nullptr);
  ThrownItem_SignalReady(g);
  ThrownItem_SignalReady(g);  // once per use
  auto requests = Sent(kMsgThrowRequest);
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0]->payload.size(), kThrowRequestBytes);
  EXPECT_EQ(requests[0]->Word(11), kGrenadeId);       // offset 44: the definition
  EXPECT_EQ(requests[0]->payload[48], 0u);            // held at the hand
  EXPECT_EQ(requests[0]->payload[56], 0u);            // no fuse-0 launch
  EXPECT_EQ(g->GetCount(), 2);

  g->projectileGuid = 10000077;  // as the projectile writes it
  g->fuse = 1.5f;
  g->coolDown = 0.75f;
  ThrownItem_Throw(g, Vec3{1, 2, 3}, Quat{0, 0, 0, 1}, Vec3{0, -4, 10}, 0.0f, 5.0f);
  ThrownItem_Throw(g, Vec3{1, 2, 3}, Quat{0, 0, 0, 1}, Vec3{0, -4, 10}, 0.0f, 5.0f);  // thrown already
  auto launches = Sent(kMsgProjectileLaunch);
  ASSERT_EQ(launches.size(), 1u);
  ProjectileLaunch l;
  ASSERT_TRUE(ProjectileLaunch_Read(launches[0]->payload.data(), uint32_t(launches[0]->payload.size()), &l));
  EXPECT_EQ(l.classId, kProjectileClassId);
  EXPECT_EQ(l.projectileId, 10000077u);
  EXPECT_FLOAT_EQ(l.fuse, 1.5f);
  EXPECT_FLOAT_EQ(l.velocity.z, 10.0f);
  EXPECT_FLOAT_EQ(l.position.x, 1.0f);  // no recent sample: the hand as it is
  EXPECT_TRUE(g->thrown);
  EXPECT_FLOAT_EQ(g->fuse, 0.0f);
  EXPECT_FLOAT_EQ(g->coolDownTimer, 0.75f);
  // A thrown projectile is not let go of (nothing destroys it).
  ThrownItem_Release(g, true);
  EXPECT_TRUE(Sent(2).empty());
  EXPECT_EQ(g->GetCount(), 2);
}

// A player's throw of a weapon-type-7 item counts for its achievement
// event and statistic 12; other throws and other throwers do not.
class ThrowRecords : public GameMultiplayerAnswers {
 public:
  void AchievementEvent_Dispatch(uint32_t eventId, int32_t index, float) override {
    events.push_back({eventId, index});
  }
  void Stats_Add(uint32_t stat, int32_t amount) override { stats.push_back({stat, amount}); }
  std::vector<std::pair<uint32_t, int32_t>> events, stats;
};

class ThrowerEntity : public GameEntity {
 public:
  explicit ThrowerEntity(bool player) : GameEntity(2, 5000), player_(player) {}
  bool IsPlayerControlled() override { return player_; }
  bool player_;
};

TEST_F(ThrownItemTest, APlayersThrowOfTypeSevenCountsOnce) {
  struct Case {
    const char* name;
    bool player;
    int32_t weaponType;
    bool counted;
  };
  const Case cases[] = {
      {"a player's type 7", true, 7, true},
      {"a player's type 5", true, 5, false},
      {"another thrower's type 7", false, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowRecords records;
    GameMultiplayerAnswers_Install(&records);
    ThrowerEntity thrower(c.player);
    holder->ownerEntity = &thrower;
    ThrownItem* g = Grenade(2);
    ASSERT_NE(g, nullptr);
    g->weaponType = c.weaponType;
    g->projectileGuid = 10000080;
    ThrownItem_Throw(g, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, Vec3{0, 0, 10}, 0.0f, 5.0f);
    ThrownItem_Throw(g, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, Vec3{0, 0, 10}, 0.0f, 5.0f);  // thrown already
    if (c.counted) {
      ASSERT_EQ(records.events.size(), 1u);
      EXPECT_EQ(records.events[0], (std::pair<uint32_t, int32_t>{0x1D110663u, 7}));
      ASSERT_EQ(records.stats.size(), 1u);
      EXPECT_EQ(records.stats[0], (std::pair<uint32_t, int32_t>{12u, 1}));
    } else {
      EXPECT_TRUE(records.events.empty());
      EXPECT_TRUE(records.stats.empty());
    }
    holder->ownerEntity = nullptr;
    WeaponSlot_RemoveItem(slot, kGrenadeId);
    GameMultiplayerAnswers_Install(nullptr);
  }
}

TEST_F(ThrownItemTest, LettingGoWithoutAThrowDestroysTheHeldProjectileAndGivesTheUnitBack) {
  ThrownItem* g = Grenade(2);
  ASSERT_NE(g, nullptr);
  // Nothing was asked for: nothing to let go of.
  ThrownItem_Release(g, false);
  EXPECT_TRUE(Sent(2).empty());
  ThrownItem_SignalReady(g);
  EXPECT_EQ(g->GetCount(), 1);
  g->projectileGuid = 10000078;
  ThrownItem_Release(g, true);
  auto destroys = Sent(2);
  ASSERT_EQ(destroys.size(), 1u);
  EXPECT_EQ(destroys[0]->target, 10000078u);
  EXPECT_EQ(g->projectileGuid, kEntityGuidNone);
  EXPECT_FALSE(g->signalled);
  EXPECT_EQ(g->GetCount(), 2);  // forced: the unit is back
  // Unforced and not cancelled: the projectile goes, the unit stays used.
  ThrownItem_SignalReady(g);
  g->projectileGuid = 10000079;
  ThrownItem_Release(g, false);
  EXPECT_EQ(Sent(2).size(), 2u);
  EXPECT_EQ(g->GetCount(), 1);
}

// The hand is the release bone of the actor's model when the model has it,
// else the actor's own transform.
class HandBone : public WeaponActorOps {
 public:
  bool BoneTransform(Actor*, uint32_t bone, Vec3* position, Matrix3* rotation) override {
    asked = bone;
    if (bone != kHand) return false;
    *position = Vec3{5, 1.5f, 2};
    *rotation = Matrix3_Identity();
    return true;
  }
  static constexpr uint32_t kHand = 0x4A4D0001u;
  uint32_t asked = 0;
};

TEST_F(ThrownItemTest, TheHandIsTheReleaseBoneWhenTheModelHasIt) {
  HandBone ops;
  WeaponActorOps_Install(&ops);
  Actor actor(9320);
  actor.SetTransform(Vec3{1, 0, 1}, Matrix3_Identity());
  ThrownItem* g = Grenade(1);
  ASSERT_NE(g, nullptr);
  Vec3 hand;
  Quat q;
  g->releaseBone = HandBone::kHand;
  ThrownItem_HandTransform(g, &actor, &hand, &q);
  EXPECT_EQ(ops.asked, HandBone::kHand);
  EXPECT_FLOAT_EQ(hand.x, 5.0f);
  EXPECT_FLOAT_EQ(hand.y, 1.5f);
  g->releaseBone = 0x4A4D0002u;  // a bone the model lacks
  ThrownItem_HandTransform(g, &actor, &hand, &q);
  EXPECT_FLOAT_EQ(hand.x, 1.0f);
  EXPECT_FLOAT_EQ(hand.y, 0.0f);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  WeaponActorOps_Install(nullptr);
}

TEST_F(ThrownItemTest, TheReleasePointIsInterpolatedOnlyFromASampleUnderOneSecondOld) {
  ThrownItem* g = Grenade(1);
  ASSERT_NE(g, nullptr);
  ThrownItem_Sample(g, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}, 9.0f);
  ThrownItem_Sample(g, Vec3{1, 0, 0}, Quat{0, 0, 0, 1}, 10.0f);
  const Vec3 hand{2, 0, 0};
  Vec3 p;
  Quat q;
  // Half way between the last sample (t 10) and now (t 10.5), linear since
  // the previous sample is a second older than now.
  ThrownItem_ReleasePoint(g, hand, Quat{0, 0, 0, 1}, Vec3{0, 0, 0}, 10.25f, 10.5f, &p, &q);
  EXPECT_NEAR(p.x, 1.5f, 1e-4f);
  // Moved along the velocity by the time the physics is behind.
  ThrownItem_ReleasePoint(g, hand, Quat{0, 0, 0, 1}, Vec3{0, 0, 4}, 10.25f, 10.5f, &p, &q);
  EXPECT_NEAR(p.z, 1.0f, 1e-4f);
  // One second after the last sample the hand is taken as it is.
  ThrownItem_ReleasePoint(g, hand, Quat{0, 0, 0, 1}, Vec3{0, 0, 4}, 10.25f, 11.0f, &p, &q);
  EXPECT_FLOAT_EQ(p.x, 2.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  // A recent previous sample bends the path (Hermite): still between the
  // ends, and the ends themselves are met.
  ThrownItem_Sample(g, Vec3{1.8f, 0, 0}, Quat{0, 0, 0, 1}, 10.4f);
  ThrownItem_ReleasePoint(g, hand, Quat{0, 0, 0, 1}, Vec3{0, 0, 0}, 10.4f, 10.5f, &p, &q);
  EXPECT_NEAR(p.x, 1.8f, 1e-4f);
  ThrownItem_ReleasePoint(g, hand, Quat{0, 0, 0, 1}, Vec3{0, 0, 0}, 10.5f, 10.5f, &p, &q);
  EXPECT_NEAR(p.x, 2.0f, 1e-4f);
}

TEST_F(ThrownItemTest, TheLaunchVelocityRaisesThePitchWithinTheLimits) {
  ProjectileDef def;
  def.throwSpeed = 10.0f;
  def.launchPitchOffset = 0.5f;
  def.minPitch = -0.2f;
  def.maxPitch = 1.0f;
  // Horizontal: raised by the offset (y points down).
  Vec3 v = ThrownItem_ComputeLaunchVelocity(Vec3{0, 0, 2}, &def);
  EXPECT_NEAR(Vec3_Length(v), 10.0f, 1e-4f);
  EXPECT_NEAR(v.y, -10.0f * std::sin(0.5f), 1e-4f);
  EXPECT_NEAR(v.x, 0.0f, 1e-5f);
  // Steeply up: clamped to the maximum.
  v = ThrownItem_ComputeLaunchVelocity(Vec3{1, -3, 0}, &def);
  EXPECT_NEAR(v.y, -10.0f * std::sin(1.0f), 1e-4f);
  EXPECT_GT(v.x, 0.0f);
  // Steeply down: raised, yet no lower than the minimum.
  v = ThrownItem_ComputeLaunchVelocity(Vec3{0, 1, 0.01f}, &def);
  EXPECT_NEAR(v.y, 10.0f * std::sin(0.2f), 1e-3f);
  EXPECT_FLOAT_EQ(Vec3_Length(ThrownItem_ComputeLaunchVelocity(Vec3{0, 0, 1}, nullptr)), 0.0f);
}

// A soldier's throw is fitted to land on his target: the arc from the hand
// with the fitted velocity passes through the target, at the pitch of the
// line to it raised by the offset; past the reach (speed^2 / g) it is
// marked out of reach, and a target straight below has no arc.
TEST(ThrowLaunchVelocity, FittedToLandOnTheTarget) {
  ProjectileDef def;
  def.throwSpeed = 14.0f;
  def.launchPitchOffset = 0.1745f;
  def.minPitch = -1.5f;
  def.maxPitch = 1.2f;
  def.physicsScale = 1.0f;
  const Vec3 hand{1, -1.5f, 2};
  struct Case {
    Vec3 target;
    bool reaches;
  } cases[] = {
      {{1, 0, 9}, true},            // 7 m ahead on the floor
      {{-9, 0, -8}, true},          // 14 m behind and aside
      {{1, -3.0f, 12}, true},       // up on a ledge 10 m away
      {{1, 0, 2.4f}, true},         // at his feet: reached, for the caller to refuse
      {{1, 0, 22}, false},          // 20 m: beyond 14^2 / 10
  };
  for (const Case& c : cases) {
    bool reaches = !c.reaches;
    const Vec3 v = ThrownItem_FitLaunchVelocity(hand, c.target, &def, &reaches);
    EXPECT_EQ(reaches, c.reaches) << c.target.z;
    const float dx = c.target.x - hand.x, dz = c.target.z - hand.z, d = std::sqrt(dx * dx + dz * dz);
    const float pitch = std::atan2(hand.y - c.target.y, d) + def.launchPitchOffset;
    const float flat = std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_NEAR(std::atan2(-v.y, flat), pitch, 1e-4f) << c.target.z;
    // Where the arc (gravity 10, y down) is over the target's distance.
    const float t = d / flat;
    EXPECT_NEAR(hand.y + v.y * t + 5.0f * t * t, c.target.y, 1e-3f) << c.target.z;
    EXPECT_NEAR(hand.x + v.x * t, c.target.x, 1e-3f);
    EXPECT_NEAR(hand.z + v.z * t, c.target.z, 1e-3f);
  }
  bool reaches = true;
  EXPECT_FLOAT_EQ(Vec3_Length(ThrownItem_FitLaunchVelocity(hand, Vec3{1, 0, 2}, &def, &reaches)), 0.0f);
  EXPECT_FALSE(reaches);
  EXPECT_FLOAT_EQ(Vec3_Length(ThrownItem_FitLaunchVelocity(hand, Vec3{1, 0, 9}, nullptr, &reaches)), 0.0f);
}

TEST(ThrowAnimBands, EachPostureTestsItsBandsInOrder) {
  const float l1 = 0.3f, l2 = -0.2f, l3 = -1.2f;
  struct Case {
    int32_t posture;
    float h;
    uint32_t anim;
  } cases[] = {
      {0, l1, 0x47D3C158u},          // exactly l1: the middle band
      {0, l1 + 0.01f, 0x6FF2D831u},  // just above l1, below -l3
      {0, -l1 - 0.01f, 0x6FF2D82Bu},
      {0, 1.5f, 0u},                 // above every band
      {2, l2, 0x6FF2D82Bu},          // exactly l2
      {2, 0.0f, 0x47D3C158u},
      {2, 0.5f, 0x6FF2D831u},
      {2, -1.3f, 0u},
      {1, -l2, 0x6FF2D831u},
      {1, 0.0f, 0x47D3C158u},
      {1, -0.5f, 0x6FF2D82Bu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThrownItem_ChooseThrowAnim(c.posture, c.h, l1, l2, l3), c.anim) << c.posture << " " << c.h;
}

// A floor at a height: every move that crosses it stops there.
struct Floor : public ThrowArcSweep {
  explicit Floor(float y) : y(y) {}
  bool Sweep(const Vec3& a, const Vec3& b, uint32_t flags, uint32_t, uint32_t filter, Vec3* hit) override {
    lastFlags = flags;
    lastFilter = filter;
    ++sweeps;
    if (!(a.y < y && b.y >= y)) return false;
    const float f = (y - a.y) / (b.y - a.y);
    *hit = Vec3{a.x + (b.x - a.x) * f, y, a.z + (b.z - a.z) * f};
    return true;
  }
  float y;
  uint32_t lastFlags = 0, lastFilter = 0;
  int sweeps = 0;
};

TEST(ThrowArc, TheArcEndsAtTheFirstContactOrAtTheFuseWithTwentyToFortyPoints) {
  ProjectileDef def;
  def.timer = 2.0f;
  ThrowArc arc;
  Floor none(1e9f);
  // Nothing met: the arc runs to the fuse; ceil(2 x 20) + 1 = 41 points, at most 40.
  ThrowArc_Simulate(&arc, Vec3{0, 0, 0}, Vec3{0, -5, 5}, &def, &none);
  EXPECT_FLOAT_EQ(arc.endTime, 2.0f);
  EXPECT_EQ(arc.count, kThrowArcMaxPoints);
  EXPECT_EQ(none.sweeps, 8);
  EXPECT_EQ(none.lastFlags, 0x204u);
  EXPECT_EQ(none.lastFilter, 0x13u);
  EXPECT_NEAR(arc.points[arc.count - 1].z, 10.0f, 1e-4f);
  EXPECT_NEAR(arc.points[arc.count - 1].y, -10.0f + 0.5f * 10.0f * 4.0f, 1e-4f);
  // The ground at y 0 below a flat throw: met within the first chords.
  Floor ground(0.0f);
  ThrowArc_Simulate(&arc, Vec3{0, -0.5f, 0}, Vec3{0, 0, 5}, &def, &ground);
  EXPECT_GT(arc.endTime, 0.0f);
  EXPECT_LT(arc.endTime, 0.5f);
  EXPECT_EQ(arc.count, kThrowArcMinPoints);  // a short arc keeps 20 points
  EXPECT_FLOAT_EQ(arc.points[arc.count - 1].y, 0.0f);
  // A fuse of 0: no steps, 20 points on the start.
  def.timer = 0.0f;
  Floor counting(1e9f);
  ThrowArc_Simulate(&arc, Vec3{3, 4, 5}, Vec3{0, 0, 5}, &def, &counting);
  EXPECT_EQ(counting.sweeps, 0);
  ASSERT_EQ(arc.count, kThrowArcMinPoints);
  for (uint32_t i = 0; i < arc.count; ++i) EXPECT_FLOAT_EQ(arc.points[i].x, 3.0f);
}

// The AI's question of an item: from the holder's actor, as the arc
// preview would throw; nothing without an actor.
TEST_F(ThrownItemTest, TheItemsLandingIsPredictedFromItsActorsHand) {
  ThrownItem* g = Grenade(1);
  ASSERT_NE(g, nullptr);
  Floor ground(1.0f);
  ThrowArcSweep_Install(&ground);
  EXPECT_FLOAT_EQ(Vec3_Length(ThrownItem_PredictLanding(g)), 0.0f) << "no actor";
  EXPECT_EQ(ground.sweeps, 0);
  Actor actor(9330);
  actor.SetTransform(Vec3{2, 0, 3}, Matrix3_Identity());
  holder->actor = &actor;
  const Vec3 at = ThrownItem_PredictLanding(g);
  EXPECT_FLOAT_EQ(at.y, 1.0f) << "on the ground below the hand";
  EXPECT_GT(ground.sweeps, 0);
  EXPECT_EQ(ground.lastFilter, 0x11u);
  Floor none(1e9f);
  ThrowArcSweep_Install(&none);
  EXPECT_FLOAT_EQ(Vec3_Length(ThrownItem_PredictLanding(g)), 0.0f) << "nothing met within 3 s";
  holder->actor = nullptr;
  ThrowArcSweep_Install(nullptr);
}

TEST(ThrowArc, TheLandingPredictionAnswersTheFirstContactWithinThreeSeconds) {
  ProjectileDef def;
  Floor ground(0.0f);
  const Vec3 at = ThrownItem_PredictLandingFrom(Vec3{0, -1, 0}, Vec3{0, 0, 4}, &def, &ground);
  EXPECT_FLOAT_EQ(at.y, 0.0f);
  EXPECT_GT(at.z, 0.0f);
  EXPECT_EQ(ground.lastFilter, 0x11u);
  Floor none(1e9f);
  const Vec3 miss = ThrownItem_PredictLandingFrom(Vec3{0, 0, 0}, Vec3{0, 0, 4}, &def, &none);
  EXPECT_EQ(none.sweeps, 12);
  EXPECT_FLOAT_EQ(Vec3_Length(miss), 0.0f);
  EXPECT_FLOAT_EQ(Vec3_Length(ThrownItem_PredictLandingFrom(Vec3{0, 0, 0}, Vec3{0, 0, 4}, nullptr, &ground)), 0.0f);
}

}  // namespace

namespace {

// An owner body that makes the held projectile at once, as the owner's
// character does on the throw request.
struct OwnerBody : public GameEntityBody {
  OwnerBody() : EntityCore(1, 6100), GameEntityBody(1, 6100) {}
};
class SpawningDelivery : public RecordingDelivery {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    if (m->type == kMsgThrowRequest && item) item->projectileGuid = 10000091;
    return Keep(m);
  }
  ThrownItem* item = nullptr;
};

TEST_F(ThrownItemTest, AUseRunsRaiseCookThrowAndBackWithOneRequestAndOneLaunch) {
  OwnerBody body;
  holder->ownerBody = &body;
  SpawningDelivery spawning;
  NetDeliveryHooks_Install(&spawning);
  ThrownItem* g = Grenade(3);
  ASSERT_NE(g, nullptr);
  spawning.item = g;
  g->state = 3u << 4;
  ASSERT_TRUE(WeaponItem_SetCode(g, 5));
  // Without a body animation every event counts as reached: the whole use
  // runs within the frame.
  g->Step();
  EXPECT_EQ(WeaponItem_S(g), 3u);
  int requests = 0, launches = 0, destroys = 0;
  for (const SentMessage& m : spawning.sent) {
    requests += m.type == kMsgThrowRequest;
    launches += m.type == kMsgProjectileLaunch;
    destroys += m.type == 2;
  }
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(launches, 1);
  EXPECT_EQ(destroys, 0);
  EXPECT_EQ(g->GetCount(), 2);
  // The launched projectile is gone from the item once it is back at rest.
  EXPECT_EQ(g->projectileGuid, kEntityGuidNone);
  EXPECT_FALSE(g->thrown);
  for (const SentMessage& m : spawning.sent)
    if (m.type == kMsgProjectileLaunch) {
      ProjectileLaunch l;
      ASSERT_TRUE(ProjectileLaunch_Read(m.payload.data(), uint32_t(m.payload.size()), &l));
      EXPECT_EQ(l.projectileId, 10000091u);
      EXPECT_GT(l.fuse, 0.0f);  // cooked less than the definition's timer
      EXPECT_LE(l.fuse, 5.0f);
    }
  NetDeliveryHooks_Install(&delivery);
  holder->ownerBody = nullptr;
}


constexpr uint32_t kRaiseAnim = 0xA7450D16u, kCookAnim = 0xA7415390u, kThrowAnim = 0x418F2235u;
constexpr uint32_t kThrowAltAnim = 0x3A086B2Au;

// A thrower with a body whose animations the test drives.
class AnimatedThrowTest : public ThrownItemTest {
 protected:
  void SetUp() override {
    ThrownItemTest::SetUp();
    WeaponActorOps_Install(&ops);
    holder->actor = &actor;
    holder->ownerBody = &actor;
  }
  void TearDown() override {
    NetDeliveryHooks_Install(&delivery);
    holder->actor = nullptr;
    holder->ownerBody = nullptr;
    WeaponActorOps_Install(nullptr);
    ThrownItemTest::TearDown();
  }
  AnimatedBody ops;
  Actor actor{6120};
};

TEST_F(AnimatedThrowTest, TheStateAnimationsHoldEachStepUntilTheirEvents) {
  SpawningDelivery spawning;
  NetDeliveryHooks_Install(&spawning);
  ThrownItem* g = Grenade(3);
  ASSERT_NE(g, nullptr);
  spawning.item = g;
  auto count = [&](uint16_t type) {
    int n = 0;
    for (const SentMessage& m : spawning.sent) n += m.type == type;
    return n;
  };
  g->state = 3u << 4;
  ASSERT_TRUE(WeaponItem_SetCode(g, 5));
  g->Step();
  // Raising: the weapon put away, the raise with its ".Delta" companion; no
  // projectile asked for before the raise's ready event.
  ASSERT_EQ(WeaponItem_S(g), 5u);
  ASSERT_EQ(ops.plays.size(), 1u);
  EXPECT_EQ(ops.plays[0].anim, kRaiseAnim);
  EXPECT_EQ(ops.plays[0].delta, NameHash_Continue(kRaiseAnim, ".Delta"));
  EXPECT_EQ(ops.plays[0].flags, 13u);
  EXPECT_EQ(ops.putAway, 1);
  EXPECT_TRUE(g->handsBusy);
  EXPECT_EQ(count(kMsgThrowRequest), 0);
  ops.events[kRaiseAnim] = 0x1000000u;
  g->Step();
  EXPECT_EQ(count(kMsgThrowRequest), 1);
  EXPECT_EQ(g->GetCount(), 2);
  // The raise ends: cooking, with its animation, the fuse and the arc.
  ops.playing.erase(kRaiseAnim);
  g->Step();
  g->Step();
  ASSERT_EQ(WeaponItem_S(g), 6u);
  EXPECT_EQ(ops.plays.back().anim, kCookAnim);
  EXPECT_EQ(ops.plays.back().flags, 0x1000Du);
  EXPECT_NE(g->arcPreview, nullptr);
  EXPECT_GT(g->fuse, 0.0f);
  // The cook ends (the button let go): the throw plays and waits for its
  // release event; the projectile is launched once, at that event.
  ops.playing.erase(kCookAnim);
  g->Step();
  g->Step();
  ASSERT_EQ(WeaponItem_S(g), 7u);
  EXPECT_EQ(g->arcPreview, nullptr);
  EXPECT_EQ(ops.plays.back().anim, kThrowAnim);
  EXPECT_FLOAT_EQ(ops.plays.back().weight, 0.2f);
  EXPECT_EQ(count(kMsgProjectileLaunch), 0);
  ops.events[kThrowAnim] = 0x8000000u;
  g->Step();
  EXPECT_EQ(count(kMsgProjectileLaunch), 1);
  EXPECT_TRUE(g->handsBusy) << "the weapon comes back at the throw's event 0x100";
  ops.events[kThrowAnim] = 0x8000000u | 0x100u;
  g->Step();
  EXPECT_EQ(ops.takenBack, 1);
  EXPECT_FALSE(g->handsBusy);
  ops.playing.erase(kThrowAnim);
  g->Step();
  g->Step();
  EXPECT_EQ(WeaponItem_S(g), 3u);
  EXPECT_EQ(count(kMsgProjectileLaunch), 1);
  EXPECT_EQ(count(kMsgThrowRequest), 1);
  EXPECT_EQ(count(2), 0);
}

TEST_F(AnimatedThrowTest, TheThrowAnimationFollowsCoverAndQuickThrows) {
  ThrownItem* g = Grenade(2);
  ASSERT_NE(g, nullptr);
  struct Case {
    const char* name;
    bool cover, quick;
    float lean;
    uint32_t anim, flags;
  };
  const Case cases[] = {
      {"standing", false, false, 0.0f, kThrowAnim, 13u},
      {"in cover", true, false, 0.0f, kThrowAltAnim, 13u},
      {"a quick throw leaning", false, true, 0.5f, kThrowAltAnim, 13u},
      {"a quick throw upright", false, true, 0.0f, kThrowAnim, 13u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ops.cover = c.cover;
    ops.lean = c.lean;
    g->quickThrow = c.quick;
    ThrownItem_PlayStateAnim(g, 7);
    ASSERT_FALSE(ops.plays.empty());
    EXPECT_EQ(ops.plays.back().anim, c.anim);
    EXPECT_EQ(ops.plays.back().flags, c.flags);
    EXPECT_EQ(g->stateAnim, c.anim);
  }
  // A state without an animation plays nothing and keeps no handle.
  const size_t before = ops.plays.size();
  ThrownItem_PlayStateAnim(g, 3);
  EXPECT_EQ(ops.plays.size(), before);
}

TEST_F(AnimatedThrowTest, UseModeInterruptAndUseFollowTheStateTheCoolDownAndTheBody) {
  holder->actor = nullptr;
  ThrownItem* g = Grenade(1);
  ASSERT_NE(g, nullptr);
  g->state = 3u << 4;
  EXPECT_EQ(ThrownItem_GetUseMode(g), 3u) << "idle";
  g->state = 6u << 4;
  EXPECT_EQ(ThrownItem_GetUseMode(g), 0u) << "busy with no actor";
  actor.activeFlags |= kActorActiveFlag;
  holder->actor = &actor;
  EXPECT_EQ(ThrownItem_GetUseMode(g), 1u);
  g->state = 7u << 4;
  EXPECT_EQ(ThrownItem_GetUseMode(g), 0u) << "throwing";
  EXPECT_TRUE(ThrownItem_IsThrowing(g));
  EXPECT_TRUE(ThrownItem_CanInterrupt(g, false));
  // The cool-down refuses a use of an active actor; an empty item never.
  g->state = 3u << 4;
  EXPECT_TRUE(ThrownItem_CanUse(g));
  g->coolDownTimer = 0.5f;
  EXPECT_FALSE(ThrownItem_CanUse(g));
  EXPECT_FALSE(g->CanAct(0, 0));
  g->coolDownTimer = 0.0f;
  g->SetCount(0);
  EXPECT_FALSE(ThrownItem_CanUse(g));
  g->attachment = 0x7777u;
  EXPECT_TRUE(ThrownItem_IsTracked(g, 0x7777u));
  EXPECT_FALSE(ThrownItem_IsTracked(g, 0x7778u));
}

TEST_F(ThrownItemTest, AQuickThrowMessageMarksARaiseOnAMachineWithoutAuthority) {
  ThrownItem* g = Grenade(1);
  ASSERT_NE(g, nullptr);
  NetMessage m{};
  m.type = kGameMsgItemRequest;
  m.sender = kNetMachineLocal;
  g->state = 5u << 4;
  g->HandleMessage(&m);
  EXPECT_FALSE(g->quickThrow) << "the authority decides its own throws";
  WeaponHolder_SetAuthority(holder, false);
  g->HandleMessage(&m);
  EXPECT_TRUE(g->quickThrow);
}

// The ribbon of the arc: made once there are points, moved after, given
// the points and the fade, removed with the preview.
class RibbonEffects : public RenderEffectsAnswers {
 public:
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t kind, uint32_t owner) override {
    spawns.push_back({templateId, kind, owner});
    return 71;
  }
  void SetEffectTransform(uint32_t id, const Vec3&, const Matrix3&, uint32_t) override { moved += id == 71; }
  void SetRibbonPoints(uint32_t id, const Vec3* points, uint32_t count, float fade) override {
    lastId = id;
    lastCount = count;
    lastFade = fade;
    if (count) lastPoint = points[count - 1];
  }
  void QueueRemove(uint32_t* id) override {
    removed.push_back(*id);
    *id = 0;
  }
  struct SpawnCall {
    uint32_t templateId, kind, owner;
  };
  std::vector<SpawnCall> spawns;
  std::vector<uint32_t> removed;
  int moved = 0;
  uint32_t lastId = 0, lastCount = 0;
  float lastFade = -1.0f;
  Vec3 lastPoint{0, 0, 0};
};

TEST(ThrowArc, ThePreviewDrawsItsRibbonFadingInAndRemovesItAtTheEnd) {
  RibbonEffects fx;
  RenderEffectsAnswers_Install(&fx);
  ProjectileDef def;
  def.arcEffect = 0xA2C0u;
  def.timer = 1.0f;
  {
    ThrowArcPreview p(&def);
    p.fadeMode = 1;
    p.fadeValue = 0.0f;
    p.velocity = Vec3{0, 0, 10};
    ThrowArcPreview_Update(&p, 0.25f, nullptr);
    ASSERT_EQ(fx.spawns.size(), 1u);
    EXPECT_EQ(fx.spawns[0].templateId, 0xA2C0u);
    EXPECT_EQ(fx.spawns[0].kind, 1039u);
    EXPECT_EQ(fx.spawns[0].owner, kEntityGuidNone);
    EXPECT_EQ(fx.lastId, 71u);
    EXPECT_EQ(fx.lastCount, 21u);  // ceil(1 s x 20) + 1
    EXPECT_FLOAT_EQ(fx.lastFade, 0.25f);
    EXPECT_NEAR(fx.lastPoint.z, 10.0f, 1e-4f);  // the arc's end at the fuse
    for (int i = 0; i < 5; ++i) ThrowArcPreview_Update(&p, 0.25f, nullptr);
    EXPECT_EQ(fx.spawns.size(), 1u) << "moved, not made again";
    EXPECT_EQ(fx.moved, 5);
    EXPECT_FLOAT_EQ(fx.lastFade, 1.0f) << "clamped";
    p.fadeMode = 3;
    ThrowArcPreview_Update(&p, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(fx.lastFade, 0.5f);
  }
  ASSERT_EQ(fx.removed.size(), 1u);
  EXPECT_EQ(fx.removed[0], 71u);
  // A definition without an arc effect only hides the arc.
  def.arcEffect = 0;
  {
    ThrowArcPreview p(&def);
    ThrowArcPreview_Update(&p, 0.25f, nullptr);
  }
  EXPECT_EQ(fx.spawns.size(), 1u);
  RenderEffectsAnswers_Install(nullptr);
}
}  // namespace

namespace {

constexpr uint32_t kMarkers = 0x6161u, kNoMarkers = 0x6262u, kManyMarkers = 0x6363u;

bool HasBone(void* context, uint32_t bone) {
  const std::vector<uint32_t>& bones = *static_cast<std::vector<uint32_t>*>(context);
  for (uint32_t b : bones)
    if (b == bone) return true;
  return false;
}

AttribWriterEntry Marker(const char* key, uint32_t bone) {
  return AttribWriterEntry::Make(NameHash_Compute(key), AttribWriterValue::Hash(bone));
}
AttribWriterEntry Count(int32_t n) { return AttribWriterEntry::Make(0x26D1F023u, AttribWriterValue::Int(n)); }

TEST(ThrownItemMarkers, TheMarkerIsChosenByTheActorAndMovesOnToABoneTheModelHas) {
  ProjectileTest_LoadDefinitions({{kMarkers, {Count(3), Marker("MarkerPoint", 0xA0), Marker("MarkerPoint1", 0xA1),
                                              Marker("MarkerPoint2", 0xA2)}},
                                  {kNoMarkers, {Count(0), Marker("MarkerPoint", 0xA0)}},
                                  {kManyMarkers, {Count(2000000000), Marker("MarkerPoint9", 0xA9)}}});
  const AttribSet* markers = Blueprint_FindProperty(kProjectileBlueprintKey, kMarkers);
  ASSERT_NE(markers, nullptr);
  std::vector<uint32_t> all{0xA0, 0xA1, 0xA2}, lastOnly{0xA2}, none;
  EXPECT_EQ(ThrownItem_ChooseMarkerBone(markers, 4, &HasBone, &all), 0xA1u);   // 4 mod 3
  EXPECT_EQ(ThrownItem_ChooseMarkerBone(markers, 3, &HasBone, &all), 0xA0u);
  EXPECT_EQ(ThrownItem_ChooseMarkerBone(markers, 3, &HasBone, &lastOnly), 0xA2u);
  EXPECT_EQ(ThrownItem_ChooseMarkerBone(markers, 3, &HasBone, &none), 0u);
  // A count of 0 from the data attaches nothing (no division by it).
  EXPECT_EQ(ThrownItem_ChooseMarkerBone(Blueprint_FindProperty(kProjectileBlueprintKey, kNoMarkers), 3, &HasBone,
                                        &all),
            0u);
  // A count beyond the ten keys tries the ten and stops.
  std::vector<uint32_t> nine{0xA9};
  EXPECT_EQ(ThrownItem_ChooseMarkerBone(Blueprint_FindProperty(kProjectileBlueprintKey, kManyMarkers), 1, &HasBone,
                                        &nine),
            0xA9u);
  Blueprints_ReleaseAll();
}

}  // namespace
