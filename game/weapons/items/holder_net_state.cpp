// The holder's part of a body's replicated state goes through the holder's
// own state stream.
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_holder.h"

void GameWeaponService::WeaponHolder_WriteNetState(WeaponHolder* holder, ChunkWriter* writer) {
  if (holder) ::WeaponHolder_WriteState(holder, writer);
}

bool GameWeaponService::WeaponHolder_ReadNetState(WeaponHolder* holder, ChunkReader* reader) {
  return holder ? ::WeaponHolder_ReadState(holder, reader) : true;
}
