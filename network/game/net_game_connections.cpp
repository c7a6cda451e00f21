/*
 * Joins the network game's machine and player tables to a datagram transport: it opens and closes
 * the session, hosts or joins, and carries traffic both ways. NetGame_UpdateConnections drives a
 * frame: it refreshes the clock and table sizes in g_net.game, rotates challenges, sends pings,
 * polls the transport, whose callbacks land in GameConnections, and copies link figures into the
 * machine records. Outgoing channel messages pass through ConnectionWire, which finds the link by
 * machine number. All of it shares g_net. Session starts are counted, so a game and a LAN browse
 * can hold one transport together.
 */
#include "network/game/net_game_connections.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/lan/lan_discovery.h"
#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"
#include "network/online/store_services.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"
#include "network/transport/net_wire.h"
#include "platform/net.h"
#include "platform/sys.h"

namespace {

constexpr uint32_t kChallengeRotationMs = 5000;
// Used for two things: the gap between pings on one link, and the time in which the ping table
// goes once round the other machines.
constexpr uint32_t kPingSpacingMs = 2000;
constexpr uint16_t kNetPlayerIdMessage = 157;

// Declared ahead because GameConnections logs with it, while its body needs g_net, which contains
// a GameConnections.
const char* SessionAddressText(const NetAddress& address, uint16_t port);

class GameConnections final : public NetConnectionGame {
 public:
  // Answers a join request with the new machine's number, or -1 when the machine table takes no
  // more. A player id is allocated only if the request wants one; without an id the machine is
  // added with no player.
  int32_t AddMachine(NetConnection* connection, const uint8_t* request, uint32_t length) override {
    // The wish for a player is the 16-bit number at offset 2, where NetGame_FillJoinRecord writes
    // 1. A request under 4 bytes counts as 0, and any number above 0 yields one player.
    const uint32_t wanted = length >= 4 ? NetWire_U16(request + 2) : 0;
    uint32_t player = kNetNoPlayer;
    if (wanted > 0) player = NetGame_AllocatePlayerId(true);
    const int32_t machine = ::NetGame_AddMachine(&player, player == kNetNoPlayer ? 0 : 1, connection);
    if (machine < 0) return -1;
    // A lobby member whose network player now exists has joined the game:
    // the lobby's start handshake waits for it.
    if (lobbyGame && length >= 32) Lobby_MarkMemberInNetGame(request + 16, player);
    Console_PrintfNarrow("Network: machine %d joined from %s with player %u", machine,
                         SessionAddressText(connection->address, connection->port), player);
    if (player != kNetNoPlayer) {
      // The new machine learns the id of its player.
      if (NetMessage* m = NetMessage_Alloc(kNetPlayerIdMessage, 4, 0, &player)) {
        m->flags |= kNetMessageReliable;
        m->destination = kNetDestPlayerMachine;
        // The message is addressed by player, so it can be routed only once NetGame_AddMachine has
        // tied that player to its machine. The client picks it up in
        // NetGameConnections_TakePlayerId.
        m->target = player;
        NetMessage_Route(m, true, true);
      }
    }
    return machine;
  }

  void ReleaseMachine(int32_t machine, uint32_t closeReason) override {
    Console_PrintfNarrow("Network: machine %d released, close reason %u", machine, closeReason);
    ::NetGame_ReleaseMachine(machine);
  }

  void ReceiveWire(int32_t machine, const NetWireHeader& header, const uint8_t* payload, uint32_t payloadSize,
                   bool reliable) override {
    NetMessage_ReceiveWire(uint32_t(machine), header, payload, payloadSize, reliable);
  }

  // The host's round trips of every player's machine: the network game's
  // table (a LAN match's scoreboard reads it) and the lobby members' pings.
  void ApplyPingTable(const uint8_t* entries, uint32_t bytes) override {
    NetGame_TakePingTable(entries, bytes);
    Lobby_TakePingTable(entries, bytes);
  }

  void LanQuery(const NetAddress& from, uint16_t port, const uint8_t* bytes, uint32_t length) override {
    LanDiscovery_OnQuery(from, port, bytes, length);
  }
  void LanReply(const NetAddress& from, uint16_t port, const uint8_t* bytes, uint32_t length) override {
    LanDiscovery_OnReply(from, port, bytes, length);
  }

  // A lobby game takes only the lobby's members.
  bool LobbyHasMember(const uint8_t* userId16) override {
    // A request carries 16 bytes of identity; the rest of the buffer is zeroed so that the lookup
    // never sees undefined bytes.
    uint8_t identity[32] = {};
    std::memcpy(identity, userId16, 16);
    return Lobby_FindPlayerByIdentity(identity) != nullptr;
  }

  // The identity a join request claims: this machine's store user (zero
  // without one). Over the store's packets the host checks it against the
  // packets' sender.
  void LocalUserId(uint8_t* out16) override {
    // Builds a whole join record and keeps bytes 16 to 31, so this identity is the same one that a
    // join request from this machine carries.
    uint8_t record[kNetJoinRecordBytes];
    NetGame_FillJoinRecord(record);
    std::memcpy(out16, record + 16, 16);
  }

  void ConnectionToHostClosed(uint32_t closeReason) override {
    Console_PrintfNarrow("Network: the connection to the host closed, close reason %u, disconnect reason %u",
                         closeReason, disconnectReason);
  }
};

// The bandwidth passes: every 5 s of frame clock.
constexpr float kBandwidthPassSeconds = 5.0f;

// The channels' messages leave through the connection of their machine.
class ConnectionWire final : public NetWireSink {
 public:
  bool SendWire(uint32_t machine, const NetWireHeader& header, const uint8_t* payload, bool reliable) override;
};

// The layer's state: the game's side of the connections, the session's
// transport and how often it was started, the host's address, the timers
// of the challenge rotation, the ping table and the bandwidth passes, and
// the machine records this layer mirrors.
struct NetConnectionsState {
  GameConnections game;
  ConnectionWire wire;
  NetTransport* transport = nullptr;
  // The number of holders of the session. At 0 the platform's network is closed and no transport
  // exists; only the step from 1 to 0 tears things down.
  uint32_t sessionStarts = 0;
  // Stays at the default unless the host's address text names a port of its own.
  uint16_t hostPort = kNetDefaultPort;
  NetAddress hostAddress;
  uint32_t nextRotationMs = 0;
  uint32_t lastPingTableMs = 0;
  // The machine that was sent the last ping table; the next search starts just after it.
  uint32_t pingRoundRobin = 0;
  float lastStatsSeconds = 0.0f;
  // Set by NetGame_StartHosting once a transport exists, so challenge rotation and ping tables
  // wait for it even when the game's host flag is already set.
  bool hosting = false;
  // Marks that the LAN browse holds one session start, which keeps repeated opens and closes from
  // unbalancing the count.
  bool browsing = false;
  // The kind of the session's transport: 0 UDP sockets, 1 the store's packets.
  uint32_t transportKind = 1;
  bool doTimeouts = true;
  int32_t timeoutMs = 20000;
  // The machine records of the network game follow their links; a record
  // this layer never linked keeps what others put there.
  bool mirrored[kNetMaxMachines] = {};
};

NetConnectionsState g_net;

// False when the machine number is out of range, has no link or a closed one, or when no datagram
// could be written.
bool ConnectionWire::SendWire(uint32_t machine, const NetWireHeader& header, const uint8_t* payload, bool reliable) {
  if (machine >= kNetMaxMachines) return false;
  NetConnection* c = g_net.game.links[machine].connection;
  if (!c || c->state == kNetConnClosed) return false;
  // The top bit of the length is not part of the size and is masked off first. The datagram is
  // built in the buffer that NetWire_Buffer returns, so it must be sent before the next
  // NetWire_Write.
  const uint32_t size = NetWire_Write(header, payload, header.length & 0x7FFFFFFFu, reliable);
  if (size == 0) return false;
  return NetConnection_SendDatagram(c, NetWire_Buffer(), int32_t(size), reliable);
}

// Takes one number from the game's own random sequence, so an added or dropped call changes what a
// seeded game draws afterwards.
uint32_t Challenge() { return Random_Next() >> 1; }

// A fresh challenge secret from the system's random source: under a fixed
// step the game's own numbers repeat, and a stranger must not be able to
// work out what the host hands another requester.
void DrawChallengeSecret(uint64_t out[2]) {
  if (PlatSys_FillRandom(out, 16)) return;
  Console_PrintfNarrow("Network: the system gave no random bytes; the connection challenges are weaker");
  // The fallback takes four numbers from the game's sequence. The clock is mixed into the first
  // word so that a repeated sequence still gives another secret at another clock reading.
  const uint64_t now = FrameClock_Get().milliseconds;
  out[0] = (uint64_t(Random_Next()) << 32 | Random_Next()) ^ now;
  out[1] = uint64_t(Random_Next()) << 32 | Random_Next();
}

// The frame's clock and the game's tables, for the connection layer.
void Prepare() {
  const FrameClock& clock = FrameClock_Get();
  // Cut to 32 bits, so it wraps after about 49.7 days; times are therefore compared by their
  // difference and not directly.
  g_net.game.nowMs = uint32_t(clock.milliseconds);
  g_net.game.frameDelta = clock.frameDelta;
  // The console variables are copied on every pass, so a changed setting reaches the connection
  // layer without reopening the session.
  g_net.game.doTimeouts = g_net.doTimeouts;
  g_net.game.timeoutMs = uint32_t(g_net.timeoutMs);
  // Without a game object the counts keep their last values.
  if (NetGame* game = NetGame_Get()) {
    g_net.game.machinesInUse = game->machinesInUse;
    g_net.game.playerCount = game->playerCount;
    g_net.game.running = NetGame_IsRunning();
  }
}


// Copies each live link into the game's machine record of the same number. When a link goes away
// its record is cleared once, and the mirrored flag then drops, so later passes leave the record
// alone.
void Sync() {
  NetGame* game = NetGame_Get();
  if (!game) return;
  // Record 0 is the host's machine. A host skips it because that is itself; a client includes it
  // because that is its link to the host.
  for (uint32_t i = game->host ? 1 : 0; i < kNetMaxMachines; ++i) {
    NetMachineLink& link = g_net.game.links[i];
    NetMachine& m = game->machines[i];
    if (!link.connection) {
      if (g_net.mirrored[i]) {
        m.connection = nullptr;
        // Only a client zeroes the round trip of a lost link; on a host the last figure stays in
        // the record.
        if (!game->host) m.roundTripMs = 0;
        g_net.mirrored[i] = false;
      }
      continue;
    }
    g_net.mirrored[i] = true;
    m.connection = link.connection;
    m.roundTripMs = link.roundTripMs;
    m.acknowledgements = link.acknowledgements;
    m.resends = link.resends;
    m.resendLoad = link.connection->resend.load;
  }
}

// The text of an address in the form of the session's transport: a store
// user for the store's packets, else the dotted address and port.
const char* SessionAddressText(const NetAddress& address, uint16_t port) {
  // The text lives in one static buffer, so the next call overwrites it: use or copy it at once,
  // and never take two addresses in one print. Text over 39 characters is cut.
  static char text[40];
  NetTransportService* service = NetTransportService_Get();
  if (g_net.transportKind == 1 && service) {
    // The service's kind is one shared setting, so it is switched to the store's form for this
    // single call and then put back for everyone else.
    const int32_t keep = NetTransportService_Kind();
    NetTransportService_Kind() = 1;
    const char* t = service->AddressToText(address, port);
    NetTransportService_Kind() = keep;
    std::snprintf(text, sizeof text, "%s", t ? t : "");
  } else {
    NetAddress_ToText(address, port, text, sizeof text);
  }
  return text;
}

}  // namespace

// Gives 1 only with one of the two store backends and a lobby that is not on a dedicated server,
// and 0 otherwise. NetSession_Start asks only when it opens the session, so a backend or lobby
// change does not alter a session already running.
uint32_t NetSession_ChooseTransportKind() {
  const uint32_t backend = OnlineServices_SelectedBackend();
  const bool store = backend == kStoreBackendId || backend == kNetOtherStoreBackendId;
  return store && !LobbySystem_Get().connectedToDedicatedServer ? 1u : 0u;
}

uint32_t NetSession_TransportKind() { return g_net.transportKind; }

// Returns the transport already there, or makes and opens one of the session's kind.
// g_net.transport is set only after Open succeeded; on failure the new object is deleted and null
// comes back.
NetTransport* NetSession_CreateTransport() {
  if (g_net.transport) return g_net.transport;
  NetTransport* t = nullptr;
  NetTransportService* service = NetTransportService_Get();
  if (g_net.transportKind == 1) {
    if (service) {
      NetTransportService_Kind() = 1;
      t = service->CreateTransport(&g_net.game);
    }
  } else {
    t = new UdpTransport(&g_net.game);
  }
  if (!t) {
    Console_PrintfNarrow("Network: no transport of kind %u could be made", g_net.transportKind);
    return nullptr;
  }
  uint16_t port = 0;
  if (!t->Open(NetAddress{}, &port)) {
    Console_PrintfNarrow("Network: no %s port could be opened (error %d)", g_net.transportKind == 1 ? "store" : "UDP",
                         t->LastError());
    delete t;
    return nullptr;
  }
  g_net.transport = t;
  return t;
}

// Gives back one start. With a game and a browse both open the count goes from 2 to 1 and the
// transport stays; a call at 0 does nothing.
void NetSession_Stop() {
  if (g_net.sessionStarts == 0) return;
  if (--g_net.sessionStarts > 0) return;
  // The transport goes before PlatNet_Cleanup, since its sockets depend on the platform's network
  // being up.
  if (g_net.transport) NetTransport_Shutdown(g_net.transport);
  g_net.transport = nullptr;
  PlatNet_Cleanup();
  NetWireSink_Install(nullptr);
  // Between games addresses are spoken of in the store's form (the lobby
  // hands out its host by store user).
  g_net.transportKind = 1;
  NetTransportService_Kind() = 1;
}

bool NetSession_Start() {
  // A later start joins the running session: the kind is not chosen again, and a transport is made
  // only if a socket failure took the old one away.
  if (g_net.sessionStarts > 0) {
    ++g_net.sessionStarts;
    return NetSession_CreateTransport() != nullptr;
  }
  PlatNet_Startup();
  // The kind must be settled before NetSession_CreateTransport, which branches on it.
  g_net.transportKind = NetSession_ChooseTransportKind();
  NetTransportService_Kind() = int32_t(g_net.transportKind);
  if (!NetSession_CreateTransport()) {
    PlatNet_Cleanup();
    return false;
  }
  // Counted only once the transport is open, so a failed first start leaves nothing for
  // NetSession_Stop to undo.
  g_net.sessionStarts = 1;
  NetWireSink_Install(&g_net.wire);
  return true;
}

namespace {

void PollAndUpdate() {
  if (!g_net.transport) return;
  g_net.transport->Poll();
  // g_net.transport is read afresh after each step, because callbacks that run inside a step can
  // change the session.
  if (g_net.transport && g_net.transport->open) NetTransport_UpdateConnections(g_net.transport);
  if (g_net.transport && !g_net.transport->open) {
    // A fatal socket error dropped every connection: the transport goes.
    Console_PrintfNarrow("Network: the socket failed (error %d); every connection was dropped",
                         g_net.transport->LastError());
    NetTransport_Shutdown(g_net.transport);
    // The session count is left as it was, so its holders still stop as usual, and a further
    // NetSession_Start can make a new transport.
    g_net.transport = nullptr;
  }
  // Comes last so that the machine records reflect links gained or lost during this poll.
  Sync();
}

}  // namespace

// The console gets the addresses of fields in g_net; Prepare hands their values to the connection
// layer on its next pass.
void Network_RegisterTimeoutVariables() {
  Console_RegisterVariable(u"Network.DoTimeouts", kConsoleVarBool, ConsoleVarDesc_Bool(&g_net.doTimeouts));
  Console_RegisterVariable(u"Network.TimeoutMilliseconds", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_net.timeoutMs, 0, 2147483647));
}

// Needs an existing networked game, else returns false. The order is fixed: reset the shared
// state, refresh the clock, open the session with its connection table, then host or join.
bool NetGameConnections_Begin(bool host, uint32_t playerCapacity, const char* hostAddress) {
  NetGame* game = NetGame_Get();
  if (!game || !game->networked) return false;
  // The game id outlives the reset. The assignment below replaces only the base part of
  // g_net.game, which holds all of its data.
  const uint32_t gameId = g_net.game.gameId;
  static_cast<NetConnectionGame&>(g_net.game) = NetConnectionGame{};
  g_net.game.gameId = gameId;
  g_net.game.machineCapacity = game->machineCapacity;
  // Never below the players already on this machine: a capacity of 2 with 4 local players becomes
  // 4.
  g_net.game.playerCapacity = playerCapacity > game->localPlayerCount ? playerCapacity : game->localPlayerCount;
  g_net.hosting = false;
  // Has to follow the reset, which wiped the clock; NetGame_StartHosting reckons its first
  // rotation from nowMs.
  Prepare();
  if (!NetGame_CreateMachineTable()) return false;
  // A game begun from a lobby is the lobby's game: it takes only its members.
  const LobbySystem& lobby = LobbySystem_Get();
  // Settled before hosting starts, because NetGame_StartHosting opens a game to LAN queries only
  // when it is not a lobby game.
  g_net.game.lobbyGame = lobby.initialised && lobby.lobby != nullptr;
  if (host) {
    NetGame_StartHosting();
    g_net.game.joinPending = false;
    // A host has nobody to wait for, so it counts as established at once.
    g_net.game.established = true;
    // The host's own member is in the game with its first player.
    if (g_net.game.lobbyGame && game->localPlayerCount > 0) {
      if (LobbyPlayer* self = Lobby_GetLocalPlayer()) Lobby_MarkMemberInNetGame(self->info.identity, game->localPlayerId);
    }
  } else {
    // A client of the lobby's game given no address joins the lobby's host
    // (its store user, or its address on a dedicated server).
    if ((!hostAddress || !hostAddress[0]) && g_net.game.lobbyGame) hostAddress = NetService_Get()->LobbyHostAddress();
    NetGame_StartJoin(hostAddress);
  }
  return true;
}

// Takes one session start, which NetGame_CloseConnections gives back, and sizes the connection
// table for the role.
bool NetGame_CreateMachineTable() {
  if (!NetSession_Start()) return false;
  NetGame* game = NetGame_Get();
  // A host gets a record for each machine it may hold; a client needs one, for its host.
  const uint32_t records = game && game->host && game->networked ? game->machineCapacity : 1;
  g_net.transport->CreateConnections(records);
  // Links from an earlier table would point at connections that are no longer there.
  for (NetMachineLink& link : g_net.game.links) link = NetMachineLink{};
  g_net.lastStatsSeconds = float(FrameClock_Get().milliseconds) / 1000.0f;
  g_net.lastPingTableMs = 0;
  g_net.pingRoundRobin = 0;
  return true;
}

// Does its work once 5 s have passed since the last pass. A link that sent 50000 bytes over a 5 s
// span shows a send rate of 10000 bytes a second.
void NetGame_UpdateBandwidthStats() {
  NetGame* game = NetGame_Get();
  if (!game) return;
  const float now = float(FrameClock_Get().milliseconds) / 1000.0f;
  float elapsed = now - g_net.lastStatsSeconds;
  // A clock that went backwards counts as exactly one full interval, so the pass runs now and sets
  // a new starting time.
  if (elapsed < 0.0f) elapsed = kBandwidthPassSeconds;
  if (elapsed < kBandwidthPassSeconds) return;
  uint64_t sent = 0, received = 0;
  for (NetMachineLink& link : g_net.game.links) {
    if (!link.connection) continue;
    sent += link.bytesSent;
    received += link.bytesReceived;
    // Each link measures from its own statsTime, while the game's totals divide by the time since
    // the last pass. A span of zero or less leaves the old rates standing and avoids a division by
    // zero.
    const float span = now - link.statsTime;
    if (span > 0.0f) {
      link.sendRate = uint32_t(float(link.bytesSent) / span);
      link.receiveRate = uint32_t(float(link.bytesReceived) / span);
    }
    if (link.sendRate > link.peakSendRate) link.peakSendRate = link.sendRate;
    if (link.receiveRate > link.peakReceiveRate) link.peakReceiveRate = link.receiveRate;
    // Cleared after being added to the totals, so each pass covers only new bytes.
    link.bytesSent = 0;
    link.bytesReceived = 0;
    link.statsTime = now;
  }
  game->sendBytesPerSecond = uint32_t(double(sent) / elapsed);
  game->receiveBytesPerSecond = uint32_t(double(received) / elapsed);
  if (game->sendBytesPerSecond > game->sendBytesPerSecondMax) game->sendBytesPerSecondMax = game->sendBytesPerSecond;
  if (game->receiveBytesPerSecond > game->receiveBytesPerSecondMax)
    game->receiveBytesPerSecondMax = game->receiveBytesPerSecond;
  g_net.lastStatsSeconds = now;
}

// Draws the challenges, then opens the transport to joiners; false when there is no transport. A
// game id already set is kept, 0 meaning that none has been chosen.
bool NetGame_StartHosting() {
  if (g_net.game.gameId == 0) g_net.game.gameId = Challenge();
  // Both slots are filled at the start, so the previous secret is random even before the first
  // rotation.
  DrawChallengeSecret(g_net.game.challengeSecrets[0]);
  DrawChallengeSecret(g_net.game.challengeSecrets[1]);
  // The game's own numbers still advance as they did when they drew the
  // challenges: a seeded game deals the same after hosting began.
  g_net.game.currentChallenge = Challenge();
  g_net.game.previousChallenge = Challenge();
  g_net.nextRotationMs = g_net.game.nowMs + kChallengeRotationMs;
  if (!g_net.transport) return false;
  g_net.transport->accepting = 1;
  g_net.hosting = true;
  // Only a game outside a lobby is found over the LAN, so only it broadcasts and answers queries.
  if (!g_net.game.lobbyGame) {
    g_net.transport->SetBroadcast(true);
    g_net.game.answersLanQueries = true;
    LanDiscovery_ResetRate();  // askers of an earlier game count afresh
  }
  const NetAddress local = g_net.transportKind == 1 && NetTransportService_Get() ? NetTransportService_Get()->LocalAddress()
                                                                            : g_net.transport->localAddress;
  Console_PrintfNarrow("Network: hosting on %s", SessionAddressText(local, g_net.transport->localPort));
  return true;
}

// Only notes the address and the wish to join; the connection itself is opened by the next
// NetGame_UpdateConnections.
void NetGame_StartJoin(const char* hostAddress) {
  if (!NetGame_IsNetworked()) return;
  g_net.game.established = false;
  g_net.game.joinPending = true;
  uint16_t port = 0;
  // The address text is in the transport's form: a dotted address with an
  // optional port, or a store user.
  NetTransportService* service = NetTransportService_Get();
  if (g_net.transportKind == 1 && service) {
    NetTransportService_Kind() = 1;
    service->TextToAddress(hostAddress ? hostAddress : "", &g_net.hostAddress, &port);
  } else {
    NetAddress_ParseIPv4(hostAddress, &g_net.hostAddress, &port);
  }
  // Port 0 means the text named none, and the port already held stays in force.
  if (port != 0) g_net.hostPort = port;
  if (g_net.transport) {
    // Step 2 asks for the connection to be opened; NetGame_UpdateConnections then moves on to 3,
    // so it is tried once.
    g_net.game.joinStep = 2;
    Console_PrintfNarrow("Network: joining %s", SessionAddressText(g_net.hostAddress, g_net.hostPort));
  }
}

// Builds the table of the players' round trips, applies it on the host and sends it to one other
// machine per call, taking the machines in turn.
void NetGame_SendPingTable() {
  NetGame* game = NetGame_Get();
  if (!game || !game->host || !game->networked || !g_net.transport || game->machineCapacity < 2) return;
  const uint32_t others = game->machinesInUse > 1 ? game->machinesInUse - 1 : 1;
  // The gap shrinks as machines join, so each still gets a table about every 2 s: with 5 machines
  // in use there are 4 others, and one table leaves every 500 ms. The unsigned difference stays
  // right when the clock wraps.
  if (g_net.game.nowMs - g_net.lastPingTableMs < kPingSpacingMs / others) return;
  if (game->playerCount == 0 || game->playerCount > g_net.game.playerCapacity) return;
  uint8_t table[kNetMaxMachines * kNetMaxPlayersPerMachine * 8];
  // Whole division gives 31 entries, or 248 bytes; players after the 31st are left out of the
  // table.
  const uint32_t maxEntries = (256 - 4) / 8;
  uint32_t n = 0;
  for (uint32_t i = 0; i < game->playerCount && n < maxEntries; ++i, ++n) {
    const uint32_t player = game->players[i];
    const int32_t machine = NetGame_MachineOfPlayer(player);
    // Machine 0 is the host itself and a negative number means no machine was found; both are
    // entered as 0 ms.
    const uint32_t rtt = machine > 0 ? g_net.game.links[machine].roundTripMs : 0;
    // An entry is 8 bytes: the player id in 4, the round trip in 2, and 2 zero bytes.
    NetWire_PutU32(table + 8 * n, player);
    NetWire_PutU16(table + 8 * n + 4, uint16_t(rtt));
    NetWire_PutU16(table + 8 * n + 6, 0);
  }
  // The host takes the table directly, since nobody sends it one, and does so even when it is
  // alone.
  g_net.game.ApplyPingTable(table, 8 * n);
  if (game->machinesInUse > 1) {
    for (uint32_t step = 1; step <= game->machineCapacity; ++step) {
      // With a capacity of 4 and machine 1 served last, the search tries 2, 3, 0 and 1. Machine 0
      // is skipped, and the last step returns to the machine served before, so a lone client is
      // still served each time.
      const uint32_t i = (g_net.pingRoundRobin + step) % game->machineCapacity;
      NetConnection* c = g_net.game.links[i].connection;
      if (!c || i == 0) continue;
      NetConnection_SendControl(c, kNetCtlPingTable, false, table, 8 * n);
      g_net.pingRoundRobin = i;
      break;
    }
  }
  g_net.lastPingTableMs = g_net.game.nowMs;
}

void NetGame_UpdateConnections() {
  NetGame* game = NetGame_Get();
  if (!game || !game->networked) return;
  Prepare();
  if (game->host && g_net.hosting) {
    // The signed difference holds across the clock's wrap: a time of 5 against a due time of
    // 0xFFFFFFF0 gives 21, which is due.
    if (int32_t(g_net.game.nowMs - g_net.nextRotationMs) >= 0) {
      // The current secret moves to the previous slot before a new one is drawn. With rotation on
      // time, a secret drawn at 0 s is current until 5 s and previous until 10 s, so an answer
      // that arrives across one rotation can still be matched.
      g_net.game.challengeSecrets[1][0] = g_net.game.challengeSecrets[0][0];
      g_net.game.challengeSecrets[1][1] = g_net.game.challengeSecrets[0][1];
      DrawChallengeSecret(g_net.game.challengeSecrets[0]);
      g_net.game.previousChallenge = g_net.game.currentChallenge;
      g_net.game.currentChallenge = Challenge();
      g_net.nextRotationMs = g_net.game.nowMs + kChallengeRotationMs;
    }
    NetGame_SendPingTable();
  }
  for (uint32_t i = 0; i < kNetMaxMachines; ++i) {
    NetMachineLink& link = g_net.game.links[i];
    // Hosts and clients both ping each link they have. The gap must exceed 2000 ms: exactly 2000
    // still waits.
    if (!link.connection || g_net.game.nowMs - link.lastPingMs <= kPingSpacingMs) continue;
    uint8_t payload[4];
    NetWire_PutU32(payload, g_net.game.nowMs);
    NetConnection_SendControl(link.connection, kNetCtlPing, false, payload, 4);
    link.lastPingMs = g_net.game.nowMs;
  }
  if (g_net.game.joinStep == 2 && g_net.transport) {
    NetConnection* c = NetTransport_FindOrAddConnection(g_net.transport, g_net.hostAddress, g_net.hostPort, true);
    // A failed open ends the attempt: pending and established are both false afterwards, which is
    // how a caller can tell it from a join still under way.
    if (!c || c->openResult != 0) {
      g_net.game.joinPending = false;
      g_net.game.established = false;
    }
    g_net.game.joinStep = 3;
  }
  PollAndUpdate();
  NetGame_UpdateBandwidthStats();
}

// Takes in traffic and updates the connections without the pings, challenge rotation and bandwidth
// figures of the full frame update.
void NetGameConnections_Pump() {
  if (!NetGame_IsNetworked() || !g_net.transport) return;
  Prepare();
  PollAndUpdate();
}

void NetGame_CloseConnections() {
  // Back to 0 so that the next hosting draws a new id; NetGameConnections_Begin would otherwise
  // carry this one over.
  g_net.game.gameId = 0;
  g_net.game.joinStep = 0;
  g_net.hostAddress = NetAddress{};
  g_net.hostPort = kNetDefaultPort;
  g_net.hosting = false;
  g_net.game.answersLanQueries = false;
  if (g_net.transport) {
    Prepare();
    // New joiners are shut out first, so no slot is filled while the others are being closed.
    g_net.transport->accepting = 0;
    for (uint32_t i = 0; i < g_net.transport->count; ++i) {
      NetConnection* c = &g_net.transport->slots[i];
      c->closeReason = kNetCloseNone;
      c->state = kNetConnClosed;
      NetTransport_SendDisconnect(g_net.transport, c->address, c->port, kNetCloseOrderly);
    }
    // Gives the transport one pass over the slots just marked closed while they still exist;
    // FreeConnections then removes them.
    NetTransport_UpdateConnections(g_net.transport);
    g_net.transport->FreeConnections();
  }
  for (NetMachineLink& link : g_net.game.links) link = NetMachineLink{};
  // Must follow the clearing of the links, because it is the empty link that makes a mirrored
  // record drop its connection pointer.
  Sync();
  // Matches the start taken in NetGame_CreateMachineTable; an open browse keeps its own start and
  // with it the transport.
  NetSession_Stop();
}

// Starts an orderly closing and does not drop the link at once. Machine 0, the host, cannot be
// kicked, and a machine without a link is ignored.
void NetGameConnections_Kick(int32_t machine) {
  if (machine <= 0 || machine >= int32_t(kNetMaxMachines)) return;
  if (NetConnection* c = g_net.game.links[machine].connection) NetConnection_BeginClosing(c);
}

void NetGameConnections_TakePlayerId() {
  NetGame* game = NetGame_Get();
  if (!game || game->host || !game->networked || game->localPlayerId != kNetNoPlayer) return;
  // Every waiting message is looked at and queued again in its order; only
  // the host (machine 0) names this machine's player.
  std::vector<NetMessage*> waiting;
  while (NetMessage* m = NetReceiveQueue_Pop()) waiting.push_back(m);
  // Requeueing begins only when the queue is empty; a message put back during the pop loop would
  // be popped again without end.
  for (NetMessage* m : waiting) {
    // The id is tested again for each message, so the first valid one wins and later ones change
    // nothing. The message itself is queued again like the rest.
    if (m->type == kNetPlayerIdMessage && m->sender == 0 && m->payloadLength == 4 && m->payload &&
        game->localPlayerId == kNetNoPlayer) {
      NetGame_SetLocalPlayerId(game, NetWire_U32(static_cast<const uint8_t*>(m->payload)));
      Console_PrintfNarrow("Network: the host gave this machine player %u", game->localPlayerId);
    }
    NetMessage_Receive(m);
  }
}

uint32_t NetGame_DisconnectReason() { return g_net.game.disconnectReason; }
bool NetGame_Established() { return g_net.game.established; }
bool NetGame_JoinPending() { return g_net.game.joinPending; }
uint32_t NetGame_JoinStep() { return g_net.game.joinStep; }
bool NetGameConnections_OpenBrowse() {
  // A second open takes no further start and only tells whether the transport is still there.
  if (g_net.browsing) return g_net.transport != nullptr;
  Prepare();
  if (!NetSession_Start()) return false;
  g_net.browsing = true;
  return true;
}

void NetGameConnections_CloseBrowse() {
  if (!g_net.browsing) return;
  g_net.browsing = false;
  NetSession_Stop();
}

void NetGameConnections_PumpBrowse() {
  // While a networked game runs, its own update polls the transport, so the browse stays out of
  // the way.
  if (!g_net.browsing || NetGame_IsNetworked() || !g_net.transport) return;
  Prepare();
  g_net.transport->Poll();
}

NetTransport* NetSession_Transport() { return g_net.transport; }

// The buffer must hold kNetJoinRecordBytes. It is zeroed first, so bytes 16 to 31 stay zero when
// there is no store user.
void NetGame_FillJoinRecord(uint8_t* record) {
  std::memset(record, 0, kNetJoinRecordBytes);
  NetWire_PutU16(record, kNetProtocolVersion);
  // The number of players wanted, which AddMachine reads at this offset on the host.
  NetWire_PutU16(record + 2, 1);
  NetWire_PutU32(record + 4, 0);  // the game key
  NetWire_PutU32(record + 8, g_net.game.gameId);
  NetWire_PutU32(record + 12, NetChecksum_ChallengeResponse(g_net.game.currentChallenge));
  StoreUserId id;
  NetTransportService* service = NetTransportService_Get();
  if (service && service->LocalUserId(&id)) {
    // Each 64-bit half goes out low word first: an id of 0x1122334455667788 puts 0x55667788 at
    // offset 16 and 0x11223344 at 20. AddMachine and LocalUserId take these 16 bytes as the
    // identity.
    NetWire_PutU32(record + 16, uint32_t(id.id));
    NetWire_PutU32(record + 20, uint32_t(id.id >> 32));
    NetWire_PutU32(record + 24, uint32_t(id.spare));
    NetWire_PutU32(record + 28, uint32_t(id.spare >> 32));
  }
}
NetConnectionGame* NetGameConnections_Game() { return &g_net.game; }
