// The network game object: present for every game, networked or not, from
// NetGame_Begin to NetGame_End. A game runs exactly while its system-message
// handler is installed. It holds the networked and host flags, the player
// ids, the long-extrapolation switch and the message pool.
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

struct NetMessage;
struct NetMessagePool;
struct NetChannel;
struct NetReceiveNode;

constexpr uint32_t kNetNoPlayer = kEntityGuidNone;
constexpr uint32_t kNetFirstPlayerId = 1000;
constexpr uint32_t kNetMaxPlayersPerMachine = 4;
constexpr uint32_t kNetMaxMachines = 32;
constexpr uint32_t kNetRecycledIdsMax = 32;
constexpr uint32_t kNetMaxStateTransfers = 4;

// One machine of the network game: on the authority every machine slot
// (0 is this machine), on a client only 0 (the server).
struct NetMachine {
  bool inUse = false;
  uint32_t players[kNetMaxPlayersPerMachine] = {};
  uint32_t playerCount = 0;
  // The connection serving the machine (the transport's; null: none).
  void* connection = nullptr;
  uint32_t roundTripMs = 0;
  uint32_t acknowledgements = 0;
  uint32_t resends = 0;
  float resendLoad = 0.0f;  // the share of the resend queue in use
};

struct NetRecycledId {
  uint32_t playerId;
  uint32_t releasedMs;
};

// Players joining a running game, while their world state is sent.
struct NetStateTransfer {
  uint32_t playerId = kNetNoPlayer;
  uint32_t* guids = nullptr;
  uint32_t count = 0;
  uint32_t next = 0;
};

// Called when a joiner's world state is complete or abandoned.
using NetPlayerSyncedHook = void (*)(uint32_t playerId);
// The entities to announce to a joiner, and the announcement of one.
using NetCollectEntitiesHook = uint32_t (*)(uint32_t* guids, uint32_t capacity);
using NetAnnounceEntityHook = void (*)(uint32_t playerId, uint32_t guid);

using NetSystemHandler = bool (*)(NetMessage* message);
// Answers the player id that owns an entity's GUID; null default: the host.
using NetOwnerQuery = uint32_t (*)(uint32_t guid);
// Answers the machine hosting a player (0 this machine, -1 unknown).
using NetMachineQuery = int32_t (*)(uint32_t playerId);

struct NetGame {
  bool networked = false;
  bool host = true;
  uint32_t localPlayerId = 0;
  uint32_t currentPlayerId = 0;  // the network's, copied at level clear
  uint32_t hostPlayerId = 0;
  bool longExtrapolation = false;
  NetSystemHandler systemHandler = nullptr;
  // The authority's handler of what is sent to the server (destination kind
  // 0); null: such messages are handled nowhere.
  NetSystemHandler serverHandler = nullptr;
  NetOwnerQuery ownerOf = nullptr;
  NetMessagePool* pool = nullptr;
  // A replacement answer for NetGame_MachineOfPlayer (null: the tables).
  NetMachineQuery machineOf = nullptr;

  // ---- machines and players
  NetMachine machines[kNetMaxMachines];
  uint32_t machineCapacity = 1;
  uint32_t machinesInUse = 0;
  uint32_t playerCount = 0;
  uint32_t players[kNetMaxMachines * kNetMaxPlayersPerMachine] = {};
  uint32_t localPlayerCount = 0;
  uint32_t nextPlayerId = kNetFirstPlayerId;  // the authority's next remote id
  uint32_t nextLocalPlayerId = kNetFirstPlayerId;
  NetRecycledId recycled[kNetRecycledIdsMax] = {};
  uint32_t recycledCount = 0;
  bool recycleList = false;  // the authority of a networked game keeps one
  uint32_t redirectPlayer = kNetNoPlayer;
  uint32_t lastUnknownReportMs = 0;
  // ---- channels: [0] unreliable, [1] reliable, by machine
  NetChannel* channels[2][kNetMaxMachines] = {};
  uint32_t channelCount = 0;
  // ---- received messages waiting for the receive step
  NetReceiveNode* receiveHead = nullptr;
  NetReceiveNode* receiveTail = nullptr;
  // ---- joiners
  uint32_t joinPending[kNetMaxMachines * kNetMaxPlayersPerMachine] = {};
  uint32_t joinPendingCount = 0;
  uint32_t awaitingState[kNetMaxMachines * kNetMaxPlayersPerMachine] = {};
  uint32_t awaitingStateCount = 0;
  NetStateTransfer transfers[kNetMaxStateTransfers];
  uint32_t transferCount = 0;
  NetPlayerSyncedHook playerSynced = nullptr;
  NetCollectEntitiesHook collectEntities = nullptr;
  NetAnnounceEntityHook announceEntity = nullptr;
  // ---- the host's welcome
  bool welcomed = false;           // the host's player id and clock arrived
  bool clockSynchronised = false;  // the game clock follows the host's
  // ---- the players' round trips as the host's ping table gave them
  uint32_t pingPlayers[kNetMaxMachines * kNetMaxPlayersPerMachine] = {};
  uint16_t pingMs[kNetMaxMachines * kNetMaxPlayersPerMachine] = {};
  uint32_t pingCount = 0;
  // ---- statistics
  uint32_t sendBytesPerSecond = 0, sendBytesPerSecondMax = 0;
  uint32_t receiveBytesPerSecond = 0, receiveBytesPerSecondMax = 0;
  uint32_t messagesBatched = 0, batchesSent = 0, messagesReceived = 0;
};

constexpr uint32_t kNetGamePoolMessages = 1000;

// How a network game is begun: networked or alone, host or client, the
// players of this machine and the player capacity (machine slots on the
// authority: max(capacity, 1), one more without local players).
struct NetGameSetup {
  bool networked = false;
  bool host = true;
  uint32_t localPlayers = 1;
  uint32_t capacity = 1;
};
// Begins with a setup (the handler as NetGame_Begin's); false when out of
// memory.
// Sets this machine's player id (the host named it); safe while a load
// reads it on the loader thread.
void NetGame_SetLocalPlayerId(NetGame* game, uint32_t playerId);
bool NetGame_BeginWith(const NetGameSetup& setup, NetSystemHandler handler);
// The handlers the authority's game rules give it: the server handler and
// the joiners' synced hook.
void NetGame_SetServerHandlers(NetSystemHandler serverHandler, NetPlayerSyncedHook synced);
// The world's collector and per-entity announcer for joiners' transfers,
// given to every game begun from now on (and to a running one); null: the
// transfers announce nothing.
void NetWorldTransferHooks_Install(NetCollectEntitiesHook collect, NetAnnounceEntityHook announce);

// Starts the game object with its pool and handler (a null handler means no
// game runs yet). False when the pool cannot be made; a running one is ended
// first.
bool NetGame_Begin(NetSystemHandler handler);
void NetGame_End();
// Null outside NetGame_Begin..End.
NetGame* NetGame_Get();
// A game runs: the object exists and its handler is set.
bool NetGame_IsRunning();
// Networked play: the object exists and is networked.
bool NetGame_IsNetworked();
bool NetGame_IsHost();
uint32_t NetGame_LocalPlayerId();
// The owner of a GUID: the owner query's answer, else the host.
uint32_t NetGame_OwnerOf(uint32_t guid);
// The message was made on this machine: a local post, or one that names the
// local player as its sender. Raw record forms (a machine's own memory copy)
// are read only when this holds.
bool NetGame_FromThisMachine(const NetMessage* message);
// The machine that owns a GUID, numbered as message senders are: on the
// authority the machine whose table lists the owning player (this
// machine's own players and what no player owns answer kNetMachineLocal);
// on a client kNetMachineLocal for the local player's, else 0 (the server).
uint32_t NetGame_OwnerMachineOf(uint32_t guid);
// The message came from the machine that owns the GUID (a message made on
// this machine comes from kNetMachineLocal). Owners are players, senders
// machines: this is the one place that turns the one into the other.
bool NetGame_SenderOwns(const NetMessage* message, uint32_t guid);
// The machine hosting a player: the machine query's answer; without one,
// on the authority the machine whose table lists it (the local player id
// answers 0 when the game has no local players), else 0 for the local
// player; -1 for every other and without a game.
int32_t NetGame_MachineOfPlayer(uint32_t playerId);
// The machine a message came from (its sender) hosts the player: a local
// message hosts this machine's players, machine 0 of a client (the server)
// every player not local.
bool NetGame_SenderHostsPlayer(uint32_t sender, uint32_t playerId);
// The authority is this machine: the host, or a game played alone.
bool NetGame_IsAuthority();

// Player ids: a local one (advancing), or on the authority a remote one
// (recycling released ids only once the count has passed 1031, after more
// than 29999 ms); 999 when a client asks for a remote id.
uint32_t NetGame_AllocatePlayerId(bool remote);
// Takes a free machine slot with its players on the authority; -1 when the
// slots or the player table are full or more than 4 players are asked.
int32_t NetGame_AddMachine(const uint32_t* players, uint32_t count, void* connection);
bool NetGame_ReleaseMachine(int32_t machine);
// Tells the server handler that each listed player left (159 {player, 1}
// handled here on the authority); nothing when the pool is empty.
void NetGame_AnnouncePlayersLeft(const uint32_t* players, uint32_t count);
// Sends the kick (159) to the player's machine and to the server handler;
// false for this machine's players and unknown ones.
bool NetGame_KickPlayer(uint32_t playerId, uint32_t reason);
// Round trip to the server in seconds (0 on the authority, 0.999 without a
// connection).
float NetGame_GetLatency();
// The ping table (n entries of 8 bytes {u32 player id, u16 round trip in ms,
// u16 unused}) as the host built it or a client received it: it replaces
// the players' round trips that a scoreboard shows. Entries past the
// table's room, and those of player 999, are left out.
void NetGame_TakePingTable(const uint8_t* entries, uint32_t bytes);
// The round trip in ms of the machine that hosts a player, as the last ping
// table gave it (0 for the host's own players); false for a player it did
// not list or without a network game.
bool NetGame_PlayerPingMs(uint32_t playerId, uint32_t* ms);

// Joiners' world state: every entity at once, the throttled transfers (at
// most 4 at a time, paused while the machine's resend load is 0.5 or more),
// the holding of replication bundles, and the forgetting of a joiner.
void NetGame_AddJoiningPlayer(uint32_t playerId);
void NetGame_AnnounceWorldToPlayer(uint32_t playerId);
void NetGame_UpdateStateTransfers();
void NetGame_HoldBundlesForPlayer(uint32_t playerId);
void NetGame_ForgetJoiningPlayer(uint32_t playerId);
bool NetGame_AwaitsState(uint32_t playerId);

// The console summary "Network.Stats.ShowSummmaryInConsole".
bool NetStats_PrintSummary(bool helpRequested);
