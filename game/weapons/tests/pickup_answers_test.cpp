// What a pickup asks of a holder through the weapon service: whether it has
// the group, whether the group can take more of what the pickup gives, and
// the ammunition's rounds added to the reserve (the Character's take by
// kind, the body's add by key), never past the maximum.
#include <gtest/gtest.h>

#include "game/weapons/tests/firearm_test_support.h"

namespace {
class PickupAnswersTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    Blueprints_ReleaseAll();
    ItemsTest_LoadDefinitions({FirearmBlueprints()});
    WeaponHolder_SetAuthority(holder, true);
    weapons = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
    rifle = Weapon_Create(kRifleA, weapons);
    reserve = WeaponDefTable_Get(holder->definitions, kAmmoId);
  }
  GameWeaponService service;
  WeaponSlot* weapons = nullptr;
  Firearm* rifle = nullptr;
  WeaponDef* reserve = nullptr;
};

TEST_F(PickupAnswersTest, AmmunitionFillsTheReserveUpToItsMaximum) {
  ASSERT_NE(rifle, nullptr);
  ASSERT_NE(reserve, nullptr);
  ASSERT_EQ(reserve->maxAmmo, 100u);
  EXPECT_TRUE(service.WeaponHolder_HasGroup(holder, kWeaponGroupWeapon));
  EXPECT_FALSE(service.WeaponHolder_HasGroup(holder, kWeaponGroupItem)) << "no item slot was made";
  EXPECT_FALSE(service.WeaponHolder_HasGroup(nullptr, kWeaponGroupWeapon));

  reserve->ammo = 90;
  EXPECT_TRUE(service.WeaponSlot_CanAdd(holder, kWeaponGroupWeapon, kAmmoId, 1));
  // The body's add: the count comes back as what fitted.
  int32_t count = 4;
  service.WeaponSlot_Add(holder, kWeaponGroupWeapon, kAmmoId, &count, 0, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(reserve->ammo, 94u);
  count = 10;
  service.WeaponSlot_Add(holder, kWeaponGroupWeapon, kAmmoId, &count, 0, 0);
  EXPECT_EQ(count, 6) << "only what fits below the maximum";
  EXPECT_EQ(reserve->ammo, 100u);
  EXPECT_FALSE(service.WeaponSlot_CanAdd(holder, kWeaponGroupWeapon, kAmmoId, 1)) << "a full reserve takes no more";

  // The Character's take: by the ammunition's key or by the weapon firing it.
  reserve->ammo = 10;
  EXPECT_TRUE(service.WeaponSlot_TakePickup(holder, kWeaponGroupWeapon, 2, kAmmoId, 5, false));
  EXPECT_EQ(reserve->ammo, 15u);
  EXPECT_TRUE(service.WeaponSlot_TakePickup(holder, kWeaponGroupWeapon, 2, kRifleA, 5, false));
  EXPECT_EQ(reserve->ammo, 20u);
  reserve->ammo = 100;
  EXPECT_FALSE(service.WeaponSlot_TakePickup(holder, kWeaponGroupWeapon, 2, kAmmoId, 5, false))
      << "refused when nothing fits";
  EXPECT_FALSE(service.WeaponSlot_TakePickup(holder, kWeaponGroupItem, 2, kAmmoId, 5, false)) << "no such slot";
  EXPECT_FALSE(service.WeaponSlot_TakePickup(holder, kWeaponGroupWeapon, 2, kAmmoId, 0, false)) << "nothing given";
  EXPECT_EQ(reserve->ammo, 100u);
}
}  // namespace
