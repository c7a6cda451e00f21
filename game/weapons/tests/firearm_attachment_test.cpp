// A firearm's model on its owner body: the attachment made from the
// attachment blueprints when the weapon joins a body's slot, the view
// variants moving it between its three attach points, a weapon without view
// variants telling the attachment itself, and the attachment taken away
// with a replaced weapon.
#include <cmath>
#include <string>
#include <vector>

#include "entity/objects/child_object_table.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/tests/characters_test_support.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/firing/casing_ejector.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_def.h"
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
// Gives rifles from small test definitions to a weapon slot on an actor, and follows what happens
// to their models, clips, rounds, cases and effects. A logging child table records what a weapon
// asks of its attachments, and a recording effects host answers bone and event queries and keeps
// the throws, animations and glints it is asked for. Tests set the host's values, drive the
// firearm directly and compare the logs. The table, both hosts and the services must be in place
// before a weapon joins the slot, since joining is what creates the attachments and the
// presentation.
constexpr uint32_t kViewRifle = 0x2201u, kPlainRifle = 0x2202u, kBareRifle = 0x2203u;
constexpr uint32_t kViewAttach = 0x2301u, kPlainAttach = 0x2302u, kMissingAttach = 0x2303u;
constexpr uint32_t kPointHand = 0x2401u, kPointBack = 0x2402u, kPointHip = 0x2403u;
// Property that turns view variants on; the plain and the bare rifle leave it out and take the
// other path.
constexpr uint32_t kPropViewVariants = 0x46814C5Du;
// A rifle with a clip, a round and a scope; the clip sits at its marker.
constexpr uint32_t kKitRifle = 0x2204u;
constexpr uint32_t kClipAttach = 0x2311u, kRoundAttach = 0x2312u, kScopeAttach = 0x2313u, kClipMarker = 0x2411u;

// The bones, animation events and ejectors of the weapon's presentation.
class EjectHost : public WeaponFxHost {
 public:
  // Answers for four bones, each with an identity rotation, and refuses any other, as a model
  // lacking that bone would. Because nothing is rotated, directions relative to a bone can be
  // compared with world axes.
  bool BoneTransform(Firearm*, void*, uint32_t bone, Vec3* pos, Matrix3* rot) override {
    *rot = Matrix3_Identity();
    if (bone == kFirearmHandBone) *pos = hand;
    else if (bone == kClipMarker) *pos = marker;
    else if (bone == kPointHand) *pos = Vec3{1, 2, 3};
    else if (bone == kFirearmCaseBone) *pos = Vec3{0, 0, 1};
    else return false;
    return true;
  }
  // One fixed velocity for every bone; the drop record is later expected to hold exactly this
  // value.
  bool BoneVelocity(Firearm*, void*, uint32_t, Vec3* v) override {
    *v = Vec3{0, 0, 4};
    return true;
  }
  // Hands out the words the test has set. They stay set until the test changes them, so repeated
  // updates see the same event again.
  void ModelAnimEvents(Firearm*, void*, uint32_t w[2]) override {
    w[0] = words[0];
    w[1] = words[1];
  }
  uint32_t PlayModelAnim(void*, uint32_t anim, float, bool) override {
    modelAnims.push_back(anim);
    return 0;
  }
  std::vector<uint32_t> modelAnims;
  // Records the throw and accepts it without creating an object. The base host, used in one test
  // further down, throws into the firearm's own ring.
  bool EjectObject(Firearm*, uint32_t kind, const Vec3& p, const Matrix3&, const Vec3& v) override {
    ejected.push_back({kind, p, v});
    return true;
  }
  struct Ejected {
    uint32_t kind;
    Vec3 at, velocity;
  };
  Vec3 hand{0, 0, 0}, marker{0, 0, 0};
  uint32_t words[2] = {0, 0};
  std::vector<Ejected> ejected;
  // The glint's view: the rifle at the origin aiming along aim, the local
  // player 10 m down +z.
  bool GlintView(Firearm*, Vec3* at, Vec3* direction, Vec3* player) override {
    // Without a player there is nobody to glint at, so the view is refused and the outputs stay
    // unwritten.
    if (!hasPlayer) return false;
    *at = Vec3{0, 0, 0};
    *direction = aim;
    *player = Vec3{0, 0, 10};
    return true;
  }
  // Keeps the effect, the bone and the scale, which is where the glint's brightness arrives.
  bool StartEffectAtBone(Firearm*, void*, uint32_t effect, uint32_t bone, const Vec3&, const Matrix3&, uint32_t,
                         float scale, float) override {
    glints.push_back({effect, bone, scale});
    return true;
  }
  struct Glint {
    uint32_t effect, bone;
    float brightness;
  };
  bool hasPlayer = true;
  Vec3 aim{0, 0, 1};
  std::vector<Glint> glints;
  bool OwnerKeepsFiringLoop(Firearm*) override { return keepsLoop; }
  bool keepsLoop = false;
};

// Keeps what the weapon asks of it, one word per call.
class LoggedChild : public ChildObject {
 public:
  // The log belongs to the table that creates the child, so a child must not outlive that table's
  // log.
  LoggedChild(ChildObjectTable* t, const AttribSet* s, uint32_t key, std::vector<std::string>* log)
      : ChildObject(kChildObjectBase, t, s, key), log_(log) {}
  // Writes the parent and marks the child active; detaching does the reverse. The tests read the
  // active flag as "shown", for instance for the round of a loaded weapon.
  bool Attach(uint32_t parent) override {
    log_->push_back("attach:" + std::to_string(parent));
    active = true;
    return true;
  }
  bool Detach() override {
    log_->push_back("op3");
    active = false;
    return true;
  }
  bool IsActive() override { return active; }
  bool active = false;
  void SetValue(uint32_t value, uint32_t) override { log_->push_back("value:" + std::to_string(value)); }
  // Stores the bone as well as logging it, so a test can ask where a child sits now without
  // replaying the log.
  bool MoveToBone(uint32_t bone) override {
    boneHash = bone;
    log_->push_back("move:" + std::to_string(bone));
    return true;
  }
  std::vector<std::string>* log_;
};

// Creates logging children in place of the usual ones, all writing to one log, so the order of
// calls across several children is kept. Its destructor clears the children itself because the
// log, a member, is gone by the time the base destructor runs.
class LoggedTable : public ChildObjectTable {
 public:
  explicit LoggedTable(GameObject* o) : ChildObjectTable(o) {}
  // The children still held log their detach while the log is alive.
  ~LoggedTable() override { ChildObjectTable_ClearAll(this); }
  ChildObject* CreateChild(const AttribSet* s, uint32_t key) override { return new LoggedChild(this, s, key, &log); }
  std::vector<std::string> log;
};

// Spells a log entry the way the logging child writes a move, with the bone key in decimal.
std::string Move(uint32_t bone) { return "move:" + std::to_string(bone); }

// Sets up an actor with a weapon holder, one weapon slot and the logging child table, and installs
// the weapon service behind each interface the code under test may ask for. All of these are
// process-wide, so each installation has its counterpart in the teardown.
class FirearmAttachmentTest : public CharactersTest {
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
    // Installed before any weapon is given, because joining the slot already asks the body and the
    // presentation host.
    WeaponActorOps_Install(&ops);
    WeaponFxHost_Install(&host);
    // A fixed frame time makes motion predictable; the reload test sets it to 0, and the teardown
    // sets it to -1.
    WeaponItems_SetFrameDelta(0.1f);
    // One rifle class: with view variants, without, and one whose
    // attachment key names no attachment entry.
    BlueprintWriterBlueprint points;
    points.key = kAttachmentBlueprintClass;
    points.name = "Attachments";
    // Clip, round and scope all sit at the clip marker. The clip entry alone gets a skin, which
    // the clip ejector is made from.
    for (uint32_t key : {kClipAttach, kRoundAttach, kScopeAttach}) {
      BlueprintWriterProperty& p = points.properties.emplace_back();
      p.key = p.set.key = key;
      p.set.entries = {AttribWriterEntry::Make(kChildAttrBone, AttribWriterValue::Hash(kClipMarker))};
      if (key == kClipAttach)
        p.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("Skin"), AttribWriterValue::Hash(0x2321u)));
    }
    for (uint32_t key : {kViewAttach, kPlainAttach}) {
      BlueprintWriterProperty& p = points.properties.emplace_back();
      p.key = p.set.key = key;
      // Three attach points per entry, in the order the view variants use them: hand, back, hip.
      // The first is also the bone the attachment is created at.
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
              FirearmDef(kBareRifle, 1, kAmmoId, 30, {attach(kMissingAttach)}),
              FirearmDef(kKitRifle, 1, kAmmoId, 30,
                         {attach(kViewAttach),
                          AttribWriterEntry::Make(kPropViewVariants, AttribWriterValue::Bool(true)),
                          AttribWriterEntry::Make(0xA3C6D6C1u, AttribWriterValue::Hash(kClipAttach)),
                          AttribWriterEntry::Make(0xBDA2FCA3u, AttribWriterValue::Hash(kRoundAttach)),
                          AttribWriterEntry::Make(0xC80FBE77u, AttribWriterValue::Hash(kScopeAttach))})}),
         points});
    actor = Keep(new Actor(9301));
    Actor_CreateWeaponHolder(actor);
    ASSERT_NE(actor->weaponHolder, nullptr);
    // The actor's own table is replaced while no weapon has been given, so every attachment made
    // later is a logging child. The old one has to be deleted here because its pointer is
    // overwritten.
    delete actor->childTable;
    table = new LoggedTable(actor);
    actor->childTable = table;
    slot = WeaponSlot_Create(actor->weaponHolder, kWeaponGroupWeapon, 0, true);
  }
  void TearDown() override {
    Blueprints_ReleaseAll();
    WeaponItems_SetFrameDelta(-1.0f);
    // The base teardown runs while hosts and services are still installed, so anything released
    // there can still call them; they are taken out afterwards.
    CharactersTest::TearDown();
    WeaponActorOps_Install(nullptr);
    WeaponFxHost_Install(nullptr);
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
  // The cast holds because every child of this table comes from its own factory. A key without a
  // child gives null, which the tests use to see that a model has gone.
  LoggedChild* Child(uint32_t key) { return static_cast<LoggedChild*>(ChildObjectTable_Find(table, key)); }
  // Gives a weapon with 30 rounds and returns it as a firearm, or null when the slot refuses it.
  // The pending item is cleared first, so that a test can give several weapons to the same slot in
  // a row.
  Firearm* Give(uint32_t id) {
    int32_t n = 30;
    slot->pendingItem = 0;
    return slot->GiveNewItem(id, &n, false) ? Firearm_Cast(WeaponSlot_FindItemByStoredId(slot, id)) : nullptr;
  }
  RecordingBody ops;
  EjectHost host;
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

  // The log is emptied so that the list compared below holds just the moves caused by the calls in
  // between.
  table->log.clear();
  WeaponBase_SetModelInHand(f, false);
  EXPECT_EQ(f->viewVariant, 1u);
  EXPECT_EQ(f->attachmentState, kPointBack);
  EXPECT_FALSE(WeaponBase_IsInFirstViewVariant(f));
  // The flag comes from the controlling body and not from the weapon, so the same call with the
  // same argument now picks another point.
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
  // The two calls leave one detach and one attach and no move: without view variants the model is
  // taken off or put on instead of changing its point.
  EXPECT_EQ(table->log, (std::vector<std::string>{"op3", "attach:0"}));

  // Resting while another weapon is current: operation 3 again.
  table->log.clear();
  // With no current item the weapon counts as resting, and the state change to 0 then puts its
  // model away.
  slot->currentItem = 0;
  f->OnStateChange(1, 0);
  EXPECT_EQ(table->log, (std::vector<std::string>{"op3"}));
}

TEST_F(FirearmAttachmentTest, AReplacedWeaponTakesItsAttachmentAway) {
  ASSERT_NE(Give(kViewRifle), nullptr);
  // Both rifles are given to the same slot, so the second one pushes the first out, and the first
  // takes its child object along.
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

TEST_F(FirearmAttachmentTest, TheClipRoundAndScopeComeAndGoWithTheModel) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->fx, nullptr) << "joining a body's slot makes the presentation";
  for (uint32_t key : {kClipAttach, kRoundAttach, kScopeAttach}) {
    ASSERT_NE(Child(key), nullptr) << key;
    // All three parts start at the marker named by their entries, which is also the bone the
    // firearm remembers for putting the clip back.
    EXPECT_EQ(Child(key)->boneHash, kClipMarker);
  }
  EXPECT_EQ(f->clipMarkerBone, kClipMarker);
  EXPECT_TRUE(Child(kRoundAttach)->active) << "a loaded weapon shows its round";

  // Off the body: the drop record names the weapon at its attach bone with
  // the bone's velocity, and every model goes.
  f->DetachModel();
  // The holder keeps what a dropped weapon needs: its id, the attach bone's position and that
  // bone's velocity. Here these are the host's answers for the hand point, (1, 2, 3) and (0, 0,
  // 4).
  EXPECT_EQ(actor->weaponHolder->checkpointWord, kKitRifle);
  EXPECT_TRUE(Vec3_LengthSq(Vec3_Sub(actor->weaponHolder->pointA, Vec3{1, 2, 3})) < 1e-9f);
  EXPECT_TRUE(Vec3_LengthSq(Vec3_Sub(actor->weaponHolder->pointB, Vec3{0, 0, 4})) < 1e-9f);
  for (uint32_t key : {kClipAttach, kRoundAttach, kScopeAttach, kViewAttach}) EXPECT_EQ(Child(key), nullptr) << key;
  // The presentation goes with the model, so a pointer to it taken before a detach must not be
  // used afterwards.
  EXPECT_EQ(f->fx, nullptr);

  // Back on with an empty clip: the round is hidden at once.
  f->clipRounds = 0;
  // Attaching makes the parts again from the blueprint class, so their state has to come from the
  // weapon: with 0 rounds in the clip the round starts inactive while the clip itself is shown.
  f->AttachModel(kAttachmentBlueprintClass);
  ASSERT_NE(Child(kRoundAttach), nullptr);
  EXPECT_FALSE(Child(kRoundAttach)->active);
  EXPECT_TRUE(Child(kClipAttach)->active);
}

TEST_F(FirearmAttachmentTest, AReloadMovesTheClipToTheHandAndBack) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  // Hand and marker are set apart so that the place of the throw tells which of the two bones was
  // used.
  host.hand = Vec3{0.5f, 0, 0};
  host.marker = Vec3{0, 0, 0.5f};
  // The old clip comes out (bit 17 of the first word: from the hand), in a
  // frame of time 0: straight up at 2.
  WeaponItems_SetFrameDelta(0.0f);
  host.words[0] = kFirearmEventClipOut;
  Firearm_UpdateReloadClip(f, 0.0f);
  EXPECT_FALSE(Child(kClipAttach)->active);
  EXPECT_FALSE(Child(kRoundAttach)->active);
  ASSERT_EQ(host.ejected.size(), 1u);
  EXPECT_EQ(host.ejected[0].kind, kFirearmEjectClip);
  EXPECT_TRUE(Vec3_LengthSq(Vec3_Sub(host.ejected[0].at, host.hand)) < 1e-9f);
  EXPECT_TRUE(Vec3_LengthSq(Vec3_Sub(host.ejected[0].velocity, Vec3{0, 2, 0})) < 1e-9f);
  // The flag remembers that the old clip has left the weapon. It decides what the next
  // clip-to-hand event does: show the hidden clip and round again, or move the clip to the hand.
  EXPECT_TRUE(f->reloadFlags & kFirearmClipInHand);

  // A new clip while one is in hand: both are shown again; then it goes back.
  host.words[0] = 0;
  host.words[1] = kFirearmEventClipToHand;
  // With the flag set, this update makes the parts visible without being asked to move them; the
  // clip-back event then clears the flag.
  Firearm_UpdateReloadClip(f, 0.1f);
  EXPECT_TRUE(Child(kClipAttach)->active);
  EXPECT_TRUE(Child(kRoundAttach)->active);
  EXPECT_TRUE(Vec3_LengthSq(Vec3_Sub(f->handSample, host.hand)) < 1e-9f) << "sampled in a timed frame";
  host.words[1] = kFirearmEventClipBack;
  Firearm_UpdateReloadClip(f, 0.1f);
  EXPECT_EQ(Child(kClipAttach)->boneHash, kClipMarker);
  EXPECT_FALSE(f->reloadFlags & kFirearmClipInHand);

  // Without a clip in hand the clip itself moves to the hand bone; leaving
  // the slot then lets it go from the hand.
  host.words[1] = kFirearmEventClipToHand;
  // The flag is clear by now, so the same event takes the other branch and the clip's child moves
  // from the marker to the hand bone.
  Firearm_UpdateReloadClip(f, 0.1f);
  EXPECT_EQ(Child(kClipAttach)->boneHash, kFirearmHandBone);
  host.words[1] = kFirearmEventClipBack;
  Firearm_UpdateReloadClip(f, 0.1f);
  EXPECT_EQ(Child(kClipAttach)->boneHash, kClipMarker);
  host.words[1] = kFirearmEventClipToHand;
  Firearm_UpdateReloadClip(f, 0.1f);
  // Emptied so that the single throw expected below can only come from leaving the slot with the
  // clip at the hand bone.
  host.ejected.clear();
  f->Detach();
  ASSERT_EQ(host.ejected.size(), 1u);
  EXPECT_EQ(host.ejected[0].kind, kFirearmEjectClip);
  // The thrown clip takes over from the model, whose child is gone once the weapon has left the
  // slot.
  EXPECT_EQ(Child(kClipAttach), nullptr);
}

TEST_F(FirearmAttachmentTest, AFinishedReloadPutsTheClipBackAtItsMarker) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  // Puts the clip where an interrupted reload would leave it, without playing the events that lead
  // there.
  ASSERT_TRUE(ChildObjectTable_MoveChildToBone(table, kClipAttach, kFirearmHandBone));
  f->OnActionEnd(kFirearmSubReload, 0);
  EXPECT_EQ(Child(kClipAttach)->boneHash, kFirearmHandBone) << "hidden: nothing moves";
  // The second argument tells whether the model is shown. The clip goes back to its marker when it
  // is 1; with 0, as above, it stays at the hand.
  f->OnActionEnd(kFirearmSubReload, 1);
  EXPECT_EQ(Child(kClipAttach)->boneHash, kClipMarker);
}

TEST_F(FirearmAttachmentTest, AForbiddingMoveHoldsNoTriggerWhereTheHolderRuns) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  struct Row {
    const char* what;
    // The answer follows from the four inputs: the trigger must be held, and a move that forbids
    // firing overrides it only where the holder has authority. The fourth and the last row differ
    // in authority alone and give false and true.
    uint8_t held;
    bool authority, inMove, allows, answer;
  } rows[] = {
      {"held", 1, true, false, true, true},
      {"not held", 0, true, false, true, false},
      {"a move that allows firing", 1, true, true, true, true},
      {"a move that forbids firing", 1, true, true, false, false},
      {"without authority the byte alone", 1, false, true, false, true},
  };
  for (const Row& r : rows) {
    f->triggerHeld = r.held;
    WeaponHolder_SetAuthority(actor->weaponHolder, r.authority);
    ops.inMove = r.inMove;
    ops.moveAllows = r.allows;
    EXPECT_EQ(f->IsTriggerHeld(), r.answer) << r.what;
  }
}

TEST_F(FirearmAttachmentTest, EachStateEnteredPlaysItsPresentationEvent) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  WeaponFx* p = static_cast<WeaponFx*>(f->fx);
  ASSERT_NE(p, nullptr);
  // The weapon model plays event e's animation 0x500 + e.
  int model = 0;
  // The model only has to be non-null, since the test host ignores the pointer. It refers to a
  // local, so it is set back to null before the test ends.
  p->model = &model;
  // The definition is reached through a pointer and may be used beyond this weapon, so its words
  // are saved and restored around the edits.
  WeaponFxDef saved = *p->def;
  // Pairs of event and word index; the word of an event lies 44 places after its number, so event
  // 18 uses word 62, which then holds animation 0x512.
  const uint32_t words[][2] = {{0, 44}, {1, 45}, {2, 46}, {3, 47}, {5, 49}, {11, 55}, {18, 62}};
  for (const auto& w : words) p->def->words[w[1]] = 0x500 + w[0];
  struct Row {
    const char* what;
    uint32_t newState, a;
    int32_t clip;
    // The row's expected event depends on the new state, the low bits of the second word and the
    // rounds left. Ready with 30 rounds plays event 0, ready with none plays event 1.
    uint32_t event;  // 99: none
  } rows[] = {
      {"at rest", 0, 0, 30, 2},        {"coming out", 1, 0, 30, 18},  {"ready", 3, 0, 30, 0},
      {"ready and empty", 3, 0, 0, 1}, {"reload starts", 5, 1, 30, 3}, {"other 5", 5, 2, 30, 99},
      {"after firing", 7, 2, 30, 11},  {"after the last round", 7, 2, 0, 99}, {"after a reload", 7, 1, 30, 5},
  };
  for (const Row& r : rows) {
    host.modelAnims.clear();
    f->clipRounds = r.clip;
    // Replaces the low four bits alone, so the other bits of the word keep what the weapon put
    // there.
    f->secondWord = (f->secondWord & ~0xFu) | r.a;
    f->OnStateChange(4, r.newState);
    // The lists are compared whole, so a row fails on a second animation as well as on a wrong
    // one, and a row marked 99 must play nothing.
    const std::vector<uint32_t> want = r.event == 99 ? std::vector<uint32_t>{} : std::vector<uint32_t>{0x500 + r.event};
    EXPECT_EQ(host.modelAnims, want) << r.what;
  }
  *p->def = saved;
  p->model = nullptr;
}

// The velocity is the hand's movement since the last sample divided by the frame time, with its
// length held to 2. A move of 0.1 in 0.1 s gives 1; 0.5 in 0.1 s would give 5 and is shortened to
// 2. A frame time of 0 offers nothing to divide by, and a jump of 1 or more isn't taken as motion,
// so both fall back to straight up at 2.
TEST(FirearmClipLaunch, TheClipLeavesWithTheHandsMotionUpToTwo) {
  struct Row {
    const char* what;
    Vec3 bone, sample;
    float dt;
    Vec3 velocity;
  } rows[] = {
      {"frame time 0: straight up", {0.1f, 0, 0}, {0, 0, 0}, 0.0f, {0, 2, 0}},
      {"the hand's motion", {0.1f, 0, 0}, {0, 0, 0}, 0.1f, {1, 0, 0}},
      {"shortened to 2", {0.5f, 0, 0}, {0, 0, 0}, 0.1f, {2, 0, 0}},
      {"a jump of 1 or more: straight up", {1.5f, 0, 0}, {0, 0, 0}, 0.1f, {0, 2, 0}},
  };
  for (const Row& r : rows) {
    const Vec3 v = Firearm_ClipLaunchVelocity(r.bone, r.sample, r.dt);
    EXPECT_LT(Vec3_LengthSq(Vec3_Sub(v, r.velocity)), 1e-8f) << r.what;
  }
}

TEST_F(FirearmAttachmentTest, AFullAutoWeaponDropsOneCasePerCaseEvent) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  // With the flags at 0 the weapon isn't full-auto, so a case event needs a pending case before
  // anything is thrown.
  f->flagWord = 0;
  host.words[0] = kFirearmEventCase;
  EXPECT_FALSE(Firearm_UpdateSpentCases(f)) << "no case pending, not full-auto";
  f->reloadFlags |= kFirearmCasesPending;
  EXPECT_TRUE(Firearm_UpdateSpentCases(f));
  // The pending mark is used up by the throw, so one shot yields one case however long the event
  // word stays set.
  EXPECT_FALSE(f->reloadFlags & kFirearmCasesPending);
  f->flagWord = kFirearmFullAuto;
  host.words[0] = 0;
  EXPECT_FALSE(Firearm_UpdateSpentCases(f)) << "no case event";
  host.words[0] = kFirearmEventCase;
  // Full-auto needs no pending mark: each update that sees the case event throws a case. The 20
  // here and the one above make the 21 counted below.
  for (int k = 0; k < 20; ++k) EXPECT_TRUE(Firearm_UpdateSpentCases(f));
  ASSERT_EQ(host.ejected.size(), 21u);
  for (const EjectHost::Ejected& e : host.ejected) {
    EXPECT_EQ(e.kind, kFirearmEjectCase);
    EXPECT_NEAR(Vec3_Length(e.velocity), 2.0f, 1e-4f);
    // The speed is 2, so x / 2 is the cosine of the angle to the x axis. The cosine of 20 degrees
    // is about 0.94, which means x must be at least about 1.88 for all 21 throws.
    EXPECT_GE(e.velocity.x / 2.0f, std::cos(0.34906584f) - 1e-4f) << "within 20 degrees of the bone's x axis";
  }
}

// The ejectors come with the model on an owner body: as many cases as five
// times the rate of fire (within the clip and 10), one clip of the clip
// entry's `Skin`; a rate of 0 gives no case ejector; both go with the model.
TEST_F(FirearmAttachmentTest, TheEjectorsComeAndGoWithTheModel) {
  ASSERT_NE(WeaponDefTable_Get(actor->weaponHolder->definitions, kAmmoId), nullptr);
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->caseEjector, nullptr) << "a rate of fire of 0 makes no ring without entries";
  ASSERT_NE(f->clipEjector, nullptr);
  EXPECT_EQ(f->clipEjector->capacity, 1u);
  EXPECT_EQ(f->clipEjector->lifetime, kFirearmClipLifetime);
  EXPECT_EQ(f->clipEjector->impactSound, 0u);
  EXPECT_EQ(f->clipEjector->roundShape, 0);
  const struct {
    float rate;
    int32_t clip;
    uint32_t cases;
  } rates[] = {{1.2f, 30, 6u}, {4.0f, 30, 10u}, {4.0f, 3, 3u}, {-1.0f, 30, 0u}};
  // Five times the rate, cut to the clip and then to 10: a rate of 1.2 gives 6, a rate of 4 gives
  // 20 and so 10, a clip of 3 leaves 3, and a negative rate gives none.
  for (const auto& r : rates) {
    f->props.rateOfFire = r.rate;
    f->clipCapacity = r.clip;
    EXPECT_EQ(Firearm_CaseEjectorCapacity(f), r.cases) << r.rate << " " << r.clip;
  }
  f->props.rateOfFire = 1.2f;
  f->clipCapacity = 30;
  // The rate was 0 when the weapon joined the slot, so the ejectors are built again here, now with
  // room for 6 cases.
  Firearm_BuildEjectors(f, kAttachmentBlueprintClass);
  ASSERT_NE(f->caseEjector, nullptr);
  EXPECT_EQ(f->caseEjector->capacity, 6u);
  EXPECT_EQ(f->caseEjector->impactSound, kFirearmCaseSound);
  EXPECT_EQ(f->caseEjector->roundShape, 1);
  // The presentation host's own throw lands in the firearm's ring.
  WeaponFxHost plain;
  EXPECT_TRUE(plain.EjectObject(f, kFirearmEjectCase, Vec3{0, 0, 0}, Matrix3_Identity(), Vec3{0, 2, 0}));
  f->DetachModel();
  EXPECT_EQ(f->caseEjector, nullptr);
  EXPECT_EQ(f->clipEjector, nullptr);
  // With the model gone there is no clip ring left to throw into, and the host reports that
  // instead of using a stale pointer.
  EXPECT_FALSE(plain.EjectObject(f, kFirearmEjectClip, Vec3{0, 0, 0}, Matrix3_Identity(), Vec3{0, 2, 0}));
}

// A character's holder has no body of its own: nothing is attached.
TEST_F(FirearmAttachmentTest, ACharactersHolderAttachesNothing) {
  Character* c = MakeCharacter(9302);
  WeaponSlot* entitySlot = WeaponSlot_Create(c->weaponHolder, kWeaponGroupWeapon, 0, true);
  int32_t n = 30;
  ASSERT_TRUE(entitySlot->GiveNewItem(kPlainRifle, &n, false));
  Firearm* f = Firearm_Cast(WeaponSlot_FindItemByStoredId(entitySlot, kPlainRifle));
  ASSERT_NE(f, nullptr);
  // The call must do nothing when the weapon has no attachment table, as the state of 0 below
  // confirms.
  WeaponBase_SetModelInHand(f, true);
  EXPECT_EQ(WeaponItem_AttachmentTable(f), nullptr);
  EXPECT_EQ(f->attachmentState, 0u);
  // The fixture's actor is a different body; its empty log shows that the request didn't end up in
  // another body's table.
  EXPECT_TRUE(table->log.empty());
}
// The hand point is the weapon's first view variant: in the hand there,
// not on the back or the hip; the body's rest test asks the same.
TEST_F(FirearmAttachmentTest, AWeaponIsInTheHandAtItsFirstViewVariant) {
  Firearm* f = Give(kViewRifle);
  ASSERT_NE(f, nullptr);
  // The body's rest test looks at the slot's current item, so the rifle has to be made current
  // before the two answers can be compared.
  slot->currentItem = kViewRifle;
  EXPECT_TRUE(WeaponItem_IsInHand(f));
  EXPECT_TRUE(Actor_IsWeaponItemAtRest(actor));
  WeaponBase_SetModelInHand(f, false);
  EXPECT_FALSE(WeaponItem_IsInHand(f)) << "on the back";
  EXPECT_FALSE(Actor_IsWeaponItemAtRest(actor));
  WeaponBase_SetModelInHand(f, true);
  EXPECT_TRUE(WeaponItem_IsInHand(f));
  // Before this the model was at the hand point, so the answer changes because the model is gone
  // and not because of the view variant.
  f->DetachModel();
  EXPECT_FALSE(WeaponItem_IsInHand(f)) << "no model on the body";
}

// A thrown weapon keeps its round: the round key and the projectile are its
// own, and a bullet hitting it in the hand empties it and takes the round
// away. A rifle has neither.
TEST_F(FirearmAttachmentTest, AThrownWeaponHitInTheHandLosesItsRound) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->IsRoundAttachment(kRoundAttach));
  EXPECT_EQ(f->GetThrowDefinition(), 0u);
  // The rifle is turned into a thrown weapon in place, so the checks before and after differ in
  // the weapon type and the projectile alone.
  f->weaponType = 5;
  f->props.projectileType = 0x7A11u;
  EXPECT_TRUE(f->IsRoundAttachment(kRoundAttach));
  EXPECT_FALSE(f->IsRoundAttachment(kClipAttach));
  EXPECT_EQ(f->GetThrowDefinition(), 0x7A11u);
  // The round must be visible beforehand, or its being inactive at the end would prove nothing.
  ASSERT_TRUE(Child(kRoundAttach)->active);
  f->clipRounds = 3;
  table->log.clear();
  // The message carries no payload; its type and the local machine as sender are enough for the
  // weapon to drop from 3 rounds to 0.
  NetMessage m{};
  m.type = kGameMsgItemEmptied;
  m.sender = kNetMachineLocal;
  EXPECT_TRUE(f->HandleMessage(&m));
  EXPECT_EQ(f->clipRounds, 0);
  EXPECT_FALSE(Child(kRoundAttach)->active) << "the round's model was told";
}

// A soldier's rifle glints at the player through its presentation: the
// weapon service shows it for the character's holder on its body, brighter
// straight down the scope; a rifle turned away shows nothing.
TEST_F(FirearmAttachmentTest, ASoldiersRifleGlintsThroughItsPresentation) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->fx, nullptr);
  // The service is handed the holder and not the weapon, so it needs a current item to find the
  // rifle.
  slot->currentItem = kKitRifle;
  WeaponFxDef* def = static_cast<WeaponFx*>(f->fx)->def;
  ASSERT_NE(def, nullptr);
  // The two glint words are changed in the weapon's definition, so the old values are kept and
  // written back at the end for other users of that definition.
  const uint32_t saved[2] = {def->words[kFxWordGlintEffect], def->words[kFxWordGlintBone]};
  def->words[kFxWordGlintEffect] = 0x61u;
  def->words[kFxWordGlintBone] = kPointHand;
  // The glint settings are shared, so they are set back to their defaults before brightness is
  // judged.
  ScopeGlint_ResetSettings();
  EXPECT_TRUE(Weapons_Service()->Weapon_TriggerScopeGlint(actor->weaponHolder));
  ASSERT_EQ(host.glints.size(), 1u);
  EXPECT_EQ(host.glints[0].effect, 0x61u);
  EXPECT_EQ(host.glints[0].bone, kPointHand);
  EXPECT_GT(host.glints[0].brightness, 0.0f);
  // Aiming along x while the player stands on z turns the rifle 90 degrees away, so no effect may
  // start.
  host.aim = Vec3{1, 0, 0};
  EXPECT_FALSE(Weapons_Service()->Weapon_TriggerScopeGlint(actor->weaponHolder));
  host.aim = Vec3{0, 0, 1};
  f->weaponType = 2;
  EXPECT_FALSE(Weapons_Service()->Weapon_TriggerScopeGlint(actor->weaponHolder)) << "only rifles glint";
  // Still the one glint from the first call: the two refusals didn't start an effect either.
  EXPECT_EQ(host.glints.size(), 1u);
  def->words[kFxWordGlintEffect] = saved[0];
  def->words[kFxWordGlintBone] = saved[1];
}

// Firing ends: the presentation's loop follows the owner's wish for a rifle
// while anything of the firing still plays or a loop is asked for.
TEST_F(FirearmAttachmentTest, TheFiringLoopFollowsTheOwnerWhenFiringEnds) {
  Firearm* f = Give(kKitRifle);
  ASSERT_NE(f, nullptr);
  WeaponFx* fx = static_cast<WeaponFx*>(f->fx);
  ASSERT_NE(fx, nullptr);
  f->weaponType = 2;
  // The owner wants the loop from here on, so the weapon type is the one thing that keeps it off
  // in the next call.
  host.keepsLoop = true;
  f->OnActionEnd(kFirearmSubAutoFire, 0);
  EXPECT_FALSE(fx->loop) << "only a rifle's loop is asked for";
  f->weaponType = 1;
  f->OnActionEnd(kFirearmSubAutoFire, 0);
  // The automatic fire action asks for a loop by itself, so the owner's wish is passed on although
  // no sound or effect is playing.
  EXPECT_TRUE(fx->loop);
  host.keepsLoop = false;
  f->OnActionEnd(kFirearmSubSingleFire, 0);
  // The owner no longer wants the loop, but a single shot ending with nothing playing doesn't
  // consult it, so the earlier value stays.
  EXPECT_TRUE(fx->loop) << "nothing plays and nothing is asked: unchanged";
}

}  // namespace
