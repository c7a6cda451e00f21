// A leaderboard reader over store replies made of any bytes: the entry
// count, ranks, scores and detail sizes come from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "network/store/galaxy_platform.h"
#include "network/store/galaxy_stats.h"
#include "platform/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlatStore_ResetAll();
  Galaxy_State() = GalaxyState();
  PlatStore_SetWorld("12345678901234567", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                     "Wren", 4242);
  Galaxy_Startup();
  PlatStore_ProcessData();
  const uint32_t board = size > 0 ? data[0] % 13 : 8;
  const bool friends = size > 1 && (data[1] & 1);
  const uint32_t claimed = size > 2 ? uint32_t(data[2]) * 4 : 0;
  size_t at = 3;
  const char* name = Leaderboard_ApiName(board < 12 ? board : 8);
  // Entries: user byte, score byte, detail byte count, the details.
  while (at + 3 <= size) {
    const uint64_t user = data[at] == 0 ? 4242 : 9000 + data[at];
    const int32_t score = int8_t(data[at + 1]);
    uint32_t n = data[at + 2];
    at += 3;
    if (n > size - at) n = uint32_t(size - at);
    PlatStore_AddBoardEntryWithDetails(name, user, score, data + at, n, nullptr);
    at += n;
  }
  LeaderboardReader* reader = LeaderboardReader_Create(board, friends);
  LeaderboardReader_RequestRange(reader, 0);
  for (int i = 0; i < 6; ++i) PlatStore_ProcessData();
  LeaderboardReader_FreeEntries(reader);
  LeaderboardReader_RequestOwn(reader);
  for (int i = 0; i < 6; ++i) PlatStore_ProcessData();
  // A count the store never gave.
  LeaderboardReader_FreeEntries(reader);
  LeaderboardReader_RequestRange(reader, 0);
  PlatStore_ProcessData();
  LeaderboardReader_OnEntries(reader, name, claimed);
  for (uint32_t i = 0; i < reader->entryCount; ++i)
    if (reader->entries[i].detailSize > reader->detailWords * 4) __builtin_trap();
  LeaderboardReader_Destroy(reader);
  Galaxy_Shutdown();
  PlatStore_ResetAll();
  return 0;
}
