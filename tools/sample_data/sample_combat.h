// The sample level's weapons: the rifle ("kar98") and the pistol ("p38")
// the player and the soldiers carry, their ammunition and the damage types
// their bullets deal.
#pragma once

#include <vector>

#include "tools/blueprint_writer.h"
#include "tools/model_chunk_writer.h"
#include "tools/ragdoll_def_writer.h"

class ChunkBuilder;

// The firearms' blueprint (the weapon blueprints, 0x9372777F).
BlueprintWriterBlueprint SampleCombat_Weapons();
// The ammunition entries, added to the item definitions (0x2D6282F8).
void SampleCombat_AddAmmunition(BlueprintWriterBlueprint* items);
// The firearms' entries among the item definitions (a kill notice's weapon).
void SampleCombat_AddFirearmItems(BlueprintWriterBlueprint* items);
// The bullets' damage types, derived from `base`, added to the damage types.
void SampleCombat_AddDamageTypes(BlueprintWriterBlueprint* types, uint32_t base);
// The fighting bindings: the pad's (aim on the left trigger, fire on the
// right, the right stick looks, X reloads, Y takes the next weapon) into the
// gameplay pad set, and the desktop's context map "playerkeymouse".
void SampleCombat_AddPadBindings(AttribWriterSet* padSet);
BlueprintWriterProperty SampleCombat_KeyMouseMap();
// The photo-mode camera's desktop defaults, the context map
// "photomodekeymouse" (which resetting the controls reads beside the
// player's).
BlueprintWriterProperty SampleCombat_PhotoModeKeyMouseMap();
BlueprintWriterProperty SampleCombat_PhotoModePadMap();
// The bindings both name, added to "controlmapping".
void SampleCombat_AddMappings(BlueprintWriterBlueprint* mappings);
// The hand grenade "sample grenade", its projectile definition in its item
// definition (0x2D6282F8), and two of them in a loadout's items.
void SampleCombat_AddGrenade(BlueprintWriterBlueprint* items);
void SampleCombat_AddGrenades(BlueprintWriterProperty* loadout);
// The grenade's throw on the body: its raise (the held grenade readied half
// way through), its cook (looping while the throw key is held) and its
// throw (the grenade let go at 0.45, the hands free at 0.8), clips of the
// characters' skeleton; and the weapon animation tables (0x63AC2282) whose
// "sample grenade anims" names them for the item's states.
struct SampleItemClip {
  const char* name;
  float seconds;
  std::vector<AnimMarkerDesc> markers;
};
std::vector<SampleItemClip> SampleCombat_GrenadeClips();
BlueprintWriterBlueprint SampleCombat_WeaponAnimTables();
// The trip mine's laying on the body: its set-down (the mine in the hand
// at 0.1, set down at the anchor at 0.45), the wire laid (looping while the
// key is held) and fixed (the wire's end let go at 0.3, the hands free at
// 0.5); the weapon animation table that names them for the item's states;
// and one trip mine ("sample trip mine") in a loadout's second item.
std::vector<SampleItemClip> SampleCombat_TripMineClips();
constexpr const char* kSampleTripMineAnims = "sample trip mine anims";
void SampleCombat_AddTripMines(BlueprintWriterProperty* loadout);
// The loadout's pistol slot and its rounds.
void SampleCombat_AddSidearm(BlueprintWriterProperty* loadout);
// The player's binoculars in its loadout's fourth weapon slot.
void SampleCombat_AddBinoculars(BlueprintWriterProperty* loadout);
// The characters' hit parts: adds the bones they hang on to the four-bone
// skeleton and answers its bone boxes (head, chest, belly, upper arms and
// thighs), written after the skeleton.
std::vector<BoneBoxDesc> SampleCombat_HitParts(SkinnedModelDesc* skeleton);
// The point "muzzle" the weapons fire from, on the model that carries it.
std::vector<LocatorDesc> SampleCombat_MuzzlePoints();
// The characters' ragdoll over that skeleton: one box the size of the
// body that the root and with it every bone rides on.
RagdollWriterDef SampleCombat_Ragdoll(const char* name);
// The "Player" blueprint: its "Camera" settings and the binoculars'
// focus (their depth-of-field preset and its four distances).
BlueprintWriterBlueprint SampleCombat_PlayerBlueprint();
// The binoculars' depth-of-field preset ("binoculars focus"): a gaussian
// depth of field whose distances the binoculars page sets.
void SampleCombat_BinocularsFocusPreset(ChunkBuilder& b);
constexpr const char* kSampleBinocularsFocusPreset = "binoculars focus";
// The bullet camera's rules ("BulletCam") and phase shots
// ("BulletCamPhase"), and the rule key a soldier's blueprint names
// ("BulletCamBlueprint"), so that a long scoped kill plays a fly-by.
std::vector<BlueprintWriterBlueprint> SampleCombat_BulletCamRules();
void SampleCombat_AddBulletCamKey(BlueprintWriterProperty* soldier);
// The rules' bullet model ("sample bullet"): a one-bone brass round with
// its mesh and material.
void SampleCombat_BulletModel(ChunkBuilder& b);
constexpr const char* kSampleBulletModel = "sample bullet";
