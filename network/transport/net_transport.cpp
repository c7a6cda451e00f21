/*
 * Keeps the live connections packed in slots 0 to count - 1, and sorts incoming datagrams between
 * them and the handshake that precedes a connection. Dispatch looks the sender up by address and
 * port: a known peer's datagram is verified and goes to its connection, a stranger's is handled by
 * type, and only a connect request with the right challenge answer takes a slot. Closing merely
 * marks a connection; NetTransport_UpdateConnections later unlinks its machine, frees its queues
 * and fills the hole from the end. A NetConnection pointer kept across that call may therefore
 * name another peer.
 */
#include "network/transport/net_transport.h"

#include <new>

#include "app/console.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"

namespace {

// The switch is read through the pointer at each trace, so the bool must outlive its use here;
// null turns tracing off.
const bool* g_transportTrace = nullptr;

// A connection's figures as it ends (the transport's trace).
void TraceEnd(const NetConnection* c) {
  if (!g_transportTrace || !*g_transportTrace) return;
  char text[32];
  NetAddress_ToText(c->address, c->port, text, sizeof text);
  Console_PrintfNarrow("Network.TraceTransport: %s ends (reason %u): %u sent, %u acked, %u resent, slowest ack %u ms",
                       text, unsigned(c->closeReason), c->reliableSent, c->reliableAcked, c->resentCount,
                       c->slowestAckMs);
  // peakLoad is a fraction; adding 0.5 rounds to the nearest percent, so 0.256 becomes 26.1 and
  // prints as 26.
  Console_PrintfNarrow("Network.TraceTransport: %s had its resend queue at most %u%% full", text,
                       unsigned(c->resend.peakLoad * 100.0f + 0.5f));
  if (c->heldTotal || c->holdRefused)
    Console_PrintfNarrow(
        "Network.TraceTransport: %s held %u datagrams for their turn, at most %u at once, %u not taken, the longest %u ms",
        text, c->heldTotal, c->heldPeak, c->holdRefused, c->heldLongestMs);
  Console_PrintfNarrow("Network.TraceTransport: %s was quiet at most %u ms (ended in a frame of %u ms)", text,
                       c->quietLongestMs, c->quietFrameMs);
}

// Back to the defaults: the null connection marks the record as free for the default AddMachine,
// and the round trip is 999 again.
void ClearMachine(NetMachineLink* link) {
  *link = NetMachineLink{};
}

// The checksum at offset 2 covers everything from offset 4 on. The length must be at least 4, or
// length - 4 wraps around; Dispatch drops anything under 6 bytes first.
bool ChecksumMatches(const uint8_t* d, uint32_t length) {
  return NetChecksum_Compute(d + 4, length - 4) == NetWire_U16(d + 2);
}

// Nothing is stored for the requester: the challenge is computed from its address and port under
// the current secret, and ChallengeAnswered computes it again when the answer comes.
void SendChallenge(NetTransport* t, const NetAddress& address, uint16_t port) {
  uint8_t d[16] = {};
  NetWire_PutU16(d + 4, kNetCtlChallenge);
  NetWire_PutU16(d + 6, kNetProtocolVersion);
  NetWire_PutU32(d + 8, t->game->ChallengeFor(address, port));
  NetTransport_SendRaw(t, address, port, d, sizeof d);
}

void SendRawReject(NetTransport* t, const NetAddress& address, uint16_t port, uint32_t reason) {
  uint8_t d[12] = {};
  NetWire_PutU16(d + 4, kNetCtlReject);
  NetWire_PutU16(d + 6, kNetProtocolVersion);
  NetWire_PutU32(d + 8, reason);
  NetTransport_SendRaw(t, address, port, d, sizeof d);
}

}  // namespace

NetTransport::~NetTransport() { FreeConnections(); }

// The old slots go first, so they are lost even when the allocation fails; capacity is then 0 and
// no connection can be added. Zero slots is a valid request.
bool NetTransport::CreateConnections(uint32_t n) {
  FreeConnections();
  if (n == 0) return true;
  slots = new (std::nothrow) NetConnection[n];
  if (!slots) return false;
  for (uint32_t i = 0; i < n; ++i) ResendQueue_Init(&slots[i].resend);
  capacity = n;
  count = 0;
  return true;
}

void NetTransport::FreeConnections() {
  if (slots) {
    // Runs over the whole capacity and not just the live count, since each slot had its queue
    // initialised in CreateConnections.
    for (uint32_t i = 0; i < capacity; ++i) {
      ResendQueue_Clear(&slots[i].resend);
      NetConnection_ClearHold(&slots[i]);
    }
    delete[] slots;
  }
  slots = nullptr;
  capacity = 0;
  count = 0;
}

void NetTransport_SetTraceSwitch(const bool* on) { g_transportTrace = on; }

void NetTransport_TraceResends(const NetConnection* c, uint32_t resent) {
  if (!g_transportTrace || !*g_transportTrace) return;
  char text[32];
  NetAddress_ToText(c->address, c->port, text, sizeof text);
  Console_PrintfNarrow("Network.TraceTransport: %u datagrams resent to %s", resent, text);
}

void NetTransport_TraceSocket(const NetTransport* t, int64_t receiveDrops) {
  if (!g_transportTrace || !*g_transportTrace) return;
  Console_PrintfNarrow("Network.TraceTransport: the socket sent %u datagrams fewer than asked (%u blocked, %u without "
                       "buffers), the system lost %lld on their way in",
                       t->sendsBlocked + t->sendsNoBuffers, t->sendsBlocked, t->sendsNoBuffers,
                       static_cast<long long>(receiveDrops));
}

void NetTransport_TraceQuiet(const NetConnection* c, uint32_t quietMs, uint32_t frameMs) {
  if (!g_transportTrace || !*g_transportTrace) return;
  char text[32];
  NetAddress_ToText(c->address, c->port, text, sizeof text);
  Console_PrintfNarrow("Network.TraceTransport: nothing from %s for %u ms, up to a frame of %u ms", text, quietMs,
                       frameMs);
}

void NetTransport_TraceDrop(const NetConnection* c, uint16_t sequence, uint32_t gap) {
  if (!g_transportTrace || !*g_transportTrace) return;
  char text[32];
  NetAddress_ToText(c->address, c->port, text, sizeof text);
  Console_PrintfNarrow("Network.TraceTransport: datagram %u from %s dropped, %u past the highest with %u missing",
                       unsigned(sequence), text, gap, c->missingCount);
}

void NetTransport_TraceHoldFull(const NetConnection* c, uint16_t sequence) {
  if (!g_transportTrace || !*g_transportTrace) return;
  char text[32];
  NetAddress_ToText(c->address, c->port, text, sizeof text);
  Console_PrintfNarrow("Network.TraceTransport: datagram %u from %s waits for its sender again: %u wait for their turn",
                       unsigned(sequence), text, c->heldCount);
}

// Works without a game too, with all refusals then falling in second 0. If the limit were 3 and
// ten datagrams were refused within second 41, three would be printed and seven counted; the count
// is printed by the first refusal of a different second, not by a timer.
void NetTransport_Refuse(NetTransport* t, const NetAddress& address, uint16_t port, const char* why) {
  ++t->refused;
  // A flood of forged datagrams must not flood the console: at most a few
  // lines a second, then one line with the count held back.
  const uint32_t second = t->game ? t->game->nowMs / 1000 : 0;
  if (second != t->refusedSecond) {
    if (t->refusedUnshown)
      Console_PrintfNarrow("Network: %u more datagrams refused in the last second", t->refusedUnshown);
    t->refusedSecond = second;
    t->refusedShown = t->refusedUnshown = 0;
  }
  if (t->refusedShown >= kNetRefusedLinesPerSecond) {
    ++t->refusedUnshown;
    return;
  }
  ++t->refusedShown;
  char text[32];
  NetAddress_ToText(address, port, text, sizeof text);
  Console_PrintfNarrow("Network: a datagram from %s refused: %s", text, why);
}

// Address and port together identify a peer, so two machines behind one address stay apart by
// port. Slots from count on are spare and may hold stale values, hence the bound.
NetConnection* NetTransport_FindConnection(NetTransport* t, const NetAddress& address, uint16_t port) {
  for (uint32_t i = 0; i < t->count; ++i) {
    NetConnection* c = &t->slots[i];
    if (c->port == port && NetAddress_Equal(c->address, address)) return c;
  }
  return nullptr;
}

NetConnection* NetTransport_FindOrAddConnection(NetTransport* t, const NetAddress& address, uint16_t port,
                                                bool outgoing) {
  // An existing connection is returned as it is, in whatever state, and `outgoing` has no effect
  // on it.
  if (NetConnection* c = NetTransport_FindConnection(t, address, port)) return c;
  if (t->count >= t->capacity) return nullptr;
  NetConnection* c = &t->slots[t->count++];
  // The slot may have served an earlier connection, so it is set up anew before anyone sees it.
  NetConnection_Init(c, t, address, port, outgoing);
  return c;
}

// Writes the first four bytes of the caller's buffer: a zero word, then the checksum. The body
// from offset 4 must be complete by then, and length at least 4.
bool NetTransport_SendRaw(NetTransport* t, const NetAddress& address, uint16_t port, uint8_t* d, uint32_t length) {
  NetWire_PutU16(d, 0);
  NetWire_PutU16(d + 2, NetChecksum_Compute(d + 4, length - 4));
  t->game->unconnectedBytesSent += length + kNetDatagramOverhead;
  NetPacket packet;
  packet.destination = address;
  packet.port = port;
  packet.bytes = d;
  packet.length = length;
  return t->Send(packet);
}

bool NetTransport_SendDisconnect(NetTransport* t, const NetAddress& address, uint16_t port, uint16_t reason) {
  // To a peer with a connection the proof follows the reason (the checksum
  // covers it; a receiver reads the reason where it always stands).
  const NetConnection* c = NetTransport_FindConnection(t, address, port);
  const bool proof = c && c->hasProof;
  uint8_t d[14] = {};
  // Four header bytes and three u16 fields make 10; the u32 proof makes 14. The checksum then
  // covers 6 or 10 bytes, so the length has to be settled before it is computed.
  const uint32_t length = proof ? 14 : 10;
  NetWire_PutU16(d + 4, kNetCtlDisconnect);
  NetWire_PutU16(d + 6, kNetProtocolVersion);
  NetWire_PutU16(d + 8, reason);
  if (proof) NetWire_PutU32(d + 10, c->proof);
  NetWire_PutU16(d + 2, NetChecksum_Compute(d + 4, length - 4));
  NetPacket packet;
  packet.destination = address;
  packet.port = port;
  packet.bytes = d;
  packet.length = length;
  return t->Send(packet);
}

// False comes back only for a null datagram or from NetConnection_Receive, and ends the current
// poll. A datagram that is merely dropped returns true, so that those behind it are still read.
bool NetTransport_Dispatch(NetTransport* t, const uint8_t* d, uint32_t length, const NetAddress& address,
                           uint16_t port) {
  if (!d) return false;
  NetConnectionGame* g = t->game;
  NetConnection* c = NetTransport_FindConnection(t, address, port);
  // Bytes are counted before any check, so dropped datagrams show up in the receive figures as
  // well.
  if (c && c->machine) {
    c->machine->bytesReceived += length + kNetDatagramOverhead;
  } else {
    g->unconnectedBytesReceived += length + kNetDatagramOverhead;
  }
  // Nothing shorter than the header and its type word is looked at.
  if (length < 6) {
    NetTransport_Refuse(t, address, port, "shorter than 6 bytes");
    return true;
  }
  const uint16_t type = NetWire_U16(d + 4);
  if (type == kNetCtlIgnored) return true;
  if (c) {
    if (!ChecksumMatches(d, length)) {
      // Dropped, not fatal: anyone can send a datagram with this address
      // and port, and one such must not end the game. A damaged datagram
      // of the peer's own is resent when it was reliable.
      NetTransport_Refuse(t, address, port, "bad checksum");
      return true;
    }
    if (c->state == kNetConnClosed) {
      // A closed connection keeps its slot until the next update. A peer still sending is told
      // that it is over, but a disconnect gets no reply: two closed ends would otherwise keep
      // answering each other.
      if (type != kNetCtlDisconnect) NetTransport_SendDisconnect(t, address, port, kNetCloseTimedOut);
      return true;
    }
    return NetConnection_Receive(c, d, length);
  }
  switch (type) {
    case kNetCtlLanQuery:
      // A machine that does not answer drops the query and reads on: a
      // flood of queries must not hold back its peers' datagrams.
      if (!g->answersLanQueries) return true;
      g->LanQuery(address, port, d, length);
      return true;
    case kNetCtlLanReply:
      g->LanReply(address, port, d, length);
      return true;
    case kNetCtlConnectRequest: {
      if (!t->accepting) return true;
      // Must precede the read at offset 20 and the hand-over to NetConnection_Receive.
      if (length < 72) {
        NetTransport_Refuse(t, address, port, "a connect request shorter than 72 bytes");
        return true;
      }
      if (!ChecksumMatches(d, length)) return true;
      const uint32_t response = NetWire_U32(d + 20);
      // Checked before a slot is taken, so a requester that never received its challenge cannot
      // use one up.
      if (!g->ChallengeAnswered(address, port, response)) {
        SendRawReject(t, address, port, ORVEX_NDR_WRONG_CHALLENGE_RESPONSE);
        return true;
      }
      NetConnection* added = NetTransport_FindOrAddConnection(t, address, port, false);
      if (!added) {
        SendRawReject(t, address, port, ORVEX_NDR_SERVERFULL);
        return true;
      }
      // The new connection gets the request itself as its first datagram and carries the handshake
      // on from there.
      return NetConnection_Receive(added, d, length);
    }
    case kNetCtlDisconnect:
    case kNetCtlKeepAlive:
      return true;
    case kNetCtlChallengeRequest:
      // The challenge sent back is 16 bytes, so the reply is never longer than the request.
      if (length < 16) return true;
      if (NetWire_U16(d + 6) == kNetProtocolVersion) {
        SendChallenge(t, address, port);
      } else {
        uint8_t r[10] = {};
        NetWire_PutU16(r + 4, kNetCtlDisconnect);
        NetWire_PutU16(r + 6, kNetProtocolVersion);
        NetWire_PutU16(r + 8, kNetCloseVersion);
        NetTransport_SendRaw(t, address, port, r, sizeof r);
      }
      return true;
    case kNetCtlPingTable:
      // Round trips come from the host only, over the connection to it.
      NetTransport_Refuse(t, address, port, "a ping table from a machine without a connection");
      return true;
    default:
      g->ChatDatagram(d + 4, length - 4);
      return true;
  }
}

// A removal does not advance i, because the slot now holds another connection that still needs its
// turn. With three connections and slot 0 closed, slot 2 moves to 0, count becomes 2, and slot 0
// is looked at again.
void NetTransport_UpdateConnections(NetTransport* t) {
  NetConnectionGame* g = t->game;
  uint32_t i = 0;
  while (i < t->count) {
    NetConnection* c = &t->slots[i];
    if (c->state != kNetConnClosed) NetConnection_Update(c);
    // Tested again because the update itself may have closed the connection, which is then removed
    // in the same pass.
    if (c->state != kNetConnClosed) {
      ++i;
      continue;
    }
    TraceEnd(c);
    if (c->outgoing) {
      NetConnection_OnClientClosed(c);
    } else if (c->machine) {
      // The index is saved first, since the connection's own copy is reset before ReleaseMachine,
      // which expects the record to be unlinked already.
      const int32_t machine = c->machineIndex;
      ClearMachine(c->machine);
      c->machine = nullptr;
      c->machineIndex = -1;
      g->ReleaseMachine(machine, c->closeReason);
    }
    // Has to come before the move below: the slots are copied member by member, held pointers
    // included, so the ended connection must own nothing when its values land in the spare slot.
    ResendQueue_Clear(&c->resend);
    NetConnection_ClearHold(c);
    c->inUse = 0;
    const uint32_t last = t->count - 1;
    if (i != last) {
      // The last live slot moves into the hole; its machine record follows.
      NetConnection moved = t->slots[last];
      t->slots[last] = *c;
      *c = moved;
      // The record still points at the old slot, which no longer holds this connection.
      if (c->machine) c->machine->connection = c;
      // Leaves the spare slot's queue as CreateConnections did, ready for the next connection.
      ResendQueue_Init(&t->slots[last].resend);
    }
    --t->count;
  }
}

void NetTransport_DropAll(NetTransport* t) {
  // The callbacks run by the update may lead back here; the flag makes such a nested call return
  // at once.
  if (t->dropping) return;
  t->dropping = 1;
  for (uint32_t i = 0; i < t->count; ++i) NetConnection_Close(&t->slots[i], kNetCloseNetworkError);
  // Goes through the normal removal, so machines are released and a client's close is handled
  // before the flags are cleared. The socket closes last because the disconnects still need it.
  NetTransport_UpdateConnections(t);
  t->game->established = false;
  t->game->joinPending = false;
  t->Close();
  t->dropping = 0;
}

// Deletes the transport, so it must come from new and the pointer is dead afterwards.
void NetTransport_Shutdown(NetTransport* t) {
  if (!t) return;
  for (uint32_t i = 0; i < t->count; ++i) {
    NetConnection* c = &t->slots[i];
    c->closeReason = kNetCloseNone;
    c->state = kNetConnClosed;
    // Sent while the connection is still in its slot, because NetTransport_SendDisconnect looks it
    // up there for the proof. The peer reads reason 1, while this side's own handlers see reason
    // 0.
    NetTransport_SendDisconnect(t, c->address, c->port, kNetCloseOrderly);
  }
  NetTransport_UpdateConnections(t);
  t->Close();
  delete t;
}
