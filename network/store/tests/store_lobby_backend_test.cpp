// Store lobbies and the lobby backend over the store platform stand-in's
// in-process world: the host's published keys and counts, searches over
// other users' lobbies, and the join's host address.
#include "network/store/store_lobby_backend.h"

#include <gtest/gtest.h>

#include <string>

#include "network/lobby/lobby_migration.h"
#include "network/online/online_services.h"
#include "network/online/store_services.h"
#include "network/store/galaxy_lobbies.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_peers.h"
#include "platform/store.h"

namespace {

constexpr char kLobbyTestId[] = "12345678901234567";
constexpr char kLobbyTestSecret[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// In hexadecimal this is 0x1092, so the host's published "HostID" is expected to read
// 0000000000001092.
constexpr uint64_t kLobbyTestUser = 4242;

// Reads a key back through the store's matchmaking interface, so the tests check what other users
// would see and not the backend's own copy. The buffer starts uninitialised and relies on the call
// to terminate it, also for a key nobody has set.
std::string Data(uint64_t lobby, const char* key) {
  char out[200];
  PlatStore::Matchmaking()->GetLobbyData(lobby, key, out, sizeof out);
  return out;
}

// With a tenth of a second per frame, the 30-frame waits below span three seconds of lobby time.
float Tenth() { return 0.1f; }

// Runs the lobby system, backend and transport against the in-process store, with packets routed
// by hooks to the host and client receivers. Nearly all of that state is global, so each test
// starts and ends with Reset.
class StoreLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    PlatStore_SetWorld(kLobbyTestId, kLobbyTestSecret, "Wren", kLobbyTestUser);
    // The hooks are filled before Galaxy_Startup, so whatever the startup or a later shutdown
    // calls through them is already in place.
    Galaxy_Hooks().createLobbyListeners = &Galaxy_CreateLobbyListeners;
    Galaxy_Hooks().deleteLobbyListeners = &Galaxy_DeleteLobbyListeners;
    Galaxy_Hooks().removePeers = &StorePeerList_Clear;
    StorePacket_Hooks().toHost = &StoreHostConnection_Receive;
    StorePacket_Hooks().toClient = &StoreClientConnection_Receive;
    Galaxy_Startup();
    // The sign-in is checked only after the store's pending events have been processed once.
    PlatStore_ProcessData();
    ASSERT_TRUE(Galaxy_State().signedIn);
    OnlineLink_State().status = 2;
    OnlineLink_State().level = 1;
    // The registry gets pointers to members of this fixture, so TearDown has to take them out
    // again before the fixture object is destroyed.
    OnlineServices_SetCurrent(kOnlineTransport, &transport_);
    OnlineServices_SetCurrent(kOnlineLobbyBackend, &backend_);
    LobbySystem_SetFrameSeconds(&Tenth);
    LobbySystem_Startup();
  }
  void TearDown() override {
    // The lobby system is reset first, while the transport and backend it may still use are
    // registered.
    LobbySystem_Reset();
    LobbySystem_SetFrameSeconds(nullptr);
    OnlineServices_SetCurrent(kOnlineTransport, nullptr);
    OnlineServices_SetCurrent(kOnlineLobbyBackend, nullptr);
    Reset();
  }
  static void Reset() {
    Galaxy_ClearLobbies();
    Galaxy_Shutdown();
    Galaxy_State() = GalaxyState();
    Galaxy_JoinRequest() = StoreJoinRequest();
    Galaxy_Hooks() = GalaxyHooks();
    StorePacket_Hooks() = StorePacketHooks();
    StorePeerList_Clear();
    OnlineLink_State() = OnlineLinkState();
    PlatStore_ResetAll();
  }
  // One frame handles the store's events, then the packets, then the lobby update, so the update
  // sees everything that arrived in the same frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      PlatStore_ProcessData();
      Galaxy_PumpPackets();
      LobbySystem_Update();
    }
  }
  // A lobby of another user with the data a host publishes.
  uint64_t OtherLobby(uint64_t owner, const char* players, const char* capacity, const char* blob = nullptr) {
    // The store arguments are the same for each lobby; the counts come in as text, which lets a
    // test publish impossible ones such as 17 players of 16.
    const uint64_t id = PlatStore_AddLobby(owner, 16, true);
    PlatStore_SetLobbyDataOf(id, "NumPlayers", players);
    PlatStore_SetLobbyDataOf(id, "MaxPlayers", capacity);
    PlatStore_SetLobbyDataOf(id, "FreePublicSlots", "1");
    PlatStore_SetLobbyDataOf(id, "Hidden", "0");
    PlatStore_SetLobbyDataOf(id, "Attribute 2", "7");
    PlatStore_SetLobbyDataOf(id, "Description", "Yard");
    // Without a blob the key is left out entirely, not published as an empty value.
    if (blob) PlatStore_SetLobbyDataOf(id, "Binary Blob", blob);
    char host[20];
    // Sixteen hex digits with leading zeros, the form the host publishes: owner 5000 becomes
    // 0000000000001388.
    std::snprintf(host, sizeof host, "%016llx", static_cast<unsigned long long>(owner));
    PlatStore_SetLobbyDataOf(id, "HostID", host);
    return id;
  }
  // Returns false if the search has not finished after ten rounds, so callers assert on it before
  // they read the results.
  bool Search() {
    backend_.StartSearch(1);
    for (int i = 0; i < 10; ++i) {
      PlatStore_ProcessData();
      if (backend_.UpdateSearch()) return true;
    }
    return false;
  }
  StoreTransport transport_;
  StoreLobbyBackend backend_;
};

TEST_F(StoreLobbyTest, HostPublishesItsKeysAndCounts) {
  uint8_t settings[kLobbySettingsBytes] = {};
  settings[0] = 5;      // attribute 0
  settings[20] = 0x00;  // the blob: 00 ab 10 ...
  settings[21] = 0xAB;
  settings[22] = 0x10;
  // Four bytes are the one UTF-16 character and its terminator. The password is set before the
  // lobby is created, and "Passworded" is expected to read 1 because of it.
  std::memcpy(LobbySystem_Get().password, u"x", 4);
  Lobby_Create(8, 2, 2, settings);
  ASSERT_EQ(LobbySystem_Get().state, 1);
  // The loop stops as soon as state 2 is reached; the extra frame after it gives the backend an
  // update in which to publish.
  for (int i = 0; i < 30 && LobbySystem_Get().state != 2; ++i) Frames(1);
  ASSERT_EQ(LobbySystem_Get().state, 2);
  Frames(1);
  const uint64_t id = backend_.CurrentLobbyId();
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Data(id, "Attribute 0"), "5");
  EXPECT_EQ(Data(id, "MaxPlayers"), "8");
  EXPECT_EQ(Data(id, "PrivateSlots"), "2");
  EXPECT_EQ(Data(id, "LobbyType"), "0");
  EXPECT_EQ(Data(id, "Hidden"), "0");
  EXPECT_EQ(Data(id, "Passworded"), "1");
  // The blob is written as two lower-case digits per byte, so 64 characters stand for 32 bytes,
  // starting at settings[20].
  const std::string blob = Data(id, "Binary Blob");
  EXPECT_EQ(blob.size(), 64u);
  EXPECT_EQ(blob.substr(0, 6), "00ab10");
  EXPECT_EQ(Data(id, "HostName"), "Wren");
  EXPECT_EQ(Data(id, "HostID"), "0000000000001092");
  char presence[40];
  PlatStore_RichPresence("connect", presence, sizeof presence);
  EXPECT_EQ(std::string(presence), "+connect_" + std::to_string(id));
  ASSERT_EQ(Lobby_GetNumPlayers(), 1u);  // the host is a member of its own lobby
  EXPECT_EQ(Data(id, "NumPlayers"), "1");
  // The host asked for no kind of seat and took a private one.
  EXPECT_EQ(Data(id, "FreePublicSlots"), "6");
  Lobby* lobby = LobbySystem_Get().lobby;
  LobbyPlayer* host = Lobby_GetLocalPlayer();
  const int32_t publicSeat = 1;
  // The seat kind is a 32-bit value at byte 16 of the identity. Setting it to 1 moves the host
  // from a private to a public seat.
  std::memcpy(host->info.identity + 16, &publicSeat, 4);
  StoreLobby_PublishCounts(lobby, nullptr);
  EXPECT_EQ(Data(id, "FreePublicSlots"), "5");  // 8 - 2 private - the host
  // The player passed here is left out of the counts although it is still in the lobby: players go
  // from 1 to 0 and the free public seats from 5 back to 6.
  StoreLobby_PublishCounts(lobby, host);        // the host leaving
  EXPECT_EQ(Data(id, "FreePublicSlots"), "6");
  EXPECT_EQ(Data(id, "NumPlayers"), "0");

  EXPECT_TRUE(backend_.ShowInviteOverlay());
  PlatStore_LastInvite(presence, sizeof presence);
  EXPECT_EQ(std::string(presence), "+connect_" + std::to_string(id));

  Lobby_Leave(27);
  // After leaving, both the current lobby id and the "connect" presence must be empty, or the user
  // would still advertise a lobby it is no longer in.
  Frames(2);
  EXPECT_EQ(LobbySystem_Get().state, 0);
  EXPECT_EQ(backend_.CurrentLobbyId(), 0u);
  PlatStore_RichPresence("connect", presence, sizeof presence);
  EXPECT_EQ(std::string(presence), "");
}

// "HostID" names whoever hosts the lobby now: a migration hands the role to
// another member, and the lobby's owner publishes that member.
TEST_F(StoreLobbyTest, HostIdFollowsTheLobbysHost) {
  const uint8_t settings[kLobbySettingsBytes] = {};
  Lobby_Create(8, 0, 2, settings);
  for (int i = 0; i < 30 && LobbySystem_Get().state != 2; ++i) Frames(1);
  ASSERT_EQ(LobbySystem_Get().state, 2);
  Frames(1);
  const uint64_t id = backend_.CurrentLobbyId();
  ASSERT_EQ(Data(id, "HostID"), "0000000000001092");
  LobbyPlayer* host = Lobby_GetHostPlayer();
  ASSERT_NE(host, nullptr);
  const uint64_t next = 0x2233;
  // The migration is imitated by overwriting the host player in place: the first eight bytes of
  // the identity hold the user id. The local user still owns the store lobby and so still does the
  // publishing.
  std::memcpy(host->info.identity, &next, sizeof next);
  std::memcpy(host->info.name, u"Bo", 6);
  Frames(1);
  EXPECT_EQ(Data(id, "HostID"), "0000000000002233");
  EXPECT_EQ(Data(id, "HostName"), "Bo");
  Lobby_Leave(27);
  Frames(2);
}

TEST_F(StoreLobbyTest, SearchKeepsOnlyPossibleLobbies) {
  const std::string blob = std::string("01ff") + std::string(60, '0');
  const uint64_t good = OtherLobby(5000, "2", "8", blob.c_str());
  OtherLobby(5001, "17", "16");  // too many players
  OtherLobby(5002, "0", "0");    // no capacity
  OtherLobby(5003, "9", "8");    // more players than seats
  // Only the first pair is bad; the other 31 would parse as 0x11, so a parser that kept the good
  // bytes would fail the zero check at the end.
  const std::string bad = std::string("zz") + std::string(62, '1');
  const uint64_t badBlob = OtherLobby(5004, "1", "4", bad.c_str());
  const uint64_t hidden = OtherLobby(5005, "1", "4");
  // Its counts are valid, so the flag alone has to keep this lobby out.
  PlatStore_SetLobbyDataOf(hidden, "Hidden", "1");
  ASSERT_TRUE(Search());
  LobbySystem& s = LobbySystem_Get();
  // Of six lobbies, three fail on their counts and one is hidden. A bad blob does not drop its
  // lobby.
  ASSERT_EQ(s.resultCount, 2u);
  // The order of results is not assumed. If an id is missing, the fallback picks the other entry
  // and the assertions below catch it.
  const LobbySearchEntry* g = s.results[0].lobbyId == good ? &s.results[0] : &s.results[1];
  const LobbySearchEntry* b = s.results[0].lobbyId == badBlob ? &s.results[0] : &s.results[1];
  ASSERT_EQ(g->lobbyId, good);
  ASSERT_EQ(b->lobbyId, badBlob);
  EXPECT_EQ(g->hostId, 5000u);
  EXPECT_EQ(g->playerCount, 2u);
  EXPECT_EQ(g->capacity, 8u);
  EXPECT_EQ(g->attributes[2], 7);
  EXPECT_EQ(g->blob[0], 0x01);
  EXPECT_EQ(g->blob[1], 0xFF);
  EXPECT_EQ(std::u16string(g->name), u"Yard");
  for (uint8_t byte : b->blob) EXPECT_EQ(byte, 0);  // a bad digit zeroes the whole blob
}

// Each lobby found takes the store's ping to it: the milliseconds (held to
// 32767); a lobby the store cannot ping keeps none (read as "not yet").
TEST_F(StoreLobbyTest, FoundLobbiesTakeTheStoresPings) {
  const uint64_t near = OtherLobby(5000, "1", "4"), far = OtherLobby(5001, "1", "4");
  const uint64_t unknown = OtherLobby(5002, "1", "4");
  PlatStore_SetPing(near, 12);
  PlatStore_SetPing(far, 40000);
  ASSERT_TRUE(Search());
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(s.resultCount, 3u);
  // Pings are written into the entries of the last search, so the search has to come first.
  EXPECT_TRUE(backend_.MeasurePings());
  EXPECT_TRUE(backend_.pingsMeasured);
  for (uint32_t i = 0; i < s.resultCount; ++i) {
    const LobbySearchEntry& e = s.results[i];
    const uint16_t expected = e.lobbyId == near ? 12 : e.lobbyId == far ? 32767 : 0;
    EXPECT_EQ(e.ping, expected) << (e.lobbyId == unknown ? "unknown" : "pinged");
  }
}

TEST_F(StoreLobbyTest, JoinTakesTheHostOnlyAmongTheMembers) {
  const uint64_t id = OtherLobby(5000, "1", "4");
  PlatStore_AddLobbyMember(id, 5000);
  const uint64_t stranger = OtherLobby(6000, "1", "4");
  PlatStore_AddLobbyMember(stranger, 6000);
  // Replaces the owner's id, so the lobby differs from the first one in naming a host who is not a
  // member.
  PlatStore_SetLobbyDataOf(stranger, "HostID", "0000000000000007");  // nobody in that lobby
  LobbySystem& s = LobbySystem_Get();
  struct Case {
    uint64_t lobby;
    bool connects;
    uint64_t host;
  };
  for (const Case& c : {Case{id, true, 5000}, Case{stranger, false, 0}}) {
    s.resultCount = 1;
    // The entry is filled by hand instead of by a search, and cleared first so nothing of the
    // previous case remains.
    s.results[0] = LobbySearchEntry{};
    s.results[0].lobbyId = c.lobby;
    s.results[0].capacity = 4;
    Lobby_JoinSearchResult(0, false);
    ASSERT_EQ(s.state, 4);
    Frames(3);
    // State 5 is reached only when the named host was accepted; the second case must not get
    // there.
    EXPECT_EQ(s.state == 5, c.connects) << s.state;
    if (c.connects) {
      StoreClientConnection* client = static_cast<StoreClientConnection*>(s.client);
      EXPECT_EQ(client->host.peerId, c.host);
    }
    // Leaving and clearing the store lobbies lets the next case start its join from idle.
    Lobby_Leave(27);
    Frames(3);
    Galaxy_ClearLobbies();
  }
}

// A member that takes over a lost host starts its first host connection:
// the store lobby's other members may knock on it, strangers may not.
TEST_F(StoreLobbyTest, NewHostOfAMigrationAdmitsTheLobbysMembers) {
  const uint64_t id = OtherLobby(5000, "2", "4");
  PlatStore_AddLobbyMember(id, 5000);
  PlatStore_AddLobbyMember(id, 7000);
  LobbySystem& s = LobbySystem_Get();
  s.resultCount = 1;
  s.results[0] = LobbySearchEntry{};
  s.results[0].lobbyId = id;
  s.results[0].capacity = 4;
  Lobby_JoinSearchResult(0, false);
  Frames(3);
  ASSERT_EQ(s.state, 5);
  // A joined client has no host connection yet, so the membership check must be installed on the
  // one the takeover creates.
  ASSERT_EQ(s.host, nullptr);
  Lobby_BecomeMigrationHost();
  ASSERT_TRUE(Lobby_IsHost());
  const uint8_t hello[kStoreRecordHeader] = {kStoreConnHello, 0, 0, 0, 0, 0, 0, 0};
  // The hello goes straight to the receiver, past the packet layer, so only the membership check
  // decides whether a member record is opened.
  StoreHostConnection_Receive(hello, sizeof hello, 9999, 0x6982);
  EXPECT_EQ(s.host->MemberCount(), 0u);  // not in the store lobby
  StoreHostConnection_Receive(hello, sizeof hello, 7000, 0x6982);
  EXPECT_EQ(s.host->MemberCount(), 1u);
  Lobby_Leave(27);
  Frames(3);
}

TEST_F(StoreLobbyTest, GlueSearchKeepsAtMost512AndSkipsItsOwnLobby) {
  for (uint32_t i = 0; i < 600; ++i) OtherLobby(7000 + i, "1", "4");
  const char* keys[] = {"NumPlayers"};
  Galaxy_StartLobbySearch(nullptr, 0, keys, 1);
  GalaxyLobbySearch& g = Galaxy_LobbySearch();
  EXPECT_TRUE(g.searching);
  // If this second start were taken, it would disturb the results of the running search.
  Galaxy_StartLobbySearch(nullptr, 0, keys, 1);  // ignored while one runs
  for (int i = 0; i < 4 && g.searching; ++i) PlatStore_ProcessData();
  EXPECT_FALSE(g.searching);
  EXPECT_EQ(g.resultCount, kGalaxySearchResults);
  for (uint32_t i = 0; i < g.resultCount; ++i) ASSERT_TRUE(g.results[i].dataReceived);
  // The host id is filled in although only "NumPlayers" was asked for: 7000 is published as
  // 0000000000001b58.
  EXPECT_EQ(g.results[0].hostId, 7000u);  // "%016llx" with its leading zeros
  Galaxy_CancelLobbySearch();

  // The user's own hosted lobby is not among the results.
  TearDown();
  // Restarting the fixture removes the 600 lobbies, so the final count depends on two lobbies
  // only. The reference g is used across the restart, so the search object must stay the same one.
  SetUp();
  Lobby_Create(4, 0, 1, nullptr);
  for (int i = 0; i < 30 && LobbySystem_Get().state != 2; ++i) Frames(1);
  const uint64_t own = backend_.CurrentLobbyId();
  ASSERT_NE(own, 0u);
  const uint64_t other = OtherLobby(5000, "1", "4");
  Galaxy_StartLobbySearch(nullptr, 0, keys, 1);
  for (int i = 0; i < 4 && g.searching; ++i) PlatStore_ProcessData();
  ASSERT_EQ(g.resultCount, 1u);
  EXPECT_EQ(g.results[0].lobbyId, other);
}

// Needs no fixture, since the parser works on its text argument alone.
TEST(StoreLobbyDataTest, HexBytes) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t value;
  };
  // Surrounding spaces and a 0x prefix are accepted. A sign, a stray letter, a prefix without
  // digits and an empty text are refused, as is "100", which is 256 and does not fit a byte.
  const Case cases[] = {{"ab", true, 0xAB}, {"0x1F", true, 0x1F}, {" 7 ", true, 7},  {"", false, 0},
                        {"-1", false, 0},   {"1g", false, 0},     {"100", false, 0}, {"0x", false, 0}};
  for (const Case& c : cases) {
    uint8_t v = 0;
    EXPECT_EQ(LobbyData_ParseHexByte(c.text, &v), c.ok) << c.text;
    // The output is compared only on success; what it holds after a failure is left open here.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
