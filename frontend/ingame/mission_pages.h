// The in-game end and pause pages: the game-over page, the mission-complete
// page with its statistics table, and the pause page.
//
//   MissionCompletePage_Register();
//   uint32_t ids[3];
//   MissionComplete_StatColumns(1, true, ids);   // 1004, 1025, 1034
#pragma once
#include <cstdint>

struct MenuElement;

constexpr uint32_t kMissionCompletePageId = 0x95F5FC00u;
constexpr uint32_t kFinalMissionCompletePageId = 0x30CFC51Cu;
// The pause page's two widgets on which its hints show the back input only
// ("Frontend.InGame.Pause.ShowBackOnly"), unless the lobby's selected row
// holds another player.
constexpr uint32_t kPauseBackOnlyWidgets[2] = {0x1BC8365Eu, 0xCCBA7C8Eu};

void GameOverPage_Register();
void MissionCompletePage_Register();
void PausePage_Register();

// The statistic ids of the three columns for a game type (taken modulo 16);
// 0 shows nothing.
void MissionComplete_StatColumns(uint32_t gameType, bool singlePlayer, uint32_t out[3]);
// A statistic value in its format: "%d m", "%02d:%02d:%02d" of seconds,
// "%d %%" or "%d".
void MissionComplete_FormatStat(uint32_t id, int32_t value, char* out, uint32_t capacity);
// The combined value over the players: the largest for 1025, else the sum.
int32_t MissionComplete_Combine(uint32_t id, const int32_t* values, uint32_t count);
void MissionComplete_PrintStat(uint32_t player, uint32_t column);
void MissionComplete_PrintCombinedStat(uint32_t column);
// The pause page's frame step (its update command).
void PausePage_Update();
// Whether the movie of a movie element is over: none plays under its id,
// or it finished or failed. False for any other element.
bool PausePage_MovieOver(const MenuElement* element);
