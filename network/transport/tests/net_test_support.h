// A transport that records what it sends instead of using a socket, and
// datagram builders for the tests of the connection layer.
#pragma once
#include <cstdint>
#include <vector>

#include "network/transport/net_address.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"

struct SentDatagram {
  NetAddress to;
  uint16_t port;
  std::vector<uint8_t> bytes;
  uint16_t Sequence() const { return NetWire_U16(bytes.data()); }
  uint16_t Type() const { return bytes.size() >= 6 ? NetWire_U16(bytes.data() + 4) : 0; }
  uint32_t U32(uint32_t at) const { return NetWire_U32(bytes.data() + at); }
  uint16_t U16(uint32_t at) const { return NetWire_U16(bytes.data() + at); }
};

class RecordingTransport final : public NetTransport {
 public:
  explicit RecordingTransport(NetConnectionGame* game, uint32_t slots = 4) : NetTransport(game) {
    open = 1;
    ordered = 1;  // as the UDP transport
    CreateConnections(slots);
  }
  int32_t LastError() override { return error; }
  bool Open(const NetAddress&, uint16_t*) override { return open = 1, true; }
  void Close() override { open = 0; }
  bool Poll() override { return true; }
  bool Send(const NetPacket& p) override {
    if (failWith != 0) {
      error = failWith < 0 ? 0 : failWith;  // -1: a failure without an error code
      return false;
    }
    sent.push_back(SentDatagram{p.destination, p.port, std::vector<uint8_t>(p.bytes, p.bytes + p.length)});
    return true;
  }
  void SetBroadcast(bool) override {}

  // The datagrams of one type sent so far.
  std::vector<SentDatagram> OfType(uint16_t type) const {
    std::vector<SentDatagram> out;
    for (const SentDatagram& d : sent)
      if (d.Type() == type) out.push_back(d);
    return out;
  }

  std::vector<SentDatagram> sent;
  int32_t error = 0;
  int32_t failWith = 0;
};

// A datagram: sequence, checksum over everything from offset 4, then the
// body (whose first word is the type).
inline std::vector<uint8_t> Datagram(uint16_t sequence, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> d(4 + body.size());
  NetWire_PutU16(d.data(), sequence);
  for (size_t i = 0; i < body.size(); ++i) d[4 + i] = body[i];
  NetWire_PutU16(d.data() + 2, NetChecksum_Compute(d.data() + 4, uint32_t(body.size())));
  return d;
}

// A control body {type, 1551, payload} (type alone without payload).
inline std::vector<uint8_t> Control(uint16_t type, const std::vector<uint8_t>& payload = {}) {
  std::vector<uint8_t> b(2);
  NetWire_PutU16(b.data(), type);
  if (payload.empty()) return b;
  b.resize(4);
  NetWire_PutU16(b.data() + 2, kNetProtocolVersion);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

inline std::vector<uint8_t> U32Bytes(uint32_t v) {
  std::vector<uint8_t> b(4);
  NetWire_PutU32(b.data(), v);
  return b;
}

// The 72-byte connect request answering `challenge` for `players` players.
inline std::vector<uint8_t> ConnectRequest(uint16_t sequence, uint32_t challenge, uint16_t players = 1,
                                           uint16_t version = kNetProtocolVersion) {
  std::vector<uint8_t> body(68, 0);
  NetWire_PutU16(body.data(), kNetCtlConnectRequest);
  NetWire_PutU16(body.data() + 2, version);
  NetWire_PutU16(body.data() + 4, kNetProtocolVersion);
  NetWire_PutU16(body.data() + 6, players);
  NetWire_PutU32(body.data() + 16, NetChecksum_ChallengeResponse(challenge));
  return Datagram(sequence, body);
}

inline bool Deliver(NetTransport* t, const std::vector<uint8_t>& d, const NetAddress& from, uint16_t port) {
  return NetTransport_Dispatch(t, d.data(), uint32_t(d.size()), from, port);
}
