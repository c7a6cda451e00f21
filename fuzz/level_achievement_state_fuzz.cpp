// The level's achievement conditions read back from a checkpoint's "rwrd"
// chunk body made of any bytes: short bodies and other versions leave the
// conditions as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/multiplayer/stats/achievements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  MemoryStream* ms = MemoryStream_Create(uint32_t(size) + 16);
  if (!ms) return 0;
  {
    MemoryStreamWriter w(ms);
    if (size > 0) w.Write(uint32_t(size), data);
  }
  ms->BeginRead();
  const LevelAchievementState before{true, false, true, false, true, 41};
  LevelAchievementState_Get() = before;
  bool read;
  {
    MemoryStreamReader r(ms);
    ChunkReader_EnterBody(&r, uint32_t(size));
    read = LevelAchievementState_Read(&r);
  }
  const LevelAchievementState& after = LevelAchievementState_Get();
  if (!read && (after.Misses != before.Misses || after.NoMiss != before.NoMiss)) __builtin_trap();
  if (read && (size < kLevelAchievementStateBytes || data[0] != kLevelAchievementStateVersion)) __builtin_trap();
  MemoryStream_Destroy(ms);
  return 0;
}
