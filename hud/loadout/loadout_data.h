// The loadout data of the loading screen: the rifle, pistol, secondary and
// item lists the current level and character may use, built from the
// "Loadout" blueprints, cut down to what the profile has made available and
// the game settings allow, with the defaults applied; and the selection the
// loadout page edits (indices, six item counts, the item budget).
//
//   uint32_t remaining = LoadoutLists_Build();   // the page's OnInit
//   Loadout_GetRifleName(name, 64);              // the current rifle's name
//   LoadoutLists_Clear();                         // the level is over
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"

constexpr uint32_t kLoadoutItemKinds = 6;
// Blueprint kind of the per-level loadout settings (keyed by level id).
constexpr uint32_t kLoadoutLevelSettings = 0x85253153;
// Property keys of the lists and defaults blueprints.
constexpr uint32_t kLoadoutDefaultsByRole = 0x0BA638D9;  // + role
constexpr uint32_t kLoadoutListsByRole = 0xCA66A2F0;     // bit 0 = role
constexpr uint32_t kLoadoutCapacityKey = 0xC2707C31;
constexpr uint32_t kLoadoutExtraAKey = 0x0596652B;
constexpr uint32_t kLoadoutExtraBKey = 0x00357F65;
constexpr uint32_t kLoadoutItemMaximumKey = 0x28B065EF;
constexpr uint32_t kLoadoutDefaultRifleKey = 0x73A104C6;
constexpr uint32_t kLoadoutDefaultPistolKey = 0x163EC7F5;
constexpr uint32_t kLoadoutDefaultSecondaryKey = 0x8C12610E;
constexpr uint32_t kLoadoutNameTableKey = 0xA7193E5D;
constexpr uint32_t kLoadoutNameKey = 0x07D3E1FD;
constexpr uint32_t kLoadoutWeaponImageKey = 0x602B7D68;
constexpr uint32_t kLoadoutWeaponDescKey = 0xDAB15A59;
constexpr uint32_t kLoadoutItemImageKey = 0x4C52EA51;
constexpr uint32_t kLoadoutItemDescKey = 0x5AAC58D0;
// The built-in pairs when the level names none: defaults, lists.
constexpr uint32_t kLoadoutFallbackSniper[2] = {0x906AE0BC, 0xF276EDA8};
constexpr uint32_t kLoadoutFallbackSpotter[2] = {0x5F3A1B5C, 0x49EB0715};
// Item kinds the game settings can switch off.
constexpr uint32_t kLoadoutGrenadeKind = 0x10ED0D4E;
constexpr uint32_t kLoadoutLandMineKind = 0x9FA4C8BE;
constexpr uint32_t kLoadoutTripMineKind = 0x5A18FDF8;
constexpr uint32_t kLoadoutTntKind = 0x0001C13A;
// Rifles of this kind take the short name in Russian.
constexpr uint32_t kLoadoutShortNameKind = 0xD531DF0D;

// One process-wide record. The int fields are the storage of the loading
// screen's console variables (indices, "ItemCount_1".."_6", "Character").
struct LoadoutState {
  int32_t character = 0;
  uint32_t appliedDefaultsId = 0;
  Array<uint32_t> rifles, pistols, secondaries, items;
  int32_t rifleIndex = 0, pistolIndex = 0, secondaryIndex = 0;
  int32_t itemCounts[kLoadoutItemKinds] = {};
  uint32_t itemCapacity = 10;
  uint32_t extraA = 0, extraB = 0;
  uint8_t confirmed = 0;
  int32_t remaining = 10, previousRemaining = 10;
  // The role the last build took (0 sniper, 1 spotter).
  uint32_t role = 0;
};
LoadoutState& Loadout_State();

// Builds the lists for the current level and role; returns the remaining
// item points.
uint32_t LoadoutLists_Build();
// Empties the lists (their storage freed), clears confirmed, the applied
// defaults id and the six counts.
void LoadoutLists_Clear();
// Reads the lists blueprint into the four lists (filtered) and the capacity.
void LoadoutLists_Fill(uint32_t listsId);
void LoadoutList_RemoveUnavailable(Array<uint32_t>& list);
void LoadoutLists_RemoveDisallowedItems();
void Loadout_ApplyDefaults(uint32_t defaultsId);
bool Loadout_UsesCoopRoles();
// Stores the count for the item kind of that id among the first six
// entries; returns the entry's index, the list length when absent, 0 for an
// empty list.
uint32_t Loadout_SetItemCount(uint32_t itemId, uint32_t count);
// The count of item kind 1..6; 0 for other kinds.
uint32_t Loadout_GetItemCount(uint32_t kind);
// The item capacity minus the six counts, clamped to 0 .. capacity.
int32_t Loadout_ComputeRemaining();
// The maximum count of an item (float 0x28B065EF, default 1); 0 without
// its blueprint.
float Loadout_ItemMaximum(uint32_t itemId);

// The page's queries: the empty text (false) or 0 for an index out of
// range, an id of 0 or a missing blueprint.
bool Loadout_GetRifleName(char16_t* out, uint32_t capacity);
bool Loadout_GetPistolName(char16_t* out, uint32_t capacity);
bool Loadout_GetSecondaryName(char16_t* out, uint32_t capacity);
bool Loadout_GetItemName(uint32_t row, char16_t* out, uint32_t capacity);
uint32_t Loadout_GetRifleImage();
uint32_t Loadout_GetPistolImage();
uint32_t Loadout_GetSecondaryImage();
uint32_t Loadout_GetItemImage(uint32_t row);
uint32_t Loadout_GetRifleDescKey();
uint32_t Loadout_GetPistolDescKey();
uint32_t Loadout_GetSecondaryDescKey();
uint32_t Loadout_GetItemDescKey(uint32_t row);
// The lists and selection in the game flow's form (the profile's stored
// loadout is applied to it): filled from the state by the first call, kept
// up to date by Loadout_SetItemCount, and taken back by
// Loadout_AdoptSelectionMirror.
struct LoadoutSelection;
LoadoutSelection* Loadout_SelectionMirror();
void Loadout_FillSelectionMirror();
void Loadout_AdoptSelectionMirror();
// The id at an index of a list, 0 past its end.
uint32_t LoadoutList_At(const Array<uint32_t>& list, int64_t index);
