// The loadout a player confirmed, applied to its new character on the host:
// the loadout id (an entry of the "Loadout" blueprint) becomes the
// character's loadout, with the player's rifle, pistol and sub-machine gun
// and its items in place of the entry's own.
//
//   if (PlayerLoadout_Apply(&character->loadout, host->Loadout)) Character_EquipLoadout(character);
#pragma once

struct Loadout;
struct LoadoutRecord;

// False (the loadout left as it was) for a record that is not
// valid or names no loadout id. What another machine sent is checked: a
// loadout id the blueprint does not hold is not taken, a weapon that is no
// weapon keeps the entry's weapon of that slot, and items need a count
// above 0 (a count of -1 would be an endless supply).
bool PlayerLoadout_Apply(Loadout* loadout, const LoadoutRecord& record);
