// Local-network discovery: a host answers the 20-byte query (0xF000) with a
// description of its game (0xF001, 152 bytes and the host data), and a
// browser keeps the replies in a list of at most 16 games, one per address
// and port.
//
//   LanServerList_Create();                        // the browser begins
//   LanDiscovery_SendQuery(address, kNetDefaultPort);
//   ... replies arrive through LanDiscovery_OnReply ...
//   const LanServerList* list = LanServerList_Get();
//   LanServerList_Destroy();
//
// Both datagrams are outside input: every length, field and the checksum
// are checked before anything is read or kept.
#pragma once
#include <cstdint>
#include <vector>

#include "network/transport/net_address.h"

constexpr uint32_t kLanQueryBytes = 20;
constexpr uint32_t kLanReplyHeadBytes = 152;
constexpr uint32_t kLanHostDataBytes = 136;
constexpr uint32_t kLanMagic = 0x1E9B63ABu;
constexpr uint32_t kLanMaxServers = 16;
constexpr uint32_t kLanSettingsBytes = 52;
constexpr uint32_t kLanHostNameChars = 32;
// The host answers one query per asker a second and 32 in all a second.
constexpr uint32_t kLanRepliesPerSecond = 32;

struct LanServerEntry {
  NetAddress address;
  uint16_t port = 0;
  uint16_t word88 = 0;
  float arrivedTime = 0.0f;
  uint32_t ageMs = 0;
  uint32_t gameId = 0;
  std::vector<uint8_t> hostData;
  std::vector<uint8_t> lobbySettings;  // empty unless from a lobby host
  uint8_t players = 0;
  uint8_t capacity = 0;
  char16_t hostName[kLanHostNameChars] = {};
};

struct LanServerList {
  LanServerEntry entries[kLanMaxServers];
  uint32_t count = 0;
  uint32_t timeBaseMs = 0;
};

// What the host tells about itself, and how datagrams leave. The default
// reads the running game and sends through the network layer's transport;
// tests install their own (null: the default again).
struct LanHostFacts {
  bool lobbySystem = false;  // this machine runs the lobby system
  int32_t lobbyState = 0;
  bool lobbyExists = false;
  uint8_t lobbyPhase = 0;
  bool lobbyAllowsJoinInProgress = true;
  bool lobbyRanked = false;
  uint16_t lobbyGamePort = 0;
  uint8_t lobbySettings[kLanSettingsBytes] = {};
  uint32_t gameId = 0;
  uint8_t players = 0;
  uint8_t capacity = 0;
  char16_t hostName[kLanHostNameChars] = u"host";
  char matchText[96] = {};
  char modeText[32] = {};
  uint32_t matchValue = 0;
  NetAddress localAddress;
  uint16_t localPort = 0;
  uint32_t nowMs = 0;
  float gameTime = 0.0f;
};
struct LanDiscoveryEnvironment {
  void (*facts)(LanHostFacts* out) = nullptr;
  bool (*send)(const NetAddress& to, uint16_t port, uint8_t* datagram, uint32_t length) = nullptr;
};
void LanDiscovery_SetEnvironment(const LanDiscoveryEnvironment* environment);

// A query from an unconnected peer while this machine answers LAN queries.
void LanDiscovery_OnQuery(const NetAddress& asker, uint16_t askerPort, const uint8_t* datagram, uint32_t length);
// Builds and sends the reply to the asker (false: not sent).
bool LanDiscovery_SendReply(const NetAddress& asker, uint16_t askerPort);
// A reply: kept in the list when valid, not this machine's own and of the
// same lobby kind.
void LanDiscovery_OnReply(const NetAddress& sender, uint16_t senderPort, const uint8_t* datagram, uint32_t length);
// The query that a browser sends to one address (gameId 0: any game).
bool LanDiscovery_SendQuery(const NetAddress& to, uint16_t port, uint32_t gameId);
// The 20 bytes of a query (tests build theirs with it).
void LanDiscovery_BuildQuery(uint8_t out[kLanQueryBytes], bool lobbyFlag, uint32_t gameId);
// Forgets the answer rate's record (a new hosting begins).
void LanDiscovery_ResetRate();

// The browser's list (null while no browser runs).
void LanServerList_Create();
void LanServerList_Destroy();
LanServerList* LanServerList_Get();
