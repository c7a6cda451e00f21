/*
 * Carries packets over one UDP socket that the transport owns from Open until Close or its
 * destructor. Open picks the bind address and port; until it succeeds, Poll, Send and SetBroadcast
 * do nothing, because each tests the open flag first. Poll drains the socket and passes each
 * datagram to NetTransport_Dispatch. When a socket call fails, its platform error goes to
 * lastError_.
 */
#include <cstring>

#include "app/command_line.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"
#include "platform/net.h"

namespace {

// The "ip" option's bind address: behind "ip=" in the same token, a leading
// double quote skipped and a second one ending it, at most 31 characters.
uint32_t BindAddressFromCommandLine() {
  uint32_t index = 0, offset = 0;
  if (!CmdLine_HasOption("ip", &index, &offset)) return kPlatNetAnyAddress;
  const char* token = CmdLine_Token(index);
  if (!token || offset == 0 || offset >= std::strlen(token) || !token[offset]) {
    Debug_Print("Attempted to get string argument from token: '%s', could not find any arguments.\n",
                token ? token : "");
    return kPlatNetAnyAddress;
  }
  const char* value = token + offset;
  if (*value == '"') ++value;
  char text[32];
  uint32_t n = 0;
  while (value[n] && value[n] != '"' && n < 31) {
    text[n] = value[n];
    ++n;
  }
  text[n] = 0;
  const uint32_t address = PlatNet_InetAddr(text);
  return address == kPlatNetNoAddress ? kPlatNetAnyAddress : address;
}

}  // namespace

UdpTransport::~UdpTransport() { Close(); }

int32_t UdpTransport::LastError() { return lastError_; }

bool UdpTransport::Open(const NetAddress& address, uint16_t* inOutPort) {
  uint16_t port = inOutPort ? *inOutPort : 0;
  const bool chosen = port == 0;
  if (chosen) port = kNetDefaultPort;
  const uint32_t bindAddress = BindAddressFromCommandLine();
  for (;;) {
    localAddress = address;
    localPort = port;
    socket = -1;
    open = accepting = dropping = 0;
    socket = PlatNet_OpenUdp();
    if (socket < 0) {
      lastError_ = PlatNet_LastError();
      return false;
    }
    if (PlatNet_Bind(socket, bindAddress, port)) break;
    lastError_ = PlatNet_LastError();
    PlatNet_Close(socket);
    socket = -1;
    // A port named by the caller is tried once. With port 0, an address-in-use error moves the
    // search from kNetDefaultPort to kNetSearchFirstPort and then up by one through
    // kNetSearchLastPort; another error ends it at once.
    if (!chosen || lastError_ != kPlatNetErrAddrInUse || port >= kNetSearchLastPort) return false;
    port = port == kNetDefaultPort ? kNetSearchFirstPort : uint16_t(port + 1);
  }
  uint32_t bound = 0;
  uint16_t boundPort = port;
  PlatNet_LocalAddress(socket, &bound, &boundPort);
  localAddress = NetAddress_FromIPv4(bound);
  localPort = boundPort;
  if (inOutPort) *inOutPort = boundPort;
  open = 1;
  accepting = 0;
  count = 0;
  return true;
}

void UdpTransport::Close() {
  if (open && socket >= 0) {
    // The drop count is read from the socket, so the trace has to come before the close.
    NetTransport_TraceSocket(this, PlatNet_ReceiveDrops(socket));
    PlatNet_Close(socket);
  }
  socket = -1;
  open = 0;
}

bool UdpTransport::Poll() {
  // Shared by every UdpTransport and overwritten by the next read, so the bytes must be used or
  // copied before the dispatch returns.
  static uint8_t buffer[kNetReceiveBuffer];
  // The socket is non-blocking: a read that would block is the end of
  // what is waiting, so no readiness test is asked before each read (it
  // answered the same at one system call more a datagram).
  while (open) {
    uint32_t from = 0;
    uint16_t fromPort = 0;
    const int32_t n = PlatNet_RecvFrom(socket, buffer, sizeof buffer, &from, &fromPort);
    if (n >= 0) {
      if (!NetTransport_Dispatch(this, buffer, uint32_t(n), NetAddress_FromIPv4(from), fromPort)) return false;
      continue;
    }
    lastError_ = PlatNet_LastError();
    if (lastError_ == kPlatNetErrWouldBlock) {
      lastError_ = 0;
      return true;
    }
    // On Windows a reset here reports that an earlier datagram met a closed port, and a size error
    // means one datagram did not fit. Neither ends the socket, so reading goes on.
    if (lastError_ == kPlatNetErrConnReset || lastError_ == kPlatNetErrMsgSize) continue;
    NetTransport_DropAll(this);
    return false;
  }
  return true;
}

bool UdpTransport::Send(const NetPacket& packet) {
  if (!open) {
    lastError_ = 0;
    return false;
  }
  // A socket that cannot take data yet gives false with lastError_ 0, as a closed transport does,
  // which keeps this apart from a failed send.
  if (PlatNet_Writable(socket) <= 0) {
    ++sendsBlocked;
    lastError_ = 0;
    return false;
  }
  if (PlatNet_SendTo(socket, packet.destination.ipv4, packet.port, packet.bytes, packet.length)) return true;
  lastError_ = PlatNet_LastError();
  if (lastError_ == kPlatNetErrWouldBlock) ++sendsBlocked;
  if (lastError_ == kPlatNetErrNoBufs) ++sendsNoBuffers;
  return false;
}

void UdpTransport::SetBroadcast(bool on) {
  if (open) PlatNet_SetBroadcast(socket, on);
}
