// Host migration: the three migration states of the lobby (7 after host
// loss, 8 hand-over before a match, 9 migrating), their steps and the return
// to the state the lobby was in.
#include "network/lobby/lobby_migration.h"

#include <cstring>

#include "app/console.h"
#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"

// Moves the lobby to another host and brings its members back to it. Lobby_BeginMigration gives
// this machine its part, then Lobby_UpdateMigration drives two tracks side by side: the host mode
// (0 none, 1 new host, 2 old host) and the client step (0 idle, 1 closing the old link, 2
// reconnecting, 3 waiting for the lobby's data). Once both are 0, MgEnd picks the next state from
// savedState. Step and timers are file globals, while host mode, saved state and state timer sit
// in the shared LobbySystem.
float LobbySystem_FrameSeconds();
bool LobbySystem_Tracing();

namespace {

constexpr float kMigrationStateSeconds = 30.0f;
constexpr float kNewHostSeconds = 20.0f;
constexpr float kOldHostSeconds = 5.0f;
// The others give the new host this long to open its connection before
// they knock.
constexpr float kReconnectSettleSeconds = 1.0f;

LobbyMigrationOptions g_options = {true, false, false, false};
int32_t g_step = 0;
// Counts down for whichever host mode is active; entering mode 1 or 2 overwrites what was left.
float g_timer = 0.0f;
float g_sinceBegin = 0.0f;

LobbySystem& MgS() { return LobbySystem_Get(); }

void MgTrace(const char* what, int32_t a) {
  if (LobbySystem_Tracing()) Console_PrintfNarrow("Lobby: %s %d", what, a);
}

void MgEvent(int32_t kind, const void* argument) {
  if (MgS().callbacks.event) MgS().callbacks.event(kind, argument);
}

void MgSetPhase(uint8_t phase) {
  Lobby* lobby = MgS().lobby;
  if (!lobby || lobby->data.phase == phase) return;
  // Widened to 32 bits because the event's receiver copies four bytes from the argument.
  const int32_t previous = lobby->data.phase;
  lobby->data.phase = phase;
  lobby->dataChanged = 1;
  MgEvent(kLobbyEventPhase, &previous);
}

// A member id of 0 marks a seat whose owner has not come back yet, since Lobby_ClearMemberIds
// zeroes them all at the start.
bool MgAnyUnconnected() {
  Lobby* lobby = MgS().lobby;
  if (!lobby) return false;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i]->info.memberId == 0) return true;
  return false;
}

void MgRemoveZeroIds(uint32_t reason) {
  Lobby* lobby = MgS().lobby;
  if (!lobby) return;
  for (uint32_t i = 0; i < lobby->memberCount;) {
    // After a removal the index stays, so the player that moved into the slot is checked too; a
    // refused removal advances it, so the loop still ends.
    if (lobby->players[i]->info.memberId == 0 && Lobby_RemovePlayerAt(i, reason)) continue;
    ++i;
  }
  MgS().membersChanged = true;
}

// The short request a member sends the new host: its identity and whether
// it is in the match.
void MgFillRejoin(uint8_t* request48) {
  std::memset(request48, 0, kLobbyRejoinBytes);
  NetTransportService* t = NetTransportService_Get();
  StoreUserId id;
  if (t && t->LocalUserId(&id)) {
    // Written low byte first whatever the machine's byte order: an id of 0x0102 gives 02 01 and
    // six zeros. Without a local user id these bytes stay zero.
    for (int i = 0; i < 8; ++i) request48[i] = uint8_t(id.id >> (8 * i));
    for (int i = 0; i < 8; ++i) request48[8 + i] = uint8_t(id.spare >> (8 * i));
  }
  request48[40] = MgS().enteredGame ? 1 : 0;
}

// The new host, back with its members: it names itself host and sends
// everyone the whole picture again.
void MgAnnounceNewHost() {
  Lobby* lobby = MgS().lobby;
  if (!lobby) return;
  if (LobbyPlayer* local = Lobby_GetLocalPlayer()) {
    if (lobby->data.hostMemberId != local->info.memberId) {
      lobby->data.hostMemberId = local->info.memberId;
      lobby->dataChanged = 1;
    }
  }
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (!(lobby->players[i]->flags & kLobbyPlayerLocal)) lobby->players[i]->flags |= kLobbyPlayerResend;
  lobby->dataChanged = 1;
  MgS().membersChanged = true;
}

void MgLeave(int32_t reason) { Lobby_Leave(reason); }

// Called only when host mode and step are both 0. A host leaving state 8 goes on to the match;
// otherwise the saved state decides, so 15 leads to 10 if the phase is 8 and to 16 if not. A
// member in state 8 with saved state 2 stays put until the phase is 3 or 4, and is asked again on
// each update.
void MgEnd() {
  LobbySystem& s = MgS();
  Lobby* lobby = s.lobby;
  const uint8_t phase = lobby ? lobby->data.phase : 0;
  if (Lobby_IsHost()) {
    MgAnnounceNewHost();
    if (s.state == 8) {
      Lobby_SetState(s.ranked ? 12 : 13);
      return;
    }
    switch (s.savedState) {
      case 2: Lobby_SetState(2); return;
      case 15: Lobby_SetState(phase == 8 ? 10 : 16); return;
      case 17: Lobby_SetState(17); return;
      default: MgLeave(1); return;
    }
  }
  switch (s.savedState) {
    case 2:
      if (s.state != 8) Lobby_SetState(2);
      else if (phase == 3) Lobby_SetState(12);
      else if (phase == 4) Lobby_SetState(13);
      return;
    case 15: Lobby_SetState(phase == 8 ? 10 : 16); return;
    case 17: Lobby_SetState(17); return;
    default: return;
  }
}

}  // namespace

LobbyMigrationOptions& Lobby_MigrationOptions() { return g_options; }
int32_t Lobby_MigrationStep() { return g_step; }

void Lobby_ResetMigration() {
  g_options = LobbyMigrationOptions{};
  // The struct's own default is false, so this restores the value g_options starts with.
  g_options.inLobby = true;
  g_step = 0;
  g_timer = 0.0f;
  g_sinceBegin = 0.0f;
}

// Only a member can pass, never the host. State 2 depends on the inLobby option, states 15 and 17
// on inGame, and every other state refuses.
bool Lobby_MayMigrate() {
  const LobbySystem& s = MgS();
  if (!s.initialised || Lobby_IsHost() || !s.lobby) return false;
  if (s.errorCode == 27 || s.errorCode == 29) return false;
  if (s.connectedToDedicatedServer || s.joiningGameInProgress) return false;
  if (s.state == 2) return g_options.inLobby;
  if (s.state == 15 || s.state == 17) return g_options.inGame;
  return false;
}

void Lobby_EnterMigrationOnHostLoss(uint32_t closeReason) {
  LobbySystem& s = MgS();
  Lobby* lobby = s.lobby;
  if (!lobby) return;
  for (uint32_t i = 0; i < lobby->memberCount; ++i)
    if (lobby->players[i]->info.memberId == lobby->data.hostMemberId && !(lobby->players[i]->flags & kLobbyPlayerLocal)) {
      Lobby_RemovePlayerAt(i, closeReason);
      break;
    }
  // Cleared only after the loop, which needs the old id to find the departed host.
  lobby->data.hostMemberId = 0;
  lobby->dataChanged = 1;
  if (s.localReady) {
    s.localReady = false;
    s.sendStatusNow = true;
  }
  s.membersChanged = true;
  Lobby_SetState(7);
}

// The highest rating wins and a tie goes to the lower member id, so list order does not matter.
// Ratings 5, 9, 9 with ids 1, 8, 3 choose id 3: the second beats the first on rating, the third
// beats the second on id.
LobbyPlayer* Lobby_ChooseBestHost() {
  Lobby* lobby = MgS().lobby;
  if (!lobby || lobby->memberCount == 0) return nullptr;
  LobbyPlayer* best = lobby->players[0];
  for (uint32_t i = 1; i < lobby->memberCount; ++i) {
    LobbyPlayer* p = lobby->players[i];
    if (p->info.rating > best->info.rating ||
        (p->info.rating == best->info.rating && p->info.memberId < best->info.memberId))
      best = p;
  }
  return best;
}

void Lobby_BeginMigration() {
  LobbySystem& s = MgS();
  // Runs as the entry step of 7, 8 or 9: the state being left is still current.
  const int32_t target = s.targetState;
  s.stateTimer = kMigrationStateSeconds;
  s.savedState = s.state;
  g_sinceBegin = 0.0f;
  Lobby* lobby = s.lobby;
  // Remembered here because the phase can change during the migration; Lobby_UpdateMigrationHost
  // uses it to decide on phase 8.
  s.migratingInGame = g_options.markInGame && lobby && lobby->data.phase == 6;
  if (!lobby) return;
  if (Lobby_IsHost()) {
    LobbyPlayer* local = Lobby_GetLocalPlayer();
    if (local) {
      bool best = true;
      // Only a strictly higher rating takes the lobby away, so a tie keeps the present host.
      // Returning with mode and step at 0 lets the next update finish at once.
      for (uint32_t i = 0; i < lobby->memberCount; ++i)
        if (lobby->players[i]->info.rating > local->info.rating) best = false;
      if (best) return;  // this machine stays host
    }
    MgSetPhase(target == 9 ? 2 : 1);
    Lobby_HostBroadcast();
    Lobby_SetMigrationHostMode(2);
    Lobby_SetMigrationStep(1);
    return;
  }
  // Each member decides alone from its own list, so agreement on one new host depends on the lists
  // matching.
  LobbyPlayer* best = Lobby_ChooseBestHost();
  Lobby_SetMigrationHostMode(best && best == Lobby_GetLocalPlayer() ? 1 : 0);
  Lobby_SetMigrationStep(1);
}

void Lobby_SetMigrationHostMode(int32_t mode) {
  LobbySystem& s = MgS();
  if (mode == s.migrationHostMode) return;
  if (mode == 1) {
    // Stored before the call, because a failed start puts the mode back to 0 and a later write
    // would undo that.
    s.migrationHostMode = 1;
    Lobby_BecomeMigrationHost();
    return;
  }
  if (mode == 2) {
    g_timer = kOldHostSeconds;
    if (LobbyBackend* b = LobbyBackend_Get()) b->MigrationHost(false);
  }
  s.migrationHostMode = mode;
  MgTrace("migration host mode", mode);
}

void Lobby_BecomeMigrationHost() {
  LobbySystem& s = MgS();
  g_timer = kNewHostSeconds;
  MgTrace("migration host mode", 1);
  if (!Lobby_StartHostConnection()) {
    s.errorCode = 20;
    s.migrationHostMode = 0;
    g_step = 0;
    Lobby_SetState(0);
    return;
  }
  // After the start: the backend opens the new connection to the lobby's
  // members.
  if (LobbyBackend* b = LobbyBackend_Get()) b->MigrationHost(true);
  // This machine's own id is cleared too, as it must also rejoin through its new connection before
  // the wait can end early.
  Lobby_ClearMemberIds();
}

void Lobby_SetMigrationStep(int32_t step) {
  LobbySystem& s = MgS();
  if (step == g_step) return;
  // Only a live link needs closing; a client already at 0 moves on to step 2 in the next update.
  if (step == 1 && s.client && s.client->State() == 2) s.client->Disconnect(false, 2);
  g_step = step;
  MgTrace("migration step", step);
}

void Lobby_ClearMemberIds() {
  Lobby* lobby = MgS().lobby;
  if (!lobby) return;
  for (uint32_t i = 0; i < lobby->memberCount; ++i) {
    lobby->players[i]->info.memberId = 0;
    lobby->players[i]->flags &= ~kLobbyPlayerResend;
  }
}

void Lobby_RemoveUnconnected() { MgRemoveZeroIds(4); }

void Lobby_UpdateMigrationHost() {
  LobbySystem& s = MgS();
  g_timer -= LobbySystem_FrameSeconds();
  // Finishes as soon as no id is 0, say after 6 s, or when the 20 s run out, and then the seats
  // still at 0 are removed.
  if (g_timer > 0.0f && MgAnyUnconnected()) return;
  if (g_timer <= 0.0f) MgRemoveZeroIds(4);
  // The store backend's new host is ready at once.
  if (g_options.markInGame && !s.connectedToDedicatedServer && s.migratingInGame) MgSetPhase(8);
  MgAnnounceNewHost();
  s.migrationHostMode = 0;
  MgTrace("migration host mode", 0);
}

void Lobby_MigrationReconnect() {
  LobbySystem& s = MgS();
  int32_t mode = s.migrationHostMode;
  // A machine that is already host connects to itself, even if its host mode has ended before this
  // step.
  if (mode != 2 && Lobby_IsHost()) mode = 1;
  if (mode == 1) {
    if (!s.client || !s.host) return;
    NetTransportService* t = NetTransportService_Get();
    if (!t) return;
    const uint32_t port = s.host->Tag() & 0xFFFFu;
    // The same port fills both halves: 0x1234 becomes 0x12341234.
    uint32_t ports = port | (port << 16);
    uint8_t request[kLobbyRejoinBytes];
    MgFillRejoin(request);
    s.client->Connect(t->LocalAddress(), &ports, request, kLobbyRejoinBytes);
    Lobby_SetMigrationStep(3);
    return;
  }
  // The old host waits here until its own connection is stopped and its mode falls to 0, then
  // rejoins like any member.
  if (mode == 2) return;
  if (g_sinceBegin < kReconnectSettleSeconds) return;
  LobbyBackend* b = LobbyBackend_Get();
  NetAddress address;
  uint32_t ports = 0;
  // Returning with the step still at 2 makes the next update try again.
  if (!b || !s.client || !b->GetHostAddress(&address, &ports)) return;
  Lobby_ClearMemberIds();
  uint8_t request[kLobbyRejoinBytes];
  MgFillRejoin(request);
  // Reset before connecting, or step 3 could take the flag left by the old host for the new host's
  // answer.
  s.lobbyInfoReceived = false;
  s.client->Connect(address, &ports, request, kLobbyRejoinBytes);
  Lobby_SetMigrationStep(3);
}

void Lobby_MigrationAwaitRejoin() {
  LobbySystem& s = MgS();
  if (!s.client) return;
  if (s.client->State() == 2) {
    if (!s.lobbyInfoReceived) return;
    // A member drops seats the received lobby left at 0. The new host must not, as its members may
    // still be on their way; its timer decides.
    if (s.migrationHostMode != 1) Lobby_RemoveUnconnected();
    Lobby_SetMigrationStep(0);
    return;
  }
  if (s.client->State() == 0) {
    if (s.state == 7) Lobby_OnMigrationFailed();
    else Lobby_Leave(11);
  }
}

void Lobby_OnMigrationFailed() {
  LobbySystem& s = MgS();
  g_step = 0;
  s.migrationHostMode = 0;
  // Only a migration begun in state 15 goes on to state 16; one begun in 17 or 2 leaves the lobby.
  if (s.savedState != 15) {
    Lobby_Leave(2);
    return;
  }
  s.errorCode = 2;
  Lobby_SetState(16);
}

void Lobby_UpdateMigration() {
  LobbySystem& s = MgS();
  const int32_t state = s.state;
  g_sinceBegin += LobbySystem_FrameSeconds();
  if (s.migrationHostMode == 1) {
    Lobby_UpdateMigrationHost();
  } else if (s.migrationHostMode == 2) {
    g_timer -= LobbySystem_FrameSeconds();
    // The old host stays up until its members have gone, but no longer than 5 s.
    if (g_timer <= 0.0f || !s.host || s.host->MemberCount() == 0) {
      if (s.host) s.host->Stop();
      Lobby_SetMigrationHostMode(0);
    }
  }
  // The host work above may have ended the migration, for instance by a failed start; carrying on
  // would act on a state already left.
  if (s.state != state) return;
  if (g_step == 1 && s.client && s.client->State() == 0) Lobby_SetMigrationStep(2);
  if (g_step == 2) Lobby_MigrationReconnect();
  else if (g_step == 3) Lobby_MigrationAwaitRejoin();
  if (s.state != state) return;
  if (g_step == 0 && s.migrationHostMode == 0) {
    MgEnd();
    return;
  }
  // Tested after completion, so a migration finishing on the last frame still succeeds. The 30 s
  // outlast the new host's 20 s wait.
  if (s.stateTimer <= 0.0f) {
    if (state == 7) Lobby_OnMigrationFailed();
    else Lobby_Leave(11);
  }
}
