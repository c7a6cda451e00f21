// The store hub over real loopback sessions: lobbies made, joined and left,
// packets relayed with the sender the hub knows, and the bounds it keeps.
#include "platform/store_hub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/store_hub_wire.h"

namespace {
using namespace StoreHubWire;

struct Frame {
  uint8_t op = 0;
  std::vector<uint8_t> body;  // after the operation byte
};

class HubClient {
 public:
  explicit HubClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~HubClient() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void Send(Writer& w) {
    const std::vector<uint8_t>& f = w.Done();
    SendRaw(f.data(), f.size());
  }
  void SendRaw(const void* p, size_t n) { ASSERT_EQ(send(fd_, p, n, MSG_NOSIGNAL), ssize_t(n)); }
  // The next frame of one of `ops`, others skipped; false when the session
  // ends or nothing comes within a few seconds.
  bool Next(std::initializer_list<uint8_t> ops, Frame* out) {
    for (int tries = 0; tries < 200; ++tries) {
      while (in_.size() >= 4) {
        const uint32_t len = uint32_t(in_[0]) | uint32_t(in_[1]) << 8 | uint32_t(in_[2]) << 16 | uint32_t(in_[3]) << 24;
        if (in_.size() < 4 + len) break;
        Frame f;
        f.op = in_[4];
        f.body.assign(in_.begin() + 5, in_.begin() + 4 + len);
        in_.erase(in_.begin(), in_.begin() + 4 + len);
        for (uint8_t op : ops)
          if (f.op == op) {
            *out = f;
            return true;
          }
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closedByHub = true;
        return false;
      }
      in_.insert(in_.end(), buf, buf + n);
    }
    return false;
  }
  void Hello(uint64_t user) {
    Writer w(kHello);
    w.U64(user);
    w.Text("user" + std::to_string(user));
    Send(w);
  }
  bool connected = false;
  bool closedByHub = false;

 private:
  int fd_ = -1;
  std::vector<uint8_t> in_;
};

uint64_t U64At(const std::vector<uint8_t>& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
  return v;
}

class StoreHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/storehub_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    portFile_ = path;
    std::remove(path);
    thread_ = std::thread([this] { rc_ = StoreHub_Run(0, portFile_.c_str(), &stop_); });
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      if (FILE* f = std::fopen(portFile_.c_str(), "rb")) {
        unsigned p = 0;
        if (std::fscanf(f, "%u", &p) == 1) port_ = uint16_t(p);
        std::fclose(f);
      }
      if (!port_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    std::remove(portFile_.c_str());
    EXPECT_EQ(rc_, 0);
  }
  std::string portFile_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int rc_ = -1;
  uint16_t port_ = 0;
};

TEST_F(StoreHubTest, LobbiesAndPacketsBetweenSessions) {
  HubClient a(port_), b(port_);
  ASSERT_TRUE(a.connected && b.connected);
  a.Hello(10);
  b.Hello(20);
  Writer create(kCreate);
  create.U32(4);
  create.U8(1);
  a.Send(create);
  Frame f;
  ASSERT_TRUE(a.Next({kCreated}, &f));
  const uint64_t lobby = U64At(f.body, 0);

  Writer join(kJoin);
  join.U64(lobby);
  b.Send(join);
  ASSERT_TRUE(b.Next({kEntered}, &f));
  EXPECT_EQ(U64At(f.body, 0), lobby);
  EXPECT_EQ(f.body[8], 0);  // entered
  ASSERT_TRUE(a.Next({kMember}, &f));
  EXPECT_EQ(U64At(f.body, 8), 20u);

  // The packet names no sender; the hub stamps the session's user.
  Writer packet(kPacket);
  packet.U64(10);
  packet.Raw("hi", 2);
  b.Send(packet);
  ASSERT_TRUE(a.Next({kPacketFrom}, &f));
  EXPECT_EQ(U64At(f.body, 0), 20u);
  EXPECT_EQ(std::string(f.body.begin() + 8, f.body.end()), "hi");

  // A packet over 2048 bytes is dropped; the next one arrives.
  Writer big(kPacket);
  big.U64(10);
  std::vector<uint8_t> bytes(kHubPacketMax + 1, 7);
  big.Raw(bytes.data(), uint32_t(bytes.size()));
  b.Send(big);
  Writer small(kPacket);
  small.U64(10);
  small.Raw("ok", 2);
  b.Send(small);
  ASSERT_TRUE(a.Next({kPacketFrom}, &f));
  EXPECT_EQ(f.body.size(), 10u);

  // Only the owner writes the lobby's data.
  Writer data(kSetData);
  data.U64(lobby);
  data.Text("HostID");
  data.Text("0000000000000014");
  b.Send(data);
  Writer own(kSetData);
  own.U64(lobby);
  own.Text("NumPlayers");
  own.Text("2");
  a.Send(own);
  ASSERT_TRUE(b.Next({kDataUpdated}, &f));
  Writer list(kList);
  list.U8(0);
  list.U32(0);
  b.Send(list);
  ASSERT_TRUE(b.Next({kSnapshot}, &f));
  const std::string snapshot(f.body.begin(), f.body.end());
  EXPECT_NE(snapshot.find("NumPlayers"), std::string::npos);
  EXPECT_EQ(snapshot.find("HostID"), std::string::npos);

  // The owner's session ends: it leaves the lobby, and the other owns it.
  a.Close();
  ASSERT_TRUE(b.Next({kMember}, &f));
  EXPECT_EQ(U64At(f.body, 8), 10u);
  EXPECT_EQ(f.body[16], 2);  // left
}

TEST_F(StoreHubTest, ABadFrameOrASecondSessionOfOneUserIsClosed) {
  HubClient a(port_);
  ASSERT_TRUE(a.connected);
  a.Hello(10);
  HubClient twin(port_);
  twin.Hello(10);
  Frame f;
  EXPECT_FALSE(twin.Next({kCreated}, &f));
  EXPECT_TRUE(twin.closedByHub);
  const uint8_t huge[5] = {0xFF, 0xFF, 0xFF, 0x7F, kCreate};
  a.SendRaw(huge, sizeof huge);
  EXPECT_FALSE(a.Next({kCreated}, &f));
  EXPECT_TRUE(a.closedByHub);
  // A session that never said hello gets nothing done either.
  HubClient c(port_);
  Writer create(kCreate);
  create.U32(4);
  create.U8(1);
  c.Send(create);
  EXPECT_FALSE(c.Next({kCreated}, &f));
  EXPECT_TRUE(c.closedByHub);
}

}  // namespace

// A ping to a lobby goes to its owner with the asker the hub knows; only
// the one it went to may answer, and the answer reaches the asker alone.
TEST_F(StoreHubTest, PingsGoToTheLobbysOwnerAndBack) {
  HubClient a(port_), b(port_), c(port_);
  ASSERT_TRUE(a.connected && b.connected && c.connected);
  a.Hello(10);
  b.Hello(20);
  c.Hello(30);
  Writer create(kCreate);
  create.U32(4);
  create.U8(1);
  a.Send(create);
  Frame f;
  ASSERT_TRUE(a.Next({kCreated}, &f));
  const uint64_t lobby = U64At(f.body, 0);

  Writer ping(kPing);
  ping.U64(lobby);
  ping.U32(77);
  b.Send(ping);
  ASSERT_TRUE(a.Next({kPingFrom}, &f));
  ASSERT_EQ(f.body.size(), 20u);
  EXPECT_EQ(U64At(f.body, 0), 20u);     // the asker
  EXPECT_EQ(U64At(f.body, 8), lobby);  // what it asked for
  // Someone else's answer is dropped (the packet it sends next arrives
  // first); the owner's goes to the asker.
  const auto pong = [&](HubClient& from) {
    Writer w(kPong);
    w.U64(20);
    w.U64(lobby);
    w.U32(77);
    from.Send(w);
  };
  pong(c);
  Writer marker(kPacket);
  marker.U64(20);
  marker.Raw("m", 1);
  c.Send(marker);
  ASSERT_TRUE(b.Next({kPongFrom, kPacketFrom}, &f));
  EXPECT_EQ(f.op, kPacketFrom);
  pong(a);
  ASSERT_TRUE(b.Next({kPongFrom}, &f));
  EXPECT_EQ(U64At(f.body, 0), lobby);
  EXPECT_EQ(f.body[8], 77);
  // A user is pinged directly; nobody answers for one who is not there.
  Writer direct(kPing);
  direct.U64(30);
  direct.U32(5);
  b.Send(direct);
  ASSERT_TRUE(c.Next({kPingFrom}, &f));
  EXPECT_EQ(U64At(f.body, 0), 20u);
}
