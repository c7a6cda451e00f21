/*
 * Runs both ends of a record-based connection between store users: one client talking to one host,
 * and one host keeping a linked list of members. Incoming packets are only buffered by the Receive
 * functions; the Update calls later walk the buffers, hand each record to Handle and run the
 * timers. A connection opens in four steps: hello, hello reply, request, result, and data can be
 * sent once the state is 5. Closing is a close record answered by an acknowledgement, with a timer
 * in case none arrives. Both ends share the record format, the send helper and the frame clock,
 * and are reached through one current-instance pointer each.
 */
#include "network/store/store_connections.h"

#include <cstring>

#include "foundation/time/clock.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_peers.h"
#include "platform/store.h"

namespace {
// The most recently constructed object is the current one; a destructor clears the pointer only if
// it still refers to itself, so an older object can go without unhooking a newer one.
StoreClientConnection* g_storeClient = nullptr;
StoreHostConnection* g_storeHost = nullptr;

float (*g_storeConnClock)() = nullptr;

float StoreConnFrameSeconds() { return g_storeConnClock ? g_storeConnClock() : FrameClock_Get().frameDelta; }

// Record fields are little-endian and read byte by byte, so the pointer needs no alignment: bytes
// 34 12 give 0x1234.
uint16_t ConnU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The bytes are widened before shifting, because shifting a promoted int by 24 would overflow for
// a top byte of 0x80 or more.
uint32_t ConnU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Keeps the low 16 bits only, so 0x12345 is stored as 0x2345; this also applies to close reasons,
// which travel as two bytes.
void ConnPutU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

bool StoreConnNetworking() { return Galaxy_State().initialised && PlatStore::Networking() != nullptr; }

// One record in one packet: false when it does not fit one (a payload over
// 2032 bytes) or the peer refuses it.
bool StoreConnSendPacket(uint64_t to, uint16_t packetType, uint16_t tag, uint16_t kind, uint16_t value,
                         const uint8_t* payload, uint32_t length) {
  StorePeer* peer = StorePeer_Find(to);
  // The length test has to come before the copy, since it is what keeps the payload inside the
  // fixed record buffer.
  if (!peer || length > kStoreRecordPacketMax) return false;
  uint8_t record[kStorePayloadMax];
  // The header is four 16-bit words: kind, value, payload length, checksum. An empty payload
  // carries checksum 0.
  ConnPutU16(record, kind);
  ConnPutU16(record + 2, value);
  ConnPutU16(record + 4, length);
  ConnPutU16(record + 6, length ? NetChecksum_Compute(payload, length) : 0);
  if (length) std::memcpy(record + kStoreRecordHeader, payload, length);
  uint8_t packet[kStorePacketMax];
  const uint32_t size = StorePacket_Build(packet, packetType, tag, record, kStoreRecordHeader + length);
  return size != 0 && StorePeer_Send(peer, packet, size, kStoreSendReliable);
}

// Appends one received record: it counts only when its own length and the
// packet's agree, and only when it fits the buffer.
bool StoreConnAppend(StoreRecordBuffer* b, const uint8_t* bytes, uint32_t length) {
  // The order of these tests matters: the header check comes first so that the unsigned
  // subtraction after it cannot wrap.
  if (!b->bytes || length < kStoreRecordHeader || length - kStoreRecordHeader > kStoreRecordMax) return false;
  if (uint32_t(ConnU16(bytes + 4)) + kStoreRecordHeader != length) return false;
  // The write position never passes the buffer size, so this subtraction cannot wrap either. A
  // record that does not fit is dropped whole, leaving earlier ones intact.
  if (length > kStoreConnBuffer - b->write) return false;
  std::memcpy(b->bytes + b->write, bytes, length);
  b->write += length;
  ++b->pending;
  return true;
}

// Walks the pending records by their lengths, never past the write position.
template <class Fn>
void StoreConnWalk(StoreRecordBuffer* b, Fn fn) {
  // With 8-byte headers, records with payloads of 12 and 0 bytes start at 0 and 20, and the walk
  // ends at 28.
  uint32_t at = 0;
  for (uint32_t i = 0; i < b->pending && at + kStoreRecordHeader <= b->write; ++i) {
    const uint32_t n = ConnU16(b->bytes + at + 4);
    if (n > b->write - at - kStoreRecordHeader) break;
    if (!fn(b->bytes + at, n)) break;
    at += kStoreRecordHeader + n;
  }
  // The buffer is emptied even when the callback stopped early, so records behind the one that
  // ended a connection are discarded, not handled next frame.
  b->write = 0;
  b->pending = 0;
}
}  // namespace

// Replaces the frame time used by both Update methods; null goes back to the frame clock.
void StoreConnections_SetFrameSeconds(float (*seconds)()) { g_storeConnClock = seconds; }

// ---- the client

StoreClientConnection::StoreClientConnection() {
  received.bytes = new uint8_t[kStoreConnBuffer];
  g_storeClient = this;
}

StoreClientConnection::~StoreClientConnection() {
  // Destruction sends no close record and does not call connectionLost. An owner who wants the
  // host told must call Disconnect with immediate false first and let Update finish the exchange.
  if (state != 0 && host.peerId != 0) {
    connectionLost = nullptr;
    host = NetAddress{};
    state = 0;
  }
  delete[] request_;
  delete[] received.bytes;
  if (g_storeClient == this) g_storeClient = nullptr;
}

StoreClientConnection* StoreClientConnection_Current() { return g_storeClient; }

// Folds the internal states into three answers: 0 idle, 1 for the handshake (1 hello being sent, 2
// awaiting the reply, 4 awaiting the result), 2 for open (5) and closing (6). A closing connection
// therefore still reports 2.
int32_t StoreClientConnection::State() {
  if (state == 0) return 0;
  return state >= 5 ? 2 : 1;
}

// A false return has two meanings. After a failed send the connection is already gone and
// connectionLost has run; after a refusal for size it still stands. Callers tell them apart by
// testing whether state is 0.
bool StoreClientConnection::SendRecord(uint16_t kind, uint16_t value, const uint8_t* payload, uint32_t length) {
  if (length > kStoreRecordMax || !StorePeer_Find(host.peerId)) {
    Disconnect(true, 5);
    return false;
  }
  // Any outgoing record counts as a sign of life, so the keep-alive in Update goes out only after
  // a quiet spell.
  keepAliveTimer = kStoreConnKeepAliveSeconds;
  // A record too long for one packet is refused; the connection stays.
  if (length > kStoreRecordPacketMax) return false;
  if (!StoreConnSendPacket(host.peerId, kStorePacketToHost, uint16_t(ports >> 16), kind, value, payload, length)) {
    Disconnect(true, 5);
    return false;
  }
  return true;
}

// True means the attempt was begun, not that it succeeded: if the hello cannot be sent, the loss
// is reported through connectionLost and the result is still true. An existing connection is
// dropped first, with reason 1.
bool StoreClientConnection::Connect(const NetAddress& address, uint32_t* inPorts, const uint8_t* request,
                                    uint32_t length) {
  if (!StoreConnNetworking() || state == 1) return false;
  if (host.peerId != 0) Disconnect(true, 1);
  if (!address.hasPeerId || address.peerId == 0) {
    state = 0;
    return false;
  }
  host = address;
  ports = inPorts ? *inPorts : 0;
  state = 1;
  timer = kStoreHandshakeSeconds;
  delete[] request_;
  request_ = nullptr;
  requestLength_ = 0;
  // The request is copied because it is sent later, when the hello reply arrives, and the caller's
  // bytes may be gone by then.
  if (request && length) {
    request_ = new uint8_t[length];
    std::memcpy(request_, request, length);
    requestLength_ = length;
  }
  if (SendRecord(kStoreConnHello, 0, nullptr, 0)) {
    state = 2;
    timer = kStoreHandshakeSeconds;
  } else if (state != 0) {
    Disconnect(true, 1);
  }
  return true;
}

// A polite disconnect sends a close record and waits in state 6 for the acknowledgement or the
// timer; an immediate one drops everything now. Without a host it does nothing, so a loss is
// reported once.
void StoreClientConnection::Disconnect(bool immediate, uint32_t reason) {
  if (host.peerId == 0) return;
  if (!immediate) {
    if (state == 6) return;
    uint8_t r[2];
    ConnPutU16(r, reason);
    if (SendRecord(kStoreConnClose, 0, r, 2)) {
      timer = kStoreCloseSeconds;
      state = 6;
      closeReason = reason;
    } else if (state != 0) {
      Disconnect(true, 1);
    }
    return;
  }
  host = NetAddress{};
  ports = 0;
  delete[] request_;
  request_ = nullptr;
  requestLength_ = 0;
  state = 0;
  // The callback runs last, after host and state are cleared, so a Disconnect made from inside it
  // returns at once and a new Connect finds the object idle.
  if (connectionLost) connectionLost(reason);
}

bool StoreClientConnection::Send(uint16_t messageKind, uint32_t length, const uint8_t* bytes) {
  if (state != 5 || host.peerId == 0) return false;
  return SendRecord(kStoreConnData, messageKind, bytes, length);
}

void StoreClientConnection::Handle(const uint8_t* record, uint32_t n) {
  const uint16_t kind = ConnU16(record);
  const uint16_t value = ConnU16(record + 2);
  const uint8_t* payload = record + kStoreRecordHeader;
  switch (kind) {
    case kStoreConnHelloReply: {
      // The reply counts only when it names the host it came from.
      if (state != 2 || n < 12 || n != 12u + ConnU16(payload + 10)) break;
      uint64_t id = 0;
      std::memcpy(&id, payload, 8);
      if (id != host.peerId) break;
      const bool sent = SendRecord(kStoreConnRequest, uint16_t(kStoreConnVersion), request_, requestLength_);
      delete[] request_;
      request_ = nullptr;
      requestLength_ = 0;
      // A request too long for one packet fails here with state still 2, so the connection is
      // ended explicitly; after a failed send, state is already 0.
      if (sent) {
        state = 4;
        timer = kStoreHandshakeSeconds;
      } else if (state != 0) {
        Disconnect(true, 1);
      }
      break;
    }
    case kStoreConnResult:
      if (state != 4 || n != 4) break;
      // Result 0 opens the connection; another value becomes the reason given to connectionLost,
      // so a host answering 7 ends it with reason 7.
      if (ConnU32(payload) == 0) state = 5;
      else Disconnect(true, ConnU32(payload));
      break;
    case kStoreConnData:
      if (message) message(value, n, payload);
      break;
    case kStoreConnClose:
      if (n != 2) break;
      closeReason = ConnU16(payload);
      state = 6;
      timer = kStoreCloseSeconds;
      SendRecord(kStoreConnCloseAck, 0, nullptr, 0);
      // If the acknowledgement could not be sent, SendRecord has already disconnected with reason
      // 5, and the host's own reason is not reported.
      if (state != 0) Disconnect(true, closeReason);
      break;
    case kStoreConnCloseAck:
      if (state == 6) Disconnect(true, closeReason);
      break;
    default:
      break;
  }
}

void StoreClientConnection::Update() {
  if (state == 0) return;
  const float dt = StoreConnFrameSeconds();
  if (state == 5) {
    keepAliveTimer -= dt;
    if (keepAliveTimer <= 0.0f) SendRecord(kStoreConnKeepAlive, 0, nullptr, 0);
  }
  // Tested afresh because a failed keep-alive above may have set state to 0.
  if (state >= 2) {
    StoreConnWalk(&received, [this](const uint8_t* record, uint32_t n) {
      Handle(record, n);
      return state != 0;
    });
  }
  // An open connection has no time limit here; the timer covers the handshake and closing states,
  // and running out gives reason 4.
  if (state == 0 || state == 5) return;
  timer -= dt;
  if (timer <= 0.0f) Disconnect(true, 4);
}

void StoreClientConnection::Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag) {
  // The tag is the upper half of ports, the same value sent with outgoing packets: ports
  // 0x00070003 accepts tag 7.
  if (state == 0 || sender != host.peerId || tag != uint16_t(ports >> 16)) return;
  StoreConnAppend(&received, bytes, length);
}

// The host's user has left the lobby. Closing is delayed by kStoreCloseSeconds so that a close
// record still on its way can supply the real reason; otherwise Update ends the connection with
// reason 4.
void StoreClientConnection::HostLeft(uint64_t userId) {
  if (state != 5 || userId != host.peerId) return;
  state = 6;
  timer = kStoreCloseSeconds;
}

void StoreClientConnection_Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag) {
  if (g_storeClient) g_storeClient->Receive(bytes, length, sender, tag);
}

// ---- the host

StoreHostConnection::StoreHostConnection() { g_storeHost = this; }

StoreHostConnection::~StoreHostConnection() {
  if (active_) Stop();
  if (g_storeHost == this) g_storeHost = nullptr;
  while (StoreHostMember* m = head_) {
    head_ = m->next;
    delete[] m->received.bytes;
    delete m;
  }
  count_ = 0;
}

StoreHostConnection* StoreHostConnection_Current() { return g_storeHost; }

// Refused while already running. Without a signed-in user the host's id is 0.
bool StoreHostConnection::Start(uint32_t* tag) {
  if (!StoreConnNetworking() || active_) return false;
  local_ = NetAddress{};
  PlatStore::IUser* user = PlatStore::User();
  local_.peerId = user ? user->GetUserId() : 0;
  local_.hasPeerId = 1;
  tag_ = tag ? *tag : 0;
  active_ = 1;
  return true;
}

// Sends each remaining member a close record with reason 2 and frees it without waiting for the
// acknowledgement. memberLost runs here only for a member whose close record could not be sent.
void StoreHostConnection::Stop() {
  if (!active_) return;
  local_ = NetAddress{};
  tag_ = 0;
  while (StoreHostMember* m = head_) {
    Close(m, 2);
    head_ = m->next;
    delete[] m->received.bytes;
    delete m;
  }
  count_ = 0;
  active_ = 0;
}

// Removed members are skipped, so a user who returns before FreeRemoved has run gets a new record
// and a new member id.
StoreHostMember* StoreHostConnection::FindMember(uint64_t userId) {
  for (StoreHostMember* m = head_; m; m = m->next)
    if (!m->removed && m->address.peerId == userId) return m;
  return nullptr;
}

// Only marks the member; unlinking is left to FreeRemoved, because callers are often walking the
// list or still using the member. The mark is set before the callback, so memberLost runs at most
// once per member, with the first reason.
void StoreHostConnection::Lose(StoreHostMember* m, uint32_t reason) {
  if (m->removed) return;
  m->removed = 1;
  if (memberLost) memberLost(&m->memberId, reason);
}

bool StoreHostConnection::SendRecord(StoreHostMember* m, uint16_t kind, uint16_t value, const uint8_t* payload,
                                     uint32_t length) {
  if (length > kStoreRecordMax) {
    Lose(m, 5);
    return false;
  }
  m->keepAliveTimer = kStoreConnKeepAliveSeconds;
  if (length > kStoreRecordPacketMax) return false;
  if (!StoreConnSendPacket(m->address.peerId, kStorePacketToClient, m->tag, kind, value, payload, length)) {
    Lose(m, 5);
    return false;
  }
  return true;
}

// A member already closing keeps its first reason and timer.
void StoreHostConnection::Close(StoreHostMember* m, uint32_t reason) {
  if (m->state == 6 || m->removed) return;
  uint8_t r[2];
  ConnPutU16(r, reason);
  if (SendRecord(m, kStoreConnClose, 0, r, 2)) {
    m->timer = kStoreHostCloseSeconds;
    m->state = 6;
    m->closeReason = reason;
  } else {
    Lose(m, 1);
  }
}

void StoreHostConnection::DisconnectMember(const uint32_t* memberId, uint32_t reason) {
  if (!memberId) return;
  for (StoreHostMember* m = head_; m; m = m->next)
    if (!m->removed && m->memberId == *memberId) return Close(m, reason);
}

void StoreHostConnection::Handle(StoreHostMember* m, const uint8_t* record, uint32_t n) {
  const uint16_t kind = ConnU16(record);
  const uint16_t value = ConnU16(record + 2);
  const uint8_t* payload = record + kStoreRecordHeader;
  switch (kind) {
    case kStoreConnHello: {
      if (m->state != 0) break;
      uint8_t reply[12] = {};
      std::memcpy(reply, &local_.peerId, 8);
      // The host goes straight from 0 to 4, awaiting the request; state 2 exists on the client's
      // side alone.
      if (SendRecord(m, kStoreConnHelloReply, 0, reply, sizeof reply)) {
        m->state = 4;
        m->timer = kStoreHandshakeSeconds;
      } else {
        Lose(m, 1);
      }
      break;
    }
    case kStoreConnRequest: {
      if (m->state != 4) break;
      // A version mismatch answers 7, a missing joinRequest callback 5, and otherwise the callback
      // decides, with 0 meaning accepted.
      uint32_t result = 7;
      if (value == kStoreConnVersion) result = joinRequest ? joinRequest(&m->memberId, n, payload) : 5;
      uint8_t out[4];
      for (uint32_t i = 0; i < 4; ++i) out[i] = uint8_t(result >> (8 * i));
      if (!SendRecord(m, kStoreConnResult, 0, out, 4)) {
        Lose(m, 1);
        break;
      }
      // A refused member returns to state 0 and may say hello again until the restarted timer runs
      // out.
      m->state = result == 0 ? 5 : 0;
      m->timer = kStoreHandshakeSeconds;
      // Called after the result is sent and state is 5, so the callback can already use
      // SendToMember.
      if (result == 0 && memberAccepted) memberAccepted(&m->memberId);
      break;
    }
    case kStoreConnData:
      if (message) message(&m->memberId, value, n, payload);
      break;
    case kStoreConnClose:
      if (n != 2) break;
      m->closeReason = ConnU16(payload);
      m->state = 6;
      m->timer = kStoreCloseSeconds;
      SendRecord(m, kStoreConnCloseAck, 0, nullptr, 0);
      // Does nothing if the acknowledgement failed, since SendRecord has then already lost the
      // member with reason 5.
      Lose(m, m->closeReason);
      break;
    case kStoreConnCloseAck:
      if (m->state == 6) Lose(m, m->closeReason);
      break;
    default:
      break;
  }
}

void StoreHostConnection::FreeRemoved() {
  // Holding the address of the link lets the head and later members be unlinked the same way.
  StoreHostMember** link = &head_;
  while (StoreHostMember* m = *link) {
    if (!m->removed) {
      link = &m->next;
      continue;
    }
    *link = m->next;
    delete[] m->received.bytes;
    delete m;
    --count_;
  }
}

void StoreHostConnection::Update() {
  if (!active_) return;
  const float dt = StoreConnFrameSeconds();
  // Members lost during this loop stay linked until FreeRemoved at the end, which keeps m->next
  // valid.
  for (StoreHostMember* m = head_; m; m = m->next) {
    StoreConnWalk(&m->received, [this, m](const uint8_t* record, uint32_t n) {
      Handle(m, record, n);
      return !m->removed;
    });
    if (m->removed) continue;
    if (m->state == 5) {
      m->keepAliveTimer -= dt;
      if (m->keepAliveTimer <= 0.0f) SendRecord(m, kStoreConnKeepAlive, 0, nullptr, 0);
    } else {
      // A closing member, and one whose handshake stalls, time out.
      m->timer -= dt;
      if (m->timer <= 0.0f) Lose(m, 4);
    }
  }
  FreeRemoved();
}

bool StoreHostConnection::SendToMember(const uint32_t* memberId, uint16_t kind, uint32_t length,
                                       const uint8_t* bytes) {
  if (!memberId) return false;
  // A member still in its handshake or closing gets nothing, and the answer is false.
  for (StoreHostMember* m = head_; m; m = m->next)
    if (!m->removed && m->memberId == *memberId)
      return m->state == 5 && SendRecord(m, kStoreConnData, kind, bytes, length);
  return false;
}

bool StoreHostConnection::BroadcastExcept(uint16_t kind, uint32_t length, const uint8_t* bytes,
                                          const uint32_t* excluded) {
  // One failed send does not stop the rest; with no open member to send to, the answer is true.
  bool all = true;
  for (StoreHostMember* m = head_; m; m = m->next) {
    if (m->removed || m->state != 5 || (excluded && m->memberId == *excluded)) continue;
    if (!SendRecord(m, kStoreConnData, kind, bytes, length)) all = false;
  }
  return all;
}

bool StoreHostConnection::Broadcast(uint16_t kind, uint32_t length, const uint8_t* bytes) {
  return BroadcastExcept(kind, length, bytes, nullptr);
}

// The host's counterpart of HostLeft, with the same grace period for a late close record.
void StoreHostConnection::MemberLeft(uint64_t userId) {
  StoreHostMember* m = FindMember(userId);
  if (!m || m->state != 5) return;
  m->state = 6;
  m->timer = kStoreCloseSeconds;
}

void StoreHostConnection_Receive(const uint8_t* bytes, uint32_t length, uint64_t sender, uint16_t tag) {
  StoreHostConnection* h = g_storeHost;
  // Only the current store lobby's members, at most the lobby's size of
  // them, open a member record.
  if (!h || !h->active_ || sender == 0) return;
  StoreHostMember* m = h->FindMember(sender);
  if (!m) {
    // count_ includes members marked removed but not yet freed, so a full lobby's place opens
    // after the next Update.
    if (!h->isLobbyMember || !h->isLobbyMember(sender) || h->count_ >= h->lobbySize) return;
    // Static, so numbering starts at 1 and continues across host objects; an old id does not match
    // a new member short of wrapping around.
    static uint32_t nextMemberId = 0;
    m = new StoreHostMember;
    m->received.bytes = new uint8_t[kStoreConnBuffer];
    m->memberId = ++nextMemberId;
    m->address.peerId = sender;
    m->address.hasPeerId = 1;
    m->port = tag;
    // Replies to this member carry the tag its first packet came with.
    m->tag = tag;
    // Started at once, so a sender who never finishes the handshake is dropped by Update.
    m->timer = kStoreHandshakeSeconds;
    m->next = h->head_;
    h->head_ = m;
    ++h->count_;
  }
  StoreConnAppend(&m->received, bytes, length);
}

// Both ends are told; each ignores a user who is not its open peer.
void StoreConnections_LobbyReferencesGone(uint64_t userId) {
  if (g_storeHost) g_storeHost->MemberLeft(userId);
  if (g_storeClient) g_storeClient->HostLeft(userId);
}

// On false, *userId is left untouched.
bool StoreHostConnection::MemberUserId(const uint32_t* memberId, uint64_t* userId) {
  if (!memberId || !userId) return false;
  for (StoreHostMember* m = head_; m; m = m->next) {
    if (m->removed || m->memberId != *memberId) continue;
    *userId = m->address.peerId;
    return true;
  }
  return false;
}
