/*
 * Provides UDP sockets over two backends: Linux sockets, or an in-memory fabric for tests.
 * g_fabric is consulted on each call, so a handle is only meaningful in the mode that opened it.
 * Operations that support injected failures consume one before touching either backend, and most
 * failures go through Fail, which records the code PlatNet_LastError returns. On the fabric, a
 * send picks the destination socket, asks the filter for the datagram's fate and queues copies by
 * arrival time; a receive sees the front one once the clock reaches it. All of this state is in
 * plain globals without a lock, so callers must not enter from several threads at once.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "platform/time.h"

namespace {

// Checked only when a socket is opened; sockets already open keep working after the count falls to
// zero.
uint32_t g_startCount = 0;
int32_t g_lastError = 0;
bool g_internet = true;

struct InjectedError {
  int32_t code = 0;
  uint32_t times = 0;
};
InjectedError g_injected[kPlatNetOpCount];

// Consumes one injected failure of the operation; its code, else 0.
int32_t TakeInjected(PlatNetOp op) {
  InjectedError& e = g_injected[op];
  // With nothing left to inject the answer is 0, which callers read as "carry on". An injection
  // whose code is 0 therefore uses up its turn without failing anything.
  if (e.times == 0) return 0;
  --e.times;
  return e.code;
}

// Returns -1 so that handle and length functions can return it directly; bool functions write
// `Fail(code), false` to record the code and still answer false.
int32_t Fail(int32_t code) {
  g_lastError = code;
  return -1;
}

// Several system errors share one code, and whatever is not listed becomes kPlatNetErrInvalid.
// Pass errno straight after the failed call, before another call can change it.
int32_t MapErrno(int e) {
  switch (e) {
    case EADDRINUSE: return kPlatNetErrAddrInUse;
    case EADDRNOTAVAIL: return kPlatNetErrAddrNotAvail;
    case EMSGSIZE: return kPlatNetErrMsgSize;
    case ECONNREFUSED:
    case ECONNRESET: return kPlatNetErrConnReset;
    case ENOBUFS:
    case ENOMEM: return kPlatNetErrNoBufs;
    case EHOSTUNREACH:
    case ENETUNREACH: return kPlatNetErrHostUnreach;
    case EAGAIN: return kPlatNetErrWouldBlock;
    case EBADF:
    case ENOTSOCK: return kPlatNetErrNotSocket;
    case EACCES:
    case EPERM: return kPlatNetErrAccess;
    case ENETDOWN: return kPlatNetErrNetDown;
    default: return kPlatNetErrInvalid;
  }
}

// ---- the in-memory fabric
constexpr int32_t kFabricHandleBase = 1 << 20;

struct FabricDatagram {
  uint32_t fromAddress;
  uint16_t fromPort;
  uint32_t dueMs;
  std::vector<uint8_t> bytes;
};

// A slot of g_fabricSockets, whose handle is kFabricHandleBase plus its index. Closed slots stay
// in place and are not reused, so an old handle does not come to name a newer socket until the
// fabric is reset.
struct FabricSocket {
  bool open = false;
  bool bound = false;
  uint32_t address = 0;
  uint16_t port = 0;
  std::deque<FabricDatagram> queue;
};

bool g_fabric = false;
std::vector<FabricSocket> g_fabricSockets;
PlatNetFilter g_filter = nullptr;
void* g_filterUser = nullptr;
uint16_t g_nextEphemeral = 49152;

uint32_t FabricNowMs() { return uint32_t(PlatTime_Counter() / (kPlatTimeFrequency / 1000)); }

// The pointer leads into a vector that opening a socket may reallocate, so it must not be kept
// across PlatNet_OpenUdp.
FabricSocket* FabricSocketOf(int32_t handle) {
  // Widened first, so a very negative handle cannot overflow the subtraction.
  const int64_t index = int64_t(handle) - kFabricHandleBase;
  if (index < 0 || index >= int64_t(g_fabricSockets.size())) return nullptr;
  FabricSocket* s = &g_fabricSockets[size_t(index)];
  return s->open ? s : nullptr;
}

uint32_t Loopback() { return htonl(0x7F000001u); }

FabricSocket* FabricDestination(uint32_t address, uint16_t port) {
  FabricSocket* any = nullptr;
  for (FabricSocket& s : g_fabricSockets) {
    if (!s.open || !s.bound || s.port != port) continue;
    // An exact address wins at once; a socket bound to any address is used only if the whole
    // search finds no exact one.
    if (s.address == address) return &s;
    if (s.address == kPlatNetAnyAddress) any = &s;
  }
  return any;
}

bool FabricPortTaken(uint32_t address, uint16_t port) {
  for (const FabricSocket& s : g_fabricSockets) {
    if (!s.open || !s.bound || s.port != port) continue;
    if (s.address == address || s.address == kPlatNetAnyAddress || address == kPlatNetAnyAddress) return true;
  }
  return false;
}

void FabricDeliver(FabricSocket* to, uint32_t fromAddress, uint16_t fromPort, const uint8_t* bytes,
                   uint32_t length, uint32_t delayMs, int32_t corruptAt) {
  // The bytes are copied, so the sender can reuse its buffer at once.
  FabricDatagram d{fromAddress, fromPort, FabricNowMs() + delayMs, std::vector<uint8_t>(bytes, bytes + length)};
  // The XOR with a nonzero value is sure to change the byte; an offset beyond the datagram leaves
  // it intact.
  if (corruptAt >= 0 && uint32_t(corruptAt) < length) d.bytes[size_t(corruptAt)] ^= 0x5A;
  // Kept in order of arrival time: a delayed datagram lets later ones pass.
  auto it = to->queue.end();
  while (it != to->queue.begin() && (it - 1)->dueMs > d.dueMs) --it;
  // Goes behind datagrams due at the same moment, which keeps their sending order: into dues 10,
  // 20, 20 a new 20 goes last and a 15 goes second.
  to->queue.insert(it, std::move(d));
}

bool FabricReady(const FabricSocket* s) {
  // Only the front is tested because the queue is kept in due order. The signed difference
  // survives the millisecond counter's wrap: due 0xFFFFFFFB with now at 5 gives 10, so it has
  // arrived.
  return !s->queue.empty() && int32_t(FabricNowMs() - s->queue.front().dueMs) >= 0;
}

}  // namespace

namespace {
uint32_t g_startFailures = 0;
}  // namespace

void PlatNet_InjectStartupFailure(uint32_t times) { g_startFailures = times; }

bool PlatNet_Startup() {
  if (g_startFailures > 0) {
    --g_startFailures;
    g_lastError = kPlatNetErrNetDown;
    return false;
  }
  ++g_startCount;
  g_lastError = 0;
  return true;
}

// A clean-up without a matching start-up is ignored, so the unsigned count does not wrap.
void PlatNet_Cleanup() {
  if (g_startCount > 0) --g_startCount;
}

uint32_t PlatNet_StartCount() { return g_startCount; }
int32_t PlatNet_LastError() { return g_lastError; }

int32_t PlatNet_OpenUdp() {
  // Tested before the injection, so a call refused here does not use one up.
  if (g_startCount == 0) return Fail(kPlatNetErrNotInitialised);
  if (const int32_t code = TakeInjected(kPlatNetOpOpen)) return Fail(code);
  g_lastError = 0;
  if (g_fabric) {
    g_fabricSockets.emplace_back();
    g_fabricSockets.back().open = true;
    // The first handle is 1 << 20, far above ordinary descriptors, which lets PlatNet_Close tell
    // the two kinds apart.
    return kFabricHandleBase + int32_t(g_fabricSockets.size() - 1);
  }
  // Non-blocking, so a receive with nothing waiting fails with EAGAIN, reported as
  // kPlatNetErrWouldBlock. Close-on-exec keeps the descriptor from leaking into programs the
  // process starts.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return Fail(MapErrno(errno));
  return fd;
}

bool PlatNet_Bind(int32_t socket, uint32_t address, uint16_t port) {
  if (const int32_t code = TakeInjected(kPlatNetOpBind)) return Fail(code), false;
  if (g_fabric) {
    FabricSocket* s = FabricSocketOf(socket);
    if (!s) return Fail(kPlatNetErrNotSocket), false;
    if (s->bound) return Fail(kPlatNetErrInvalid), false;
    // The fabric stands for one machine's loopback: any 127.x.x.x can be bound, other addresses
    // are refused as not local.
    if (address != kPlatNetAnyAddress && (ntohl(address) >> 24) != 127) return Fail(kPlatNetErrAddrNotAvail), false;
    if (port == 0) {
      // Steps before testing, so the first port handed out after a reset is 49153; after 65535 it
      // goes round to 49152.
      do port = g_nextEphemeral = uint16_t(g_nextEphemeral == 65535 ? 49152 : g_nextEphemeral + 1);
      while (FabricPortTaken(address, port));
    } else if (FabricPortTaken(address, port)) {
      return Fail(kPlatNetErrAddrInUse), false;
    }
    s->bound = true;
    s->address = address;
    s->port = port;
    g_lastError = 0;
    return true;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Fail(MapErrno(errno)), false;
  g_lastError = 0;
  return true;
}

// The outputs are written only on success, and either pointer may be null. An unbound fabric
// socket reports address 0 and port 0.
bool PlatNet_LocalAddress(int32_t socket, uint32_t* address, uint16_t* port) {
  uint32_t outAddress = 0;
  uint16_t outPort = 0;
  if (g_fabric) {
    FabricSocket* s = FabricSocketOf(socket);
    if (!s) return Fail(kPlatNetErrNotSocket), false;
    outAddress = s->address;
    outPort = s->port;
  } else {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &size) != 0) return Fail(MapErrno(errno)), false;
    outAddress = a.sin_addr.s_addr;
    outPort = ntohs(a.sin_port);
  }
  if (address) *address = outAddress;
  if (port) *port = outPort;
  return true;
}

int32_t PlatNet_Readable(int32_t socket) {
  if (g_fabric) {
    FabricSocket* s = FabricSocketOf(socket);
    if (!s) return Fail(kPlatNetErrNotSocket);
    return FabricReady(s) ? 1 : 0;
  }
  pollfd p{socket, POLLIN, 0};
  // A timeout of 0 makes poll answer at once.
  const int r = ::poll(&p, 1, 0);
  if (r < 0) return Fail(MapErrno(errno));
  // A pending socket error counts as readable, so the caller goes on to receive and learns of it
  // there.
  return (r > 0 && (p.revents & (POLLIN | POLLERR))) ? 1 : 0;
}

int32_t PlatNet_Writable(int32_t socket) {
  // The injected code is dropped: the answer is "not writable", not an error, and the last error
  // stays as it was.
  if (TakeInjected(kPlatNetOpWritable)) return 0;
  if (g_fabric) return FabricSocketOf(socket) ? 1 : Fail(kPlatNetErrNotSocket);
  pollfd p{socket, POLLOUT, 0};
  const int r = ::poll(&p, 1, 0);
  if (r < 0) return Fail(MapErrno(errno));
  return (r > 0 && (p.revents & POLLOUT)) ? 1 : 0;
}

int32_t PlatNet_RecvFrom(int32_t socket, uint8_t* buffer, uint32_t capacity, uint32_t* fromAddress,
                         uint16_t* fromPort) {
  if (const int32_t code = TakeInjected(kPlatNetOpRecv)) return Fail(code);
  uint32_t address = 0;
  uint16_t port = 0;
  size_t length = 0;
  if (g_fabric) {
    FabricSocket* s = FabricSocketOf(socket);
    if (!s) return Fail(kPlatNetErrNotSocket);
    // A datagram still delayed looks the same as an empty queue.
    if (!FabricReady(s)) return Fail(kPlatNetErrWouldBlock);
    // Taken off the queue before its size is checked, so one that is too long is consumed as on a
    // system socket and cannot block those behind it.
    FabricDatagram d = std::move(s->queue.front());
    s->queue.pop_front();
    if (d.bytes.size() > capacity) return Fail(kPlatNetErrMsgSize);
    // An empty datagram is valid and returns 0, which callers must not take for a failure.
    if (!d.bytes.empty()) std::memcpy(buffer, d.bytes.data(), d.bytes.size());
    length = d.bytes.size();
    address = d.fromAddress;
    port = d.fromPort;
  } else {
    sockaddr_in a{};
    iovec io{buffer, capacity};
    msghdr m{};
    m.msg_name = &a;
    m.msg_namelen = sizeof a;
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    // msg_flags is needed to tell that the datagram was cut, which is why this is recvmsg with a
    // one-element vector.
    const ssize_t n = ::recvmsg(socket, &m, MSG_TRUNC);
    if (n < 0) return Fail(MapErrno(errno));
    // MSG_TRUNC answers the datagram's true length: one longer than the
    // buffer is lost, as the system had to cut it.
    if ((m.msg_flags & MSG_TRUNC) || size_t(n) > capacity) return Fail(kPlatNetErrMsgSize);
    length = size_t(n);
    address = a.sin_addr.s_addr;
    port = ntohs(a.sin_port);
  }
  if (fromAddress) *fromAddress = address;
  if (fromPort) *fromPort = port;
  g_lastError = 0;
  return int32_t(length);
}

bool PlatNet_SendTo(int32_t socket, uint32_t address, uint16_t port, const uint8_t* bytes, uint32_t length) {
  if (const int32_t code = TakeInjected(kPlatNetOpSend)) return Fail(code), false;
  // Applies to both backends. An empty datagram may come with null bytes.
  if (length > kPlatNetMaxDatagram || (length && !bytes)) return Fail(kPlatNetErrMsgSize), false;
  if (g_fabric) {
    FabricSocket* s = FabricSocketOf(socket);
    if (!s) return Fail(kPlatNetErrNotSocket), false;
    // A first send binds the socket to a free port, so the receiver has somewhere to reply. This
    // goes through PlatNet_Bind, so an injected bind failure can surface here.
    if (!s->bound && !PlatNet_Bind(socket, kPlatNetAnyAddress, 0)) return false;
    // A receiver needs a real source address, so a socket on any address appears as 127.0.0.1.
    const uint32_t from = s->address == kPlatNetAnyAddress ? Loopback() : s->address;
    const uint16_t fromPort = s->port;
    g_lastError = 0;
    FabricSocket* to = FabricDestination(address, port);
    if (!to) return true;  // nobody listens: the datagram is gone
    PlatNetFate fate;
    // `to` points into g_fabricSockets during this call, so the filter must not open sockets or
    // reset the fabric. Without a filter the default fate applies: one copy, at once, unchanged.
    if (g_filter) fate = g_filter(from, fromPort, address, port, bytes, length, g_filterUser);
    if (fate.drop) return true;
    // The send succeeds whatever the fate, as a UDP sender is not told of losses. 0 copies loses
    // the datagram just as `drop` does.
    for (uint32_t i = 0; i < fate.copies; ++i) FabricDeliver(to, from, fromPort, bytes, length, fate.delayMs, fate.corruptAt);
    return true;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  const ssize_t n = ::sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  if (n < 0) return Fail(MapErrno(errno)), false;
  g_lastError = 0;
  return true;
}

bool PlatNet_SetBroadcast(int32_t socket, bool on) {
  // The fabric keeps no broadcast flag; it only checks the handle.
  if (g_fabric) return FabricSocketOf(socket) != nullptr;
  const int value = on ? 1 : 0;
  if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) return Fail(MapErrno(errno)), false;
  return true;
}

int64_t PlatNet_ReceiveDrops(int32_t socket) {
  if (g_fabric) return FabricSocketOf(socket) ? 0 : -1;
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t size = sizeof info;
  // The kernel reports how many bytes it filled; the drop counter is used only if the answer
  // reaches that far. Failure here does not change the last error.
  if (::getsockopt(socket, SOL_SOCKET, SO_MEMINFO, info, &size) != 0 || size < (SK_MEMINFO_DROPS + 1) * 4) return -1;
  return info[SK_MEMINFO_DROPS];
}

void PlatNet_Close(int32_t socket) {
  if (g_fabric) {
    // Empties the slot and its queue but leaves it in the vector, because removing it would shift
    // the indexes behind other handles.
    if (FabricSocket* s = FabricSocketOf(socket)) *s = FabricSocket{};
    return;
  }
  // Keeps -1, and fabric handles left over after test mode ends, away from the system's close.
  if (socket >= 0 && socket < kFabricHandleBase) ::close(socket);
}

uint32_t PlatNet_InetAddr(const char* text) {
  if (!text) return kPlatNetNoAddress;
  in_addr a{};
  // Four dotted decimal parts only (no shortened or octal forms).
  unsigned parts[4];
  char tail = 0;
  if (std::sscanf(text, "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4)
    return kPlatNetNoAddress;
  for (unsigned p : parts)
    if (p > 255) return kPlatNetNoAddress;
  for (const char* c = text; *c; ++c)
    if ((*c < '0' || *c > '9') && *c != '.') return kPlatNetNoAddress;
  a.s_addr = htonl((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
  return a.s_addr;
}

void PlatNet_AddressText(uint32_t address, char* out, uint32_t capacity) {
  if (!out || capacity == 0) return;
  const uint32_t h = ntohl(address);
  // The longest text takes 16 bytes with its terminator; a smaller buffer gets a cut but
  // terminated one.
  std::snprintf(out, capacity, "%u.%u.%u.%u", h >> 24, (h >> 16) & 255u, (h >> 8) & 255u, h & 255u);
}

bool PlatNet_InternetConnected() { return g_internet; }
void PlatNet_SetInternetConnected(bool connected) { g_internet = connected; }

void PlatNet_FabricEnable(bool on) {
  g_fabric = on;
  // Handles start again from kFabricHandleBase, so those from before must not be used any more.
  // The start-up count and pending start-up failures are kept.
  g_fabricSockets.clear();
  g_filter = nullptr;
  g_filterUser = nullptr;
  // Starting over gives each test run the same sequence of automatic ports.
  g_nextEphemeral = 49152;
  for (InjectedError& e : g_injected) e = InjectedError{};
  g_lastError = 0;
}

bool PlatNet_FabricEnabled() { return g_fabric; }

void PlatNet_FabricSetFilter(PlatNetFilter filter, void* user) {
  g_filter = filter;
  g_filterUser = user;
}

bool PlatNet_FabricInject(uint32_t fromAddress, uint16_t fromPort, uint32_t toAddress, uint16_t toPort,
                          const uint8_t* bytes, uint32_t length) {
  if (!g_fabric || length > kPlatNetMaxDatagram || (length && !bytes)) return false;
  FabricSocket* to = FabricDestination(toAddress, toPort);
  if (!to) return false;
  // No delay and no corruption; the source address is taken as given and need not belong to any
  // socket.
  FabricDeliver(to, fromAddress, fromPort, bytes, length, 0, -1);
  return true;
}

uint32_t PlatNet_FabricQueued(uint32_t toAddress, uint16_t toPort) {
  // Picks the socket as a send would. For one bound to any address this counts its whole queue,
  // whichever address the datagrams were sent to.
  FabricSocket* to = g_fabric ? FabricDestination(toAddress, toPort) : nullptr;
  return to ? uint32_t(to->queue.size()) : 0;
}

void PlatNet_InjectError(PlatNetOp op, int32_t code, uint32_t times) {
  // The operation indexes g_injected, so an unknown one is ignored.
  if (op >= kPlatNetOpCount) return;
  // Replaces what was pending instead of adding to it: 3 and then 2 leaves 2 failures.
  g_injected[op] = InjectedError{code, times};
}
