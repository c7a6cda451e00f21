// Achievements and statistics: their saved state, events, names, steps,
// counters and the kills the end-game statistics count; the multiplayer
// rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerStats {
 public:
  virtual ~GameMultiplayerStats() = default;
  // The achievement state kept in a checkpoint's "rwrd" chunk: written by
  // the achievement handlers and handed back to them on restore.
  virtual void Achievements_WriteState(ChunkWriter* /*writer*/) {}
  virtual void Achievements_ReadState(ChunkReader* /*reader*/) {}
  // Achievement events (0x6B455C24 counter changed, 0x03642F45 value changed).
  virtual void AchievementEvent_Dispatch(uint32_t /*eventId*/, int32_t /*index*/, float /*value*/) {}
  // The display name of a statistic id; null when it has none.
  virtual const char16_t* Stats_GetName(uint32_t /*statId*/) { return nullptr; }
  // The running count of the achievement handlers (statistic 1034) and the
  // local-player-won test (1037, 1038).
  virtual uint32_t Achievements_RunningCount() { return 0; }
  virtual void Achievements_Step() {}
  virtual void ResetStatsRecords() {}
  // The statistics system's per-level counter.
  virtual void Stats_ClearLevelCounter() {}
  virtual int32_t Stats_LocalKills() { return 0; }
  // The Tag Harvest hand and banked scores of the local player's record
  // (false: no record).
  virtual bool Stats_LocalTagScores(int32_t* /*hand*/, int32_t* /*banked*/) { return false; }
  // Tag Harvest: the player collects tags (they join the hand, and
  // whole hands of the session's limit are banked into the score; the
  // count banked), and a dying player banks the tags in hand (the count
  // taken). Counted on the host alone; false where no record keeps the
  // player's scores (or this machine does not count them).
  virtual bool MultiplayerScore_AddTags(uint32_t /*playerId*/, uint32_t /*quantity*/, uint32_t* /*banked*/) {
    return false;
  }
  virtual bool MultiplayerScore_BankTags(uint32_t /*playerId*/, uint32_t* /*taken*/) { return false; }
  // A statistic of the local player grows (27: revives completed).
  virtual void Stats_Add(uint32_t /*stat*/, int32_t /*amount*/) {}
  virtual void Stats_RaiseTo(uint32_t /*stat*/, int32_t /*value*/) {}
  virtual void EndGameStats_ReportKill(uint32_t /*killerGuid*/, uint32_t /*victimGuid*/, uint32_t /*damageKind*/) {}
};

GameMultiplayerStats* GameMultiplayerStats_Get();
void GameMultiplayerStats_Install(GameMultiplayerStats* service);
