// The lobby pages' controller: the one record the lobby pages share, their
// console registration, and the life cycle the front end, the multiplayer
// root, the popups and the pages' scripts drive (initialise, enter, leave,
// create a public or friends-only lobby, back out, shut down); the
// readiness rules and the host's start countdown; the player-list answers.
// The lobby itself is the network layer's, read through NetService.
//
//   LobbyMenus_Register();               // once, at start-up
//   LobbyMenus_Initialise();             // "Frontend.Lobby.Initialise"
//   LobbyMenus_CreateLobby();            // from the settings page's values
//   ... every front-end frame: LobbyMenus_Update();
//   LobbyMenus_Shutdown();
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/text/format_args.h"
#include "frontend/lobby/lobby_game_data.h"

struct LobbySearchFilter;
struct LobbyView;
struct LobbyMemberView;

// Page ids: the co-op and team lobby pages and two variants only closed.
constexpr uint32_t kLobbyPageCoop = 0x2C356652u;
constexpr uint32_t kLobbyPageTeams = 0x2C356653u;
constexpr uint32_t kLobbyPageVariantA = 0x2C356654u;
constexpr uint32_t kLobbyPageVariantB = 0x2C356655u;
// The two server settings pages.
constexpr uint32_t kLobbySettingsPages[2] = {0x982AD5DDu, 0x38CCDE50u};
constexpr uint32_t kLobbyHistorySlots = 10;
constexpr uint32_t kLobbyHistoryLength = 100;
constexpr uint32_t kLobbyScratchLength = 260;
// The game flow's lobby notice: none.
constexpr int32_t kLobbyNoticeNone = 9;

struct LobbyMenuState {
  bool initialised = false;  // "Frontend.Lobby.IsInitalised" (read-only)
  uint8_t selectedIsLocal = 0;
  uint8_t selectedHasPlayer = 0;
  uint8_t matchmaking = 0;
  uint8_t automatchLobby = 0;
  uint8_t launched = 0;
  uint8_t launchPending = 0;
  bool canViewProfile = false;  // "Frontend.Lobby.CanViewProfile"
  uint8_t forcedStart = 0;
  uint8_t settingsKnown = 0;
  uint8_t gameDataDirty = 0;
  uint8_t launchAbort = 0;
  // The host has dealt this launch's sides (once a launch: the step runs
  // again on the frames before the game takes over).
  uint8_t sidesDealt = 0;
  uint8_t quitRequested = 0;
  // A member names the team game's teams once for each game data record
  // and lobby team count it takes (cleared when it is no lobby's member).
  uint8_t teamsNamed = 0;
  uint8_t namedTeamCount = 0;
  LobbyGameData namedGameData;
  float matchStartTime = 0.0f;  // "Frontend.Lobby.MatchStartTime"; 0: no countdown
  float readyMajorityTime = 0.0f;
  float joinGraceTime = 0.0f;
  float lastPublishTime = 0.0f;
  float launchWait = 0.0f;
  float launchStart = 0.0f;  // the clock when the launch began
  char16_t (*history)[kLobbyHistoryLength] = nullptr;
  uint32_t historyNewest = 0;
  uint32_t historyCount = 0;
  char16_t* scratch = nullptr;
  int32_t selectedRow = 0;
  uint32_t cardMemberId = 0;
  // The game flow's pending lobby notice (9: none).
  int32_t pendingNotice = kLobbyNoticeNone;
  uint8_t restrictedWarned = 0;  // the host saw its restricted-connection warning in this lobby
  // The automatch's bookkeeping.
  float delayedStatusTimer = -1.0f;
  int32_t automatchNew = 0, automatchPrevious = 0;
  int32_t attempts = 0;
  uint32_t lobbiesFound = 0;
  uint32_t progressTicks = 0;
};
LobbyMenuState& LobbyMenus_State();
// Back to start-up (the history and scratch text freed); the console
// names stay.
void LobbyMenus_Reset();

// The front-end clock in seconds (tests put a fake one; null the real one).
using LobbyClockFn = float (*)();
void LobbyMenus_SetClock(LobbyClockFn clock);
float LobbyMenus_Now();

// ---- registration and life cycle
void LobbyMenus_Register();
bool LobbyMenus_Initialise();
bool LobbyMenus_SetSessionKind();
bool LobbyMenus_ResetServerSettings();
void LobbyMenus_ResetState();
void LobbyMenus_Shutdown();
bool LobbyMenus_LeaveMultiplayer(bool help);
void LobbyMenus_CreateLobby();
void LobbyMenus_CreateFromMatchmaking();
void LobbyMenus_LeaveLobby();
// The per-frame step while the lobby pages are up: quits when the link is
// not fully up; keeps the settings in step, runs the host's countdown and
// publishes the game data (lobby_game_data.h).
bool LobbyMenus_Update();
uint32_t LobbyMenus_GetLobbyPageId();
void LobbyMenus_SetTeamNames();
// Up to five filters {key index, 0, value}; the count.
uint32_t LobbyMenus_BuildSearchFilters(LobbySearchFilter* out, uint32_t capacity);
// Formats a wide format of one or two ints into the scratch text (260
// characters); null when there is no scratch text or no format.
const char16_t* LobbyMenus_FormatText(const char16_t* format, int32_t a, int32_t b);
// The lobby pages are the lobby system's menus and the quit request.
bool LobbyMenus_Active();

// The local player's 28-byte record: read (the lobby's copy, else the game
// flow's) and written (stored and marked for sending when it changed).
void LobbyLocalData_Read(uint8_t out[28]);
void LobbyLocalData_Write(const uint8_t data[28]);

// ---- readiness, roles, teams and the countdown
int32_t LobbyMenus_MinimumPlayers(int32_t gameType);
bool LobbyMenus_IsLocalPlayerReady();
bool LobbyMenus_IsRoleLevel();
bool LobbyMenus_AreRolesValid();
bool LobbyMenus_IsMostlyReady();
bool LobbyMenus_IsAnyPlayerFinishing();
uint32_t Campaign_GetUnlockedLevelCount();
uint32_t LobbyMenus_GetLobbyLevelCount();
bool LobbyMenus_CanStartGame();
void LobbyMenus_UpdateCountdown();
void LobbyReadiness_Register();

// ---- the player lists
// The current lobby with its counts made safe: at most 4 teams and 16
// members, team lists of at most 16 entries (false without a lobby).
bool LobbyList_Read(LobbyView* out);
// Teams shown (T: the team count when 2 or more, else 0), rows per team.
uint32_t LobbyList_TeamsShown(const LobbyView& lobby);
uint32_t LobbyList_RowsPerTeam(const LobbyView& lobby);
// Row decoding: false when out of range; else the team and whether the
// row is its header, or the position in its list.
bool LobbyList_DecodeRow(const LobbyView& lobby, uint32_t row, uint32_t* team, bool* header, uint32_t* position);
bool LobbyList_IsTeamHeader(const LobbyView& lobby, uint32_t row);
// The member at a position of a team list; null when the position is not
// below the list's count or names no member.
const LobbyMemberView* LobbyList_GetTeamPlayer(const LobbyView& lobby, uint32_t team, uint32_t position);
const char16_t* LobbyList_GetTeamPlayerName(const LobbyView& lobby, uint32_t team, uint32_t position);
bool LobbyList_IsTeamPlayerHost(const LobbyView& lobby, uint32_t team, uint32_t position);
bool LobbyList_IsTeamPlayerReady(const LobbyView& lobby, uint32_t team, uint32_t position);
// The local member (flag bit 0) and its index; null without one.
const LobbyMemberView* LobbyList_LocalMember(const LobbyView& lobby, uint32_t* index);
void LobbyLists_Register();

// ---- the player card, kick and mute
// The selected row's member id (0: none), with the selected-entry flags.
void LobbyCard_ResolveSelection(uint32_t* memberId);
bool LobbyCard_HasRemotePlayer();
bool LobbyList_ToggleTeamPlayerMute(uint32_t team, uint32_t position);
void LobbyPlayerCard_Register();
// "Voice.Mute" and "Voice.UnMute", in a scope of context 1.
void LobbyVoice_Register();

// ---- the co-op and invite-friends pages
void CoopPage_Register();
void InviteFriends_Register();

// ---- the lobby system's events and the message history
// Adds a "Menu" text formatted with the values to the ten-slot history
// (false without history, for key 0 or a missing text).
bool LobbyMessages_AddV(uint32_t textKey, FormatArgList& values);
template <class... T>
inline bool LobbyMessages_Add(uint32_t textKey, const T&... values);
// Index 0 the oldest; the newest with its animated dots.
bool LobbyMessages_Print(uint32_t index);
// The key of the text for a leave reason (-1: the lobby system's).
uint32_t LobbyMessages_FindReasonText(int32_t reason, const char16_t** text);
void LobbyMenus_OnLobbyEvent(int32_t kind, uint32_t data, const LobbyMemberView* member);
bool LobbyMenus_OnHostMessage(uint32_t sender, uint32_t type, const uint8_t* body, uint32_t size);
bool LobbyMenus_OnPeerMessage(uint32_t sender, uint32_t type, const uint8_t* body, uint32_t size);
void LobbyMenus_OnAutomatchEvent(int32_t kind, uint32_t data);
// The automatch's per-frame step; true once it has finished (state 10).
bool LobbyMenus_UpdateAutomatch();

template <class... T>
inline bool LobbyMessages_Add(uint32_t textKey, const T&... values) {
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  return LobbyMessages_AddV(textKey, list);
}
