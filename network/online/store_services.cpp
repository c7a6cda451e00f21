/*
 * Brings up the sockets and the store sign-in for the network link, and makes the addresses,
 * datagram transports and lobby connections that online play runs on. StartUp comes first and
 * returns 0 or an error code; ConnectStep then waits, fails or finishes the attempt by calling
 * back into the link, and CheckOnline drops a link whose user is no longer online. The transport
 * kind is one shared setting: it picks the transport class and the text form of an address. Local
 * addresses and address texts are returned from static storage that the next call of the same sort
 * overwrites.
 */
#include "network/online/store_services.h"

#include <cstdio>

#include "network/online/net_link.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_connections.h"
#include "network/store/store_peers.h"
#include "network/transport/net_address.h"
#include "network/transport/net_transport.h"
#include "platform/net.h"
#include "platform/store.h"

namespace {
// Store peer-to-peer until a UDP session says otherwise (the lobby speaks of
// its host by store user).
int32_t g_storeTransportKind = 1;
NetAddress g_storeLocalAddress;
char g_storeUdpText[22];
// Eight groups of three digits and seven dots make 31 characters, plus the terminator; the
// parser's limit of 31 is the same length.
char g_storePeerText[32];

PlatStore::IUser* StoreServicesUser() { return Galaxy_State().initialised ? PlatStore::User() : nullptr; }

// The machine reaches the internet, the store has a user interface and
// the user is signed in and logged on.
bool StoreServicesOnline() {
  PlatStore::IUser* user = StoreServicesUser();
  return PlatNet_InternetConnected() && user && Galaxy_State().signedIn && user->IsLoggedOn();
}

// Reads eight decimal groups, most significant first, so "000.000.000.000.000.000.016.146" gives
// 16 * 256 + 146 = 4242. The result is written only after the eighth group, so a text that fails
// leaves `out` as the caller prepared it.
void StoreServicesParseAddress(const char* text, NetAddress* out) {
  if (!text || !*text) return;
  uint64_t id = 0;
  uint32_t at = 0;
  for (uint32_t group = 0; group < 8; ++group) {
    uint8_t value = 0;
    uint32_t digits = 0;
    while (digits < 3 && at < 31 && text[at] >= '0' && text[at] <= '9') {
      value = uint8_t(value * 10u + uint32_t(text[at] - '0'));
      ++digits;
      ++at;
    }
    if (digits == 0) return;
    id = (id << 8) | value;
    if (group < 7) {
      if (at >= 31 || text[at] != '.') return;
      ++at;
    }
  }
  out->peerId = id;
  out->hasPeerId = 1;
}
}  // namespace

int32_t& NetTransportService_Kind() { return g_storeTransportKind; }

// ---- the platform component

int32_t StorePlatform::StartUp(int32_t /*previousStatus*/) {
  PlatStore::IUser* user = StoreServicesUser();
  // Sign-in is requested only at level 0. The pending flag makes ConnectStep wait for the answer
  // instead of failing a user who is not signed in yet.
  if (NetLink_Level() == 0 && user && (!Galaxy_State().signedIn || !user->SignedIn())) {
    user->SignInClient(true);
    Galaxy_State().signInPending = true;
  }
  if (NetLink_Level() == 1) startUpMark = true;
  return PlatNet_Startup() ? 0 : kNetLinkErrSockets;
}

void StorePlatform::ConnectStep() {
  if (NetLink_Level() != 0) {
    // The mark is good for one step: a level 1 step without a level 1 StartUp before it fails.
    if (!startUpMark) {
      NetLink_Fail(kNetLinkErrFailed);
      return;
    }
    startUpMark = false;
    if (Galaxy_State().initialised && !StoreServicesOnline()) {
      NetLink_Fail(kNetLinkErrFailed);
      return;
    }
  } else {
    // Returning without a failure or a completion leaves the link connecting, so a later step
    // looks again.
    if (Galaxy_State().signInPending) return;
    if (!StoreServicesOnline()) {
      NetLink_Fail(kNetLinkErrFailed);
      return;
    }
    if (NetLink_State().lobbyEnabled) {
      if (FriendsService* friends = FriendsService_Get()) friends->LinkUp(NetLink_Level());
    }
  }
  NetLink_OnStartUpDone(true);
}

void StorePlatform::DisconnectStep() { NetLink_OnDisconnectStep(); }

void StorePlatform::CheckOnline() {
  if (!Galaxy_State().initialised || StoreServicesOnline()) return;
  const int32_t status = NetLink_Status();
  const int32_t level = NetLink_Level();
  bool drop = false;
  // A connected link drops at either level, but one still connecting drops only at level 1,
  // because at level 0 the sign-in may still be under way.
  if (status == kNetLinkConnected) drop = level >= 0;
  else if (status == kNetLinkConnecting || status == kNetLinkOnlineConfig) drop = level == 1;
  else if (status == kNetLinkDisconnecting)
    drop = level == 1 && NetLink_State().wasConnected && NetLink_State().fallback;
  if (drop) NetLink_OnLinkLost(kNetLinkErrSignedOut, false);
}

void StorePlatform::ShutDown() { PlatNet_Cleanup(); }

// ---- the transport component

bool StoreTransport::NullUserId(StoreUserId* out) {
  if (out) *out = StoreUserId{};
  return false;
}

NetTransport* StoreTransport::CreateTransport(NetConnectionGame* game) {
  if (g_storeTransportKind == 0) return new UdpTransport(game);
  if (g_storeTransportKind == 1) return new StoreP2PTransport(game);
  return nullptr;
}

LobbyHostConnection* StoreTransport::CreateHostConnection() { return new StoreHostConnection; }

LobbyClientConnection* StoreTransport::CreateClientConnection(bool refuse) {
  return refuse ? nullptr : new StoreClientConnection;
}

const NetAddress& NetTransportService::LocalAddress() {
  PlatStore::IUser* user = StoreServicesUser();
  g_storeLocalAddress = NetAddress{};
  // The loopback address, 127.0.0.1.
  g_storeLocalAddress.ipv4 = 0x7F000001u;
  g_storeLocalAddress.peerId = user ? user->GetUserId() : 0;
  g_storeLocalAddress.hasPeerId = 1;
  return g_storeLocalAddress;
}

const char* NetTransportService::AddressToText(const NetAddress& address, uint16_t port) {
  if (g_storeTransportKind == 0) {
    char dotted[16];
    PlatNet_AddressText(address.ipv4, dotted, sizeof dotted);
    std::snprintf(g_storeUdpText, sizeof g_storeUdpText, "%s:%u", dotted, unsigned(port));
    return g_storeUdpText;
  }
  if (g_storeTransportKind != 1) return nullptr;
  char* out = g_storePeerText;
  // Highest byte first, and no dot after the last group, so the text parses back to the same id.
  for (int32_t i = 7; i >= 0; --i) {
    const unsigned byte = unsigned((address.peerId >> (8 * i)) & 0xFFu);
    out += std::snprintf(out, size_t(g_storePeerText + sizeof g_storePeerText - out), i ? "%03u." : "%03u", byte);
  }
  return g_storePeerText;
}

void NetTransportService::TextToAddress(const char* text, NetAddress* outAddress, uint16_t* outPort) {
  if (!outAddress) return;
  if (g_storeTransportKind == 0) {
    uint16_t port = 0;
    NetAddress parsed;
    NetAddress_ParseIPv4(text, &parsed, &port);
    *outAddress = NetAddress{};
    outAddress->ipv4 = parsed.ipv4;
    if (outPort) *outPort = port;
    return;
  }
  if (g_storeTransportKind != 1) return;
  // Peer text carries no port.
  if (outPort) *outPort = 0;
  *outAddress = NetAddress{};
  StoreServicesParseAddress(text, outAddress);
}
