// The store transport component's addresses and user ids.
#include "network/online/store_services.h"

#include <gtest/gtest.h>

#include <string>

#include "network/store/galaxy_platform.h"
#include "network/transport/net_address.h"
#include "platform/net.h"
#include "platform/store.h"

namespace {

// The kind is global state shared by the whole test program, so the fixture saves it before each
// test and puts it back afterwards. Kind 1 makes the transport write and parse peer ids as dotted
// text.
class StoreAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept = NetTransportService_Kind();
    NetTransportService_Kind() = 1;
  }
  void TearDown() override { NetTransportService_Kind() = kept; }
  int32_t kept = 0;
  StoreTransport transport;
};

TEST_F(StoreAddressTest, PeerIdTextRoundTrip) {
  NetAddress a;
  a.peerId = 0x0102030405060708ull;
  a.hasPeerId = 1;
  // Each byte becomes three digits, highest byte first. The port passed in leaves no trace in the
  // text.
  EXPECT_STREQ(transport.AddressToText(a, 3658), "001.002.003.004.005.006.007.008");
  NetAddress back;
  // Starts nonzero, so the later check for 0 proves that parsing wrote the port.
  uint16_t port = 99;
  transport.TextToAddress("001.002.003.004.005.006.007.008", &back, &port);
  EXPECT_EQ(back.peerId, a.peerId);
  EXPECT_EQ(back.hasPeerId, 1);
  EXPECT_EQ(back.ipv4, 0u);
  EXPECT_EQ(port, 0);
  // With all bits set the text reaches its full 31 characters: eight groups of three digits and
  // seven dots.
  a.peerId = ~0ull;
  EXPECT_STREQ(transport.AddressToText(a, 0), "255.255.255.255.255.255.255.255");
}

TEST_F(StoreAddressTest, ParseTable) {
  struct Case {
    const char* text;
    uint64_t id;  // 0: the address is cleared
  };
  const Case cases[] = {
      {"1.2.3.4.5.6.7.8", 0x0102030405060708ull},
      {"0.0.0.0.0.0.16.300", 0x102Cull},  // 300 wraps to 44
      {"1.2.3.4.5.6.7.8xyz", 0x0102030405060708ull},  // the last group ends at any non-digit
      {"1.2.3.4.5.6.7", 0},  // seven groups
      {"1.2.3.4.5.6.7.", 0},
      {"1.2.3..5.6.7.8", 0},
      {"1.2.3.4-5.6.7.8", 0},
      {"1234.2.3.4.5.6.7.8", 0},  // four digits: a "." is due after three
      {"", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    NetAddress out;
    // Stale values go in first, so a rejected text must actively clear the address rather than
    // leave it alone.
    out.ipv4 = 5;
    out.peerId = 77;
    out.hasPeerId = 1;
    uint16_t port = 7;
    transport.TextToAddress(c.text, &out, &port);
    EXPECT_EQ(out.peerId, c.id);
    // An id of 0 in the table stands for rejection, so the flag is expected only with a nonzero
    // id.
    EXPECT_EQ(out.hasPeerId, c.id ? 1 : 0);
    EXPECT_EQ(out.ipv4, 0u);
    EXPECT_EQ(port, 0);
  }
}

TEST_F(StoreAddressTest, UdpKindAndUnknownKind) {
  NetTransportService_Kind() = 0;
  NetAddress a;
  uint16_t port = 0;
  transport.TextToAddress("10.0.0.5:3658", &a, &port);
  EXPECT_EQ(port, 3658);
  EXPECT_EQ(a.hasPeerId, 0);
  EXPECT_STREQ(transport.AddressToText(a, port), "10.0.0.5:3658");
  // Kind 2 has no text form, and the result is null rather than an empty string.
  NetTransportService_Kind() = 2;
  EXPECT_EQ(transport.AddressToText(a, port), nullptr);
}

TEST(StoreTransportTest, LocalAddressAndUserIds) {
  // Both resets come first, so that nothing left by an earlier test can supply a user id.
  PlatStore_ResetAll();
  Galaxy_State() = GalaxyState();
  StoreTransport transport;
  StoreUserId id{5, 6};
  // The call returns false yet still clears both halves of the id, which starts as 5 and 6 to make
  // that visible.
  EXPECT_FALSE(transport.NullUserId(&id));
  EXPECT_EQ(id.id, 0u);
  EXPECT_EQ(id.spare, 0u);
  // Without the store: id 0, the flag still set.
  const NetAddress& none = transport.LocalAddress();
  EXPECT_EQ(none.ipv4, 0x7F000001u);
  EXPECT_EQ(none.peerId, 0u);
  EXPECT_EQ(none.hasPeerId, 1);
  EXPECT_FALSE(transport.LocalUserId(&id));
  EXPECT_TRUE(transport.UserIdEquals(StoreUserId{1, 0}, StoreUserId{1, 0}));
  // Equality covers the spare half too, not just the id.
  EXPECT_FALSE(transport.UserIdEquals(StoreUserId{1, 0}, StoreUserId{1, 2}));
  EXPECT_EQ(transport.DefaultPort(), 3658);
  EXPECT_EQ(transport.DatagramOverhead(), 28u);
}

}  // namespace
