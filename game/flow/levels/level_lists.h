// The seventeen level lists: the listed levels grouped by the kind of game
// they offer, each sorted by mission name (ASCII case folded, no two equal
// names), built once the descriptors are loaded. Positions count from the
// first entry in sorted order and stay put until the next build.
//
//   LevelLists_Build();
//   int32_t at = LevelList_IndexOf(levelId, false);   // campaign position
#pragma once
#include <cstdint>

class LevelDesc;

constexpr uint32_t kLevelListCount = 17;

void LevelLists_Build();
void LevelLists_ClearAtShutdown();
uint32_t LevelList_Count(uint32_t list);
// Mission name and descriptor of an entry; null past the end.
const char* LevelList_NameAt(uint32_t list, uint32_t index);
const LevelDesc* LevelList_DescAt(uint32_t list, uint32_t index);
// Entries of the single-player campaign (list 0).
uint32_t LevelList_CampaignCount();

// Position in list 2 (coop) or 0; -1 when absent.
int32_t LevelList_IndexOf(uint32_t levelId, bool coop);
// Position in any list (1: the challenge levels); -1 when absent.
int32_t LevelList_PositionIn(uint32_t list, uint32_t levelId);
// The level id of a campaign entry; 0 past the end.
uint32_t LevelList_CampaignIdAt(uint32_t index);
// Kind below 0: list 3; 0: 2; 1: 5; 2: 6; 3: 4; others: 3.
int32_t LevelList_FindCoopByNameHash(uint32_t levelId, int32_t kind);
uint32_t LevelList_CoopIdAt(uint32_t index, int32_t kind);
// Kind below 0: list 7; 4: 9; 5: 8; others: 7.
int32_t LevelList_FindByNameHash(uint32_t levelId, int32_t kind);
uint32_t LevelList_IdAt(uint32_t index, int32_t kind);
// Kind 4, 5 or 6..13 only (as a byte): the first level of list 9, 8 or 7
// whose display text equals the name, case folded.
const LevelDesc* LevelList_FindByDisplayName(const char16_t* name, int32_t kind);
