// The multiplayer service's achievement and statistics members: what the
// game flow, the bodies and the weapons report goes to the event table.
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/multiplayer/rules/multiplayer_service.h"
#include "game/multiplayer/stats/achievements.h"
#include "game/multiplayer/stats/career_stats.h"

void MultiplayerService::AchievementEvent_Dispatch(uint32_t eventId, int32_t index, float /*value*/) {
  ::AchievementEvent_Dispatch(eventId, uint32_t(index));
}
void MultiplayerService::Achievements_WriteState(ChunkWriter* writer) { LevelAchievementState_Write(writer); }
void MultiplayerService::Achievements_ReadState(ChunkReader* reader) { LevelAchievementState_Read(reader); }
// The level's misses enter its accuracy (statistic 1034).
uint32_t MultiplayerService::Achievements_RunningCount() { return LevelAchievementState_Get().Misses; }
void MultiplayerService::Achievements_Step() { AchievementProgress_ShowNext(); }
void MultiplayerService::GameEvent_Raise(uint32_t event) { ::AchievementEvent_Dispatch(event, 0); }
// The level's gold items (the profile's 100 flags).
bool MultiplayerService::Collected_IsSet(uint32_t index) {
  return index < kProfileCollectedBCount && Profile_Get().progress.collectedB[index] != 0;
}
void MultiplayerService::Stats_Add(uint32_t stat, int32_t amount) { ::Stats_Add(int32_t(stat), amount); }
void MultiplayerService::Stats_RaiseTo(uint32_t stat, int32_t value) {
  if (value > 0) Stats_SetMax(int32_t(stat), uint32_t(value));
}
const char16_t* MultiplayerService::Stats_GetName(uint32_t statId) { return Stats_GetDisplayName(statId); }
