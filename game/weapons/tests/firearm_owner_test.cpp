// Firearms with real owners: a Character that drops the weapon a new one
// replaces and whose type-11 weapon fires its trigger, a body whose weapon
// hooks follow the firearm's state changes, and a character's holder that
// waits for its body's copy.
#include <algorithm>

#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/ai_service.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/tests/firearm_test_support.h"
#include "animation/services/game_weapons_hands.h"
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

namespace {
class AnimatedBody : public RecordingBody {
 public:
  bool HasAnimController(Actor*) override { return true; }
};

class FirearmOwnerTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    GameWeaponsHands_Install(Weapons_Service());
    GameWeaponsModule_Install(Weapons_Service());
    GameWeaponsDamageRecords_Install(Weapons_Service());
    GameWeaponsHolders_Install(Weapons_Service());
    GameWeaponsSlots_Install(Weapons_Service());
    GameWeaponsPickups_Install(Weapons_Service());
    GameWeaponsItemState_Install(Weapons_Service());
    GameWeaponsItemControl_Install(Weapons_Service());
    GameWeaponsSights_Install(Weapons_Service());
    GameWeaponsItemBodies_Install(Weapons_Service());
    GameWeaponsCombat_Install(Weapons_Service());
    GameWeaponsProjectiles_Install(Weapons_Service());
    WeaponActorOps_Install(&body);
    WeaponItems_SetFrameDelta(0.1f);
    ItemsTest_LoadDefinitions({FirearmBlueprints()});
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    WeaponItems_SetFrameDelta(-1.0f);
    CharactersTest::TearDown();  // the bodies free their holders through the service
    WeaponActorOps_Install(nullptr);
    GameWeaponsHands_Install(nullptr);
    GameWeaponsModule_Install(nullptr);
    GameWeaponsDamageRecords_Install(nullptr);
    GameWeaponsHolders_Install(nullptr);
    GameWeaponsSlots_Install(nullptr);
    GameWeaponsPickups_Install(nullptr);
    GameWeaponsItemState_Install(nullptr);
    GameWeaponsItemControl_Install(nullptr);
    GameWeaponsSights_Install(nullptr);
    GameWeaponsItemBodies_Install(nullptr);
    GameWeaponsCombat_Install(nullptr);
    GameWeaponsProjectiles_Install(nullptr);
  }
  AnimatedBody body;
};

class TriggerKeys : public EngineEntityService {
 public:
  void ActionTrigger_FireByKey(uint32_t key) override { keys.push_back(key); }
  std::vector<uint32_t> keys;
};

TEST_F(FirearmOwnerTest, ACharacterDropsTheReplacedWeaponOnlyWhenAsked) {
  Character* c = MakeCharacter(9101);
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  int32_t n = 30;
  ASSERT_TRUE(slot->GiveNewItem(kRifleA, &n, true));
  slot->currentItem = kRifleA;
  slot->pendingItem = 0;
  n = 30;
  ASSERT_TRUE(slot->GiveNewItem(kRifleB, &n, false));
  EXPECT_TRUE(body.drops.empty()) << "dropOld not set";
  EXPECT_EQ(slot->currentItem, 0u) << "the replaced weapon was current";
  n = 30;
  slot->pendingItem = 0;
  ASSERT_TRUE(slot->GiveNewItem(kRifleC, &n, true));
  ASSERT_EQ(body.drops.size(), 1u);
  EXPECT_EQ(body.drops[0].id, kRifleB);
  EXPECT_TRUE(body.drops[0].keysDiffer);
  EXPECT_FALSE(body.drops[0].wasCurrent);
  EXPECT_EQ(slot->items.count, 1);
}

TEST_F(FirearmOwnerTest, ATypeElevenWeaponHeldByACharacterFiresItsTriggerEachFrame) {
  TriggerKeys triggers;
  EngineEntityService_Install(&triggers);
  Character* c = MakeCharacter(9102);
  c->stateFlags |= kCharStatePlayer;  // the owner query the trigger asks
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  ASSERT_NE(Weapon_Create(kGadget, slot), nullptr);
  ASSERT_NE(Weapon_Create(kPistol, slot), nullptr);
  slot->currentItem = kPistol;
  slot->SwitchStep();
  EXPECT_TRUE(triggers.keys.empty());
  slot->currentItem = kGadget;
  slot->SwitchStep();
  slot->SwitchStep();
  EXPECT_EQ(triggers.keys, (std::vector<uint32_t>{kWeaponTypeTriggerKey, kWeaponTypeTriggerKey}));
  EngineEntityService_Install(nullptr);
}

// A firearm on a body: out (states 1, 2, 3) and away (4, 8, 0), step by
// step, with the body's hooks in order.
TEST_F(FirearmOwnerTest, TheBodysHooksFollowTheStateChanges) {
  Actor* a = Keep(new Actor(9103));
  Actor_CreateWeaponHolder(a);
  ASSERT_NE(a->weaponHolder, nullptr);
  WeaponSlot* slot = WeaponSlot_Create(a->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->capabilities & 0x116u, 0x116u) << "an owner body's capabilities";
  ASSERT_TRUE(WeaponItem_GetState(f, false));
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 1u);
  EXPECT_EQ(body.calls, (std::vector<std::string>{"coming-out"}));
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 3u) << "state 1 ends after a positive time, 2 passes at once";
  EXPECT_EQ(body.calls, (std::vector<std::string>{"coming-out", "ready"}));

  ASSERT_EQ(WeaponItem_PollState(f, false) & 0xFF, 1u);
  body.held[1] = true;
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 8u) << "4 plays its animation and rests in 8";
  ASSERT_EQ(body.anims.size(), 2u);
  EXPECT_EQ(body.anims[0], 0x2B34C74Cu);
  EXPECT_EQ(body.anims[1], NameHash_Continue(0x2B34C74Cu, ".Delta"));
  f->Step();
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 8u) << "held by the weapon animation";
  body.held[1] = false;
  body.flags = 0x8000000u;
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 0u);
  EXPECT_EQ(body.calls, (std::vector<std::string>{"coming-out", "ready", "play", "away"}));
}

TEST_F(FirearmOwnerTest, ABodyThatHandlesItsOwnChangesIsToldAndPlaysTheAlternativeAnimations) {
  Actor* a = Keep(new Actor(9104));
  Actor_CreateWeaponHolder(a);
  WeaponSlot* slot = WeaponSlot_Create(a->weaponHolder, kWeaponGroupWeapon, 0, true);
  int32_t n = 5;
  ASSERT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
  body.handlesChanges = true;
  slot->SwitchStep();
  ASSERT_EQ(body.anims.size(), 2u) << "the draw animation of state 3";
  EXPECT_EQ(body.anims[0], 0xA9B597A9u);
  EXPECT_EQ(std::count(body.calls.begin(), body.calls.end(), "switch-anim"), 1);
  slot->SwitchStep();
  ASSERT_EQ(slot->state, 4u);
  n = 5;
  ASSERT_TRUE(slot->GiveNewItem(kPistol, &n, false));
  ASSERT_EQ(slot->nextState, 1u);
  slot->SwitchStep();
  EXPECT_EQ(std::count(body.calls.begin(), body.calls.end(), "put-away"), 1) << "the body puts it away itself";
}

// A weapon taken back into the hand asks for its draw animation and its
// ".Delta"; an id the holder does not hold asks for nothing.
TEST_F(FirearmOwnerTest, AWeaponTakenBackInHandAsksForItsDrawAnimation) {
  Actor* a = Keep(new Actor(9106));
  Actor_CreateWeaponHolder(a);
  WeaponSlot* slot = WeaponSlot_Create(a->weaponHolder, kWeaponGroupWeapon, 0, true);
  int32_t n = 5;
  ASSERT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
  GameWeaponService* weapons = Weapons_Service();
  uint32_t delta = 1;
  EXPECT_EQ(weapons->WeaponItem_AnimRequest(a->weaponHolder, kRifleA, &delta), 0x431C948Du);
  EXPECT_EQ(delta, NameHash_Continue(0x431C948Du, ".Delta"));
  body.handlesChanges = true;
  EXPECT_EQ(weapons->WeaponItem_AnimRequest(a->weaponHolder, kRifleA, &delta), 0xA9B597A9u);
  EXPECT_EQ(weapons->WeaponItem_AnimRequest(a->weaponHolder, kRifleB, &delta), 0u);
  EXPECT_EQ(delta, 0u);
}

// A character's item in state 2 moves on only once its body's copy is out
// or no longer waits for its request.
TEST_F(FirearmOwnerTest, ACharactersWeaponWaitsForItsBodysCopy) {
  Character* c = MakeCharacter(9105);
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(WeaponItem_GetState(f, false));
  for (int i = 0; i < 4; ++i) f->Step();
  ASSERT_EQ(WeaponItem_S(f), 2u) << "no body: waiting";
  Actor* a = Keep(new Actor(9105));
  Actor_CreateWeaponHolder(a);
  WeaponSlot* bodySlot = WeaponSlot_Create(a->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* copy = Weapon_Create(kRifleA, bodySlot);
  ASSERT_NE(copy, nullptr);
  copy->state = 3u << 17;  // requested, not yet out
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 2u);
  copy->state = (3u << 17) | (3u << 4);
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 3u);
}
// A character's weapon asks the move of the character's body whether it may
// be selected; a busy weapon only in mode 1.
TEST_F(FirearmOwnerTest, SelectingAsksTheBodysMove) {
  Character* c = MakeCharacter(9106);
  Keep(new Actor(9106));
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->CanAct(0, 0));
  body.inMove = true;
  body.moveAllows = false;
  EXPECT_FALSE(f->CanAct(0, 0)) << "the move refuses";
  body.moveAllows = true;
  EXPECT_TRUE(f->CanAct(0, 0));
  f->state = 5u << 4;
  EXPECT_FALSE(f->CanAct(0, 0)) << "busy";
  EXPECT_TRUE(f->CanAct(1, 0)) << "mode 1 passes a busy weapon";

  // Without a body the item's own test decides, and it refuses a busy item.
  Character* alone = MakeCharacter(9107);
  WeaponSlot* aloneSlot = WeaponSlot_Create(alone->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* g = Weapon_Create(kRifleA, aloneSlot);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->CanAct(0, 0));
  g->state = 5u << 4;
  EXPECT_FALSE(g->CanAct(1, 0));
}

// A character's item coming out (state 1) and going away (state 8) waits
// for the weapon animation of the character's in-world body.
TEST_F(FirearmOwnerTest, ACharactersWeaponWaitsForItsBodysAnimation) {
  Character* c = MakeCharacter(9108);
  Keep(new Actor(9108));
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(WeaponItem_GetState(f, false));
  body.held[0] = true;
  for (int i = 0; i < 4; ++i) f->Step();
  EXPECT_EQ(WeaponItem_S(f), 1u) << "held by the body's first animation test";
  body.held[0] = false;
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 2u);

  f->state = 8u << 4;
  f->stateTime = 1.0f;
  body.held[1] = true;
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 8u) << "held by the body's second animation test";
  body.held[1] = false;
  f->Step();
  EXPECT_EQ(WeaponItem_S(f), 0u);
}
}  // namespace

namespace {
// The AI as the firing asks it: one brain's target and its shot direction.
class ShotPlacingAi : public AiService {
 public:
  uint32_t AIActorBrain_GetTargetId(BTInstance* brain) override { return brain == expected ? 77u : kEntityGuidNone; }
  bool AIActorBrain_GetShotDirection(BTInstance* brain, const Vec3&, Vec3* out) override {
    ++asked;
    if (brain != expected) return false;
    *out = Vec3{1, 0, 0};
    return true;
  }
  BTInstance* expected = nullptr;
  int asked = 0;
};
}  // namespace

// A soldier's rifle asks its Character for perfect aim and, only for a
// brain-adjusted aim, its brain for the shot's direction; its AI target is
// the brain's.
TEST_F(FirearmOwnerTest, AnAIRiflemanAimsWhereItsBrainPlacesTheShot) {
  ShotPlacingAi ai;
  AiService_Install(&ai);
  Character* c = MakeCharacter(9103);
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* rifle = Weapon_Create(kRifleA, slot);
  ASSERT_NE(rifle, nullptr);
  FiringWorld world;
  c->aimOffset = Vec3{0, 0, 2};
  EXPECT_FALSE(world.PerfectAim(rifle));
  c->perfectAim = 1;
  EXPECT_TRUE(world.PerfectAim(rifle));
  EXPECT_EQ(world.AiTargetId(rifle), kEntityGuidNone) << "no brain";
  Vec3 d;
  ASSERT_TRUE(world.CharacterAim(rifle, true, &d));
  EXPECT_EQ(d.z, 2.0f) << "no brain: the character's own aim";
  // Any non-null instance stands in for the brain: the service double only
  // compares it.
  int stand_in = 0;
  BTInstance* brain = reinterpret_cast<BTInstance*>(&stand_in);
  c->behaviour = brain;
  ai.expected = brain;
  EXPECT_EQ(world.AiTargetId(rifle), 77u);
  ASSERT_TRUE(world.CharacterAim(rifle, false, &d));
  EXPECT_EQ(d.z, 2.0f);
  EXPECT_EQ(ai.asked, 0);
  ASSERT_TRUE(world.CharacterAim(rifle, true, &d));
  EXPECT_EQ(d.x, 1.0f);
  EXPECT_EQ(ai.asked, 1);
  c->behaviour = nullptr;
  AiService_Install(nullptr);
}

// A soldier's rifle in his body's holder aims by his Character (the one of
// the body's id): the aim his brain set, and the brain's target for the AI
// accuracy factors.
TEST_F(FirearmOwnerTest, ASoldiersBodyGunAimsByItsCharacter) {
  ShotPlacingAi ai;
  AiService_Install(&ai);
  Character* c = MakeCharacter(9107);
  Actor* a = Keep(new Actor(9107));
  Actor_CreateWeaponHolder(a);
  ASSERT_NE(a->weaponHolder, nullptr);
  WeaponSlot* slot = WeaponSlot_Create(a->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* rifle = Weapon_Create(kRifleA, slot);
  ASSERT_NE(rifle, nullptr);
  FiringWorld world;
  c->aimOffset = Vec3{0.6f, -0.1f, 0.8f};
  int stand_in = 0;
  BTInstance* brain = reinterpret_cast<BTInstance*>(&stand_in);
  c->behaviour = brain;
  ai.expected = brain;
  Vec3 d;
  ASSERT_TRUE(world.CharacterAim(rifle, false, &d));
  EXPECT_EQ(d.x, 0.6f);
  EXPECT_EQ(d.y, -0.1f);
  EXPECT_EQ(world.AiTargetId(rifle), 77u);
  c->behaviour = nullptr;
  AiService_Install(nullptr);
}

// A Character's holder has no body of its own: its gun stands where the
// Character's body stands (found by the Character's id), turned as the body,
// and has no frame while there is no body.
TEST_F(FirearmOwnerTest, ACharactersGunStandsWhereItsBodyStands) {
  Character* c = MakeCharacter(9104);
  WeaponSlot* slot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  Firearm* rifle = Weapon_Create(kRifleA, slot);
  ASSERT_NE(rifle, nullptr);
  FiringWorld world;
  Vec3 at{0, 0, 0};
  Matrix3 basis = Matrix3_Identity();
  EXPECT_FALSE(world.OwnerFrame(rifle, &at, &basis)) << "no body yet";
  Actor* a = Keep(new Actor(9104));
  Matrix3 turned;
  Matrix3_FromDirection(&turned, Vec3{-0.6f, 0.0f, 0.8f});
  a->SetTransform(Vec3{3.0f, -0.5f, 5.0f}, turned);
  ASSERT_TRUE(world.OwnerFrame(rifle, &at, &basis));
  EXPECT_NEAR(at.x, 3.0f, 1e-4f);
  EXPECT_NEAR(at.y, -0.5f, 1e-4f);
  EXPECT_NEAR(at.z, 5.0f, 1e-4f);
  const Vec3 forward = Matrix3_Column(basis, 2);
  EXPECT_NEAR(forward.x, -0.6f, 1e-4f);
  EXPECT_NEAR(forward.z, 0.8f, 1e-4f);
}
