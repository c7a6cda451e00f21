// The single-player road of the front end: the campaign page (continue,
// new game, mission select, kill tally, challenge, the collectible and
// play-time counters), the challenge page (game type and map) and the
// mission-select page (the campaign levels with their collectibles, best
// score and completed-on-hard flag). The difficulty page that follows, and
// the level start, are in difficulty_page.h.
//
//   MissionSelect_SelectLevel(0);      // the first campaign level
//   SinglePlayer_StartSelectedLevel(); // (difficulty_page.h) into the game
//
// Main thread only.
#pragma once
#include <cstdint>

struct ProfileDifficulty;

// Pages and the transition names the pages use.
constexpr uint32_t kDifficultyPage = 0xDD627DF8u;
constexpr uint32_t kMissionSelectPage = 0x401567EAu;
constexpr uint32_t kKillTallyPage = 0x563B4CB6u;
constexpr uint32_t kChallengePage = 0xBE3576E7u;
constexpr uint32_t kCampaignPage = 0x3EE3104Fu;
constexpr uint32_t kCampaignLevelCount = 11;

// The game types the challenge page offers, by its game-type index.
constexpr uint32_t kChallengeGameTypeCount = 2;
extern const uint32_t ChallengeGameTypes[kChallengeGameTypeCount];
// The challenge game type of an index; false, with a console line naming
// the index, outside 0..1.
bool ChallengeGameType_At(int32_t index, uint32_t* type);

// Collectibles of one campaign level: {count, first index}.
struct CollectibleRange {
  uint32_t count;
  uint32_t first;
};
extern const CollectibleRange kCampaignBottles[kCampaignLevelCount];
extern const CollectibleRange kCampaignGold[kCampaignLevelCount];

// The pages' state, alive for the whole run.
struct SinglePlayerPagesState {
  int32_t selectedLevel = 0;  // campaign list position; -1 none (challenge mode)
  uint32_t challengeMissionHash = 0;
  int32_t challengeMapIndex = 0;
  int32_t challengeTypeIndex = 0;
  bool continueAvailable = false;
  bool campaignActive = false;
  int32_t latestMissionIndex = 0;
  int32_t bottlesInLevel = 0, bottlesCollected = 0;
  int32_t goldInLevel = 0, goldCollected = 0;
  int32_t highestScore = 0;
  bool completedOnHard = false;
  char levelPath[96] = {};  // the selected level's path ("" for none)
};
SinglePlayerPagesState& SinglePlayerPages_State();
void SinglePlayerPages_Reset();

// Selects a campaign level by its list position (-1: none).
void MissionSelect_SelectLevel(int32_t index);
// Close every page, open the difficulty (mission-select) page with its
// transition, and link it back to the campaign page.
void DifficultyPage_Open();
void MissionSelectPage_Open();

void CampaignPage_OnContinue();
void CampaignPage_OnNewGame();
void CampaignPage_OnMissionSelect();
void ChallengePage_OnDeInit();
// The furthest campaign position reached (-1: none).
int32_t Campaign_FurthestPosition();

// The total played time in seconds (statistic counter 34 of the profile's
// all-kinds block).
constexpr uint32_t kPlayedTimeCounter = 34;
uint32_t SinglePlayer_PlayedSeconds();

// The stored difficulty group of the current mode: co-op in co-op, in
// single player the challenge group when no campaign level is selected.
ProfileDifficulty& SinglePlayer_DifficultyGroup();
bool SinglePlayer_IsChallenge();

// Records the level and sets the start flags as "Core.StartGame" does; the
// caller then asks for the game. An empty path (a level in no list) starts
// nothing and says which level it was. False when nothing started.
bool SinglePlayer_BeginLevel(const char* path, uint32_t levelHash, bool fromChallengeList);

// Closes every open page that is not already closing.
void FrontEndPages_CloseAll();
// Opens a page (focus 0, taking the focus, back link set).
void FrontEndPages_Open(uint32_t pageId);

void CampaignPage_Register();
void ChallengePage_Register();
void ChallengePage_RegisterVariables();
void MissionSelectPage_Register();
void MissionSelectPage_RegisterVariables();
void SinglePlayerPages_UnregisterConsole();
