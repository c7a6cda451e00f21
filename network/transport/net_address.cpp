/*
 * Converts peer addresses to and from text, compares them, and computes the datagram checksum and
 * the two values exchanged in the connection handshake. One hash serves twice: NetChecksum_Compute
 * folds it to 16 bits for datagrams, and NetChecksum_ChallengeResponse applies it to a challenge
 * that NetChallenge_For can produce. No function keeps state between calls, so the host's key is
 * passed in by the caller.
 */
#include "network/transport/net_address.h"

#include <cstdio>
#include <cstring>

#include "platform/net.h"

bool NetAddress_Equal(const NetAddress& a, const NetAddress& b) {
  // A peer id on one side alone does not decide: the comparison then falls back to the IPv4 words.
  if (a.hasPeerId && b.hasPeerId && a.peerId != 0 && b.peerId != 0) return a.peerId == b.peerId;
  return a.ipv4 == b.ipv4;
}

NetAddress NetAddress_FromIPv4(uint32_t ipv4) {
  NetAddress a;
  a.ipv4 = ipv4;
  return a;
}

uint32_t NetAddress_ParseIPv4(const char* text, NetAddress* outAddress, uint16_t* outPort) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (text && text[0]) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    if (char* colon = std::strchr(buffer, ':')) {
      *colon = 0;
      // Only 1 to 5 digits up to 65535 make a port; anything else is none.
      const char* p = colon + 1;
      // The scan stops after six digits, so the value stays at or below 999999 and cannot wrap.
      // "65536" has five digits but fails the range test, and "3658x" fails the end-of-text test.
      uint32_t value = 0;
      uint32_t digits = 0;
      while (p[digits] >= '0' && p[digits] <= '9' && digits < 6) value = value * 10 + uint32_t(p[digits++] - '0');
      if (digits >= 1 && digits <= 5 && p[digits] == 0 && value <= 65535) port = uint16_t(value);
    }
    address = PlatNet_InetAddr(buffer);
    if (address == kPlatNetNoAddress) address = 0;
  }
  if (outAddress) *outAddress = NetAddress_FromIPv4(address);
  if (outPort) *outPort = port;
  return address;
}

void NetAddress_ToText(const NetAddress& address, uint16_t port, char* out, uint32_t capacity) {
  if (!out || capacity == 0) return;
  char dotted[20];
  PlatNet_AddressText(address.ipv4, dotted, sizeof dotted);
  std::snprintf(out, capacity, "%s:%u", dotted, unsigned(port));
}

uint32_t NetChecksum_Unfolded(const uint8_t* bytes, uint32_t length) {
  // h = h * 31 + b, byte by byte, modulo 2^32. Eight bytes at a time it is
  // h * 31^8 + b0 * 31^7 + ... + b7: the same value, with the products of a
  // block independent of each other instead of one chain of multiplies.
  constexpr uint32_t p1 = 31u, p2 = p1 * 31u, p3 = p2 * 31u, p4 = p3 * 31u, p5 = p4 * 31u, p6 = p5 * 31u,
                     p7 = p6 * 31u, p8 = p7 * 31u;
  uint32_t h = 0x9E3779B9u;
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint8_t* b = bytes + i;
    h = h * p8 + (uint32_t(b[0]) * p7 + uint32_t(b[1]) * p6) + (uint32_t(b[2]) * p5 + uint32_t(b[3]) * p4) +
        (uint32_t(b[4]) * p3 + uint32_t(b[5]) * p2) + (uint32_t(b[6]) * p1 + uint32_t(b[7]));
  }
  // The bytes left after the last full block continue the same chain: of 11 bytes, 8 go through
  // the block and 3 through here.
  for (; i < length; ++i) h = h * 31u + bytes[i];
  return h;
}

uint16_t NetChecksum_Compute(const uint8_t* bytes, uint32_t length) {
  if (length > 2048) return 0;
  const uint32_t h = NetChecksum_Unfolded(bytes, length);
  return uint16_t((h >> 16) ^ (h & 0xFFFFu));
}

uint32_t NetChecksum_ChallengeResponse(uint32_t challenge) {
  uint8_t b[4];
  // Writing the bytes in a fixed order gives both ends the same response whatever their
  // processor's byte order.
  NetWire_PutU32(b, challenge);
  return NetChecksum_Unfolded(b, 4);
}

namespace {
// The count must lie in 1 to 63, since a shift by 64 is undefined.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
void SipRound(uint64_t v[4]) {
  v[0] += v[1]; v[1] = Rotl(v[1], 13); v[1] ^= v[0]; v[0] = Rotl(v[0], 32);
  v[2] += v[3]; v[3] = Rotl(v[3], 16); v[3] ^= v[2];
  v[0] += v[3]; v[3] = Rotl(v[3], 21); v[3] ^= v[0];
  v[2] += v[1]; v[1] = Rotl(v[1], 17); v[1] ^= v[2]; v[2] = Rotl(v[2], 32);
}
}  // namespace

uint32_t NetChallenge_For(const uint64_t key[2], const NetAddress& address, uint16_t port) {
  // Two message words: {IPv4 address, port, peer-id flag} and the peer id;
  // the length byte of the last block is 16.
  const uint64_t words[3] = {
      uint64_t(address.ipv4) | uint64_t(port) << 32 | uint64_t(address.hasPeerId ? 1 : 0) << 48,
      address.peerId, uint64_t(16) << 56};
  uint64_t v[4] = {key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull, key[0] ^ 0x6c7967656e657261ull,
                   key[1] ^ 0x7465646279746573ull};
  for (uint64_t m : words) {
    // Each word enters through v[3] before its two rounds and through v[0] after them, as SipHash
    // requires.
    v[3] ^= m;
    SipRound(v);
    SipRound(v);
    v[0] ^= m;
  }
  v[2] ^= 0xFF;
  for (int i = 0; i < 4; ++i) SipRound(v);
  const uint64_t h = v[0] ^ v[1] ^ v[2] ^ v[3];
  // Folds the upper half into the lower and drops one bit, so the largest result is 0x7FFFFFFF.
  return uint32_t(h ^ (h >> 32)) >> 1;
}

