// The network service's answers to the lobby pages: the copy of the lobby
// they read, the lobby they create and start, its game data and messages,
// and the record of switches they set, carried into the lobby system before
// each of its updates. The lobby system holds the one lobby; nothing here
// keeps a second copy of it.
#include <cstring>

#include "animation/services/net_service.h"
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_search.h"
#include "network/lobby/lobby_system.h"
#include "network/online/net_link.h"

namespace {

void LpaFillMember(const LobbyPlayer& p, LobbyMemberView* m) {
  *m = LobbyMemberView{};
  m->platformUser = LobbyIdentity_UserId(p.info.identity);
  m->memberId = p.info.memberId;
  m->playerId = p.info.netPlayerId;
  for (uint32_t c = 0; c + 1 < kLobbyViewNameLength && c < kLobbyNameChars && p.info.name[c]; ++c)
    m->name[c] = p.info.name[c];
  m->flags = uint8_t(p.flags & (kLobbyPlayerLocal | kLobbyPlayerMuted));
  m->ready = p.info.ready;
  m->inGame = p.info.enteredGame;
  m->team = p.info.team;
  m->micAttached = p.info.voiceStatus[0] != 0;
  m->latency = p.latency;
  std::memcpy(m->gameData, p.info.blockA, kLobbyBlockABytes);
}

// The pages' event hook from the lobby system's: states and phases carry
// the previous value, member events the member.
void LpaEvent(int32_t kind, const void* argument) {
  LobbySystemRecord* sys = NetService_Get()->LobbySystem_Record();
  if (!sys || !sys->lobbyEventHook) return;
  if (kind == kLobbyEventMemberAdded || kind == kLobbyEventMemberRemoved) {
    if (!argument) return;
    LobbyMemberView member;
    LpaFillMember(*static_cast<const LobbyPlayer*>(argument), &member);
    sys->lobbyEventHook(kind, member.memberId, &member);
    return;
  }
  uint32_t data = 0;
  if ((kind == kLobbyEventState || kind == kLobbyEventPhase || kind == kLobbyEventMode) && argument) {
    int32_t value = 0;
    std::memcpy(&value, argument, sizeof value);
    data = uint32_t(value);
  }
  sys->lobbyEventHook(kind, data, nullptr);
}

// Game messages (kinds 13 and up) the lobby system does not take itself.
void LpaHostMessage(uint32_t memberId, uint32_t kind, uint32_t size, const uint8_t* data) {
  LobbySystemRecord* sys = NetService_Get()->LobbySystem_Record();
  if (sys && sys->hostMessageHook) sys->hostMessageHook(memberId, kind, data, size);
}
void LpaClientMessage(uint32_t kind, uint32_t size, const uint8_t* data) {
  LobbySystemRecord* sys = NetService_Get()->LobbySystem_Record();
  const Lobby* lobby = LobbySystem_Get().lobby;
  if (sys && sys->peerMessageHook) sys->peerMessageHook(lobby ? lobby->data.hostMemberId : 0, kind, data, size);
}

void LpaInstallCallbacks() {
  LobbyCallbacks& c = LobbySystem_Get().callbacks;
  c.event = &LpaEvent;
  c.hostUnknown = &LpaHostMessage;
  c.clientUnknown = &LpaClientMessage;
}

void LpaCopyText(char16_t* out, uint32_t capacity, const char16_t* text) {
  uint32_t n = 0;
  while (text && n + 1 < capacity && text[n]) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

}  // namespace

// The switches the pages set, carried into the lobby system: the password
// and friends-only flag for the next lobby, join in progress, the local
// ready flag and team request (4: none); the leave reason, time in state
// and game phase carried back.
void NetGameService::LobbyPages_Sync() {
  LobbySystem& s = LobbySystem_Get();
  LobbySystemRecord& r = lobbySystem_;
  r.leaveReason = s.errorCode;
  r.stateSeconds = s.timeInState;
  r.gamePhase = s.lobby ? s.lobby->data.phase : 0;
  r.sessionReady = LobbyGameStarted();
  if (!s.initialised) return;
  LpaInstallCallbacks();
  if (!s.lobby) {
    LpaCopyText(s.password, kLobbyPasswordChars + 1, r.password);
    s.showFriendsOnly = r.friendsOnly;
  }
  s.allowJoinInProgress = r.joinInProgress ? 1 : 0;
  if (s.localReady != r.localReady) {
    s.localReady = r.localReady;
    s.sendStatusNow = true;
  }
  // A team request goes once: the status that carries it forgets it, and a
  // request left standing here would pull the member back to that team
  // with every later status, undoing the host's moves.
  if (r.requestedTeam < kLobbyNoTeam) {
    if (r.requestedTeam != s.localTeamChoice) s.sendStatusNow = true;
    s.localTeamChoice = r.requestedTeam;
    r.requestedTeam = kLobbyNoTeam;
  }
}

bool NetGameService::Lobby_Read(LobbyView* out) {
  const Lobby* lobby = LobbySystem_Get().lobby;
  if (!out || !lobby) return false;
  *out = LobbyView{};
  const uint32_t n = lobby->memberCount < kLobbyViewMembers ? lobby->memberCount : kLobbyViewMembers;
  out->memberCount = n;
  out->teamCount = lobby->data.teamCount;
  out->maxPlayers = lobby->data.maxPlayers;
  out->hostMemberId = lobby->data.hostMemberId;
  for (uint32_t i = 0; i < n; ++i) LpaFillMember(*lobby->players[i], &out->members[i]);
  for (uint32_t t = 0; t < kLobbyViewTeams; ++t) {
    const LobbyTeam& team = lobby->teams[t];
    LobbyTeamView& v = out->teams[t];
    for (uint32_t c = 0; c + 1 < kLobbyViewNameLength && team.name[c]; ++c) v.name[c] = team.name[c];
    for (uint32_t k = 0; k < team.count && k < kLobbyMaxPlayers; ++k)
      if (team.players[k] < n) v.members[v.count++] = uint8_t(team.players[k]);
  }
  return true;
}

void NetGameService::LobbySystem_Start() {
  LobbySystem_Startup();
  LobbyPages_Sync();
}
void NetGameService::LobbySystem_Stop() { LobbySystem_Shutdown(); }

// The pages hand the local member's published record (28 bytes) and the
// host's game data, the lobby's settings block: the store lobby is made
// with its keys (a search right after finds it by them, not by zeros
// until the first publish two seconds later). Without game data the block
// starts empty and follows the host's game data.
void NetGameService::Lobby_Create(uint32_t maxPlayers, uint32_t privateSlots, uint32_t teams,
                                  const uint8_t* localData28, const uint8_t* gameData52) {
  LobbySystem& s = LobbySystem_Get();
  if (!s.initialised || s.state != 0) return;
  if (localData28) std::memcpy(s.localBlock, localData28, kLobbyBlockABytes);
  LobbyPages_Sync();
  uint8_t settings[kLobbySettingsBytes] = {};
  if (gameData52) std::memcpy(settings, gameData52, sizeof settings);
  ::Lobby_Create(maxPlayers, privateSlots, uint8_t(teams > kLobbyTeamCount ? kLobbyTeamCount : teams), settings);
}

uint32_t NetGameService::Lobby_CountExtraSlots() { return Lobby_CountExtraSeats(); }
void NetGameService::Lobby_SetDescription(const char16_t* text) { ::Lobby_SetDescription(text); }
void NetGameService::StoreLobby_SetDescription(const char16_t* text) { ::Lobby_SetDescription(text); }

void NetGameService::Lobby_SetTeamName(uint32_t team, const char16_t* name) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || team >= kLobbyTeamCount) return;
  LpaCopyText(lobby->teams[team].name, 32, name);
}

bool NetGameService::Lobby_TeamName(uint32_t team, char16_t* out, uint32_t capacity) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || team >= kLobbyTeamCount || !out || capacity == 0) return false;
  uint32_t i = 0;
  for (; i + 1 < capacity && i < 32 && lobby->teams[team].name[i]; ++i) out[i] = lobby->teams[team].name[i];
  out[i] = 0;
  return true;
}

void NetGameService::Lobby_JoinInProgressChanged(bool allowed) {
  LobbySystem& s = LobbySystem_Get();
  s.allowJoinInProgress = allowed ? 1 : 0;
  if (s.lobby && ::Lobby_IsHost() && s.lobby->data.allowJoinInProgress != s.allowJoinInProgress) {
    s.lobby->data.allowJoinInProgress = s.allowJoinInProgress;
    s.lobby->dataChanged = 1;
    s.lobby->publishPending = 1;
  }
}

// The lobby's flags byte is its mode byte: bit 7 marks a quick-match
// lobby, the low bits the players it still wants.
uint8_t NetGameService::Lobby_FlagsByte() {
  const Lobby* lobby = LobbySystem_Get().lobby;
  return lobby ? lobby->data.mode : 0;
}
void NetGameService::Lobby_ClearFlagsBit7() {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || !(lobby->data.mode & 0x80)) return;
  lobby->data.mode = uint8_t(lobby->data.mode & 0x7F);
  lobby->dataChanged = 1;
}
int32_t NetGameService::Lobby_JoinInProgressByte() {
  const Lobby* lobby = LobbySystem_Get().lobby;
  return lobby ? int32_t(lobby->data.allowJoinInProgress) : -1;
}
// The member's NAT class (3: the most restricted).
uint32_t NetGameService::LobbyMember_ConnectionCheck(uint32_t memberId) {
  LobbyPlayer* p = LobbySystem_Get().lobby ? Lobby_FindPlayerByMemberId(memberId) : nullptr;
  return p ? LobbyPlayer_GetNatType(p) : 0;
}

bool NetGameService::Lobby_CanStartGame() { return ::Lobby_CanStartGame(); }
void NetGameService::Lobby_StartGame() { ::Lobby_StartGame(); }
void NetGameService::Lobby_EndGame() { ::Lobby_EndGame(); }

bool NetGameService::LobbyGameStarted() {
  const LobbySystem& s = LobbySystem_Get();
  return s.lobby && ((s.state == 13 && s.hostAddressDone) || s.state == 14 || s.state == 15);
}

bool NetGameService::Lobby_ReadGameData(uint8_t* out52) {
  const Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || !out52) return false;
  std::memcpy(out52, lobby->data.settings, kLobbySettingsBytes);
  return true;
}

void NetGameService::Lobby_StoreGameData(const uint8_t* in52) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || !in52 || !::Lobby_IsHost()) return;
  if (std::memcmp(lobby->data.settings, in52, kLobbySettingsBytes) == 0) return;
  std::memcpy(lobby->data.settings, in52, kLobbySettingsBytes);
  lobby->dataChanged = 1;
  lobby->publishPending = 1;
}

void NetGameService::Lobby_SendData(uint32_t type, const void* data, uint32_t size) {
  if (size && !data) return;
  ::Lobby_SendData(type, static_cast<const uint8_t*>(data), size);
}

bool NetGameService::Lobby_SetTeamCount(uint32_t teams) { return ::Lobby_SetTeamCount(teams); }
void NetGameService::Lobby_RemovePlayer(uint32_t index) { ::Lobby_RemovePlayer(index); }

void NetGameService::LobbyMember_SetMuted(uint32_t index, bool muted) {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || index >= lobby->memberCount) return;
  LobbyPlayer* p = lobby->players[index];
  p->flags = muted ? (p->flags | kLobbyPlayerMuted) : (p->flags & ~kLobbyPlayerMuted);
}

uint32_t NetGameService::NetLink_ErrorBits() { return uint32_t(NetLink_State().error); }

bool NetGameService::LobbyReadStateBlock(uint8_t* out28) {
  const LobbySystem& s = LobbySystem_Get();
  if (!out28 || !s.lobby) return false;
  std::memcpy(out28, s.localBlock, kLobbyBlockABytes);
  return true;
}

int32_t NetGameService::LobbyGamePhase() {
  const LobbySystem& s = LobbySystem_Get();
  return s.lobby ? int32_t(s.lobby->data.phase) : -1;
}

void NetGameService::LobbyStoreStateBlock(const uint8_t* block28) {
  LobbySystem& s = LobbySystem_Get();
  if (!block28 || std::memcmp(s.localBlock, block28, kLobbyBlockABytes) == 0) return;
  std::memcpy(s.localBlock, block28, kLobbyBlockABytes);
  s.sendStatusNow = true;
}
