// The network service's answers about the lobby and the browser's search.
#include <cstring>

#include "app/console.h"
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_search.h"
#include "network/lobby/lobby_system.h"
#include "network/store/store_connections.h"
#include "network/online/online_services.h"

// Answers the game's questions about the lobby from the shared LobbySystem and runs the browser's
// search on top of it. Lobby queries read the current lobby on each call and fall back to a plain
// value when there is none. For a search, LobbySearch_Start stores the criteria and posts a
// request; repeated calls of LobbySearch_Update start it and, once it ends, copy the results into
// a file-local view. The result getters and LobbySearch_JoinResult index into that view.
bool LobbySystem_Tracing();

namespace {
// Fixed storage: a pointer from LobbySearch_Result stays usable, but the next finished search
// overwrites what it points to.
LobbySearchResult g_lnaView[kLobbySearchResults];
uint32_t g_lnaViewCount = 0;

LobbyPlayer* LnaByNetId(uint32_t playerId) {
  Lobby* lobby = LobbySystem_Get().lobby;
  // The no-player value is turned away before the scan, so a seat holding it cannot match.
  if (!lobby || playerId == kLobbyNoPlayer) return nullptr;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i]->info.netPlayerId == playerId) return lobby->players[i];
  return nullptr;
}

bool LnaCopyName(const char16_t* name, char16_t* out, uint32_t capacity) {
  if (!out || capacity == 0) return false;
  uint32_t i = 0;
  // Stops at the buffer's end, the name's full length or its terminator, whichever comes first.
  // One place is kept for the zero: capacity 4 turns "lobby" into "lob".
  for (; i + 1 < capacity && i < kLobbyNameChars && name[i]; ++i) out[i] = name[i];
  out[i] = 0;
  return true;
}

void LnaFillView() {
  LobbySystem& s = LobbySystem_Get();
  g_lnaViewCount = s.results ? s.resultCount : 0;
  for (uint32_t i = 0; i < g_lnaViewCount; ++i) {
    const LobbySearchEntry& e = s.results[i];
    LobbySearchResult& v = g_lnaView[i];
    v = LobbySearchResult{};
    for (uint32_t c = 0; c < kLobbyDescriptionChars && e.name[c]; ++c) v.lobbyName[c] = e.name[c];
    v.currentPlayers = int32_t(e.playerCount);
    v.maxPlayers = int32_t(e.capacity);
    v.hasPassword = e.passworded;
    // A ping of 0 means no measurement, so it is replaced rather than shown as a perfect
    // connection.
    v.ping = e.ping ? int16_t(e.ping) : kLobbyPingUnmeasured;
  }
}
}  // namespace

// The browser's search rides on the lobby system's (the one quick match
// runs too): requested (1), listing (2) while the lobby system searches,
// finished (4) with the results copied for the pages.
void LobbySearch_Update() {
  // The installed service's slots (a kept pointer would outlive a service
  // that is replaced).
  LobbySearchSlots* slots = NetService_Get()->LobbySearch_Slots();
  if (!slots) return;
  LobbySystem& s = LobbySystem_Get();
  if (slots->state == 1) {
    // Emptied first, so results of the previous search cannot be read or joined while the new one
    // runs.
    g_lnaViewCount = 0;
    s.searchKind = slots->kindMask;
    Lobby_StartSearch(s.criteria, s.criteriaCount);
    // If the lobby system is not searching after the call, the slot goes straight to finished with
    // an empty view, and the page does not wait.
    slots->state = s.searchState == 1 ? 2 : 4;
    if (LobbySystem_Tracing()) Console_PrintfNarrow("Lobby: search started (kinds %u)", slots->kindMask);
  } else if (slots->state == 2 && (s.searchState == 4 || s.searchState == 0)) {
    LnaFillView();
    slots->state = 4;
    if (LobbySystem_Tracing()) Console_PrintfNarrow("Lobby: search found %u", g_lnaViewCount);
  }
}

bool NetGameService::LobbyActive() { return LobbySystem_Get().initialised; }
bool NetGameService::LobbyExists() { return LobbySystem_Get().lobby != nullptr; }
int32_t NetGameService::LobbyState() { return LobbySystem_Get().state; }
bool NetGameService::LobbyHasPlayerList() { return LobbySystem_Get().lobby != nullptr; }
uint32_t NetGameService::LobbyPlayerCount() { return Lobby_GetNumPlayers(); }
int32_t NetGameService::LobbyError() { return LobbySystem_Get().errorCode; }
// With no lobby there is no other host, so the machine counts as its own.
bool NetGameService::LobbySaysHost() { return LobbySystem_Get().lobby ? Lobby_IsHost() : true; }
// The host's address as the lobby's backend wrote it (null until then or
// on the host itself).
const char* NetGameService::LobbyHostAddress() {
  // Static so the returned pointer outlives the call; the next successful call overwrites the
  // text.
  static char text[sizeof(LobbySystem::hostAddressText) / sizeof(char16_t)];
  LobbySystem& s = LobbySystem_Get();
  if (!s.lobby || ::Lobby_IsHost()) return nullptr;
  // A member that went to the game without the start handshake has the
  // address written now.
  if (!s.hostAddressDone)
    if (LobbyBackend* b = LobbyBackend_Get()) s.hostAddressDone = b->FormatHostAddress();
  if (!s.hostAddressDone || !s.hostAddressText[0]) return nullptr;
  uint32_t n = 0;
  // Narrowed one character at a time, anything beyond ASCII becoming '?'.
  for (; n + 1 < sizeof text && s.hostAddressText[n]; ++n)
    text[n] = s.hostAddressText[n] < 0x80 ? char(s.hostAddressText[n]) : '?';
  text[n] = 0;
  return text;
}
void NetGameService::Lobby_Leave(int32_t reason) { Lobby_LeaveIfActive(reason); }
void NetGameService::Lobby_Shutdown() { LobbySystem_Shutdown(); }
bool NetGameService::NetGame_HasLobby() { return LobbySystem_Get().lobby != nullptr && Lobby_IsJoined(); }

bool NetGameService::LobbyPlayerName(uint32_t index, char16_t* out, uint32_t capacity) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || index >= lobby->memberCount) {
    // Emptied on failure so the caller can show the buffer without checking the result.
    if (out && capacity) out[0] = 0;
    return false;
  }
  return LnaCopyName(lobby->players[index]->info.name, out, capacity);
}

bool NetGameService::LobbyPlayer_Team(uint32_t playerId, uint8_t* team) {
  LobbyPlayer* p = LnaByNetId(playerId);
  if (!p || !team) return false;
  *team = p->info.team;
  return true;
}

bool NetGameService::LobbyPlayer_Name(uint32_t playerId, char16_t* out, uint32_t capacity) {
  LobbyPlayer* p = LnaByNetId(playerId);
  // For an unknown id the buffer is left as it was, unlike in LobbyPlayerName, which empties it.
  return p && LnaCopyName(p->info.name, out, capacity);
}

bool NetGameService::LobbyPlayer_CustomData(uint32_t playerId, uint8_t* out44) {
  LobbyPlayer* p = LnaByNetId(playerId);
  if (!p || !out44) return false;
  std::memcpy(out44, p->info.custom, kLobbyCustomBytes);
  return true;
}

void NetGameService::LobbyPlayer_SetCustomData(uint32_t playerId, const uint8_t* data44) {
  ::LobbyPlayer_SetCustomData(LnaByNetId(playerId), data44);
}

bool NetGameService::LobbyPlayer_At(uint32_t index, uint32_t* playerId, bool* local) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || index >= lobby->memberCount) return false;
  const LobbyPlayer* p = lobby->players[index];
  // Either pointer may be null when the caller wants only the other value.
  if (playerId) *playerId = p->info.netPlayerId;
  if (local) *local = (p->flags & kLobbyPlayerLocal) != 0;
  return true;
}

uint32_t NetGameService::Lobby_TeamCount() { return LobbySystem_Get().lobby ? Lobby_GetNumTeams() : 0; }

void NetGameService::LobbyPlayer_SetTeamById(uint32_t playerId, uint8_t team) {
  ::Lobby_SetPlayerTeamByNetId(playerId, team);
}

// The team notices lie above the game's data kinds: they go straight
// through the host's connection to every other member.
bool NetGameService::Lobby_HostBroadcast(uint32_t kind, const void* body, uint32_t size) {
  LobbySystem& s = LobbySystem_Get();
  // The kind must fit 16 bits because the send below narrows it: 0x10001 would otherwise go out as
  // 1. An empty body may be null.
  if (!s.lobby || !s.host || !::Lobby_IsHost() || kind > 0xFFFFu || (size && !body)) return false;
  // The excluded id is this machine's own, since only the host gets this far.
  return s.host->BroadcastExcept(uint16_t(kind), size, static_cast<const uint8_t*>(body), &s.lobby->data.hostMemberId);
}

uint32_t NetGameService::LobbySearch_ResultCount() { return g_lnaViewCount; }
LobbySearchResult* NetGameService::LobbySearch_Result(uint32_t index) {
  return index < g_lnaViewCount ? &g_lnaView[index] : nullptr;
}

// The page's filters become the lobby system's criteria (up to seven);
// a search already running is replaced.
void NetGameService::LobbySearch_Start(const LobbySearchFilter* filters, uint32_t count) {
  LobbySystem& s = LobbySystem_Get();
  if (!s.initialised || !LobbyBackend_Get()) {
    // Reported as finished at once, because no search can start to end the wait later.
    lobbySearch_.state = 4;
    return;
  }
  s.criteriaCount = 0;
  // Null filters give a search without criteria; filters beyond the limit are dropped.
  for (uint32_t i = 0; filters && i < count && i < kLobbySearchCriteria; ++i) {
    LobbySearchCriterion& c = s.criteria[s.criteriaCount++];
    c = LobbySearchCriterion{};
    c.attribute = uint32_t(filters[i].key);
    c.code = uint32_t(filters[i].comparison);
    c.value = filters[i].value;
  }
  // The old search is stopped before the new request is posted. The new one starts only in the
  // next LobbySearch_Update, so the criteria must stay untouched until then.
  Lobby_CancelSearch();
  lobbySearch_.state = 1;
}

void NetGameService::LobbySearch_Cancel() {
  // Only a pending or running search is cancelled. The lobby system's search is shared with quick
  // match, so cancelling without one of our own could stop that instead.
  if (lobbySearch_.state >= 1 && lobbySearch_.state <= 3) Lobby_CancelSearch();
  lobbySearch_.state = 0;
}

void NetGameService::LobbySearch_JoinResult(uint32_t index) {
  if (index >= g_lnaViewCount) return;
  // The view keeps the order of the lobby system's results, so one index serves both as long as
  // those results have not been replaced since the copy.
  Lobby_JoinSearchResult(index, false);
}

bool NetGameService::Lobby_IsConnectedToDedServer() { return LobbySystem_Get().connectedToDedicatedServer; }

void NetGameService::Lobby_CreateGame(uint32_t maxPlayers, uint32_t privateSlots, uint8_t teams,
                                      const uint8_t* settings52) {
  ::Lobby_Create(maxPlayers, privateSlots, teams, settings52);
}

void NetGameService::Lobby_RequestStart() {
  // Only raises a flag for the lobby system to act on; a member's request is ignored.
  if (Lobby_IsHost()) LobbySystem_Get().startRequested = true;
}

// The leading :: reaches the free function; without it the method would call itself without end.
bool NetGameService::Lobby_IsHost() { return ::Lobby_IsHost(); }
