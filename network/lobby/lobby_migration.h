// Host migration: when the lobby's host goes away, the member with the best
// host-quality rating starts hosting and the others rejoin it with a short
// rejoin request; members that do not come back within 20 s are dropped.
//
//   client loses the host in state 2  -> state 7 (Lobby_EnterMigrationOnHostLoss)
//   the new host: host mode 1, rejoins its own connection, waits for the rest
//   the others:   step 1 (old link closed) -> 2 (rejoin sent) -> 3 -> 0
//   both ends back in the saved state (2), or 10 -> 13 after a match's loss
#pragma once
#include <cstdint>

class LobbyPlayer;

struct LobbyMigrationOptions {
  bool inLobby = false;         // migrate on host loss in the lobby
  bool bestHostFirst = false;   // hand over to the best host before a match
  bool inGame = false;          // migrate on host loss in a match
  bool markInGame = false;      // in-game migrations resume through phase 8
};
LobbyMigrationOptions& Lobby_MigrationOptions();
int32_t Lobby_MigrationStep();

// Whether the lobby's state and options allow a migration now.
bool Lobby_MayMigrate();
// A member whose host connection closed: removes the old host and enters 7.
void Lobby_EnterMigrationOnHostLoss(uint32_t closeReason);

void Lobby_BeginMigration();
void Lobby_UpdateMigration();
LobbyPlayer* Lobby_ChooseBestHost();
void Lobby_SetMigrationHostMode(int32_t mode);
void Lobby_BecomeMigrationHost();
void Lobby_UpdateMigrationHost();
void Lobby_SetMigrationStep(int32_t step);
void Lobby_MigrationReconnect();
void Lobby_MigrationAwaitRejoin();
void Lobby_OnMigrationFailed();
void Lobby_ClearMemberIds();
void Lobby_RemoveUnconnected();
// Starts (or restarts) this machine's host connection.
bool Lobby_StartHostConnection();
// Back to the start-up options (tests).
void Lobby_ResetMigration();
