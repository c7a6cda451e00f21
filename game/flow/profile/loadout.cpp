/*
 * Keeps the weapon and item choice in the profile's progress and moves it to and from the front
 * end's loadout page. Blueprint entries supply the default loadout and the weapons an unlock key
 * grants. Storing a selection also compares it with the default and sets hasCustomLoadout, and
 * applying acts only when that flag is set. Throughout, weapons are indexed as rifle, secondary,
 * pistol, and id 0 means an empty slot.
 */
#include "game/flow/profile/loadout.h"

#include <cstring>

#include "foundation/containers/array.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "resources/blueprint.h"

namespace {

constexpr uint32_t kLoadoutRifleSlot = 0x73A104C6;
constexpr uint32_t kLoadoutSecondarySlot = 0x8C12610E;
constexpr uint32_t kLoadoutPistolSlot = 0x163EC7F5;
constexpr uint32_t kLoadoutItemList = 0x00317B13;
constexpr uint32_t kLoadoutItemCountList = 0x8096C9DC;

bool LoadoutSlotsHold(const uint32_t* slots, uint32_t count, uint32_t id) {
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] == id) return true;
  }
  return false;
}

// The first empty slot, or count when all are used.
uint32_t LoadoutFirstEmpty(const uint32_t* slots, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (slots[i] == 0) return i;
  }
  return count;
}

// The default loadout as the entry gives it: three weapons and the paired
// items (zero ids, zero counts and positions past the count list skipped).
struct LoadoutDefault {
  uint32_t weapons[3] = {};
  uint32_t items[kProfileLoadoutItems] = {};
  uint8_t counts[kProfileLoadoutItems] = {};
  uint32_t itemCount = 0;
};

// False only when the default entry is missing, and then *out is untouched. Callers pass a fresh
// LoadoutDefault, whose zeros are the empty loadout.
bool LoadoutReadDefault(LoadoutDefault* out) {
  const AttribSet* set = Blueprint_FindProperty(kLoadoutBlueprint, kLoadoutDefault);
  if (!set) return false;
  out->weapons[0] = AttribSet_GetHash(set, kLoadoutRifleSlot, 0);
  out->weapons[1] = AttribSet_GetHash(set, kLoadoutSecondarySlot, 0);
  out->weapons[2] = AttribSet_GetHash(set, kLoadoutPistolSlot, 0);
  Array<int32_t> items;
  Array<int32_t> counts;
  Attrib_ReadNumberedIntList(set, kLoadoutItemList, 0, &items);
  Attrib_ReadNumberedIntList(set, kLoadoutItemCountList, 0, &counts);
  // j walks both lists together while itemCount moves only for kept pairs. Ids {A, 0, B} with
  // counts {2, 5, 1} give A twice and B once, in slots 0 and 1.
  for (uint32_t j = 0; j < items.count && out->itemCount < kProfileLoadoutItems; ++j) {
    const uint32_t id = uint32_t(items[j]);
    if (id == 0) continue;
    // Once the count list has ended no later item can have a count, so the loop stops.
    if (j >= counts.count) break;
    const uint32_t n = uint32_t(counts[j]);
    if (n == 0) continue;
    out->items[out->itemCount] = id;
    out->counts[out->itemCount] = uint8_t(n);
    ++out->itemCount;
  }
  return true;
}

const AttribSet* LoadoutFindWeapon(uint32_t id) { return Blueprint_FindProperty(kWeaponBlueprint, id); }

}  // namespace

void Profile_UnlockWeapons(ProfileProgress& g, uint32_t key) {
  // Cleared before the key is checked, so the list holds only what this call unlocks, and key 0
  // leaves it empty.
  std::memset(g.newWeapons, 0, sizeof(g.newWeapons));
  if (key == 0) return;
  const AttribSet* set = Blueprint_FindProperty(kLoadoutBlueprint, key);
  if (!set) return;
  // The hashes of these names are the attributes that hold the entry's numbered id lists.
  static const char* const kBaseNames[4] = {"Rifle", "Pistol", "SMG", "Item"};
  for (const char* base : kBaseNames) {
    Array<int32_t> ids;
    Attrib_ReadNumberedIntList(set, NameHash_Compute(base), 0, &ids);
    for (uint32_t i = 0; i < ids.count; ++i) {
      const uint32_t id = uint32_t(ids[i]);
      // A weapon already unlocked is skipped entirely and so is not shown as new again.
      if (id == 0 || LoadoutSlotsHold(g.unlockedWeapons, kProfileWeaponSlots, id)) continue;
      const uint32_t slot = LoadoutFirstEmpty(g.unlockedWeapons, kProfileWeaponSlots);
      if (slot < kProfileWeaponSlots) g.unlockedWeapons[slot] = id;
      if (!LoadoutSlotsHold(g.newWeapons, kProfileWeaponSlots, id)) {
        const uint32_t fresh = LoadoutFirstEmpty(g.newWeapons, kProfileWeaponSlots);
        if (fresh < kProfileWeaponSlots) g.newWeapons[fresh] = id;
      }
    }
  }
}

void ProfileProgress_SetDefaultLoadout(ProfileProgress& g) {
  // Everything is emptied first, so a missing default entry leaves an empty loadout and not the
  // previous one.
  g.loadoutRifle = g.loadoutSecondary = g.loadoutPistol = 0;
  std::memset(g.loadoutItems, 0, sizeof(g.loadoutItems));
  std::memset(g.loadoutItemCounts, 0, sizeof(g.loadoutItemCounts));
  g.hasCustomLoadout = 0;
  LoadoutDefault d;
  if (!LoadoutReadDefault(&d)) return;
  g.loadoutRifle = d.weapons[0];
  g.loadoutSecondary = d.weapons[1];
  g.loadoutPistol = d.weapons[2];
  for (uint32_t i = 0; i < d.itemCount; ++i) {
    g.loadoutItems[i] = d.items[i];
    g.loadoutItemCounts[i] = d.counts[i];
  }
}

void Loadout_StoreSelection(ProfileProgress& g) {
  LoadoutSelection* sel = FrontEndService_Get()->LoadoutPage_Selection();
  // Without a selection the stored loadout stays, but the custom flag is still worked out again
  // below.
  if (sel) {
    uint32_t* weapons[3] = {&g.loadoutRifle, &g.loadoutSecondary, &g.loadoutPistol};
    for (uint32_t w = 0; w < 3; ++w) {
      // A weapon kind that is not offered keeps its stored choice.
      if (!sel->weaponOffered[w]) continue;
      // Limited to the list's capacity, so the index test below also keeps the read inside
      // weaponIds. An index outside the list stores 0.
      const uint32_t count = sel->weaponCount[w] < kLoadoutListCapacity ? sel->weaponCount[w] : kLoadoutListCapacity;
      const int32_t index = sel->weaponSelected[w];
      *weapons[w] = (count > 0 && index >= 0 && uint32_t(index) < count) ? sel->weaponIds[w][index] : 0;
    }
    // The items are replaced only when all four are offered; otherwise the stored ones stay.
    if (sel->itemOffered[0] && sel->itemOffered[1] && sel->itemOffered[2] && sel->itemOffered[3]) {
      uint32_t filled = 0;
      const uint32_t listed = sel->itemCount < kLoadoutListCapacity ? sel->itemCount : kLoadoutListCapacity;
      for (uint32_t j = 0; j < listed && j < kProfileLoadoutItems && filled < kProfileLoadoutItems; ++j) {
        // Unselected items are skipped and the rest moved to the front: selected counts {0, 2, 1}
        // put items 1 and 2 in slots 0 and 1, and later slots are cleared.
        if (sel->itemSelectedCounts[j] == 0) continue;
        g.loadoutItems[filled] = sel->itemIds[j];
        g.loadoutItemCounts[filled] = sel->itemSelectedCounts[j];
        ++filled;
      }
      for (uint32_t i = filled; i < kProfileLoadoutItems; ++i) {
        g.loadoutItems[i] = 0;
        g.loadoutItemCounts[i] = 0;
      }
    }
  }
  g.hasCustomLoadout = 0;
  LoadoutDefault d;
  if (!LoadoutReadDefault(&d)) {
    // With no default to compare with, any loadout counts as custom.
    g.hasCustomLoadout = 1;
    return;
  }
  if (g.loadoutRifle != d.weapons[0] || g.loadoutSecondary != d.weapons[1] || g.loadoutPistol != d.weapons[2]) {
    g.hasCustomLoadout = 1;
    return;
  }
  uint32_t customCount = 0;
  for (uint32_t i = 0; i < kProfileLoadoutItems; ++i) customCount += g.loadoutItems[i] != 0 ? 1 : 0;
  if (customCount == 0 && d.itemCount > 0) {
    g.hasCustomLoadout = 1;
    return;
  }
  // Looks each default item up by id, so the order of the items does not matter; the count must
  // match too.
  for (uint32_t k = 0; k < d.itemCount; ++k) {
    bool same = false;
    for (uint32_t i = 0; i < kProfileLoadoutItems; ++i) {
      if (g.loadoutItems[i] == d.items[k]) {
        same = g.loadoutItemCounts[i] == d.counts[k];
        break;
      }
    }
    if (!same) {
      g.hasCustomLoadout = 1;
      return;
    }
  }
  // Finds items beyond the default, which the loop above cannot see. Default {A} against stored
  // {A, B} passes the loop, but 2 differs from 1.
  if (customCount != d.itemCount) g.hasCustomLoadout = 1;
}

void Loadout_ApplyToSelection(ProfileProgress& g) {
  if (!g.hasCustomLoadout) return;
  LoadoutSelection* sel = FrontEndService_Get()->LoadoutPage_Selection();
  uint32_t total = 0;
  for (uint32_t i = 0; i < kProfileLoadoutItems; ++i) total += g.loadoutItemCounts[i];
  // A loadout over the page's limit is not applied and loses its custom flag, though its ids and
  // counts stay. Counts 3 and 2 make 5, too many for a limit of 4.
  if (sel && total > sel->maxItems) {
    g.hasCustomLoadout = 0;
    return;
  }
  if (!sel) return;
  const uint32_t weapons[3] = {g.loadoutRifle, g.loadoutSecondary, g.loadoutPistol};
  for (uint32_t w = 0; w < 3; ++w) {
    const uint32_t count = sel->weaponCount[w] < kLoadoutListCapacity ? sel->weaponCount[w] : kLoadoutListCapacity;
    for (uint32_t i = 0; i < count; ++i) {
      // A stored weapon that the page does not list leaves the page's current selection as it is.
      if (sel->weaponIds[w][i] == weapons[w]) {
        sel->weaponSelected[w] = int32_t(i);
        break;
      }
    }
  }
  // The page's old counts are cleared before the stored items are added through the HUD's
  // inventory.
  std::memset(sel->itemSelectedCounts, 0, sizeof(sel->itemSelectedCounts));
  HudLevelState* hud = HudLevelState_Get();
  for (uint32_t i = 0; i < kProfileLoadoutItems; ++i) {
    if (g.loadoutItems[i] != 0) hud->Inventory_AddItem(g.loadoutItems[i], g.loadoutItemCounts[i]);
  }
}

bool Loadout_IsWeaponAvailable(const ProfileProgress&, uint32_t weaponId) {
  // Comes first, so with all weapons unlocked even id 0 is available. Otherwise an id needs a
  // weapon or item blueprint entry.
  if (FrontEndService_Get()->AllWeaponsUnlocked()) return true;
  if (weaponId == 0) return false;
  return LoadoutFindWeapon(weaponId) || Blueprint_FindProperty(kItemBlueprint, weaponId);
}

bool Loadout_IsWeaponNew(const ProfileProgress& g, uint32_t weaponId) {
  if (weaponId == 0) return false;
  const AttribSet* set = LoadoutFindWeapon(weaponId);
  if (!set) return false;
  for (uint32_t i = 0; i < kProfileWeaponSlots; ++i) {
    const uint32_t v = g.newWeapons[i];
    if (v == 0) continue;
    if (v == weaponId) return true;
    // A new id may also name the weapon through its entry's key or an id the entry holds. Entries
    // with key 0 match only by weaponId.
    if (set->key != 0 && (v == set->key || AttribSet_HasId(set, v, false))) return true;
  }
  return false;
}
