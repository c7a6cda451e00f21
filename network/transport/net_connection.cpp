/*
 * Runs one connection over an unreliable datagram transport: it numbers and resends reliable
 * datagrams, acknowledges and orders received ones, and carries out the handshake that ties a
 * connection to a machine of the game. Outgoing bodies are framed by NetConnection_SendDatagram,
 * and reliable ones stay in c->resend until an acknowledgement removes them. Incoming datagrams
 * enter NetConnection_Receive, which tracks their numbers, holds early ones and passes the rest in
 * turn to Handle. NetConnection_Update drives the timed work. NetConnection_Init comes first,
 * because sending, receiving and updating reach the game's clock through the transport it stores.
 */
#include "network/transport/net_connection.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "network/base/net_channel.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"
#include "platform/net.h"

namespace {

constexpr uint32_t kKeepAliveMs = 1000;
// Half of kResendMs, so an acknowledgement that waits for the timed flush normally still leaves
// before the peer resends the datagram.
constexpr uint32_t kAckFlushMs = 250;
constexpr uint32_t kResendMs = 500;
constexpr uint32_t kPongSpacingMs = 500;
constexpr uint32_t kStalePeerMs = 10000;
constexpr uint32_t kQuietTraceMs = 300;  // spells without datagrams traced past this
constexpr uint32_t kSequenceCycle = 65533;  // 1..65535 without 65020 and 65277

NetConnectionGame* GameOf(const NetConnection* c) { return c->transport->game; }
// All times here are the game's nowMs, not a system clock. Intervals are unsigned differences,
// which stay right when the 32-bit counter wraps.
uint32_t Now(const NetConnection* c) { return GameOf(c)->nowMs; }

bool Skipped(uint16_t s) { return s == 0 || s == 65020 || s == 65277; }

// The place of a sequence number in the cycle of numbers actually used.
uint32_t Ordinal(uint16_t s) { return uint32_t(s) - (s > 65020 ? 1u : 0u) - (s > 65277 ? 1u : 0u); }

// The loop repeats while it lands on an unused number: 65019 steps to 65020, which is skipped, and
// so gives 65021; 65535 gives 1.
uint16_t StepSequence(uint16_t s) {
  do s = s == 65535 ? 1 : uint16_t(s + 1);
  while (Skipped(s));
  return s;
}

// How far `a` lies after `b` (b = 0: the start, before every number).
uint32_t Distance(uint16_t a, uint16_t b) {
  if (b == 0) return Ordinal(a);
  // Adding the cycle first keeps the unsigned subtraction from going below zero. For a = 2 and b =
  // 65535 this is (2 + 65533 - 65533) % 65533 = 2: one step to 1 and one to 2.
  return (Ordinal(a) + kSequenceCycle - Ordinal(b)) % kSequenceCycle;
}

// The reject {0xF004, 1551, u32 reason}, unsequenced.
void SendReject(NetConnection* c, uint32_t reason) {
  uint8_t payload[4];
  NetWire_PutU32(payload, reason);
  NetConnection_SendControl(c, kNetCtlReject, false, payload, 4);
}

void RejectAndClose(NetConnection* c, uint32_t reason) {
  // The reject goes out ahead of the disconnect: a client takes a reject only while its connection
  // is open, so a disconnect handled first would lose the reason.
  SendReject(c, reason);
  c->closeReason = kNetCloseNone;
  c->state = kNetConnClosed;
  NetTransport_SendDisconnect(c->transport, c->address, c->port, kNetCloseOrderly);
}

bool Refuse(NetConnection* c, const char* why) {
  NetTransport_Refuse(c->transport, c->address, c->port, why);
  // True tells the caller that the datagram is dealt with; nothing here changes the connection's
  // state.
  return true;
}

// `d` is the whole datagram (offsets below are the datagram's), at least 72
// bytes long.
bool OnConnectRequest(NetConnection* c, const uint8_t* d, uint32_t length) {
  // A repeated request, after the connection was accepted or closed, is ignored, so one connection
  // adds at most one machine.
  if (c->state != kNetConnOpen) return true;
  NetConnectionGame* g = GameOf(c);
  if (NetWire_U16(d + 6) != kNetProtocolVersion) return RejectAndClose(c, ORVEX_NDR_VERSION), true;
  if (g->machinesInUse >= g->machineCapacity) return RejectAndClose(c, ORVEX_NDR_SERVERFULL), true;
  const uint16_t players = NetWire_U16(d + 10);
  if (NetWire_U16(d + 8) != kNetProtocolVersion || players > 1) return RejectAndClose(c, ORVEX_NDR_VERSION), true;
  // The sum is taken in 64 bits so that it cannot wrap past the capacity test.
  if (uint64_t(players) + g->playerCount > g->playerCapacity) return RejectAndClose(c, ORVEX_NDR_SERVERFULL), true;
  const uint32_t response = NetWire_U32(d + 20);
  if (!g->ChallengeAnswered(c->address, c->port, response))
    return RejectAndClose(c, ORVEX_NDR_WRONG_CHALLENGE_RESPONSE), true;
  // Over the store's packets the sender is known: the identity the request
  // claims must be that sender's.
  if (c->address.hasPeerId &&
      (uint64_t(NetWire_U32(d + 24)) | uint64_t(NetWire_U32(d + 28)) << 32) != c->address.peerId)
    return RejectAndClose(c, ORVEX_NDR_NOT_LOBBY_MEMBER), true;
  if (g->lobbyGame && !g->LobbyHasMember(d + 24)) return RejectAndClose(c, ORVEX_NDR_NOT_LOBBY_MEMBER), true;
  if (c->state == kNetConnOpen) {
    // The client stored the same value in OnChallenge. A later disconnect must carry it to count.
    c->proof = response;
    c->hasProof = 1;
    // Set before the send, because a failed send can close the connection, and setting the state
    // afterwards would undo that.
    c->state = kNetConnAccepted;
    if (NetConnection_SendControl(c, kNetCtlAccepted, true, nullptr, 0)) {
      const int32_t machine = g->AddMachine(c, d + 8, length - 8);
      // Machine 0 is the host itself, so a client's index starts at 1. Any other answer leaves
      // c->machineIndex at -1, and Handle then refuses this connection's game messages.
      if (machine > 0 && machine < int32_t(kNetMaxMachines)) {
        NetMachineLink& link = g->links[machine];
        link = NetMachineLink{};
        link.connection = c;
        link.roundTripMs = 1;
        for (uint32_t& s : link.samples) s = 1;
        c->machine = &link;
        c->machineIndex = machine;
      }
    }
  }
  return true;
}

bool OnReject(NetConnection* c, const uint8_t* d, uint32_t length) {
  if (c->state != kNetConnOpen) return false;
  NetConnectionGame* g = GameOf(c);
  c->state = kNetConnClosed;
  if (!NetTransport_SendDisconnect(c->transport, c->address, c->port, kNetCloseTimedOut)) return false;
  g->joinPending = false;
  // A reject with a reason is 12 bytes: sequence, checksum, type and version at two bytes each,
  // then the four-byte reason. Any other length counts as a version mismatch.
  g->disconnectReason = length == 12 ? NetWire_U32(d + 8) : uint32_t(ORVEX_NDR_VERSION);
  g->joinStep = 0;
  return true;
}

bool OnChallenge(NetConnection* c, const uint8_t* d) {
  NetConnectionGame* g = GameOf(c);
  const uint32_t challenge = NetWire_U32(d + 8);
  // The first challenge is the connection's: its connect request is resent
  // unchanged until acknowledged, and later copies of the challenge (one
  // for each resent challenge request) are not answered again, so both
  // ends keep the same proof.
  if (c->hasProof) return true;
  g->currentChallenge = challenge;
  c->proof = NetChecksum_ChallengeResponse(challenge);
  c->hasProof = 1;
  // Offsets here are 4 below those in OnConnectRequest, which reads the framed datagram: the
  // response at body + 16 arrives at d + 20 and the user id at body + 20 arrives at d + 24. The 68
  // bytes plus 4 make the 72 that Handle demands.
  uint8_t body[68] = {};
  NetWire_PutU16(body + 0, kNetCtlConnectRequest);
  NetWire_PutU16(body + 2, kNetProtocolVersion);
  NetWire_PutU16(body + 4, kNetProtocolVersion);
  NetWire_PutU16(body + 6, 1);
  NetWire_PutU32(body + 8, 0);
  NetWire_PutU32(body + 12, g->gameId);
  NetWire_PutU32(body + 16, NetChecksum_ChallengeResponse(challenge));
  g->LocalUserId(body + 20);
  return NetConnection_SendDatagram(c, body, sizeof body, true);
}

void OnPong(NetConnection* c, const uint8_t* d) {
  NetMachineLink* m = c->machine;
  if (!m) return;
  // The pong returns the word that came with the ping, taken here as this machine's nowMs when it
  // was sent. Sent at 960 and back at 1000, it gives a sample of 40 ms.
  m->samples[m->sampleIndex] = Now(c) - NetWire_U32(d + 8);
  m->sampleIndex = (m->sampleIndex + 1) % 4;
  // The mean covers the last four samples. With a host's starting samples of 1, a first sample of
  // 40 gives (40 + 1 + 1 + 1) >> 2 = 10. The 64-bit sum holds four full 32-bit samples.
  uint64_t sum = 0;
  for (uint32_t s : m->samples) sum += s;
  m->roundTripMs = uint32_t(sum >> 2);
}

void FlushAcks(NetConnection* c) {
  if (c->ackCount == 0) return;
  uint8_t body[4 + 2 * kNetAckBatch];
  NetWire_PutU16(body, kNetCtlAcks);
  NetWire_PutU16(body + 2, kNetProtocolVersion);
  // The numbers start at index 2 because the first two entries of ackBuffer hold the type and the
  // version.
  for (uint32_t i = 0; i < c->ackCount; ++i) NetWire_PutU16(body + 4 + 2 * i, c->ackBuffer[2 + i]);
  const uint32_t n = c->ackCount;
  // The batch is forgotten whether or not the send succeeds. If it is lost, the peer resends, and
  // NetConnection_TrackSequence acknowledges the repeated datagrams again.
  c->ackCount = 0;
  c->ackBytes = 0;
  NetConnection_SendDatagram(c, body, int32_t(4 + 2 * n), false);
}

}  // namespace

bool NetSequence_After(uint16_t a, uint16_t b) {
  if (a == b || Skipped(a)) return false;
  const uint32_t d = Distance(a, b);
  // Numbers wrap, so "after" means less than half a cycle ahead, 32766 steps. 1 lies one step
  // after 65535, while 65535 lies 65532 steps after 1 and so counts as before it.
  return d != 0 && d < kSequenceCycle / 2;
}

void NetConnection_Init(NetConnection* c, NetTransport* transport, const NetAddress& address, uint16_t port,
                        bool outgoing) {
  // Clearing the queue and the hold here drops what the slot's previous connection left waiting.
  ResendQueue_Clear(&c->resend);
  // The figures are this connection's, not the slot's last one's.
  c->resend.peakLoad = 0.0f;
  c->reliableSent = c->reliableAcked = c->resentCount = c->slowestAckMs = 0;
  c->address = address;
  c->port = port;
  c->transport = transport;
  c->inUse = 1;
  // NetConnection_NextSequence steps before it answers, so the first reliable datagram carries 2,
  // the number a receiver with c->handed at 1 waits for.
  c->sequence = 1;
  c->state = kNetConnOpen;
  c->openResult = 0;
  // A slot used before starts without its old reason: a close that sets
  // none (a sequence gap) must not report the previous connection's.
  c->closeReason = kNetCloseNone;
  c->machine = nullptr;
  c->machineIndex = -1;
  // Starting from the present gives a new connection its full timeout even if nothing has arrived
  // yet.
  c->lastReceiveMs = transport->game->nowMs;
  c->lastKeepAliveMs = c->lastPongMs = c->lastAckFlushMs = c->lastResendMs = 0;
  c->ackCount = 0;
  c->ackBytes = 0;
  c->missingCount = 0;
  c->highest = 0;
  NetConnection_ClearHold(c);
  c->heldTotal = c->heldPeak = c->holdRefused = 0;
  c->heldLongestMs = c->quietLongestMs = c->quietFrameMs = 0;
  c->lastArrivalMs = transport->game->nowMs;
  // The peer of a connection this machine opened starts its numbering
  // afresh for it: its first number is 2.
  c->handed = outgoing ? 1 : 0;
  c->closingTimer = 0.0f;
  c->ackBuffer[0] = kNetCtlAcks;
  c->ackBuffer[1] = kNetProtocolVersion;
  c->outgoing = outgoing ? 1 : 0;
  if (outgoing) {
    uint8_t body[12] = {};
    NetWire_PutU16(body, kNetCtlChallengeRequest);
    NetWire_PutU16(body + 2, kNetProtocolVersion);
    // This must come last, since the send already uses the address, transport, sequence and resend
    // queue set above.
    c->openResult = NetConnection_SendDatagram(c, body, sizeof body, true) ? 0 : 3;
  }
}

uint16_t NetConnection_NextSequence(NetConnection* c) {
  c->sequence = StepSequence(c->sequence);
  return c->sequence;
}

bool NetConnection_Close(NetConnection* c, uint16_t reason) {
  c->closeReason = reason;
  c->state = kNetConnClosed;
  // The answer is that of sending the disconnect; the connection is closed whatever it is.
  // NetConnection_SendDatagram hands this answer on, so c->state is what tells whether the
  // connection still lives.
  return NetTransport_SendDisconnect(c->transport, c->address, c->port, reason);
}

void NetConnection_BeginClosing(NetConnection* c) {
  if (c->state == kNetConnClosed) return;
  c->state = kNetConnClosing;
  // For these five seconds NetConnection_Update goes on resending and acknowledging, so that
  // reliable datagrams still queued can arrive. A second call starts the time again.
  c->closingTimer = 5.0f;
}

bool NetConnection_SendDatagram(NetConnection* c, const uint8_t* body, int32_t length, bool reliable) {
  if (!c || !body || length < 0) return false;
  const uint32_t size = uint32_t(length) + 4;
  auto* datagram = static_cast<uint8_t*>(Heap_Alloc(size));
  if (!datagram) {
    // A lost unreliable datagram is tolerated, but a reliable one that cannot be kept for
    // resending would break the promise of delivery, so the connection ends.
    if (reliable) NetConnection_Close(c, kNetCloseOutOfMemory);
    return false;
  }
  std::memcpy(datagram + 4, body, uint32_t(length));
  // The checksum covers the body alone and not the sequence number, so it does not depend on the
  // number given below.
  NetWire_PutU16(datagram + 2, NetChecksum_Compute(body, uint32_t(length)));
  bool queued = false;
  if (reliable) {
    NetWire_PutU16(datagram, NetConnection_NextSequence(c));
    // Queued before the first send, so a datagram whose send fails is still resent later. From
    // here the queue owns the memory; an unreliable datagram is freed by this function on both
    // ways out.
    if (!ResendQueue_Add(&c->resend, Now(c), datagram, size)) {
      Heap_Free(datagram);
      NetConnection_Close(c, kNetCloseOutOfMemory);
      return false;
    }
    queued = true;
    ++c->reliableSent;
  } else {
    NetWire_PutU16(datagram, 0);
  }
  NetPacket packet;
  packet.destination = c->address;
  packet.port = c->port;
  packet.bytes = datagram;
  packet.length = size;
  if (!c->transport->Send(packet)) {
    if (!queued) Heap_Free(datagram);
    const int32_t error = c->transport->LastError();
    switch (error) {
      case 0: return false;
      // On a datagram socket a reset reports the fate of an earlier datagram, so this one counts
      // as sent.
      case kPlatNetErrConnReset: return true;
      // Full buffers pass, so the connection stays open and a reliable datagram waits in the queue
      // for its resend.
      case kPlatNetErrNoBufs: return false;
      case kPlatNetErrMsgSize: return NetConnection_Close(c, kNetCloseTooLarge);
      case kPlatNetErrHostUnreach: return NetConnection_Close(c, kNetCloseUnreachable);
      default: return NetConnection_Close(c, kNetCloseNetworkError);
    }
  }
  if (c->machine) c->machine->bytesSent += size + kNetDatagramOverhead;
  if (!queued) Heap_Free(datagram);
  return true;
}

bool NetConnection_SendControl(NetConnection* c, uint16_t type, bool reliable, const uint8_t* payload,
                               uint32_t length) {
  uint8_t body[256];
  NetWire_PutU16(body, type);
  // Type alone makes a datagram of 6 bytes, the shortest that NetConnection_Receive looks at. With
  // a payload, the version goes between the two.
  if (!payload || length == 0) return NetConnection_SendDatagram(c, body, 2, reliable);
  if (length + 4 > 256) return false;
  NetWire_PutU16(body + 2, kNetProtocolVersion);
  std::memcpy(body + 4, payload, length);
  return NetConnection_SendDatagram(c, body, int32_t(length + 4), reliable);
}

// Answers true when the datagram must go no further, because it is a repeat or too far ahead, and
// false when it is new.
bool NetConnection_TrackSequence(NetConnection* c, uint16_t sequence, uint32_t bytes) {
  // Before the first datagram the stream's start stands in for the highest
  // number: a connection this machine opened awaits the peer's first number
  // (2); one the peer opened begins with whatever comes first (its connect
  // request: the challenge requests before it went to no connection).
  const uint16_t base = c->highest != 0 ? c->highest : c->handed;
  const bool ahead = base == 0 || NetSequence_After(sequence, base);
  const uint32_t gap = ahead && base != 0 ? Distance(sequence, base) : 0;
  // A jump adds gap - 1 numbers to c->missing, so this bound also keeps the array from
  // overflowing.
  if (ahead && uint64_t(gap) + c->missingCount > kNetMissingMax) {
    // Too far ahead to track what is missing: dropped, and not
    // acknowledged, so that the peer sends it again once the numbers
    // before it have come (an acknowledged datagram is never resent). A
    // stranger can forge such a number with the peer's address, so it
    // must not close the connection; a peer that is truly lost times out.
    NetTransport_TraceDrop(c, sequence, gap);
    return true;
  }
  // Repeats are acknowledged as well, since a repeat may mean that the first acknowledgement was
  // lost; without this the peer would go on resending.
  c->ackBuffer[2 + c->ackCount++] = sequence;
  c->ackBytes += bytes < kResendQueueBytes ? bytes : kResendQueueBytes;
  // Large datagrams trigger the flush early, so a burst does not wait for the timed flush with
  // much of the peer's resend queue still unacknowledged. Flushing at kNetAckBatch also bounds the
  // index into ackBuffer.
  if (c->ackCount >= kNetAckBatch || c->ackBytes >= kResendQueueBytes / 2) FlushAcks(c);
  if (sequence == c->highest) return true;
  if (ahead) {
    // With 5 as the highest number, the arrival of 8 marks 6 and 7 as missing and makes 8 the
    // highest.
    if (base != 0)
      for (uint16_t s = StepSequence(base); s != sequence; s = StepSequence(s)) c->missing[c->missingCount++] = s;
    c->highest = sequence;
    return false;
  }
  for (uint32_t i = 0; i < c->missingCount; ++i) {
    if (c->missing[i] != sequence) continue;
    // The last entry fills the hole, so c->missing is in no particular order.
    c->missing[i] = c->missing[--c->missingCount];
    return false;
  }
  return true;
}

void NetConnection_ClearHold(NetConnection* c) {
  // The hold owns its copies, and only the first heldCount entries have one.
  for (uint32_t i = 0; i < c->heldCount; ++i) Heap_Free(c->held[i].bytes);
  for (NetHeldDatagram& h : c->held) h = NetHeldDatagram{};
  c->heldCount = 0;
  c->heldBytes = 0;
}

namespace {

// Whether a sequenced datagram is new (neither handed on nor waiting):
// ahead of the highest number, or one of the missing.
bool IsNew(const NetConnection* c, uint16_t sequence) {
  // The same base and tests as in NetConnection_TrackSequence, but without changing anything. The
  // two must agree, or a datagram could be put down as waiting and then dropped as a repeat.
  const uint16_t base = c->highest != 0 ? c->highest : c->handed;
  if (base == 0 || NetSequence_After(sequence, base)) return true;
  for (uint32_t i = 0; i < c->missingCount; ++i)
    if (c->missing[i] == sequence) return true;
  return false;
}

bool InOrder(const NetConnection* c, uint16_t sequence) {
  // While nothing has been handed on, any first number is in order; it becomes the start of the
  // stream.
  return c->handed == 0 || sequence == StepSequence(c->handed);
}

bool Handle(NetConnection* c, const uint8_t* d, uint32_t length);

// Hands on what waits in the hold behind the number just handed on, in
// order, while the connection lives.
bool HandOnHeld(NetConnection* c) {
  bool more = true;
  // Handling a datagram can close the connection, so the state is checked before each one. With 5
  // handed on and 6, 7 and 9 held, 6 and 7 go on and the loop stops at the gap before 9.
  while (c->heldCount && c->state != kNetConnClosed) {
    const uint16_t next = StepSequence(c->handed);
    uint32_t i = 0;
    while (i < c->heldCount && c->held[i].sequence != next) ++i;
    if (i == c->heldCount) break;
    // Taken out first, because the next two lines overwrite its slot and clear the last one, which
    // leaves this copy as the sole owner of the bytes.
    const NetHeldDatagram h = c->held[i];
    c->held[i] = c->held[--c->heldCount];
    c->held[c->heldCount] = NetHeldDatagram{};
    c->heldBytes -= h.size;
    if (Now(c) - h.arrivedMs > c->heldLongestMs) c->heldLongestMs = Now(c) - h.arrivedMs;
    c->handed = next;
    // One datagram that fails does not stop the rest; the failure is only remembered for the
    // answer.
    if (!Handle(c, h.bytes, h.size)) more = false;
    Heap_Free(h.bytes);
  }
  return more;
}

}  // namespace

bool NetConnection_Receive(NetConnection* c, const uint8_t* d, uint32_t length) {
  // Sequence, checksum and type take 6 bytes; anything shorter cannot be read below.
  if (length < 6) return true;
  const uint32_t quiet = Now(c) - c->lastArrivalMs;
  c->lastArrivalMs = Now(c);
  if (c->machine) {
    const uint32_t frameMs = uint32_t(GameOf(c)->frameDelta * 1000.0f + 0.5f);
    if (quiet > c->quietLongestMs) {
      c->quietLongestMs = quiet;
      c->quietFrameMs = frameMs;
    }
    if (quiet > kQuietTraceMs) NetTransport_TraceQuiet(c, quiet, frameMs);
  }
  const uint16_t sequence = NetWire_U16(d);
  const uint16_t type = NetWire_U16(d + 4);
  // Unsequenced datagrams are neither acknowledged, checked for repeats nor put in order.
  if (sequence == 0) {
    c->lastReceiveMs = Now(c);
    return Handle(c, d, length);
  }
  // Must be worked out before NetConnection_TrackSequence runs: that call records the number,
  // after which IsNew would answer false.
  const bool waits = c->transport->ordered && !InOrder(c, sequence) && IsNew(c, sequence);
  if (waits && (c->heldCount >= kNetHoldMax || c->heldBytes + length > kNetHoldBytes)) {
    // The hold is full: not taken and not acknowledged, so that its sender
    // sends it again once the numbers before it have come.
    ++c->holdRefused;
    NetTransport_TraceHoldFull(c, sequence);
    return true;
  }
  if (NetConnection_TrackSequence(c, sequence, length)) {
    if (type == kNetCtlChallengeRequest && Now(c) - c->lastReceiveMs > kStalePeerMs) {
      // The same address and port asks again after a long silence: the
      // peer restarted. The old connection goes.
      SendReject(c, ORVEX_NDR_CLIENT_RESET);
      c->closeReason = kNetCloseNone;
      c->state = kNetConnClosed;
      NetTransport_SendDisconnect(c->transport, c->address, c->port, kNetCloseOrderly);
    }
    return true;
  }
  // Repeats and numbers too far ahead returned above, so they do not hold off the timeout, and the
  // silence tested there runs from the last datagram that was taken.
  c->lastReceiveMs = Now(c);
  if (waits) {
    auto* copy = static_cast<uint8_t*>(Heap_Alloc(length));
    // The number is already recorded for acknowledgement, so the peer may never send it again.
    // Without a copy the stream would wait at this gap for good.
    if (!copy) return NetConnection_Close(c, kNetCloseOutOfMemory), true;
    std::memcpy(copy, d, length);
    c->held[c->heldCount++] = NetHeldDatagram{sequence, length, Now(c), copy};
    c->heldBytes += length;
    ++c->heldTotal;
    if (c->heldCount > c->heldPeak) c->heldPeak = c->heldCount;
    return true;
  }
  if (!c->transport->ordered) return Handle(c, d, length);
  c->handed = sequence;
  const bool handled = Handle(c, d, length);
  // HandOnHeld stands first so that it runs even when this datagram's handling failed; the other
  // way round, && would skip it.
  return HandOnHeld(c) && handled;
}

namespace {

// One datagram in its turn (from step 4 of the receive on).
bool Handle(NetConnection* c, const uint8_t* d, uint32_t length) {
  NetConnectionGame* g = GameOf(c);
  const uint16_t sequence = NetWire_U16(d);
  const uint16_t type = NetWire_U16(d + 4);
  if (type < 0xF000) {
    if (length < 4 + kNetWireHeaderBytes) return false;
    const uint8_t* w = d + 4;
    const uint32_t lengthWord = NetWire_U32(w + 16);
    // The top bit of the length word is a flag and not part of the size. A word of 4 | 0x80000000
    // fits a datagram of 28 bytes: 24 of framing and header, then 4 of payload.
    if (length - 24 != (lengthWord & 0x7FFFFFFFu)) return false;
    // A client's connection serves machine 0 (its host) from the start.
    const int32_t machine = c->outgoing ? 0 : c->machineIndex;
    if (machine < 0) return Refuse(c, "a game message before the connection was accepted");
    // Until the game runs, unsequenced messages other than type 157 are dropped without error,
    // while sequenced ones pass, since they will not be sent again.
    if (!(g->running || NetWire_U16(w) == 157 || sequence != 0)) return true;
    NetWireHeader h;
    h.type = NetWire_U16(w);
    h.subtype = NetWire_U16(w + 2);
    h.destination = NetWire_U32(w + 4);
    h.target = NetWire_U32(w + 8);
    uint32_t timeBits = NetWire_U32(w + 12);
    // Copies the bits unchanged, where an assignment would convert the integer's value.
    std::memcpy(&h.time, &timeBits, 4);
    h.length = lengthWord;
    g->ReceiveWire(machine, h, d + 24, length - 24, sequence != 0);
    return true;
  }
  switch (type) {
    // These need no action here; a keep-alive has done its work once NetConnection_Receive has set
    // lastReceiveMs.
    case kNetCtlLanQuery:
    case kNetCtlLanReply:
    case kNetCtlKeepAlive:
    case kNetCtlChallengeRequest:
      return true;
    case kNetCtlConnectRequest:
      if (c->outgoing) return Refuse(c, "a connect request on a connection this machine opened");
      if (length < 72) return Refuse(c, "a connect request shorter than 72 bytes");
      return OnConnectRequest(c, d, length);
    case kNetCtlAccepted: {
      if (!c->outgoing) return Refuse(c, "an acceptance sent to the host");
      NetMachineLink& link = g->links[0];
      link = NetMachineLink{};
      link.connection = c;
      link.roundTripMs = 0;
      c->machine = &link;
      c->machineIndex = 0;
      // The client's c->state stays kNetConnOpen after the acceptance, so g->established is what
      // shows that the join succeeded.
      g->established = true;
      g->joinPending = false;
      g->joinStep = 4;
      return true;
    }
    case kNetCtlReject:
      if (!c->outgoing) return Refuse(c, "a reject sent to the host");
      if (length < 8) return Refuse(c, "a reject shorter than 8 bytes");
      return OnReject(c, d, length);
    case kNetCtlDisconnect:
      if (length < 10) return Refuse(c, "a disconnect shorter than 10 bytes");
      // Anyone can send a datagram with the peer's address: a disconnect
      // counts only with the proof that the peer alone holds.
      if (c->hasProof && (length < 14 || NetWire_U32(d + 10) != c->proof))
        return Refuse(c, "a disconnect without the connection's proof");
      c->closeReason = NetWire_U16(d + 8);
      c->state = kNetConnClosed;
      return true;
    case kNetCtlPing:
      if (length != 12) return false;
      // At most one pong leaves per 500 ms, however many pings come in.
      if (Now(c) - c->lastPongMs < kPongSpacingMs) return true;
      c->lastPongMs = Now(c);
      NetConnection_SendControl(c, kNetCtlPong, false, d + 8, 4);
      return true;
    case kNetCtlPong:
      if (length != 12) return Refuse(c, "a pong that is not 12 bytes");
      OnPong(c, d);
      return true;
    case kNetCtlAcks: {
      if (length < 8 || length > 8 + 2 * kNetAckBatch) return Refuse(c, "acknowledgements of a bad length");
      const uint32_t n = (length - 8) / 2;
      for (uint32_t i = 0; i < n; ++i) {
        const uint16_t acked = NetWire_U16(d + 8 + 2 * i);
        uint32_t sentMs = 0;
        // A number no longer in the queue was acknowledged before, so each datagram counts once in
        // reliableAcked. The time must be read before the entry is removed.
        if (!ResendQueue_SentMs(&c->resend, acked, &sentMs)) continue;
        ++c->reliableAcked;
        if (Now(c) - sentMs > c->slowestAckMs) c->slowestAckMs = Now(c) - sentMs;
        ResendQueue_Remove(&c->resend, acked);
      }
      if (c->machine) c->machine->acknowledgements += n;
      return true;
    }
    case kNetCtlChallenge:
      if (!c->outgoing) return Refuse(c, "a challenge sent to the host");
      if (length < 12) return Refuse(c, "a challenge shorter than 12 bytes");
      return OnChallenge(c, d);
    case kNetCtlInvalid:
      return false;
    case kNetCtlPingTable:
      if (!c->outgoing) return Refuse(c, "a ping table sent to the host");
      if (length < 8 || (length - 8) % 8 != 0) return Refuse(c, "a ping table of a bad length");
      // Entries are 8 bytes each; a table of none passes the length test and reaches the game with
      // size 0.
      g->ApplyPingTable(d + 8, length - 8);
      return true;
    default:
      // Types from 0xF000 up that are not handled above go to the game, without the sequence and
      // checksum.
      return g->ChatDatagram(d + 4, length - 4);
  }
}

}  // namespace

void NetConnection_Update(NetConnection* c) {
  NetConnectionGame* g = GameOf(c);
  const uint32_t now = Now(c);
  // Tested first, so that a connection that has timed out sends nothing but its disconnect. A
  // timeoutMs of 0 switches the timeout off.
  if (g->doTimeouts && g->timeoutMs != 0 && now - c->lastReceiveMs > g->timeoutMs) {
    NetConnection_Close(c, kNetCloseTimedOut);
    return;
  }
  if (now - c->lastKeepAliveMs > kKeepAliveMs) {
    NetConnection_SendControl(c, kNetCtlKeepAlive, false, nullptr, 0);
    c->lastKeepAliveMs = now;
  }
  if (now - c->lastAckFlushMs > kAckFlushMs) {
    FlushAcks(c);
    c->lastAckFlushMs = now;
  }
  if (now - c->lastResendMs > kResendMs) {
    NetConnection_ResendPending(c);
    c->lastResendMs = now;
  }
  if (c->state == kNetConnClosing) {
    c->closingTimer -= g->frameDelta;
    // Written as a negation so that a timer that is not a number also ends the closing.
    if (!(c->closingTimer > 0.0f)) {
      c->closeReason = kNetCloseNone;
      c->state = kNetConnClosed;
      NetTransport_SendDisconnect(c->transport, c->address, c->port, kNetCloseOrderly);
    }
  }
}

bool NetConnection_ResendPending(NetConnection* c) {
  const uint32_t now = Now(c);
  bool allSent = true;
  uint32_t resent = 0;
  for (uint32_t i = 0; i < c->resend.count; ++i) {
    const ResendEntry& e = c->resend.entries[i];
    // Resending does not change sentMs, so an entry older than 500 ms goes out again on every pass
    // until it is acknowledged.
    if (now - e.sentMs <= kResendMs || e.size <= 2) continue;
    NetPacket packet;
    packet.destination = c->address;
    packet.port = c->port;
    packet.bytes = e.datagram;
    packet.length = e.size;
    if (!c->transport->Send(packet)) {
      // The entry stays queued and is tried again on a later pass; unlike a first send, a failure
      // here does not close the connection.
      allSent = false;
      continue;
    }
    ++resent;
    if (allSent && c->machine) {
      c->machine->bytesSent += e.size + kNetDatagramOverhead;
      ++c->machine->resends;
    }
  }
  c->resentCount += resent;
  if (resent) NetTransport_TraceResends(c, resent);
  return allSent;
}

void NetConnection_OnClientClosed(NetConnection* c) {
  NetConnectionGame* g = GameOf(c);
  NetMachineLink& link = g->links[0];
  // The link is cleared only if it still belongs to this connection, so another connection's link
  // to the host survives.
  if (link.connection == c) link = NetMachineLink{};
  c->machine = nullptr;
  c->machineIndex = -1;
  // A reason already set, such as the one OnReject took from the host, is more exact than the
  // close reason and is kept.
  if (g->disconnectReason == 0) {
    switch (c->closeReason) {
      case kNetCloseNone: break;
      case kNetCloseOrderly:
      case kNetCloseUnreachable: g->disconnectReason = ORVEX_NDR_SERVERQUIT; break;
      case kNetCloseTimedOut: g->disconnectReason = ORVEX_NDR_TIMEOUT; break;
      case kNetCloseVersion: g->disconnectReason = ORVEX_NDR_VERSION; break;
      case kNetCloseChecksum: g->disconnectReason = ORVEX_NDR_CHECKSUM; break;
      case 3: case 4: case 5: case 7: g->disconnectReason = ORVEX_NDR_NETWORKING_ERROR; break;
      default: g->disconnectReason = ORVEX_NDR_UNKNOWN; break;
    }
  }
  g->joinStep = 0;
  g->established = false;
  g->joinPending = false;
  // Called last, so that the game sees the join fields already reset and the reason settled.
  g->ConnectionToHostClosed(c->closeReason);
}
