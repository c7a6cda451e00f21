// The lobby's connections over store packets: StoreHostConnection on the
// hosting machine takes any number of members, StoreClientConnection on a
// joining machine connects to one host. Both run a short handshake (hello,
// the host's reply, the connect request with protocol version 1551 and the
// joiner's request, the result), carry typed data records reliably, send a
// keep-alive every 30 s, time out handshakes and closes, and close with a
// reason.
//
//   StoreClientConnection* c = new StoreClientConnection;
//   uint32_t ports = kLobbyProtocolTag;
//   c->Connect(hostAddress, &ports, request, length);
//   ... each frame: Galaxy_PumpPackets(); c->Update();
//
// Record (after the packet's 8-byte header): u16 kind, u16 value, u16
// payload length n, u16 checksum (written, not checked), n bytes. Close
// reasons made here: 1 a handshake send failed, 2 the host stopped, 4 a
// time-out, 5 a record send failed. Main thread.
#pragma once
#include <cstdint>

#include "network/transport/net_address.h"

constexpr uint32_t kLobbyProtocolTag = 0x69826982u;
constexpr uint32_t kStoreConnVersion = 1551;
constexpr uint32_t kStoreRecordHeader = 8;
constexpr uint32_t kStoreRecordMax = 3072;
// The largest payload one packet carries (2040 bytes less the header).
constexpr uint32_t kStoreRecordPacketMax = 2032;
constexpr uint32_t kStoreConnBuffer = 0x40000;
constexpr float kStoreHandshakeSeconds = 20.0f;
constexpr float kStoreCloseSeconds = 5.0f;
constexpr float kStoreHostCloseSeconds = 20.0f;
constexpr float kStoreConnKeepAliveSeconds = 30.0f;

enum StoreConnectionKind : uint16_t {
  kStoreConnHello = 1,
  kStoreConnHelloReply = 2,
  kStoreConnRequest = 7,
  kStoreConnResult = 8,
  kStoreConnData = 9,
  kStoreConnClose = 10,
  kStoreConnCloseAck = 11,
  kStoreConnKeepAlive = 12,
};

// A received-record buffer: records back to back, walked by their lengths.
struct StoreRecordBuffer {
  uint8_t* bytes = nullptr;
  uint32_t write = 0;
  uint32_t pending = 0;
};

class LobbyClientConnection {
 public:
  virtual ~LobbyClientConnection() = default;
  virtual bool Connect(const NetAddress& host, uint32_t* ports, const uint8_t* request, uint32_t length) = 0;
  virtual void Disconnect(bool immediate, uint32_t reason) = 0;
  virtual void Update() = 0;
  virtual bool Send(uint16_t messageKind, uint32_t length, const uint8_t* bytes) = 0;
  // 0 disconnected, 1 connecting, 2 connected or closing.
  virtual int32_t State() = 0;
  virtual int32_t Spare() { return 0; }

  void (*connectionLost)(uint32_t reason) = nullptr;
  void (*message)(uint16_t kind, uint32_t length, const uint8_t* payload) = nullptr;
};

class StoreClientConnection final : public LobbyClientConnection {
 public:
  StoreClientConnection();
  ~StoreClientConnection() override;
  bool Connect(const NetAddress& host, uint32_t* ports, const uint8_t* request, uint32_t length) override;
  void Disconnect(bool immediate, uint32_t reason) override;
  void Update() override;
  bool Send(uint16_t messageKind, uint32_t length, const uint8_t* bytes) override;
  int32_t State() override;
  // A type 10 packet's payload from `sender` with `tag` (the pump's).
  void Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag);
  // The host's last lobby membership went: a connected client closes in 5 s.
  void HostLeft(uint64_t userId);

  // 0 disconnected, 1 hello being sent, 2 hello sent, 4 request sent, 5
  // connected, 6 closing.
  uint32_t state = 0;
  uint32_t closeReason = 0;
  float timer = 0.0f;
  float keepAliveTimer = 0.0f;
  NetAddress host;
  uint32_t ports = 0;
  StoreRecordBuffer received;

 private:
  bool SendRecord(uint16_t kind, uint16_t value, const uint8_t* payload, uint32_t length);
  void Handle(const uint8_t* record, uint32_t n);
  uint8_t* request_ = nullptr;
  uint32_t requestLength_ = 0;
};
StoreClientConnection* StoreClientConnection_Current();

struct StoreHostMember {
  uint8_t removed = 0;
  StoreRecordBuffer received;
  uint32_t memberId = 0;
  NetAddress address;
  uint16_t port = 0;
  uint16_t tag = 0;
  float timer = 0.0f;
  float keepAliveTimer = kStoreConnKeepAliveSeconds;
  uint32_t state = 0;  // 0 new, 4 hello answered, 5 accepted, 6 closing
  uint32_t closeReason = 0;
  StoreHostMember* next = nullptr;
};

class LobbyHostConnection {
 public:
  virtual ~LobbyHostConnection() = default;
  virtual bool Start(uint32_t* tag) = 0;
  virtual void Stop() = 0;
  virtual void DisconnectMember(const uint32_t* memberId, uint32_t reason) = 0;
  virtual void Update() = 0;
  virtual bool SendToMember(const uint32_t* memberId, uint16_t kind, uint32_t length, const uint8_t* bytes) = 0;
  virtual bool Broadcast(uint16_t kind, uint32_t length, const uint8_t* bytes) = 0;
  virtual bool BroadcastExcept(uint16_t kind, uint32_t length, const uint8_t* bytes, const uint32_t* excluded) = 0;
  virtual uint32_t Tag() = 0;
  virtual uint32_t MemberCount() = 0;
  virtual bool Active() = 0;
  // The store user behind a member id (false when the connection cannot tell).
  virtual bool MemberUserId(const uint32_t* /*memberId*/, uint64_t* /*userId*/) { return false; }

  uint32_t (*joinRequest)(const uint32_t* memberId, uint32_t length, const uint8_t* request) = nullptr;
  void (*memberAccepted)(const uint32_t* memberId) = nullptr;
  void (*memberLost)(const uint32_t* memberId, uint32_t reason) = nullptr;
  void (*message)(const uint32_t* memberId, uint16_t kind, uint32_t length, const uint8_t* payload) = nullptr;
  // Whether a store user belongs to the current store lobby, and that
  // lobby's size: only its members may open a member record (unset: none).
  bool (*isLobbyMember)(uint64_t userId) = nullptr;
  uint32_t lobbySize = 0;
};

class StoreHostConnection final : public LobbyHostConnection {
 public:
  StoreHostConnection();
  ~StoreHostConnection() override;
  bool Start(uint32_t* tag) override;
  void Stop() override;
  void DisconnectMember(const uint32_t* memberId, uint32_t reason) override;
  void Update() override;
  bool SendToMember(const uint32_t* memberId, uint16_t kind, uint32_t length, const uint8_t* bytes) override;
  bool Broadcast(uint16_t kind, uint32_t length, const uint8_t* bytes) override;
  bool BroadcastExcept(uint16_t kind, uint32_t length, const uint8_t* bytes, const uint32_t* excluded) override;
  uint32_t Tag() override { return tag_; }
  uint32_t MemberCount() override { return count_; }
  bool Active() override { return active_ != 0; }
  bool MemberUserId(const uint32_t* memberId, uint64_t* userId) override;
  // The member of a store user (null when none).
  StoreHostMember* FindMember(uint64_t userId);
  // An accepted member's last lobby membership went: it closes in 5 s.
  void MemberLeft(uint64_t userId);

 private:
  friend void StoreHostConnection_Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag);
  bool SendRecord(StoreHostMember* m, uint16_t kind, uint16_t value, const uint8_t* payload, uint32_t length);
  void Close(StoreHostMember* m, uint32_t reason);
  void Lose(StoreHostMember* m, uint32_t reason);
  void Handle(StoreHostMember* m, const uint8_t* record, uint32_t n);
  void FreeRemoved();
  NetAddress local_;
  uint32_t tag_ = 0;
  uint32_t active_ = 0;
  StoreHostMember* head_ = nullptr;
  uint32_t count_ = 0;
};
StoreHostConnection* StoreHostConnection_Current();
void StoreHostConnection_Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag);
// The pump's type 10 packets go to the client connection.
void StoreClientConnection_Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag);
// The frame time the timers count down by (null: the frame clock's).
void StoreConnections_SetFrameSeconds(float (*seconds)());
// Both connections hear that a peer's last lobby membership went.
void StoreConnections_LobbyReferencesGone(uint64_t userId);
