// The host's handling of the game messages that players address to the
// server: pause and resume, the co-op restart and quit handshake, team
// changes, respawn requests and loadouts, area damage, tags, and the relay
// of game events to the other machines. Installed on the authority only
// (MpGame_InstallHandler); whether it is installed is the authority test
// of the operations here.
//
// Every request about a player must come from the machine that hosts that
// player; the host's own decisions (the match end, a player's removal, a
// restart of the host's player) only from this machine. What fails the
// rule, and every payload shorter than the fields read, is dropped with a
// console line naming the type and the sending machine.
//
//   MpGame_InstallHandler();               // the host, once its game runs
//   NetMessage_Route(m, true, true);       // kind 0 reaches the handler
#pragma once
#include <cstdint>
#include <vector>

struct NetMessage;

// A player's last loadout (message 32879).
struct LoadoutRecord {
  uint32_t ItemCount = 0;
  uint8_t Valid = 0;
  uint32_t Choices[6] = {};
  std::vector<uint32_t> ItemIds;
  std::vector<uint32_t> ItemQuantities;
};
LoadoutRecord* LoadoutRecord_Copy(LoadoutRecord* destination, const LoadoutRecord* source);

// What the host keeps of a player beside its PLAYERINFO entity (whose
// pause and resume bytes are its own).
struct MpHostPlayer {
  uint32_t PlayerId = 999;
  LoadoutRecord Loadout;
  uint8_t TeamChanged = 0;
  uint8_t ForcedPause = 0;
  uint32_t PauseReason = 0;
  float LastTeamChangeTime = -1.0f;
  uint32_t PeerWords[4] = {};
};
// The record of a player (made on first use; null for 999 or when full).
MpHostPlayer* MpHostPlayer_Get(uint32_t playerId);
MpHostPlayer* MpHostPlayer_Find(uint32_t playerId);
void MpHostPlayers_Clear();

// The pending co-op restart request (its requester, 999 none).
struct MpRestartRequest {
  uint8_t Pending = 0;
  uint32_t Requester = 999;
};
MpRestartRequest& MpGame_RestartRequest();

void MpGame_HandleServerMessage(NetMessage* message);
// The form the network game calls (always true: the handler takes every
// message it is given, acting on the types it knows).
bool MpGame_ServerHandler(NetMessage* message);
bool MpGame_PreFilterMessage(NetMessage* message);
// Puts the handler and the joiners' synced hook on the running network
// game when this machine is its authority; what the handler does not know
// goes on to the handler that was there before.
void MpGame_InstallHandler();
bool MpGame_HandlerInstalled();

bool PlayerInfo_EnsureForPlayer(uint32_t playerId);
bool MpGame_HandlePauseRequest(NetMessage* message);
bool MpGame_ForcePauseAll(NetMessage* message);
bool MpGame_HandleRespawnRequest(NetMessage* message);
bool MpGame_HandleTeamRequest(NetMessage* message);
bool MpGame_HandleLoadout(NetMessage* message);
// Reads a 32879 payload into the player's record; the spawn flag is 0
// unless read. False when the player has no live PLAYERINFO entity or the
// stream ends before its fields.
bool MpGame_ReadLoadout(const void* payload, uint32_t size, uint8_t* spawnFlag);

// The new team of a team request: bit 7 asks for the next of n teams,
// otherwise the byte names the team; n below 2 counts as no teams. False
// when the request is refused (a named team at or above n).
bool MpTeams_NextTeam(uint8_t request, uint32_t current, uint32_t teamCount, uint32_t* team);
