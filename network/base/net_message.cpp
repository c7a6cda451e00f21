#include "network/base/net_message.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "app/console.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "resources/async_loader.h"

struct NetMessagePool {
  NetMessage* messages;
  uint32_t count;
  uint32_t freeCount;
  NetMessage* freeList;
  bool scratchInUse;
  alignas(16) uint8_t scratch[kNetScratchPayloadBytes];
};

namespace {
NetDeliveryHooks g_netNoDelivery;
NetDeliveryHooks* g_netDelivery = &g_netNoDelivery;
NetRouteHooks g_netNoTransport;
NetRouteHooks* g_netTransport = &g_netNoTransport;
NetReplicationOfferHook g_replicationOffer = nullptr;
NetSystemDispatchHook g_systemDispatch = nullptr;
NetServerRowsHook g_serverRows = nullptr;

NetMessagePool* NetMessagePoolOfGame() {
  NetGame* game = NetGame_Get();
  return game ? game->pool : nullptr;
}

// Finds the pool a message came from (the game's pool).
bool NetMessageIsFromPool(const NetMessagePool* pool, const NetMessage* m) {
  return pool && m >= pool->messages && m < pool->messages + pool->count;
}

void NetMessageFill(NetMessage* m, uint32_t type, uint32_t subtype, uint32_t payloadLength, void* buffer,
                    uint32_t flags) {
  *m = NetMessage{};
  m->type = uint16_t(type);
  m->subtype = uint16_t(subtype);
  m->payloadLength = payloadLength;
  m->destination = 999;
  m->target = 999;
  m->payload = buffer;
  m->flags = flags;
  m->sender = kNetMachineLocal;
}

// The loader thread's message: a heap record and payload of its own, so
// that it never shares the pool (its free list, its scratch payload) with
// the main thread's pump.
NetMessage* NetMessageAllocOwn(uint32_t type, uint32_t payloadLength, uint32_t subtype, const void* payload) {
  auto* m = static_cast<NetMessage*>(Heap_Alloc(sizeof(NetMessage)));
  if (!m) return nullptr;
  void* buffer = nullptr;
  uint32_t flags = kNetMessageOwnsRecord;
  if (payloadLength != 0) {
    buffer = Heap_Alloc(payloadLength);
    if (!buffer) {
      Heap_Free(m);
      return nullptr;
    }
    if (payload) std::memcpy(buffer, payload, payloadLength);
    else std::memset(buffer, 0, payloadLength);
    flags |= kNetMessageOwnsPayload;
  }
  NetMessageFill(m, type, subtype, payloadLength, buffer, flags);
  return m;
}
}  // namespace

NetMessagePool* NetMessagePool_Create(uint32_t count) {
  auto* pool = static_cast<NetMessagePool*>(AlignedAlloc(sizeof(NetMessagePool), 16));
  if (!pool) return nullptr;
  std::memset(pool, 0, sizeof(NetMessagePool));
  pool->messages = static_cast<NetMessage*>(Heap_AllocArray(sizeof(NetMessage), count ? count : 1));
  if (!pool->messages) {
    AlignedFree(pool);
    return nullptr;
  }
  pool->count = count;
  for (uint32_t i = count; i-- > 0;) {
    pool->messages[i] = NetMessage{};
    pool->messages[i].nextFree = pool->freeList;
    pool->freeList = &pool->messages[i];
  }
  pool->freeCount = count;
  return pool;
}

void NetMessagePool_Destroy(NetMessagePool* pool) {
  if (!pool) return;
  for (uint32_t i = 0; i < pool->count; ++i) {
    NetMessage& m = pool->messages[i];
    if ((m.flags & kNetMessageOwnsPayload) && m.payload) Heap_Free(m.payload);
  }
  Heap_Free(pool->messages);
  AlignedFree(pool);
}

uint32_t NetMessagePool_FreeCount(const NetMessagePool* pool) { return pool ? pool->freeCount : 0; }

NetMessage* NetMessage_Alloc(uint32_t type, uint32_t payloadLength, uint32_t subtype, const void* payload) {
  NetMessagePool* pool = NetMessagePoolOfGame();
  if (!pool) return nullptr;
  if (Loader_OnThread()) return NetMessageAllocOwn(type, payloadLength, subtype, payload);
  if (!pool->freeList) return nullptr;
  NetMessage* m = pool->freeList;
  void* buffer = nullptr;
  uint32_t flags = 0;
  if (payloadLength != 0) {
    if (!pool->scratchInUse && payloadLength <= kNetScratchPayloadBytes) {
      pool->scratchInUse = true;
      buffer = pool->scratch;
    } else {
      buffer = Heap_Alloc(payloadLength);
      if (!buffer) return nullptr;
      flags = kNetMessageOwnsPayload;
    }
    if (payload) std::memcpy(buffer, payload, payloadLength);
    else std::memset(buffer, 0, payloadLength);
  }
  pool->freeList = m->nextFree;
  --pool->freeCount;
  NetMessageFill(m, type, subtype, payloadLength, buffer, flags);
  return m;
}

NetMessage* NetMessage_Clone(const NetMessage* message) {
  if (!message) return nullptr;
  NetMessage* copy = NetMessage_Alloc(message->type, message->payloadLength, message->subtype, message->payload);
  if (!copy) return nullptr;
  constexpr uint32_t kOwnership = kNetMessageOwnsPayload | kNetMessageOwnsRecord;
  const uint32_t ownership = copy->flags & kOwnership;
  copy->destination = message->destination;
  copy->target = message->target;
  copy->flags = (message->flags & ~kOwnership) | ownership;
  copy->time = message->time;
  copy->sender = message->sender;
  return copy;
}

void NetMessage_Free(NetMessage* message) {
  NetMessagePool* pool = NetMessagePoolOfGame();
  if (!message) return;
  if (message->payload) {
    if (message->flags & kNetMessageOwnsPayload) Heap_Free(message->payload);
    else if (pool && message->payload == pool->scratch) pool->scratchInUse = false;
  }
  const bool ownRecord = (message->flags & kNetMessageOwnsRecord) != 0;
  message->payload = nullptr;
  message->payloadLength = 0;
  message->flags = 0;
  if (ownRecord) {
    Heap_Free(message);
    return;
  }
  if (!NetMessageIsFromPool(pool, message)) return;
  message->nextFree = pool->freeList;
  pool->freeList = message;
  ++pool->freeCount;
}

void NetDeliveryHooks_Install(NetDeliveryHooks* hooks) { g_netDelivery = hooks ? hooks : &g_netNoDelivery; }
bool NetMessage_DeliverLocal(NetMessage* message) { return message && g_netDelivery->SendMessage(message); }
void NetReplicationOfferHook_Install(NetReplicationOfferHook offer) { g_replicationOffer = offer; }
void NetSystemDispatchHook_Install(NetSystemDispatchHook dispatch) { g_systemDispatch = dispatch; }
void NetServerRowsHook_Install(NetServerRowsHook rows) { g_serverRows = rows; }
void NetMessage_SetRouteHooks(NetRouteHooks* hooks) { g_netTransport = hooks ? hooks : &g_netNoTransport; }
NetRouteHooks* NetMessage_RouteHooks() { return g_netTransport; }

// Another machine is there: a client's server connection, or on the
// authority a machine in use besides this one.
bool NetRouteHooks::HasOtherMachines() {
  NetGame* game = NetGame_Get();
  if (!game || !game->networked) return false;
  if (!game->host) return game->machines[0].connection != nullptr;
  return game->machinesInUse > 1;
}

namespace {
// What the loader thread's routing left for the transport: a copy of the
// message (its own heap record) and what was to be done with it.
enum class NetLoaderSendKind : uint8_t { kSend, kSendToMachine, kReplicate };
struct NetLoaderSend {
  NetLoaderSend* next;
  NetMessage* message;
  int32_t machine;
  NetLoaderSendKind kind;
  bool alone;  // sent alone, as the loader thread's messages are
};
// A machine's players as the main thread last found them.
struct NetMachineSeen {
  bool inUse = false;
  uint32_t players[kNetMaxPlayersPerMachine] = {};
  uint32_t playerCount = 0;
};
// The loader thread's routing: what waits for the main thread, and
// whether other machines are there and which players they serve as the
// main thread last found (the loader thread routes by them and never reads
// the connections or the machine table, which the main thread changes as
// machines come and go).
struct NetLoaderSends {
  std::mutex lock;
  NetLoaderSend* head = nullptr;
  NetLoaderSend* tail = nullptr;
  std::atomic<bool> othersSeen{false};
  NetMachineSeen machines[kNetMaxMachines];
} g_loaderSends;

// On the loader thread of a networked game: keeps a copy for the main
// thread (true), else false and the caller sends at once. A copy that
// cannot be made is dropped with a line, as a full channel drops.
bool NetLoaderSendKeep(NetLoaderSendKind kind, const NetMessage* m, int32_t machine) {
  if (!Loader_OnThread() || !NetGame_IsNetworked()) return false;
  NetMessage* copy = NetMessage_Clone(m);
  auto* entry = copy ? static_cast<NetLoaderSend*>(Heap_Alloc(sizeof(NetLoaderSend))) : nullptr;
  if (!entry) {
    NetMessage_Free(copy);
    Console_PrintfNarrow("Network: out of memory; message %u of the load not sent", uint32_t(m->type));
    return true;
  }
  entry->next = nullptr;
  entry->message = copy;
  entry->machine = machine;
  entry->kind = kind;
  entry->alone = NetChannel_SendsAlone();
  std::lock_guard<std::mutex> hold(g_loaderSends.lock);
  if (g_loaderSends.tail) g_loaderSends.tail->next = entry;
  else g_loaderSends.head = entry;
  g_loaderSends.tail = entry;
  return true;
}

NetLoaderSend* NetLoaderSendsTake() {
  std::lock_guard<std::mutex> hold(g_loaderSends.lock);
  NetLoaderSend* list = g_loaderSends.head;
  g_loaderSends.head = g_loaderSends.tail = nullptr;
  return list;
}

bool NetOtherMachines() {
  if (Loader_OnThread() && NetGame_IsNetworked()) return g_loaderSends.othersSeen.load(std::memory_order_relaxed);
  const bool others = g_netTransport->HasOtherMachines();
  g_loaderSends.othersSeen.store(others, std::memory_order_relaxed);
  return others;
}

bool NetTransportSend(const NetMessage* m) {
  if (NetLoaderSendKeep(NetLoaderSendKind::kSend, m, -1)) return true;
  return g_netTransport->Send(m);
}

bool NetTransportSendToMachine(const NetMessage* m, int32_t machine) {
  if (NetLoaderSendKeep(NetLoaderSendKind::kSendToMachine, m, machine)) return true;
  return g_netTransport->SendToMachine(m, machine);
}

// The authority's replication of what it delivered locally: an unreliable
// message of a networked game is first offered to the replication writer,
// which may take it into its bundles; the rest goes to every machine.
void NetReplicateNow(NetGame* game, NetMessage* message) {
  if (game && game->networked && !(message->flags & kNetMessageReliable) && g_replicationOffer &&
      g_replicationOffer(message))
    return;
  g_netTransport->Send(message);
}

// What goes on the wire: the system kinds 7 to 11 arrive as system
// messages (kind 1).
void NetQueueCopy(uint32_t machine, const NetMessage* m) {
  NetMessage wire = *m;
  if (wire.destination >= kNetDestServerThenAll && wire.destination <= kNetDestPlayerMachine)
    wire.destination = kNetDestSystem;
  NetChannel_Queue(NetChannel_Of(machine, (m->flags & kNetMessageReliable) != 0), &wire);
}
}  // namespace

bool NetRouteHooks::Send(const NetMessage* m) {
  NetGame* game = NetGame_Get();
  if (!m || !game || !game->networked) return false;
  if (!game->host) {
    NetQueueCopy(0, m);
    return true;
  }
  for (uint32_t i = game->channelCount; i-- > 1;)
    if (game->machines[i].inUse) NetQueueCopy(i, m);
  return true;
}

bool NetRouteHooks::SendToMachine(const NetMessage* m, int32_t machine) {
  NetGame* game = NetGame_Get();
  if (!m || !game || !game->networked || machine < 0) return false;
  if (machine == 0 && game->host) return false;
  NetQueueCopy(uint32_t(machine), m);
  return true;
}

namespace {
// The machine whose table lists a player (last in use to first), or -1.
template <typename Machine>
int32_t ListingIn(const Machine* machines, uint32_t player) {
  for (uint32_t i = kNetMaxMachines; i-- > 0;) {
    const Machine& machine = machines[i];
    if (!machine.inUse) continue;
    for (uint32_t p = 0; p < machine.playerCount && p < kNetMaxPlayersPerMachine; ++p)
      if (machine.players[p] == player) return int32_t(i);
  }
  return -1;
}

template <typename Machine>
bool HostsIn(const Machine& m, uint32_t player) {
  for (uint32_t p = 0; p < m.playerCount && p < kNetMaxPlayersPerMachine; ++p)
    if (m.players[p] == player) return true;
  return false;
}

// The loader thread reads the table as the main thread last found it.
int32_t NetMachineListing(const NetGame* game, uint32_t player) {
  if (!Loader_OnThread()) return ListingIn(game->machines, player);
  std::lock_guard<std::mutex> hold(g_loaderSends.lock);
  return ListingIn(g_loaderSends.machines, player);
}

}  // namespace

int32_t NetMessage_LoaderSeenMachineOf(uint32_t player) {
  std::lock_guard<std::mutex> hold(g_loaderSends.lock);
  return ListingIn(g_loaderSends.machines, player);
}

namespace {
bool NetMachineInUse(const NetGame* game, uint32_t machine) {
  if (machine >= kNetMaxMachines) return false;
  if (!Loader_OnThread()) return game->machines[machine].inUse;
  std::lock_guard<std::mutex> hold(g_loaderSends.lock);
  return g_loaderSends.machines[machine].inUse;
}

bool NetMachineHostsPlayer(const NetGame* game, uint32_t machine, uint32_t player) {
  if (machine >= kNetMaxMachines) return false;
  if (!Loader_OnThread()) return HostsIn(game->machines[machine], player);
  std::lock_guard<std::mutex> hold(g_loaderSends.lock);
  return HostsIn(g_loaderSends.machines[machine], player);
}

// Whether the authority may pass a destination-object message on to
// `machine`. The copy arrives there as the host's own (the wire carries no
// sender), so a message that came from a client, or that the host makes on
// a client's behalf and that keeps its sender, goes back only to the machine
// it came from: otherwise any client could make another machine take what
// only the host says. The host's own messages go anywhere.
bool NetMayPassOnToMachine(const NetMessage* message, int32_t machine) {
  const uint32_t sender = message->sender;
  return sender == kNetMachineLocal || sender == 0 || sender == uint32_t(machine);
}

// This machine's system-message handling (the record keeps the kind it
// was routed with).
bool NetSystemPass(NetGame* game, NetMessage* message) {
  if (g_systemDispatch) return g_systemDispatch(message);
  return game && game->systemHandler && game->systemHandler(message);
}

void NetReportUnknownMachine(NetGame* game, uint32_t player) {
  const uint32_t now = uint32_t(FrameClock_Get().milliseconds);
  if (now - game->lastUnknownReportMs <= 300000u) return;
  game->lastUnknownReportMs = now;
  Console_PrintfNarrow("client machine with Guid %d does not exist. Known machines (%d) have players:-", int32_t(player),
                       int32_t(game->machinesInUse));
  for (uint32_t i = kNetMaxMachines; i-- > 0;) {
    const NetMachine& machine = game->machines[i];
    if (machine.inUse && machine.playerCount) Console_PrintfNarrow("%d: %d", int32_t(i), int32_t(machine.players[0]));
  }
  Console_PrintfNarrow("This message will not be displayed again for at least 5 minutes");
}

// The authority's handling of what is sent to the server: the system
// messages it passes on to every machine, then the server handler.
bool NetMessage_HandleAtServer(NetGame* game, NetMessage* message) {
  if (message->type == 140 || message->type == 177) {
    // Passed on only from this machine: a remote machine cannot make the
    // server speak for it.
    if (message->sender != kNetMachineLocal && message->sender != 0) return false;
    NetMessage* copy = NetMessage_Clone(message);
    if (!copy) return false;
    copy->destination = message->type == 140 ? kNetDestEveryone : kNetDestAllButPlayer;
    copy->flags |= kNetMessageForwarded;
    NetMessage_Route(copy, true, true);
    return true;
  }
  switch (message->type) {
    case 117: case 134: case 201: case 214:
      if (g_serverRows) return g_serverRows(message);
      break;
    default:
      break;
  }
  return game->serverHandler && game->serverHandler(message);
}

// Replicates what the authority of a networked game delivered locally.
void NetReplicate(NetGame* game, NetMessage* message, bool others) {
  if (!others || (game && !game->host)) return;
  if (NetLoaderSendKeep(NetLoaderSendKind::kReplicate, message, -1)) return;
  NetReplicateNow(game, message);
}
}  // namespace

bool NetMessage_Route(NetMessage* message, bool freeAfter, bool stampTime) {
  if (!message) return false;
  NetGame* game = NetGame_Get();
  // While a joiner is sent the world, everything routed goes to it alone
  // (the caller's freeAfter holds: a caller that keeps the message frees it).
  if (game && game->redirectPlayer != kNetNoPlayer) {
    NetMessage_SendToPlayer(message, game->redirectPlayer, freeAfter);
    return true;
  }
  if (stampTime) message->time = GameClock_Time();
  const bool others = NetOtherMachines();
  const bool authority = !game || game->host;
  bool result = false;
  const uint32_t dest = message->destination;
  if (dest >= kNetDestFirstEntity) {
    // Entities answer on the authority; a client forwards the message there,
    // but only what the host may take from it: a message this machine made
    // about neither an entity it owns nor for one (a client's copy of a
    // level entity at work: its scripts, a vehicle seating its crew, a
    // dialogue line's reply) is the host's own business, which it does
    // itself, and would only be refused there.
    if (authority || !others) result = g_netDelivery->DeliverToEntity(message);
    else if (NetGame_FromThisMachine(message) && NetGame_OwnerMachineOf(message->target) != kNetMachineLocal &&
             NetGame_OwnerMachineOf(dest) != kNetMachineLocal)
      result = false;
    else result = NetMessage_SendToServer(message);
  } else {
    switch (dest) {
      case kNetDestServer:
        // The authority (the host, or the one machine of a game played
        // alone) is the server itself: its server handling takes what it
        // handles; the rest, and everything a client sends, goes to the
        // hooks.
        // The host of a networked game never passes what it leaves on to
        // its clients.
        if (game && game->host && NetMessage_HandleAtServer(game, message)) result = true;
        else if (!(game && game->host && game->networked)) result = NetMessage_SendToServer(message);
        break;
      case kNetDestSystem:
        result = NetSystemPass(game, message);
        break;
      case kNetDestLocalObject:
        NetReplicate(game, message, others);
        result = NetGame_IsRunning() && g_netDelivery->SendMessage(message);
        break;
      case kNetDestObject: {
        if (others && !authority) {
          result = NetTransportSend(message);
          break;
        }
        const int32_t machine = game && others ? NetMachineListing(game, message->target) : 0;
        if (machine > 0 && !NetMayPassOnToMachine(message, machine)) {
          Console_PrintfNarrow("Network: message %u for player %u from machine %u refused: that player is on machine %d",
                               uint32_t(message->type), message->target, message->sender, machine);
          break;
        }
        if (machine > 0) {
          message->destination = kNetDestObjectLocal;
          result = NetTransportSendToMachine(message, machine);
          break;
        }
        if (machine < 0) break;
        message->destination = message->target;
        result = g_netDelivery->DeliverToDestination(message);
        break;
      }
      case kNetDestObjectLocal:
        message->destination = message->target;
        result = g_netDelivery->DeliverToDestination(message);
        break;
      case kNetDestBroadcast:
        NetReplicate(game, message, others);
        result = g_netDelivery->BroadcastToDestinations(message);
        break;
      case kNetDestBroadcastOthers:
        NetReplicate(game, message, others);
        result = g_netDelivery->BroadcastToOthers(message);
        break;
      case kNetDestServerThenAll:
        message->destination = kNetDestServer;
        if (game && game->host) NetMessage_HandleAtServer(game, message);
        [[fallthrough]];
      case kNetDestEveryone:
        message->destination = kNetDestEveryone;
        NetTransportSend(message);
        result = NetSystemPass(game, message);
        break;
      case kNetDestRemoteMachines:
        result = NetTransportSend(message);
        break;
      case kNetDestAllButPlayer: {
        if (!game) break;
        if (others && game->host) {
          for (uint32_t i = kNetMaxMachines; i-- > 1;)
            if (NetMachineInUse(game, i) && !NetMachineHostsPlayer(game, i, message->target))
              NetTransportSendToMachine(message, int32_t(i));
        } else if (others) {
          NetTransportSend(message);
        }
        const bool hereHosts = game->host ? NetMachineHostsPlayer(game, 0, message->target)
                                          : message->target == game->localPlayerId;
        if (!hereHosts) {
          result = NetSystemPass(game, message);
        }
        break;
      }
      case kNetDestPlayerMachine: {
        if (!game) break;
        const int32_t machine = NetMachineListing(game, message->target);
        if (machine > 0 && game->host) {
          result = NetTransportSendToMachine(message, machine);
        } else if (machine == 0 || (!game->networked && message->target == game->localPlayerId)) {
          result = NetSystemPass(game, message);
        } else if (!game->host && others) {
          result = NetTransportSend(message);
        } else {
          NetReportUnknownMachine(game, message->target);
        }
        break;
      }
      default:
        result = NetTransportSend(message);
        break;
    }
  }
  if (freeAfter) NetMessage_Free(message);
  return result;
}

bool NetMessage_SendToServer(NetMessage* message) { return message && NetTransportSend(message); }
bool NetMessage_SendToAllMachines(NetMessage* message) { return message && NetTransportSend(message); }

bool NetMessage_SendToMachine(NetMessage* message, int32_t machine) {
  return message && machine > 0 && NetTransportSendToMachine(message, machine);
}

void NetMessage_SendToPlayer(NetMessage* message, uint32_t playerId, bool freeAfter) {
  if (!message) return;
  NetGame* game = NetGame_Get();
  if (playerId == kNetNoPlayer) {
    if (game) {
      const uint32_t keep = game->redirectPlayer;
      game->redirectPlayer = kNetNoPlayer;
      NetMessage_Route(message, true, true);
      game->redirectPlayer = keep;
    } else {
      NetMessage_Route(message, true, true);
    }
    return;
  }
  const int32_t machine = NetGame_MachineOfPlayer(playerId);
  if (machine >= 0) {
    message->time = GameClock_Time();
    if (machine == 0) g_netDelivery->SendMessage(message);
    else NetTransportSendToMachine(message, machine);
  }
  if (freeAfter) NetMessage_Free(message);
}

void NetMessage_FlushLoaderSends() {
  if (Loader_OnThread()) return;
  // What the loader thread routes by, fresh each pump.
  NetOtherMachines();
  if (const NetGame* game = NetGame_Get()) {
    std::lock_guard<std::mutex> hold(g_loaderSends.lock);
    for (uint32_t i = 0; i < kNetMaxMachines; ++i) {
      NetMachineSeen& seen = g_loaderSends.machines[i];
      const NetMachine& machine = game->machines[i];
      seen.inUse = machine.inUse;
      seen.playerCount = machine.playerCount < kNetMaxPlayersPerMachine ? machine.playerCount : kNetMaxPlayersPerMachine;
      for (uint32_t p = 0; p < kNetMaxPlayersPerMachine; ++p) seen.players[p] = machine.players[p];
    }
  }
  NetLoaderSend* list = NetLoaderSendsTake();
  while (NetLoaderSend* entry = list) {
    list = entry->next;
    NetChannel_SetSendAlone(entry->alone);
    switch (entry->kind) {
      case NetLoaderSendKind::kSend: g_netTransport->Send(entry->message); break;
      case NetLoaderSendKind::kSendToMachine: g_netTransport->SendToMachine(entry->message, entry->machine); break;
      case NetLoaderSendKind::kReplicate: NetReplicateNow(NetGame_Get(), entry->message); break;
    }
    NetChannel_SetSendAlone(false);
    NetMessage_Free(entry->message);
    Heap_Free(entry);
  }
}

void NetMessage_DropLoaderSends() {
  g_loaderSends.othersSeen.store(false, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> hold(g_loaderSends.lock);
    for (NetMachineSeen& seen : g_loaderSends.machines) seen = NetMachineSeen{};
  }
  NetLoaderSend* list = NetLoaderSendsTake();
  while (NetLoaderSend* entry = list) {
    list = entry->next;
    NetMessage_Free(entry->message);
    Heap_Free(entry);
  }
}
