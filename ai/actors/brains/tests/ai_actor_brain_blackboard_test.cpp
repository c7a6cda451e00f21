// The actor brain's blackboard: reads that prefer the scripted target,
// mode writes that refuse another enumeration or keep the changed flag,
// type checks, the alert key running the alert state, the squad told of a
// calmed member, and the Character asking its brain first.
#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "animation/services/game_weapons_hands.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"
#include "foundation/streams/variant.h"
#include "game/characters/character/character_posture.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"

namespace {

// Records the ids the brain passes to its squad, in call order, so a test can check both how often
// the squad was told and about whom.
class SquadTold : public BrainTestSquads {
 public:
  void Squad_MemberCalmed(SquadRecord*, uint32_t id) override { calmed.push_back(id); }
  void Squad_HandTarget(SquadRecord*, uint32_t id) override { handed.push_back(id); }
  std::vector<uint32_t> calmed, handed;
};

class AIActorBrainBlackboardTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    // One recording object serves all five interfaces. It is installed after the base SetUp, so
    // nothing installed there can replace it.
    GameEntitiesPlayerInfo_Install(&told);
    GameEntitiesPlayerTeams_Install(&told);
    GameEntitiesAreas_Install(&told);
    GameEntitiesSquads_Install(&told);
    GameEntitiesAiMarkup_Install(&told);
    c = Soldier(500);
    b = BrainOf(c);
    b->character = c;
  }
  void TearDown() override {
    // The tests of this fixture read into the same v, so its last value is released here once,
    // before the base tears down.
    VariantPtr_Release(&v);
    AIActorBrainFixture::TearDown();
  }
  // The returned pointer looks into v, so it must be used before the next read refills v.
  const VariantTaggedInt* Enum(uint32_t key) {
    EXPECT_TRUE(b->GetProperty(key, &v, nullptr));
    return Variant_Cast<VariantTaggedInt>(v.value);
  }
  // Wraps the value and its enumeration hash in a temporary variant, releases it whatever the
  // outcome, and returns whether the brain took the write.
  bool WriteEnum(uint32_t key, int32_t value, uint32_t hash) {
    VariantPtr w{nullptr};
    VariantPtr_SetTaggedInt(&w, value, hash);
    const bool ok = b->SetProperty(key, &w);
    VariantPtr_Release(&w);
    return ok;
  }
  SquadTold told;
  Character* c = nullptr;
  AIActorBrain* b = nullptr;
  VariantPtr v{nullptr};
};

constexpr uint32_t kOrderMode = 0x175a5bc7u, kEngageMode = 0xddac0746u, kEngageTarget = 0x534da006u;
// The enumeration tag both mode keys carry; a mode write with another tag is refused.
constexpr uint32_t kModeEnum = 0x443025f7u;

TEST_F(AIActorBrainBlackboardTest, TheScriptedTargetTakesTheEngagementKeysWhileSet) {
  // These stored values answer first, 2 and 40, which shows that the later answers come from the
  // scripted target.
  b->engageMode = {2, kModeEnum};
  b->engageTargetId = 40;
  EXPECT_EQ(Enum(kEngageMode)->payload.value, 2);
  ASSERT_TRUE(b->GetProperty(kEngageTarget, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantUInt32>(v.value)->payload, 40u);

  // Entity 77 of class 32769; the entity reference read below gives both back.
  b->scriptedTarget = {77, 32769, 0};
  const VariantTaggedInt* mode = Enum(kEngageMode);
  // The stored mode is still 2, but with a scripted target the key reads 1 under the same
  // enumeration tag.
  EXPECT_EQ(mode->payload.value, 1);
  EXPECT_EQ(mode->payload.tag, kModeEnum);
  ASSERT_TRUE(b->GetProperty(kEngageTarget, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantUInt32>(v.value)->payload, 77u);
  ASSERT_TRUE(b->GetProperty(0xde3b92ccu, &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantEntityRef>(v.value)->payload.guid, 77u);
  // The class sits in the low 16 bits of the second word, so the upper bits are masked off before
  // comparing.
  EXPECT_EQ(Variant_Cast<VariantEntityRef>(v.value)->payload.second & 0xFFFFu, 32769u);
}

TEST_F(AIActorBrainBlackboardTest, ModeWritesRefuseAnotherEnumerationAndFlagOnlyAChange) {
  // Cleared by hand so that a flag raised later can only come from the writes below.
  b->orderModeChanged = 0;
  EXPECT_FALSE(WriteEnum(kOrderMode, 1, 0x12345678u));
  // The refused write leaves the starting mode 3 in place.
  EXPECT_EQ(b->orderMode.value, 3u);
  EXPECT_EQ(b->orderModeChanged, 0);
  // Writing 3 over 3 is accepted but is no change, so the flag stays down; the write of 1 below
  // raises it.
  EXPECT_TRUE(WriteEnum(kOrderMode, 3, kModeEnum));
  EXPECT_EQ(b->orderModeChanged, 0);
  EXPECT_TRUE(WriteEnum(kOrderMode, 1, kModeEnum));
  EXPECT_EQ(b->orderMode.value, 1u);
  EXPECT_EQ(b->orderModeChanged, 1);

  EXPECT_FALSE(WriteEnum(kEngageMode, 0, 0x12345678u));
  EXPECT_EQ(b->engageMode.value, 3u);
  // Zero is a valid mode: the write is refused for its tag, not for its value.
  EXPECT_TRUE(WriteEnum(kEngageMode, 0, kModeEnum));
  EXPECT_EQ(b->engageMode.value, 0u);
}

TEST_F(AIActorBrainBlackboardTest, WritesOfTheWrongTypeAreRefusedAndUnknownKeysGoElsewhere) {
  VariantPtr w{nullptr};
  // A float fits none of the keys in the loop, which take other types such as a vector, a tagged
  // enumeration or a bool.
  VariantPtr_SetFloat(&w, 2.0f);
  for (uint32_t key : {0x06d5a99cu, kOrderMode, 0x29e3e387u, 0x36a3e709u, 0x3f5c3a03u, 0x2423aa43u})
    EXPECT_FALSE(b->SetProperty(key, &w)) << std::hex << key;
  EXPECT_FALSE(b->SetProperty(0x01020304u, &w));
  EXPECT_FALSE(b->GetProperty(0x01020304u, &v, nullptr));
  VariantPtr_SetVec3(&w, 1, 2, 3);
  // The key that refused the float takes a vector, so the refusal above was about the type and not
  // the key.
  EXPECT_TRUE(b->SetProperty(0x06d5a99cu, &w));
  EXPECT_EQ(b->orderPosition.z, 3.0f);
  VariantPtr_Release(&w);

  // The Character asks its brain first.
  c->behaviour = b;
  ASSERT_TRUE(c->GetProperty(0x06d5a99cu, &v, nullptr));
  EXPECT_EQ(Variant_AsVec3(&v)[1], 2.0f);
  c->behaviour = nullptr;
}

TEST_F(AIActorBrainBlackboardTest, TheAlertKeyRunsTheAlertStateAndACalmedMemberTellsItsSquad) {
  // The write has the effect of a real state change: the rise to 2 also sets justAlerted, which
  // storing the number alone would not do.
  EXPECT_TRUE(WriteEnum(0x2423aa43u, 2, 0xd36b84f3u));
  EXPECT_EQ(b->alertState, 2);
  EXPECT_EQ(b->justAlerted, 1);
  EXPECT_EQ(Enum(0x2423aa43u)->payload.tag, 0xd36b84f3u);

  VariantPtr w{nullptr};
  VariantPtr_SetBool(&w, false);
  // The first write of false takes justAlerted from 1 to 0 and tells the squad. The second finds
  // it already 0, so the list holds one entry.
  EXPECT_TRUE(b->SetProperty(0x3f5c3a03u, &w));
  EXPECT_EQ(b->justAlerted, 0);
  // Only the fall from 1 to 0 tells.
  EXPECT_TRUE(b->SetProperty(0x3f5c3a03u, &w));
  ASSERT_EQ(told.calmed.size(), 1u);
  // The squad hears the id of the calmed soldier itself.
  EXPECT_EQ(told.calmed[0], 500u);

  VariantPtr_SetEntityRef(&w, 88, 32769);
  // Writing an entity reference to this key hands its id to the squad.
  EXPECT_TRUE(b->SetProperty(0x8c737b49u, &w));
  ASSERT_EQ(told.handed.size(), 1u);
  EXPECT_EQ(told.handed[0], 88u);
  VariantPtr_Release(&w);
}

TEST_F(AIActorBrainBlackboardTest, EmptyRouteNodeAndTurretReferencesCarryTheirClasses) {
  struct Case {
    uint32_t key, guid, cls;
  };
  b->turretId = 61;
  // Each row gives a key, the id it must read and the class it must carry. Only the turret is set,
  // to 61; the other three read the empty id and still name their class.
  const Case cases[] = {{0xd8e16d2du, 999, 32783}, {0x8c737b49u, 999, 53}, {0xe6ad1907u, 61, 32792},
                        {0xad3c592bu, kEntityGuidNone, 32769}};
  for (const Case& k : cases) {
    ASSERT_TRUE(b->GetProperty(k.key, &v, nullptr)) << std::hex << k.key;
    const VariantEntityRef* r = Variant_Cast<VariantEntityRef>(v.value);
    // Stops the test here, since the next lines read through the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->payload.guid, k.guid) << std::hex << k.key;
    EXPECT_EQ(r->payload.second & 0xFFFFu, k.cls) << std::hex << k.key;
  }
}

}  // namespace

namespace {

// The flags belong to the old turret, so assigning turret 60 must clear both rather than carry a
// reservation over.
TEST_F(AIActorBrainBlackboardTest, WritingTheTurretReferenceAssignsItAfresh) {
  b->turretInUse = b->turretReserved = 1;
  VariantPtr w{nullptr};
  VariantPtr_SetEntityRef(&w, 60, 32792);
  EXPECT_TRUE(b->SetProperty(0xe6ad1907u, &w));
  VariantPtr_Release(&w);
  EXPECT_EQ(b->turretId, 60u);
  EXPECT_EQ(b->turretInUse + b->turretReserved, 0);
}

// The thrown item as the weapons hold it: item 9 of the "item" group, ready
// or not, at a point.
class ThrownItemWeapons : public GameWeaponsSlots, public GameWeaponsItemState, public GameWeaponsItemControl {
 public:
  uint32_t WeaponSlot_CurrentItem(WeaponHolder*, uint32_t group) override {
    // Item 0 stands for an empty slot; other groups get it too.
    return present && group == kWeaponGroupItem ? 9u : 0u;
  }
  bool WeaponItem_CanUse(WeaponHolder*, uint32_t item) override { return item == 9 && ready; }
  // Answers whatever the item's state, so a zero vector read in the test comes from the brain's
  // own check and not from this double.
  bool WeaponItem_WorldPosition(WeaponHolder*, uint32_t, Vec3* out) override {
    *out = Vec3{1, 2, 3};
    return true;
  }
  bool present = true, ready = true;
};

TEST_F(AIActorBrainBlackboardTest, TheItemKeysAnswerOnlyForAPresentReadyItem) {
  ThrownItemWeapons weapons;
  GameWeaponsSlots_Install(&weapons);
  GameWeaponsItemState_Install(&weapons);
  GameWeaponsItemControl_Install(&weapons);
  // The weapons double never looks into the holder.
  int holderStandIn = 0;
  c->weaponHolder = reinterpret_cast<WeaponHolder*>(&holderStandIn);
  // The second and third rows each lack one condition, which shows that neither presence nor
  // readiness is enough alone.
  struct Case {
    bool present, ready, answer;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& k : cases) {
    weapons.present = k.present;
    weapons.ready = k.ready;
    ASSERT_TRUE(b->GetProperty(0x8d377afeu, &v, nullptr));
    EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, k.answer);
    ASSERT_TRUE(b->GetProperty(0x56a54f77u, &v, nullptr));
    // The keys answer even without a usable item: the flag reads false and the point is zero, so y
    // is 2 from the point (1, 2, 3) or else 0.
    EXPECT_EQ(Variant_AsVec3(&v)[1], k.answer ? 2.0f : 0.0f);
  }
  // The holder points at a local variable, so it is cleared before that variable goes out of
  // scope.
  c->weaponHolder = nullptr;
  GameWeaponsHands_Install(nullptr);
  GameWeaponsModule_Install(nullptr);
  GameWeaponsDamageRecords_Install(nullptr);
  GameWeaponsHolders_Install(nullptr);
  // The slot, item state and item control services point at the local weapons object and must be
  // uninstalled before it is destroyed.
  GameWeaponsSlots_Install(nullptr);
  GameWeaponsPickups_Install(nullptr);
  GameWeaponsItemState_Install(nullptr);
  GameWeaponsItemControl_Install(nullptr);
  GameWeaponsSights_Install(nullptr);
  GameWeaponsItemBodies_Install(nullptr);
  GameWeaponsCombat_Install(nullptr);
  GameWeaponsProjectiles_Install(nullptr);
}

// The partner's keys: whether there is one, the tree's flag and its attach
// points on the side the brain chose; a dead partner is let go.
TEST_F(AIActorBrainBlackboardTest, ThePartnerKeysReadTheChosenSideAndADeadPartnerIsLetGo) {
  // With no partner the reads still succeed, giving false and a zero point.
  ASSERT_TRUE(b->GetProperty(0xd31cda14u, &v, nullptr));
  EXPECT_FALSE(Variant_Cast<VariantBool>(v.value)->payload);
  ASSERT_TRUE(b->GetProperty(0x181c9cc1u, &v, nullptr));
  EXPECT_EQ(Variant_AsVec3(&v)[0], 0.0f);
  Character* partner = Soldier(600);
  // The partner is looked up by id, so it must be registered; the check avoids adding it twice.
  if (!CharacterRegistry_Find(600)) CharacterRegistry_Add(partner);
  partner->SetTransform(Vec3{5, 0, 0}, Matrix3_Identity(), false);
  partner->stateFlags |= 0x40u | 0x100u;  // room on side A only, being handled
  b->partnerId = 600;
  b->partnerFlag = 1;
  b->UpdatePartnerSide();
  EXPECT_EQ(b->partnerUseFirstPoint, 1);
  Vec3 a, far;
  // The expected points come from the same character helpers, so the test checks which side was
  // chosen without fixing the offsets.
  Character_GetProneSidePointA(partner, &a);
  Character_GetProneSideFarPointA(partner, &far);
  ASSERT_TRUE(b->GetProperty(0x181c9cc1u, &v, nullptr));
  EXPECT_EQ(Variant_AsVec3(&v)[0], a.x);
  ASSERT_TRUE(b->GetProperty(0xd5f35748u, &v, nullptr));
  EXPECT_EQ(Variant_AsVec3(&v)[0], far.x);
  for (uint32_t key : {0xd31cda14u, 0xe3841848u}) {
    ASSERT_TRUE(b->GetProperty(key, &v, nullptr));
    EXPECT_TRUE(Variant_Cast<VariantBool>(v.value)->payload) << std::hex << key;
  }
  // Only the side bits are swapped; 0x100 stays set because the end of the test checks that it
  // gets cleared.
  partner->stateFlags = (partner->stateFlags & ~0x40u) | 0x80u;  // side B only
  b->UpdatePartnerSide();
  EXPECT_EQ(b->partnerUseFirstPoint, 0);
  // The think lets a dead partner go: no longer handled, no partner.
  partner->health = 0.0f;
  b->flags |= kBTInstanceEnabled;
  // A step of zero seconds is enough: dropping a dead partner does not wait for time to pass.
  b->Update(0.0f);
  EXPECT_EQ(b->partnerId, kEntityGuidNone);
  // Letting go works on both characters: the brain forgets the id and the partner loses its
  // handled bit.
  EXPECT_EQ(partner->stateFlags & 0x100u, 0u);
}

TEST_F(AIActorBrainBlackboardTest, TheFactoryGivesNoTaskWithoutABufferAndNoSizeForAnUnknownCode) {
  // A game task (1016) and an engine node (701) alike.
  for (uint32_t code : {1016u, 701u}) {
    // A size above zero shows the code is known, so the null below is due to the missing buffer
    // alone.
    EXPECT_GT(b->GetNodeSize(code), 0u) << code;
    EXPECT_EQ(b->CreateNodeAt(code, nullptr), nullptr) << code;
  }
  EXPECT_EQ(b->GetNodeSize(0x7777u), 0u);
  // A real, aligned buffer is passed here, so the null result can only be due to the unknown code.
  alignas(16) unsigned char buffer[64];
  EXPECT_EQ(b->CreateNodeAt(0x7777u, buffer), nullptr);
}

}  // namespace
