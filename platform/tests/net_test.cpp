/*
 * Exercises the datagram socket layer twice over: on real loopback sockets, and on a fabric that
 * delays, copies or corrupts datagrams as a filter decides. Calls report failure by their return
 * value, and the reason is read from PlatNet_LastError straight afterwards. The start count is
 * shared by the process, so a test has to undo its own startups, and the fabric is switched off
 * again at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/net.h"

namespace {

const uint32_t kLoopback = 0x0100007Fu;

TEST(PlatNet, SocketsOpenOnlyWhileStarted) {
  ASSERT_EQ(PlatNet_StartCount(), 0u);
  EXPECT_EQ(PlatNet_OpenUdp(), kPlatNetInvalidSocket);
  EXPECT_EQ(PlatNet_LastError(), kPlatNetErrNotInitialised);
  PlatNet_Startup();
  PlatNet_Startup();
  // Startups are counted: two starts less one cleanup leave one, so the open below still works.
  PlatNet_Cleanup();
  const int32_t s = PlatNet_OpenUdp();
  EXPECT_NE(s, kPlatNetInvalidSocket);
  PlatNet_Close(s);
  PlatNet_Cleanup();
  PlatNet_Cleanup();  // never below zero
  EXPECT_EQ(PlatNet_StartCount(), 0u);
}

// Real loopback sockets: the true source of a datagram, a datagram longer
// than the buffer reported as 10040 and consumed, an address in use.
TEST(PlatNet, LoopbackDatagramsCarryTheirSourceAndLongOnesAreReported) {
  PlatNet_Startup();
  const int32_t a = PlatNet_OpenUdp(), b = PlatNet_OpenUdp();
  ASSERT_TRUE(a >= 0 && b >= 0);
  // Port 0 lets the system pick a free port, which is read back below. This keeps the test from
  // clashing with ports already in use.
  ASSERT_TRUE(PlatNet_Bind(a, kLoopback, 0));
  ASSERT_TRUE(PlatNet_Bind(b, kLoopback, 0));
  uint16_t portA = 0, portB = 0;
  ASSERT_TRUE(PlatNet_LocalAddress(a, nullptr, &portA));
  ASSERT_TRUE(PlatNet_LocalAddress(b, nullptr, &portB));
  const int32_t c = PlatNet_OpenUdp();
  EXPECT_FALSE(PlatNet_Bind(c, kLoopback, portA));
  EXPECT_EQ(PlatNet_LastError(), kPlatNetErrAddrInUse);
  PlatNet_Close(c);
  // 9000 bytes exceed the 8192 byte receive buffer but still fit in one datagram.
  std::vector<uint8_t> big(9000, 1);
  const uint8_t small[3] = {7, 8, 9};
  ASSERT_TRUE(PlatNet_SendTo(a, kLoopback, portB, big.data(), uint32_t(big.size())));
  ASSERT_TRUE(PlatNet_SendTo(a, kLoopback, portB, small, 3));
  uint8_t buffer[8192];
  uint32_t from = 0;
  uint16_t fromPort = 0;
  int32_t n = -2;
  // The wait is bounded, so a datagram that fails to arrive ends in a failed check and not in a
  // hang.
  for (int i = 0; i < 1000 && PlatNet_Readable(b) <= 0; ++i) {
  }
  n = PlatNet_RecvFrom(b, buffer, sizeof buffer, &from, &fromPort);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(PlatNet_LastError(), kPlatNetErrMsgSize);
  for (int i = 0; i < 100000 && PlatNet_Readable(b) <= 0; ++i) {
  }
  n = PlatNet_RecvFrom(b, buffer, sizeof buffer, &from, &fromPort);
  // The short datagram comes next, so the rest of the long one was discarded and not handed out as
  // further data.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(from, kLoopback);
  EXPECT_EQ(fromPort, portA);
  EXPECT_EQ(PlatNet_Readable(b), 0);
  PlatNet_Close(a);
  PlatNet_Close(b);
  PlatNet_Cleanup();
}

// A socket that is not read loses what overflows its receive buffer, and
// the system's count of those losses is read back.
TEST(PlatNet, ReceiveBufferLossesAreCounted) {
  PlatNet_Startup();
  const int32_t a = PlatNet_OpenUdp(), b = PlatNet_OpenUdp();
  ASSERT_TRUE(a >= 0 && b >= 0);
  ASSERT_TRUE(PlatNet_Bind(a, kLoopback, 0));
  ASSERT_TRUE(PlatNet_Bind(b, kLoopback, 0));
  uint16_t portB = 0;
  ASSERT_TRUE(PlatNet_LocalAddress(b, nullptr, &portB));
  EXPECT_EQ(PlatNet_ReceiveDrops(b), 0);
  std::vector<uint8_t> bytes(1200, 5);
  // Nothing reads b while 4,800,000 bytes are sent to it. Send results are ignored because only
  // the receiver's losses matter here.
  for (int i = 0; i < 4000; ++i) PlatNet_SendTo(a, kLoopback, portB, bytes.data(), uint32_t(bytes.size()));
  // How many are lost depends on the system's buffer size, so only a count above zero is expected.
  // The count belongs to one socket: the sender's stays at 0.
  EXPECT_GT(PlatNet_ReceiveDrops(b), 0);
  EXPECT_EQ(PlatNet_ReceiveDrops(a), 0);
  PlatNet_Close(a);
  PlatNet_Close(b);
  PlatNet_Cleanup();
}

TEST(PlatNet, AddressText) {
  EXPECT_EQ(PlatNet_InetAddr("127.0.0.1"), kLoopback);
  // The parser wants exactly four decimal parts: a missing part, a trailing blank and a hex part
  // are all refused.
  EXPECT_EQ(PlatNet_InetAddr("127.0.0"), kPlatNetNoAddress);
  EXPECT_EQ(PlatNet_InetAddr("127.0.0.1 "), kPlatNetNoAddress);
  EXPECT_EQ(PlatNet_InetAddr("0x7f.0.0.1"), kPlatNetNoAddress);
  char text[20];
  PlatNet_AddressText(PlatNet_InetAddr("10.20.30.40"), text, sizeof text);
  EXPECT_STREQ(text, "10.20.30.40");
}

// The fabric: a filter's fate for each datagram, and delays that let later
// datagrams pass.
TEST(PlatNet, FabricDelaysDuplicatesAndCorrupts) {
  // Switched on before the startup and the opens, so that both sockets belong to the fabric.
  PlatNet_FabricEnable(true);
  PlatNet_Startup();
  const int32_t a = PlatNet_OpenUdp(), b = PlatNet_OpenUdp();
  ASSERT_TRUE(PlatNet_Bind(a, PlatNet_InetAddr("127.0.0.2"), 1000));
  ASSERT_TRUE(PlatNet_Bind(b, PlatNet_InetAddr("127.0.0.3"), 1000));
  EXPECT_FALSE(PlatNet_Bind(PlatNet_OpenUdp(), PlatNet_InetAddr("10.0.0.1"), 1));
  EXPECT_EQ(PlatNet_LastError(), kPlatNetErrAddrNotAvail);
  PlatNet_FabricSetFilter(
      [](uint32_t, uint16_t, uint32_t, uint16_t, const uint8_t* bytes, uint32_t, void*) {
        // The first byte picks the fate. Fields left alone keep their defaults, so the third
        // datagram arrives once and without delay.
        PlatNetFate f;
        if (bytes[0] == 1) f.delayMs = 5000;  // far beyond the test's time
        if (bytes[0] == 2) f.copies = 2;
        if (bytes[0] == 3) f.corruptAt = 1;
        return f;
      },
      nullptr);
  const uint8_t first[2] = {1, 0}, second[2] = {2, 0}, third[2] = {3, 0};
  PlatNet_SendTo(a, PlatNet_InetAddr("127.0.0.3"), 1000, first, 2);
  PlatNet_SendTo(a, PlatNet_InetAddr("127.0.0.3"), 1000, second, 2);
  PlatNet_SendTo(a, PlatNet_InetAddr("127.0.0.3"), 1000, third, 2);
  uint8_t buffer[4];
  uint32_t from = 0;
  std::vector<uint8_t> got;
  // A delayed datagram does not count as readable before it is due, so the loop ends with the
  // first one still held.
  while (PlatNet_Readable(b) > 0) {
    ASSERT_EQ(PlatNet_RecvFrom(b, buffer, sizeof buffer, &from, nullptr), 2);
    got.push_back(buffer[0]);
    if (buffer[0] == 3) {
      EXPECT_NE(buffer[1], 0);
    }
    EXPECT_EQ(from, PlatNet_InetAddr("127.0.0.2"));
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{2, 2, 3}));
  // The first datagram is still waiting at its destination: it was delayed, not lost.
  EXPECT_EQ(PlatNet_FabricQueued(PlatNet_InetAddr("127.0.0.3"), 1000), 1u);
  PlatNet_Cleanup();
  PlatNet_FabricEnable(false);
}

}  // namespace
