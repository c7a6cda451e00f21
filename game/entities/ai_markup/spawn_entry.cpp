/*
 * Holds the data that the game adds to the engine's spawn entries and requests, a spawn tag and a
 * know-players flag, and moves it through saved blocks and network messages. The version reader
 * here is shared by the loaders of the entry, the spawn point and the controller.
 */
#include <cstring>
#include <new>

#include "foundation/streams/chunk_stream.h"
#include "game/entities/ai_markup/spawn_spawners.h"
#include "network/base/net_message.h"

// The tag has the enum type from the start, even with value 0; Reset returns it to the same state.
CorvaneSpawnEntry::CorvaneSpawnEntry() { VariantPtr_SetTaggedInt(&spawnTag, 0, kSpawnTagEnumType); }
CorvaneSpawnEntry::~CorvaneSpawnEntry() { VariantPtr_Release(&spawnTag); }

CorvaneSpawnRequest::~CorvaneSpawnRequest() { VariantPtr_Release(&spawnTag); }

void CorvaneSpawnEntry::Save(ChunkWriter* w) { CorvaneSpawnEntry_Save(this, w); }
void CorvaneSpawnEntry::Load(ChunkReader* r) { CorvaneSpawnEntry_Load(this, r); }

void CorvaneSpawnEntry::Reset() {
  SpawnEntry::Reset();
  VariantPtr_SetTaggedInt(&spawnTag, 0, kSpawnTagEnumType);
  knowPlayers = 1;
}

void CorvaneSpawnEntry::CopyFrom(const SpawnEntry& other) {
  SpawnEntry::CopyFrom(other);
  // Every entry of the game's spawners is a CorvaneSpawnEntry (CreateEntry).
  const auto& o = static_cast<const CorvaneSpawnEntry&>(other);
  Variant_Assign(&spawnTag, &o.spawnTag);
  knowPlayers = o.knowPlayers;
}

void CorvaneSpawnEntry_Save(CorvaneSpawnEntry* e, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kCorvaneSpawnEntryVersion);
  e->SpawnEntry::Save(w);
  Variant_Write(&e->spawnTag, w);
  ChunkWriter_WriteU8(w, e->knowPlayers);
}

void CorvaneSpawnEntry_Load(CorvaneSpawnEntry* e, ChunkReader* r) {
  uint32_t version = 0;
  if (!CorvaneSpawner_ReadVersion(r, &version)) {
    e->SpawnEntry::Load(r);
    return;
  }
  // A version this reader does not know: nothing after the word is its.
  if (version != 1000 && version != 1001) return;
  e->SpawnEntry::Load(r);
  Variant_Read(&e->spawnTag, r);
  // Version 1000 ends with the tag, so knowPlayers keeps its value.
  if (version == 1001) ChunkReader_ReadU8(r, &e->knowPlayers);
}

bool CorvaneSpawner_ReadVersion(ChunkReader* r, uint32_t* version) {
  // Only peeks, because a word below the marker belongs to the engine's block and its loader must
  // still find it. A first word of 999 stays unread, while 1001 is consumed as the version.
  if (r->PeekU32() < kCorvaneSpawnerMarker) return false;
  ChunkReader_ReadU32(r, version);
  return true;
}

void CorvaneSpawnOrder_ReadExtras(const NetMessage* m, int32_t* tag, uint8_t* knowPlayers) {
  *tag = 0;
  *knowPlayers = 1;
  if (!m || !m->payload) return;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  // Each field is tested against the length on its own: a 24-byte payload yields the tag and
  // leaves the flag at 1. The copy by memcpy needs no alignment of the payload.
  if (m->payloadLength >= 24) std::memcpy(tag, p + 20, 4);
  if (m->payloadLength >= 25) *knowPlayers = p[24];
}
