// A Character's weapons and damage joined with its body: the announcement
// hands the body the loadout's weapons, ready to fire, and the records a
// weapon applies count and trace the hits and kills of the combat.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/services/damage_record.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/character/loadout.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/weapons/combat_counters.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/damage/damage_apply.h"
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

namespace {
constexpr uint32_t kCombatBullet = 0x0E00B001u;

class CombatJoinsTest : public CharactersTest {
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
    WeaponItems_SetFrameDelta(0.1f);
    BlueprintWriterBlueprint loadout;
    loadout.key = 0x1410F8A8u;
    loadout.name = "Loadout";
    BlueprintWriterProperty& p = loadout.properties.emplace_back();
    p.key = p.set.key = NameHash_Compute("marksman");
    p.set.entries.push_back(AttribWriterEntry::Make(0x73A104C6u, AttribWriterValue::Hash(kRifleA)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x7398D996u, AttribWriterValue::Int(50)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x163EC7F5u, AttribWriterValue::Hash(kPistol)));
    BlueprintWriterBlueprint types;
    types.key = kDamageTypeBlueprint;
    BlueprintWriterProperty& bullet = types.properties.emplace_back();
    bullet.key = bullet.set.key = kCombatBullet;
    ItemsTest_LoadDefinitions({loadout, FirearmBlueprints(), types});
    CombatCounters_Reset();
  }
  void TearDown() override {
    // The characters go first: their holders are freed by the weapon service.
    CharactersTest::TearDown();
    CombatTrace_SetOn(false);
    CombatCounters_Reset();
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
  Character* Armed(EntityGuid guid) {
    Character* c = MakeCharacter(guid);
    c->loadout.blueprintKey = NameHash_Compute("marksman");
    Character_EquipLoadout(c);
    return c;
  }
  static DamageRecord Bullet(uint32_t target, float amount, bool head) {
    DamageRecord r;
    DamageRecord_SetInstigator(&r, 6002);
    DamageRecord_SetOwner(&r, kEntityGuidNone);
    DamageRecord_SetTarget(&r, target);
    DamageRecord_SetDamageType(&r, kCombatBullet);
    DamageRecord_SetSourceDef(&r, kRifleA);
    DamageRecord_SetAmount(&r, amount);
    DamageRecord_SetDirection(&r, Vec3{0, 0, 1});
    DamageRecord_SetHitPart(&r, head ? 3 : 1);
    DamageRecord_SetFlag(&r, kDamageByteEvent, head);
    return r;
  }
  // The lines a record's application prints.
  static std::string Applied(DamageRecord r) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DamageRecord_Apply(&r));
    return testing::internal::GetCapturedStdout();
  }
};
}  // namespace

// The announcement carries the holder's state: the body holds the loadout's
// weapons with their rounds, and the firearms its record reader made have
// their presentation, without which a firearm cannot fire.
TEST_F(CombatJoinsTest, TheBodyHoldsTheAnnouncedWeaponsReadyToFire) {
  Character* c = Armed(9500);
  GameEntity_SendState(c, kEntityGuidNone, true);
  Actor* body = ActorRegistry_Find(9500);
  ASSERT_NE(body, nullptr);
  Keep(body);
  ASSERT_NE(body->weaponHolder, nullptr);
  WeaponSlot* weapons = WeaponHolder_FindSlot(body->weaponHolder, kWeaponGroupWeapon);
  ASSERT_NE(weapons, nullptr) << "the body's holder was not sent";
  EXPECT_EQ(weapons->items.count, 2);
  Firearm* rifle = Firearm_Cast(WeaponSlot_FindItemByStoredId(weapons, kRifleA));
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->GetClipRounds(), 30) << "the loadout's rounds, the clip first";
  EXPECT_NE(rifle->GetFx(), nullptr) << "a firearm made from the record gets its presentation";
  Firearm* pistol = Firearm_Cast(WeaponSlot_FindItemByStoredId(weapons, kPistol));
  ASSERT_NE(pistol, nullptr);
  EXPECT_NE(pistol->GetFx(), nullptr);
}

// A body announced before its Character's loadout (the player's announces
// itself while the level loads) takes the loadout's weapons when they are
// equipped.
TEST_F(CombatJoinsTest, ABodyAnnouncedFirstTakesTheLoadoutLater) {
  Character* c = MakeCharacter(9505);
  GameEntity_SendState(c, kEntityGuidNone, true);
  Actor* body = ActorRegistry_Find(9505);
  ASSERT_NE(body, nullptr);
  Keep(body);
  ASSERT_NE(body->weaponHolder, nullptr);
  c->loadout.blueprintKey = NameHash_Compute("marksman");
  Character_EquipLoadout(c);
  WeaponSlot* weapons = WeaponHolder_FindSlot(body->weaponHolder, kWeaponGroupWeapon);
  ASSERT_NE(weapons, nullptr);
  EXPECT_EQ(weapons->items.count, 2);
  Firearm* rifle = Firearm_Cast(WeaponSlot_FindItemByStoredId(weapons, kRifleA));
  ASSERT_NE(rifle, nullptr);
  EXPECT_NE(rifle->GetFx(), nullptr);
}

// Every record a weapon applies to a Character that costs it health is a
// hit; the one that kills it is a kill, a dead one hit again neither; the
// trace names the part, the damage and the health left, and the death's
// killer, weapon and headshot.
TEST_F(CombatJoinsTest, AppliedRecordsCountAndTraceHitsAndKills) {
  Character* c = Armed(9510);
  c->faction = 1;
  CombatTrace_SetOn(true);
  EXPECT_EQ(Applied(Bullet(9510, 30.0f, false)), "Corvane.TraceCombat: hit 9510 part 1 damage 30.0 health 70.0\n");
  EXPECT_EQ(c->health, 70.0f);
  EXPECT_EQ(CombatCounters_Get().hits, 1u);
  EXPECT_EQ(CombatCounters_Get().kills, 0u);
  const std::string lines = Applied(Bullet(9510, 1023.0f, true));
  EXPECT_NE(lines.find("Corvane.TraceCombat: hit 9510 part 3 (head) damage 70.0 health 0.0\n"), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("Corvane.TraceCombat: death of 9510 by 6002 weapon 00002001, headshot\n"), std::string::npos)
      << lines;
  EXPECT_FALSE(c->IsAlive());
  EXPECT_EQ(CombatCounters_Get().hits, 2u);
  EXPECT_EQ(CombatCounters_Get().kills, 1u);
  EXPECT_EQ(Applied(Bullet(9510, 30.0f, false)), "") << "a dead one is hit no more";
  EXPECT_EQ(CombatCounters_Get().hits, 2u);
  EXPECT_EQ(CombatCounters_Get().kills, 1u);

  // Counted with the trace off as well; shots too.
  CombatTrace_SetOn(false);
  Character* other = Armed(9511);
  EXPECT_EQ(Applied(Bullet(9511, 500.0f, false)), "");
  CombatTrace_Shot(6002, kRifleA, Vec3{0, -1.6f, 0}, Vec3{0, 0, 1}, 29);
  EXPECT_FALSE(other->IsAlive());
  EXPECT_EQ(CombatCounters_Get().kills, 2u);
  EXPECT_EQ(CombatCounters_Get().shots, 1u);
}
