// The multiplayer root of the front end and the in-game multiplayer pages:
// the link commands ("Corvane.NetLink."), the "FrontEnd.Multiplayer" page,
// the match-end answers ("Frontend.MP."), the scoreboard and end-game page
// functions, and quick match ("FrontEnd.QuickMatch", "FrontEnd.SearchingGame")
// with its map and game-type filters; the matchmaking tuning and the two
// inline-icon colours loaded from attribute sets.
//
//   FrontendMP_Register(); QuickMatch_Register(); SearchingGame_Register();
//   FrontendMP_LoadMatchmakingTuning();   // once the link is up
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kMpScoreboardPage = 0xAF6AD6B0u;
constexpr uint32_t kMpPageA = 0xFEBA0F94u;
constexpr uint32_t kMpPageB = 0x881555E2u;
constexpr uint32_t kMpEndGameAdversarial = 0xC8C9DFD9u;
constexpr uint32_t kMpEndGameCoop = 0xCAD7D594u;
constexpr uint32_t kQuickMatchMapList = 0xACA14FE2u;
constexpr float kMpEndMatchSeconds = 15.0f;

struct MultiplayerRootState {
  // Quick match.
  int32_t mapIndex = 0;  // "Frontend.QuickMatch.MapIndex"
  uint8_t mapIndexChanged = 0;
  int32_t gameTypeIndex = 0;  // "Frontend.QuickMatch.GameTypeIndex"
  uint8_t gameTypeChanged = 0;
  int32_t gameType = -1;
  int32_t mapFilter = -1;
  int32_t previousMapIndex = 0;
  // The match answers' caches.
  uint32_t remoteKills = 0;
  uint32_t partnerPortraitId = 999;
  // Set by the lobby pages when the lobby's game ends while the game runs.
  bool matchInterrupted = false;
  float matchEndTime = 0.0f;  // game clock seconds; 0: not ended
  uint8_t tuningLoaded = 0;
  uint32_t iconColours[2] = {0xFF0000FFu, 0xFFFF0000u};
};
MultiplayerRootState& MultiplayerRoot_State();
void MultiplayerRoot_Reset();

void FrontendMP_Register();
void QuickMatch_Register();
void SearchingGame_Register();
bool QuickMatch_OnUpdate();

bool FrontendMP_IsOverlayPageOpen();
void FrontendMP_ToggleOverlayPage(bool closeIfOpen);
void FrontendMP_CloseOverlayPage();
void FrontendMP_ClosePageA(bool immediate);
void FrontendMP_ClosePageB(bool immediate);
void FrontendMP_OpenEndGameMenu();
bool FrontendMP_IsEndGameMenuOpen();
void FrontendMP_LoadMatchmakingTuning();
void HudText_LoadIconColours();
