/*
 * Builds the player's loadout in a local Loadout and hands it to Loadout_Copy, so the target is
 * not touched by any of the early refusals. The local's item arrays borrow the storage of two
 * vectors, which is why its pointers are cleared before it goes out of scope.
 */
#include "game/multiplayer/players/player_loadout.h"

#include <vector>

#include "foundation/streams/attrib_set.h"
#include "game/characters/character/loadout.h"
#include "game/flow/profile/loadout.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "app/console.h"
#include "resources/blueprint.h"

namespace {
// The weapon slots of a loadout entry: rifle, pistol, sub-machine gun and
// the fourth (field glasses and the like, never chosen by the player).
constexpr uint32_t kSlotKeys[4] = {0x73A104C6u, 0x163EC7F5u, 0x8C12610Eu, 0x38E1084Au};
}  // namespace

bool PlayerLoadout_Apply(Loadout* to, const LoadoutRecord& r) {
  if (!to || !r.Valid || r.Choices[0] == 0) return false;
  const AttribSet* entry = Blueprint_FindProperty(kLoadoutBlueprint, r.Choices[0]);
  if (!entry) return false;
  Loadout from;
  from.blueprintKey = r.Choices[0];
  from.explicitChoice = 1;
  for (uint32_t j = 0; j < 4; ++j) {
    // The fourth slot has no choice in the record, so it takes the entry's own weapon, as does a
    // slot whose chosen id is 0 or not in the weapon blueprint.
    const uint32_t chosen = j < 3 ? r.Choices[1 + j] : 0;
    from.weapons[j] = chosen && Blueprint_FindProperty(kWeaponBlueprint, chosen) ? chosen
                                                                                  : AttribSet_GetHash(entry, kSlotKeys[j], 0);
  }
  std::vector<int32_t> ids, counts;
  // Ids and quantities are parallel lists that may differ in length; with 5 ids and 3 quantities
  // the last 2 ids are ignored.
  const size_t n = r.ItemIds.size() < r.ItemQuantities.size() ? r.ItemIds.size() : r.ItemQuantities.size();
  for (size_t i = 0; i < n; ++i) {
    const int32_t count = int32_t(r.ItemQuantities[i]);
    if (r.ItemIds[i] == 0 || count <= 0) continue;
    ids.push_back(int32_t(r.ItemIds[i]));
    counts.push_back(count);
  }
  from.itemIds = ids.empty() ? nullptr : ids.data();
  from.itemCounts = counts.empty() ? nullptr : counts.data();
  from.itemCount = from.itemsStored = from.itemCapacity = uint32_t(ids.size());
  const bool copied = Loadout_Copy(to, from);
  if (copied && MpRules_Tracing())
    Console_PrintfNarrow("Corvane.TraceRules: loadout %08X applied: rifle %08X, pistol %08X, %u items", from.blueprintKey,
                         from.weapons[0], from.weapons[1], from.itemsStored);
  // The arrays are the vectors': not the record's to free.
  from.itemIds = from.itemCounts = nullptr;
  // Cleared together with the pointers, so the local does not claim stored items it no longer has.
  from.itemCapacity = from.itemsStored = 0;
  return copied;
}
