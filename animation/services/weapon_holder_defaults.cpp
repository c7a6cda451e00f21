// The weapon service's default answers that read or write bytes.
#include <cstring>

#include "animation/services/game_weapons_damage_records.h"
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

bool GameWeaponsDamageRecords::DamageRecord_Attacker(const void* payload, uint32_t size, bool packed, uint32_t* guid) {
  // The raw record names the attacker in header word 1; the packed form is
  // the weapons' to read.
  if (packed || !payload || size < kDamageRecordWireSize) return false;
  std::memcpy(guid, static_cast<const uint8_t*>(payload) + 4, 4);
  return true;
}
