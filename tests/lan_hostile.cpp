// A hostile peer for the LAN end-to-end runs: it sends what a stranger on
// the network could send at a running host or client, from loopback
// addresses of its own, and prints what came back. Only loopback
// (127.0.0.0/8) is ever sent to or sent from.
//
//   orvex_lan_hostile forge-joins TARGET PORT FROM COUNT
//     asks TARGET:PORT for a challenge from FROM, then sends connect
//     requests answering it from COUNT other addresses (FROM + 1 ...) and
//     from FROM's next port; prints each answer ("reject N" or "accepted").
//   orvex_lan_hostile forge-disconnects TARGET PORT FROM COUNT
//     0xF005 disconnects (every reason 1..15) from COUNT addresses.
//   orvex_lan_hostile flood TARGET PORT FROM SECONDS
//     about a thousand LAN queries a second for SECONDS seconds from FROM.
//   orvex_lan_hostile junk TARGET PORT FROM
//     malformed datagrams: every short length, bad checksums, each control
//     type with a good checksum and a short or empty body, random bytes,
//     an over-long datagram.
// Addresses are dotted IPv4 texts; FROM + k adds k to the last byte.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/net.h"

namespace {

uint16_t Checksum(const uint8_t* b, uint32_t n) {
  if (n > 2048) return 0;
  uint32_t h = 0x9E3779B9u;
  for (uint32_t i = 0; i < n; ++i) h = h * 31u + b[i];
  return uint16_t((h >> 16) ^ (h & 0xFFFFu));
}
uint32_t Unfolded(uint32_t v) {
  uint32_t h = 0x9E3779B9u;
  for (int i = 0; i < 4; ++i) h = h * 31u + uint8_t(v >> (8 * i));
  return h;
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The network-order address word of a dotted text, with k added to its
// last byte; 0 when it is no loopback address.
uint32_t Loopback(const char* text, uint32_t k = 0) {
  const uint32_t a = PlatNet_InetAddr(text);
  if (a == 0 || a == 0xFFFFFFFFu || (a & 0xFFu) != 127u) return 0;
  const uint32_t last = ((a >> 24) + k) & 0xFFu;
  return (a & 0x00FFFFFFu) | last << 24;
}

struct Sender {
  int32_t socket = -1;
  uint32_t target = 0;
  uint16_t port = 0;
  bool Open(uint32_t from, uint16_t fromPort) {
    socket = PlatNet_OpenUdp();
    return socket >= 0 && PlatNet_Bind(socket, from, fromPort);
  }
  ~Sender() { if (socket >= 0) PlatNet_Close(socket); }
  // Sequence 0, the checksum over bytes 4 to the end unless told otherwise.
  void Send(std::vector<uint8_t> d, bool goodChecksum = true) {
    if (d.size() >= 4 && goodChecksum) Put16(d.data() + 2, Checksum(d.data() + 4, uint32_t(d.size() - 4)));
    PlatNet_SendTo(socket, target, port, d.data(), uint32_t(d.size()));
  }
  // The first datagram that comes back within `ms`; empty when none.
  std::vector<uint8_t> Receive(int ms) {
    uint8_t buffer[8192];
    for (int waited = 0; waited <= ms; waited += 5) {
      if (PlatNet_Readable(socket) > 0) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int32_t n = PlatNet_RecvFrom(socket, buffer, sizeof buffer, &from, &fromPort);
        if (n > 0) return std::vector<uint8_t>(buffer, buffer + n);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }
};

std::vector<uint8_t> Control(uint16_t type, uint32_t bodyBytes) {
  std::vector<uint8_t> d(6 + bodyBytes, 0);
  Put16(d.data() + 4, type);
  if (bodyBytes >= 2) Put16(d.data() + 6, 1551);
  return d;
}

std::vector<uint8_t> ConnectRequest(uint32_t challenge) {
  std::vector<uint8_t> d = Control(0xF002, 66);
  Put16(d.data() + 8, 1551);
  Put16(d.data() + 10, 1);
  Put32(d.data() + 20, Unfolded(challenge));
  Put32(d.data() + 24, 0xBAD0BAD0u);
  return d;
}

void PrintAnswer(const char* what, const std::vector<uint8_t>& a) {
  if (a.size() >= 12 && Get16(a.data() + 4) == 0xF004)
    std::printf("%s: reject %u\n", what, Get32(a.data() + 8));
  else if (a.size() >= 6)
    std::printf("%s: answered 0x%04X\n", what, Get16(a.data() + 4));
  else
    std::printf("%s: no answer\n", what);
}

int ForgeJoins(uint32_t target, uint16_t port, uint32_t from, uint32_t count, const char* fromText) {
  Sender asker;
  asker.target = target;
  asker.port = port;
  if (!asker.Open(from, 40000)) return std::printf("cannot bind %s:40000\n", fromText), 1;
  std::vector<uint8_t> request = Control(0xF00A, 10);
  asker.Send(request);
  const std::vector<uint8_t> c = asker.Receive(2000);
  if (c.size() < 12 || Get16(c.data() + 4) != 0xF00B) return std::printf("no challenge came\n"), 1;
  const uint32_t challenge = Get32(c.data() + 8);
  std::printf("challenge received\n");
  for (uint32_t k = 1; k <= count + 1; ++k) {
    Sender forger;
    forger.target = target;
    forger.port = port;
    // The last one: the asker's own address from another port.
    const bool samePlace = k == count + 1;
    if (!forger.Open(samePlace ? from : Loopback(fromText, k), samePlace ? 40001 : 40000)) {
      std::printf("cannot bind a forger\n");
      return 1;
    }
    forger.Send(ConnectRequest(challenge));
    char what[64];
    std::snprintf(what, sizeof what, "forged connect %u", k);
    PrintAnswer(what, forger.Receive(1500));
  }
  return 0;
}

int ForgeDisconnects(uint32_t target, uint16_t port, const char* fromText, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    Sender s;
    s.target = target;
    s.port = port;
    if (!s.Open(Loopback(fromText, k), uint16_t(3658))) {
      std::printf("cannot bind a forger\n");
      return 1;
    }
    for (uint16_t reason = 1; reason <= 15; ++reason) {
      std::vector<uint8_t> d = Control(0xF005, 4);
      Put16(d.data() + 8, reason);
      s.Send(d);
      d.resize(14);
      Put32(d.data() + 10, 0x12345678u * reason);
      s.Send(d);
    }
  }
  std::printf("forged disconnects sent from %u addresses\n", count);
  return 0;
}

int Flood(uint32_t target, uint16_t port, uint32_t from, uint32_t seconds) {
  Sender s;
  s.target = target;
  s.port = port;
  if (!s.Open(from, 40002)) return std::printf("cannot bind the flooder\n"), 1;
  std::vector<uint8_t> q = Control(0xF000, 14);
  Put32(q.data() + 16, 0x1E9B63ABu);
  uint32_t sent = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 10; ++i, ++sent) s.Send(q);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("flood: %u queries sent\n", sent);
  return 0;
}

int Junk(uint32_t target, uint16_t port, uint32_t from) {
  Sender s;
  s.target = target;
  s.port = port;
  if (!s.Open(from, 40003)) return std::printf("cannot bind the sender\n"), 1;
  uint32_t seed = 12345, sent = 0;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  for (uint32_t n = 0; n < 40; ++n, ++sent) {
    std::vector<uint8_t> d(n);
    for (uint8_t& b : d) b = next();
    s.Send(d, false);
  }
  for (uint32_t type = 0xF000; type <= 0xF011; ++type)
    for (uint32_t body : {0u, 1u, 2u, 3u, 5u, 7u, 60u}) {
      std::vector<uint8_t> d = Control(uint16_t(type), body);
      for (uint32_t i = 8; i < d.size(); ++i) d[i] = next();
      s.Send(d);
      Put16(d.data(), uint16_t(next() | 1));  // sequenced too
      s.Send(d);
      sent += 2;
    }
  for (int i = 0; i < 200; ++i, ++sent) {
    std::vector<uint8_t> d(6 + next() % 200);
    for (uint8_t& b : d) b = next();
    s.Send(d, (i & 1) != 0);
  }
  std::vector<uint8_t> big(9000, 0xAB);
  s.Send(big, false);
  ++sent;
  std::printf("junk: %u datagrams sent\n", sent);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: orvex_lan_hostile forge-joins|forge-disconnects|flood|junk TARGET PORT FROM [N]\n");
    return 2;
  }
  const uint32_t target = Loopback(argv[2]), from = Loopback(argv[4]);
  const long port = std::strtol(argv[3], nullptr, 10);
  if (!target || !from || port <= 0 || port > 65535) {
    std::fprintf(stderr, "orvex_lan_hostile: only loopback addresses (127.0.0.0/8) and a port\n");
    return 2;
  }
  const uint32_t n = argc > 5 ? uint32_t(std::strtoul(argv[5], nullptr, 10)) : 1;
  if (!PlatNet_Startup()) return 1;
  int rc = 2;
  if (!std::strcmp(argv[1], "forge-joins")) rc = ForgeJoins(target, uint16_t(port), from, n, argv[4]);
  else if (!std::strcmp(argv[1], "forge-disconnects")) rc = ForgeDisconnects(target, uint16_t(port), argv[4], n);
  else if (!std::strcmp(argv[1], "flood")) rc = Flood(target, uint16_t(port), from, n > 60 ? 60 : n);
  else if (!std::strcmp(argv[1], "junk")) rc = Junk(target, uint16_t(port), from);
  std::fflush(stdout);
  PlatNet_Cleanup();
  return rc;
}
