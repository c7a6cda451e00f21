/*
 * Pins down the byte-level rules that both ends of a connection must share: the datagram checksum,
 * address equality, address text parsing and the message header layout. The expected values are
 * worked out in the tests, by a plain loop or from fixed offsets, so a faster or rearranged
 * implementation must still give the same results.
 */
#include <gtest/gtest.h>

#include <vector>

#include "network/base/net_message.h"
#include "network/transport/net_address.h"
#include "network/transport/net_wire.h"
#include "platform/net.h"

namespace {

TEST(NetChecksum, FoldsTheRunningValue) {
  // No bytes leave the seed 0x9E3779B9 unchanged, and its halves fold to 0x9E37 ^ 0x79B9 = 0xE78E.
  EXPECT_EQ(NetChecksum_Compute(nullptr, 0), 0xE78Eu);
  const uint8_t one[1] = {0x41};
  const uint32_t h = 0x9E3779B9u * 31u + 0x41u;
  EXPECT_EQ(NetChecksum_Unfolded(one, 1), h);
  EXPECT_EQ(NetChecksum_Compute(one, 1), uint16_t((h >> 16) ^ (h & 0xFFFFu)));
  std::vector<uint8_t> big(2049, 7);
  // 2048 bytes is the longest input that is summed; one more gives 0.
  EXPECT_EQ(NetChecksum_Compute(big.data(), 2049), 0u);
  EXPECT_NE(NetChecksum_Compute(big.data(), 2048), 0u);
  // The challenge response is the unfolded value over its little-endian bytes.
  const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(NetChecksum_ChallengeResponse(0x12345678u), NetChecksum_Unfolded(bytes, 4));
  // Every length, whole blocks of eight and the tail after them, gives the
  // byte-by-byte running value.
  std::vector<uint8_t> data(1100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37u + (i >> 3) * 11u + 0xA5u);
  for (uint32_t n : {2u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 1024u, 1027u, 1100u}) {
    uint32_t running = 0x9E3779B9u;
    for (uint32_t i = 0; i < n; ++i) running = running * 31u + data[i];
    EXPECT_EQ(NetChecksum_Unfolded(data.data(), n), running) << n;
  }
}

TEST(NetAddress, EqualByPeerIdWhenBothCarryOneElseByIPv4) {
  NetAddress a = NetAddress_FromIPv4(1), b = NetAddress_FromIPv4(1);
  EXPECT_TRUE(NetAddress_Equal(a, b));
  a.hasPeerId = b.hasPeerId = 1;
  a.peerId = 5;
  b.peerId = 6;
  EXPECT_FALSE(NetAddress_Equal(a, b));
  // The IPv4 words now differ (1 and 2), but both ids are 5, and the ids take precedence.
  b.ipv4 = 2;
  b.peerId = 5;
  EXPECT_TRUE(NetAddress_Equal(a, b));
  b.peerId = 0;  // a zero id does not count: the words decide
  EXPECT_FALSE(NetAddress_Equal(a, b));
}

TEST(NetAddress, ParsesDottedTextWithAnOptionalPort) {
  struct Case {
    const char* text;
    const char* address;  // null: 0
    uint16_t port;
  };
  // A bad port does not spoil the address: the port becomes 0 and the address is still returned. A
  // bad address likewise leaves a good port readable, as in "host:27015". The broadcast address
  // counts as unparsable, since its all-ones value is also what inet_addr returns on failure.
  const Case cases[] = {
      {"192.168.1.7:70000", "192.168.1.7", 0},
      {"host:27015", nullptr, 27015},
      {"10.0.0.2:27016", "10.0.0.2", 27016},
      {"10.0.0.2", "10.0.0.2", 0},
      {"10.0.0.2:65535", "10.0.0.2", 65535},
      {"10.0.0.2:65536", "10.0.0.2", 0},
      {"10.0.0.2:123456", "10.0.0.2", 0},
      {"10.0.0.2:-5", "10.0.0.2", 0},
      {"10.0.0.2:12ab", "10.0.0.2", 0},
      {"10.0.0.2:", "10.0.0.2", 0},
      {"10.0.0.256", nullptr, 0},
      {"1.2.3", nullptr, 0},
      {"", nullptr, 0},
      {"255.255.255.255", nullptr, 0},
      {"127.0.0.1:27015:9", "127.0.0.1", 0},
      {"999999999999999999999999999999999999999999999999999999999", nullptr, 0},
  };
  for (const Case& k : cases) {
    NetAddress a;
    // Starts at 1 so that the cases expecting 0 prove the parser writes the port even when the
    // text has none.
    uint16_t port = 1;
    const uint32_t got = NetAddress_ParseIPv4(k.text, &a, &port);
    const uint32_t want = k.address ? PlatNet_InetAddr(k.address) : 0u;
    EXPECT_EQ(got, want) << k.text;
    EXPECT_EQ(a.ipv4, want) << k.text;
    EXPECT_EQ(port, k.port) << k.text;
  }
  EXPECT_EQ(NetAddress_ParseIPv4(nullptr, nullptr, nullptr), 0u);
}

TEST(NetWire, WritesTheHeaderAndRefusesLongMessages) {
  uint8_t payload[3] = {1, 2, 3};
  NetMessage m{};
  m.type = 157;
  m.subtype = 2;
  m.destination = 11;
  m.target = 1001;
  m.time = 1.5f;
  m.payload = payload;
  m.payloadLength = 3;
  m.flags = kNetMessageReliable;
  ASSERT_EQ(NetMessage_WriteWire(&m), 23u);
  const uint8_t* w = NetWire_Buffer();
  EXPECT_EQ(NetWire_U16(w), 157u);
  EXPECT_EQ(NetWire_U16(w + 2), 2u);
  EXPECT_EQ(NetWire_U32(w + 4), 11u);
  EXPECT_EQ(NetWire_U32(w + 8), 1001u);
  EXPECT_EQ(NetWire_U32(w + 16), 3u | 0x80000000u);
  // The payload starts at offset 20, so its third byte is at 22.
  EXPECT_EQ(w[22], 3);
  std::vector<uint8_t> big(2028, 0);
  m.payload = big.data();
  m.payloadLength = 2027;
  // 2027 + 20 = 2047 is the largest total that fits; one more payload byte reaches 2048 and is
  // refused.
  EXPECT_EQ(NetMessage_WriteWire(&m), 2047u);
  m.payloadLength = 2028;
  EXPECT_EQ(NetMessage_WriteWire(&m), 0u);
}

}  // namespace
