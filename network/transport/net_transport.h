// The transport of a running network game: one socket (or the store's
// peer-to-peer packets), the connection slots, and what is done with
// datagrams from addresses without a connection (local-network queries,
// challenges, connect requests).
//
// Datagram: u16 sequence (0 unsequenced), u16 checksum of the bytes from
// offset 4, u16 type (below 0xF000 a game message, else a control packet),
// then the body; little-endian throughout.
//
//   UdpTransport* t = new UdpTransport(&game);
//   uint16_t port = 0;                               // 0: the default port
//   t->CreateConnections(4);
//   if (t->Open(NetAddress{}, &port)) { t->Poll(); NetTransport_UpdateConnections(t); }
//   NetTransport_Shutdown(t);                        // says goodbye, deletes
#pragma once
#include <cstdint>

#include "network/transport/net_address.h"

struct NetConnection;
class NetConnectionGame;

constexpr uint16_t kNetDefaultPort = 3658;
constexpr uint16_t kNetSearchFirstPort = 27015;
constexpr uint16_t kNetSearchLastPort = 27023;
constexpr uint32_t kNetDatagramOverhead = 28;
constexpr uint32_t kNetReceiveBuffer = 8192;

struct NetPacket {
  NetAddress destination;
  uint16_t port = 0;
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint8_t flag = 1;
};

class NetTransport {
 public:
  explicit NetTransport(NetConnectionGame* game) : game(game) {}
  virtual ~NetTransport();
  virtual bool CreateConnections(uint32_t count);
  virtual void FreeConnections();
  virtual int32_t LastError() = 0;
  virtual bool Open(const NetAddress& localAddress, uint16_t* inOutPort) = 0;
  virtual void Close() = 0;
  virtual bool Poll() = 0;
  virtual bool Send(const NetPacket& packet) = 0;
  virtual void SetBroadcast(bool on) = 0;

  NetConnectionGame* game;
  int32_t socket = -1;
  NetAddress localAddress;
  uint16_t localPort = 0;
  uint8_t open = 0;
  uint8_t accepting = 0;
  uint8_t dropping = 0;
  uint32_t capacity = 0;
  uint32_t count = 0;
  NetConnection* slots = nullptr;
  uint32_t socketType = 2;  // datagram
  uint32_t protocol = 17;   // UDP
  // Whether the connections hand their sequenced datagrams on in the order
  // of their numbers (the UDP transport's, where datagrams come out of
  // order, and the store's, whose unreliable packets can be lost: what
  // comes after a lost one waits for its resend).
  uint8_t ordered = 0;
  // Datagrams refused before they reached anything (short, bad checksum,
  // wrong role, bad length); each prints a console line, up to
  // kNetRefusedLinesPerSecond a second.
  uint32_t refused = 0;
  // The refusal lines of the current second (see NetTransport_Refuse).
  uint32_t refusedSecond = 0, refusedShown = 0, refusedUnshown = 0;
  // Sends the socket refused: not writable (or would block), and the
  // system's buffers full. Counted for the transport's trace.
  uint32_t sendsBlocked = 0, sendsNoBuffers = 0;
};

// UDP over the platform's sockets.
class UdpTransport final : public NetTransport {
 public:
  explicit UdpTransport(NetConnectionGame* game) : NetTransport(game) { ordered = 1; }
  ~UdpTransport() override;
  int32_t LastError() override;
  bool Open(const NetAddress& localAddress, uint16_t* inOutPort) override;
  void Close() override;
  bool Poll() override;
  bool Send(const NetPacket& packet) override;
  void SetBroadcast(bool on) override;

 private:
  int32_t lastError_ = 0;
};

NetConnection* NetTransport_FindConnection(NetTransport* t, const NetAddress& address, uint16_t port);
NetConnection* NetTransport_FindOrAddConnection(NetTransport* t, const NetAddress& address, uint16_t port,
                                                bool outgoing);
// One received datagram; false asks the caller to stop polling this frame.
bool NetTransport_Dispatch(NetTransport* t, const uint8_t* datagram, uint32_t length, const NetAddress& address,
                           uint16_t port);
bool NetTransport_SendDisconnect(NetTransport* t, const NetAddress& address, uint16_t port, uint16_t reason);
// A datagram outside any connection: checksum filled in, counted.
bool NetTransport_SendRaw(NetTransport* t, const NetAddress& address, uint16_t port, uint8_t* datagram,
                          uint32_t length);
void NetTransport_UpdateConnections(NetTransport* t);
void NetTransport_DropAll(NetTransport* t);
// Closes every connection with a goodbye, then closes and deletes `t`.
void NetTransport_Shutdown(NetTransport* t);
// A refused datagram: counted, and one console line naming the sender (past
// kNetRefusedLinesPerSecond in one second of the game's clock, the rest of
// that second is only counted and summed up in one line).
constexpr uint32_t kNetRefusedLinesPerSecond = 8;
void NetTransport_Refuse(NetTransport* t, const NetAddress& address, uint16_t port, const char* why);
// The transport's trace ("Network.TraceTransport"): each pass that sends
// datagrams again, and each connection's figures when it ends. The switch
// is read where it lies; null turns the trace off.
void NetTransport_SetTraceSwitch(const bool* on);
void NetTransport_TraceResends(const NetConnection* c, uint32_t resent);
void NetTransport_TraceDrop(const NetConnection* c, uint16_t sequence, uint32_t gap);
// The socket's figures as it closes: the sends it refused, and the
// datagrams the system dropped before they were read (-1: not told).
void NetTransport_TraceSocket(const NetTransport* t, int64_t receiveDrops);
// A spell without datagrams from a connection's peer (traced past 300 ms).
void NetTransport_TraceQuiet(const NetConnection* c, uint32_t quietMs, uint32_t frameMs);
// A datagram that would wait behind a missing number while the hold is full.
void NetTransport_TraceHoldFull(const NetConnection* c, uint16_t sequence);
