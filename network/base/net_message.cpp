#include "network/base/net_message.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"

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
NetTransport g_netNoTransport;
NetTransport* g_netTransport = &g_netNoTransport;

NetMessagePool* NetMessagePoolOfGame() {
  NetGame* game = NetGame_Get();
  return game ? game->pool : nullptr;
}

// Finds the pool a message came from (the game's pool).
bool NetMessageIsFromPool(const NetMessagePool* pool, const NetMessage* m) {
  return pool && m >= pool->messages && m < pool->messages + pool->count;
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
  if (!pool || !pool->freeList || payloadLength > 0xFFFFu) return nullptr;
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
  *m = NetMessage{};
  m->type = uint16_t(type);
  m->subtype = uint16_t(subtype);
  m->payloadLength = uint16_t(payloadLength);
  m->payload = buffer;
  m->flags = flags;
  m->sender = kNetMachineLocal;
  return m;
}

NetMessage* NetMessage_Clone(const NetMessage* message) {
  if (!message) return nullptr;
  NetMessage* copy = NetMessage_Alloc(message->type, message->payloadLength, message->subtype, message->payload);
  if (!copy) return nullptr;
  const uint32_t ownership = copy->flags & kNetMessageOwnsPayload;
  copy->destination = message->destination;
  copy->target = message->target;
  copy->flags = (message->flags & ~kNetMessageOwnsPayload) | ownership;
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
  message->payload = nullptr;
  message->payloadLength = 0;
  message->flags = 0;
  if (!NetMessageIsFromPool(pool, message)) return;
  message->nextFree = pool->freeList;
  pool->freeList = message;
  ++pool->freeCount;
}

void NetDeliveryHooks_Install(NetDeliveryHooks* hooks) { g_netDelivery = hooks ? hooks : &g_netNoDelivery; }
void NetMessage_SetTransport(NetTransport* transport) { g_netTransport = transport ? transport : &g_netNoTransport; }
NetTransport* NetMessage_Transport() { return g_netTransport; }

bool NetMessage_Route(NetMessage* message, bool freeAfter, bool stampTime) {
  if (!message) return false;
  if (stampTime) message->time = GameClock_Time();
  NetGame* game = NetGame_Get();
  const bool others = g_netTransport->HasOtherMachines();
  bool result = false;
  const uint32_t dest = message->destination;
  if (dest >= kNetDestFirstEntity) {
    // Entities answer on the host; a client forwards the message there.
    if (!game || game->host || !others) result = g_netDelivery->DeliverToEntity(message);
    else result = g_netTransport->Send(message);
  } else {
    switch (dest) {
      case kNetDestServer:
        // The authority (the host, or the one machine of a game played
        // alone) is the server itself: its server handler takes what it
        // handles; the rest, and everything a client sends, goes to the
        // transport as before.
        if (game && game->host && game->serverHandler && game->serverHandler(message)) result = true;
        else result = g_netTransport->Send(message);
        break;
      case kNetDestSystem:
        result = game && game->systemHandler && game->systemHandler(message);
        break;
      case kNetDestLocalObject:
        if (others) g_netTransport->Send(message);
        result = NetGame_IsRunning() && g_netDelivery->SendMessage(message);
        break;
      case kNetDestObject:
        if (others) {
          result = g_netTransport->Send(message);
          break;
        }
        message->destination = message->target;
        result = g_netDelivery->DeliverToDestination(message);
        break;
      case kNetDestObjectLocal:
        message->destination = message->target;
        result = g_netDelivery->DeliverToDestination(message);
        break;
      case kNetDestBroadcast:
        if (others) g_netTransport->Send(message);
        result = g_netDelivery->BroadcastToDestinations(message);
        break;
      case kNetDestBroadcastOthers:
        if (others) g_netTransport->Send(message);
        result = g_netDelivery->BroadcastToOthers(message);
        break;
      case kNetDestEveryone:
        g_netTransport->Send(message);
        result = game && game->systemHandler && game->systemHandler(message);
        break;
      default:
        result = g_netTransport->Send(message);
        break;
    }
  }
  if (freeAfter) NetMessage_Free(message);
  return result;
}

bool NetMessage_SendToMachine(NetMessage* message, int32_t machine) {
  return message && machine > 0 && g_netTransport->SendToMachine(message, machine);
}
