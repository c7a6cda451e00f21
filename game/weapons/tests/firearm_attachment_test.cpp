// A firearm's model on its owner body: the attachment made from the
// attachment blueprints when the weapon joins a body's slot, the view
// variants moving it between its three attach points, a weapon without view
// variants telling the attachment itself, and the attachment taken away
// with a replaced weapon.
#include <string>
#include <vector>

#include "entity/objects/child_object_table.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/weapons/tests/firearm_test_support.h"

namespace {
constexpr uint32_t kViewRifle = 0x2201u, kPlainRifle = 0x2202u, kBareRifle = 0x2203u;
constexpr uint32_t kViewAttach = 0x2301u, kPlainAttach = 0x2302u, kMissingAttach = 0x2303u;
constexpr uint32_t kPointHand = 0x2401u, kPointBack = 0x2402u, kPointHip = 0x2403u;
constexpr uint32_t kPropViewVariants = 0x46814C5Du;

// Keeps what the weapon asks of it, one word per call.
class LoggedChild : public ChildObject {
 public:
  LoggedChild(ChildObjectTable* t, const AttribSet* s, uint32_t key, std::vector<std::string>* log)
      : ChildObject(kChildObjectBase, t, s, key), log_(log) {}
  bool Attach(uint32_t parent) override {
    log_->push_back("attach:" + std::to_string(parent));
    return true;
  }
  bool Detach() override {
    log_->push_back("op3");
    return true;
  }
  void SetValue(uint32_t value, uint32_t) override { log_->push_back("value:" + std::to_string(value)); }
  bool MoveToBone(uint32_t bone) override {
    boneHash = bone;
    log_->push_back("move:" + std::to_string(bone));
    return true;
  }
  std::vector<std::string>* log_;
};

class LoggedTable : public ChildObjectTable {
 public:
  explicit LoggedTable(GameObject* o) : ChildObjectTable(o) {}
  ChildObject* CreateChild(const AttribSet* s, uint32_t key) override { return new LoggedChild(this, s, key, &log); }
  std::vector<std::string> log;
};

std::string Move(uint32_t bone) { return "move:" + std::to_string(bone); }

class FirearmAttachmentTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    WeaponService_Install(Weapons_Service());
    WeaponActorOps_Install(&ops);
    WeaponItems_SetFrameDelta(0.1f);
    // One rifle class: with view variants, without, and one whose
    // attachment key names no attachment entry.
    BlueprintWriterBlueprint points;
    points.key = kAttachmentBlueprintClass;
    points.name = "Attachments";
    for (uint32_t key : {kViewAttach, kPlainAttach}) {
      BlueprintWriterProperty& p = points.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = {AttribWriterEntry::Make(kChildAttrBone, AttribWriterValue::Hash(kPointHand)),
                       AttribWriterEntry::Make(0x48E4E122u, AttribWriterValue::Hash(kPointBack)),
                       AttribWriterEntry::Make(0x4ACBC97Fu, AttribWriterValue::Hash(kPointHip))};
    }
    const uint32_t attachmentProp = NameHash_Compute("Attachment");
    auto attach = [&](uint32_t key) { return AttribWriterEntry::Make(attachmentProp, AttribWriterValue::Hash(key)); };
    ItemsTest_LoadDefinitions(
        {FirearmBlueprints(
             {FirearmDef(kViewRifle, 1, kAmmoId, 30,
                         {attach(kViewAttach),
                          AttribWriterEntry::Make(kPropViewVariants, AttribWriterValue::Bool(true))}),
              FirearmDef(kPlainRifle, 1, kAmmoBId, 30, {attach(kPlainAttach)}),
              FirearmDef(kBareRifle, 1, kAmmoId, 30, {attach(kMissingAttach)})}),
         points});
    actor = Keep(new Actor(9301));
    Actor_CreateWeaponHolder(actor);
    ASSERT_NE(actor->weaponHolder, nullptr);
    delete actor->childTable;
    table = new LoggedTable(actor);
    actor->childTable = table;
    slot = WeaponSlot_Create(actor->weaponHolder, kWeaponGroupWeapon, 0, true);
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    WeaponItems_SetFrameDelta(-1.0f);
    CharactersTest::TearDown();
    WeaponActorOps_Install(nullptr);
    WeaponService_Install(nullptr);
  }
  Firearm* Give(uint32_t id) {
    int32_t n = 30;
    slot->pendingItem = 0;
    return slot->GiveNewItem(id, &n, false) ? Firearm_Cast(WeaponSlot_FindItemByStoredId(slot, id)) : nullptr;
  }
  RecordingBody ops;
  Actor* actor = nullptr;
  LoggedTable* table = nullptr;
  WeaponSlot* slot = nullptr;
};

TEST_F(FirearmAttachmentTest, ViewVariantsMoveTheAttachmentBetweenItsThreePoints) {
  Firearm* f = Give(kViewRifle);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->usesViewVariants);
  ASSERT_NE(ChildObjectTable_Find(table, kViewAttach), nullptr) << "made under the weapon's attachment key";
  EXPECT_EQ(table->log, (std::vector<std::string>{"attach:0", "value:3551"}))
      << "told 3551 once; variant 0 is the point it was made at, so no move";
  EXPECT_EQ(f->attachmentState, kPointHand);
  EXPECT_TRUE(WeaponBase_IsInFirstViewVariant(f));

  table->log.clear();
  WeaponBase_SetModelInHand(f, false);
  EXPECT_EQ(f->viewVariant, 1u);
  EXPECT_EQ(f->attachmentState, kPointBack);
  EXPECT_FALSE(WeaponBase_IsInFirstViewVariant(f));
  ops.flags = 0x40000u;
  WeaponBase_SetModelInHand(f, false);
  EXPECT_EQ(f->attachmentState, kPointHip) << "the controller's flag 0x40000 picks the third point";
  WeaponBase_SetModelInHand(f, true);
  WeaponBase_SetModelInHand(f, true);
  EXPECT_EQ(table->log, (std::vector<std::string>{Move(kPointBack), Move(kPointHip), Move(kPointHand)}))
      << "a point it already sits at is not asked again";
  EXPECT_TRUE(WeaponBase_IsInFirstViewVariant(f));
}

TEST_F(FirearmAttachmentTest, WithoutViewVariantsTheAttachmentItselfIsTold) {
  Firearm* f = Give(kPlainRifle);
  ASSERT_NE(f, nullptr);
  ASSERT_FALSE(f->usesViewVariants);
  EXPECT_EQ(table->log, (std::vector<std::string>{"attach:0", "value:3551", Move(kPointBack), "op3"}))
      << "joining the slot: made, variant 1, then its operation 3";
  table->log.clear();
  WeaponBase_SetModelInHand(f, true);
  WeaponBase_SetModelInHand(f, false);
  EXPECT_EQ(table->log, (std::vector<std::string>{"op3", "attach:0"}));

  // Resting while another weapon is current: operation 3 again.
  table->log.clear();
  slot->currentItem = 0;
  f->OnStateChange(1, 0);
  EXPECT_EQ(table->log, (std::vector<std::string>{"op3"}));
}

TEST_F(FirearmAttachmentTest, AReplacedWeaponTakesItsAttachmentAway) {
  ASSERT_NE(Give(kViewRifle), nullptr);
  Firearm* plain = Give(kPlainRifle);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(WeaponSlot_FindItemByStoredId(slot, kViewRifle), nullptr) << "same class: replaced";
  EXPECT_EQ(ChildObjectTable_Find(table, kViewAttach), nullptr) << "its attachment deleted with it";
  EXPECT_NE(ChildObjectTable_Find(table, kPlainAttach), nullptr);

  // An attachment key without an entry makes nothing and reads state 0.
  Firearm* bare = Give(kBareRifle);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(ChildObjectTable_Find(table, kPlainAttach), nullptr);
  EXPECT_EQ(ChildObjectTable_Find(table, kMissingAttach), nullptr);
  EXPECT_EQ(bare->attachmentState, 0u);
  EXPECT_FALSE(WeaponItem_HasAttachment(bare));
}

// A character's holder has no body of its own: nothing is attached.
TEST_F(FirearmAttachmentTest, ACharactersHolderAttachesNothing) {
  Character* c = MakeCharacter(9302);
  WeaponSlot* entitySlot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  int32_t n = 30;
  ASSERT_TRUE(entitySlot->GiveNewItem(kPlainRifle, &n, false));
  Firearm* f = Firearm_Cast(WeaponSlot_FindItemByStoredId(entitySlot, kPlainRifle));
  ASSERT_NE(f, nullptr);
  WeaponBase_SetModelInHand(f, true);
  EXPECT_EQ(WeaponItem_AttachmentTable(f), nullptr);
  EXPECT_EQ(f->attachmentState, 0u);
  EXPECT_TRUE(table->log.empty());
}
}  // namespace
