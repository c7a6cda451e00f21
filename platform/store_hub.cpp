#include "platform/store_hub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/store_hub_wire.h"

namespace {
using namespace StoreHubWire;

struct HubSession {
  int fd = -1;
  uint64_t user = 0;
  bool hello = false;
  bool closing = false;
  std::vector<uint8_t> in, out;
};

struct HubLobby {
  uint64_t id = 0, owner = 0;
  uint32_t maxMembers = 0;
  bool joinable = true;
  std::vector<uint64_t> members;
  std::map<std::string, std::string> data;
};

struct Hub {
  std::vector<HubSession*> sessions;
  std::vector<HubLobby> lobbies;
  uint64_t nextLobby = 109775240917000001ull;
};
Hub g_hub;

HubSession* SessionOf(uint64_t user) {
  for (HubSession* s : g_hub.sessions)
    if (s->hello && !s->closing && s->user == user) return s;
  return nullptr;
}

HubLobby* LobbyOf(uint64_t id) {
  for (HubLobby& l : g_hub.lobbies)
    if (l.id == id) return &l;
  return nullptr;
}

bool IsMember(const HubLobby& l, uint64_t user) {
  for (uint64_t m : l.members)
    if (m == user) return true;
  return false;
}

void Drop(HubSession* s);

// A session that stops reading while its queue grows past this is dropped.
constexpr size_t kHubSessionQueueMax = 4u << 20;

void Send(HubSession* s, Writer& w) {
  if (!s || s->closing) return;
  const std::vector<uint8_t>& f = w.Done();
  if (s->out.size() + f.size() > kHubSessionQueueMax) {
    Drop(s);
    return;
  }
  s->out.insert(s->out.end(), f.begin(), f.end());
}

void SendTo(uint64_t user, Writer& w) { Send(SessionOf(user), w); }

Writer Snapshot(const HubLobby& l) {
  Writer w(kSnapshot);
  w.U64(l.id);
  w.U64(l.owner);
  w.U32(l.maxMembers);
  w.U8(l.joinable ? 1 : 0);
  w.U32(uint32_t(l.members.size()));
  for (uint64_t m : l.members) w.U64(m);
  w.U32(uint32_t(l.data.size()));
  for (const auto& kv : l.data) {
    w.Text(kv.first);
    w.Text(kv.second);
  }
  return w;
}

void SnapshotToMembers(const HubLobby& l) {
  for (uint64_t m : l.members) {
    Writer w = Snapshot(l);
    SendTo(m, w);
  }
}

void Leave(uint64_t lobbyId, uint64_t user) {
  HubLobby* l = LobbyOf(lobbyId);
  if (!l || !IsMember(*l, user)) return;
  for (size_t i = 0; i < l->members.size(); ++i)
    if (l->members[i] == user) {
      l->members.erase(l->members.begin() + long(i));
      break;
    }
  if (l->members.empty()) {
    for (size_t i = 0; i < g_hub.lobbies.size(); ++i)
      if (g_hub.lobbies[i].id == lobbyId) {
        g_hub.lobbies.erase(g_hub.lobbies.begin() + long(i));
        break;
      }
    return;
  }
  if (l->owner == user) l->owner = l->members.front();
  SnapshotToMembers(*l);
  for (uint64_t m : l->members) {
    Writer w(kMember);
    w.U64(lobbyId);
    w.U64(user);
    w.U32(2);
    SendTo(m, w);
  }
}

bool Handle(HubSession* s, const uint8_t* frame, uint32_t n) {
  Reader r(frame, n);
  uint8_t op = 0;
  if (!r.U8(&op)) return false;
  if (!s->hello) {
    uint64_t user = 0;
    std::string persona;
    if (op != kHello || !r.U64(&user) || !r.Text(&persona) || user == 0 || SessionOf(user)) return false;
    s->user = user;
    s->hello = true;
    std::printf("storehub: %s joined as %llu\n", persona.c_str(), static_cast<unsigned long long>(user));
    std::fflush(stdout);
    return true;
  }
  uint64_t id = 0;
  switch (op) {
    case kCreate: {
      uint32_t max = 0;
      uint8_t joinable = 0;
      if (!r.U32(&max) || !r.U8(&joinable) || max == 0 || max > 64) return r.ok();
      HubLobby l;
      l.id = g_hub.nextLobby++;
      l.owner = s->user;
      l.maxMembers = max;
      l.joinable = joinable != 0;
      l.members.push_back(s->user);
      g_hub.lobbies.push_back(l);
      Writer snap = Snapshot(l);
      Send(s, snap);
      Writer w(kCreated);
      w.U64(l.id);
      Send(s, w);
      return true;
    }
    case kJoin: {
      if (!r.U64(&id)) return false;
      HubLobby* l = LobbyOf(id);
      uint32_t result = 0;
      if (!l) result = 2;
      else if (!l->joinable) result = 3;
      else if (!IsMember(*l, s->user) && l->members.size() >= l->maxMembers) result = 1;
      if (result == 0 && !IsMember(*l, s->user)) {
        l->members.push_back(s->user);
        SnapshotToMembers(*l);
        for (uint64_t m : l->members) {
          if (m == s->user) continue;
          Writer w(kMember);
          w.U64(id);
          w.U64(s->user);
          w.U32(1);
          SendTo(m, w);
        }
      }
      Writer w(kEntered);
      w.U64(id);
      w.U32(result);
      Send(s, w);
      return true;
    }
    case kLeave:
      if (!r.U64(&id)) return false;
      Leave(id, s->user);
      return true;
    case kSetData: {
      std::string key, value;
      if (!r.U64(&id) || !r.Text(&key) || !r.Text(&value)) return false;
      HubLobby* l = LobbyOf(id);
      if (!l || l->owner != s->user || key.empty() || l->data.size() >= 256) return true;
      l->data[key] = value;
      SnapshotToMembers(*l);
      for (uint64_t m : l->members) {
        Writer w(kDataUpdated);
        w.U64(id);
        SendTo(m, w);
      }
      return true;
    }
    case kSetMax:
    case kSetJoinable: {
      uint32_t max = 0;
      uint8_t joinable = 0;
      if (!r.U64(&id)) return false;
      if (op == kSetMax ? !r.U32(&max) : !r.U8(&joinable)) return false;
      HubLobby* l = LobbyOf(id);
      if (!l || l->owner != s->user) return true;
      if (op == kSetMax) {
        if (max == 0 || max > 64) return true;
        l->maxMembers = max;
      } else {
        l->joinable = joinable != 0;
      }
      SnapshotToMembers(*l);
      return true;
    }
    case kList: {
      uint8_t allowFull = 0;
      uint32_t count = 0;
      if (!r.U8(&allowFull) || !r.U32(&count) || count > 64) return false;
      struct Filter {
        std::string key;
        int32_t value;
        uint32_t comparison;
      };
      std::vector<Filter> filters(count);
      for (Filter& f : filters)
        if (!r.Text(&f.key) || !r.I32(&f.value) || !r.U32(&f.comparison) || f.comparison > 5) return false;
      std::vector<uint64_t> listed;
      for (const HubLobby& l : g_hub.lobbies) {
        if (!l.joinable || (!allowFull && l.members.size() >= l.maxMembers)) continue;
        bool pass = true;
        for (const Filter& f : filters) {
          auto it = l.data.find(f.key);
          const long v = it == l.data.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
          const bool ok[6] = {v == f.value, v != f.value, v > f.value, v >= f.value, v < f.value, v <= f.value};
          pass = pass && ok[f.comparison];
        }
        if (!pass || listed.size() >= 1024) continue;
        listed.push_back(l.id);
        Writer w = Snapshot(l);
        Send(s, w);
      }
      Writer w(kListed);
      w.U32(uint32_t(listed.size()));
      for (uint64_t x : listed) w.U64(x);
      Send(s, w);
      return true;
    }
    case kRequestData: {
      if (!r.U64(&id)) return false;
      HubLobby* l = LobbyOf(id);
      if (l) {
        Writer snap = Snapshot(*l);
        Send(s, snap);
      }
      Writer w(kDataRetrieved);
      w.U64(id);
      w.U8(l ? 1 : 0);
      Send(s, w);
      return true;
    }
    case kPacket: {
      uint64_t to = 0;
      if (!r.U64(&to)) return false;
      uint32_t size = 0;
      const uint8_t* bytes = r.Rest(&size);
      if (size == 0 || size > kHubPacketMax) return true;
      HubSession* dest = SessionOf(to);
      if (!dest || dest->out.size() + size + 32 > kHubReceiverQueueMax) return true;  // dropped, as a lost packet
      Writer w(kPacketFrom);
      w.U64(s->user);  // the sender is the session's user
      w.Raw(bytes, size);
      Send(dest, w);
      return true;
    }
    case kPing: {
      // The asker is the session's user; a lobby's ping is its owner's.
      uint64_t target = 0;
      uint32_t token = 0;
      if (!r.U64(&target) || !r.U32(&token)) return false;
      const HubLobby* l = LobbyOf(target);
      HubSession* dest = SessionOf(l ? l->owner : target);
      if (!dest || dest->out.size() + 64 > kHubReceiverQueueMax) return true;  // unanswered, as a lost ping
      Writer w(kPingFrom);
      w.U64(s->user);
      w.U64(target);
      w.U32(token);
      Send(dest, w);
      return true;
    }
    case kPong: {
      uint64_t asker = 0, target = 0;
      uint32_t token = 0;
      if (!r.U64(&asker) || !r.U64(&target) || !r.U32(&token)) return false;
      // Only the one the ping went to answers it.
      const HubLobby* l = LobbyOf(target);
      if ((l ? l->owner : target) != s->user) return true;
      HubSession* dest = SessionOf(asker);
      if (!dest || dest->out.size() + 64 > kHubReceiverQueueMax) return true;
      Writer w(kPongFrom);
      w.U64(target);
      w.U32(token);
      Send(dest, w);
      return true;
    }
    default:
      return false;
  }
}

void Drop(HubSession* s) {
  if (s->closing) return;
  s->closing = true;
  const uint64_t user = s->hello ? s->user : 0;
  s->hello = false;
  if (user) {
    std::vector<uint64_t> in;
    for (const HubLobby& l : g_hub.lobbies)
      if (IsMember(l, user)) in.push_back(l.id);
    for (uint64_t id : in) Leave(id, user);
    std::printf("storehub: %llu left\n", static_cast<unsigned long long>(user));
    std::fflush(stdout);
  }
}

void ReadFrom(HubSession* s) {
  uint8_t buf[16384];
  for (;;) {
    const ssize_t n = recv(s->fd, buf, sizeof buf, 0);
    if (n > 0) {
      s->in.insert(s->in.end(), buf, buf + n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Drop(s);
    break;
  }
  size_t at = 0;
  while (!s->closing && s->in.size() - at >= 4) {
    const uint32_t len = uint32_t(s->in[at]) | (uint32_t(s->in[at + 1]) << 8) | (uint32_t(s->in[at + 2]) << 16) |
                         (uint32_t(s->in[at + 3]) << 24);
    if (len == 0 || len > kHubFrameMax) {
      Drop(s);
      break;
    }
    if (s->in.size() - at - 4 < len) break;
    if (!Handle(s, s->in.data() + at + 4, len)) {
      Drop(s);
      break;
    }
    at += 4 + len;
  }
  s->in.erase(s->in.begin(), s->in.begin() + long(at < s->in.size() ? at : s->in.size()));
}

void WriteTo(HubSession* s) {
  while (!s->out.empty()) {
    const ssize_t n = send(s->fd, s->out.data(), s->out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      s->out.erase(s->out.begin(), s->out.begin() + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    Drop(s);
    s->out.clear();
    return;
  }
}
}  // namespace

int StoreHub_Run(uint16_t port, const char* portFile, const std::atomic<bool>* stop) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return 1;
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 16) != 0) {
    close(listener);
    return 1;
  }
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const unsigned taken = ntohs(a.sin_port);
  std::printf("storehub: serving on 127.0.0.1:%u\n", taken);
  std::fflush(stdout);
  if (portFile && portFile[0]) {
    const std::string tmp = std::string(portFile) + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
      std::fprintf(f, "%u\n", taken);
      std::fclose(f);
      std::rename(tmp.c_str(), portFile);
    }
  }
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
  while (!stop->load()) {
    std::vector<pollfd> fds;
    fds.push_back(pollfd{listener, POLLIN, 0});
    for (HubSession* s : g_hub.sessions)
      fds.push_back(pollfd{s->fd, short(POLLIN | (s->out.empty() ? 0 : POLLOUT)), 0});
    if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) break;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        HubSession* s = new HubSession;
        s->fd = fd;
        g_hub.sessions.push_back(s);
      }
    }
    for (size_t i = 1; i < fds.size() && i - 1 < g_hub.sessions.size(); ++i) {
      HubSession* s = g_hub.sessions[i - 1];
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(s);
    }
    for (HubSession* s : g_hub.sessions) WriteTo(s);
    for (size_t i = 0; i < g_hub.sessions.size();) {
      HubSession* s = g_hub.sessions[i];
      if (!s->closing) {
        ++i;
        continue;
      }
      close(s->fd);
      delete s;
      g_hub.sessions.erase(g_hub.sessions.begin() + long(i));
    }
  }
  for (HubSession* s : g_hub.sessions) {
    close(s->fd);
    delete s;
  }
  g_hub = Hub{};
  close(listener);
  return 0;
}
