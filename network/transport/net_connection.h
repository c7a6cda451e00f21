// One remote address and port of a running network game: the challenge
// handshake, sequence numbers with their acknowledgements and resends,
// keep-alives, round trips, the silence time-out and the close with its
// reason. Connections live in the slots of a NetTransport, which finds them
// and feeds them datagrams:
//
//   NetConnection* c = NetTransport_FindOrAddConnection(t, host, port, true);  // sends 0xF00A
//   NetConnection_SendDatagram(c, body, length, true);   // sequenced, resent until acknowledged
//   NetTransport_UpdateConnections(t);                    // once per network frame
#pragma once
#include <cstdint>

#include "network/transport/net_address.h"
#include "network/transport/resend_queue.h"

class NetTransport;
struct NetMachineLink;

constexpr uint16_t kNetProtocolVersion = 1551;
constexpr uint32_t kNetAckBatch = 32;
constexpr uint32_t kNetMissingMax = 64;
// Sequenced datagrams that arrived ahead of a missing number wait in the
// connection's hold until the numbers before them have come: at most this
// many and this many bytes. What would overflow it is not taken (and not
// acknowledged), so that its sender sends it again later.
constexpr uint32_t kNetHoldMax = 64;
constexpr uint32_t kNetHoldBytes = 65536;

struct NetHeldDatagram {
  uint16_t sequence = 0;
  uint32_t size = 0;
  uint32_t arrivedMs = 0;
  uint8_t* bytes = nullptr;  // owned; the whole datagram
};

enum NetControlType : uint16_t {
  kNetCtlLanQuery = 0xF000,
  kNetCtlLanReply = 0xF001,
  kNetCtlConnectRequest = 0xF002,
  kNetCtlAccepted = 0xF003,
  kNetCtlReject = 0xF004,
  kNetCtlDisconnect = 0xF005,
  kNetCtlKeepAlive = 0xF006,
  kNetCtlPing = 0xF007,
  kNetCtlPong = 0xF008,
  kNetCtlAcks = 0xF009,
  kNetCtlChallengeRequest = 0xF00A,
  kNetCtlChallenge = 0xF00B,
  kNetCtlInvalid = 0xF00C,
  kNetCtlIgnored = 0xF00E,
  kNetCtlPingTable = 0xF011,
};

// The u16 close reason of 0xF005.
enum NetCloseReason : uint16_t {
  kNetCloseNone = 0,
  kNetCloseOrderly = 1,
  kNetCloseTimedOut = 2,
  kNetCloseNetworkError = 3,
  kNetCloseOutOfMemory = 5,
  kNetCloseUnreachable = 6,
  kNetCloseTooLarge = 7,
  kNetCloseVersion = 8,
  kNetCloseChecksum = 9,
};

enum NetConnectionState : uint32_t {
  kNetConnOpen = 0,
  kNetConnAccepted = 1,
  kNetConnClosing = 2,
  kNetConnClosed = 3,
};

struct NetConnection {
  NetAddress address;
  uint16_t port = 0;
  NetTransport* transport = nullptr;
  uint32_t state = kNetConnOpen;
  uint32_t openResult = 0;
  uint16_t closeReason = kNetCloseNone;
  NetMachineLink* machine = nullptr;
  int32_t machineIndex = -1;
  ResendQueue resend;
  uint8_t outgoing = 0;
  uint8_t inUse = 0;
  uint16_t sequence = 1;
  uint32_t lastReceiveMs = 0;
  uint32_t lastKeepAliveMs = 0;
  uint32_t lastPongMs = 0;
  uint16_t ackBuffer[2 + kNetAckBatch] = {};
  uint32_t ackCount = 0;
  uint32_t ackBytes = 0;  // datagram bytes behind the pending numbers
  uint32_t lastAckFlushMs = 0;
  uint32_t lastResendMs = 0;
  uint32_t missingCount = 0;
  uint16_t missing[kNetMissingMax] = {};
  uint16_t highest = 0;
  // The sequenced stream is handed on in the order of its numbers: the last
  // number handed on (0 on a connection the peer opened, until its first
  // datagram, whose number begins the stream), and what waits behind a
  // missing number.
  uint16_t handed = 0;
  NetHeldDatagram held[kNetHoldMax];
  uint32_t heldCount = 0;
  uint32_t heldBytes = 0;
  float closingTimer = 0.0f;
  // What only the two ends know: the answer to the challenge this
  // connection was made with (the connect request's u32 at offset 20).
  // Every disconnect to the peer carries it behind its reason, and a
  // disconnect that does not is dropped once the connection has one.
  uint32_t proof = 0;
  uint8_t hasProof = 0;
  // What the link went through, for the transport's trace: reliable
  // datagrams sent, acknowledged and sent again, and the longest wait for
  // an acknowledgement (from the first send).
  uint32_t reliableSent = 0;
  uint32_t reliableAcked = 0;
  uint32_t resentCount = 0;
  uint32_t slowestAckMs = 0;
  // Datagrams that waited in the hold, the most at once, and those not
  // taken because it was full.
  uint32_t heldTotal = 0;
  uint32_t heldPeak = 0;
  uint32_t holdRefused = 0;
  // The longest a datagram waited in the hold for its turn, and the longest
  // spell without any datagram from the peer on a connection past its
  // handshake (with the frame that ended it: a long frame is this
  // machine's stall, a short one the network's or the peer's).
  uint32_t heldLongestMs = 0;
  uint32_t lastArrivalMs = 0;
  uint32_t quietLongestMs = 0;
  uint32_t quietFrameMs = 0;
};

void NetConnection_Init(NetConnection* c, NetTransport* transport, const NetAddress& address, uint16_t port,
                        bool outgoing);
// The next sequence number: 1 to 65535, never 0, 65020 or 65277 (the
// first reliable datagram of a connection carries 2).
uint16_t NetConnection_NextSequence(NetConnection* c);
// Whether sequence `a` comes after `b` in the numbering that wraps from
// 65535 to 1 and skips 65020 and 65277 (0 comes before everything).
bool NetSequence_After(uint16_t a, uint16_t b);
bool NetConnection_SendDatagram(NetConnection* c, const uint8_t* body, int32_t length, bool reliable);
bool NetConnection_SendControl(NetConnection* c, uint16_t type, bool reliable, const uint8_t* payload,
                               uint32_t length);
// A datagram whose checksum was verified; false stops the current poll.
// Sequenced datagrams are handed on in the order of their numbers: one that
// comes ahead of a missing number waits in the hold (acknowledged) and goes
// on when the numbers before it have come.
bool NetConnection_Receive(NetConnection* c, const uint8_t* datagram, uint32_t length);
// True when the datagram is to be dropped (a duplicate, or one past a gap
// too large, which closes the connection with reason 3). The number joins
// the pending acknowledgements, which go out at once when 32 are pending or
// when the datagrams behind them (`bytes` each, header included) fill half
// of the sender's resend queue: a sender of large datagrams reaches its
// queue's byte limit before 32 numbers and would otherwise stall until the
// timed flush.
bool NetConnection_TrackSequence(NetConnection* c, uint16_t sequence, uint32_t bytes = 0);
void NetConnection_Update(NetConnection* c);
// Frees what waits in the hold (a connection's end, a slot's reuse).
void NetConnection_ClearHold(NetConnection* c);
bool NetConnection_ResendPending(NetConnection* c);
void NetConnection_OnClientClosed(NetConnection* c);
// Closes: the reason set, state closed, 0xF005 with that reason sent.
bool NetConnection_Close(NetConnection* c, uint16_t reason);
// The kick's close: the connection closes 5.0 s later with reason 1.
void NetConnection_BeginClosing(NetConnection* c);
