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

// Registers "Network.DoTimeouts" and "Network.TimeoutMilliseconds".
void Network_RegisterTimeoutVariables();

// Begins the connections of a networked game just begun: the machine table
// and the transport, then hosting or the join of `hostAddress`. False when
// the transport could not be opened (printed).
bool NetGameConnections_Begin(bool host, uint32_t playerCapacity, const char* hostAddress);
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

// Chooses the transport of the next session and sets the transport
// service's address kind to it: 1, the store's peer-to-peer packets, for a
// lobby on the store (not on a dedicated server); else 0, UDP. The lobby
// asks it before it formats the host's address, the session before it
// makes its transport.
int32_t NetSession_ChooseTransportKind();
