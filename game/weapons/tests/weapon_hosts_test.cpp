// The bodies' answers to the weapons: the actor's lookup in a weapon's
// animation table, the presentation's character animations found through
// the weapon entry's `ActorAnims` table, the owner body's bones standing in
// for a weapon without a model, and the locality the sounds choose by.
#include <gtest/gtest.h>

#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/weapons/game_weapon_hosts.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/tests/firearm_test_support.h"

namespace {

constexpr uint32_t kAnimRifle = 0x2601u;
constexpr uint32_t kRifleAnims = 0x2602u;
constexpr uint32_t kShootKey = 0xA0ACD2C5u;  // the shot's character animation key
constexpr uint32_t kShootAnim = 0x2603u, kShootDelta = 0x2604u;

// The owner body's bones: one bone answers.
class BodyBones : public WeaponActorOps {
 public:
  bool BoneTransform(Actor*, uint32_t bone, Vec3* position, Matrix3* rotation) override {
    if (bone != 0x77u) return false;
    *position = Vec3{1, 2, 3};
    *rotation = Matrix3_Identity();
    return true;
  }
};

class WeaponHostsTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    WeaponService_Install(Weapons_Service());
    BlueprintWriterBlueprint anims;
    anims.key = kWeaponAnimTableClass;
    anims.name = "AnimSets";
    BlueprintWriterProperty& p = anims.properties.emplace_back();
    p.key = p.set.key = kRifleAnims;
    p.set.entries = {AttribWriterEntry::Make(kShootKey, AttribWriterValue::Hash(kShootAnim)),
                     AttribWriterEntry::Make(NameHash_Continue(kShootKey, ".Delta"), AttribWriterValue::Hash(kShootDelta))};
    ItemsTest_LoadDefinitions(
        {FirearmBlueprints({FirearmDef(kAnimRifle, 1, kAmmoId, 30,
                                       {AttribWriterEntry::Make(NameHash_Compute("ActorAnims"),
                                                                AttribWriterValue::Hash(kRifleAnims))})}),
         anims});
    actor = Keep(new Actor(9401));
    Actor_CreateWeaponHolder(actor);
    ASSERT_NE(actor->weaponHolder, nullptr);
    WeaponSlot* slot = WeaponSlot_Create(actor->weaponHolder, kWeaponGroupWeapon, 0, true);
    int32_t n = 30;
    ASSERT_TRUE(slot->GiveNewItem(kAnimRifle, &n, false));
    rifle = Firearm_Cast(WeaponSlot_FindItemByStoredId(slot, kAnimRifle));
    ASSERT_NE(rifle, nullptr);
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    CharactersTest::TearDown();
    WeaponActorOps_Install(nullptr);
    WeaponService_Install(nullptr);
  }
  Actor* actor = nullptr;
  Firearm* rifle = nullptr;
};

TEST_F(WeaponHostsTest, TheActorFindsAnimationsInTheWeaponsTable) {
  GameWeaponActorOps* ops = Weapons_ActorOps();
  EXPECT_EQ(ops->AnimLookup(actor, kWeaponAnimTableClass, kRifleAnims, kShootKey), kShootAnim);
  EXPECT_EQ(ops->AnimLookup(actor, kWeaponAnimTableClass, kRifleAnims, 0x9999u), 0u) << "no such key";
  EXPECT_EQ(ops->AnimLookup(actor, kWeaponAnimTableClass, 0x9998u, kShootKey), 0u) << "no such table";
  EXPECT_FALSE(ops->HasAnimController(actor));

  // The presentation's key goes through the weapon entry's `ActorAnims`.
  GameWeaponFxHost* host = Weapons_FxHost();
  WeaponActorOps_Install(ops);
  EXPECT_EQ(host->ResolveCharAnim(rifle, kShootKey), kShootAnim);
  EXPECT_EQ(host->ResolveCharAnim(rifle, NameHash_Continue(kShootKey, ".Delta")), kShootDelta);
  // No controller on the body: nothing plays, nothing is playing.
  uint32_t keys[2] = {7, 7};
  EXPECT_FALSE(host->PlayCharAnim(rifle, kShootAnim, kShootDelta, 0.05f, 0.1f, true, true, 0.0f, keys));
  EXPECT_FALSE(host->CharAnimPlaying(rifle, 7));
}

TEST_F(WeaponHostsTest, AWeaponWithoutItsModelTakesTheOwnerBodysBones) {
  BodyBones bones;
  WeaponActorOps_Install(&bones);
  GameWeaponFxHost* host = Weapons_FxHost();
  EXPECT_EQ(rifle->GetWeaponModel(), nullptr) << "the body has no model child for the weapon";
  Vec3 at{0, 0, 0};
  Matrix3 rot;
  ASSERT_TRUE(host->BoneTransform(rifle, rifle->GetWeaponModel(), 0x77u, &at, &rot));
  EXPECT_EQ(at.y, 2.0f);
  EXPECT_FALSE(host->BoneTransform(rifle, nullptr, 0x78u, &at, &rot));
  EXPECT_FALSE(host->BoneTransform(rifle, nullptr, 0, &at, &rot));
  EXPECT_EQ(host->PlayModelAnim(nullptr, kShootAnim, 0.1f, true), 0u);
  uint32_t words[2] = {5, 5};
  host->ModelAnimEvents(rifle, nullptr, words);
  EXPECT_EQ(words[0] | words[1], 0u) << "no model: no animation events";
  EXPECT_EQ(host->AnimLength(kShootAnim), 0.0f) << "an animation the table does not hold";
  // Without the local player manager no body is local.
  EXPECT_FALSE(host->UsedLocally(rifle));
  EXPECT_FALSE(host->OwnerBodyLocal(rifle));
}

}  // namespace
