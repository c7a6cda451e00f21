// Weapon unlocks and the custom loadout of the profile. Unlock sets and the
// default loadout are entries of the `loadout` blueprint, keyed by 32-bit
// keys; weapons and items are entries of the weapon and item blueprints.
//
//   Profile_UnlockWeapons(p.progress, kLoadoutUnlockAll);   // "Profile.Cheat.UnlockAll"
//   if (Loadout_IsWeaponNew(p.progress, id)) ...             // the loadout page's mark
//
// The loading-screen loadout page's selection lives in the front end
// (FrontEndService: LoadoutPage_*); these operations only read and write it.
//
// Main thread only.
#pragma once
#include <cstdint>

struct ProfileProgress;

constexpr uint32_t kLoadoutBlueprint = 0x1410F8A8;
constexpr uint32_t kWeaponBlueprint = 0x9372777F;
constexpr uint32_t kItemBlueprint = 0x2D6282F8;
constexpr uint32_t kLoadoutDefaultUnlocks = 0x6CAD882E;
constexpr uint32_t kLoadoutUnlockAll = 0xD173AA45;
constexpr uint32_t kLoadoutDefault = 0x39579734;

void Profile_UnlockWeapons(ProfileProgress& progress, uint32_t key);
void ProfileProgress_SetDefaultLoadout(ProfileProgress& progress);
void Loadout_StoreSelection(ProfileProgress& progress);
void Loadout_ApplyToSelection(ProfileProgress& progress);
bool Loadout_IsWeaponAvailable(const ProfileProgress& progress, uint32_t weaponId);
bool Loadout_IsWeaponNew(const ProfileProgress& progress, uint32_t weaponId);
