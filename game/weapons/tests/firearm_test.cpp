// Firearms in the weapon slot: class and blueprint values, the zoom
// stepper, the give table with its clip and reserve, cycling with the skip
// flags, and the item kinds the slot makes.
#include <climits>
#include <cmath>

#include "animation/services/engine_entity_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/tests/firearm_test_support.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_sights.h"

namespace {
// kUnknown is never given a definition, so it shows what a firearm is like without a blueprint.
constexpr uint32_t kScope = 0x2101u, kBare = 0x2102u, kBadClip = 0x2103u, kUnknown = 0x2199u;

// Keeps the holder and slot of FirearmsTest but swaps its definitions for a set with unusual
// values: a scope with many properties, a clip size of -5 and a blueprint that is nearly empty.
class FirearmClassTest : public FirearmsTest {
 protected:
  void SetUp() override {
    FirearmsTest::SetUp();
    // The base SetUp has loaded its own definitions, so they are released before the new set goes
    // in.
    Blueprints_ReleaseAll();
    // A scope with an intermediate zoom stop and angles in degrees; a
    // weapon whose blueprint holds only its type.
    BlueprintWriterProperty bare;
    bare.key = bare.set.key = kBare;
    bare.set.entries = {AttribWriterEntry::Make(kPropWeaponType, AttribWriterValue::Int(1))};
    ItemsTest_LoadDefinitions(
        {FirearmBlueprints({FirearmDef(kScope, 1, kAmmoId, 5,
                                       {AttribWriterEntry::Make(0x16A009E4u, AttribWriterValue::Float(0.5f)),
                                        AttribWriterEntry::Make(0x13FDFBD7u, AttribWriterValue::Float(2.0f)),
                                        AttribWriterEntry::Make(0x480EB34Eu, AttribWriterValue::Float(30.0f)),
                                        AttribWriterEntry::Make(0x1C3963E8u, AttribWriterValue::Bool(true)),
                                        AttribWriterEntry::Make(0xD351C48Au, AttribWriterValue::Float(0.5f)),
                                        AttribWriterEntry::Make(0x9D4882A8u, AttribWriterValue::Float(-1.5f))}),
                            FirearmDef(kBadClip, 1, kAmmoId, -5), bare})});
  }
};

TEST_F(FirearmClassTest, TheWeaponTypeGivesTheClass) {
  const struct {
    uint32_t id;
    int32_t weaponClass;
  } kCases[] = {{kRifleA, 0}, {kPistol, 1}, {kGadget, 3}, {kThrown, 2}, {kSkipped, 2}};
  // All five firearms stay in one slot together, since Weapon_Create refuses only an id that is
  // already held. Two of them even share class 2.
  for (const auto& c : kCases) {
    Firearm* f = Weapon_Create(c.id, slot);
    ASSERT_NE(f, nullptr) << c.id;
    EXPECT_EQ(f->weaponClass, c.weaponClass) << c.id;
    EXPECT_EQ(f->priority, c.weaponClass) << "the slot orders weapons by class";
  }
  EXPECT_EQ(Weapon_Create(kRifleA, slot), nullptr) << "the slot already holds it";
}

// Creation succeeds without a definition, and the firearm keeps what its constructor wrote.
// Compare the next test, where an existing blueprint that lacks a property often gives another
// value.
TEST_F(FirearmClassTest, WithoutABlueprintEveryConstructorValueStays) {
  Firearm* f = Weapon_Create(kUnknown, slot);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->weaponClass, 2);
  EXPECT_FLOAT_EQ(f->fovFullZoom, 10.0f);
  EXPECT_FLOAT_EQ(f->fovZoom0, 60.0f);
  EXPECT_FLOAT_EQ(f->damage, 50.0f);
  EXPECT_FLOAT_EQ(f->nearMissRadius, 3.0f);
  EXPECT_FALSE(f->skipWhenCycling);
  EXPECT_FLOAT_EQ(f->aimAssistLimit, 0.7f);
  EXPECT_EQ(f->viewKeys[1], 0xA282148Bu);
  EXPECT_FLOAT_EQ(f->props.muzzleVelocity, 300.0f);
  EXPECT_FLOAT_EQ(f->props.rateOfFire, 1.0f);
  EXPECT_FLOAT_EQ(f->props.maxSpread, 0.3f);
  EXPECT_EQ(f->clipRounds, 10);
  EXPECT_EQ(f->clipCapacity, 10);
  EXPECT_EQ(f->flagWord, 0u);
  // 0x126, 0x40 and 0xA0 together make 0x1E6. The mask also covers 0x10, so the check requires
  // that bit to be clear.
  EXPECT_EQ(f->capabilities & 0x1F6u, 0x1E6u) << "0x126 without an owner body, 0x40 and the firearm's 0xa0";
  EXPECT_EQ(Weapon_GetBlueprint(f), nullptr);
}

// A property missing from a blueprint takes the blueprint default, which may differ from the
// constructor's value: the rate of fire becomes 0 instead of 1, the full zoom 0 instead of 10, and
// the skip flag true instead of false. The clip capacity stays at 10 either way.
TEST_F(FirearmClassTest, ABlueprintGivesItsPropertiesOrTheirDefaults) {
  Firearm* bare = Weapon_Create(kBare, slot);
  ASSERT_NE(bare, nullptr);
  // The value goes through an angle and back through its sine, so it is compared with a tolerance.
  EXPECT_NEAR(bare->aimAssistLimit, 0.7f, 1e-5f) << "the limit angle defaults to asin(0.7)";
  EXPECT_TRUE(bare->skipWhenCycling) << "a blueprint without the flag skips the weapon";
  EXPECT_FLOAT_EQ(bare->fovFullZoom, 0.0f);
  EXPECT_FLOAT_EQ(bare->props.rateOfFire, 0.0f);
  // One degree in radians, where the constructor alone leaves 0.3.
  EXPECT_FLOAT_EQ(bare->props.maxSpread, 0.017453292f);
  EXPECT_EQ(bare->clipCapacity, 10);
  EXPECT_EQ(bare->props.muzzleBone, 0xF650EB61u);
  EXPECT_FLOAT_EQ(bare->nearMissRadius, 3.0f) << "a bullet passing within 3 units is a near miss";
  EXPECT_FLOAT_EQ(bare->nearMissRadiusB, 3.0f);

  Firearm* scope = Weapon_Create(kScope, slot);
  ASSERT_NE(scope, nullptr);
  EXPECT_NEAR(scope->aimAssistLimit, 0.5f, 1e-5f) << "stored as the sine of 30 degrees";
  // The blueprint gives 2 degrees and the field holds radians, about 0.0349.
  EXPECT_NEAR(scope->props.maxSpread, 2.0f * 0.017453292f, 1e-7f);
  EXPECT_TRUE(Weapon_IsFullAuto(scope));
  EXPECT_EQ(Weapon_GetAmmoType(scope), kAmmoId);
  EXPECT_EQ(scope->clipCapacity, 5);
  EXPECT_EQ(Weapon_GetClipRounds(scope), 5) << "the clip is filled at apply";
  // Both ends of the zoom start at the intermediate stop of 0.5 from the blueprint, so a new scope
  // does not begin at 0.
  EXPECT_FLOAT_EQ(scope->zoomFrom, 0.5f);
  EXPECT_FLOAT_EQ(scope->zoomTo, 0.5f);
  // The aim and sway values are the camera's aim and shoulder offsets.
  WeaponCameraFields fields;
  // The fields are looked up by holder and weapon id, so the scope has to be held for the call to
  // succeed.
  ASSERT_TRUE(GameWeaponsSights_Get()->WeaponItem_CameraFields(holder, kScope, &fields));
  EXPECT_FLOAT_EQ(fields.aimA[0], 0.5f);
  EXPECT_FLOAT_EQ(fields.shoulderStanding[2], -1.5f);
  EXPECT_FLOAT_EQ(fields.fovShoulder, fields.fovZoom0);
  EXPECT_FALSE(GameWeaponsSights_Get()->WeaponItem_CameraFields(holder, kUnknown, &fields)) << "not held";
}

// The clip one-liners and the clip capacity of the give table.
TEST_F(FirearmClassTest, TheClipCountsWithinItsBounds) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Weapon_GetClipCapacity(f), 30);
  Weapon_SetClipRounds(f, 3);
  // Taking 5 from 3 stops at 0. The call returns the rounds left, not the rounds taken.
  EXPECT_EQ(Weapon_TakeClipRounds(f, 5), 0);
  EXPECT_TRUE(Weapon_IsClipEmpty(f));
  EXPECT_EQ(Weapon_AddClipRounds(f, 30), 30);
  EXPECT_TRUE(Weapon_IsClipFull(f));
  // Adding to the 30 rounds already there would overflow, so the count stops at the largest
  // int32_t. It is not cut to the capacity of 30, so callers must keep to that themselves.
  EXPECT_EQ(Weapon_AddClipRounds(f, INT32_MAX), INT32_MAX) << "held, not wrapped";
  // The slot's second count reads the same clip, with no copy that could differ.
  EXPECT_EQ(slot->SecondCount(kRifleA), INT32_MAX);
  Firearm* unknown = Weapon_Create(kUnknown, slot);
  // Writing the field matters only here, because a firearm with a definition takes its capacity
  // from that.
  unknown->clipCapacity = 7;
  EXPECT_EQ(Weapon_GetClipCapacity(unknown), 7) << "without a definition, the field";

  // A negative magazine size in the data holds no rounds.
  Firearm* bad = Weapon_Create(kBadClip, slot);
  ASSERT_NE(bad, nullptr);
  // The -5 becomes 0 in the field, in the clip and in the reported capacity, so later arithmetic
  // on rounds never starts below zero.
  EXPECT_EQ(bad->clipCapacity, 0);
  EXPECT_EQ(Weapon_GetClipRounds(bad), 0);
  EXPECT_EQ(Weapon_GetClipCapacity(bad), 0);
}

// ---- zoom ------------------------------------------------------------------------------

class FirearmZoomTest : public FirearmClassTest {
 protected:
  // Lets zoom time pass, with the zoom inputs held if asked. Without inputs it only finishes a
  // running transition.
  void Run(WeaponBase* w, int frames, bool in = false, bool out = false) {
    for (int i = 0; i < frames; ++i) WeaponBase_ZoomUpdate(w, in, out);
  }
};

TEST_F(FirearmZoomTest, ThreeStepsTakeTheFractionToOneEachAfterItsTransition) {
  // Four frames of 0.05 make 0.2, enough for a transition to end; the tests below count in groups
  // of four.
  WeaponItems_SetFrameDelta(0.05f);
  Firearm* f = Weapon_Create(kRifleA, slot);
  EXPECT_FALSE(WeaponBase_ZoomStep(f, 1.0f)) << "the first transition's time has not passed";
  Run(f, 4);
  const float expected[3] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
  for (float want : expected) {
    EXPECT_TRUE(WeaponBase_ZoomStep(f, 1.0f));
    // One frame into the transition a further step is refused, then three more frames complete the
    // group of four.
    Run(f, 1);
    EXPECT_FALSE(WeaponBase_ZoomStep(f, 1.0f)) << "refused while the transition runs";
    Run(f, 3);
    EXPECT_NEAR(f->zoomFraction, want, 1e-5f);
  }
  EXPECT_FALSE(WeaponBase_ZoomStep(f, 1.0f)) << "at 1 a step changes nothing (and still takes its time)";
  // The step that was refused at full zoom started the timer all the same, so stepping back has to
  // wait four frames too.
  EXPECT_FALSE(WeaponBase_ZoomStep(f, -1.0f));
  Run(f, 4);
  // A step of 0 is refused but takes no time: the step back right after it is accepted.
  EXPECT_FALSE(WeaponBase_ZoomStep(f, 0.0f));
  EXPECT_TRUE(WeaponBase_ZoomStep(f, -1.0f));
}

TEST_F(FirearmZoomTest, TheUpdateGoesToTheStageThenTheEndAndZoomOutWins) {
  WeaponItems_SetFrameDelta(0.05f);
  Firearm* f = Weapon_Create(kScope, slot);
  // The blueprint starts the scope at its stop of 0.5; setting all three to 0 makes the whole way
  // from no zoom visible.
  f->zoomFrom = f->zoomTo = f->zoomFraction = 0.0f;
  Run(f, 4);
  EXPECT_TRUE(WeaponBase_ZoomUpdate(f, true, false));
  // Each run of four frames covers one move between the stops 0, 0.5 and 1, although the input
  // stays held throughout.
  Run(f, 4, true);
  EXPECT_NEAR(f->zoomFraction, 0.5f, 1e-5f) << "first to the stage";
  Run(f, 4, true);
  EXPECT_NEAR(f->zoomFraction, 1.0f, 1e-5f) << "then to full zoom";
  Run(f, 4, true, true);
  EXPECT_NEAR(f->zoomFraction, 0.5f, 1e-5f) << "zoom out wins, back to the stage";
  Run(f, 4, false, true);
  EXPECT_NEAR(f->zoomFraction, 0.0f, 1e-5f);
  // At 0 there is nothing left to zoom out of, so the update reports no change.
  EXPECT_FALSE(WeaponBase_ZoomUpdate(f, false, true));
}

TEST_F(FirearmZoomTest, OneZoomStopKeepsFullZoom) {
  Firearm* f = Weapon_Create(kRifleA, slot);
  // With a single stop there is nothing to step between. Both calls return false, yet they leave
  // the fraction at 1, whereas the same rifle with three steps starts at 0.
  f->zoomSteps = 1;
  EXPECT_FALSE(WeaponBase_ZoomStep(f, 1.0f));
  EXPECT_FALSE(WeaponBase_ZoomUpdate(f, true, false));
  EXPECT_FLOAT_EQ(f->zoomFraction, 1.0f);
  // The player controller reaches the same through the weapon service.
  GameWeaponsSights* service = GameWeaponsSights_Get();
  EXPECT_FALSE(service->Firearm_ZoomBy(holder, kRifleA, 1.0f));
  EXPECT_FLOAT_EQ(service->Firearm_CurrentZoom(holder, kRifleA), 1.0f);
}

// ---- giving --------------------------------------------------------------------------

TEST_F(FirearmsTest, GivenRoundsFillTheClipAndTheRestGoesToTheReserve) {
  // A full clip is 30 rounds and the reserve holds at most 100. In the row with INT32_MAX, 30 go
  // to the clip and 10 lift the reserve from 90 to 100, so 40 are taken.
  const struct {
    int32_t offered, reserveBefore;
    int32_t clip, reserve, taken;
  } kCases[] = {
      {12, 0, 12, 0, 12},                // fewer than the clip holds: all in the clip
      {30, 0, 30, 0, 30},                // exactly a clip
      {50, 0, 30, 20, 50},               // the rest to the reserve
      {50, 100, 30, 100, 30},            // a full reserve takes nothing
      {INT32_MAX, 90, 30, 100, 40},      // the surplus is added in 64 bits, capped
      {-5, 0, 0, 0, 0},                  // a negative offer loads nothing
  };
  for (const auto& c : kCases) {
    WeaponSlot_DeleteAllItems(slot);
    // Deleting the items makes each row give a new weapon; the reserve belongs to the holder, so
    // it is set separately.
    Reserve(kAmmoId)->ammo = uint32_t(c.reserveBefore);
    // The count goes in as the rounds offered and comes back as the rounds taken. With a full
    // reserve 50 comes back as 30.
    int32_t n = c.offered;
    EXPECT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
    EXPECT_EQ(Weapon_GetClipRounds(Held(kRifleA)), c.clip) << c.offered;
    EXPECT_EQ(int32_t(Reserve(kAmmoId)->ammo), c.reserve) << c.offered;
    EXPECT_EQ(n, c.taken) << c.offered;
    EXPECT_EQ(slot->GetItemCount(kRifleA), c.reserve) << "the slot's count is the reserve";
  }
}

// The first gift of 60 splits into 30 in the clip and 30 in reserve. The 40 for kRifleB fill its
// clip, and the remaining 10 raise the kept reserve to 40. Only a replacement that uses other
// ammunition clears the old reserve, and only when that is not unlimited.
TEST_F(FirearmsTest, ANewWeaponReplacesTheOneOfItsClassAndClearsADifferentReserve) {
  int32_t n = 60;
  ASSERT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
  ASSERT_EQ(Reserve(kAmmoId)->ammo, 30u);
  n = 40;
  ASSERT_TRUE(slot->GiveNewItem(kRifleB, &n, false));
  EXPECT_EQ(Held(kRifleA), nullptr) << "replaced: same class";
  ASSERT_NE(Held(kRifleB), nullptr);
  EXPECT_EQ(Reserve(kAmmoId)->ammo, 40u) << "same ammunition: the reserve stays and takes the new rest";
  n = 8;
  ASSERT_TRUE(slot->GiveNewItem(kPistol, &n, false));
  EXPECT_NE(Held(kRifleB), nullptr) << "another class stays";
  n = 25;
  ASSERT_TRUE(slot->GiveNewItem(kRifleC, &n, false));
  EXPECT_EQ(Held(kRifleB), nullptr);
  EXPECT_EQ(Reserve(kAmmoId)->ammo, 0u) << "the replaced weapon's other ammunition is cleared";
  EXPECT_EQ(Reserve(kAmmoBId)->ammo, 5u);
  // The mark is set before kRifleC is replaced, as the replacement decides there and then whether
  // to clear the reserve.
  Reserve(kAmmoBId)->unlimited = 1;
  n = 1;
  ASSERT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
  EXPECT_EQ(Held(kRifleC), nullptr);
  EXPECT_EQ(Reserve(kAmmoBId)->ammo, 5u) << "an unlimited reserve is kept";
  EXPECT_TRUE(body.drops.empty()) << "no character to drop anything";
}

TEST_F(FirearmsTest, GivingTheCurrentWeaponAgainStartsNoSwitch) {
  int32_t n = 5;
  ASSERT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
  // Giving only asks for the switch: the rifle is pending, and becomes current in the frames that
  // follow.
  EXPECT_EQ(slot->pendingItem, kRifleA);
  EXPECT_EQ(slot->nextState, 3u) << "a new weapon is drawn";
  Frames(3);
  ASSERT_EQ(slot->currentItem, kRifleA);
  ASSERT_EQ(slot->state, 4u);
  n = 5;
  // The weapon is already current, so the gift succeeds but leaves no pending item and no change
  // flag. The clip still holds 5 and not 10.
  EXPECT_TRUE(slot->GiveNewItem(kRifleA, &n, false));
  EXPECT_EQ(slot->pendingItem, 0u);
  EXPECT_FALSE(slot->flags & kSlotChangePending);
  EXPECT_EQ(Weapon_GetClipRounds(Held(kRifleA)), 5);
}

TEST_F(FirearmsTest, TheSlotMakesFirearmsForKinds0And5AndNothingForKinds1And6) {
  WeaponItem* a = slot->CreateItem(0, kRifleA);
  WeaponItem* b = slot->CreateItem(5, kPistol);
  EXPECT_NE(Firearm_Cast(a), nullptr);
  EXPECT_NE(Firearm_Cast(b), nullptr);
  EXPECT_EQ(slot->CreateItem(1, kRifleB), nullptr);
  EXPECT_EQ(slot->CreateItem(6, kRifleC), nullptr);
  WeaponItem* plain = slot->CreateItem(3, kPlainId);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Firearm_Cast(plain), nullptr) << "kinds 2 to 4 are the base items";
  // The three items made are counted; the refused kinds left nothing behind in the slot.
  EXPECT_EQ(slot->items.count, 3);
}

// ---- cycling ---------------------------------------------------------------------------

TEST_F(FirearmsTest, CyclingFollowsClassThenIdAndTheSkipFlags) {
  // Created in exactly the reverse of the expected order, so the order must come from the slot's
  // sorting and not from the order of arrival.
  for (uint32_t id : {kForcedOnly, kSkipped, kThrown, kPistol, kRifleA}) ASSERT_NE(Weapon_Create(id, slot), nullptr);
  // Order: rifle (class 0), pistol (1), then class 2 by id: thrown,
  // skipped, forced-only.
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, kRifleA, false, false), kPistol);
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, kPistol, false, false), kThrown);
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, kThrown, false, false), 0u) << "the rest are skipped";
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, kThrown, true, false), kRifleA) << "wrapped";
  // The last two arguments are wrap and forced. Forcing passes over kSkipped and reaches
  // kForcedOnly, so the two skip flags differ.
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, kThrown, false, true), kForcedOnly) << "forced, and allowed";
  // Going back from the first weapon with wrapping lands on the last one allowed.
  EXPECT_EQ(WeaponSlot_PreviousSelectable(slot, kRifleA, true, true), kForcedOnly);
  EXPECT_FALSE(slot->CanSelect(kSkipped, true)) << "skipped even when forced";
  EXPECT_FALSE(slot->CanSelect(0x9999u, false));
  slot->currentItem = kRifleA;
  WeaponHolder_SetAuthority(holder, true);
  EXPECT_TRUE(WeaponSlot_SelectNext(slot, false, false));
  // Selecting sets the pending item; the slot's later steps make it current.
  EXPECT_EQ(slot->pendingItem, kPistol);
  EXPECT_EQ(WeaponSlot_FindItemByDefinition(slot, kAmmoId), Held(kRifleA));
  // Lookup by weapon type gives the item held in the slot, or null when none has that type.
  EXPECT_EQ(WeaponSlot_FindItemByWeaponType(slot, 5), Held(kThrown));
  EXPECT_EQ(WeaponSlot_FindItemByWeaponType(slot, 7), nullptr);
}

// Both weapons are skipped unless forced, so the wrapped search must end with 0 after one round
// instead of giving back the weapon it began with. Starting from id 0, which is no item, ends the
// same way.
TEST_F(FirearmsTest, AWrapWithNothingSelectableGivesNone) {
  ASSERT_NE(Weapon_Create(kSkipped, slot), nullptr);
  ASSERT_NE(Weapon_Create(kForcedOnly, slot), nullptr);
  EXPECT_EQ(WeaponSlot_NextSelectable(slot, kSkipped, true, false), 0u);
  EXPECT_EQ(WeaponSlot_PreviousSelectable(slot, 0, true, false), 0u);
  EXPECT_EQ(GameWeaponsSlots_Get()->WeaponSlot_StepSelectable(holder, kWeaponGroupWeapon, kSkipped, true, false), 0u);
}

// A type-11 weapon current on a level entity's holder fires its trigger each
// frame; others fire nothing.
class TriggerRecorder : public EngineEntityService {
 public:
  // Keeps every key in the order of firing, so an empty list proves that no trigger fired.
  void ActionTrigger_FireByKey(uint32_t key) override { keys.push_back(key); }
  std::vector<uint32_t> keys;
};

TEST_F(FirearmsTest, NoTriggerWithoutALevelEntity) {
  TriggerRecorder triggers;
  EngineEntityService_Install(&triggers);
  ASSERT_NE(Weapon_Create(kGadget, slot), nullptr);
  // Made current directly, without drawing it, so a single SwitchStep runs with the gadget in
  // place.
  slot->currentItem = kGadget;
  slot->SwitchStep();
  EXPECT_TRUE(triggers.keys.empty());
  // The recorder is a local of this test, so it has to be uninstalled before it goes out of scope.
  EngineEntityService_Install(nullptr);
}

// ---- single-round reloading under the settings -------------------------------------------

class ReloadSettings : public GameMultiplayerAnswers {
 public:
  // Reads the field at each call, so a test can change the setting while a firearm exists.
  bool ServerSettings_SingleBulletReload() override { return singleBulletReload; }
  bool singleBulletReload = true;
};

// Single-round reloading needs both the blueprint's request and the server's consent. The same
// firearm changes its answer when the setting does, so the result is worked out on each call and
// not stored at creation.
TEST_F(FirearmsTest, ServerSettingOffTurnsSingleRoundReloadingOff) {
  Blueprints_ReleaseAll();
  ItemsTest_LoadDefinitions({FirearmBlueprints(
      {FirearmDef(kScope, 1, kAmmoId, 5, {AttribWriterEntry::Make(0xC1447763u, AttribWriterValue::Bool(true))})})});
  ReloadSettings settings;
  GameMultiplayerAnswers_Install(&settings);
  Firearm* f = Weapon_Create(kScope, slot);
  EXPECT_TRUE(Firearm_IsSingleRoundReload(f));
  settings.singleBulletReload = false;
  EXPECT_FALSE(Firearm_IsSingleRoundReload(f));
  GameMultiplayerAnswers_Install(nullptr);
}
}  // namespace
