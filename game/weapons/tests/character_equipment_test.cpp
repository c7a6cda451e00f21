// Equipment with real owners: the Character's loadout filling its holder
// through the weapon service, the Character's and the Actor's authority and
// owner queries, and the player's ammunition top-up.
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/vehicle_service.h"
#include "game/characters/character/loadout.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/weapons/game_weapons.h"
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
#include "tools/testsupport/player_seams.h"

namespace {
// Runs the weapon service against real Characters and Actors, and checks what a WeaponHolder
// contains and whom it answers for. The fixture installs one service object behind all its
// interfaces and loads two loadouts, which tests select by name hash before calling
// Character_EquipLoadout. The remaining tests build holders around a character, an actor, a turret
// or a bare owner id, change the owner's flags and ask again. Doubles for the local player and the
// turret live on a test's stack, so such a test has to uninstall them before it returns.
class CharacterEquipmentTest : public CharactersTest {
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
    // A fixed step keeps timed item changes, such as drawing a weapon, independent of how fast the
    // test runs.
    WeaponItems_SetFrameDelta(0.1f);
    // A loadout entry: a pistol and a rifle with 3 rounds in the weapon
    // slots, a plain item without limit and two traps.
    BlueprintWriterBlueprint loadout;
    loadout.key = 0x1410F8A8u;
    loadout.name = "Loadout";
    BlueprintWriterProperty& p = loadout.properties.emplace_back();
    // The property and its set share one key, the hash of the name a test later puts in the
    // character's blueprintKey.
    p.key = p.set.key = NameHash_Compute("grenadier");
    p.set.entries.push_back(AttribWriterEntry::Make(0x73A104C6u, AttribWriterValue::Hash(kPistol)));
    // This count belongs to the pistol just above: the test below finds 3 on kAmmoBId, while the
    // rifle, which has no count of its own, gets unlimited ammunition.
    p.set.entries.push_back(AttribWriterEntry::Make(0x7398D996u, AttribWriterValue::Int(3)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x163EC7F5u, AttribWriterValue::Hash(kRifleA)));
    p.set.entries.push_back(AttribWriterEntry::Make(0xE1232EE3u, AttribWriterValue::Hash(kPlainId)));
    // The trap and its count are paired by suffix: this key and the next each continue a partial
    // hash with the same "01".
    p.set.entries.push_back(
        AttribWriterEntry::Make(NameHash_Continue(0x00317B13u, "01"), AttribWriterValue::Int(int32_t(kTrapId))));
    p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Continue(0x8096C9DCu, "01"), AttribWriterValue::Int(2)));
    // A second entry without a class-0 weapon: a pistol and a thrown one.
    BlueprintWriterProperty& side = loadout.properties.emplace_back();
    // The first entry is complete by now. Adding a second may move the list's elements, so p is
    // not used after this point.
    side.key = side.set.key = NameHash_Compute("sidearms");
    side.set.entries.push_back(AttribWriterEntry::Make(0x73A104C6u, AttribWriterValue::Hash(kPistol)));
    side.set.entries.push_back(AttribWriterEntry::Make(0x163EC7F5u, AttribWriterValue::Hash(kThrown)));
    ItemsTest_LoadDefinitions({loadout, FirearmBlueprints()});
  }
  void TearDown() override {
    // The characters go first: their holders are freed by the weapon service.
    CharactersTest::TearDown();
    Blueprints_ReleaseAll();
    WeaponItems_SetFrameDelta(-1.0f);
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
};

TEST_F(CharacterEquipmentTest, TheLoadoutFillsARealHolder) {
  Character* c = MakeCharacter(9001);
  ASSERT_NE(c->weaponHolder, nullptr);
  EXPECT_EQ(c->weaponHolder->character, c);
  EXPECT_EQ(c->weaponHolder->ownerEntity, c);
  // The loadout is looked up by this hash, so it must be set before equipping.
  c->loadout.blueprintKey = NameHash_Compute("grenadier");
  Character_EquipLoadout(c);
  WeaponHolder* h = c->weaponHolder;
  WeaponSlot* weapons = WeaponHolder_FindSlot(h, kWeaponGroupWeapon);
  WeaponSlot* items = WeaponHolder_FindSlot(h, kWeaponGroupItem);
  ASSERT_TRUE(weapons && items);
  EXPECT_TRUE(weapons->flags & kSlotWeaponVariant);
  EXPECT_EQ(items->kind, 1u);
  EXPECT_EQ(weapons->items.count, 2) << "both firearms";
  EXPECT_EQ(weapons->currentItem, kRifleA) << "the weapon of class 0 before the pistol's 1, drawn at once";
  // Being the current item is not yet being in hand: the slots need a step before the rifle's
  // state reads 3.
  WeaponHolder_CallSlotsEvent11(h);
  EXPECT_EQ(WeaponItem_S(WeaponSlot_FindItemByStoredId(weapons, kRifleA)), 3u) << "out after one step";
  EXPECT_EQ(WeaponDefTable_Find(h->definitions, kAmmoId)->unlimited, 1) << "the rifle's, given no count";
  EXPECT_EQ(WeaponDefTable_Find(h->definitions, kAmmoBId)->ammo, 3u);
  WeaponItem* plain = WeaponSlot_FindItemByStoredId(items, kPlainId);
  WeaponItem* traps = WeaponSlot_FindItemByStoredId(items, kTrapId);
  ASSERT_TRUE(plain && traps);
  EXPECT_EQ(plain->unlimited, 1);
  EXPECT_EQ(traps->GetCount(), 2);
  EXPECT_EQ(items->currentItem, kTrapId) << "the first item by (priority, id)";
  // Equipping again starts from an empty holder.
  Character_EquipLoadout(c);
  // A count of 2 and not 4 shows that the first weapons were removed. The slot is looked up again
  // because the old pointer may not survive the emptying, while h is still the character's holder.
  EXPECT_EQ(WeaponHolder_FindSlot(h, kWeaponGroupWeapon)->items.count, 2);
  // The character's record carries the holder.
  MemReadStream* out = MemReadStream_Create(256, true);
  GameWeaponsHolders_Get()->WeaponHolder_Save(h, out);
  // The reader is bounded by the bytes written, not by the 256 asked for, and works on the
  // writer's data, so out is deleted only after the load.
  MemReadStream in(out->data, out->Tell());
  // The copy starts without owner or slots, so whatever it holds after the load came from the
  // record.
  WeaponHolder* copy = WeaponHolder_Create();
  EXPECT_TRUE(GameWeaponsHolders_Get()->WeaponHolder_Load(copy, &in));
  EXPECT_EQ(WeaponHolder_FindSlot(copy, kWeaponGroupItem)->items.count, 2);
  WeaponHolder_Free(copy);
  delete out;
}

TEST_F(CharacterEquipmentTest, WithoutAClassZeroWeaponClassTwoComesBeforeOne) {
  Character* c = MakeCharacter(9006);
  c->loadout.blueprintKey = NameHash_Compute("sidearms");
  Character_EquipLoadout(c);
  WeaponSlot* weapons = WeaponHolder_FindSlot(c->weaponHolder, kWeaponGroupWeapon);
  ASSERT_NE(weapons, nullptr);
  EXPECT_EQ(weapons->items.count, 2);
  // Classes are preferred in the order 0, 2, 1. Picking the lowest number would draw the pistol,
  // which is class 1 and also listed first.
  EXPECT_EQ(weapons->currentItem, kThrown);
}

TEST_F(CharacterEquipmentTest, ACharactersHolderNeverHasTheAuthority) {
  Character* c = MakeCharacter(9002);
  c->stateFlags |= kCharStatePlayer;
  WeaponHolder* h = c->weaponHolder;
  // Set to true first, so that the false below is the work of ComputeAuthority and not just a
  // starting value.
  WeaponHolder_SetAuthority(h, true);
  WeaponHolder_ComputeAuthority(h);
  EXPECT_FALSE(WeaponHolder_HasAuthority(h));
  // The player flag alone decides this: query A asks for a player as owner, query B for an AI
  // soldier.
  EXPECT_TRUE(WeaponHolder_OwnerQueryA(h));
  EXPECT_FALSE(WeaponHolder_OwnerQueryB(h));
}

TEST_F(CharacterEquipmentTest, ThePlayersMainAmmunitionIsToppedUpNeverLowered) {
  Character* c = MakeCharacter(9003);
  WeaponHolder* h = c->weaponHolder;
  WeaponSlot* weapons = WeaponSlot_Create(h, kWeaponGroupWeapon, 0, true);
  MovingItem* rifle = new MovingItem(weapons, 0x77, 0x1FF, 0);
  // Ties the weapon to the definition whose count is watched below; the update tops up a
  // definition, not the item.
  rifle->ammo = kAmmoId;
  WeaponDef* def = WeaponDefTable_Get(h->definitions, kAmmoId);
  def->ammo = 10;
  // The first update runs before the player flag is set, as the control case: 10 stays 10.
  WeaponHolder_Update(h);
  EXPECT_EQ(def->ammo, 10u) << "only the player's";
  c->stateFlags |= kCharStatePlayer;
  WeaponHolder_Update(h);
  EXPECT_EQ(def->ammo, 40u) << "up to the player's limit";
  // 70 is above the limit of 40, so an update that assigned the limit instead of raising to it
  // would show here.
  def->ammo = 70;
  WeaponHolder_Update(h);
  EXPECT_EQ(def->ammo, 70u);
  def->ammo = 5;
  // With 5 rounds the count would be raised to 40 if this flag were not looked at first.
  def->unlimited = 1;
  WeaponHolder_Update(h);
  EXPECT_EQ(def->ammo, 5u) << "an unlimited definition is left alone";
}

// The local player manager as the holder asks it: entity 42 is the local
// player's.
class LocalPlayerDouble : public GamePlayerManager, public GamePlayerLocal {
 public:
  bool LocalPlayerManagerExists() override { return true; }
  bool IsLocalPlayerEntity(uint32_t id) override { return id == 42; }
};

TEST_F(CharacterEquipmentTest, TheOwnerIsLocalForTheLocalPlayerOrAControlledBody) {
  LocalPlayerDouble players;
  GamePlayerManager_Install(&players);
  GamePlayerLocal_Install(&players);
  WeaponHolder* h = WeaponHolder_Create();
  // The holder has only an id here, no entity or body, so the answer has to come from the player
  // manager.
  h->ownerId = 42;
  EXPECT_TRUE(WeaponHolder_IsOwnerLocal(h));
  Actor* a = Keep(new Actor(9005));
  // Hands the holder to actor 9005. The id 42 no longer counts from here on, or the next check
  // would be true.
  WeaponHolder_ConstructForActor(h, a);
  a->flags |= kActorFlagPlayerBody;
  EXPECT_FALSE(WeaponHolder_IsOwnerLocal(h));
  // Being a player's body is not enough, since it may be another player's; the controlled flag
  // makes it the local one.
  a->flags |= kActorFlagPlayerControlled;
  EXPECT_TRUE(WeaponHolder_IsOwnerLocal(h));
  WeaponHolder_ComputeAuthority(h);
  EXPECT_TRUE(WeaponHolder_HasAuthority(h)) << "the local player's own body";
  WeaponHolder_Free(h);
  // The double is a local of this test, so it is uninstalled before it goes out of scope.
  PlayerSeams_Reset();
}

// A turret whose body has the operator `user` (999: none).
struct MannedTurret : VehicleService {
  TurretBody* TurretBodyRegistry_Find(uint32_t id) override {
    // The double's own address stands for the turret's body. Turret_UserId ignores the pointer, so
    // it is never read as one.
    return id == 9100 ? reinterpret_cast<TurretBody*>(this) : nullptr;
  }
  uint32_t Turret_UserId(TurretBody*) override { return user; }
  uint32_t user = 999;
};

// The gun on a turret fires its operator's shots: both forms of the
// turret's holder answer for the character manning it, and for nobody
// while it stands free.
TEST_F(CharacterEquipmentTest, ATurretsHolderAnswersForItsOperator) {
  MannedTurret turret;
  VehicleService_Install(&turret);
  Character* player = MakeCharacter(9101);
  player->stateFlags |= kCharStatePlayer;
  MakeCharacter(9102);
  // Character and actor share a guid, so the operator's id can be resolved from either side: the
  // entity form can ask the character, the body form the actor.
  Actor* playerBody = Keep(new Actor(9101));
  playerBody->flags |= kActorFlagPlayerBody;
  Actor* soldierBody = Keep(new Actor(9102));
  soldierBody->flags |= kActorFlagAIBody;
  // Both forms of the gun carry 9100, the one id the double knows as a turret.
  GameEntity* gun = Keep(new GameEntity(32792, 9100));
  GameEntityBody* gunBody = Keep(new GameEntityBody(32792, 9100));
  WeaponHolder* byEntity = WeaponHolder_Create();
  // Each holder gets just one kind of owner, so each path to the operator is tested without help
  // from the other.
  byEntity->ownerEntity = gun;
  WeaponHolder* byBody = WeaponHolder_Create();
  byBody->ownerBody = gunBody;
  const struct {
    uint32_t user;
    bool player, ai;
  } cases[] = {{999, false, false}, {9101, true, false}, {9102, false, true}, {9100, false, false}};
  for (const auto& c : cases) {
    turret.user = c.user;
    for (WeaponHolder* h : {byEntity, byBody}) {
      EXPECT_EQ(WeaponHolder_OwnerQueryA(h), c.player) << "operator " << c.user << (h == byBody ? ", body" : "");
      EXPECT_EQ(WeaponHolder_OwnerQueryB(h), c.ai) << "operator " << c.user << (h == byBody ? ", body" : "");
    }
  }
  WeaponHolder_Free(byEntity);
  WeaponHolder_Free(byBody);
  VehicleService_Install(nullptr);
}

TEST_F(CharacterEquipmentTest, AnActorsHolderAsksItsBody) {
  Actor* a = Keep(new Actor(9004));
  // The actor is passed in directly and ends up as both the holder's actor and its ownerBody.
  WeaponHolder* h = GameWeaponsHolders_Get()->WeaponHolder_CreateFor(a->guid, a, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->actor, a);
  EXPECT_EQ(h->ownerBody, a);
  a->flags |= kActorFlagPlayerBody;
  WeaponHolder_ComputeAuthority(h);
  EXPECT_FALSE(WeaponHolder_HasAuthority(h)) << "a player's body elsewhere";
  EXPECT_TRUE(WeaponHolder_OwnerQueryA(h));
  // Swaps the player bit for the AI bit and leaves the other flags as they were, so exactly one of
  // the two queries can be true.
  a->flags = (a->flags & ~kActorFlagPlayerBody) | kActorFlagAIBody;
  // Authority is computed here and kept by the holder, so it must be worked out again after the
  // flags change; the owner queries need no such call.
  WeaponHolder_ComputeAuthority(h);
  EXPECT_TRUE(WeaponHolder_HasAuthority(h)) << "a soldier in a running game";
  EXPECT_TRUE(WeaponHolder_OwnerQueryB(h));
  EXPECT_FALSE(WeaponHolder_IsOwnerLocal(h)) << "no local player manager";
  // The holder goes back through the service that made it; the fixture keeps the actor.
  GameWeaponsHolders_Get()->WeaponHolder_Destroy(h);
}
}  // namespace
