// The weapon holders' checkpoint block without the weapons: the empty
// holder's version word, which the characters' records hold.
#include "animation/services/game_weapons_holders.h"
#include "foundation/streams/chunk_stream.h"

bool GameWeaponsHolders::WeaponHolder_Load(WeaponHolder* /*holder*/, ChunkReader* reader) {
  if (ChunkReader_BytesAvailable(reader) < 4) return false;
  uint32_t version = 0;
  ChunkReader_ReadU32(reader, &version);
  return version == 0;
}

void GameWeaponsHolders::WeaponHolder_Save(WeaponHolder* /*holder*/, ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, 0);
}
