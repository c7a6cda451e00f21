// The server browser page: the lobbies a search of the network layer finds,
// sorted by one of six keys, each row with its name, map, game type,
// players, state and ping (five bars and a number), a detail panel of the
// selected row, and the join (asking for a password first when the lobby
// has one). The page's menu data runs the "Frontend.Browse." commands.
//
//   ServerBrowser_Register();        // once, with the filter variables
//   ... "Frontend.Browse.Init", then "Frontend.Browse.Update" each frame
#pragma once
#include <cstdint>

struct LobbySearchResult;

// NameHash id of the browser page, and the "Menu" texts it shows.
constexpr uint32_t kServerBrowserPageId = 0x81D2B677u;
constexpr uint32_t kServerBrowserPasswordText = 0x3F79CA44u;

struct ServerBrowserState {
  int32_t sortKey = 5;  // 0 name, 1 game type, 2 map, 3 players, 4 in game, 5 latency
  bool ascending = true;
  int32_t selectedRow = 0;   // "Frontend.Browse.SelectedGame"
  uint32_t* pingStamps = nullptr;  // 512 ms times between Init and DeInit; 0 unstamped
  bool firstRefreshDone = false;
  bool autoRefresh = false;
  uint32_t lastListUpdate = 0;
  bool wentBack = false;
  bool pendingJoin = false;
};
ServerBrowserState& ServerBrowser_State();

// The "Frontend.Browse." commands and variable, the filter variables and
// the filter page's commands.
void ServerBrowser_Register();
// Joins the lobby of a row (with the typed password when it has one).
void ServerBrowser_JoinResult(uint32_t row);
// Cancels a running search and joins the row's result.
void ServerBrowser_StopAndJoin(uint32_t row);
// Starts a new search with the filters; refused (true, nothing done) for
// help, before Init, for ranked play, without the lobby system or while a
// search runs.
bool ServerBrowser_Refresh(bool help);
// The result a row shows, or null (in a lobby, past the count, none).
LobbySearchResult* ServerBrowser_GetResult(uint32_t row);
bool ServerBrowser_IsPingBarLit(uint32_t row, uint32_t bar);
// The sort of the display order (installed as the search's comparator).
int ServerBrowser_Compare(const LobbySearchResult* a, const LobbySearchResult* b);
// The pending password join, run by the filters' update step.
void ServerBrowser_RunPendingJoin();
// The millisecond clock of the ping bars and the update gate (tests set
// their own; null restores the frame clock).
void ServerBrowser_SetClock(uint32_t (*now)());
// Leaves the page's state as at start-up (frees the stamps).
void ServerBrowser_Reset();
