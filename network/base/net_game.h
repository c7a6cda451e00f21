// The network game object: present for every game, networked or not, from
// NetGame_Begin to NetGame_End. A game runs exactly while its system-message
// handler is installed. It holds the networked and host flags, the player
// ids, the long-extrapolation switch and the message pool.
#pragma once
#include <cstdint>

struct NetMessage;
struct NetMessagePool;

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
  // The network's answer for NetGame_MachineOfPlayer (null: none yet).
  NetMachineQuery machineOf = nullptr;
};

constexpr uint32_t kNetGamePoolMessages = 256;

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
// The machine hosting a player: the machine query's answer; without one,
// 0 for the local player and -1 for every other (and -1 without a game).
int32_t NetGame_MachineOfPlayer(uint32_t playerId);
