// The loading screen's pages: the hint, the briefing, the map of the
// level's objectives, the character choice and the loadout (answered
// through the "Frontend.LoadingScreen." and "Frontend.AMP.Loadout."
// console names), with the item budget kept consistent while counts change.
//
//   LoadingScreen_RegisterLoadoutVariables();   // the game's initialisation
//   LoadingScreenPage_Register();
//   LoadingScreen_Reset();                       // a level ends or restarts
//
// Main thread only; the level's "oinf" chunk is read on the loader thread
// (frontend/loading/objective_info.h) and adopted here.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "frontend/loading/objective_info.h"

constexpr uint32_t kMenuTextTable = 0x0033155F;          // "menu"
constexpr uint32_t kPlatformMenuTextTable = 0x200EB5AB;  // "Platform_Menu"
constexpr uint32_t kWeaponTextTable = 0x9372777F;
constexpr uint32_t kHintSourceBlueprint = 0x54A17710;
constexpr uint32_t kHintPropertyKey = 0x72A9EAC0;  // in the tactical difficulty
constexpr int32_t kLoadingStagePageIndex = 5;
constexpr int32_t kAdversarialLoadoutPageIndex = 13;
constexpr int32_t kLoadoutPageIndex = 10;
constexpr uint32_t kLoadoutPageId = 0x0C7CF6A8;

struct LoadingScreenState {
  bool needsInit = true;
  uint8_t loadoutDirty = 0;  // the "Character" variable's changed flag
  bool ampCancel = false;
  int32_t pageIndex = kLoadingStagePageIndex;
  int32_t category = 0;  // 0 rifle, 1 secondary, 2 pistol, 3..8 item kinds
  Array<uint32_t> hints;
  uint32_t hintIndex = 0;
  int32_t briefingSound = -1;
  ObjectiveInfoRecord info;  // the objective and icon lists
  bool mapCopied = false;
  bool displayCappedItem = false;
  bool displayWeaponImage = false;
};
LoadingScreenState& LoadingScreen_State();

// The game's objective state the loading screen reads and the "oinf"
// chunk sets: the current and completed counts (saved with a checkpoint),
// the map icon list and whether it is ready.
struct GameObjectiveState {
  uint32_t current = 0;
  uint32_t completed = 0;
  bool mapReady = false;
  Array<MapIconRecord> icons;
};
GameObjectiveState& GameObjective_State();

void LoadingScreen_RegisterLoadoutVariables();
void LoadingScreenPage_Register();
void LoadingScreen_Unregister();

void LoadingScreen_OnInit(int32_t stage);
void LoadingScreen_OnUpdate(int32_t stage);
void Loadout_UpdateSelection();
void Loadout_SetListCounts();
void Loadout_UpdateItemLimits();
// Picks the hint of a list of n keys: up to n draws of (t >> 1) mod n,
// the first whose key is in "menu" or "Platform_Menu"; after n misses the
// last drawn stays. A list of one takes its hint without a draw.
uint32_t LoadingScreen_PickHint(const Array<uint32_t>& hints);
void LoadingScreen_LoadHints();
void LoadingScreen_Reset();
// The main thread's loading step: a staged "oinf" record becomes the
// objective and icon lists (and sets the game's objective state).
void LoadingScreen_AdoptObjectiveInfo();
// The objective that row n of the map list shows (current - n - 1), or
// null outside the list.
const ObjectiveInfo* LoadingScreen_ObjectiveForRow(uint32_t row);
