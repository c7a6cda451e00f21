/*
 * Exchanges packets with other store users. A known user has a reference-counted record in a
 * global linked list, and sending through StorePeer_Send also pushes back that record's keep-alive
 * time. Galaxy_PumpPackets is the receiving side: it sends the keep-alives that are due, then
 * drains the store's packets and hands them by type to a hook or, for datagrams, to the current
 * transport's queue. StoreP2PTransport::Poll empties that queue, so a datagram reaches the
 * connection layer at the first Poll after the pump that read it.
 */
#include "network/store/store_peers.h"

#include <cstring>

#include "foundation/time/clock.h"
#include "network/store/galaxy_platform.h"
#include "platform/net.h"
#include "platform/store.h"

namespace {
StorePeerList g_storePeers;
uint32_t g_storeVoiceSendCount = 0;
StorePacketHooks g_storePacketHooks;
StoreP2PTransport* g_storeTransport = nullptr;

uint32_t (*g_storePeerClock)() = nullptr;

// The engine's time is cut to 32 bits and so wraps; compare these values by signed difference, as
// StorePeer_KeepAlive does.
uint32_t StorePeerNowMs() { return g_storePeerClock ? g_storePeerClock() : uint32_t(Time_GetMilliseconds()); }

// Modes 1 to 3 keep their number and anything else, such as 7, becomes 0, so an unknown mode goes
// out as plain unreliable.
uint32_t StoreSendType(uint32_t mode) {
  switch (mode) {
    case kStoreSendReliable:
      return 1;
    case kStoreSendUnreliableImmediate:
      return 2;
    case kStoreSendReliableImmediate:
      return 3;
    default:
      return 0;
  }
}

PlatStore::INetworking* StoreNet() { return Galaxy_State().initialised ? PlatStore::Networking() : nullptr; }

// Assembled byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of p. The bytes 37 1D 9D 45 give 0x459D1D37.
uint32_t StoreReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t StoreReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The peer must be in the list: a missing neighbour is taken to mean that it is the head or the
// tail, and the count drops unconditionally. The record itself is not freed.
void StorePeerUnlink(StorePeer* peer) {
  if (peer->prev) peer->prev->next = peer->next;
  else g_storePeers.head = peer->next;
  if (peer->next) peer->next->prev = peer->prev;
  else g_storePeers.tail = peer->prev;
  peer->prev = peer->next = nullptr;
  --g_storePeers.count;
}

void StorePeerArm(StorePeer* peer) {
  peer->state = 1;
  peer->keepAliveDue = StorePeerNowMs() + kStoreKeepAliveMs;
}
}  // namespace

StorePeerList& StorePeerList_Get() { return g_storePeers; }
void StorePeer_SetClock(uint32_t (*nowMs)()) { g_storePeerClock = nowMs; }
uint32_t& StorePeer_VoiceSendCount() { return g_storeVoiceSendCount; }
StorePacketHooks& StorePacket_Hooks() { return g_storePacketHooks; }

// The list takes ownership, since StorePeerList_Clear deletes what it finds. Duplicates are not
// looked for here; StorePeer_Acquire searches first.
void StorePeerList_Add(StorePeer* peer) {
  if (!peer) return;
  peer->next = nullptr;
  peer->prev = g_storePeers.tail;
  if (g_storePeers.tail) g_storePeers.tail->next = peer;
  else g_storePeers.head = peer;
  g_storePeers.tail = peer;
  ++g_storePeers.count;
}

// Ownership passes to the caller, who must delete the record; null when the list is empty.
StorePeer* StorePeerList_PopFront() {
  StorePeer* peer = g_storePeers.head;
  if (peer) StorePeerUnlink(peer);
  return peer;
}

void StorePeerList_Clear() {
  while (StorePeer* peer = StorePeerList_PopFront()) delete peer;
  g_storeVoiceSendCount = 0;
}

StorePeer* StorePeer_Find(uint64_t userId) {
  for (StorePeer* p = g_storePeers.head; p; p = p->next)
    if (p->userId == userId) return p;
  return nullptr;
}

StorePeer* StorePeer_Acquire(uint64_t userId, bool chatReference) {
  StorePeer* peer = StorePeer_Find(userId);
  if (!peer) {
    peer = new StorePeer;
    peer->userId = userId;
    StorePeerList_Add(peer);
  }
  // A new record starts at zero references, so this one line serves both the first reference and
  // later ones.
  ++peer->references;
  if (chatReference) ++peer->chatReferences;
  return peer;
}

void StorePeer_Release(uint64_t userId, bool chatReference) {
  StorePeer* peer = StorePeer_Find(userId);
  if (!peer || peer->references == 0) return;
  --peer->references;
  if (chatReference && peer->chatReferences > 0) --peer->chatReferences;
  // Equal counts mean that only chat references are left. With one lobby and one chat reference (2
  // and 1), releasing the lobby one gives 1 and 1, and the hook runs. It runs before the unlink,
  // so StorePeer_Find still finds the user inside it.
  if (peer->references == peer->chatReferences && g_storePacketHooks.lobbyReferencesGone) g_storePacketHooks.lobbyReferencesGone(userId);
  if (peer->references != 0) return;
  if (peer->voiceSend && g_storeVoiceSendCount > 0) --g_storeVoiceSendCount;
  StorePeerUnlink(peer);
  delete peer;
}

bool StorePeer_Send(StorePeer* peer, const void* bytes, uint32_t size, uint32_t mode) {
  if (!peer) return false;
  // Armed before the attempt, so a peer whose last send failed becomes active again; state 2 is
  // set only if this send fails too.
  StorePeerArm(peer);
  PlatStore::INetworking* net = StoreNet();
  if (net && net->SendP2PPacket(peer->userId, bytes, size, StoreSendType(mode), 0)) return true;
  peer->state = 2;
  return false;
}

bool StorePeer_KeepAlive(StorePeer* peer) {
  // The signed difference survives the clock's wrap. Armed at 0xFFFFFFF0, the due time is 0x7520;
  // at 0x7521 the difference is 1 and the packet goes out. A peer in state 2 gets no keep-alives
  // until another send arms it.
  if (!peer || peer->state != 1 || int32_t(StorePeerNowMs() - peer->keepAliveDue) <= 0) return false;
  StorePeerArm(peer);
  uint8_t packet[kStorePacketHeader];
  StorePacket_Build(packet, kStorePacketKeepAlive, 0, nullptr, 0);
  PlatStore::INetworking* net = StoreNet();
  if (net && net->SendP2PPacket(peer->userId, packet, sizeof packet, StoreSendType(kStoreSendUnreliableImmediate), 0))
    return true;
  peer->state = 2;
  return false;
}

void StorePeer_ActivateMember(uint64_t memberId, bool lobbyMember) {
  StorePeer* peer = StorePeer_Find(memberId);
  if (!peer && lobbyMember) peer = StorePeer_Acquire(memberId, false);
  // Only an idle peer is armed: an active one keeps its due time, and one whose send failed stays
  // marked so.
  if (peer && peer->state == 0) StorePeerArm(peer);
}

uint32_t StorePacket_Build(uint8_t* out, uint16_t type, uint16_t tag, const void* payload, uint32_t size) {
  // Nothing is written on refusal. Payload may be null when size is 0, as the keep-alive passes
  // it, because the copy is then skipped.
  if (!out || size > kStorePayloadMax) return 0;
  const uint32_t magic = kStorePacketMagic;
  for (uint32_t i = 0; i < 4; ++i) out[i] = uint8_t(magic >> (8 * i));
  out[4] = uint8_t(type);
  out[5] = uint8_t(type >> 8);
  out[6] = uint8_t(tag);
  out[7] = uint8_t(tag >> 8);
  if (size) std::memcpy(out + kStorePacketHeader, payload, size);
  return kStorePacketHeader + size;
}

void Galaxy_PumpPackets() {
  // With no peers the store is not read at all, so waiting packets stay there until a peer is
  // added.
  if (g_storePeers.count == 0) return;
  for (StorePeer* p = g_storePeers.head; p; p = p->next) StorePeer_KeepAlive(p);
  PlatStore::INetworking* net = StoreNet();
  if (!net) return;
  uint8_t packet[kStorePacketMax];
  uint32_t size = 0;
  while (net->IsP2PPacketAvailable(&size, 0)) {
    uint64_t sender = 0;
    if (!net->ReadP2PPacket(packet, sizeof packet, &size, &sender, 0)) break;
    // Too short for the envelope, or not ours.
    if (size < kStorePacketHeader || size > kStorePacketMax || StoreReadU32(packet) != kStorePacketMagic) continue;
    const uint16_t type = StoreReadU16(packet + 4);
    const uint16_t tag = StoreReadU16(packet + 6);
    const uint8_t* payload = packet + kStorePacketHeader;
    const uint32_t payloadSize = size - kStorePacketHeader;
    switch (type) {
      case kStorePacketChat:
        if (g_storePacketHooks.chatReceive) g_storePacketHooks.chatReceive(payload, payloadSize, sender);
        break;
      case kStorePacketDatagram:
        StoreP2PTransport_Enqueue(payload, payloadSize, sender);
        break;
      case kStorePacketToHost:
        if (g_storePacketHooks.toHost) g_storePacketHooks.toHost(payload, payloadSize, sender, tag);
        break;
      case kStorePacketToClient:
        if (g_storePacketHooks.toClient) g_storePacketHooks.toClient(payload, payloadSize, sender, tag);
        break;
      // Keep-alives end here as well: they carry nothing to deliver.
      default:
        break;
    }
  }
}

// ---- the transport

StoreP2PTransport::StoreP2PTransport(NetConnectionGame* game) : NetTransport(game) {
  // The store drops unreliable packets (its relay those to a receiver that
  // reads too slowly): a reliable datagram sent again after the ones
  // behind it must not be handed on after them.
  ordered = 1;
  queue_ = new uint8_t[kStoreQueueBytes];
  g_storeTransport = this;
}

StoreP2PTransport::~StoreP2PTransport() {
  delete[] queue_;
  queue_ = nullptr;
  // Another transport may have been created since; it must stay current when this older one goes.
  if (g_storeTransport == this) g_storeTransport = nullptr;
}

StoreP2PTransport* StoreP2PTransport_Current() { return g_storeTransport; }

// No socket is opened. Peers are addressed by store id, so the port is a fixed number reported
// back to the caller, whatever was asked for.
bool StoreP2PTransport::Open(const NetAddress& /*localAddress*/, uint16_t* inOutPort) {
  localPort = kNetDefaultPort;
  if (inOutPort) *inOutPort = localPort;
  open = 1;
  return true;
}

// Records are not created here: the destination must already have been acquired, or the send fails
// with kStoreErrNoPeer. A zero peer id is refused without touching the last error.
bool StoreP2PTransport::Send(const NetPacket& packet) {
  if (packet.destination.peerId == 0) return false;
  if (packet.length > kStoreDatagramMax) {
    lastError_ = kStoreErrMsgSize;
    return false;
  }
  StorePeer* peer = StorePeer_Find(packet.destination.peerId);
  if (!peer) {
    lastError_ = kStoreErrNoPeer;
    return false;
  }
  uint8_t buffer[kStorePacketMax];
  const uint32_t size = StorePacket_Build(buffer, kStorePacketDatagram, 0, packet.bytes, packet.length);
  if (!StorePeer_Send(peer, buffer, size, kStoreSendUnreliable)) {
    // The store refused this one datagram (its peer is still known): it is
    // lost like one a full socket buffer drops, and the connection's
    // reliable layer sends it again.
    lastError_ = kPlatNetErrNoBufs;
    return false;
  }
  lastError_ = 0;
  return true;
}

bool StoreP2PTransport_Enqueue(const uint8_t* bytes, uint32_t length, uint64_t sender) {
  StoreP2PTransport* t = g_storeTransport;
  if (!t || !t->queue_ || length > kStoreDatagramMax) return false;
  const uint32_t record = 12 + length;
  // write_ never exceeds the queue size, so the subtraction cannot wrap. A full 1192-byte datagram
  // takes 1204 bytes with its length and sender, so 217 of them fit between two polls; beyond that
  // datagrams are dropped.
  if (record > kStoreQueueBytes - t->write_) return false;
  uint8_t* at = t->queue_ + t->write_;
  // Copied rather than stored through a pointer, because a record starts wherever the last one
  // ended and may be unaligned.
  std::memcpy(at, &length, 4);
  std::memcpy(at + 4, &sender, 8);
  if (length) std::memcpy(at + 12, bytes, length);
  t->write_ += record;
  ++t->records_;
  return true;
}

bool StoreP2PTransport::Poll() {
  uint32_t at = 0;
  // The queue is walked by its own lengths, never past the write position.
  for (uint32_t i = 0; i < records_ && at + 12 <= write_; ++i) {
    uint32_t length = 0;
    uint64_t sender = 0;
    std::memcpy(&length, queue_ + at, 4);
    std::memcpy(&sender, queue_ + at + 4, 8);
    if (length > write_ - at - 12) break;
    NetAddress from;
    from.peerId = sender;
    from.hasPeerId = 1;
    NetTransport_Dispatch(this, queue_ + at + 12, length, from, kNetDefaultPort);
    at += 12 + length;
  }
  write_ = 0;
  records_ = 0;
  return true;
}
