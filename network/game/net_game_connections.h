// The network game's side of the connections: the counted network layer
// with its transport, hosting (the accepting flag and the challenges that
// rotate every 5 s), joining a host by address, the per-frame upkeep with
// pings and ping tables, the wire sink that sends the channels' messages,
// and the closing of every connection at the end of the game.
//
//   NetGameConnections_Begin(host, capacity, "127.0.0.11");  // after NetGame_BeginWith
//   NetGame_UpdateConnections();                            // the receive step
//   NetGameConnections_Pump();                              // the send step
//   NetGame_CloseConnections();                             // before NetGame_End
#pragma once
#include <cstdint>

class NetTransport;
class NetConnectionGame;

// The network layer under the network game, counted (consecutive games and
// the LAN browser share it): the first start chooses and opens the
// transport, the last stop shuts it down. The one choice of how datagrams
// travel: the store's peer-to-peer packets (kind 1) while the link is on
// the store and the lobby is not on a dedicated server, else UDP (kind 0).
// The address texts of hosting and joining follow the kind: a store user
// ("000.000.000.000.000.000.016.104") or a dotted address and port.
bool NetSession_Start();
void NetSession_Stop();
// The session's transport, made and opened when none exists (null when it
// cannot be).
NetTransport* NetSession_CreateTransport();
// The transport of the next session: 1, the store's peer-to-peer packets,
// on the store's link (not on a dedicated server); else 0, UDP. The lobby
// asks it before it formats the host's address, the session before it
// makes its transport.
uint32_t NetSession_ChooseTransportKind();
// The kind of the running (or last) session's transport.
uint32_t NetSession_TransportKind();
// A second store backend id that also chooses the store's packets (no
// such backend is registered).
constexpr uint32_t kNetOtherStoreBackendId = 0xA2DAA650u;

// The 64-byte record of a join: {u16 1551, u16 1, u32 game key 0, u32 game
// id, u32 checksum of the current challenge, 40 bytes whose first 16 are
// this machine's store user id}.
constexpr uint32_t kNetJoinRecordBytes = 64;
void NetGame_FillJoinRecord(uint8_t* record);

// Registers "Network.DoTimeouts" and "Network.TimeoutMilliseconds".
void Network_RegisterTimeoutVariables();

// Begins the connections of a networked game just begun: the machine table
// and the transport, then hosting or the join of `hostAddress`. False when
// the transport could not be opened (printed).
bool NetGameConnections_Begin(bool host, uint32_t playerCapacity, const char* hostAddress);
// The machine table's connection side: the session started, as many
// connection slots as machine records (the machine capacity on a networked
// authority, else 1), the links and the bandwidth figures cleared.
bool NetGame_CreateMachineTable();
// Every 5 s of frame clock: each connected machine's send and receive
// rates and the game's overall rates (NETSTATS' "Sending", "Receiving")
// with their peaks.
void NetGame_UpdateBandwidthStats();
bool NetGame_StartHosting();
void NetGame_StartJoin(const char* hostAddress);
void NetGame_UpdateConnections();
void NetGame_SendPingTable();
// The send step's read of the socket and connection upkeep.
void NetGameConnections_Pump();
void NetGame_CloseConnections();
// The LAN browser's hold on the network layer outside a game: the
// transport opened (counted with the games'), its replies read each frame
// while no networked game reads them.
bool NetGameConnections_OpenBrowse();
void NetGameConnections_CloseBrowse();
void NetGameConnections_PumpBrowse();
// A kicked player's connection closes 5 s later.
void NetGameConnections_Kick(int32_t machine);

// A client learns the id of its player from the host's message 157 among
// the received messages (which stay queued for the receive step).
void NetGameConnections_TakePlayerId();

// The disconnect reason, the join flags and the transport (null outside a
// networked game).
uint32_t NetGame_DisconnectReason();
bool NetGame_Established();
bool NetGame_JoinPending();
uint32_t NetGame_JoinStep();
NetTransport* NetSession_Transport();
NetConnectionGame* NetGameConnections_Game();
