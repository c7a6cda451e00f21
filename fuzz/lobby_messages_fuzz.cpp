// The lobby's messages from other machines over any bytes: join and rejoin
// requests and members' messages at a host, the host's picture at a member,
// and the store search over lobbies whose data the input writes. The first
// byte picks the road; the rest is split into bodies by a length byte pair.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/console.h"
#include "network/lobby/lobby_system.h"
#include "network/online/online_services.h"
#include "network/store/galaxy_lobbies.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_lobby_backend.h"
#include "platform/store.h"

namespace {

// Stands in for the network on the host side: sends report success and drop their data, so what
// the lobby receives comes only from the direct calls in Host.
class FuzzHost final : public LobbyHostConnection {
 public:
  // The single = is meant: it sets the flag and returns true.
  bool Start(uint32_t*) override { return active = true; }
  void Stop() override { active = false; }
  void DisconnectMember(const uint32_t*, uint32_t) override {}
  void Update() override {}
  bool SendToMember(const uint32_t*, uint16_t, uint32_t, const uint8_t*) override { return true; }
  bool Broadcast(uint16_t, uint32_t, const uint8_t*) override { return true; }
  bool BroadcastExcept(uint16_t, uint32_t, const uint8_t*, const uint32_t*) override { return true; }
  uint32_t Tag() override { return kLobbyProtocolTag; }
  uint32_t MemberCount() override { return 0; }
  bool Active() override { return active; }
  bool active = false;
};

class FuzzClient final : public LobbyClientConnection {
 public:
  bool Connect(const NetAddress&, uint32_t*, const uint8_t*, uint32_t) override {
    // The connection reaches state 2 within the call, with no handshake to wait for, so messages
    // can be fed right after a join.
    state = 2;
    return true;
  }
  void Disconnect(bool, uint32_t) override { state = 0; }
  void Update() override {}
  bool Send(uint16_t, uint32_t, const uint8_t*) override { return true; }
  int32_t State() override { return state; }
  int32_t state = 0;
};

class FuzzTransport final : public NetTransportService {
 public:
  uint32_t BackendId() const override { return 1; }
  bool LocalUserId(StoreUserId* out) override {
    out->id = 1000;
    out->spare = 0;
    return true;
  }
  // With host false no host connection can be made, which keeps the Member road from hosting. Each
  // call allocates a new object and this class keeps no pointer to it.
  LobbyHostConnection* CreateHostConnection() override { return host ? new FuzzHost : nullptr; }
  LobbyClientConnection* CreateClientConnection(bool) override { return new FuzzClient; }
  bool host = true;
};

FuzzTransport g_transport;
StoreLobbyBackend g_backend;

// The next body of the input: a length byte pair, then that many bytes.
bool NextBody(const uint8_t* data, size_t size, size_t* at, const uint8_t** body, uint32_t* n) {
  if (*at + 2 > size) return false;
  // The low byte comes first: bytes 05 01 mean 261.
  size_t len = size_t(data[*at]) | size_t(data[*at + 1]) << 8;
  *at += 2;
  // A length beyond the input is cut to what is left, so 261 with 10 bytes remaining yields a body
  // of 10. A body may also be empty, and callers must test n before reading it.
  if (len > size - *at) len = size - *at;
  *body = data + *at;
  *n = uint32_t(len);
  *at += len;
  // The cursor has moved by at least 2, so loops over NextBody end.
  return true;
}

// Without members, each body is a raw join request; with members, three well-formed requests go
// first and each body is then a message from one of the members.
void Host(const uint8_t* data, size_t size, size_t at, bool members) {
  g_transport.host = true;
  Lobby_Create(4, 1, 2, nullptr);
  LobbySystem_Update();
  const uint8_t* body;
  uint32_t n;
  uint32_t id = 2;
  if (members) {
    // Ids 2 to 4 join here; together with 1 they are the ids that the message branch below can
    // pick.
    for (; id <= 4; ++id) {
      uint8_t request[kLobbyJoinBytes] = {};
      request[0] = uint8_t(id);
      Lobby_OnJoinRequest(&id, kLobbyJoinBytes, request);
    }
  }
  while (NextBody(data, size, &at, &body, &n)) {
    if (!members) {
      // The copy gives the body storage of its own and a non-null pointer even when n is 0.
      std::string copy(reinterpret_cast<const char*>(body), n);
      // Set again for each request, because an update has run since the last one.
      LobbySystem_Get().lobbyInfoReceived = true;
      Lobby_OnJoinRequest(&id, n, reinterpret_cast<const uint8_t*>(copy.data()));
      ++id;
    } else if (n >= 2) {
      // Byte 0 picks the sender, byte 1 the type, the rest is payload: 05 12 (hex) gives member 2
      // and type 2.
      const uint32_t member = 1 + body[0] % 4;
      Lobby_OnMemberMessage(&member, uint16_t(body[1] % 16), n - 2, body + 2);
    }
    LobbySystem_Update();
  }
}

void Member(const uint8_t* data, size_t size, size_t at) {
  g_transport.host = false;
  LobbySystem& s = LobbySystem_Get();
  // One made-up result replaces a real search, so that index 0 can be joined.
  s.resultCount = 1;
  s.results[0] = LobbySearchEntry{};
  s.results[0].capacity = 4;
  Lobby_JoinSearchResult(0, false);
  const uint8_t* body;
  uint32_t n;
  while (NextBody(data, size, &at, &body, &n)) {
    // The first byte is the message type; without this test n - 1 would wrap for an empty body.
    if (n < 1) continue;
    Lobby_OnHostMessage(uint16_t(body[0] % 16), n - 1, body + 1);
    LobbySystem_Update();
  }
}

void Search(const uint8_t* data, size_t size, size_t at) {
  static const char* const kKeys[] = {"NumPlayers", "MaxPlayers", "PrivateSlots", "Passworded",
                                      "Binary Blob", "Attribute 3", "Attribute 99", "HostID"};
  uint64_t lobby = 0;
  const uint8_t* body;
  uint32_t n;
  while (NextBody(data, size, &at, &body, &n)) {
    // The first body opens a lobby whatever it holds, since none exists yet; later an empty one or
    // a leading 0xFF opens another. Testing n first keeps body[0] from being read when there is
    // none.
    if (n == 0 || !lobby || body[0] == 0xFF) {
      lobby = PlatStore_AddLobby(5000 + (n ? body[0] : 0), 16, true);
      // Neither of these two keys is in kKeys, so the input cannot change them.
      PlatStore_SetLobbyDataOf(lobby, "FreePublicSlots", "1");
      PlatStore_SetLobbyDataOf(lobby, "Hidden", "0");
      continue;
    }
    std::string value(reinterpret_cast<const char*>(body + 1), n - 1);
    // Passed as a C string, so a value with a zero byte inside ends there.
    PlatStore_SetLobbyDataOf(lobby, kKeys[body[0] % 8], value.c_str());
  }
  g_backend.StartSearch(1);
  // Polls before pumping the store and gives up after eight rounds, so a search that does not
  // finish cannot hang the run.
  for (int i = 0; i < 8 && !g_backend.UpdateSearch(); ++i) PlatStore_ProcessData();
  g_backend.StopSearch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    Console_Init();
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  // The store is reset at both ends of a run so that lobbies from one input do not reach the next.
  PlatStore_ResetAll();
  PlatStore_SetWorld(nullptr, nullptr, "Wren", 1000);
  PlatStore_SetUp(true);
  PlatStore_SetSignedIn(true, "Wren");
  Galaxy_State().initialised = true;
  Galaxy_State().signedIn = true;
  Galaxy_CreateLobbyListeners();
  OnlineLink_State().status = 2;
  OnlineLink_State().level = 1;
  // Both services are installed before the lobby system starts and removed only after it has been
  // reset.
  OnlineServices_SetCurrent(kOnlineTransport, &g_transport);
  OnlineServices_SetCurrent(kOnlineLobbyBackend, &g_backend);
  LobbySystem_Startup();
  // Position 1 skips this selector byte; a value of 6, for instance, leads to Member.
  switch (data[0] % 4) {
    case 0: Host(data, size, 1, false); break;
    case 1: Host(data, size, 1, true); break;
    case 2: Member(data, size, 1); break;
    default: Search(data, size, 1); break;
  }
  LobbySystem_Reset();
  Galaxy_ClearLobbies();
  Galaxy_DeleteLobbyListeners();
  OnlineServices_SetCurrent(kOnlineTransport, nullptr);
  OnlineServices_SetCurrent(kOnlineLobbyBackend, nullptr);
  Galaxy_State() = GalaxyState();
  PlatStore_ResetAll();
  return 0;
}
