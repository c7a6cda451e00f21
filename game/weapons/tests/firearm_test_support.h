// Firearm definitions in the weapon blueprints and a body that records the
// weapon hooks the weapon classes call.
#pragma once
#include <string>
#include <vector>

#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_slot_weapon.h"
#include "game/weapons/tests/items_test_support.h"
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

constexpr uint32_t kWeaponBlueprints = 0x9372777Fu;
constexpr uint32_t kPropWeaponType = 0x51DDE356u, kPropAmmoType = 0xA2AC3708u, kPropMagazine = 0x1DFDA195u;
constexpr uint32_t kPropSkip = 0x36EFB1EFu, kPropForced = 0x9E1658F0u;
// Rifles A and B share ammunition, C has its own; a pistol; a type-11 and
// a type-5 weapon; one skipped when cycling and one selectable only forced.
constexpr uint32_t kRifleA = 0x2001u, kRifleB = 0x2002u, kRifleC = 0x2003u, kPistol = 0x2004u;
constexpr uint32_t kGadget = 0x2005u, kThrown = 0x2006u, kSkipped = 0x2007u, kForcedOnly = 0x2008u;

// The id serves both as the property's key and as the key of its attribute set.
// FirearmDef(kPistol, 2, kAmmoBId, 8, {Cyclable()}) gives four entries in this order: type 2,
// ammunition kAmmoBId, magazine 8, skip false.
inline BlueprintWriterProperty FirearmDef(uint32_t id, int32_t type, uint32_t ammo, int32_t magazine,
                                          std::vector<AttribWriterEntry> more = {}) {
  BlueprintWriterProperty p;
  p.key = p.set.key = id;
  p.set.entries = {AttribWriterEntry::Make(kPropWeaponType, AttribWriterValue::Int(type)),
                   AttribWriterEntry::Make(kPropAmmoType, AttribWriterValue::Hash(ammo)),
                   AttribWriterEntry::Make(kPropMagazine, AttribWriterValue::Int(magazine))};
  // Extra entries go behind the three fixed ones and are not merged with them: a second
  // kPropMagazine passed here would leave two entries of that key in the set.
  for (AttribWriterEntry& e : more) p.set.entries.push_back(e);
  return p;
}

// Cyclable weapons say so: a weapon blueprint without the skip flag is
// skipped when cycling.
inline AttribWriterEntry Cyclable() { return AttribWriterEntry::Make(kPropSkip, AttribWriterValue::Bool(false)); }

inline BlueprintWriterBlueprint FirearmBlueprints(std::vector<BlueprintWriterProperty> more = {}) {
  BlueprintWriterBlueprint b;
  b.key = kWeaponBlueprints;
  b.name = "Weapons";
  // Rifle C and the five definitions after it name the same ammunition, so within one holder they
  // share one record: ammunition set for the pistol is there for rifle C too. The first six carry
  // a skip entry; kSkipped has no flag at all and kForcedOnly just the forced one.
  b.properties = {FirearmDef(kRifleA, 1, kAmmoId, 30, {Cyclable()}),
                  FirearmDef(kRifleB, 1, kAmmoId, 30, {Cyclable()}),
                  FirearmDef(kRifleC, 1, kAmmoBId, 20, {Cyclable()}),
                  FirearmDef(kPistol, 2, kAmmoBId, 8, {Cyclable()}),
                  FirearmDef(kGadget, 11, kAmmoBId, 1, {Cyclable()}),
                  FirearmDef(kThrown, 5, kAmmoBId, 1, {Cyclable()}),
                  FirearmDef(kSkipped, 3, kAmmoBId, 5),
                  FirearmDef(kForcedOnly, 4, kAmmoBId, 5,
                             {AttribWriterEntry::Make(kPropForced, AttribWriterValue::Bool(true))})};
  for (BlueprintWriterProperty& p : more) b.properties.push_back(p);
  return b;
}

// Records each hook as a word ("away", "coming-out", ...) and answers as told.
class RecordingBody : public WeaponActorOps {
 public:
  // Plain questions like this one answer from a field and leave calls alone, so a test can compare
  // calls with the exact list of actions.
  bool HandlesWeaponChanges(Actor*) override { return handlesChanges; }
  // Adds two numbers to anims, as PlayWeaponAnim does, so the list is read in pairs: after one
  // switch and one play the played animation is anims[2] and its delta anims[3].
  void FillSwitchAnim(Actor*, uint32_t anim, uint32_t delta) override {
    calls.push_back("switch-anim");
    anims.push_back(anim);
    anims.push_back(delta);
  }
  void PutHeldWeaponAway(Actor*) override { calls.push_back("put-away"); }
  // The word is recorded before the answer is given, so a refused weapon still shows up in calls.
  bool OnWeaponComingOut(Actor*) override {
    calls.push_back("coming-out");
    return acceptsComingOut;
  }
  bool OnWeaponReady(Actor*) override {
    calls.push_back("ready");
    return true;
  }
  bool OnWeaponAway(Actor*) override {
    calls.push_back("away");
    return true;
  }
  bool PlayWeaponAnim(Actor*, uint32_t anim, uint32_t delta) override {
    calls.push_back("play");
    anims.push_back(anim);
    anims.push_back(delta);
    return playAccepted;
  }
  bool HasMove(Actor*) override { return inMove; }
  bool MoveAllows(Actor*) override { return moveAllows; }
  // Hands the name back as the animation found, whatever the other arguments are, so a test can
  // look for the name itself in anims.
  uint32_t AnimLookup(Actor*, uint32_t, uint32_t, uint32_t name) override { return name; }
  uint32_t WeaponAnimFlags(Actor*) override { return flags; }
  // The index must be 0 or 1, since held has two places and is read unchecked.
  bool WeaponAnimHeld(Actor*, int which) override { return held[which]; }
  // Drops have a list of their own, so calls does not show where a drop fell among the other
  // hooks.
  void DropWeapon(Character*, uint32_t id, bool keysDiffer, bool wasCurrent) override {
    drops.push_back({id, keysDiffer, wasCurrent});
  }
  struct Drop {
    uint32_t id;
    bool keysDiffer, wasCurrent;
  };
  bool handlesChanges = false, acceptsComingOut = true, playAccepted = true, inMove = false, moveAllows = true;
  uint32_t flags = 0;
  bool held[2] = {false, false};
  std::vector<std::string> calls;
  std::vector<uint32_t> anims;
  std::vector<Drop> drops;
};

// The items fixture with the firearm definitions and the weapon service
// (the clip capacity is asked through it).
class FirearmsTest : public ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // Whatever is loaded at this point goes first, so the firearm definitions are not added to an
    // earlier set.
    Blueprints_ReleaseAll();
    ItemsTest_LoadDefinitions({FirearmBlueprints()});
    // One service object stands behind all twelve interfaces. An interface added here needs its
    // null install in TearDown, or the pointer stays set for the next fixture.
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
    // The hook table keeps a pointer to a member of this fixture, which is why TearDown takes it
    // out before anything else.
    WeaponActorOps_Install(&body);
    slot = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
  }
  void TearDown() override {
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
    ItemsTest::TearDown();
  }
  Firearm* Held(uint32_t id) { return Firearm_Cast(WeaponSlot_FindItemByStoredId(slot, id)); }
  // Looks the record up and reads the definition in on the first request, so asking can add a
  // record to the table. Later requests give the same record, and a name without a definition
  // gives null.
  WeaponDef* Reserve(uint32_t ammo) { return WeaponDefTable_Get(holder->definitions, ammo); }
  RecordingBody body;
  WeaponSlot* slot = nullptr;
};
