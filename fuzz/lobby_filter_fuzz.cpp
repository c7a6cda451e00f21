// Arbitrary bytes as the profile's lobby filter block, then the rest as a
// lobby search result tested against the filters read. Seeds:
// SampleServerSettings_FilterSeeds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/services/lobby_search.h"
#include "foundation/streams/memory_stream.h"
#include "frontend/multiplayer/lobby_filters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  LobbyFilterRecord record;
  LobbyFilter_SetDefaults(&record);
  MemReadStream s(data, uint32_t(size));
  LobbyFilter_Read(&record, &s);
  const uint32_t used = s.Tell();
  if (used > size) __builtin_trap();
  *LobbyFilter_Live() = record;
  LobbySearchResult r;
  const size_t left = size - used;
  uint8_t bytes[24] = {};
  std::memcpy(bytes, data + used, left < sizeof bytes ? left : sizeof bytes);
  std::memcpy(&r.currentPlayers, bytes, 4);
  std::memcpy(&r.maxPlayers, bytes + 4, 4);
  std::memcpy(&r.gameType, bytes + 8, 4);
  std::memcpy(&r.optionBits, bytes + 12, 4);
  r.hasPassword = bytes[16];
  r.windStrength = bytes[17];
  r.excluded = bytes[18];
  LobbyFilter_Matches(&r);
  return 0;
}
