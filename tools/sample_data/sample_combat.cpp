#include "tools/sample_data/sample_combat.h"
#include "tools/sample_data/sample_hud_marks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/fsfx_preset_writer.h"
#include "tools/skin_mesh_writer.h"
#include "tools/table_chunk_writer.h"
#include "tools/sample_data/sample_hud.h"
#include "tools/sample_data/sample_shots.h"
#include "tools/sample_data/sample_sounds.h"
#include "tools/sample_data/sample_tank_gun.h"

namespace {
// Weapon blueprint fields.
constexpr uint32_t kWeaponPicture = 0x602B7D68u;  // the HUD's and the loadout's image key
constexpr uint32_t kKillIcon = 0x8B16AD2Fu;       // the kill feed's icon of the weapon
constexpr uint32_t kWeaponType = 0x51DDE356u;
constexpr uint32_t kThrowArcEffect = 0x32D3284Cu;  // a thrown item's arc while aimed
constexpr uint32_t kAmmoType = 0xA2AC3708u;
constexpr uint32_t kMagazine = 0x1DFDA195u;
constexpr uint32_t kPellets = 0xBDF7C4B3u;
// Rounds a press fires (at least and at most): one.
constexpr uint32_t kBurstMin = 0x38928185u;
constexpr uint32_t kBurstMax = 0x0A876B17u;
constexpr uint32_t kDamage = 0xB02E8B6Fu;
constexpr uint32_t kMuzzleVelocity = 0xDA28923Eu;
constexpr uint32_t kRateOfFire = 0xAAB7656Du;
constexpr uint32_t kSkipWhenCycling = 0x36EFB1EFu;
constexpr uint32_t kSpreadCooldownDelay = 0x12F4DE65u;
constexpr uint32_t kSpreadCooldown = 0x554CD5DEu;
// The spread cone's half angles in degrees: the least, the most and at rest.
constexpr uint32_t kMinSpread = 0x42091245u;
constexpr uint32_t kMaxSpread = 0x13FDFBD7u;
constexpr uint32_t kBaseSpread = 0x05A4D784u;
constexpr uint32_t kZoomFov = 0x34A391B7u;
constexpr uint32_t kFullZoomFov = 0x34A390C9u;
constexpr uint32_t kZoomStage = 0x16A009E4u;
constexpr uint32_t kHeadshotRange = 0x475035BFu;
// The point of the owner's model the bullets leave from.
constexpr uint32_t kMuzzleBone = 0x3A2380F6u;
// Ammunition fields: the most a holder carries and the damage type.
constexpr uint32_t kMaxAmmo = 0x28B065EFu;
constexpr uint32_t kIsBullet = 0x078D451Bu;
constexpr uint32_t kIsExplosive = 0xE2AF55FBu;
// The loadout's second weapon slot and its rounds.
constexpr uint32_t kSlot1Weapon = 0x163EC7F5u;
constexpr uint32_t kSlot1Ammo = 0x16369CC5u;
// The loadout's fourth weapon slot (the binoculars).
constexpr uint32_t kSlot3Weapon = 0x38E1084Au;
// The sound a shot plays and the bone it plays at (the weapon's
// presentation reads them).
constexpr uint32_t kShotSound = 0x4826103Fu;
constexpr uint32_t kFxMuzzleBone = 0x9D24F895u;
// An item's animation table entry, and the markers a thrown item's clips
// carry: the grenade readied in the hand, let go, the hands free again.
constexpr uint32_t kItemAnimTableEntry = 0xB039C7ADu;
constexpr uint32_t kItemEventReady = 0x1000000u, kItemEventRelease = 0x8000000u, kItemEventHandsFree = 0x100u;

AttribWriterEntry F(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
AttribWriterEntry I(uint32_t key, int32_t v) { return AttribWriterEntry::Make(key, AttribWriterValue::Int(v)); }
AttribWriterEntry H(uint32_t key, const char* name) {
  return AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(name)));
}
AttribWriterEntry B(uint32_t key, bool v) { return AttribWriterEntry::Make(key, AttribWriterValue::Bool(v)); }

BlueprintWriterProperty Named(const char* name, std::vector<AttribWriterEntry> entries) {
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute(name);
  p.set.name = name;
  p.set.entries = std::move(entries);
  return p;
}
}  // namespace

BlueprintWriterBlueprint SampleCombat_Weapons() {
  BlueprintWriterBlueprint b;
  b.key = 0x9372777Fu;
  b.name = "Weapons";
  // A bolt-action rifle: five rounds, one bullet a shot at 760 m/s, 60
  // damage (two body hits kill a soldier, a headshot at once), and a
  // scope that zooms the view from 60 to 20 and 8 degrees. Aimed from the
  // shoulder its bullets keep within a quarter of a degree of the aim at
  // rest (a head at 12 m), widening to a degree with each quick shot.
  b.properties.push_back(Named("kar98", {I(kWeaponType, 1), H(kAmmoType, "kar98 rounds"), I(kMagazine, 5),
                                         I(kPellets, 1), I(kBurstMin, 1), I(kBurstMax, 1), F(kDamage, 60.0f), F(kMuzzleVelocity, 760.0f),
                                         F(kRateOfFire, 60.0f), B(kSkipWhenCycling, false),
                                         F(kMinSpread, 0.25f), F(kMaxSpread, 1.0f), F(kBaseSpread, 0.25f),
                                         F(kSpreadCooldownDelay, 0.5f), F(kSpreadCooldown, 2.0f), F(kZoomFov, 20.0f),
                                         F(kFullZoomFov, 8.0f), F(kZoomStage, 1.0f), F(kHeadshotRange, 300.0f),
                                         H(kMuzzleBone, "muzzle"), H(kShotSound, kSampleGunshotSound),
                                         H(kFxMuzzleBone, "muzzle"), H(kWeaponPicture, kSampleHudRifleImage),
                                         H(kKillIcon, kSampleHudRifleImage)}));
  // The armed vehicles' guns: rounds of their own from a fifty-round belt,
  // each hit a light 5 (a man under fire from a vehicle lives for a while).
  b.properties.push_back(Named("sample vehicle gun", {I(kWeaponType, 1), H(kAmmoType, "sample vehicle gun rounds"), I(kMagazine, 50),
                                                      I(kPellets, 1), I(kBurstMin, 1), I(kBurstMax, 1), F(kDamage, 5.0f),
                                                      F(kMuzzleVelocity, 760.0f), F(kRateOfFire, 60.0f),
                                                      B(kSkipWhenCycling, false), F(kMinSpread, 0.25f), F(kMaxSpread, 1.0f),
                                                      F(kBaseSpread, 0.25f), H(kMuzzleBone, "muzzle")}));
  // The tank's main gun: a shell a shot, which leaves a while after the gun
  // asks for it.
  b.properties.push_back(SampleTankGun_Cannon());
  // The binoculars (weapon type 11, held up with B): no rounds, a view
  // zoomed from 20 to 8 degrees. Through them the player tags enemies.
  b.properties.push_back(Named("binos", {I(kWeaponType, 11), I(kMagazine, 0), F(kZoomFov, 20.0f),
                                         F(kFullZoomFov, 8.0f), F(kZoomStage, 1.0f)}));
  // A machine gun (a firearm of neither the rifles' nor the pistols'
  // kind): a thirty-round magazine of 60 damage at 700 m/s, quick to fire
  // and wider in its spread than the rifle, without a scope. The main
  // weapon of a soldier who chooses it in the rifle's place.
  b.properties.push_back(Named("sample machine gun", {I(kWeaponType, 3), H(kAmmoType, "sample machine gun rounds"),
                                                      I(kMagazine, 30), I(kPellets, 1), I(kBurstMin, 1), I(kBurstMax, 1),
                                                      F(kDamage, 60.0f), F(kMuzzleVelocity, 700.0f),
                                                      F(kRateOfFire, 600.0f), B(kSkipWhenCycling, false),
                                                      F(kMinSpread, 0.25f), F(kMaxSpread, 2.0f), F(kBaseSpread, 0.25f),
                                                      F(kSpreadCooldownDelay, 0.2f), F(kSpreadCooldown, 1.0f),
                                                      H(kMuzzleBone, "muzzle"), H(kShotSound, kSampleGunshotSound),
                                                      H(kFxMuzzleBone, "muzzle")}));
  // A pistol: eight rounds of 25 damage at 350 m/s.
  b.properties.push_back(Named("p38", {I(kWeaponType, 2), H(kAmmoType, "p38 rounds"), I(kMagazine, 8),
                                       I(kPellets, 1), I(kBurstMin, 1), I(kBurstMax, 1), F(kDamage, 25.0f), F(kMuzzleVelocity, 350.0f),
                                       F(kRateOfFire, 180.0f), B(kSkipWhenCycling, false), H(kMuzzleBone, "muzzle"),
                                       H(kWeaponPicture, kSampleHudPistolImage), H(kKillIcon, kSampleHudPistolImage)}));
  return b;
}

void SampleCombat_AddAmmunition(BlueprintWriterBlueprint* items) {
  // The bullets' push at a hit: a body shot dead falls away from the shot.
  const uint32_t kImpulse = NameHash_Compute("ImpulseStrength");
  items->properties.push_back(Named(
      "kar98 rounds", {F(kMaxAmmo, 60.0f), H(NameHash_Compute("ImpactDamageType"), "rifle bullet"), F(kImpulse, 150.0f)}));
  items->properties.push_back(Named("sample machine gun rounds", {F(kMaxAmmo, 150.0f),
                                                                  H(NameHash_Compute("ImpactDamageType"), "rifle bullet"),
                                                                  F(kImpulse, 150.0f)}));
  items->properties.push_back(Named("sample vehicle gun rounds",
                                    {F(kMaxAmmo, 250.0f), H(NameHash_Compute("ImpactDamageType"), "rifle bullet")}));
  items->properties.push_back(Named(
      "p38 rounds", {F(kMaxAmmo, 48.0f), H(NameHash_Compute("ImpactDamageType"), "pistol bullet"), F(kImpulse, 75.0f)}));
  items->properties.push_back(
      Named("sample tank shells", {F(kMaxAmmo, 20.0f), H(NameHash_Compute("ImpactDamageType"), "tank shell")}));
}

void SampleCombat_AddFirearmItems(BlueprintWriterBlueprint* items) {
  // The firearms' item definitions as a kill reads them: the kind of weapon
  // and the kill score's multiplier (a kill notice is sent only for a
  // weapon that has one).
  constexpr uint32_t kKillScoreMultiplier = 0x97E32DD3u;
  items->properties.push_back(Named("kar98", {I(kWeaponType, 1), F(kKillScoreMultiplier, 1.0f)}));
  items->properties.push_back(Named("p38", {I(kWeaponType, 2), F(kKillScoreMultiplier, 1.0f)}));
}

void SampleCombat_AddDamageTypes(BlueprintWriterBlueprint* types, uint32_t base) {
  for (const char* name : {"rifle bullet", "pistol bullet", "grenade blast", "tank shell"}) {
    const bool blast = std::string(name) == "grenade blast" || std::string(name) == "tank shell";
    BlueprintWriterProperty p = Named(name, {B(kIsBullet, !blast), B(kIsExplosive, blast)});
    p.set.parentKey = base;
    types->properties.push_back(p);
  }
}

void SampleCombat_AddGrenade(BlueprintWriterBlueprint* items) {
  // A hand grenade (a thrown item, weapon type 7): thrown at 14 m/s from
  // the muzzle point, 2.5 s of fuse from the cook, a blast of 150 within
  // 2 m falling off to nothing at 6 m. Soldiers flee it (the live bool).
  items->properties.push_back(Named(
      "sample grenade",
      {I(kWeaponType, 7), F(NameHash_Compute("Timer"), 2.5f), F(0x3E470834u, 150.0f), F(0xEAE512D6u, 2.0f),
       F(0x5C3EDFA5u, 6.0f), H(0xDE875A88u, "grenade blast"), F(0xDA28923Eu, 14.0f), F(0x6324AADAu, 10.0f),
       H(0x29494A90u, "muzzle"), F(NameHash_Compute("Mass"), 0.5f), F(0xD97F79B9u, 0.2f), B(0x45819193u, true),
       H(kItemAnimTableEntry, "sample grenade anims"), H(kWeaponPicture, kSampleHudGrenadeImage),
       H(kThrowArcEffect, kSampleThrowArc)}));
}

std::vector<SampleItemClip> SampleCombat_GrenadeClips() {
  return {{"sample grenade raise", 0.5f, {{kItemEventReady, 0.5f, 0.5f, 6}}},
          {"sample grenade cook", 1.0f, {}},
          {"sample grenade throw", 0.6f, {{kItemEventRelease, 0.45f, 0.45f, 6}, {kItemEventHandsFree, 0.8f, 0.8f, 6}}}};
}

BlueprintWriterBlueprint SampleCombat_WeaponAnimTables() {
  BlueprintWriterBlueprint b;
  b.key = 0x63AC2282u;
  b.name = "weaponanims";
  // Raise (state 5), cook (6), and the throw (7) standing and from cover.
  b.properties.push_back(Named("sample grenade anims",
                               {H(0xA7450D16u, "sample grenade raise"), H(0xA7415390u, "sample grenade cook"),
                                H(0x418F2235u, "sample grenade throw"), H(0x3A086B2Au, "sample grenade throw")}));
  // The trip mine's set-down (state 5), its wire laid (6) and fixed (7).
  b.properties.push_back(Named(kSampleTripMineAnims, {H(0x3F888632u, "sample trip set"), H(0xE5E8C827u, "sample trip lay"),
                                                      H(0x87D15D66u, "sample trip fix")}));
  return b;
}

void SampleCombat_AddGrenades(BlueprintWriterProperty* loadout) {
  loadout->set.entries.push_back(I(Attrib_NumberedKey(NameHash_Compute("item"), 1), int32_t(NameHash_Compute("sample grenade"))));
  loadout->set.entries.push_back(I(Attrib_NumberedKey(NameHash_Compute("itemcount"), 1), 2));
}

std::vector<SampleItemClip> SampleCombat_TripMineClips() {
  return {{"sample trip set", 0.6f, {{kItemEventReady, 0.1f, 0.1f, 6}, {kItemEventRelease, 0.45f, 0.45f, 6}}},
          {"sample trip lay", 1.0f, {}},
          {"sample trip fix", 0.6f, {{kItemEventRelease, 0.3f, 0.3f, 6}, {kItemEventHandsFree, 0.5f, 0.5f, 6}}}};
}

void SampleCombat_AddTripMines(BlueprintWriterProperty* loadout) {
  loadout->set.entries.push_back(I(Attrib_NumberedKey(NameHash_Compute("item"), 2), int32_t(NameHash_Compute("sample trip mine"))));
  loadout->set.entries.push_back(I(Attrib_NumberedKey(NameHash_Compute("itemcount"), 2), 1));
}

void SampleCombat_AddBinoculars(BlueprintWriterProperty* loadout) {
  loadout->set.entries.push_back(H(kSlot3Weapon, "binos"));
}

void SampleCombat_AddSidearm(BlueprintWriterProperty* loadout) {
  loadout->set.entries.push_back(H(kSlot1Weapon, "p38"));
  loadout->set.entries.push_back(I(kSlot1Ammo, 24));
}

// ---- bindings
namespace {
// A binding's key in "controlmapping": its own name, "sample <name>".
uint32_t BindingKey(const std::string& name) { return NameHash_Compute(("sample " + name).c_str()); }

struct SampleBinding {
  std::string name;
  int32_t type;  // 1 button, 4 axis
  int32_t first, second;  // the control, or the positive and negative controls
};

// Pad controls: A 0, B 1, X 2, Y 3, left trigger 11, right trigger 14, the
// right stick up, down, left and right 20 to 23. Desktop controls: virtual
// keys, the mouse buttons 256 (left) and 257 (right), its motion up, down,
// left and right 265 to 268.
const std::vector<SampleBinding>& Bindings() {
  static const std::vector<SampleBinding> all = {
      {"pad look rl", 4, 23, 22}, {"pad look ud", 4, 21, 20}, {"pad aim", 1, 11, 0}, {"pad fire", 1, 14, 0},
      {"pad reload", 1, 2, 0}, {"pad next weapon press", 1, 3, 0},
      {"key move fb", 4, 'W', 'S'}, {"key move rl", 4, 'D', 'A'}, {"mouse look rl", 4, 268, 267},
      {"mouse look ud", 4, 266, 265}, {"mouse fire", 1, 256, 0}, {"mouse aim", 1, 257, 0},
      {"key reload", 1, 'R', 0}, {"key interact", 1, 'E', 0}, {"key context", 1, 0x20, 0},
      {"key crouch press", 1, 'C', 0}, {"key prone", 1, 'Z', 0}, {"key cover", 1, 'Q', 0}, {"key fast", 1, 0x10, 0},
      {"key rifle", 1, '1', 0}, {"key pistol", 1, '2', 0}, {"key grenade", 1, 'G', 0}, {"key pause", 1, 0x1B, 0},
      {"key binoculars", 1, 'B', 0}, {"key search", 1, 'V', 0}, {"key empty lung", 1, 'F', 0},
      {"key ping press", 1, 'N', 0}, {"key trip mine", 1, 'M', 0},
      {"key throw", 1, 'T', 0}, {"key throw press", 1, 'T', 0},
      {"mouse fire press", 1, 256, 0}, {"pad fire press", 1, 14, 0},
      {"photo move ud", 4, 'E', 'Q'}, {"photo action 21", 1, 'X', 0}, {"photo save", 1, 'F', 0},
      {"photo hide", 1, 'H', 0}, {"photo reset", 1, 'R', 0}, {"photo capture", 1, 0x20, 0},
      {"photo roll", 4, 'C', 'Z'}, {"photo zoom", 4, 'I', 'O'}, {"photo reset roll", 1, 'L', 0},
      {"pad photo leave press", 1, 1, 0}, {"pad photo pause press", 1, 8, 0}, {"pad pause press", 1, 8, 0},
      {"key photo press", 1, 'P', 0}};
  return all;
}

AttribWriterEntry Bind(const char* action, const char* binding) {
  return AttribWriterEntry::Make(NameHash_Compute(action), AttribWriterValue::Hash(BindingKey(binding)));
}
AttribWriterEntry BindKey(uint32_t action, const char* binding) {
  return AttribWriterEntry::Make(action, AttribWriterValue::Hash(BindingKey(binding)));
}
// The aim actions the controller reads: aim down the sights or through the
// scope (slot 13), and the sights only (slot 14).
constexpr uint32_t kActionAdsOrScope = 0x17D0F7A7u;
constexpr uint32_t kActionAdsOnly = 0xCFED4DDBu;
// A press of the fire button (slot 34): what fires a firearm that is not
// fully automatic; "fire" (slot 33) is the trigger held.
constexpr uint32_t kActionFirePress = 0xA8C170BBu;
constexpr uint32_t kActionUseItemBegin = 0x746DE050u;
}  // namespace

void SampleCombat_AddPadBindings(AttribWriterSet* pad) {
  for (const char* look : {"look_rl", "look_rl_ads", "look_rl_scoped", "look_rl_turret"})
    pad->entries.push_back(Bind(look, "pad look rl"));
  for (const char* look : {"look_ud", "look_ud_ads", "look_ud_scoped", "look_ud_turret"})
    pad->entries.push_back(Bind(look, "pad look ud"));
  pad->entries.push_back(BindKey(kActionAdsOrScope, "pad aim"));
  pad->entries.push_back(Bind("fire", "pad fire"));
  pad->entries.push_back(BindKey(kActionFirePress, "pad fire press"));
  pad->entries.push_back(Bind("reload", "pad reload"));
  // Y steps once a press, however long it is held.
  pad->entries.push_back(Bind("weapon_next", "pad next weapon press"));
  // Start asks for the pause page.
  pad->entries.push_back(Bind("pause", "pad pause press"));
}

BlueprintWriterProperty SampleCombat_KeyMouseMap() {
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute("playerkeymouse");
  p.set.name = "playerkeymouse";
  std::vector<AttribWriterEntry>& e = p.set.entries;
  e.push_back(Bind("move_fb", "key move fb"));
  e.push_back(Bind("move_rl", "key move rl"));
  for (const char* look : {"look_rl", "look_rl_ads", "look_rl_scoped", "look_rl_turret", "look_rl_emptylung"})
    e.push_back(Bind(look, "mouse look rl"));
  for (const char* look : {"look_ud", "look_ud_ads", "look_ud_scoped", "look_ud_turret", "look_ud_emptylung"})
    e.push_back(Bind(look, "mouse look ud"));
  e.push_back(Bind("fire", "mouse fire"));
  e.push_back(BindKey(kActionFirePress, "mouse fire press"));
  e.push_back(BindKey(kActionAdsOrScope, "mouse aim"));
  e.push_back(BindKey(kActionAdsOnly, "mouse aim"));
  const std::pair<const char*, const char*> buttons[] = {
      {"reload", "key reload"},   {"interact", "key interact"},   {"pickup", "key interact"},
      {"context_move", "key context"}, {"crouch", "key crouch press"}, {"prone", "key prone"},
      {"cover", "key cover"},     {"fast", "key fast"},           {"weapon_rifle", "key rifle"},
      {"weapon_pistol", "key pistol"}, {"select_grenade", "key grenade"}, {"pause", "key pause"},
      {"use_item", "key throw"}, {"binoculars", "key binoculars"}, {"search", "key search"},
      // M takes the trip mine in hand (T then lays it).
      {"select_trip", "key trip mine"},
      // F through the scope holds the breath, and again lets it go.
      {"empty_lung", "key empty lung"}};
  for (const auto& [action, binding] : buttons) e.push_back(Bind(action, binding));
  // The held item's use begins on the press (slot 36) and goes on while
  // the key is held ("use_item"): a grenade is raised, cooked and thrown
  // when the key is let go.
  e.push_back(BindKey(kActionUseItemBegin, "key throw press"));
  // N pings the spot under the aim for the partner in a co-op match (the
  // ping action, slot 58, has no name of its own), once a press: the
  // action pings on every frame it is up.
  e.push_back(BindKey(0x1E6F0559u, "key ping press"));
  // P enters photo mode (and, in its own map, leaves it).
  e.push_back(Bind("toggle_photomode", "key photo press"));
  return p;
}

BlueprintWriterProperty SampleCombat_PhotoModeKeyMouseMap() {
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute("photomodekeymouse");
  p.set.name = "photomodekeymouse";
  std::vector<AttribWriterEntry>& e = p.set.entries;
  // The free camera walks as the player does and rises on E, sinks on Q.
  e.push_back(Bind("move_fb", "key move fb"));
  e.push_back(Bind("move_rl", "key move rl"));
  e.push_back(Bind("move_ud", "photo move ud"));
  // The mouse turns it, C and Z roll it, I and O zoom in and out, L levels
  // the roll again.
  e.push_back(Bind("pitch", "mouse look ud"));
  e.push_back(Bind("yaw", "mouse look rl"));
  e.push_back(Bind("roll", "photo roll"));
  e.push_back(Bind("zoom", "photo zoom"));
  e.push_back(Bind("reset_roll", "photo reset roll"));
  // The unnamed action 21 of the photo-mode list, which a record rebinds.
  e.push_back(BindKey(0xF4D7EA4Fu, "photo action 21"));
  const std::pair<const char*, const char*> buttons[] = {
      {"save", "photo save"}, {"hide", "photo hide"}, {"reset", "photo reset"}, {"capture", "photo capture"}};
  for (const auto& [action, binding] : buttons) e.push_back(Bind(action, binding));
  e.push_back(Bind("toggle_photomode", "key photo press"));
  return p;
}

BlueprintWriterProperty SampleCombat_PhotoModePadMap() {
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute("photomodepad");
  p.set.name = "photomodepad";
  std::vector<AttribWriterEntry>& e = p.set.entries;
  // The right stick turns the camera; B leaves, Start asks for the pause page.
  e.push_back(Bind("pitch", "pad look ud"));
  e.push_back(Bind("yaw", "pad look rl"));
  e.push_back(Bind("toggle_photomode", "pad photo leave press"));
  e.push_back(Bind("pause", "pad photo pause press"));
  return p;
}

void SampleCombat_AddMappings(BlueprintWriterBlueprint* mappings) {
  for (const SampleBinding& b : Bindings()) {
    BlueprintWriterProperty& p = mappings->properties.emplace_back();
    p.key = p.set.key = BindingKey(b.name);
    p.set.entries.push_back(I(NameHash_Compute("mappingtype"), b.type));
    // A press is active on the frame the control goes down only (hold type
    // 2): a button held on an empty magazine clicks once.
    if (b.name.find(" press") != std::string::npos)
      p.set.entries.push_back(I(NameHash_Compute("holdtype"), 2));
    if (b.type == 4) {
      p.set.entries.push_back(I(0xBA0BCAF9u, b.first));
      p.set.entries.push_back(I(0xD3255F3Du, b.second));
    } else {
      p.set.entries.push_back(I(0x00AFED57u, b.first));
    }
  }
}

// ---- hit parts
namespace {
struct SampleHitPart {
  int32_t bone;
  float x, y;       // the bone's place on the root (up is -y)
  float half[3];    // its box's half sizes about the bone
};

// The parts a bullet meets, by the part numbers the damage reads: the
// thighs (15, 16), the belly (33), the chest (4), the upper arms (11, 12)
// and the head (10). They hang on the root, below the four bones the clips
// move (root at the feet, hip, spine, neck), which keep their places.
const SampleHitPart kHitParts[] = {
    {15, -0.11f, -0.5f, {0.08f, 0.4f, 0.08f}},  {16, 0.11f, -0.5f, {0.08f, 0.4f, 0.08f}},
    {33, 0.0f, -1.05f, {0.18f, 0.15f, 0.13f}},  {4, 0.0f, -1.42f, {0.22f, 0.22f, 0.14f}},
    {11, -0.3f, -1.35f, {0.06f, 0.3f, 0.06f}},  {12, 0.3f, -1.35f, {0.06f, 0.3f, 0.06f}},
    {10, 0.0f, -1.8f, {0.12f, 0.15f, 0.12f}},
};
constexpr int32_t kHitPartBones = 34;
}  // namespace

RagdollWriterDef SampleCombat_Ragdoll(const char* name) {
  RagdollWriterDef def;
  def.name = name;
  def.mappings.resize(kHitPartBones);
  for (RagdollWriterMapping& m : def.mappings) m.boneIndex = 0x7FFFFFFEu;  // follows its parent
  // One capsule the size of the body's mesh (0.4 m across, 1.8 m from end
  // to end of its axis, which meets the ground) along its own z axis, stood
  // up on the root at the feet and leaning forward, so that a body killed
  // without a push still topples at once. The root rides on it (its mapping
  // turns the capsule's axis back into the body's up), 0.9 m down the axis
  // from its middle, and every other bone (all are the root's children)
  // with the root: the body slumps by the lean as it dies and lies flat.
  const float c = 0.93969f, s = 0.34202f;  // 20 degrees
  const float stand[9] = {1, 0, 0, 0, s, c, 0, -c, s};  // z up (-y), leaning
  RagdollWriterBone body;
  body.skeletonBone = 0;
  std::copy(stand, stand + 9, body.rotation);
  body.position[2] = 0.9f;     // the middle, 0.9 m up its axis
  body.halfExtents[0] = 0.2f;  // radius
  body.halfExtents[1] = 0.2f;
  body.halfExtents[2] = 0.9f;  // half the axis
  body.inverseMass = 1.0f / 70.0f;
  def.bones.push_back(body);
  RagdollWriterMapping& root = def.mappings[0];
  root.boneIndex = 0;
  const float up[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};  // the capsule's axis back to the body's up
  std::copy(up, up + 9, root.rotation);
  root.offset[1] = 0.9f;
  return def;
}

std::vector<LocatorDesc> SampleCombat_MuzzlePoints() {
  // The muzzle of the weapon in the hands: at the right shoulder's height,
  // 0.7 m before the body, on the root bone.
  LocatorDesc muzzle;
  muzzle.name = "muzzle";
  muzzle.bone = 0;
  muzzle.position[0] = 0.2f;
  muzzle.position[1] = -1.5f;
  muzzle.position[2] = 0.7f;
  return {muzzle};
}

std::vector<BoneBoxDesc> SampleCombat_HitParts(SkinnedModelDesc* skeleton) {
  skeleton->parents.resize(kHitPartBones, 0);
  skeleton->locals.resize(kHitPartBones);
  std::vector<BoneBoxDesc> boxes(kHitPartBones, BoneBoxDesc{{0, 0, 0, 0, 0, 0}, 0u});
  for (const SampleHitPart& p : kHitParts) {
    skeleton->locals[p.bone].position[0] = p.x;
    skeleton->locals[p.bone].position[1] = p.y;
    BoneBoxDesc& d = boxes[p.bone];
    for (int i = 0; i < 3; ++i) {
      d.box[2 * i] = -p.half[i];
      d.box[2 * i + 1] = p.half[i];
    }
    d.flags = 1u;  // a used box
  }
  return boxes;
}

// ---- the player's camera
namespace {
// The binoculars' tuning in the "Player" blueprint and its values.
constexpr uint32_t kSampleBinocularsTuning = 0xA440C355u;
constexpr uint32_t kSampleOpticPreset = 0x7A1617D9u;
constexpr uint32_t kSampleOpticNearStart = 0x9A29F9ADu, kSampleOpticNearEnd = 0x2969797Fu;
constexpr uint32_t kSampleOpticFarStart = 0x08D95FCEu, kSampleOpticFarEnd = 0x390C3CFEu;
AttribWriterEntry CameraRow(uint32_t key, float v) { return F(key, v); }
}  // namespace

BlueprintWriterBlueprint SampleCombat_PlayerBlueprint() {
  BlueprintWriterBlueprint b;
  b.key = NameHash_Compute("Player");
  b.name = "Player";
  // The third-person camera keeps the pivots, mounted-weapon offsets and
  // sprint amplitudes (stored in hundredths) the level has always played
  // with; the aim, shoulder and low-aim offsets stay at the body's root.
  // The eyes, which the scope looks through, are 1.7 m above the feet.
  b.properties.push_back(Named(
      "Camera", {CameraRow(0x72285623u, -1.6f), CameraRow(0x787142B1u, -2.0f), CameraRow(0x76AE6F72u, -1.0f),
                 CameraRow(0x95C4BF73u, -2.0f), CameraRow(0x22894133u, -1.0f), CameraRow(0xDE97D7EFu, -0.5f),
                 CameraRow(0x9F94E06Du, -2.0f), CameraRow(0xD71CDE53u, -2.0f), CameraRow(0x00973EADu, 0.0f),
                 CameraRow(0x399A59B9u, 0.0f), CameraRow(0xCF9E20E7u, 0.0f), CameraRow(0xB4E3A269u, 0.0f),
                 CameraRow(0x68730F5Bu, 0.0f), CameraRow(0x56F615DCu, 0.0f), CameraRow(0xCD3B2501u, 20.0f),
                 CameraRow(0xCD3B2502u, 20.0f), CameraRow(0xCD3B2503u, 100.0f), CameraRow(0x709A0376u, 50.0f),
                 CameraRow(0x3C0F833Du, -1.7f), CameraRow(0xB8C30A57u, -1.7f), CameraRow(0x1FD4AEF9u, -1.7f)}));
  // Through the binoculars the world is sharp to 25 m and blurred from 45 m
  // on; nothing near the eyes blurs.
  BlueprintWriterProperty binoculars;
  binoculars.key = binoculars.set.key = kSampleBinocularsTuning;
  binoculars.set.entries = {H(kSampleOpticPreset, kSampleBinocularsFocusPreset), F(kSampleOpticNearStart, -9999.9f),
                            F(kSampleOpticNearEnd, -10.0f), F(kSampleOpticFarStart, 25.0f),
                            F(kSampleOpticFarEnd, 45.0f)};
  b.properties.push_back(binoculars);
  return b;
}

void SampleCombat_BinocularsFocusPreset(ChunkBuilder& b) {
  FsfxPresetDesc p;
  p.id = NameHash_Compute(kSampleBinocularsFocusPreset);
  p.name = kSampleBinocularsFocusPreset;
  // Gaussian depth of field: blur spread, iterations, switch, desaturation,
  // the four distances (the page's), bleed scale.
  ChunkBuilder dof;
  dof.F32(2.0f).I32(2).U8(1).F32(0.0f).F32(0.0f).F32(10.0f).F32(50.0f).F32(60.0f).F32(1.25f);
  p.effects.push_back(FsfxEffectRecord_Payload(12, 1, dof));
  FsfxPresetWriter_Chunk(b, p);
}

// ---- the bullet camera
namespace {
constexpr const char* kSoldierKillRules = "soldier kill";
// The kill shot's fly-by: the camera rides 1.5 m behind the bullet, swung
// round its line from 30 degrees to 10 (half of it clear of the level at
// least), while the world runs at a twentieth of its speed; the bullet
// meets the soldier after one second and the shot stays half a second on
// him at a fifth of the speed.
constexpr uint32_t kShotFlightOrbit = 0x455DCAA3u;
constexpr uint32_t kShotImpactOrbit = 0x7950B47Cu;
// An X-ray phase that may play when the bullet passed no organ.
constexpr uint32_t kPhaseXRayWithoutOrgans = 0xCA8F4683u;
constexpr uint32_t kOrbitAngleStart = 0x9EE8AACCu;
constexpr uint32_t kOrbitAngleEnd = 0x5BE556FEu;
constexpr uint32_t kOrbitMinClear = 0x3D28DFDFu;
constexpr uint32_t kShotMinDistance = 0x6512250Du;
// The model that flies the bullet's path in the shots.
constexpr uint32_t kRuleBulletModel = 0xB6827FD3u;
}  // namespace

void SampleCombat_BulletModel(ChunkBuilder& b) {
  SkinnedModelDesc model;
  model.name = kSampleBulletModel;
  model.parents = {-1};
  model.locals.resize(1);
  ModelWriter_Hskn(b, model);
  // A round 4 cm across and 12 cm long, its point forward (+z): seen from
  // the fly-by's 1.5 m behind it, a brass square at the view's centre.
  SkinMeshDesc mesh;
  const uint32_t brass = NameHash_Compute("sample bullet brass");
  const float lo[3] = {-0.02f, -0.02f, -0.06f}, hi[3] = {0.02f, 0.02f, 0.06f};
  SkinMeshWriter_AddBox(&mesh, brass, lo, hi, 0);
  SkinMeshWriter_Resource(b, kSampleBulletModel, mesh);
  MaterialWriterRecord record{brass, 0, {}, 0, 0, 0, 0};
  const float colour[4] = {0.9f, 0.5f, 0.08f, 0.0f};
  for (int k = 0; k < 4; ++k) record.albedo[k] = colour[k];
  TableChunkWriter_Materials(b, 29, {record});
}

void SampleCombat_AddBulletCamKey(BlueprintWriterProperty* soldier) {
  soldier->set.entries.push_back(H(NameHash_Compute("BulletCamBlueprint"), kSoldierKillRules));
}

std::vector<BlueprintWriterBlueprint> SampleCombat_BulletCamRules() {
  BlueprintWriterBlueprint rules, phases;
  rules.key = NameHash_Compute("BulletCam");
  rules.name = "BulletCam";
  phases.key = NameHash_Compute("BulletCamPhase");
  phases.name = "BulletCamPhase";
  // A soldier killed through the scope from further than 10 m plays the one
  // sequence: no shot of the shooter, the fly-by, then the hit through the
  // X-ray view.
  rules.properties.push_back(
      Named(kSoldierKillRules, {H(NameHash_Compute("Sequence.01"), "soldier kill fly-by"), F(kShotMinDistance, 10.0f),
                                H(kRuleBulletModel, kSampleBulletModel)}));
  rules.properties.push_back(Named("soldier kill fly-by", {H(NameHash_Compute("travel.01"), "sample fly-by"),
                                                           H(NameHash_Compute("hit.01"), "sample x-ray")}));
  phases.properties.push_back(Named(
      "sample fly-by",
      {AttribWriterEntry::Make(NameHash_Compute("Type"), AttribWriterValue::Hash(kShotFlightOrbit)),
       F(NameHash_Compute("Duration"), 1.5f), F(NameHash_Compute("Duration.ImpactTime"), 1.0f),
       F(NameHash_Compute("TimeScale"), 0.05f), F(NameHash_Compute("TimeScale.PostHit"), 0.2f),
       F(NameHash_Compute("Camera.Offset.Initial"), -1.5f), F(NameHash_Compute("Camera.Offset.Final"), -1.5f),
       F(kOrbitAngleStart, 30.0f), F(kOrbitAngleEnd, 10.0f), F(kOrbitMinClear, 0.5f)}));
  // The hit: the camera stands still 3 m from the soldier's wound and the
  // X-ray view opens over him for the whole shot.
  phases.properties.push_back(Named(
      "sample x-ray",
      {AttribWriterEntry::Make(NameHash_Compute("Type"), AttribWriterValue::Hash(kShotImpactOrbit)),
       F(NameHash_Compute("Duration"), 1.0f), F(NameHash_Compute("Duration.ImpactTime"), 0.5f),
       F(NameHash_Compute("Duration.ExitTime"), 0.55f), F(NameHash_Compute("TimeScale"), 0.1f),
       F(NameHash_Compute("TimeScale.PostHit"), 0.1f), F(NameHash_Compute("Camera.Offset.Initial"), 3.0f),
       F(NameHash_Compute("Camera.Offset.Final"), 3.0f),
       AttribWriterEntry::Make(NameHash_Compute("UseVignette"), AttribWriterValue::Bool(true)),
       AttribWriterEntry::Make(kPhaseXRayWithoutOrgans, AttribWriterValue::Bool(true))}));
  return {rules, phases};
}
