// Store peer-to-peer packets: the 8-byte envelope, the peers with whom
// packets are exchanged, the keep-alive, the once-per-frame read loop that
// sorts incoming packets to their consumers, and StoreP2PTransport, the
// datagram transport that carries the connection layer's datagrams inside
// store packets.
//
//   StorePeer* p = StorePeer_Acquire(user, false);   // the lobby's reference
//   StorePeer_Send(p, packet, size, kStoreSendReliable);
//   ... each frame: Galaxy_PumpPackets();
//   StorePeer_Release(user, false);
//
// Envelope (little-endian): u32 magic 0x459D1D37, u16 type, u16 tag (the
// connection tag of types 4 and 10, else 0), then at most 2040 payload
// bytes. Main thread; nothing on the packet paths allocates.
#pragma once
#include <cstdint>

#include "network/transport/net_transport.h"

constexpr uint32_t kStorePacketMagic = 0x459D1D37u;
constexpr uint32_t kStorePacketHeader = 8;
constexpr uint32_t kStorePacketMax = 2048;
constexpr uint32_t kStorePayloadMax = kStorePacketMax - kStorePacketHeader;
constexpr uint32_t kStoreDatagramMax = 1192;
constexpr uint32_t kStoreKeepAliveMs = 30000;
constexpr uint32_t kStoreQueueBytes = 0x40000;
constexpr int32_t kStoreErrMsgSize = 10040;
constexpr int32_t kStoreErrNoPeer = 10045;

enum StorePacketType : uint16_t {
  kStorePacketChat = 1,
  kStorePacketKeepAlive = 2,
  kStorePacketDatagram = 3,
  kStorePacketToHost = 4,
  kStorePacketToClient = 10,
};

// Send modes: 1 reliable, 2 unreliable immediate, 3 reliable immediate,
// anything else unreliable.
constexpr uint32_t kStoreSendUnreliable = 0;
constexpr uint32_t kStoreSendReliable = 1;
constexpr uint32_t kStoreSendUnreliableImmediate = 2;
constexpr uint32_t kStoreSendReliableImmediate = 3;

struct StorePeer {
  uint64_t userId = 0;
  uint32_t state = 0;  // 0 idle, 1 active, 2 the last send failed
  uint8_t voiceSend = 0;
  uint32_t references = 0;
  uint32_t chatReferences = 0;
  uint32_t keepAliveDue = 0;
  StorePeer* prev = nullptr;
  StorePeer* next = nullptr;
};

struct StorePeerList {
  StorePeer* head = nullptr;
  StorePeer* tail = nullptr;
  uint32_t count = 0;
};
StorePeerList& StorePeerList_Get();
void StorePeerList_Add(StorePeer* peer);
StorePeer* StorePeerList_PopFront();
// Frees every record (store shutdown).
void StorePeerList_Clear();
uint32_t& StorePeer_VoiceSendCount();

StorePeer* StorePeer_Find(uint64_t userId);
// One more reference to the user's record (a new record with one when
// there is none); a chat reference counts in both counts.
StorePeer* StorePeer_Acquire(uint64_t userId, bool chatReference);
void StorePeer_Release(uint64_t userId, bool chatReference);
bool StorePeer_Send(StorePeer* peer, const void* bytes, uint32_t size, uint32_t mode);
bool StorePeer_KeepAlive(StorePeer* peer);
// Arms the keep-alive of a lobby member's peer (the member's record is
// acquired first when there is none and `lobbyMember` says it belongs to
// the current lobby).
void StorePeer_ActivateMember(uint64_t memberId, bool lobbyMember);

// The millisecond clock of the keep-alives (null: the engine's).
void StorePeer_SetClock(uint32_t (*nowMs)());

// Writes the envelope into `out` (at least 8 + size bytes); the packet's
// size, 0 when the payload is over 2040 bytes.
uint32_t StorePacket_Build(uint8_t* out, uint16_t type, uint16_t tag, const void* payload, uint32_t size);

// The consumers of incoming packets, each skipped while unset: chat
// records with their store sender, and the lobby connections' records to
// a host and to a client.
struct StorePacketHooks {
  void (*chatReceive)(const uint8_t* payload, uint32_t size, uint64_t sender) = nullptr;
  void (*toHost)(const uint8_t* payload, uint32_t size, uint64_t sender, uint16_t tag) = nullptr;
  void (*toClient)(const uint8_t* payload, uint32_t size, uint64_t sender, uint16_t tag) = nullptr;
  // A peer's last lobby membership went (chat may still hold it).
  void (*lobbyReferencesGone)(uint64_t userId) = nullptr;
};
StorePacketHooks& StorePacket_Hooks();

void Galaxy_PumpPackets();

class StoreP2PTransport final : public NetTransport {
 public:
  explicit StoreP2PTransport(NetConnectionGame* game);
  ~StoreP2PTransport() override;
  int32_t LastError() override { return lastError_; }
  bool Open(const NetAddress& localAddress, uint16_t* inOutPort) override;
  void Close() override {}
  bool Poll() override;
  bool Send(const NetPacket& packet) override;
  void SetBroadcast(bool) override {}
  uint32_t QueuedRecords() const { return records_; }
  uint32_t QueuedBytes() const { return write_; }

 private:
  friend bool StoreP2PTransport_Enqueue(const uint8_t* bytes, uint32_t length, uint64_t sender);
  int32_t lastError_ = 0;
  uint8_t* queue_ = nullptr;
  uint32_t write_ = 0;
  uint32_t records_ = 0;
};
// The transport being used (null while none exists).
StoreP2PTransport* StoreP2PTransport_Current();
bool StoreP2PTransport_Enqueue(const uint8_t* bytes, uint32_t length, uint64_t sender);
