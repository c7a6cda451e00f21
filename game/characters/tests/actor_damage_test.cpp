// The body's damage and death: the reaction choosers over a writer-made
// hit-reaction set, the kill statistics, the upward throw of a blast, the
// ragdoll entry, the held death and the ragdoll clean-up times.
#include <cmath>
#include <cstring>
#include <vector>

#include "animation/services/game_characters_hit_reactions.h"
#include "game/flow/services/damage_record.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/character/character_damage.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/testsupport/player_seams.h"

namespace {
constexpr uint32_t kReactTestSet = 0x5E7A0001u;
constexpr uint32_t kReactTestRifle = 0x5E7A0002u;
constexpr uint32_t kReactTestBlast = 0x5E7A0003u;

uint32_t Key(const char* text) { return NameHash_Compute(text); }

class ActorDamageTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    BlueprintWriterBlueprint sets;
    sets.key = kHitReactionSetBlueprint;
    BlueprintWriterProperty& p = sets.properties.emplace_back();
    p.key = p.set.key = kReactTestSet;
    auto add = [&p](uint32_t key, const AttribWriterValue& v) { p.set.entries.push_back(AttribWriterEntry::Make(key, v)); };
    add(Key("Torso.BackHit.NumberOfVersions"), AttribWriterValue::Int(2));
    add(Key("Torso.BackHit.Anim0") + 1, AttribWriterValue::Hash(0xB1));
    add(Key("Torso.BackHit.Anim0") + 2, AttribWriterValue::Hash(0xB2));
    add(Key("Torso.LeftHit.Anim0") + 1, AttribWriterValue::Hash(0x1E));
    add(Key("Torso.RightHit.Anim0") + 1, AttribWriterValue::Hash(0x21));
    add(Key("Torso.FrontHit.Anim0") + 1, AttribWriterValue::Hash(0xF1));
    add(Key(".Anim0") + 1, AttribWriterValue::Hash(0xBA2E));
    add(Key("Legs.BackHit.Anim0") + 1, AttribWriterValue::Hash(0x1B));
    add(Key("Legs.FrontHit.Anim0") + 1, AttribWriterValue::Hash(0x1F));
    add(Key("Legs.LeftHit.Anim0") + 1, AttribWriterValue::Hash(0x1E1));
    add(Key("Legs.RightHit.Anim0") + 1, AttribWriterValue::Hash(0x1E2));
    BlueprintWriterBlueprint weapons;
    weapons.key = kWeaponCategory;
    BlueprintWriterProperty& w = weapons.properties.emplace_back();
    w.key = w.set.key = kReactTestRifle;
    w.set.entries.push_back(AttribWriterEntry::Make(kWeaponTypeKey, AttribWriterValue::Int(1)));
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeCategory;
    BlueprintWriterProperty& t = types.properties.emplace_back();
    t.key = t.set.key = kReactTestBlast;
    t.set.entries.push_back(AttribWriterEntry::Make(kDamageTypeIsExplosive, AttribWriterValue::Bool(true)));
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, false, {sets, weapons, types});
    ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
    set_ = Blueprint_FindProperty(kHitReactionSetBlueprint, kReactTestSet);
    ASSERT_NE(set_, nullptr);
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    GameType_Reset();
    CharactersTest::TearDown();
  }
  static DamageRecord Dmg(uint32_t type, Vec3 direction, float impulse = 10.0f) {
    DamageRecord r;
    r.header[0] = 7;
    r.header[1] = 999;
    r.header[3] = type;
    DamageRecord_SetAmount(&r, 200.0f);
    DamageRecord_SetDirection(&r, direction);
    DamageRecord_SetImpulseStrength(&r, impulse);
    DamageRecord_SetHitPart(&r, -1);
    return r;
  }
  const AttribSet* set_ = nullptr;
};
}  // namespace

// Facing +z (identity): a shot along the forward axis hits the back; one
// straight across picks the side by its sign; missing versions give the
// first; a part above 77 reads the bare texts.
TEST_F(ActorDamageTest, ReactionsByDirectionVersionAndRegion) {
  const Matrix3 m = Matrix3_Identity();
  Random_Seed(11, 22);
  std::vector<uint32_t> back;
  for (int i = 0; i < 40; ++i) back.push_back(HitReaction_ChooseIn(set_, m, 0, Vec3{0, 0, 1}, true, false, false, false));
  bool sawFirst = false, sawSecond = false;
  for (uint32_t k : back) {
    EXPECT_TRUE(k == 0xB1 || k == 0xB2) << k;
    sawFirst |= k == 0xB1;
    sawSecond |= k == 0xB2;
  }
  EXPECT_TRUE(sawFirst && sawSecond);
  EXPECT_EQ(HitReaction_ChooseIn(set_, m, 0, Vec3{0, 0, -1}, true, false, false, false), 0xF1u);
  // side = d.x * f.z - d.z * f.x: +x gives a positive side, "LeftHit".
  EXPECT_EQ(HitReaction_ChooseIn(set_, m, 0, Vec3{1, 0, 0}, true, false, false, false), 0x1Eu);
  EXPECT_EQ(HitReaction_ChooseIn(set_, m, 0, Vec3{-1, 0, 0}, true, false, false, false), 0x21u);
  EXPECT_EQ(HitReaction_ChooseIn(set_, m, 78, Vec3{0, 0, 1}, true, false, false, false), 0xBA2Eu);
  EXPECT_EQ(HitReaction_ChooseIn(set_, m, -5, Vec3{0, 0, 1}, true, false, false, false), 0xBA2Eu);
  EXPECT_EQ(HitReaction_VersionKey(nullptr, 0, 0xFFFFFFFFu), Key(".Anim0") + 1);
  // The blend: straight along the axis needs no second key.
  HitReactionPick pick;
  EXPECT_EQ(HitReaction_ChooseBlendIn(set_, m, 0, Vec3{0, 0, 1}, &pick), 0.0f);
  EXPECT_NEAR(pick.primaryWeight, 1.0f, 1e-5f);
  EXPECT_EQ(pick.secondary, 0u);
}

// The legs' random neighbour comes only for l in (0.5, 0.866) or its
// negative: straight along the forward axis (l = 1) and straight across
// (l = 0) keep their own names, on the layered and on the moving choice.
TEST_F(ActorDamageTest, TheLegsNeighbourOnlyInItsBands) {
  const Matrix3 m = Matrix3_Identity();
  constexpr int32_t kLegsPart = 33;
  struct Row {
    bool moving;
    Vec3 direction;
    uint32_t own, neighbour;  // neighbour 0: never taken
  } rows[] = {
      {false, Vec3{0, 0, 1}, 0x1B, 0},              // l = 1: BackHit
      {false, Vec3{1, 0, 0}, 0x1E1, 0},             // l = 0: the side
      {false, Vec3{0.8f, 0, 0.6f}, 0x1E1, 0x1F},    // l = 0.6: the side, or FrontHit
      {true, Vec3{0, 0, 1}, 0x1F, 0},               // moving, l = 1: FrontHit
      {true, Vec3{1, 0, 0}, 0x1E2, 0},              // moving, l = 0: right . d >= 0
      {true, Vec3{0.8f, 0, 0.6f}, 0x1E2, 0x1B},     // moving, l = 0.6: the side, or BackHit
  };
  for (const Row& row : rows) {
    Random_Seed(5, 6);
    bool sawOwn = false, sawNeighbour = false;
    for (int i = 0; i < 40; ++i) {
      const uint32_t k = row.moving ? HitReaction_ChooseMovingIn(set_, m, kLegsPart, row.direction)
                                    : HitReaction_ChooseIn(set_, m, kLegsPart, row.direction, false, false, false, true);
      ASSERT_TRUE(k == row.own || (row.neighbour && k == row.neighbour))
          << row.moving << " " << row.direction.x << " " << std::hex << k;
      sawOwn |= k == row.own;
      sawNeighbour |= row.neighbour && k == row.neighbour;
    }
    EXPECT_TRUE(sawOwn);
    EXPECT_EQ(sawNeighbour, row.neighbour != 0) << row.moving << " " << row.direction.x;
  }
}

TEST_F(ActorDamageTest, KillStatisticsOfARifle) {
  DamageRecord r = Dmg(0, Vec3{0, 0, 1});
  r.field8[0] = kReactTestRifle;
  r.bytes[kDamageByteDetail2] = 1;
  r.bytes[kDamageByteDetail3] = 1;
  int32_t stats[16];
  const uint32_t n = Actor_KillStats(r, stats);
  EXPECT_EQ(std::vector<int32_t>(stats, stats + n), (std::vector<int32_t>{0, 23, 4, 7}));
  r.bytes[kDamageByteDetail2] = 0;
  EXPECT_EQ(Actor_KillStats(r, stats), 2u);
  r.header[3] = kDamageTypeStealthKill;
  EXPECT_EQ(Actor_KillStats(r, stats), 3u);
  EXPECT_EQ(stats[1], 21);
}

// A blast throws the ragdoll upwards (negative y) whatever the direction's
// sign; a lethal hit starts no reaction animation on a body without a
// controller; StartRagdoll without the activated bit changes nothing.
TEST_F(ActorDamageTest, DeathImpulsesAndTheRagdollEntry) {
  Actor* a = Keep(new Actor(9900));
  a->bodyFlags &= ~kBodyFlagActivated;
  Actor_OnKilled(a, Dmg(kReactTestBlast, Vec3{0, 1, 0}, 4.0f));
  EXPECT_FLOAT_EQ(a->ragdollImpulse.y, -4.0f);
  EXPECT_TRUE(a->bodyFlags & kBodyFlagDead);
  EXPECT_FLOAT_EQ(a->hitTimer, 2.0f);
  Actor* b = Keep(new Actor(9901));
  b->bodyFlags &= ~kBodyFlagActivated;
  Actor_OnKilled(b, Dmg(0, Vec3{0, 1, 0}, 4.0f));
  EXPECT_FLOAT_EQ(b->ragdollImpulse.y, 4.0f);
  EXPECT_FALSE(Actor_StartRagdoll(b, Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, nullptr));
  EXPECT_EQ(b->ragdollLatched, 0);
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(CorpseSet(), b->guid), nullptr);
}

TEST_F(ActorDamageTest, HeldDeathsAndRepeatedLethalHits) {
  Actor* a = Keep(new Actor(9910));
  a->flags |= kActorFlagDeathReactionSent;
  const Vec3 kept{1, 2, 3};
  a->ragdollImpulse = kept;
  Actor_OnDamageReaction(a, Dmg(0, Vec3{0, 0, 1}));  // a second lethal hit: nothing
  EXPECT_FLOAT_EQ(a->ragdollImpulse.x, 1.0f);
  // Released while already a ragdoll: only the flag.
  a->ragdollLatched = 1;
  Actor_ReleaseDeath(a);
  EXPECT_TRUE(a->flags & kActorFlagDeathReleased);
  EXPECT_FLOAT_EQ(a->ragdollImpulse.z, 3.0f);
}

TEST_F(ActorDamageTest, RagdollCleanUpTimes) {
  Actor* a = Keep(new Actor(9920));
  a->ragdollLatched = 1;
  const float now = FrameClock_Get().realTotal;
  struct Row {
    float sinceRagdoll, sinceUpdate;
    bool crowded, forced, released;
  } rows[] = {{9.9f, 5.0f, true, false, false},  {10.1f, 0.5f, true, false, false}, {10.1f, 1.1f, true, false, true},
              {10.1f, 0.0f, true, true, true},   {29.0f, 20.0f, false, false, false}, {31.0f, 9.0f, false, false, false},
              {31.0f, 11.0f, false, false, true}};
  for (const Row& r : rows) {
    a->ragdollTime = now - r.sinceRagdoll;
    a->lastUpdateTime = now - r.sinceUpdate;
    EXPECT_EQ(Actor_MayReleaseRagdoll(a, r.crowded, r.forced), r.released) << r.sinceRagdoll << " " << r.sinceUpdate;
  }
  a->flags |= kActorFlagRagdollKept;
  EXPECT_FALSE(Actor_MayReleaseRagdoll(a, true, true));
  a->flags &= ~kActorFlagRagdollKept;
  a->ragdollLatched = 0;
  EXPECT_FALSE(Actor_MayReleaseRagdoll(a, true, true));
}

TEST_F(ActorDamageTest, NonFiniteRecordsChangeNothing) {
  Actor* a = Keep(new Actor(9930));
  Actor_OnDamaged(a, Dmg(0, Vec3{NAN, 0, 1}), true);
  Actor_OnKilled(a, Dmg(0, Vec3{0, INFINITY, 1}));
  EXPECT_EQ(a->hitTimer, 0.0f);
  EXPECT_FALSE(a->bodyFlags & kBodyFlagDead);
}

namespace {
struct MoveStarts : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override {
    if (m->type == 186 && m->payloadLength >= 4) {
      Start s;
      std::memcpy(&s.move, m->payload, 4);
      s.size = m->payloadLength;
      if (m->payloadLength >= 64) std::memcpy(&s.at60, static_cast<uint8_t*>(m->payload) + 60, 4);
      starts.push_back(s);
    }
    return true;
  }
  struct Start {
    uint32_t move = 0, size = 0, at60 = 0;
  };
  std::vector<Start> starts;
};
}  // namespace

// A passenger of a class-32791 vehicle shot from the front dies by the
// 68-byte VehicleDeath; from a checkpoint, by the 64-byte idle form.
TEST_F(ActorDamageTest, VehicleDeathsByClassAndSeat) {
  constexpr uint32_t kVehicleEntry = 0x5E7A0010u;
  BlueprintWriterBlueprint vehicles;
  vehicles.key = 0x5E7A0011u;
  BlueprintWriterProperty& v = vehicles.properties.emplace_back();
  v.key = v.set.key = kVehicleEntry;
  v.set.entries.push_back(AttribWriterEntry::Make(0xFF357DE4u, AttribWriterValue::Hash(0xD1)));
  v.set.entries.push_back(AttribWriterEntry::Make(0x0F7B099Eu, AttribWriterValue::Hash(0xE1)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {vehicles});
  ASSERT_TRUE(LoadBuilt(b, &Blueprint_HandleChunk));
  auto* vehicle = Keep(new GameEntityBody(32791, 9940));
  vehicle->blueprintKey = 0x5E7A0011u;
  vehicle->blueprintEntry = kVehicleEntry;
  Character* c = MakeCharacter(9941);
  c->seatFlags = 1;
  c->vehicleId = 9940;
  Actor* a = Keep(new Actor(9941));
  MoveStarts starts;
  NetDeliveryHooks_Install(&starts);
  // Facing +z, the shot travels -z: it comes from the front.
  const DamageRecord r = Dmg(0, Vec3{0, 0, -1});
  ASSERT_TRUE(Actor_ChooseVehicleDeath(a, r));
  ASSERT_EQ(starts.starts.size(), 1u);
  EXPECT_EQ(starts.starts[0].move, NameHash_Compute("Corvane_Move_VehicleDeath"));
  EXPECT_EQ(starts.starts[0].size, 68u);
  EXPECT_EQ(starts.starts[0].at60, 0xD1u);
  EXPECT_TRUE(a->flags & kActorFlagDeathReactionSent);
  a->flags = (a->flags & ~kActorFlagDeathReactionSent) | kActorFlagCheckpointDeath;
  ASSERT_TRUE(Actor_ChooseVehicleDeath(a, r));
  EXPECT_EQ(starts.starts[1].move, NameHash_Compute("Corvane_Move_VehicleDeathIdleFromCheckPoint"));
  EXPECT_EQ(starts.starts[1].size, 64u);
  EXPECT_EQ(starts.starts[1].at60, 0xE1u);
  // Another class, or no seat, sends nothing.
  c->seatFlags = 0;
  EXPECT_FALSE(Actor_ChooseVehicleDeath(a, r));
  EXPECT_EQ(starts.starts.size(), 2u);
  NetDeliveryHooks_Install(nullptr);
}

namespace {
struct ActivityPlayer : public GamePlayerLocal {
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 9960; }
  uint32_t LocalPlayerEntityId() override { return 9960; }
};
}  // namespace

// The local player's activity switches the idle mix off; another body's
// activity and a living body's dead pose change nothing.
TEST_F(ActorDamageTest, ActivityEndsTheIdleMixAndLivingBodiesHaveNoDeadPose) {
  ActivityPlayer player;
  GamePlayerLocal_Install(&player);
  Actor* mine = Keep(new Actor(9960));
  Actor* other = Keep(new Actor(9961));
  mine->idleMixOn = other->idleMixOn = 1;
  Actor_OnActivityEvent(mine);
  Actor_OnActivityEvent(other);
  EXPECT_EQ(mine->idleMixOn, 0u);
  EXPECT_EQ(other->idleMixOn, 1u);
  other->health = 50.0f;
  Actor_PlayDeadPose(other);  // alive and without a controller: nothing
  EXPECT_EQ(other->ragdollLatched, 0);
  PlayerSeams_Reset();
}
