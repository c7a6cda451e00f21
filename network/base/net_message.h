// The network message record, its pool and the router.
//
// A message names a destination (a kind 0..11, or from 12 on the GUID of an
// entity on the host), a target id, a type and subtype and a payload. The
// pool lends messages out of a free list; a payload goes into the pool's one
// shared 1024-byte scratch buffer while that is free, else into a buffer the
// message owns (flag kNetMessageOwnsPayload).
//
//   NetMessage* m = NetMessage_Alloc(3, 0, classId, nullptr);
//   m->destination = kNetDestLocalObject; m->target = guid;
//   NetMessage_Route(m, true, true);          // delivered, then freed
//
// The router hands local deliveries to the hooks the entity framework
// installs and everything for other machines to the transport (none by
// default: there is no other machine).
//
// The loader thread never touches what the main thread's network pump uses:
// there a message is a heap record of its own (never the pool's), and what
// the router of a networked game would hand to the transport or the
// replication writer waits, in the order it was routed, until the main
// thread sends it (NetMessage_FlushLoaderSends: the pump, and the load's
// end). Local deliveries happen at once, on the loader thread, as always.
#pragma once
#include <cstdint>

constexpr uint32_t kNetMessageReliable = 0x1u;
constexpr uint32_t kNetMessageForwarded = 0x2u;
constexpr uint32_t kNetMessageOwnsPayload = 0x4u;
// A heap record of its own (made on the loader thread): freed whole.
constexpr uint32_t kNetMessageOwnsRecord = 0x8u;
constexpr uint32_t kNetScratchPayloadBytes = 1024;
// The machine id of messages made on this machine.
constexpr uint32_t kNetMachineLocal = 0xFFFFFFFFu;

enum NetDestination : uint32_t {
  kNetDestServer = 0,           // the authority's server handler
  kNetDestSystem = 1,           // the local system-message handler
  kNetDestLocalObject = 2,      // a local object, replicated by the host
  kNetDestObject = 3,           // a destination object
  kNetDestObjectLocal = 4,      // a destination object on this machine
  kNetDestBroadcast = 5,        // every destination object
  kNetDestBroadcastOthers = 6,  // every destination object but the target
  kNetDestServerThenAll = 7,    // the server handling here, then as kind 8
  kNetDestEveryone = 8,         // every remote machine and the system handler
  kNetDestRemoteMachines = 9,   // every remote machine, never this one
  kNetDestAllButPlayer = 10,    // every machine not hosting player `target`
  kNetDestPlayerMachine = 11,   // the machine hosting player `target` only
  kNetDestFirstEntity = 12,     // from here on: the GUID of a host entity
};

struct NetMessage {
  uint32_t destination;
  uint32_t target;
  uint16_t type;
  uint16_t subtype;
  uint32_t payloadLength;
  void* payload;
  uint32_t flags;
  float time;
  // The machine (player id) the message came from; kNetMachineLocal for
  // messages made here. Kept beside the record, never sent.
  uint32_t sender;
  NetMessage* nextFree;
};

struct NetMessagePool;
// A pool of `count` messages with the shared scratch payload; null when out
// of memory.
NetMessagePool* NetMessagePool_Create(uint32_t count);
void NetMessagePool_Destroy(NetMessagePool* pool);
uint32_t NetMessagePool_FreeCount(const NetMessagePool* pool);

// From the network game's pool (see net_game.h). Null when there is no pool,
// no free message, or the payload cannot be allocated. A non-null payload is
// copied in; otherwise the payload is zero-filled.
NetMessage* NetMessage_Alloc(uint32_t type, uint32_t payloadLength, uint32_t subtype, const void* payload);
NetMessage* NetMessage_Clone(const NetMessage* message);
void NetMessage_Free(NetMessage* message);

// Local delivery, filled by the entity framework; the default delivers
// nothing (false).
class NetDeliveryHooks {
 public:
  virtual ~NetDeliveryHooks() = default;
  virtual bool SendMessage(NetMessage*) { return false; }              // kind 2
  virtual bool DeliverToDestination(NetMessage*) { return false; }     // kinds 3, 4
  virtual bool BroadcastToDestinations(NetMessage*) { return false; }  // kind 5
  virtual bool BroadcastToOthers(NetMessage*) { return false; }        // kind 6
  virtual bool DeliverToEntity(NetMessage*) { return false; }          // 12 up
};
void NetDeliveryHooks_Install(NetDeliveryHooks* hooks);
// Straight to the local object (kind 2's delivery), nothing replicated.
bool NetMessage_DeliverLocal(NetMessage* message);

// The replication writer's offer of an unreliable message the authority
// replicates (kinds 2, 5, 6): true when it took the message, which then is
// not sent whole. Null: none (the default).
using NetReplicationOfferHook = bool (*)(NetMessage* message);
void NetReplicationOfferHook_Install(NetReplicationOfferHook offer);
// What every system message (destination 1) reaching this machine goes
// through; it passes what it does not handle to the game's handler. Null:
// straight to the game's handler (the default).
using NetSystemDispatchHook = bool (*)(NetMessage* message);
void NetSystemDispatchHook_Install(NetSystemDispatchHook dispatch);

// The authority's own handling of what is sent to the server that is
// neither passed on nor the rules': 117 and 201 (area requests), 134 (the
// music state) and 214 (an action key). True when handled. Null: those go
// to the server handler like the rest (the default).
using NetServerRowsHook = bool (*)(NetMessage* message);
void NetServerRowsHook_Install(NetServerRowsHook rows);

// The router's way to other machines. The default queues on the network
// game's channels (net_channel.h): a client's go to its server, the
// authority's to each machine in use; outside networked play there is no
// other machine. Tests install recording doubles.
class NetRouteHooks {
 public:
  virtual ~NetRouteHooks() = default;
  virtual bool HasOtherMachines();
  // Sends a copy to the other machines (a client: to its server); the
  // caller keeps the message.
  virtual bool Send(const NetMessage*);
  // Queues a copy for one machine on its reliable or unreliable channel
  // (flag kNetMessageReliable); the caller keeps the message.
  virtual bool SendToMachine(const NetMessage*, int32_t machine);
};
void NetMessage_SetRouteHooks(NetRouteHooks* hooks);
NetRouteHooks* NetMessage_RouteHooks();

// Routes by destination (see the file comment); stamps the game time when
// asked and frees the message afterwards when asked. The answer is what the
// local delivery answered (true for what went to the transport).
bool NetMessage_Route(NetMessage* message, bool freeAfter, bool stampTime);
// A client's way to its server and the authority's to every machine in
// use, through the hooks; the caller keeps the message.
bool NetMessage_SendToServer(NetMessage* message);
bool NetMessage_SendToAllMachines(NetMessage* message);
// Hands the message to the hooks for one machine; the caller keeps it.
bool NetMessage_SendToMachine(NetMessage* message, int32_t machine);
// Main thread: hands what the loader thread left for the transport (and
// the replication writer) to it, in the order it was routed. Nothing on
// the loader thread itself.
void NetMessage_FlushLoaderSends();
// Drops what waits unsent and forgets the other machines (the network
// game ends).
void NetMessage_DropLoaderSends();
// For the loader thread: the machine listing a player (last in use to
// first) as the main thread's last pump found the table, or -1.
int32_t NetMessage_LoaderSeenMachineOf(uint32_t player);
// To the machine hosting a player (999: routed by its own destination);
// freed afterwards when asked.
void NetMessage_SendToPlayer(NetMessage* message, uint32_t playerId, bool freeAfter);
