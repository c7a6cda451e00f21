// UDP sockets of the platform layer. Error codes at this interface are the
// socket numbers the engine computes with (10048 address in use, 10040 a
// datagram too large for the buffer, ...), whatever the system reports.
// Addresses are IPv4 words in network byte order, ports in host order.
//
//   PlatNet_Startup();
//   int32_t s = PlatNet_OpenUdp();
//   if (s >= 0 && PlatNet_Bind(s, PlatNet_InetAddr("127.0.0.11"), 3658)) ...
//   while (PlatNet_Readable(s) > 0) {
//     int32_t n = PlatNet_RecvFrom(s, buffer, sizeof buffer, &from, &port);
//     if (n < 0 && PlatNet_LastError() == kPlatNetErrMsgSize) continue;  // lost
//   }
//   PlatNet_Close(s); PlatNet_Cleanup();
//
// Test mode (PlatNet_FabricEnable): sockets live in an in-memory fabric on
// the platform's (fake) clock. A filter decides the fate of every datagram
// (lost, doubled, delayed, so reordered, or corrupted); errors can be
// injected per operation; a crafting peer sends any bytes from any address
// (PlatNet_FabricInject).
#pragma once
#include <cstdint>

constexpr int32_t kPlatNetInvalidSocket = -1;
constexpr uint32_t kPlatNetAnyAddress = 0;
constexpr uint32_t kPlatNetNoAddress = 0xFFFFFFFFu;
// Datagrams above this size are refused by the fabric and by the receive
// buffers of the engine (they arrive as kPlatNetErrMsgSize).
constexpr uint32_t kPlatNetMaxDatagram = 65507;

constexpr int32_t kPlatNetErrAccess = 10013;
constexpr int32_t kPlatNetErrInvalid = 10022;
constexpr int32_t kPlatNetErrWouldBlock = 10035;
constexpr int32_t kPlatNetErrNotSocket = 10038;
constexpr int32_t kPlatNetErrMsgSize = 10040;
constexpr int32_t kPlatNetErrAddrInUse = 10048;
constexpr int32_t kPlatNetErrAddrNotAvail = 10049;
constexpr int32_t kPlatNetErrNetDown = 10050;
constexpr int32_t kPlatNetErrConnReset = 10054;
constexpr int32_t kPlatNetErrNoBufs = 10055;
constexpr int32_t kPlatNetErrHostUnreach = 10065;
constexpr int32_t kPlatNetErrNotInitialised = 10093;

// Counted start-up and clean-up: sockets open only while the count is
// positive (else kPlatNetErrNotInitialised).
bool PlatNet_Startup();
void PlatNet_Cleanup();
uint32_t PlatNet_StartCount();
// The next `times` start-ups fail (the count unchanged); 0 clears it.
void PlatNet_InjectStartupFailure(uint32_t times);

// The error of the last failed call (0 after a call that succeeded).
int32_t PlatNet_LastError();

// A non-blocking datagram socket, or kPlatNetInvalidSocket.
int32_t PlatNet_OpenUdp();
bool PlatNet_Bind(int32_t socket, uint32_t address, uint16_t port);
bool PlatNet_LocalAddress(int32_t socket, uint32_t* address, uint16_t* port);
// 1 when a datagram waits (readable) or one can be sent (writable), 0 when
// not, -1 on an error. Never waits.
int32_t PlatNet_Readable(int32_t socket);
int32_t PlatNet_Writable(int32_t socket);
// One datagram into `capacity` bytes with its true source; its length, or
// -1 (a longer datagram is consumed and reported as kPlatNetErrMsgSize).
int32_t PlatNet_RecvFrom(int32_t socket, uint8_t* buffer, uint32_t capacity, uint32_t* fromAddress,
                         uint16_t* fromPort);
bool PlatNet_SendTo(int32_t socket, uint32_t address, uint16_t port, const uint8_t* bytes, uint32_t length);
bool PlatNet_SetBroadcast(int32_t socket, bool on);
// Datagrams the system dropped on their way into the socket (its receive
// buffer full) since it was opened, or -1 where the system does not tell.
int64_t PlatNet_ReceiveDrops(int32_t socket);
void PlatNet_Close(int32_t socket);

// Dotted text to an address (kPlatNetNoAddress when it is none), and back.
uint32_t PlatNet_InetAddr(const char* text);
void PlatNet_AddressText(uint32_t address, char* out, uint32_t capacity);

// Whether the machine reaches the internet: a configured flag (true by
// default), never a probe.
bool PlatNet_InternetConnected();
void PlatNet_SetInternetConnected(bool connected);

// ---- test mode
// What happens to one datagram on the fabric.
struct PlatNetFate {
  bool drop = false;
  uint32_t copies = 1;     // 2: duplicated
  uint32_t delayMs = 0;    // arrives once the clock has moved this far
  int32_t corruptAt = -1;  // a byte offset to flip (-1: none)
};
using PlatNetFilter = PlatNetFate (*)(uint32_t fromAddress, uint16_t fromPort, uint32_t toAddress,
                                      uint16_t toPort, const uint8_t* bytes, uint32_t length, void* user);

// Switches the fabric on or off; either way every fabric socket, queued
// datagram, filter and injected error is forgotten.
void PlatNet_FabricEnable(bool on);
bool PlatNet_FabricEnabled();
void PlatNet_FabricSetFilter(PlatNetFilter filter, void* user);
// A datagram from any address and port, as if sent there (the filter does
// not see it). False when no socket is bound to the destination.
bool PlatNet_FabricInject(uint32_t fromAddress, uint16_t fromPort, uint32_t toAddress, uint16_t toPort,
                          const uint8_t* bytes, uint32_t length);
// Datagrams waiting for (or delayed towards) one destination.
uint32_t PlatNet_FabricQueued(uint32_t toAddress, uint16_t toPort);

enum PlatNetOp : uint32_t {
  kPlatNetOpOpen = 0,
  kPlatNetOpBind = 1,
  kPlatNetOpRecv = 2,
  kPlatNetOpSend = 3,
  kPlatNetOpWritable = 4,
  kPlatNetOpCount = 5,
};
// The next `times` calls of the operation fail with `code` (fabric or not;
// a failing Writable answers 0, not writable). 0 times clears it.
void PlatNet_InjectError(PlatNetOp op, int32_t code, uint32_t times);
