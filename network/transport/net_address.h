// Peer addresses of the transports and the datagram checksum.
//
// A NetAddress is an IPv4 word (network order) with the store's 64-bit peer
// id beside it; a connection is an address plus a port.
//
//   NetAddress host;
//   uint16_t port = 0;
//   NetAddress_ParseIPv4("127.0.0.11:3658", &host, &port);
//   uint16_t sum = NetChecksum_Compute(datagram + 4, length - 4);
#pragma once
#include <cstdint>

struct NetAddress {
  uint32_t ipv4 = 0;
  uint64_t peerId = 0;
  uint8_t hasPeerId = 0;
};

// Equal peer ids when both carry a nonzero one, else equal IPv4 words.
bool NetAddress_Equal(const NetAddress& a, const NetAddress& b);
NetAddress NetAddress_FromIPv4(uint32_t ipv4);

// Dotted IPv4 text with an optional ":port" (1 to 5 digits up to 65535,
// else port 0); text that is no address gives 0. Both outputs may be null;
// the address is also answered.
uint32_t NetAddress_ParseIPv4(const char* text, NetAddress* outAddress, uint16_t* outPort);

// "a.b.c.d:port" (the UDP kind's address text) into `out`.
void NetAddress_ToText(const NetAddress& address, uint16_t port, char* out, uint32_t capacity);

// The running value before folding: h = 0x9E3779B9, then h = h * 31 + b.
uint32_t NetChecksum_Unfolded(const uint8_t* bytes, uint32_t length);
// Folded to 16 bits ((h >> 16) ^ (h & 0xFFFF)); 0 above 2048 bytes, 0xE78E
// over none.
uint16_t NetChecksum_Compute(const uint8_t* bytes, uint32_t length);
// The challenge response: the unfolded checksum of the challenge's four
// little-endian bytes.
uint32_t NetChecksum_ChallengeResponse(uint32_t challenge);

// A host's challenge for one requester (31 bits): a keyed hash (SipHash-2-4)
// of the requester's IPv4 address, port and store peer id under a 128-bit
// secret. Only the address that asked learns it, so a connect request
// counts only from there; the secret rotates, which ends old challenges.
uint32_t NetChallenge_For(const uint64_t key[2], const NetAddress& address, uint16_t port);

// Little-endian fields of datagrams.
inline uint16_t NetWire_U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t NetWire_U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void NetWire_PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void NetWire_PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
