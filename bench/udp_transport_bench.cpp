// 100,000 reliable 1 KB messages over loopback UDP, one way: our transport
// (a client connection sending sequenced game messages, resent until the
// host acknowledges them) against ENet's reliable channel when it is
// installed (libenet-dev). Counters: messages per second and CPU time per
// message. At most 31 datagrams of 1 KB fit the 32 KB resend queue; the
// host acknowledges at once when half of it is pending, so the window keeps
// moving without the 250 ms timed flush.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "network/base/net_channel.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"
#include "platform/net.h"

#if ORVEX_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

constexpr uint32_t kMessageBytes = 1024;

uint32_t NowMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

class CountingGame : public NetConnectionGame {
 public:
  void ReceiveWire(int32_t, const NetWireHeader&, const uint8_t*, uint32_t, bool) override { ++received; }
  uint32_t received = 0;
};

void Pump(NetTransport* a, NetTransport* b) {
  for (NetTransport* t : {a, b}) {
    t->game->nowMs = NowMs();
    t->Poll();
    NetTransport_UpdateConnections(t);
  }
}

void BM_OrvexReliable(benchmark::State& state) {
  const uint32_t kMessages = uint32_t(state.range(0));
  PlatNet_Startup();
  for (auto _ : state) {
    CountingGame hostGame, clientGame;
    hostGame.machineCapacity = hostGame.playerCapacity = 2;
    hostGame.currentChallenge = 1;
    hostGame.doTimeouts = clientGame.doTimeouts = false;
    hostGame.nowMs = clientGame.nowMs = NowMs();
    UdpTransport host(&hostGame), client(&clientGame);
    host.CreateConnections(2);
    client.CreateConnections(1);
    uint16_t hostPort = 47011, clientPort = 47012;
    if (!host.Open(NetAddress{}, &hostPort) || !client.Open(NetAddress{}, &clientPort)) {
      state.SkipWithError("loopback ports 47011 and 47012 are not free");
      break;
    }
    host.accepting = 1;
    NetConnection* c = NetTransport_FindOrAddConnection(&client, NetAddress_FromIPv4(0x0100007Fu), hostPort, true);
    for (int i = 0; i < 10000 && !clientGame.established; ++i) Pump(&host, &client);
    // The challenge request went before the host had a connection, so
    // nothing acknowledged it: it waits for the resend pass (500 ms), whose
    // copy the host acknowledges. Sequence numbers wrap after 65,533
    // datagrams, well within that at loopback rates, and a number still
    // queued cannot be used again (the connection would close).
    for (int i = 0; i < 3000 && c->resend.count != 0; ++i) {
      Pump(&host, &client);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    uint8_t body[20 + kMessageBytes] = {};
    NetWire_PutU16(body, 40000);
    NetWire_PutU32(body + 16, kMessageBytes | 0x80000000u);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    uint32_t sent = 0;
    while (hostGame.received < kMessages) {
      // At most 31 datagrams of 1 KB fit the 32 KB resend queue.
      while (sent < kMessages && c->resend.count < 24 && NetConnection_SendDatagram(c, body, sizeof body, true)) ++sent;
      Pump(&host, &client);
      // A full window waits for acknowledgements without spinning.
      if (c->resend.count >= 24) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (c->state == kNetConnClosed) {
        state.SkipWithError("the connection closed");
        break;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    state.counters["msg/s"] = double(kMessages) / seconds;
    state.counters["cpu_us/msg"] = (CpuSeconds() - cpu0) * 1e6 / double(kMessages);
    NetTransport_UpdateConnections(&client);
  }
  PlatNet_Cleanup();
}
// Timed from the first message on: the handshake is not part of the row.
BENCHMARK(BM_OrvexReliable)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

#if ORVEX_BENCH_ENET
void BM_EnetReliable(benchmark::State& state) {
  const uint32_t kMessages = uint32_t(state.range(0));
  enet_initialize();
  for (auto _ : state) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = 47013;
    ENetHost* server = enet_host_create(&address, 2, 1, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!server || !client) {
      state.SkipWithError("no ENet hosts");
      break;
    }
    ENetPeer* peer = enet_host_connect(client, &address, 1, 0);
    ENetEvent e;
    bool connected = false;
    for (int i = 0; i < 1000 && !connected; ++i) {
      while (enet_host_service(server, &e, 0) > 0) {
      }
      while (enet_host_service(client, &e, 1) > 0)
        if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    }
    static uint8_t payload[kMessageBytes] = {};
    uint32_t sent = 0, received = 0;
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    while (received < kMessages) {
      for (int k = 0; k < 24 && sent < kMessages; ++k, ++sent)
        enet_peer_send(peer, 0, enet_packet_create(payload, sizeof payload, ENET_PACKET_FLAG_RELIABLE));
      enet_host_service(client, &e, 0);
      while (enet_host_service(server, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          ++received;
          enet_packet_destroy(e.packet);
        }
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    state.counters["msg/s"] = double(kMessages) / seconds;
    state.counters["cpu_us/msg"] = (CpuSeconds() - cpu0) * 1e6 / double(kMessages);
    enet_host_destroy(client);
    enet_host_destroy(server);
  }
  enet_deinitialize();
}
BENCHMARK(BM_EnetReliable)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
#endif

}  // namespace
