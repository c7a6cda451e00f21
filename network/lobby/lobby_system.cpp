/*
 * Runs a single lobby as a state machine held in g_lobby, from creating or joining through the
 * match to the return or the leave. LobbySystem_Update drives it: it updates the backend and
 * connections, polls the current state, then steps the search and the quick match. Lobby_SetState
 * does the exit and entry work of a change and reports it, while startup and shutdown set the
 * state directly. The host also writes a phase into the lobby's data, and the other members choose
 * their own next state from it. Lobby_Leave tears a lobby down and uses state 19 to wait for the
 * connections to close. LobbySystem_Startup must have succeeded before a lobby can be created or
 * joined.
 */
#include "network/lobby/lobby_system.h"
#include "network/game/net_game_connections.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/frontend_service.h"
#include "network/online/net_link.h"
#include "network/online/online_services.h"
#include "network/online/store_services.h"
#include "network/online/chat.h"
#include "network/lobby/lobby_console.h"
#include "network/lobby/lobby_migration.h"
#include "network/online/automatch.h"

void LobbySearch_Update();

namespace {
LobbySystem g_lobby;
// Replaceable time sources; while these are null the frame clock supplies both the step and the
// current time.
float (*g_lobbyFrameSeconds)() = nullptr;
double (*g_lobbyClock)() = nullptr;
bool g_traceLobby = false;
int32_t g_lobbyNumTeamsVar = 0;
constexpr double kLobbyPublishSeconds = 2.0;

// The backend every step of which is done at once, while none is selected.
class NullLobbyBackend final : public LobbyBackend {
 public:
  uint32_t BackendId() const override { return 0; }
};
NullLobbyBackend g_nullBackend;

float LsFrameSeconds() { return g_lobbyFrameSeconds ? g_lobbyFrameSeconds() : FrameClock_Get().frameDelta; }
double LsNowSeconds() { return g_lobbyClock ? g_lobbyClock() : double(FrameClock_Get().realTotal); }

// Wider than the test in LobbySystem_Update: startup may run while the link is still connecting,
// but updates wait until it is connected with a level above 0.
bool LsLinkAllowsLobby() {
  const int32_t status = NetLink_Status();
  return status == kNetLinkConnecting || status == kNetLinkOnlineConfig ||
         (status == kNetLinkConnected && NetLink_Level() > 0);
}

void LsEvent(int32_t kind, const void* argument) {
  if (g_lobby.callbacks.event) g_lobby.callbacks.event(kind, argument);
}

// Does nothing except on the host, so the entry steps that all members share can call it without a
// check of their own. An unchanged phase raises no event and does not mark the data as changed.
void LsSetPhase(uint8_t phase) {
  Lobby* lobby = g_lobby.lobby;
  if (!lobby || !Lobby_IsHost() || lobby->data.phase == phase) return;
  const int32_t previous = lobby->data.phase;
  lobby->data.phase = phase;
  lobby->dataChanged = 1;
  LsEvent(kLobbyEventPhase, &previous);
}

void LsDestroyLobby() {
  Lobby* lobby = g_lobby.lobby;
  if (!lobby) return;
  // Cleared before the delete, so that code reached from the destructor finds no lobby rather than
  // one half destroyed.
  g_lobby.lobby = nullptr;
  delete lobby;
  g_lobbyNumTeamsVar = 0;
}

void LsEnterPreGame() {
  LobbySystem& s = g_lobby;
  s.statusTimer = 0.0f;
  s.keepAliveTimer = 0.0f;
  LsSetPhase(0);
  // Lobby_SetState remembers the counter on the way out of state 2, and the host raises it when a
  // match ends. Remembered 4 against a lobby still at 4 means that match is running; against 5 it
  // is over.
  s.joiningGameInProgress = s.lobby && s.rememberedMatchCounter == s.lobby->data.matchCounter;
  if (s.joiningGameInProgress) s.gameRunning = true;
  s.migratingInGame = false;
}

void LsEnterStartHandshake() {
  LobbySystem& s = g_lobby;
  s.stateTimer = 30.0f;
  s.hostAddressDone = false;
  // Joined marks from an earlier match would let the host's wait end too soon. A member entering a
  // running game keeps them, as the others are already in it.
  if (s.lobby && (Lobby_IsHost() || !s.joiningGameInProgress)) {
    for (uint32_t i = 0; i < s.lobby->memberCount; ++i) s.lobby->players[i]->info.joinedNetGame = 0;
  }
  LsSetPhase(4);
}

void LsEnterGameLoading() {
  LobbySystem& s = g_lobby;
  s.stateTimer = 30.0f;
  LsSetPhase(5);
  if (OnlineConfigService* config = OnlineConfigService_Get()) {
    OnlineConfigService::Progress& p = config->progress[s.ranked ? 0 : 1];
    if (Lobby_IsHost()) ++p.spare;
    // Counted when loading begins, so a match without a finished step to go with it lowers
    // CompletionEvaluator's ratio: 7 of 9 gives 0.75, 7 of 10 gives 7.5 / 11, about 0.68.
    ++p.totalSteps;
    config->progressValid = true;
  }
}

void LsEnterInGame() {
  LobbySystem& s = g_lobby;
  s.statusTimer = 0.0f;
  LsSetPhase(6);
  s.returnNow = false;
  s.migratingInGame = false;
  s.localReady = false;
  s.enteredGame = true;
  s.sendStatusNow = true;
  s.gameRunning = true;
}

void LsEnterEndingGame() {
  LobbySystem& s = g_lobby;
  s.migratingInGame = false;
  if (s.lobby && Lobby_IsHost()) {
    // Raised before the phase is set, so a listener of the phase event already sees the new
    // counter. Members compare it with their remembered value to tell that this match has ended.
    ++s.lobby->data.matchCounter;
    LsSetPhase(7);
    // Set again because LsSetPhase leaves it alone when the phase is already 7, and the new
    // counter must still count as a change.
    s.lobby->dataChanged = 1;
  }
  s.stateTimer = 60.0f;
  LobbyBackend_Get() ? LobbyBackend_Get()->BeginScoreUpload() : void();
  s.hostAddressDone = false;
}

// Removes a member on the host and tells the others.
void LsDropMember(uint32_t index, uint32_t reason) {
  LobbySystem& s = g_lobby;
  if (!s.lobby || index >= s.lobby->memberCount) return;
  // Read before the removal, after which this index may no longer hold the member. The id is still
  // needed to tell the others and to close the connection.
  const uint32_t id = s.lobby->players[index]->info.memberId;
  if (!Lobby_RemovePlayerAt(index, reason)) return;
  if (!s.host) return;
  uint8_t body[4];
  NetWire_PutU32(body, id);
  s.host->BroadcastExcept(kLobbyMsgRemoved, 4, body, &id);
  s.host->DisconnectMember(&id, reason);
}

// Two waits under the ten seconds set by Lobby_SetState: first for the backend, after which the
// host's own client connects, then for the lobby information to arrive. The host thus enters its
// lobby through a connection, as the others do.
void LsUpdateCreating() {
  LobbySystem& s = g_lobby;
  if (s.stateTimer < 0.0f) {
    Lobby_Leave(11);
    return;
  }
  if (!s.backendReady) {
    LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
    if (b->UpdateMaxMembers()) {
      s.backendReady = true;
      Lobby_ConnectLocalClient();
    }
    return;
  }
  if (s.lobbyInfoReceived) Lobby_SetState(2);
}

void LsUpdatePreGame() {
  LobbySystem& s = g_lobby;
  if (!s.lobby) return;
  // The NAT score can change as members come and go, so the rating is refreshed here and a new one
  // is sent with the next status.
  if (QualityMeter_Update(&s.lobby->meter)) {
    s.lobby->rating = int8_t(s.lobby->meter.rating);
    s.sendStatusNow = true;
  }
  if (Lobby_IsHost()) {
    // A request made while a team is still empty stays pending and is taken up once
    // Lobby_CanStartGame agrees.
    if (s.startRequested && Lobby_CanStartGame()) {
      s.startRequested = false;
      Lobby_StartGame();
    }
    return;
  }
  // Members other than the host follow its phase: 1 and 2 lead to the migration states, 3 to join
  // approval and 4 to 6 into an unranked match. One who finds a game in progress stays here until
  // a start is asked for.
  switch (s.lobby->data.phase) {
    case 1:
      // The host hands its role to a better-rated member before the match.
      if (Lobby_MigrationOptions().bestHostFirst) Lobby_SetState(8);
      else Lobby_Leave(3);
      break;
    case 2:
      Lobby_SetState(9);
      break;
    case 3:
      Lobby_SetState(12);
      break;
    case 4:
    case 5:
    case 6:
      if (s.ranked) Lobby_Leave(3);
      else if (!s.joiningGameInProgress) Lobby_SetState(13);
      break;
    case 0:
    case 7:
      s.joiningGameInProgress = false;
      s.gameRunning = false;
      break;
    default:
      break;
  }
}

void LsUpdateConnecting() {
  LobbySystem& s = g_lobby;
  if (!s.client) {
    Lobby_Leave(20);
    return;
  }
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  NetAddress address;
  uint32_t ports = 0;
  // Polled on each update until the backend has an address to connect to; the timer below ends the
  // wait.
  if (b->JoinSearchResult(s.selectedResult, &address, &ports)) {
    if (s.state != 4) return;  // the backend left the lobby
    uint8_t request[kLobbyJoinBytes] = {};
    // The ping measured by the search travels in the request at byte 100, written low in the call
    // order so that JoinRequest_Fill runs on a buffer that already has it.
    if (s.results && s.selectedResult < s.resultCount) NetWire_PutU32(request + 100, s.results[s.selectedResult].ping);
    JoinRequest_Fill(request);
    s.client->Connect(address, &ports, request, kLobbyJoinBytes);
    s.sendStatusNow = false;
    Lobby_SetState(5);
    return;
  }
  // The state is tested again because the backend call may have left the lobby, and a second leave
  // would overwrite the first reason. The code starts as 11 on entry to state 4.
  if (s.state == 4 && s.stateTimer <= 0.0f) Lobby_Leave(s.connectFailureCode);
}

// The host waits up to 30 seconds for the members to join the net game, drops those who have not
// and moves on. The others wait until its phase shows loading or play.
void LsUpdateStartHandshake() {
  LobbySystem& s = g_lobby;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  if (!s.hostAddressDone) {
    // The host's address is written for the transport the game will use.
    NetTransportService_Kind() = int32_t(NetSession_ChooseTransportKind());
    s.hostAddressDone = b->FormatHostAddress();
    // Formatting the address can itself end in a leave; going on would pull the lobby back out of
    // state 19.
    if (s.state == 19) return;
  }
  // After a migration during play the match is already loaded, so state 14 is skipped, and with it
  // a second count of the same match in the progress record.
  if (s.migratingInGame) s.followUpState = 15;
  const int32_t next = s.followUpState;
  if (Lobby_IsHost()) {
    if (!s.lobby) return;
    uint32_t missing = 0;
    for (uint32_t i = 0; i < s.lobby->memberCount; ++i)
      if (!s.lobby->players[i]->info.joinedNetGame) ++missing;
    if (s.stateTimer > 0.0f && missing) return;
    if (!s.hostAddressDone) {
      if (s.stateTimer <= 0.0f) Lobby_Leave(11);
      return;
    }
    // Runs from the last index down, so a removal does not disturb the indices still to be
    // visited.
    for (uint32_t i = s.lobby->memberCount; i-- > 0;)
      if (!s.lobby->players[i]->info.joinedNetGame) LsDropMember(i, 4);
    Lobby_SetState(next);
    return;
  }
  if (s.hostAddressDone && s.lobby && (s.lobby->data.phase == 5 || s.lobby->data.phase == 6)) {
    Lobby_SetState(next);
    return;
  }
  if (s.joiningGameInProgress && s.stateTimer <= 0.0f) Lobby_Leave(11);
}

// Gives a member who is not in the net game a grace time, counted down by the host. Members who
// are in it keep what is left of theirs.
void LsUpdateInGame() {
  LobbySystem& s = g_lobby;
  if (!Lobby_IsHost() || !s.lobby) return;
  const float dt = LsFrameSeconds();
  for (uint32_t i = s.lobby->memberCount; i-- > 0;) {
    LobbyPlayer* p = s.lobby->players[i];
    if (p->info.joinedNetGame) continue;
    p->graceTimer -= dt;
    if (p->graceTimer < 0.0f) LsDropMember(i, 3);
  }
}

void LsUpdatePostGame() {
  LobbySystem& s = g_lobby;
  if (s.enteredGame) {
    s.enteredGame = false;
    s.sendStatusNow = true;
  }
  // The in-game flow has left the match's level for the front end: the
  // lobby may take its players back once its post-game time has run.
  if (GameFlow_Vars().mode.current == kTopModeFrontEnd) s.returnNow = true;
  // Needs both the front end and the end of the 15 seconds set on entry. It then overrides the
  // waits below, so a member whose status never clears cannot hold the others.
  const bool r = s.returnNow && s.stateTimer <= 0.0f;
  if (!s.lobby) return;
  if (Lobby_IsHost()) {
    for (uint32_t i = 0; i < s.lobby->memberCount; ++i)
      if (s.lobby->players[i]->info.enteredGame && !r) return;
  } else if (s.lobby->data.phase == 7 && !r && s.rememberedMatchCounter != s.lobby->data.matchCounter) {
    return;
  }
  LsSetPhase(0);
  // The phase may go back to 0 before this player has reached the front end; the lobby itself is
  // not left or resumed until then.
  if (!s.returnNow && !r) return;
  // An error recorded during the match or a timed-out score upload leads to a leave here, as do
  // ranked matches.
  if (s.returnToLobbyEnabled && !s.noReturn && !s.ranked && s.errorCode == 0) Lobby_SetState(18);
  else Lobby_Leave(s.errorCode);
}

void LsUpdateReturning() {
  LobbySystem& s = g_lobby;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  // Holds a member back while the host still shows phase 7 for a match whose counter has moved on.
  // With any other phase the return can proceed.
  const bool ready = !s.lobby || s.lobby->data.phase == 0 ||
                     s.rememberedMatchCounter == s.lobby->data.matchCounter || s.lobby->data.phase != 7;
  if (ready && b->ClearHidden()) {
    LsSetPhase(0);
    Lobby_SetState(2);
  }
  if (s.stateTimer <= 0.0f) Lobby_Leave(11);
}

// Waits for the host's members, the client connection and the backend, in that order, but for 20
// seconds at most. The host connection is stopped by the exit step of Lobby_SetState, so
// Lobby_IsHost can still be true here.
void LsUpdateTerminated() {
  LobbySystem& s = g_lobby;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  if (s.stateTimer > 0.0f) {
    if (s.host && s.host->MemberCount() != 0) return;
    if (s.client && s.client->State() != 0) return;
    if (!b->LeaveComplete()) return;
  }
  Lobby_SetState(0);
}

void LsUpdateState() {
  LobbySystem& s = g_lobby;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  // Runs down in every state, also in those without a limit, where it simply goes negative. A
  // state that uses it must set it on entry.
  s.stateTimer -= LsFrameSeconds();
  switch (s.state) {
    case 1:
      LsUpdateCreating();
      break;
    case 2:
      LsUpdatePreGame();
      break;
    case 3:
      // The same result is tried again; because the state is already 3, Lobby_JoinSearchResult
      // goes past its password check this time.
      if (s.password[0]) Lobby_JoinSearchResult(s.selectedResult, false);
      else if (s.stateTimer <= 0.0f) Lobby_Leave(9);
      break;
    case 4:
      LsUpdateConnecting();
      break;
    case 5:
      if (s.client && s.client->State() == 2 && s.lobbyInfoReceived) Lobby_SetState(6);
      else if (s.stateTimer <= 0.0f) Lobby_Leave(11);
      break;
    case 6:
      if (b->UpdateMaxMembers()) Lobby_SetState(2);
      else if (s.stateTimer <= 0.0f) Lobby_Leave(11);
      break;
    case 7:
    case 8:
    case 9:
      Lobby_UpdateMigration();
      break;
    case 10:
      Lobby_SetState(13);
      break;
    case 11:
      if (Lobby_IsHost()) {
        // Reserved extra seats get up to ten seconds to fill or clear before the start goes on.
        // The host then goes to migration if the best host is to be chosen first, else to approval
        // for ranked play, else straight to the handshake.
        if (s.stateTimer > 0.0f && Lobby_CountExtraSeats()) break;
        if (Lobby_MigrationOptions().bestHostFirst) Lobby_SetState(8);
        else if (s.ranked) Lobby_SetState(12);
        else Lobby_SetState(13);
      } else if (s.joiningGameInProgress) {
        if (s.ranked) Lobby_Leave(3);
        else Lobby_SetState(13);
      }
      break;
    case 12:
      if (Lobby_IsHost() && s.lobby) {
        bool waiting = false;
        for (uint32_t i = s.lobby->memberCount; i-- > 0;) {
          LobbyPlayer* p = s.lobby->players[i];
          if ((p->flags & kLobbyPlayerLocal) || p->info.joinApproved) continue;
          waiting = true;
          // Members get the first ten of the 20 seconds to be approved. After that the host drops
          // them, and the following update finds the list without them.
          if (s.stateTimer <= 10.0f) LsDropMember(i, 3);
        }
        if (waiting) break;
        b->ApproveJoin();
        if (s.joinApproved) Lobby_SetState(13);
        else if (s.stateTimer <= 0.0f) Lobby_Leave(11);
      } else {
        if (b->ApproveJoin()) {
          if (!s.joinApproved) {
            Lobby_Leave(11);
            break;
          }
          // Sends the new approval to the host, which waits in this state for each member's
          // joinApproved.
          s.sendStatusNow = true;
        }
        if (s.lobby && s.lobby->data.phase == 4) Lobby_SetState(13);
        else if (s.stateTimer <= 0.0f) Lobby_Leave(11);
      }
      break;
    case 13:
      LsUpdateStartHandshake();
      break;
    case 14: {
      OnlineConfigService* config = OnlineConfigService_Get();
      // The order matters: the backend is not asked to hide the lobby until the configuration
      // service has finished.
      if ((!config || config->Finish()) && b->SetHidden()) Lobby_SetState(15);
      else if (s.stateTimer <= 0.0f) Lobby_Leave(11);
      break;
    }
    case 15:
      LsUpdateInGame();
      break;
    case 16: {
      OnlineConfigService* config = OnlineConfigService_Get();
      if ((!config || config->Finish()) && b->PollScoreUpload()) {
        Lobby_SetState(17);
      } else if (s.stateTimer <= 0.0f) {
        // A late upload does not stop the sequence, but the error makes LsUpdatePostGame leave
        // instead of returning to the lobby.
        s.errorCode = 11;
        Lobby_SetState(17);
      }
      break;
    }
    case 17:
      LsUpdatePostGame();
      break;
    case 18:
      LsUpdateReturning();
      break;
    case 19:
      LsUpdateTerminated();
      break;
    default:
      break;
  }
}

// The connection object is kept and started again for later lobbies, so its callbacks are set
// once, at creation. False means there is no transport or the start failed.
bool LsStartHostConnection() {
  LobbySystem& s = g_lobby;
  if (!s.host) {
    NetTransportService* t = NetTransportService_Get();
    s.host = t ? t->CreateHostConnection() : nullptr;
    if (!s.host) return false;
    s.host->joinRequest = &Lobby_OnJoinRequest;
    s.host->memberAccepted = &Lobby_OnMemberAccepted;
    s.host->memberLost = &Lobby_OnMemberLost;
    s.host->message = &Lobby_OnMemberMessage;
  }
  uint32_t tag = kLobbyProtocolTag;
  return s.host->Start(&tag);
}

// The client is made anew for each lobby, unlike the host connection, so nothing of the previous
// one carries over. Without a transport it stays null, and LsUpdateConnecting then leaves with
// reason 20.
void LsReplaceClientConnection(bool refuse) {
  LobbySystem& s = g_lobby;
  delete s.client;
  s.client = nullptr;
  NetTransportService* t = NetTransportService_Get();
  s.client = t ? t->CreateClientConnection(refuse) : nullptr;
  if (!s.client) return;
  s.client->message = &Lobby_OnHostMessage;
  s.client->connectionLost = &Lobby_OnHostConnectionLost;
}

void LsSetTeamCountVar(uint8_t count) {
  if (g_lobbyNumTeamsVar != int32_t(count)) g_lobbyNumTeamsVar = count;
}

// The host's own member id is named in the lobby's data once its client
// connection has been accepted.
}  // namespace

Lobby* LobbyBackend::CreateLobby(uint32_t maxPlayers, uint32_t privateSlots, const uint8_t* settings52,
                                 uint8_t allowJoinInProgress) {
  return new Lobby(maxPlayers, privateSlots, settings52, allowJoinInProgress);
}

// The default approves at once, so a backend without an approval step of its own passes state 12
// without waiting.
bool LobbyBackend::ApproveJoin() {
  g_lobby.joinApproved = true;
  return true;
}

Lobby::Lobby(uint32_t maxPlayers, uint32_t privateSlots, const uint8_t* settings52, uint8_t allowJoinInProgress) {
  // Corrected first because the private slots are limited by it: 6 private slots in a lobby of 4
  // become 4.
  if (maxPlayers == 0 || maxPlayers > kLobbyMaxPlayers) maxPlayers = kLobbyMaxPlayers;
  data.maxPlayers = uint8_t(maxPlayers);
  data.privateSlots = uint8_t(privateSlots < maxPlayers ? privateSlots : maxPlayers);
  NetTransportService* t = NetTransportService_Get();
  data.port = t ? t->DefaultPort() : 3658;
  data.allowJoinInProgress = allowJoinInProgress;
  if (settings52) std::memcpy(data.settings, settings52, kLobbySettingsBytes);
  // Computes a first rating at once. The lobby is not yet in g_lobby, so the NAT score is 0: 0.5,
  // 0.4375 and 0 give 0.3125 / 3 * 10 = 1.04, rounded up to 2. LsUpdatePreGame raises it when the
  // NAT type is known.
  QualityMeter_AddEvaluators(&meter, LobbySystem_Evaluators());
  rating = int8_t(meter.rating);
}

// Goes over every slot, not just the members, because Lobby_CreatePlayerObjects fills unused slots
// too.
Lobby::~Lobby() {
  for (LobbyPlayer*& p : players) {
    delete p;
    p = nullptr;
  }
}

// Fills all slots up to maxPlayers in advance and keeps those already there, so a repeated call
// adds just what is missing. A lobby that supplies no player of its own gets a plain one.
void Lobby_CreatePlayerObjects(Lobby* lobby) {
  if (!lobby) return;
  for (uint32_t i = 0; i < lobby->data.maxPlayers; ++i) {
    if (lobby->players[i]) continue;
    lobby->players[i] = lobby->CreatePlayer();
    if (!lobby->players[i]) lobby->players[i] = new LobbyPlayer;
    lobby->players[i]->owner = lobby;
  }
}

LobbySystem& LobbySystem_Get() { return g_lobby; }
void LobbySystem_SetFrameSeconds(float (*seconds)()) { g_lobbyFrameSeconds = seconds; }
void LobbySystem_SetClock(double (*seconds)()) { g_lobbyClock = seconds; }

void LobbySystem_RegisterCommands() {
  if (!Console_FindVariable(u"Network.TraceLobby")) {
    ConsoleVariable* v = Console_RegisterVariable(u"Network.TraceLobby", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceLobby));
    ConsoleVariable_SetHelp(v, "Prints each change of the lobby's state and its members, and of the quick match's.");
  }
  if (!Console_FindVariable(u"Network.Lobby.ErrorCode")) {
    ConsoleVariable* v = Console_RegisterVariable(u"Network.Lobby.ErrorCode", kConsoleVarInt,
                                                  ConsoleVarDesc_Int(&g_lobby.errorCode, -1, 30));
    ConsoleVariable_SetHelp(v, "The lobby's last error or leave reason.");
  }
  if (!Console_FindVariable(u"Network.Lobby.NumTeams")) {
    ConsoleVariable* v = Console_RegisterVariable(u"Network.Lobby.NumTeams", kConsoleVarInt,
                                                  ConsoleVarDesc_Int(&g_lobbyNumTeamsVar, 0, 4));
    ConsoleVariable_SetHelp(v, "The lobby's team count.");
  }
  LobbyConsole_Register();
}

bool LobbySystem_Tracing() { return g_traceLobby; }
float LobbySystem_FrameSeconds() { return LsFrameSeconds(); }

void LobbySystem_Startup() {
  LobbySystem& s = g_lobby;
  // Returns quietly while the link is not far enough along, so startup can be tried again later.
  if (s.initialised || !LsLinkAllowsLobby()) return;
  s.state = 0;
  s.savedState = 0;
  s.errorCode = 0;
  s.migrationHostMode = 0;
  if (!s.results) s.results = new LobbySearchEntry[kLobbySearchResults];
  s.resultCount = 0;
  for (uint32_t i = 0; i < kLobbySearchResults; ++i) s.sorted[i] = uint16_t(i);
  s.gameRunning = false;
  s.password[0] = 0;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  b->Reset();
  std::memset(s.localName, 0, sizeof s.localName);
  b->LocalUserName(s.localName, kLobbyNameChars);
  s.localName[kLobbyNameChars - 1] = 0;
  std::memset(s.localBlock, 0, sizeof s.localBlock);
  // Must precede the first lobby, whose constructor takes these evaluators into its meter.
  LobbySystem_CreateEvaluators();
  s.initialised = true;
  s.lobbyInfoReceived = false;
  s.stateTimer = 0.0f;
  s.timeInState = 0.0f;
  Chat_Init();
}

// The lobby goes first, while the connections and evaluators it refers to still exist. The state
// is set to 0 directly, so no exit steps run and no state event is sent; the backend is told here
// instead.
void LobbySystem_Shutdown() {
  LobbySystem& s = g_lobby;
  if (!s.initialised) return;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  if (s.lobby) {
    Lobby_RemoveAllPlayers();
    LsDestroyLobby();
  }
  if (s.state != 0) b->OnLobbyLeft();
  Chat_Shutdown();
  delete[] s.results;
  s.results = nullptr;
  s.resultCount = 0;
  s.invitePending = false;
  s.invitedToGame = false;
  s.ranked = false;
  s.state = 0;
  s.membersChanged = true;
  s.initialised = false;
  if (s.client) {
    if (s.client->State() == 2) s.client->Disconnect(true, 2);
    delete s.client;
    s.client = nullptr;
  }
  if (s.host) {
    if (s.host->Active()) s.host->Stop();
    delete s.host;
    s.host = nullptr;
  }
  b->LeaveStoreLobby();
  LobbySystem_DestroyEvaluators();
}

void LobbySystem_Reset() {
  if (g_lobby.initialised) LobbySystem_Shutdown();
  // After a shutdown these pointers are null and the deletes do nothing. They matter for a system
  // that was never started, whose objects the assignment below would otherwise lose.
  delete[] g_lobby.results;
  delete g_lobby.lobby;
  delete g_lobby.client;
  delete g_lobby.host;
  LobbySystem_DestroyEvaluators();
  RecentLobbyRing_Reset();
  g_lobby = LobbySystem{};
  g_lobbyNumTeamsVar = 0;
}

// The exit steps come first, then the entry steps, and s.state changes after both, so entry code
// still sees the old state. Asking for the current state does nothing and does not restart its
// timer.
void Lobby_SetState(int32_t state) {
  LobbySystem& s = g_lobby;
  if (state == s.state) return;
  s.targetState = state;
  // Exit steps.
  if (s.state == 2 && s.lobby && (s.lobby->data.phase != 0 || state == 11))
    s.rememberedMatchCounter = s.lobby->data.matchCounter;
  if (s.state >= 7 && s.state <= 9) s.savedState = 0;
  // Must come before the entry steps, since LsEnterPreGame can set the flag again for a game still
  // in progress.
  if (s.state == 15) s.gameRunning = false;
  if (s.state == 19) {
    if (s.host && s.host->Active()) s.host->Stop();
    if (LobbyBackend* b = LobbyBackend_Get()) b->OnLobbyLeft();
    // Reason 27 is a leave made to take up an invitation. LobbySystem_Update accepts one only with
    // no error set, so it has to be cleared here.
    if (s.errorCode == 27) s.errorCode = 0;
  }
  // Entry steps.
  switch (state) {
    case 1:
      s.backendReady = false;
      s.stateTimer = 10.0f;
      break;
    case 2:
      LsEnterPreGame();
      break;
    case 3:
      s.stateTimer = 30.0f;
      break;
    case 4:
      s.connectFailureCode = 11;
      s.stateTimer = 120.0f;
      break;
    case 5:
      s.stateTimer = 120.0f;
      break;
    case 6:
      s.stateTimer = 120.0f;
      if (LobbyBackend* b = LobbyBackend_Get()) b->CreateStoreLobby(false);
      break;
    case 7:
    case 8:
    case 9:
      s.targetState = state;
      Lobby_BeginMigration();
      break;
    case 11:
      s.stateTimer = 10.0f;
      break;
    case 12:
      s.stateTimer = 20.0f;
      LsSetPhase(3);
      break;
    case 13:
      LsEnterStartHandshake();
      break;
    case 14:
      LsEnterGameLoading();
      break;
    case 15:
      LsEnterInGame();
      break;
    case 16:
      LsEnterEndingGame();
      break;
    case 17:
      s.stateTimer = 15.0f;
      break;
    case 18:
      s.stateTimer = 10.0f;
      s.localReady = false;
      s.joiningGameInProgress = false;
      s.sendStatusNow = true;
      break;
    case 19:
      s.stateTimer = 20.0f;
      break;
    default:
      break;
  }
  const int32_t previous = s.state;
  s.timeInState = 0.0f;
  s.state = state;
  if (g_traceLobby) Console_PrintfNarrow("Lobby: state %d -> %d", previous, state);
  // Sent last, so a listener sees the new state with its timer set and gets the old one as the
  // argument.
  LsEvent(kLobbyEventState, &previous);
}

void LobbySystem_Update() {
  LobbySystem& s = g_lobby;
  if (!s.initialised || NetLink_Status() != kNetLinkConnected || NetLink_Level() <= 0) return;
  Chat_Update();
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  b->Update();
  // An invitation is taken up only on the front end's lobby-ready state.
  const bool inviteMoment = GameFlow_Vars().mode.current == kTopModeFrontEnd && FrontEndService_Get()->State() == 8;
  // Taken up over several updates when a lobby is open: the first leaves with reason 27, and once
  // state 0 is reached the join follows. The invited lobby is expected as the first search result.
  if (s.invitePending && s.errorCode == 0 && inviteMoment) {
    if (Automatch_State() != 0) Automatch_Cancel();  // the invitation wins
    if (s.state == 0) {
      s.invitePending = false;
      s.invitedToGame = true;
      s.ranked = s.results && s.resultCount ? s.results[0].ranked : false;
      s.joiningGameInProgress = false;
      Lobby_JoinSearchResult(0, false);
    } else if (s.lobby) {
      Lobby_Leave(27);
    }
  }
  if (s.state != 0) {
    if (NetLink_State().error & 0x200) {
      if (s.state != 19) Lobby_Leave(16);
    } else if (s.state != 19 && (s.state < 7 || s.state > 9)) {
      // Held back during the migration states 7 to 9 and while leaving.
      Lobby_HostBroadcast();
    }
    if (s.host && s.host->Active()) s.host->Update();
    if (s.client && s.client->State() != 0) s.client->Update();
  }
  s.timeInState += LsFrameSeconds();
  LsUpdateState();
  LobbySearch_Update();
  LobbySearch_Step();
  // Quick match, once the lobby pages set it up.
  Automatch_Update();
  // Settings changed in quick succession go out together: the flag waits until more than two
  // seconds have passed since the last publication.
  if (s.lobby && s.lobby->publishPending && LsNowSeconds() - s.lobby->publishTime > kLobbyPublishSeconds) {
    s.lobby->PublishSettings();
    s.lobby->publishPending = 0;
    s.lobby->publishTime = LsNowSeconds();
  }
}

// Works from state 0 alone. A failure records an error and leaves the state at 0, so the caller
// has to look at the error code; on success state 1 carries on the work.
void Lobby_Create(uint32_t maxPlayers, uint32_t privateSlots, uint8_t teamCount, const uint8_t* settings52) {
  LobbySystem& s = g_lobby;
  if (!s.initialised || s.state != 0) return;
  s.connectedToDedicatedServer = false;
  s.errorCode = 0;
  s.localReady = false;
  s.joinApproved = false;
  s.rememberedMatchCounter = 0;
  s.localTeamChoice = kLobbyNoTeam;
  Chat_ResetBuffers();
  LsReplaceClientConnection(false);
  if (!LsStartHostConnection()) {
    s.errorCode = 20;
    return;
  }
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  // Any old lobby goes before the new one is made, which also means the new meter finds no lobby
  // when it is first computed.
  LsDestroyLobby();
  s.lobby = b->CreateLobby(maxPlayers, privateSlots, settings52, s.allowJoinInProgress);
  if (!s.lobby) {
    s.errorCode = 1;
    return;
  }
  Lobby_CreatePlayerObjects(s.lobby);
  if (teamCount > kLobbyTeamCount) teamCount = kLobbyTeamCount;
  s.lobby->data.teamCount = teamCount;
  LsSetTeamCountVar(teamCount);
  s.lobby->dataChanged = 0;
  s.lobby->publishPending = 0;
  s.lobby->publishTime = LsNowSeconds();
  b->CreateStoreLobby(true);
  s.noReturn = false;
  Lobby_SetState(1);
}

void Lobby_JoinSearchResult(uint32_t index, bool sorted) {
  LobbySystem& s = g_lobby;
  if (!s.initialised) return;
  // From here on the index is the real one in results, and that is what selectedResult keeps.
  if (sorted && s.callbacks.compare && index < s.resultCount) index = s.sorted[index];
  s.errorCode = 0;
  s.rememberedMatchCounter = 0;
  if (!s.results || index >= s.resultCount) {
    Lobby_Leave(1);
    return;
  }
  s.selectedResult = index;
  Chat_ResetBuffers();
  const LobbySearchEntry& result = s.results[index];
  // Stops here until a password is entered; LsUpdateState then calls again from state 3 with the
  // stored index, which must not be translated a second time.
  if (result.passworded && s.state != 3) {
    Lobby_SetState(3);
    return;
  }
  s.localReady = false;
  s.joinApproved = false;
  s.localTeamChoice = kLobbyNoTeam;
  s.noReturn = false;
  LobbyBackend* b = LobbyBackend_Get() ? LobbyBackend_Get() : &g_nullBackend;
  LsDestroyLobby();
  s.lobby = b->CreateLobby(result.capacity, result.privateSlots, nullptr, 0);
  if (!s.lobby) {
    Lobby_Leave(1);
    return;
  }
  // The lobby was made without settings, so they are taken from the search result: the attributes
  // at the start and the blob from byte 20.
  std::memcpy(s.lobby->data.settings, result.attributes, sizeof result.attributes);
  std::memcpy(s.lobby->data.settings + 20, result.blob, sizeof result.blob);
  Lobby_CreatePlayerObjects(s.lobby);
  LsReplaceClientConnection(result.directAddress != 0);
  Lobby_SetState(4);
}

// Turns a leave reason into the close reason sent over the connections: 11 becomes 4, for example,
// and one not listed, such as 16, becomes 1.
uint32_t Lobby_LeaveCloseReason(int32_t reason) {
  switch (reason) {
    case 0:
    case 2:
      return 2;
    case 3:
      return 3;
    case 8:
      return 6;
    case 10:
      return 7;
    case 11:
      return 4;
    case 20:
      return 5;
    case 22:
      return 10;
    case 23:
      return 8;
    default:
      return 1;
  }
}

void Lobby_Leave(int32_t reason) {
  LobbySystem& s = g_lobby;
  if (s.state == 19 && reason == s.errorCode) return;
  if (g_traceLobby) Console_PrintfNarrow("Lobby: leaving in state %d, reason %d", s.state, reason);
  // Error 29 stays once set, whatever reason follows it.
  if (s.errorCode != 29) s.errorCode = reason;
  s.password[0] = 0;
  // During play with the link up the leave is only recorded. The match runs on, and
  // LsUpdatePostGame acts on the error afterwards.
  if (s.state == 15 && NetLink_Status() == kNetLinkConnected && NetLink_Level() >= 1) return;
  if (s.lobby) {
    Lobby_NotifyBackendOfLeave(reason);
    if (s.state != 19) Lobby_SetState(19);
    const uint32_t close = Lobby_LeaveCloseReason(reason);
    if (Lobby_IsHost()) {
      // Members are disconnected before the list is emptied, since their ids come from it.
      for (uint32_t i = 0; i < s.lobby->memberCount; ++i) {
        const uint32_t id = s.lobby->players[i]->info.memberId;
        s.host->DisconnectMember(&id, close);
      }
    }
    if (s.client && s.client->State() != 0) s.client->Disconnect(false, close);
    Lobby_RemoveAllPlayers();
    LsDestroyLobby();
  } else {
    // With no lobby there are no connections to wait for here, so state 19 is skipped.
    if (LobbyBackend* b = LobbyBackend_Get()) b->OnLobbyLeft();
    if (s.state != 0) Lobby_SetState(0);
  }
  s.joiningGameInProgress = false;
  s.connectedToDedicatedServer = false;
  s.startRequested = false;
  s.migratingInGame = false;
  s.invitedToGame = false;
  s.enteredGame = false;
  s.gameStatus = false;
}

// True means a leave was asked for, not that it is complete: state 19 may still be running, or the
// leave may be waiting for the match to end.
bool Lobby_LeaveIfActive(int32_t reason) {
  if (!g_lobby.initialised || g_lobby.state == 0 || g_lobby.state == 19) return false;
  Lobby_Leave(reason);
  return true;
}

// The host needs at least one player in each team. Another member may start only to enter a game
// already in progress.
bool Lobby_CanStartGame() {
  LobbySystem& s = g_lobby;
  if (!s.lobby || s.lobby->data.teamCount == 0 || s.state != 2) return false;
  if (!Lobby_IsHost()) return s.joiningGameInProgress;
  for (uint32_t t = 0; t < s.lobby->data.teamCount && t < kLobbyTeamCount; ++t)
    if (s.lobby->teams[t].count == 0) return false;
  return true;
}

void Lobby_StartGame() {
  // A start that is not possible ends the lobby with reason 1, so callers test Lobby_CanStartGame
  // first, as LsUpdatePreGame does.
  if (!Lobby_CanStartGame()) {
    Lobby_Leave(1);
    return;
  }
  Lobby_SetState(11);
}

void Lobby_EndGame() {
  if (g_lobby.lobby && g_lobby.state == 15) Lobby_SetState(16);
}

bool Lobby_StartHostConnection() { return LsStartHostConnection(); }

void Lobby_ConnectLocalClient() {
  LobbySystem& s = g_lobby;
  if (!s.host || !s.host->Active() || !s.lobby || !s.client) return;
  NetTransportService* t = NetTransportService_Get();
  if (!t) return;
  const NetAddress address = t->LocalAddress();
  const uint32_t port = s.host->Tag() & 0xFFFFu;
  // The same port fills both halves: 0x1234 becomes 0x12341234.
  uint32_t ports = port | (port << 16);
  uint8_t request[kLobbyJoinBytes] = {};
  JoinRequest_Fill(request);
  s.client->Connect(address, &ports, request, kLobbyJoinBytes);
}

// Longer text is cut and a null one clears the description. The terminator can land at index
// kLobbyDescriptionChars, so the array needs one element more than that.
bool Lobby_SetDescription(const char16_t* text) {
  LobbySystem& s = g_lobby;
  uint32_t n = 0;
  while (text && n < kLobbyDescriptionChars && text[n]) {
    s.description[n] = text[n];
    ++n;
  }
  s.description[n] = 0;
  if (s.lobby) s.lobby->publishPending = 1;
  return true;
}

// Depends on the running host connection rather than on the id in the lobby's data, so it holds
// from the start of creation until the connection stops.
bool Lobby_IsHost() { return g_lobby.host && g_lobby.host->Active(); }
// Leaves out creating (1), joining (3 to 6) and leaving (19).
bool Lobby_IsJoined() { return g_lobby.state == 2 || (g_lobby.state >= 7 && g_lobby.state <= 18); }
uint32_t Lobby_GetNumPlayers() { return g_lobby.lobby ? g_lobby.lobby->memberCount : 0; }
uint32_t Lobby_GetNumTeams() { return g_lobby.lobby ? g_lobby.lobby->data.teamCount : 0; }

LobbyPlayer* Lobby_FindLocalPlayer(Lobby* lobby) {
  if (!lobby) return nullptr;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i]->flags & kLobbyPlayerLocal) return lobby->players[i];
  return nullptr;
}
LobbyPlayer* Lobby_GetLocalPlayer() { return Lobby_FindLocalPlayer(g_lobby.lobby); }

LobbyPlayer* Lobby_FindPlayerByMemberId(uint32_t memberId) {
  Lobby* lobby = g_lobby.lobby;
  if (!lobby) return nullptr;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i]->info.memberId == memberId) return lobby->players[i];
  return nullptr;
}

LobbyPlayer* Lobby_FindPlayerByIdentity(const uint8_t* identity32) {
  Lobby* lobby = g_lobby.lobby;
  if (!lobby || !identity32) return nullptr;
  // Compares the first 16 bytes only, which is why Lobby_MarkMemberInNetGame can pass a 16-byte
  // user id padded with zeros.
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (std::memcmp(lobby->players[i]->info.identity, identity32, 16) == 0) return lobby->players[i];
  return nullptr;
}

bool Lobby_MarkMemberInNetGame(const uint8_t* userId16, uint32_t netPlayerId) {
  if (!userId16) return false;
  uint8_t identity[32] = {};
  std::memcpy(identity, userId16, 16);
  LobbyPlayer* p = Lobby_FindPlayerByIdentity(identity);
  if (!p) return false;
  // This is the mark the host waits for in LsUpdateStartHandshake, and it also stops the grace
  // countdown in LsUpdateInGame.
  p->info.joinedNetGame = 1;
  p->info.netPlayerId = netPlayerId;
  p->flags |= kLobbyPlayerChanged;
  g_lobby.membersChanged = true;
  return true;
}

LobbyPlayer* Lobby_GetHostPlayer() {
  // An id of 0 means no host is named yet, so it is not searched for.
  if (!g_lobby.lobby || g_lobby.lobby->data.hostMemberId == 0) return nullptr;
  return Lobby_FindPlayerByMemberId(g_lobby.lobby->data.hostMemberId);
}

// Adds up the extra seats of all members; the host in state 11 waits for the sum to reach 0 or for
// its timer.
uint32_t Lobby_CountExtraSeats() {
  Lobby* lobby = g_lobby.lobby;
  uint32_t n = 0;
  if (lobby)
    for (uint32_t i = 0; i < lobby->memberCount; ++i) n += lobby->players[i]->info.extraSeats;
  return n;
}
