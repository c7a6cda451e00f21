/*
 * Builds the weapon and item lists for the current level into g_loadout and answers the page's
 * queries from them. LoadoutLists_Build picks a role, finds the lists and defaults blueprints for
 * it, lets LoadoutLists_Fill read and filter the lists, then applies the defaults and computes
 * what is left of the item budget. Selections are positions in those filtered lists, so filtering
 * has to finish before defaults are matched. In adversarial games the state also makes a round
 * trip through g_loadoutMirror, where the profile's stored loadout is applied.
 */
#include "hud/loadout/loadout_data.h"

#include "animation/services/net_service.h"
#include "foundation/containers/string.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "resources/language_companion.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

LoadoutState g_loadout;
LoadoutSelection g_loadoutMirror;

constexpr uint32_t kLanguageRussian = 5;

// Id 0 means none and is answered with nullptr without a lookup, as in WeaponSet and ItemSet.
const AttribSet* LoadoutBlueprint(uint32_t id) { return id ? Blueprint_FindProperty(kLoadoutBlueprint, id) : nullptr; }

// Appends to out without emptying it, so LoadoutLists_Fill zeroes the counts first. When the
// reserve fails, nothing is appended.
void ReadList(const AttribSet* lists, const char* base, Array<uint32_t>& out) {
  Array<int32_t> ids;
  Attrib_ReadNumberedIntList(lists, NameHash_Compute(base), 0, &ids);
  if (ids.count == 0 || !Array_Reserve(out, ids.count)) return;
  // The stored ints are hashes, and the cast keeps their bits, so ids above 0x7FFFFFFF survive.
  for (uint32_t i = 0; i < ids.count; ++i) Array_Append(out, uint32_t(ids[i]));
}

// A hash value stored as a hash; 0 when absent or of another type.
uint32_t HashOnly(const AttribSet* set, uint32_t key) {
  const AttribEntry* e = AttribSet_FindEntry(set, key, true);
  return e && e->value.type == kAttribType_Hash ? e->value.hash : 0;
}

// Gives the first match, or list.count when absent. An empty list gives 0, so callers compare the
// result with the count before using it.
uint32_t PositionIn(const Array<uint32_t>& list, uint32_t id) {
  for (uint32_t i = 0; i < list.count; ++i)
    if (list[i] == id) return i;
  return list.count;
}

// The id or its parent chain names the kind; sets without an id or a
// parent never match.
bool DerivesFrom(const AttribSet* set, uint32_t kind) {
  if (!set || set->key == 0 || !set->parent) return false;
  return set->key == kind || AttribSet_HasId(set, kind, false);
}

const AttribSet* WeaponSet(uint32_t id) { return id ? Blueprint_FindProperty(kWeaponBlueprint, id) : nullptr; }
const AttribSet* ItemSet(uint32_t id) { return id ? Blueprint_FindProperty(kItemBlueprint, id) : nullptr; }

// The name text of a weapon or item blueprint, with the rifle's short form.
bool NameText(const AttribSet* set, uint32_t id, bool rifle, char16_t* out, uint32_t capacity) {
  if (capacity) out[0] = 0;
  if (!set || capacity == 0) return false;
  String table;
  AttribSet_GetString(set, &table, kLoadoutNameTableKey, "");
  const uint32_t tableId = String_IsEmpty(&table) ? 0 : NameHash_Compute(String_Text(&table));
  uint32_t key = AttribSet_GetHash(set, kLoadoutNameKey, 0);
  // The short form lives under the hash of the name continued with the suffix. That key replaces
  // the plain one, so a missing short entry makes the call fail.
  if (rifle && Resource_Language() == kLanguageRussian &&
      (id == kLoadoutShortNameKind || AttribSet_HasId(set, kLoadoutShortNameKind, false)))
    key = NameHash_Continue(key, "_SHORTEN");
  const char16_t* text = TextTable_Find(tableId, key);
  if (!text) return false;
  uint32_t n = 0;
  for (; text[n] && n + 1 < capacity; ++n) out[n] = text[n];
  out[n] = 0;
  return true;
}

}  // namespace

LoadoutState& Loadout_State() { return g_loadout; }

// The wide signed index takes both int32_t selections and uint32_t rows without wrapping, so -1 is
// rejected instead of becoming a huge position.
uint32_t LoadoutList_At(const Array<uint32_t>& list, int64_t index) {
  return index >= 0 && index < int64_t(list.count) ? list[uint32_t(index)] : 0;
}

bool Loadout_UsesCoopRoles() {
  if (GameType_IsSinglePlayer() || GameType_IsAdversarial()) return false;
  const uint32_t type = GameType_Current();
  return type >= 3 && type <= 13;
}

// Compacts in place: kept never passes i, so no unread entry is overwritten and the order
// survives. Item counts are tied to positions, which makes that order matter.
void LoadoutList_RemoveUnavailable(Array<uint32_t>& list) {
  const ProfileProgress& progress = Profile_Get().progress;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list.count; ++i)
    if (Loadout_IsWeaponAvailable(progress, list[i])) list[kept++] = list[i];
  list.count = kept;
}

// Drops an item when a kind it derives from is switched off. An id whose blueprint is missing
// matches no rule and stays.
void LoadoutLists_RemoveDisallowedItems() {
  struct Rule {
    uint32_t kind, setting;
  };
  static const Rule kRules[] = {{kLoadoutGrenadeKind, kLoadoutSwitchGrenades},
                                {kLoadoutLandMineKind, kLoadoutSwitchLandMines},
                                {kLoadoutTripMineKind, kLoadoutSwitchTripMines},
                                {kLoadoutTntKind, kLoadoutSwitchTNT}};
  GameMultiplayerGameSettings* mp = GameMultiplayerGameSettings_Get();
  Array<uint32_t>& items = g_loadout.items;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < items.count; ++i) {
    const AttribSet* set = ItemSet(items[i]);
    bool drop = false;
    for (const Rule& r : kRules)
      if (!mp->GameSettings_LoadoutSwitch(r.setting) && DerivesFrom(set, r.kind)) drop = true;
    if (!drop) items[kept++] = items[i];
  }
  items.count = kept;
}

float Loadout_ItemMaximum(uint32_t itemId) {
  const AttribSet* set = ItemSet(itemId);
  return set ? AttribSet_GetFloat(set, kLoadoutItemMaximumKey, 1.0f) : 0.0f;
}

// Overwrites the four lists, the item budget and both extras from one lists blueprint; indices and
// counts are left to Loadout_ApplyDefaults. A switched-off weapon class is not read at all, so its
// list stays empty.
void LoadoutLists_Fill(uint32_t listsId) {
  LoadoutState& s = g_loadout;
  s.rifles.count = s.pistols.count = s.secondaries.count = s.items.count = 0;
  const AttribSet* lists = LoadoutBlueprint(listsId);
  GameMultiplayerGameSettings* mp = GameMultiplayerGameSettings_Get();
  if (mp->GameSettings_LoadoutSwitch(kLoadoutSwitchSniperRifles)) ReadList(lists, "Rifle", s.rifles);
  LoadoutList_RemoveUnavailable(s.rifles);
  if (mp->GameSettings_LoadoutSwitch(kLoadoutSwitchPistols)) ReadList(lists, "Pistol", s.pistols);
  LoadoutList_RemoveUnavailable(s.pistols);
  if (mp->GameSettings_LoadoutSwitch(kLoadoutSwitchSMGs)) ReadList(lists, "SMG", s.secondaries);
  LoadoutList_RemoveUnavailable(s.secondaries);
  ReadList(lists, "Item", s.items);
  LoadoutList_RemoveUnavailable(s.items);
  LoadoutLists_RemoveDisallowedItems();
  // The budget is worked out after the item filters, because it may not exceed what the remaining
  // items can use.
  const int32_t capacity = AttribSet_GetInt(lists, kLoadoutCapacityKey, 10);
  s.itemCapacity = capacity < 0 ? 0 : uint32_t(capacity);
  double sum = 0.0;
  for (uint32_t i = 0; i < s.items.count; ++i)
    if (const AttribSet* item = ItemSet(s.items[i])) sum += AttribSet_GetFloat(item, kLoadoutItemMaximumKey, 1.0f);
  // Maxima of 2, 1.5 and 1 sum to 4.5; against a capacity of 10 the budget becomes 4, the fraction
  // dropped. With no items it becomes 0.
  if (sum < double(s.itemCapacity)) s.itemCapacity = sum > 0.0 ? uint32_t(sum) : 0;
  s.extraA = HashOnly(lists, kLoadoutExtraAKey);
  s.extraB = HashOnly(lists, kLoadoutExtraBKey);
}

void Loadout_ApplyDefaults(uint32_t defaultsId) {
  LoadoutState& s = g_loadout;
  const AttribSet* d = LoadoutBlueprint(defaultsId);
  s.appliedDefaultsId = defaultsId;
  struct Pick {
    Array<uint32_t>* list;
    int32_t* index;
    uint32_t id;
  };
  // The secondary goes through HashOnly, so a value stored as another type reads as 0 and ends up
  // selecting entry 0.
  const Pick picks[3] = {{&s.rifles, &s.rifleIndex, AttribSet_GetHash(d, kLoadoutDefaultRifleKey, 0)},
                         {&s.pistols, &s.pistolIndex, AttribSet_GetHash(d, kLoadoutDefaultPistolKey, 0)},
                         {&s.secondaries, &s.secondaryIndex, HashOnly(d, kLoadoutDefaultSecondaryKey)}};
  for (const Pick& p : picks) {
    // An empty list has no valid position, so its index is left alone.
    if (p.list->count == 0) continue;
    const uint32_t at = PositionIn(*p.list, p.id);
    *p.index = at < p.list->count ? int32_t(at) : 0;
  }
  Array<int32_t> ids, counts;
  Attrib_ReadNumberedIntList(d, NameHash_Compute("Item"), 0, &ids);
  Attrib_ReadNumberedIntList(d, NameHash_Compute("ItemCount"), 0, &counts);
  // Ids and counts pair up by their place in the defaults, then land at the item's place in the
  // list. Defaults of flare 1, medkit 1, frag 3 against the list frag, medkit, flare store 3, 1,
  // 1. A listed item the defaults don't name gets 0.
  for (uint32_t k = 0; k < kLoadoutItemKinds && k < s.items.count; ++k) {
    int32_t count = 0;
    for (uint32_t j = 0; j < ids.count; ++j) {
      if (uint32_t(ids[j]) != s.items[k]) continue;
      if (j < counts.count) count = counts[j];
      break;
    }
    s.itemCounts[k] = count;
  }
}

// Sums in 64 bits and clamps at both ends: 5 chosen from a budget of 4 gives 0, and negative
// counts can't raise the result above the budget.
int32_t Loadout_ComputeRemaining() {
  int64_t sum = 0;
  for (int32_t c : g_loadout.itemCounts) sum += c;
  int64_t left = int64_t(g_loadout.itemCapacity) - sum;
  if (left < 0) left = 0;
  if (left > int64_t(g_loadout.itemCapacity)) left = g_loadout.itemCapacity;
  return int32_t(left);
}

uint32_t LoadoutLists_Build() {
  LoadoutState& s = g_loadout;
  s.confirmed = 0;
  const ProfileProgress& progress = Profile_Get().progress;
  if (GameType_IsSinglePlayer()) s.character = int32_t(progress.loadoutWordA);
  else if (GameType_IsAdversarial()) s.character = int32_t(progress.loadoutWordB);
  else s.character = 0;
  if (s.character < 0 || s.character > 16) s.character = 0;
  const AttribSet* settings = Blueprint_FindProperty(kLoadoutLevelSettings, Level_CurrentId());
  uint32_t role = 0;
  if (Loadout_UsesCoopRoles()) {
    // Without a lobby answer the server takes role 0 and a client role 1; the lobby's role byte
    // overrides both.
    role = GameType_IsServer() ? 0 : 1;
    uint8_t memberRole = 0, team = 0;
    if (NetService_Get()->Lobby_LocalMemberRoleTeam(&memberRole, &team)) role = memberRole;
  }
  s.role = role;
  uint32_t defaultsId = 0, listsId = 0;
  if (settings) {
    // The defaults base is odd, so the role is added: role 1 reads 0x0BA638DA. The lists base is
    // even and takes bit 0 alone, so roles 0 and 2 would share lists.
    defaultsId = AttribSet_GetHash(settings, kLoadoutDefaultsByRole + role, 0);
    listsId = AttribSet_GetHash(settings, kLoadoutListsByRole | (role & 1), 0);
  }
  // Both blueprints must exist, or both ids are replaced by the built-in pair, which keeps
  // defaults and lists matched.
  if (settings && LoadoutBlueprint(defaultsId) && LoadoutBlueprint(listsId)) {
    LoadoutLists_Fill(listsId);
  } else {
    const uint32_t* pair = role == 1 ? kLoadoutFallbackSpotter : kLoadoutFallbackSniper;
    defaultsId = pair[0];
    LoadoutLists_Fill(pair[1]);
  }
  if (LoadoutBlueprint(defaultsId)) Loadout_ApplyDefaults(defaultsId);
  if (!GameType_IsSinglePlayer() && GameType_IsAdversarial()) {
    // The mirror must be filled after the defaults and before the profile is applied, since
    // filling resets it. Adopting then copies the result back, ahead of the remaining count that
    // depends on it.
    Loadout_FillSelectionMirror();
    Loadout_ApplyToSelection(Profile_Get().progress);
    Loadout_AdoptSelectionMirror();
  }
  s.previousRemaining = s.remaining;
  s.remaining = Loadout_ComputeRemaining();
  return uint32_t(s.remaining);
}

// Indices, the budget and the remainders keep their values; with the lists empty, LoadoutList_At
// answers 0 for any index.
void LoadoutLists_Clear() {
  LoadoutState& s = g_loadout;
  Array_Free(s.rifles);
  Array_Free(s.pistols);
  Array_Free(s.secondaries);
  Array_Free(s.items);
  s.confirmed = 0;
  s.appliedDefaultsId = 0;
  for (int32_t& c : s.itemCounts) c = 0;
}

uint32_t Loadout_SetItemCount(uint32_t itemId, uint32_t count) {
  const Array<uint32_t>& items = g_loadout.items;
  const uint32_t at = PositionIn(items, itemId);
  if (at < kLoadoutItemKinds && at < items.count) {
    // Capping at 20 comes before the narrowing, so the value fits the mirror's byte. The remaining
    // count isn't updated here.
    g_loadout.itemCounts[at] = int32_t(count > 20 ? 20 : count);
    g_loadoutMirror.itemSelectedCounts[at] = uint8_t(g_loadout.itemCounts[at]);
  }
  return at;
}

uint32_t Loadout_GetItemCount(uint32_t kind) {
  if (kind < 1 || kind > kLoadoutItemKinds) return 0;
  const int32_t c = g_loadout.itemCounts[kind - 1];
  return c < 0 ? 0 : uint32_t(c);
}

bool Loadout_GetRifleName(char16_t* out, uint32_t capacity) {
  const uint32_t id = LoadoutList_At(g_loadout.rifles, g_loadout.rifleIndex);
  return NameText(WeaponSet(id), id, true, out, capacity);
}
bool Loadout_GetPistolName(char16_t* out, uint32_t capacity) {
  const uint32_t id = LoadoutList_At(g_loadout.pistols, g_loadout.pistolIndex);
  return NameText(WeaponSet(id), id, false, out, capacity);
}
bool Loadout_GetSecondaryName(char16_t* out, uint32_t capacity) {
  const uint32_t id = LoadoutList_At(g_loadout.secondaries, g_loadout.secondaryIndex);
  return NameText(WeaponSet(id), id, false, out, capacity);
}
bool Loadout_GetItemName(uint32_t row, char16_t* out, uint32_t capacity) {
  const uint32_t id = LoadoutList_At(g_loadout.items, row);
  return NameText(ItemSet(id), id, false, out, capacity);
}

namespace {
// A bad index yields id 0, which yields no blueprint, which yields the default 0.
uint32_t WeaponHash(const Array<uint32_t>& list, int32_t index, uint32_t key) {
  return AttribSet_GetHash(WeaponSet(LoadoutList_At(list, index)), key, 0);
}
uint32_t ItemHash(uint32_t row, uint32_t key) { return AttribSet_GetHash(ItemSet(LoadoutList_At(g_loadout.items, row)), key, 0); }
}  // namespace

uint32_t Loadout_GetRifleImage() { return WeaponHash(g_loadout.rifles, g_loadout.rifleIndex, kLoadoutWeaponImageKey); }
uint32_t Loadout_GetPistolImage() { return WeaponHash(g_loadout.pistols, g_loadout.pistolIndex, kLoadoutWeaponImageKey); }
uint32_t Loadout_GetSecondaryImage() {
  return WeaponHash(g_loadout.secondaries, g_loadout.secondaryIndex, kLoadoutWeaponImageKey);
}
uint32_t Loadout_GetItemImage(uint32_t row) { return ItemHash(row, kLoadoutItemImageKey); }
uint32_t Loadout_GetRifleDescKey() { return WeaponHash(g_loadout.rifles, g_loadout.rifleIndex, kLoadoutWeaponDescKey); }
uint32_t Loadout_GetPistolDescKey() { return WeaponHash(g_loadout.pistols, g_loadout.pistolIndex, kLoadoutWeaponDescKey); }
uint32_t Loadout_GetSecondaryDescKey() {
  return WeaponHash(g_loadout.secondaries, g_loadout.secondaryIndex, kLoadoutWeaponDescKey);
}
uint32_t Loadout_GetItemDescKey(uint32_t row) { return ItemHash(row, kLoadoutItemDescKey); }

LoadoutSelection* Loadout_SelectionMirror() { return &g_loadoutMirror; }

void Loadout_FillSelectionMirror() {
  LoadoutSelection& m = g_loadoutMirror;
  m = LoadoutSelection();
  // Mirror order is rifle, secondary, pistol; Loadout_AdoptSelectionMirror must use the same order
  // or the selections swap.
  const Array<uint32_t>* lists[3] = {&g_loadout.rifles, &g_loadout.secondaries, &g_loadout.pistols};
  const int32_t indices[3] = {g_loadout.rifleIndex, g_loadout.secondaryIndex, g_loadout.pistolIndex};
  for (uint32_t w = 0; w < 3; ++w) {
    const uint32_t n = lists[w]->count < kLoadoutListCapacity ? lists[w]->count : kLoadoutListCapacity;
    for (uint32_t i = 0; i < n; ++i) m.weaponIds[w][i] = (*lists[w])[i];
    m.weaponCount[w] = n;
    m.weaponSelected[w] = indices[w];
    m.weaponOffered[w] = n != 0;
  }
  const uint32_t n = g_loadout.items.count < kLoadoutListCapacity ? g_loadout.items.count : kLoadoutListCapacity;
  for (uint32_t i = 0; i < n; ++i) m.itemIds[i] = g_loadout.items[i];
  m.itemCount = n;
  for (uint32_t k = 0; k < kLoadoutItemKinds; ++k) m.itemSelectedCounts[k] = uint8_t(g_loadout.itemCounts[k]);
  for (uint8_t& offered : m.itemOffered) offered = 1;
  m.maxItems = g_loadout.itemCapacity;
  m.loadoutId = g_loadout.appliedDefaultsId;
  m.names[0] = g_loadout.extraA;
  m.names[1] = g_loadout.extraB;
}

void Loadout_AdoptSelectionMirror() {
  const LoadoutSelection& m = g_loadoutMirror;
  int32_t* indices[3] = {&g_loadout.rifleIndex, &g_loadout.secondaryIndex, &g_loadout.pistolIndex};
  // A selection outside the copied list is ignored, so the state keeps its own index.
  for (uint32_t w = 0; w < 3; ++w)
    if (m.weaponSelected[w] >= 0 && uint32_t(m.weaponSelected[w]) < m.weaponCount[w]) *indices[w] = m.weaponSelected[w];
  for (uint32_t k = 0; k < kLoadoutItemKinds; ++k) g_loadout.itemCounts[k] = m.itemSelectedCounts[k];
}
