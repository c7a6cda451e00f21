// What the soldiers' tasks read of their weapons through the weapon
// service: the clip of the firearm in hand, whether it needs a reload, its
// fire mode, category and type, and the thrown item's use test and use.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/weapons/items/thrown_item.h"
#include "game/weapons/tests/firearm_test_support.h"

namespace {
constexpr uint32_t kAutoRifle = 0x2101u, kFullAutoKey = 0x1C3963E8u;

class AiItemAnswersTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    Blueprints_ReleaseAll();
    ItemsTest_LoadDefinitions({FirearmBlueprints(
        {FirearmDef(kAutoRifle, 1, kAmmoId, 6, {AttribWriterEntry::Make(kFullAutoKey, AttribWriterValue::Bool(true))})})});
    WeaponHolder_SetAuthority(holder, true);
    weapons = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
    items = WeaponSlot_Create(holder, kWeaponGroupItem, 1, false);
  }
  GameWeaponService service;
  WeaponSlot* weapons = nullptr;
  WeaponSlot* items = nullptr;
};

TEST_F(AiItemAnswersTest, TheClipOfTheFirearmDecidesTheMagazineCountAndTheReload) {
  Firearm* rifle = Weapon_Create(kRifleA, weapons);
  ASSERT_NE(rifle, nullptr);
  ASSERT_EQ(rifle->clipCapacity, 30);
  const struct {
    int32_t clip;
    bool canReload;
    int32_t magazine;
    bool needsNoReload;
  } rows[] = {{30, true, 30, true}, {29, true, 29, false}, {0, true, 0, false}, {0, false, 0, true}};
  for (const auto& r : rows) {
    rifle->clipRounds = r.clip;
    rifle->props.canReload = r.canReload;
    EXPECT_EQ(service.WeaponItem_MagazineCount(holder, rifle->id), r.magazine) << r.clip;
    EXPECT_EQ(service.WeaponItem_NeedsNoReload(holder, rifle->id), r.needsNoReload) << r.clip << " " << r.canReload;
  }
  // An id the holder does not hold has nothing to fire and nothing to load.
  EXPECT_EQ(service.WeaponItem_MagazineCount(holder, 0x7777u), 0);
  EXPECT_TRUE(service.WeaponItem_NeedsNoReload(holder, 0x7777u));
  EXPECT_EQ(service.WeaponItem_MagazineCount(nullptr, rifle->id), 0);
}

TEST_F(AiItemAnswersTest, FireModeCategoryAndTypeComeFromTheItemAndItsBlueprint) {
  Firearm* rifle = Weapon_Create(kRifleA, weapons);
  Firearm* automatic = Weapon_Create(kAutoRifle, weapons);
  Firearm* pistol = Weapon_Create(kPistol, weapons);
  WeaponItem* grenade = WeaponItem_Create(kGrenadeId, items);
  ASSERT_TRUE(rifle && automatic && pistol && grenade);
  EXPECT_EQ(service.WeaponItem_FireMode(holder, rifle->id), 0);
  EXPECT_EQ(service.WeaponItem_FireMode(holder, automatic->id), 1);
  EXPECT_EQ(service.WeaponItem_Category(holder, rifle->id), 0u);
  EXPECT_NE(service.WeaponItem_Category(holder, grenade->id), 0u) << "only firearms are category 0";
  EXPECT_EQ(service.WeaponItem_Type(holder, rifle->id), 1u);
  EXPECT_EQ(service.WeaponItem_Type(holder, pistol->id), 2u);
  EXPECT_EQ(service.WeaponItem_Type(holder, grenade->id), 5u);
  // A grenade's magazine is what is left of it.
  grenade->SetCount(2);
  EXPECT_EQ(service.WeaponItem_MagazineCount(holder, grenade->id), 2);
}

TEST_F(AiItemAnswersTest, AThrownItemIsUsableWhileItHasUnitsAndItsUseIsRequested) {
  ThrownItem* grenade = ThrownItem_Cast(WeaponItem_Create(kGrenadeId, items));
  ASSERT_NE(grenade, nullptr);
  grenade->SetCount(0);
  EXPECT_FALSE(service.WeaponItem_CanUse(holder, grenade->id)) << "none left";
  grenade->SetCount(1);
  EXPECT_EQ(service.WeaponItem_CanUse(holder, grenade->id), grenade->CanAct(1, 0));
  EXPECT_FALSE(service.WeaponItem_CanUse(holder, 0x7777u));
}

// An item that records the use requests it is given.
class UseRecorder : public WeaponItem {
 public:
  UseRecorder(WeaponSlot* s, uint32_t id) : WeaponItem(2, s, id) {}
  bool RequestUse(uint32_t a, uint32_t b) override {
    uses.push_back({a, b});
    return true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> uses;
};

TEST_F(AiItemAnswersTest, TheChangeOfAnItemIsItsUseRequest) {
  UseRecorder* item = new UseRecorder(items, 0x55);
  service.WeaponItem_Change(holder, 0x55, 0, 1);
  service.WeaponItem_Change(holder, 0x55, 2, 0);
  service.WeaponItem_Change(holder, 0x7777u, 0, 1);
  ASSERT_EQ(item->uses.size(), 2u);
  EXPECT_EQ(item->uses[0], std::make_pair(0u, 1u));
  EXPECT_EQ(item->uses[1], std::make_pair(2u, 0u));
}

}  // namespace

// What the player's item step asks: the class its grenade choice seeks (an
// item's weapon type, a firearm's too), whether an item has run out, and
// the use that raises a ready grenade.
TEST_F(AiItemAnswersTest, ThePlayersItemStepSeesTheGrenadeAndRaisesIt) {
  Firearm* rifle = Weapon_Create(kRifleA, weapons);
  ThrownItem* grenade = ThrownItem_Cast(WeaponItem_Create(kGrenadeId, items));
  ASSERT_TRUE(rifle && grenade);
  EXPECT_EQ(service.WeaponItem_Class(holder, grenade->id), 5u) << "a thrown item answers its weapon type";
  EXPECT_EQ(service.WeaponItem_Class(holder, rifle->id), 1u);
  EXPECT_EQ(service.WeaponItem_Class(holder, 0x7777u), 0xFFFFFFFFu) << "no such item: no class";
  grenade->SetCount(0);
  EXPECT_TRUE(service.WeaponItem_IsEmpty(holder, grenade->id));
  grenade->SetCount(2);
  EXPECT_FALSE(service.WeaponItem_IsEmpty(holder, grenade->id));
  EXPECT_TRUE(service.WeaponItem_IsEmpty(holder, 0x7777u)) << "nothing held is empty";
  WeaponSlot_Select(items, grenade->id, true);
  grenade->Step();
  ASSERT_EQ(WeaponItem_S(grenade), 3u);
  service.WeaponItem_RequestAction(holder, grenade->id);
  grenade->Step();
  EXPECT_GE(WeaponItem_S(grenade), 5u) << "the use raises the grenade";
  service.WeaponItem_RequestAction(holder, 0x7777u);  // nothing to raise
}
