// The game's achievements: events of interest (a long head shot, a level
// won, a collectible found, a statistic grown) arrive by 32-bit key and go
// to the handler registered for the key; the handlers unlock the store's 71
// achievements, queue progress pop-ups for the HUD, add to the statistics
// and keep the level's conditions, which a checkpoint saves ("rwrd").
//
//   AchievementEvent_RegisterAll();                  // at game start-up
//   AchievementEvent_Dispatch(0xBD8CB8DA, 11900);    // a 119 m head shot
//   AchievementProgress_ShowNext();                  // each playing frame
//
// Main thread only.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

using AchievementHandler = void (*)(uint32_t value);

// The event table: 32 chained buckets by key & 31. Adding a key already
// present keeps the first handler (false).
bool AchievementEvent_Add(uint32_t key, AchievementHandler handler);
void AchievementEvent_RegisterAll();
// The handler of the key with the value; an unknown key does nothing.
void AchievementEvent_Dispatch(uint32_t key, uint32_t value);
// Empties the table (tests; the game keeps it until exit).
void AchievementEvent_Clear();

// The progress queue of 8 entries (a push to a full queue, or before the
// store delivered the user's stats, or for an index past 70, is dropped).
struct AchievementProgressEntry {
  uint32_t index = 0;
  uint32_t isFloat = 0;  // 1: float values, 0: integer values
  float value = 0.0f;
  float maximum = 0.0f;
};
constexpr uint32_t kAchievementProgressCapacity = 8;
void AchievementProgress_PushFloat(uint32_t index, float value, float maximum);
void AchievementProgress_PushInt(uint32_t index, uint32_t value, uint32_t maximum);
uint32_t AchievementProgress_Count();
const AchievementProgressEntry* AchievementProgress_At(uint32_t position);
void AchievementProgress_Clear();
// With an entry queued and the local HUD's pop-up idle, hands the first
// entry to the HUD's progress pop-up; removed once the HUD took it.
void AchievementProgress_ShowNext();

// The conditions of the level being played.
struct LevelAchievementState {
  bool RifleUsed = false;
  bool NoMiss = false;
  bool Undamaged = false;
  bool Fourth = false;  // set and cleared by events only
  bool Flag5 = false;
  uint32_t Misses = 0;
};
LevelAchievementState& LevelAchievementState_Get();
// The checkpoint chunk's payload: u32 version 2, five bool bytes, u32
// misses. A payload of another version or shorter than 13 bytes leaves the
// state as it was (false).
constexpr uint32_t kLevelAchievementStateVersion = 2;
constexpr uint32_t kLevelAchievementStateBytes = 13;
void LevelAchievementState_Write(ChunkWriter* writer);
bool LevelAchievementState_Read(ChunkReader* reader);

// Unlocks achievement `index` unless it is unlocked or the store is down.
void Achievement_Unlock(uint32_t index);

// "Corvane.TraceAchievements": unlocks, pushes, pop-ups and the checkpointed
// conditions traced on the console.
void Achievements_RegisterConsoleNames();
bool Achievements_Tracing();
void Achievements_SetTracing(bool on);
