/*
 * Finds LAN games by exchanging two kinds of datagram: a fixed-size query, and a reply in which a
 * host describes its game. Asker and host both read this machine's state through one facts
 * callback and send through one send callback, held in a replaceable environment. In both
 * datagrams the checksum at byte 2 covers everything from byte 4 on, so it is written last.
 * Queries pass a series of silent checks and then a rate limit before a reply is built. Replies
 * are kept only while a server list exists, so LanServerList_Create has to run before they arrive.
 */
#include "network/lan/lan_discovery.h"

#include <cstdio>
#include <cstring>

#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/game/net_game_connections.h"
#include "network/lan/lan_commands.h"
#include "network/lobby/lobby_system.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"

namespace {

// The type sits at byte 4 of each datagram. LanDiscovery_OnQuery and LanDiscovery_OnReply do not
// test it, so callers must sort by type first.
constexpr uint16_t LD_kLanQueryType = 0xF000;
constexpr uint16_t LD_kLanReplyType = 0xF001;
constexpr int32_t LD_kLobbyStateClosing = 19;
// In this state of the asker's own lobby system, a reply's source port is stored instead of the
// port it carries.
constexpr int32_t LD_kLobbyStatePortFromSource = 13;

void LD_GameFacts(LanHostFacts* f) {
  const LobbySystem& ls = LobbySystem_Get();
  f->lobbySystem = ls.initialised;
  f->lobbyState = ls.state;
  f->lobbyRanked = ls.ranked;
  const NetConnectionGame* g = NetGameConnections_Game();
  f->gameId = g->gameId;
  if (const Lobby* lobby = ls.lobby) {
    f->lobbyExists = true;
    f->lobbyPhase = lobby->data.phase;
    f->lobbyAllowsJoinInProgress = lobby->data.allowJoinInProgress != 0;
    f->lobbyGamePort = lobby->data.port;
    std::memcpy(f->lobbySettings, lobby->data.settings, kLanSettingsBytes);
    f->players = uint8_t(lobby->memberCount);
    f->capacity = lobby->data.maxPlayers;
  } else {
    const NetGame* game = NetGame_Get();
    f->players = uint8_t(game ? game->playerCount : 0);
    // The reply has one byte for the capacity: 300 is sent as 255 instead of wrapping to 44.
    f->capacity = uint8_t(g->playerCapacity > 255 ? 255 : g->playerCapacity);
  }
  std::snprintf(f->matchText, sizeof f->matchText, "%s", Lan_HostedLevel());
  if (const NetTransport* t = NetSession_Transport()) {
    f->localAddress = t->localAddress;
    f->localPort = t->localPort;
  }
  const FrameClock& clock = FrameClock_Get();
  f->nowMs = uint32_t(clock.milliseconds);
  f->gameTime = float(clock.milliseconds / 1000.0);
}

// False when no session transport is open, which is how Lan_Search learns that a query did not
// leave.
bool LD_TransportSend(const NetAddress& to, uint16_t port, uint8_t* d, uint32_t length) {
  NetTransport* t = NetSession_Transport();
  return t && NetTransport_SendRaw(t, to, port, d, length);
}

LanDiscoveryEnvironment LD_g_env{&LD_GameFacts, &LD_TransportSend};
LanServerList* LD_g_list = nullptr;

// Takes a fresh snapshot on each call, so the answer checks and the reply built after them each
// read the current state.
LanHostFacts LD_Facts() {
  LanHostFacts f;
  LD_g_env.facts(&f);
  return f;
}

// The answer rate: when each of the last askers was answered, and how many
// answers the current second has given.
struct LD_RateSlot {
  uint32_t ipv4 = 0;
  uint16_t port = 0;
  uint32_t ms = 0;
  // Tells a free slot from one whose asker was answered at time 0.
  bool used = false;
};
// One slot for each answer a window allows, so a window never evicts an asker it has itself
// answered.
LD_RateSlot LD_g_rate[kLanRepliesPerSecond];
uint32_t LD_g_windowStartMs = 0;
uint32_t LD_g_windowCount = 0;
bool LD_g_windowOpen = false;

// Applies two limits: a total per window, and one answer per second to each address and port.
// Times are compared by unsigned difference, which survives the 32-bit wrap: from 0xFFFFFF00 to
// 0x00000100 is 512 ms.
bool LD_RateAllows(const NetAddress& asker, uint16_t port, uint32_t now) {
  // A window opens with the first query after the last one ran out: opened at 5000 it lasts
  // through 5999, and a query at 6000 or later opens the next.
  if (!LD_g_windowOpen || now - LD_g_windowStartMs >= 1000) {
    LD_g_windowOpen = true;
    LD_g_windowStartMs = now;
    LD_g_windowCount = 0;
  }
  if (LD_g_windowCount >= kLanRepliesPerSecond) return false;
  LD_RateSlot* oldest = &LD_g_rate[0];
  for (LD_RateSlot& s : LD_g_rate) {
    if (s.used && s.ipv4 == asker.ipv4 && s.port == port) {
      // A refusal changes neither the slot nor the count, so asking often does not prolong the
      // wait: answered at 5000 and refused at 5400, an asker can be answered at 6000.
      if (now - s.ms < 1000) return false;
      oldest = &s;
      break;
    }
    // A free slot first, else the one answered longest ago.
    if (!oldest->used) continue;
    if (!s.used || now - s.ms > now - oldest->ms) oldest = &s;
  }
  *oldest = LD_RateSlot{asker.ipv4, port, now, true};
  ++LD_g_windowCount;
  return true;
}

// Needs a length of at least 4, or the subtraction wraps; both callers check their minimum size
// first.
bool LD_ChecksumMatches(const uint8_t* d, uint32_t length) {
  return NetWire_U16(d + 2) == NetChecksum_Compute(d + 4, length - 4);
}

}  // namespace

// Copies the environment. Null restores both defaults, and a null member restores just that one.
void LanDiscovery_SetEnvironment(const LanDiscoveryEnvironment* e) {
  LD_g_env = e ? *e : LanDiscoveryEnvironment{&LD_GameFacts, &LD_TransportSend};
  if (!LD_g_env.facts) LD_g_env.facts = &LD_GameFacts;
  if (!LD_g_env.send) LD_g_env.send = &LD_TransportSend;
}

void LanDiscovery_ResetRate() {
  for (LD_RateSlot& s : LD_g_rate) s = LD_RateSlot{};
  LD_g_windowOpen = false;
  LD_g_windowCount = 0;
}

void LanDiscovery_BuildQuery(uint8_t d[kLanQueryBytes], bool lobbyFlag, uint32_t gameId) {
  std::memset(d, 0, kLanQueryBytes);
  NetWire_PutU16(d + 4, LD_kLanQueryType);
  NetWire_PutU16(d + 6, kNetProtocolVersion);
  d[8] = lobbyFlag ? 1 : 0;
  NetWire_PutU32(d + 12, gameId);
  NetWire_PutU32(d + 16, kLanMagic);
  NetWire_PutU16(d + 2, NetChecksum_Compute(d + 4, kLanQueryBytes - 4));
}

// Drops whatever fails a check without a reply. The rate check comes last because it records an
// answer, so refused queries cost nobody their turn.
void LanDiscovery_OnQuery(const NetAddress& asker, uint16_t askerPort, const uint8_t* d, uint32_t length) {
  if (!d || length < kLanQueryBytes) return;
  if (NetWire_U32(d + 16) != kLanMagic || NetWire_U16(d + 6) != kNetProtocolVersion) return;
  if (length != kLanQueryBytes) return;
  const LanHostFacts f = LD_Facts();
  const bool lobbyFlag = d[8] != 0;
  // Asker and host must agree on whether the lobby system runs; otherwise neither would list the
  // other's game.
  if (lobbyFlag != f.lobbySystem) return;
  if (lobbyFlag && f.lobbyState == LD_kLobbyStateClosing) return;
  if (!LD_ChecksumMatches(d, length)) return;
  // A begun game that takes no one in, or counts for the boards, answers
  // only an asker that already knows it.
  if (f.lobbyExists && f.lobbyPhase != 0 && (!f.lobbyAllowsJoinInProgress || f.lobbyRanked) &&
      NetWire_U32(d + 12) != f.gameId)
    return;
  if (!LD_RateAllows(asker, askerPort, f.nowMs)) return;
  LanDiscovery_SendReply(asker, askerPort);
}

// Applies no checks or rate limit itself; LanDiscovery_OnQuery does that beforehand.
bool LanDiscovery_SendReply(const NetAddress& asker, uint16_t askerPort) {
  const LanHostFacts f = LD_Facts();
  // Zeroed so that the text terminators and the lobby fields of a game without a lobby need no
  // writing.
  uint8_t d[kLanReplyHeadBytes + kLanHostDataBytes] = {};
  NetWire_PutU16(d + 4, LD_kLanReplyType);
  NetWire_PutU16(d + 6, kNetProtocolVersion);
  NetWire_PutU32(d + 8, kLanMagic);
  NetWire_PutU32(d + 12, f.gameId);
  NetWire_PutU16(d + 16, uint16_t(kLanHostDataBytes));
  // Copies at most 31 units, bytes 18 to 79, leaving bytes 80 and 81 as the terminator before the
  // player count at 82.
  for (uint32_t i = 0; i + 1 < kLanHostNameChars && f.hostName[i]; ++i) NetWire_PutU16(d + 18 + 2 * i, f.hostName[i]);
  d[82] = f.players;
  d[83] = f.capacity;
  d[84] = f.lobbySystem ? 1 : 0;
  if (f.lobbyExists) {
    NetWire_PutU16(d + 86, f.lobbyGamePort);
    std::memcpy(d + 92, f.lobbySettings, kLanSettingsBytes);
  }
  // Echoes the asker's address and port, which LanDiscovery_OnReply compares with the sender to
  // drop a machine's answer to itself.
  NetWire_PutU32(d + 144, asker.ipv4);
  NetWire_PutU16(d + 150, askerPort);
  uint8_t* host = d + kLanReplyHeadBytes;
  NetWire_PutU32(host, kLanHostDataBytes);
  std::memcpy(host + 4, f.matchText, sizeof f.matchText - 1);
  std::memcpy(host + 100, f.modeText, sizeof f.modeText - 1);
  NetWire_PutU32(host + 132, f.matchValue);
  NetWire_PutU16(d + 2, NetChecksum_Compute(d + 4, sizeof d - 4));
  return LD_g_env.send(asker, askerPort, d, sizeof d);
}

bool LanDiscovery_SendQuery(const NetAddress& to, uint16_t port, uint32_t gameId) {
  uint8_t d[kLanQueryBytes];
  LanDiscovery_BuildQuery(d, LD_Facts().lobbySystem, gameId);
  return LD_g_env.send(to, port, d, kLanQueryBytes);
}

void LanDiscovery_OnReply(const NetAddress& sender, uint16_t senderPort, const uint8_t* d, uint32_t length) {
  if (!d || length < kLanReplyHeadBytes) return;
  if (NetWire_U32(d + 8) != kLanMagic || NetWire_U16(d + 6) != kNetProtocolVersion) return;
  const uint32_t n = NetWire_U16(d + 16);
  // The host data length comes from the datagram, so it must match the bytes received exactly
  // before they are copied below.
  if (length != kLanReplyHeadBytes + n) return;
  if (!LD_ChecksumMatches(d, length)) return;
  if (NetWire_U32(d + 144) == sender.ipv4 && NetWire_U16(d + 150) == senderPort) return;
  const LanHostFacts f = LD_Facts();
  const bool lobbyReply = d[84] != 0;
  if (lobbyReply != f.lobbySystem || !LD_g_list) return;
  LanServerEntry e;
  e.address = sender;
  e.port = lobbyReply && f.lobbyState != LD_kLobbyStatePortFromSource ? NetWire_U16(d + 86) : senderPort;
  e.word88 = NetWire_U16(d + 88);
  e.arrivedTime = f.gameTime;
  // Arrival time counted from the list's creation, not a growing age: base 10000 and arrival at
  // 12500 store 2500.
  e.ageMs = f.nowMs - LD_g_list->timeBaseMs;
  e.gameId = NetWire_U32(d + 12);
  e.hostData.assign(d + kLanReplyHeadBytes, d + length);
  if (lobbyReply) e.lobbySettings.assign(d + 92, d + 92 + kLanSettingsBytes);
  e.players = d[82];
  e.capacity = d[83];
  // The name field holds 32 characters; the last is always the terminator.
  for (uint32_t i = 0; i + 1 < kLanHostNameChars; ++i) {
    e.hostName[i] = NetWire_U16(d + 18 + 2 * i);
    if (!e.hostName[i]) break;
  }
  for (uint32_t i = 0; i < LD_g_list->count; ++i) {
    LanServerEntry& old = LD_g_list->entries[i];
    if (old.port == e.port && NetAddress_Equal(old.address, e.address)) {
      // Replaced in place, so the index shown by Network.Lan.List still names the same host.
      old = std::move(e);
      return;
    }
  }
  // A full list drops new hosts but still refreshes those it holds.
  if (LD_g_list->count < kLanMaxServers) LD_g_list->entries[LD_g_list->count++] = std::move(e);
}

// On an existing list this empties it and restarts its time base, keeping the same object;
// Lan_Search therefore calls it only when there is none.
void LanServerList_Create() {
  if (!LD_g_list) LD_g_list = new LanServerList;
  LD_g_list->count = 0;
  for (LanServerEntry& e : LD_g_list->entries) e = LanServerEntry{};
  LD_g_list->timeBaseMs = LD_Facts().nowMs;
}

// Clearing the pointer makes later replies drop and allows a repeated call.
void LanServerList_Destroy() {
  delete LD_g_list;
  LD_g_list = nullptr;
}

LanServerList* LanServerList_Get() { return LD_g_list; }
