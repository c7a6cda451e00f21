#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams/block_cipher.h"
#include "animation/services/lobby_search.h"
#include "animation/services/lobby_quick_match.h"
#include "app/console.h"
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_console.h"
#include "network/lobby/lobby_migration.h"
#include "network/lobby/lobby_system.h"
#include "game/flow/game_flow.h"
#include "network/online/automatch.h"
#include "network/online/chat.h"
#include "network/online/online_services.h"

namespace {

constexpr uint64_t kLocalUser = 1000;

struct Sent {
  uint32_t to;  // 0: broadcast
  uint16_t kind;
  std::vector<uint8_t> body;
};

class FakeHost final : public LobbyHostConnection {
 public:
  bool Start(uint32_t* tag) override {
    active = true;
    tag_ = tag ? *tag : 0;
    return startOk;
  }
  void Stop() override { active = false; }
  void DisconnectMember(const uint32_t* id, uint32_t reason) override { dropped.push_back({*id, uint16_t(reason), {}}); }
  void Update() override {}
  bool SendToMember(const uint32_t* id, uint16_t kind, uint32_t n, const uint8_t* b) override {
    sent.push_back({*id, kind, std::vector<uint8_t>(b, b + n)});
    return true;
  }
  bool Broadcast(uint16_t kind, uint32_t n, const uint8_t* b) override {
    sent.push_back({0, kind, std::vector<uint8_t>(b, b + n)});
    return true;
  }
  bool BroadcastExcept(uint16_t kind, uint32_t n, const uint8_t* b, const uint32_t*) override {
    return Broadcast(kind, n, b);
  }
  uint32_t Tag() override { return tag_; }
  uint32_t MemberCount() override { return 0; }
  bool Active() override { return active; }
  bool MemberUserId(const uint32_t* id, uint64_t* user) override {
    if (*id == 0 || *id > 16) return false;
    *user = users[*id];
    return true;
  }
  bool active = false;
  bool startOk = true;
  uint32_t tag_ = 0;
  uint64_t users[17] = {};
  std::vector<Sent> sent;
  std::vector<Sent> dropped;
};

FakeHost* g_host = nullptr;

class FakeClient final : public LobbyClientConnection {
 public:
  bool Connect(const NetAddress& host, uint32_t*, const uint8_t* request, uint32_t n) override {
    address = host;
    this->request.assign(request, request + n);
    state = 1;
    // The host's own client: its join goes straight to its host connection.
    if (g_host && g_host->active) {
      uint32_t id = 1;
      g_host->users[1] = kLocalUser;
      if (g_host->joinRequest(&id, n, request) == 0) {
        g_host->memberAccepted(&id);
        state = 2;
      }
    }
    return true;
  }
  void Disconnect(bool, uint32_t reason) override {
    closeReason = reason;
    state = 0;
  }
  void Update() override {}
  bool Send(uint16_t kind, uint32_t n, const uint8_t* b) override {
    sent.push_back({0, kind, std::vector<uint8_t>(b, b + n)});
    return true;
  }
  int32_t State() override { return state; }
  int32_t state = 0;
  uint32_t closeReason = 0;
  NetAddress address;
  std::vector<uint8_t> request;
  std::vector<Sent> sent;
};

FakeClient* g_client = nullptr;

class FakeTransport final : public NetTransportService {
 public:
  uint32_t BackendId() const override { return 0x7E57; }
  bool LocalUserId(StoreUserId* out) override {
    out->id = kLocalUser;
    out->spare = 0;
    return true;
  }
  LobbyHostConnection* CreateHostConnection() override { return g_host = new FakeHost; }
  LobbyClientConnection* CreateClientConnection(bool refuse) override {
    return refuse ? nullptr : (g_client = new FakeClient);
  }
};

// A backend whose search holds one lobby with a known host.
class FakeBackend final : public LobbyBackend {
 public:
  uint32_t BackendId() const override { return 0x7E58; }
  bool JoinSearchResult(uint32_t, NetAddress* address, uint32_t* ports) override {
    address->peerId = 2000;
    address->hasPeerId = 1;
    *ports = 27010 | (27010u << 16);
    return true;
  }
  void LocalUserName(char16_t* out, uint32_t capacity) override {
    const char16_t name[] = u"Wren";
    for (uint32_t i = 0; i < capacity; ++i) out[i] = i < 4 ? name[i] : 0;
  }
  // A search finds the offered lobbies.
  void StartSearch(uint32_t) override {
    LobbySystem& s = LobbySystem_Get();
    s.resultCount = 0;
    for (const LobbySearchEntry& e : offered) s.results[s.resultCount++] = e;
  }
  uint64_t CurrentLobbyId() override { return ownLobbyId; }
  std::vector<LobbySearchEntry> offered;
  uint64_t ownLobbyId = 0;
};

float Tenth() { return 0.1f; }

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = OnlineLink_State();
    OnlineLink_State().status = 2;
    OnlineLink_State().level = 1;
    OnlineServices_SetCurrent(kOnlineTransport, &transport_);
    OnlineServices_SetCurrent(kOnlineLobbyBackend, &backend_);
    LobbySystem_SetFrameSeconds(&Tenth);
    LobbySystem_Startup();
    ASSERT_TRUE(LobbySystem_Get().initialised);
  }
  void TearDown() override {
    LobbySystem_Reset();
    g_host = nullptr;
    g_client = nullptr;
    LobbySystem_SetFrameSeconds(nullptr);
    OnlineServices_SetCurrent(kOnlineTransport, nullptr);
    OnlineServices_SetCurrent(kOnlineLobbyBackend, nullptr);
    OnlineLink_State() = saved_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) LobbySystem_Update();
  }
  // Hosts a lobby of `max` players with `teams` teams and runs it to state 2.
  void Host(uint32_t max, uint8_t teams) {
    uint8_t settings[kLobbySettingsBytes] = {};
    Lobby_Create(max, 0, teams, settings);
    ASSERT_EQ(LobbySystem_Get().state, 1);
    Frames(2);
    ASSERT_EQ(LobbySystem_Get().state, 2);
  }
  static std::vector<uint8_t> JoinRequest(uint64_t user, const char16_t* name, const char16_t* password = u"") {
    std::vector<uint8_t> r(kLobbyJoinBytes, 0);
    for (int i = 0; i < 8; ++i) r[i] = uint8_t(user >> (8 * i));
    for (uint32_t i = 0; name[i] && i < 40; ++i) {
      r[32 + 2 * i] = uint8_t(name[i]);
      r[33 + 2 * i] = uint8_t(name[i] >> 8);
    }
    for (uint32_t i = 0; password[i]; ++i) r[168 + 2 * i] = uint8_t(password[i]);
    Tea_Encrypt(r.data() + 168, 64);
    return r;
  }
  uint32_t Join(uint32_t id, uint64_t user, const std::vector<uint8_t>& request) {
    g_host->users[id] = user;
    return g_host->joinRequest(&id, uint32_t(request.size()), request.data());
  }
  OnlineLinkState saved_;
  FakeTransport transport_;
  FakeBackend backend_;
};

TEST_F(LobbyTest, HostCreatesJoinsItselfAndTakesMembers) {
  Host(4, 2);
  LobbySystem& s = LobbySystem_Get();
  EXPECT_TRUE(Lobby_IsHost());
  ASSERT_EQ(Lobby_GetNumPlayers(), 1u);
  LobbyPlayer* self = Lobby_GetLocalPlayer();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(s.lobby->data.hostMemberId, 1u);
  EXPECT_EQ(Lobby_GetHostPlayer(), self);
  EXPECT_EQ(std::u16string(self->info.name), u"Wren");

  EXPECT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);
  ASSERT_EQ(Lobby_GetNumPlayers(), 2u);
  LobbyPlayer* ash = Lobby_FindPlayerByMemberId(2);
  ASSERT_NE(ash, nullptr);
  EXPECT_EQ(ash->info.seats, 1);
  EXPECT_LT(ash->info.team, 2);
  EXPECT_FALSE(ash->flags & kLobbyPlayerLocal);

  // The next frame sends the new member everybody's info and the lobby data.
  g_host->sent.clear();
  Frames(1);
  int infosToAsh = 0, dataToAsh = 0;
  for (const Sent& m : g_host->sent) {
    if (m.to == 2 && m.kind == kLobbyMsgInfo) ++infosToAsh;
    if (m.to == 2 && m.kind == kLobbyMsgData) ++dataToAsh;
    EXPECT_NE(m.kind, kLobbyMsgPassword);
  }
  EXPECT_EQ(infosToAsh, 2);
  EXPECT_EQ(dataToAsh, 1);
}

TEST_F(LobbyTest, JoinRefusals) {
  struct Case {
    const char* what;
    uint32_t size;
    uint8_t phase;
    uint8_t extraSeats;
    uint64_t claimed;
    const char16_t* password;
    uint32_t expected;
  };
  const Case cases[] = {
      {"a body of another size", 100, 0, 0, 2000, u"", kLobbyJoinUnknown},
      {"a match already running", kLobbyJoinBytes, 5, 0, 2000, u"", kLobbyJoinInProgress},
      {"more seats than are free", kLobbyJoinBytes, 0, 3, 2000, u"", kLobbyJoinFull},
      {"a wrong password", kLobbyJoinBytes, 0, 0, 2000, u"oak", kLobbyJoinPassword},
      {"another user's identity", kLobbyJoinBytes, 0, 0, 3000, u"elm", kLobbyJoinRefused},
      {"a stray rejoin", kLobbyRejoinBytes, 0, 0, 2000, u"elm", kLobbyJoinRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host(2, 1);
    LobbySystem& s = LobbySystem_Get();
    std::u16string pw = u"elm";
    std::memcpy(s.password, pw.c_str(), (pw.size() + 1) * 2);
    s.lobby->data.phase = c.phase;
    std::vector<uint8_t> r = JoinRequest(c.claimed, u"Ash", c.password);
    r[104] = c.extraSeats;
    r.resize(c.size);
    EXPECT_EQ(Join(2, 2000, r), c.expected);
    EXPECT_EQ(Lobby_GetNumPlayers(), 1u);
    LobbySystem_Reset();
    OnlineServices_SetCurrent(kOnlineTransport, &transport_);
    OnlineServices_SetCurrent(kOnlineLobbyBackend, &backend_);
    LobbySystem_Startup();
  }
}

TEST_F(LobbyTest, FullLobbyAndRightPasswordAndUnterminatedName) {
  Host(2, 1);
  LobbySystem& s = LobbySystem_Get();
  std::memcpy(s.password, u"elm", 8);
  std::vector<uint8_t> r = JoinRequest(2000, u"Ash", u"elm");
  for (uint32_t i = 32; i < 98; ++i) r[i] = 'A';  // a name without a terminator
  EXPECT_EQ(Join(2, 2000, r), 0u);
  LobbyPlayer* ash = Lobby_FindPlayerByMemberId(2);
  ASSERT_NE(ash, nullptr);
  EXPECT_EQ(ash->info.name[kLobbyNameChars - 1], 0);
  EXPECT_EQ(std::u16string(ash->info.name).size(), kLobbyNameChars - 1);
  EXPECT_EQ(Join(3, 3000, JoinRequest(3000, u"Fir", u"elm")), uint32_t(kLobbyJoinFull));
}

TEST_F(LobbyTest, HostileMemberStatusChangesNothingItShouldNot) {
  Host(8, 2);
  ASSERT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);
  LobbyPlayer* ash = Lobby_FindPlayerByMemberId(2);
  const uint8_t before = ash->info.team;
  uint8_t st[kLobbyStatusBytes] = {};
  st[2] = 200;  // no such team
  st[44] = 127;
  uint32_t id = 2;
  g_host->message(&id, kLobbyMsgStatus, kLobbyStatusBytes, st);
  EXPECT_EQ(ash->info.team, before);
  EXPECT_EQ(ash->info.rating, 10);
  // A short status and the host's own kinds from a member change nothing.
  st[0] = 1;
  g_host->message(&id, kLobbyMsgStatus, 20, st);
  EXPECT_EQ(ash->info.ready, 0);
  uint8_t data[kLobbyDataBytes] = {};
  data[9] = 1;
  g_host->message(&id, kLobbyMsgData, kLobbyDataBytes, data);
  EXPECT_EQ(LobbySystem_Get().lobby->data.maxPlayers, 8);
  // A valid request to the other team moves the member.
  st[2] = uint8_t(1 - before);
  g_host->message(&id, kLobbyMsgStatus, kLobbyStatusBytes, st);
  EXPECT_EQ(ash->info.team, 1 - before);
  EXPECT_EQ(ash->info.ready, 1);
}

TEST_F(LobbyTest, TeamsChosenAmongTheSmallestAndCutFromFourToTwo) {
  Host(8, 4);
  LobbySystem& s = LobbySystem_Get();
  for (uint32_t id = 2; id <= 4; ++id) ASSERT_EQ(Join(id, 1000 * id, JoinRequest(1000 * id, u"M")), 0u);
  // Four members over four teams: one each.
  for (uint32_t t = 0; t < 4; ++t) EXPECT_EQ(s.lobby->teams[t].count, 1u) << t;
  s.balanceInLobby = true;
  ASSERT_TRUE(Lobby_SetTeamCount(2));
  EXPECT_EQ(s.lobby->data.teamCount, 2);
  EXPECT_EQ(s.lobby->teams[0].count, 2u);
  EXPECT_EQ(s.lobby->teams[1].count, 2u);
  EXPECT_EQ(s.lobby->teams[2].count, 0u);
  for (uint32_t i = 0; i < s.lobby->memberCount; ++i) EXPECT_LT(s.lobby->players[i]->info.team, 2);
}

TEST_F(LobbyTest, BalanceMovesFromTheLargestTeam) {
  Host(8, 2);
  LobbySystem& s = LobbySystem_Get();
  for (uint32_t id = 2; id <= 4; ++id) ASSERT_EQ(Join(id, 1000 * id, JoinRequest(1000 * id, u"M")), 0u);
  for (uint32_t i = 0; i < s.lobby->memberCount; ++i) LobbyPlayer_SetTeam(s.lobby->players[i], 0);
  ASSERT_EQ(s.lobby->teams[0].count, 4u);
  Lobby_BalanceTeams();  // off by default: nothing moves
  EXPECT_EQ(s.lobby->teams[0].count, 4u);
  s.balanceInLobby = true;
  Lobby_BalanceTeams();
  EXPECT_EQ(s.lobby->teams[0].count, 2u);
  EXPECT_EQ(s.lobby->teams[1].count, 2u);
}

TEST_F(LobbyTest, HostRunsTheMatchAndBack) {
  Host(4, 1);
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);
  ASSERT_TRUE(Lobby_CanStartGame());
  Lobby_StartGame();
  EXPECT_EQ(s.state, 11);
  Frames(1);
  EXPECT_EQ(s.state, 13);
  EXPECT_EQ(s.lobby->data.phase, 4);
  // Nobody has joined the network game: the handshake waits.
  Frames(3);
  EXPECT_EQ(s.state, 13);
  // The network game marks each member whose player it took, found by its
  // store user; a user that is no member marks nothing.
  uint8_t user[16] = {};
  user[0] = 2000 & 0xFF;
  user[1] = 2000 >> 8;
  uint8_t stranger[16] = {};
  stranger[0] = 77;
  EXPECT_FALSE(Lobby_MarkMemberInNetGame(stranger, 1005));
  EXPECT_TRUE(Lobby_MarkMemberInNetGame(Lobby_GetLocalPlayer()->info.identity, 1000));
  Frames(1);
  EXPECT_EQ(s.state, 13);
  ASSERT_TRUE(Lobby_MarkMemberInNetGame(user, 1001));
  uint8_t identity[32] = {};
  std::memcpy(identity, user, 16);
  ASSERT_NE(Lobby_FindPlayerByIdentity(identity), nullptr);
  EXPECT_EQ(Lobby_FindPlayerByIdentity(identity)->info.netPlayerId, 1001u);
  Frames(1);
  EXPECT_EQ(s.state, 14);
  Frames(1);
  EXPECT_EQ(s.state, 15);
  EXPECT_EQ(s.lobby->data.phase, 6);
  Lobby_EndGame();
  EXPECT_EQ(s.state, 16);
  EXPECT_EQ(s.lobby->data.matchCounter, 2);
  Frames(1);
  EXPECT_EQ(s.state, 17);
  for (uint32_t i = 0; i < s.lobby->memberCount; ++i) s.lobby->players[i]->info.enteredGame = 0;
  Frames(2);
  EXPECT_EQ(s.state, 17) << "the level is not left yet";
  // The game flow leaves the match's level for the front end: the lobby
  // takes its players back.
  const int32_t mode = GameFlow_Vars().mode.current;
  GameFlow_Vars().mode.current = kTopModeFrontEnd;
  Frames(2);
  GameFlow_Vars().mode.current = mode;
  EXPECT_TRUE(s.returnNow);
  EXPECT_EQ(s.state, 2);
  EXPECT_EQ(s.lobby->data.phase, 0);
}

TEST_F(LobbyTest, HandshakeDropsMembersThatNeverJoin) {
  Host(4, 1);
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);
  Lobby_StartGame();
  Frames(1);
  Lobby_GetLocalPlayer()->info.joinedNetGame = 1;
  int frames = 0;
  while (s.state == 13 && frames < 400) {
    Frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 295);  // the 30 s wait
  EXPECT_EQ(s.state, 14);
  EXPECT_EQ(Lobby_GetNumPlayers(), 1u);
  ASSERT_FALSE(g_host->dropped.empty());
  EXPECT_EQ(g_host->dropped.back().to, 2u);
  EXPECT_EQ(g_host->dropped.back().kind, 4);
}

TEST_F(LobbyTest, LeaveEndsInNineteenThenIdle) {
  Host(4, 1);
  LobbySystem& s = LobbySystem_Get();
  Lobby_Leave(27);
  EXPECT_EQ(s.state, 19);
  EXPECT_EQ(s.errorCode, 27);
  EXPECT_EQ(s.lobby, nullptr);
  Lobby_Leave(27);  // a second leave with the same reason changes nothing
  EXPECT_EQ(s.state, 19);
  Frames(1);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.errorCode, 0);  // the user's own leave is cleared leaving 19

  Host(4, 1);
  s.errorCode = 29;
  Lobby_Leave(11);
  EXPECT_EQ(s.errorCode, 29);
  Lobby_Leave(3);
  EXPECT_EQ(s.errorCode, 29);
}

TEST_F(LobbyTest, ReasonMaps) {
  const int32_t leave[][2] = {{0, 2}, {2, 2}, {3, 3}, {8, 6}, {10, 7}, {11, 4}, {20, 5}, {22, 10}, {23, 8}, {27, 1}};
  for (const auto& c : leave) EXPECT_EQ(Lobby_LeaveCloseReason(c[0]), uint32_t(c[1])) << c[0];
  const int32_t close[][2] = {{2, 2}, {3, 3}, {4, 11}, {5, 20}, {6, 8}, {7, 10}, {8, 23},
                              {9, 24}, {10, 22}, {11, 9}, {12, 26}, {99, 20}};
  for (const auto& c : close) EXPECT_EQ(Lobby_CloseErrorCode(uint32_t(c[0]), nullptr), c[1]) << c[0];
}

// ---- the member's side

class LobbyMemberTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    LobbySystem& s = LobbySystem_Get();
    s.resultCount = 1;
    s.results[0] = LobbySearchEntry{};
    s.results[0].lobbyId = 77;
    s.results[0].capacity = 4;
    Lobby_JoinSearchResult(0, false);
    ASSERT_EQ(s.state, 4);
    Frames(1);
    ASSERT_EQ(s.state, 5);
    ASSERT_NE(g_client, nullptr);
    EXPECT_EQ(g_client->address.peerId, 2000u);
    ASSERT_EQ(g_client->request.size(), kLobbyJoinBytes);
    g_client->state = 2;
  }
  void HostSays(uint16_t kind, const uint8_t* body, uint32_t size) { g_client->message(kind, size, body); }
  void SendData(uint8_t phase, uint8_t teams = 2) {
    LobbyData d;
    d.maxPlayers = 4;
    d.teamCount = teams;
    d.phase = phase;
    d.hostMemberId = 1;
    uint8_t b[kLobbyDataBytes];
    LobbyData_Pack(d, b);
    HostSays(kLobbyMsgData, b, kLobbyDataBytes);
  }
  void SendInfo(uint64_t user, uint32_t memberId, uint8_t team, int8_t rating = 0) {
    LobbyPlayerInfo info;
    for (int i = 0; i < 8; ++i) info.identity[i] = uint8_t(user >> (8 * i));
    info.memberId = memberId;
    info.team = team;
    info.rating = rating;
    uint8_t b[kLobbyInfoBytes];
    LobbyPlayerInfo_Pack(info, b);
    HostSays(kLobbyMsgInfo, b, kLobbyInfoBytes);
  }
};

TEST_F(LobbyMemberTest, JoinsAndFollowsTheHostIntoTheMatch) {
  LobbySystem& s = LobbySystem_Get();
  EXPECT_EQ(LobbyIdentity_UserId(g_client->request.data()), kLocalUser);
  SendData(0);
  SendInfo(2000, 1, 0);
  SendInfo(kLocalUser, 2, 1);
  Frames(2);
  EXPECT_EQ(s.state, 2);
  EXPECT_EQ(Lobby_GetNumPlayers(), 2u);
  ASSERT_NE(Lobby_GetLocalPlayer(), nullptr);
  EXPECT_EQ(Lobby_GetLocalPlayer()->info.memberId, 2u);
  EXPECT_EQ(Lobby_GetHostPlayer()->info.memberId, 1u);
  SendData(4);
  Frames(1);
  EXPECT_EQ(s.state, 13);
  SendData(5);
  Frames(1);
  EXPECT_EQ(s.state, 14);
  Frames(1);
  EXPECT_EQ(s.state, 15);
  // The host removes the other member; then the host closes the lobby.
  uint8_t id[4] = {1, 0, 0, 0};
  HostSays(kLobbyMsgRemoved, id, 4);
  EXPECT_EQ(Lobby_GetNumPlayers(), 1u);
  g_client->connectionLost(3);
  EXPECT_EQ(s.errorCode, 3);
}

TEST_F(LobbyMemberTest, HostilePicturesChangeNothing) {
  LobbySystem& s = LobbySystem_Get();
  SendData(0);
  SendInfo(2000, 1, 0);
  Frames(2);
  ASSERT_EQ(Lobby_GetNumPlayers(), 1u);
  // 17 players, a team count of 9, short bodies, a state for nobody.
  uint8_t d[kLobbyDataBytes] = {};
  d[9] = 17;
  HostSays(kLobbyMsgData, d, kLobbyDataBytes);
  EXPECT_EQ(s.lobby->data.maxPlayers, 4);
  d[9] = 4;
  d[11] = 9;
  HostSays(kLobbyMsgData, d, kLobbyDataBytes);
  EXPECT_EQ(s.lobby->data.teamCount, 4);
  HostSays(kLobbyMsgInfo, d, 40);
  HostSays(kLobbyMsgData, d, 10);
  uint8_t state[kLobbyMemberStateBytes] = {};
  state[96] = 9;
  HostSays(kLobbyMsgMemberState, state, kLobbyMemberStateBytes);
  EXPECT_EQ(Lobby_GetNumPlayers(), 1u);
  // More members than the lobby holds are never added.
  for (uint32_t i = 0; i < 20; ++i) SendInfo(5000 + i, 10 + i, 200);
  EXPECT_EQ(Lobby_GetNumPlayers(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_LE(s.lobby->players[i]->info.team, kLobbyNoTeam);
}

TEST_F(LobbyMemberTest, WaitsExpireWithTheirCodes) {
  LobbySystem& s = LobbySystem_Get();
  int frames = 0;
  while (s.state == 5 && frames < 1300) {
    Frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 1195);  // the accept wait: 120 s
  EXPECT_EQ(s.state, 19);
  EXPECT_EQ(s.errorCode, 11);
}

// A backend whose platform never finishes a step.
class StuckBackend final : public LobbyBackend {
 public:
  uint32_t BackendId() const override { return 0x7E59; }
  bool UpdateMaxMembers() override { return false; }
  bool SetHidden() override { return false; }
  bool ClearHidden() override { return false; }
  bool PollScoreUpload() override { return false; }
  bool ApproveJoin() override { return false; }
};

TEST_F(LobbyTest, EveryWaitExpiresWithItsCode) {
  struct Case {
    int32_t state;
    bool host;
    float seconds;   // the wait
    int32_t after;   // the state it ends in
    int32_t error;   // the error stored
  };
  const Case cases[] = {
      {1, true, 10, 19, 11},  {3, false, 30, 19, 9},   {4, false, 120, 19, 11}, {5, false, 120, 19, 11},
      {6, false, 120, 19, 11}, {12, true, 20, 19, 11}, {14, true, 30, 19, 11},  {16, true, 60, 17, 11},
      {18, true, 10, 19, 11},
  };
  StuckBackend stuck;
  OnlineServices_SetCurrent(kOnlineLobbyBackend, &stuck);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    LobbySystem& s = LobbySystem_Get();
    uint8_t settings[kLobbySettingsBytes] = {};
    if (c.host) {
      Lobby_Create(4, 0, 1, settings);
      LobbySystem_Update();  // the platform lobby never comes: no local member
    } else {
      s.resultCount = 1;
      s.results[0] = LobbySearchEntry{};
      s.results[0].capacity = 4;
      Lobby_JoinSearchResult(0, false);  // the stuck backend never gives the host's address
    }
    ASSERT_NE(s.lobby, nullptr);
    s.state = 0;
    s.lobby->data.phase = 7;  // state 18 waits while the match ends
    s.rememberedMatchCounter = 9;
    Lobby_SetState(c.state);
    s.errorCode = 0;
    int frames = 0;
    while (s.state == c.state && frames < 2000) {
      LobbySystem_Update();
      ++frames;
    }
    EXPECT_NEAR(frames * 0.1f, c.seconds, 0.25f);
    EXPECT_EQ(s.state, c.after);
    EXPECT_EQ(s.errorCode, c.error);
    LobbySystem_Reset();
    OnlineServices_SetCurrent(kOnlineTransport, &transport_);
    OnlineServices_SetCurrent(kOnlineLobbyBackend, &stuck);
    LobbySystem_Startup();
  }
  OnlineServices_SetCurrent(kOnlineLobbyBackend, &backend_);
}

TEST_F(LobbyTest, GameDataKindsOutsideTheirRangeAreRefused) {
  Host(4, 1);
  uint8_t b[4] = {};
  EXPECT_FALSE(Lobby_SendData(12, b, 4));
  EXPECT_FALSE(Lobby_SendData(3840, b, 4));
  EXPECT_TRUE(Lobby_SendData(13, b, 4));
}

// ---- chat between the host and a member

struct ChatPacket {
  uint64_t to;
  std::vector<uint8_t> payload;  // after the store envelope
};
std::vector<ChatPacket>& ChatSent() {
  static std::vector<ChatPacket> sent;
  return sent;
}
bool CaptureChat(uint64_t to, const uint8_t* packet, uint32_t size) {
  ChatSent().push_back({to, std::vector<uint8_t>(packet + 8, packet + size)});
  return true;
}

std::vector<std::string>& ConsoleLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CaptureLine(const char16_t* line, void*) {
  std::string s;
  for (; *line; ++line) s += char(*line);
  ConsoleLines().push_back(s);
}
// Runs a console line; its printed answer (empty when none) and result.
std::string Line(const char16_t* line, bool* result = nullptr) {
  ConsoleLines().clear();
  uint8_t ok = 0;
  Console_Execute(line, 0, 0, &ok, &CaptureLine, 4);
  if (result) *result = ok != 0;
  std::string out;
  for (const std::string& l : ConsoleLines()) out += (out.empty() ? "" : "\n") + l;
  return out;
}

class LobbyChatTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    LobbySystem_RegisterCommands();
    Chat_SetSendHook(&CaptureChat);
    ChatSent().clear();
    Host(4, 2);
    std::vector<uint8_t> ash = JoinRequest(2000, u"Ash");
    ash[109] = 1;  // Ash listens on text channel 0
    ASSERT_EQ(Join(2, 2000, ash), 0u);
    ASSERT_TRUE(Chat_SubscribeChannel(3, 0));
    Chat_SetActiveChannel(3, 0);
  }
  void TearDown() override {
    Chat_UnsubscribeChannel(3, 0);
    Chat_SetSendHook(nullptr);
    LobbyTest::TearDown();
  }
  void Say(const char16_t* text) {
    ChatMessage* out = Chat_OutgoingMessage();
    std::memset(out->text, 0, sizeof out->text);
    for (uint32_t i = 0; text[i] && i < kChatTextChars; ++i) out->text[i] = text[i];
    Line(u"Network.Chat.ConsumeMessage");
    Frames(1);
  }
  // A record as Ash's machine would send it.
  static std::vector<uint8_t> FromAsh(const char16_t* text, uint64_t claimed = 2000) {
    ChatMessage m;
    for (uint32_t i = 0; text[i] && i < kChatTextChars - 1; ++i) m.text[i] = text[i];
    m.sender.id = claimed;
    ChatMessage_Prepare(&m);
    std::vector<uint8_t> b(kChatWireHeader + 2 * kChatTextChars);
    b.resize(ChatMessage_Pack(m, b.data(), uint32_t(b.size())));
    return b;
  }
  static std::u16string Text(uint32_t age) {
    const ChatMessage* m = Chat_GetMessage(age);
    return m ? std::u16string(m->text) : u"<none>";
  }
  static std::u16string Sender(uint32_t age) {
    const ChatMessage* m = Chat_GetMessage(age);
    return m ? std::u16string(m->senderName) : u"<none>";
  }
};

TEST_F(LobbyChatTest, SentToListenersEchoedAndReceivedWithNames) {
  EXPECT_FALSE(Chat_SubscribeChannel(1, 0));  // already listening
  EXPECT_FALSE(Chat_SubscribeChannel(1, 8));
  EXPECT_FALSE(Chat_SubscribeChannel(2, 0));
  Say(u"hello");
  ASSERT_EQ(ChatSent().size(), 1u);
  EXPECT_EQ(ChatSent()[0].to, 2000u);
  EXPECT_EQ(ChatSent()[0].payload.size(), 2u * 5 + 38);
  EXPECT_EQ(Text(0), u"hello");
  EXPECT_EQ(Sender(0), u"Wren");
  EXPECT_EQ(Chat_OutgoingMessage()->length, 0u);  // emptied once sent

  const std::vector<uint8_t> reply = FromAsh(u"hi back");
  Chat_ReceivePacket(reply.data(), uint32_t(reply.size()), 2000);
  EXPECT_EQ(Text(0), u"hi back");
  EXPECT_EQ(Sender(0), u"Ash");
  EXPECT_EQ(Text(1), u"hello");
  EXPECT_EQ(Line(u"Network.Chat.GetTextBlob 0"), "Wren: hello\nAsh: hi back");
  EXPECT_EQ(Line(u"Network.Chat.IsNewTextAvailable"), "1");
  Line(u"Network.Chat.ClearNewTextAvailable");
  EXPECT_EQ(Line(u"Network.Chat.IsNewTextAvailable"), "0");

  // A member not listening on the active channel gets nothing.
  Chat_SetActiveChannel(1, 3);
  Say(u"elsewhere");
  EXPECT_EQ(ChatSent().size(), 1u);
}

TEST_F(LobbyChatTest, MutesBothWays) {
  LobbyPlayer* ash = Lobby_FindPlayerByMemberId(2);
  ASSERT_NE(ash, nullptr);
  // Ash muted the local player: its mask has the local position (member id 1 -> 0).
  ash->info.chatBlock[4] = 1;
  Frames(1);
  Say(u"unheard");
  EXPECT_TRUE(ChatSent().empty());
  ash->info.chatBlock[4] = 0;
  // The local player muted Ash: nothing from Ash lands, nothing goes to Ash.
  Line(u"Network.Lobby.TogglePlayerMuted 1");
  EXPECT_EQ(Line(u"Network.Lobby.IsPlayerMuted 1"), "1");
  EXPECT_EQ(Chat_ComputeMuteMask(), 2u);
  const std::vector<uint8_t> b = FromAsh(u"ignored");
  Chat_ReceivePacket(b.data(), uint32_t(b.size()), 2000);
  EXPECT_EQ(Text(0), u"unheard");  // only the local echo is in the ring
  Say(u"also unheard");
  EXPECT_TRUE(ChatSent().empty());
}

TEST_F(LobbyChatTest, RingKeepsTheNewestFiveAndLongTextIsCut) {
  const char16_t* texts[] = {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"};
  for (const char16_t* t : texts) Say(t);
  EXPECT_EQ(Chat_ReceivedCount(), 5u);
  EXPECT_EQ(Text(0), u"m6");
  EXPECT_EQ(Text(4), u"m2");
  EXPECT_EQ(Text(5), u"<none>");
  EXPECT_EQ(Line(u"Network.Chat.GetTextBlob 0"), "Wren: m2\nWren: m3\nWren: m4\nWren: m5\nWren: m6");

  std::u16string longText(200, u'x');
  ChatMessage m;
  for (uint32_t i = 0; i < kChatTextChars; ++i) m.text[i] = longText[i];
  EXPECT_TRUE(ChatMessage_Prepare(&m));
  EXPECT_EQ(m.length, 127u);
}

TEST_F(LobbyChatTest, HostileRecordsAreDropped) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t sender;
  };
  std::vector<uint8_t> length128 = FromAsh(u"x");
  length128[12] = 128;
  length128.resize(kChatWireHeader + 2 * 128 + 2, 'x');
  std::vector<uint8_t> length2049 = FromAsh(u"x");
  length2049[12] = 0x01;
  length2049[13] = 0x08;
  std::vector<uint8_t> shortPayload = FromAsh(u"four");
  shortPayload.resize(shortPayload.size() - 4);
  std::vector<uint8_t> badSum = FromAsh(u"four");
  badSum[4] ^= 0x55;
  const Case cases[] = {
      {"another sender than the packet's", FromAsh(u"spoof", 3000), 2000},
      {"a record naming someone else", FromAsh(u"spoof", 2000), 3000},
      {"length 128", length128, 2000},
      {"length 2049", length2049, 2000},
      {"a payload shorter than its length", shortPayload, 2000},
      {"a wrong checksum", badSum, 2000},
      {"no header", std::vector<uint8_t>(10, 0), 2000},
  };
  for (const Case& c : cases) {
    Chat_ReceivePacket(c.bytes.data(), uint32_t(c.bytes.size()), c.sender);
    EXPECT_EQ(Chat_ReceivedCount(), 0u) << c.what;
  }
  // A peer's from-server flag does not make its line the server's.
  std::vector<uint8_t> server = FromAsh(u"obey");
  server[33] = 1;
  Chat_ReceivePacket(server.data(), uint32_t(server.size()), 2000);
  EXPECT_EQ(Sender(0), u"Ash");
}

// ---- the console

TEST_F(LobbyChatTest, PredicatesMembersAndPassword) {
  struct Row {
    const char16_t* line;
    const char* printed;
    bool result;
  };
  const Row rows[] = {
      {u"Network.Lobby.IsPreGame", "1", true},        {u"Network.Lobby.IsHost", "1", true},
      {u"Network.Lobby.IsCreating", "0", true},       {u"Network.Lobby.IsMigrating", "0", true},
      {u"Network.Lobby.IsNull", "0", true},           {u"Network.Lobby.GetNumPlayers", "2", true},
      {u"Network.Lobby.GetPlayerName 1", "Ash", true}, {u"Network.Lobby.GetPlayerName 2", "", false},
      {u"Network.Lobby.IsPlayerHost 0", "1", true},   {u"Network.Lobby.IsPlayerHost 1", "0", true},
      {u"Network.Lobby.GetPlayerNameTeam0 5", "", false}, {u"Network.Lobby.GetTeamName3 0", "<missing string>", true},
      {u"Network.Lobby.GetTeamName1 1", "", false},
  };
  for (const Row& r : rows) {
    bool result = false;
    EXPECT_EQ(Line(r.line, &result), r.printed) << std::string(r.line, r.line + std::char_traits<char16_t>::length(r.line));
    EXPECT_EQ(result, r.result);
  }
  EXPECT_EQ(Line(u"Lobby.Password secret"), "You cannot set a password while connected to a game");
  Lobby_Leave(27);
  Frames(3);
  ASSERT_EQ(LobbySystem_Get().lobby, nullptr);
  EXPECT_EQ(Line(u"Network.Lobby.IsNull"), "1");
  EXPECT_EQ(Line(u"Network.Lobby.GetNumPlayers"), "");
  EXPECT_EQ(Line(u"Lobby.Password"), "No password is set");
  EXPECT_EQ(Line(u"Lobby.Password swordfish"), "Password set");
  // The password itself is never printed.
  EXPECT_EQ(Line(u"Lobby.Password"), "A password is set");
  EXPECT_EQ(Line(u"Lobby.ClearPassword"), "password cleared");
  EXPECT_EQ(Line(u"Lobby.ClearPassword"), "no password to clear");
  EXPECT_TRUE(Console_FindCommand(u"Lobby.Password")->secret);
  EXPECT_TRUE(Console_FindCommand(u"Lobby.ClearPassword")->secret);
  // A second registration leaves the first in place.
  ConsoleCommand* first = Console_FindCommand(u"Network.Lobby.IsHost");
  LobbyConsole_Register();
  EXPECT_EQ(Console_FindCommand(u"Network.Lobby.IsHost"), first);
}

// ---- host migration

class LobbyMigrationTest : public LobbyMemberTest {
 protected:
  void SetUp() override {
    LobbyMemberTest::SetUp();
    LobbySystem_RegisterCommands();
    Lobby_ResetMigration();
    SendData(0);
    SendInfo(2000, 1, 0);  // the host
  }
  void TearDown() override {
    Lobby_ResetMigration();
    LobbyMemberTest::TearDown();
  }
  // A member in a match (phase 6) loses its host and takes over; the
  // states it passes after the others rejoined.
  std::vector<int32_t> LoseTheHostInAMatch(bool mark) {
    LobbySystem& s = LobbySystem_Get();
    Lobby_MigrationOptions().inGame = true;
    Lobby_MigrationOptions().markInGame = mark;
    SendInfo(kLocalUser, 2, 1);
    SendInfo(3000, 3, 0);
    Frames(2);
    SendData(4);
    Frames(1);
    SendData(5);
    Frames(2);
    EXPECT_EQ(s.state, 15);
    SendData(6);
    Frames(1);
    g_client->connectionLost(2);
    EXPECT_EQ(s.state, 7);
    EXPECT_EQ(s.migratingInGame, mark);
    Frames(2);
    g_host->users[3] = 3000;
    uint32_t id = 3;
    const std::vector<uint8_t> r = Rejoin(3000);
    EXPECT_EQ(g_host->joinRequest(&id, kLobbyRejoinBytes, r.data()), 0u);
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i) {
      Frames(1);
      if (seen.empty() || seen.back() != s.state) seen.push_back(s.state);
    }
    return seen;
  }
  // The member that hosts after the loss rejoins the new host connection.
  static std::vector<uint8_t> Rejoin(uint64_t user) {
    std::vector<uint8_t> r(kLobbyRejoinBytes, 0);
    for (int i = 0; i < 8; ++i) r[i] = uint8_t(user >> (8 * i));
    return r;
  }
};

TEST_F(LobbyMigrationTest, BestRatedMemberTakesOverAndTheOthersRejoin) {
  LobbySystem& s = LobbySystem_Get();
  SendInfo(kLocalUser, 2, 1);
  SendInfo(3000, 3, 0);
  Frames(2);
  ASSERT_EQ(s.state, 2);
  ASSERT_EQ(Lobby_GetNumPlayers(), 3u);
  // Equal ratings: the lower member id (the local one, 2) is the best host.
  g_client->connectionLost(2);
  EXPECT_EQ(s.state, 7);
  EXPECT_EQ(Lobby_GetNumPlayers(), 2u);  // the old host is gone
  EXPECT_EQ(Line(u"Network.Lobby.IsMigrating"), "1");
  ASSERT_NE(g_host, nullptr);
  EXPECT_TRUE(g_host->active);
  Frames(2);  // its own client rejoins at once
  ASSERT_EQ(g_client->request.size(), kLobbyRejoinBytes);
  EXPECT_EQ(s.state, 7);  // the third member is still away
  g_host->users[2] = 3000;
  uint32_t id = 2;
  const std::vector<uint8_t> r = Rejoin(3000);
  EXPECT_EQ(g_host->joinRequest(&id, kLobbyRejoinBytes, r.data()), 0u);
  Frames(2);
  EXPECT_EQ(s.state, 2);
  EXPECT_TRUE(Lobby_IsHost());
  EXPECT_EQ(Lobby_GetNumPlayers(), 2u);
  EXPECT_EQ(s.lobby->data.hostMemberId, Lobby_GetLocalPlayer()->info.memberId);
  EXPECT_EQ(Line(u"Network.Lobby.IsHost"), "1");
}

TEST_F(LobbyMigrationTest, MembersThatNeverRejoinAreDroppedAfterTwentySeconds) {
  LobbySystem& s = LobbySystem_Get();
  SendInfo(kLocalUser, 2, 1);
  SendInfo(3000, 3, 0);
  Frames(2);
  g_client->connectionLost(4);
  ASSERT_EQ(s.state, 7);
  Frames(150);  // 15 s at a tenth a frame
  EXPECT_EQ(s.state, 7);
  Frames(60);
  EXPECT_EQ(s.state, 2);
  EXPECT_EQ(Lobby_GetNumPlayers(), 1u);
}

TEST_F(LobbyMigrationTest, TiesGoToTheLowerIdAndAnUnreachableHostFails) {
  LobbySystem& s = LobbySystem_Get();
  SendInfo(3000, 2, 0);
  SendInfo(kLocalUser, 3, 1);
  Frames(2);
  EXPECT_EQ(Lobby_ChooseBestHost()->info.memberId, 1u);
  g_client->connectionLost(2);
  ASSERT_EQ(s.state, 7);
  EXPECT_EQ(Lobby_ChooseBestHost()->info.memberId, 2u);
  EXPECT_EQ(s.migrationHostMode, 0);
  EXPECT_FALSE(Lobby_IsHost());
  // The backend never names the new host: the wait ends with error 2.
  Frames(310);
  EXPECT_EQ(s.errorCode, 2);
  EXPECT_NE(s.state, 7);
}

// Before a match the host hands its role to a better-rated member (phase 1):
// without the option a member leaves; with it the best one hosts, the old
// host and the third rejoin, and the new host starts the match.
TEST_F(LobbyMigrationTest, HandOverBeforeAMatch) {
  LobbySystem& s = LobbySystem_Get();
  SendInfo(kLocalUser, 2, 1, 6);
  SendInfo(3000, 3, 0, 4);
  Frames(2);
  ASSERT_EQ(s.state, 2);
  Lobby_MigrationOptions().bestHostFirst = true;
  SendData(1);
  Frames(1);
  ASSERT_EQ(s.state, 8);
  EXPECT_EQ(Lobby_ChooseBestHost(), Lobby_GetLocalPlayer());
  EXPECT_EQ(s.migrationHostMode, 1);
  ASSERT_NE(g_host, nullptr);
  // The old link's close completes: no leave while the step closes it.
  g_client->connectionLost(2);
  EXPECT_EQ(s.state, 8);
  Frames(2);
  ASSERT_EQ(g_client->request.size(), kLobbyRejoinBytes);  // its own rejoin
  g_host->users[2] = 2000;
  g_host->users[3] = 3000;
  for (uint32_t id : {2u, 3u}) {
    const std::vector<uint8_t> r = Rejoin(id == 2 ? 2000 : 3000);
    EXPECT_EQ(g_host->joinRequest(&id, kLobbyRejoinBytes, r.data()), 0u);
  }
  Frames(2);
  EXPECT_EQ(s.state, 13);
  EXPECT_TRUE(Lobby_IsHost());
  EXPECT_EQ(Lobby_GetNumPlayers(), 3u);
}

// A host lost in a match: with in-game migrations marked the new host
// resumes through phase 8 and state 10 into the start handshake (13);
// without the mark the match ends (16, then 17).
TEST_F(LobbyMigrationTest, InGameMigrationResumesThroughTenOrEndsTheMatch) {
  struct Case {
    bool mark;
    std::vector<int32_t> states;
  };
  const Case cases[] = {{true, {10, 13}}, {false, {16, 17}}};  // 16: the match ends
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    EXPECT_EQ(LoseTheHostInAMatch(c.mark), c.states);
    EXPECT_TRUE(Lobby_IsHost());
    Lobby_Leave(27);
    Frames(250);
    ASSERT_EQ(LobbySystem_Get().state, 0);
    Lobby_JoinSearchResult(0, false);
    Frames(1);
    g_client->state = 2;
    SendData(0);
    SendInfo(2000, 1, 0);
  }
}

TEST_F(LobbyMigrationTest, HandOverWithoutTheOptionLeaves) {
  LobbySystem& s = LobbySystem_Get();
  SendInfo(kLocalUser, 2, 1, 6);
  Frames(2);
  ASSERT_EQ(s.state, 2);
  SendData(1);
  Frames(1);
  EXPECT_EQ(s.state, 19);
  EXPECT_EQ(s.errorCode, 3);
}

TEST_F(LobbyMigrationTest, LeavesInsteadOnAStoredLeaveOrARefusal) {
  struct Case {
    const char* what;
    uint32_t closeReason;
    int32_t storedError;
  };
  const Case cases[] = {{"error 27 stored", 2, 27}, {"error 29 stored", 2, 29}, {"close reason 3", 3, 0}};
  for (const Case& c : cases) {
    LobbySystem& s = LobbySystem_Get();
    SendInfo(kLocalUser, 2, 1);
    Frames(2);
    ASSERT_EQ(s.state, 2) << c.what;
    s.errorCode = c.storedError;
    g_client->connectionLost(c.closeReason);
    EXPECT_EQ(s.state, 19) << c.what;
    EXPECT_FALSE(Lobby_IsHost()) << c.what;
    Frames(250);  // back to 0, then join again for the next case
    ASSERT_EQ(s.state, 0) << c.what;
    s.resultCount = 1;
    Lobby_JoinSearchResult(0, false);
    Frames(1);
    g_client->state = 2;
    SendData(0);
    SendInfo(2000, 1, 0);
  }
}

}  // namespace

// ---- the lobby pages' view through the network service

struct PageEvent {
  int32_t kind;
  uint32_t data;
  std::u16string name;
};
std::vector<PageEvent> g_pageEvents;
void RecordPageEvent(int32_t kind, uint32_t data, const LobbyMemberView* member) {
  g_pageEvents.push_back({kind, data, member ? std::u16string(member->name) : std::u16string()});
}
std::vector<std::pair<uint32_t, uint32_t>> g_pageMessages;  // sender, type
bool RecordPageMessage(uint32_t sender, uint32_t type, const uint8_t*, uint32_t) {
  g_pageMessages.push_back({sender, type});
  return true;
}

class LobbyPagesTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    NetService_Install(&service_);
    g_pageEvents.clear();
    g_pageMessages.clear();
    LobbySystemRecord* r = service_.LobbySystem_Record();
    r->lobbyEventHook = &RecordPageEvent;
    r->hostMessageHook = &RecordPageMessage;
    service_.LobbySystem_Start();
  }
  void TearDown() override {
    NetService_Install(nullptr);
    LobbyTest::TearDown();
  }
  NetGameService service_;
};

TEST_F(LobbyPagesTest, PagesCreateAndReadTheOneLobby) {
  uint8_t local[28] = {};
  local[3] = 0x5A;
  service_.Lobby_Create(4, 0, 9, local, nullptr);  // a team count past four is held to four
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(s.state, 1);
  Frames(2);
  ASSERT_EQ(s.state, 2);
  EXPECT_EQ(s.lobby->data.teamCount, 4);
  ASSERT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);

  LobbyView view;
  ASSERT_TRUE(service_.Lobby_Read(&view));
  ASSERT_EQ(view.memberCount, 2u);
  EXPECT_EQ(view.hostMemberId, 1u);
  EXPECT_EQ(view.maxPlayers, 4);
  EXPECT_EQ(std::u16string(view.members[0].name), u"Wren");
  EXPECT_EQ(view.members[0].flags & kLobbyMemberLocal, kLobbyMemberLocal);
  EXPECT_EQ(view.members[0].gameData[3], 0x5A);
  EXPECT_EQ(std::u16string(view.members[1].name), u"Ash");
  EXPECT_EQ(view.members[1].platformUser, 2000u);
  EXPECT_EQ(view.members[1].flags & kLobbyMemberLocal, 0);
  uint32_t listed = 0;
  for (const LobbyTeamView& t : view.teams)
    for (uint32_t k = 0; k < t.count; ++k) {
      ASSERT_LT(t.members[k], view.memberCount);
      ++listed;
    }
  EXPECT_EQ(listed, 2u);

  // The member list is the lobby system's own: a removal shows at once.
  Lobby_RemovePlayerAt(1, 3);
  ASSERT_TRUE(service_.Lobby_Read(&view));
  EXPECT_EQ(view.memberCount, 1u);
  Lobby_Leave(27);
  Frames(30);
  EXPECT_FALSE(service_.Lobby_Read(&view));
}

// The network game's ping table feeds the members' displayed pings: an
// entry takes the member of its network player, entries without a member
// and a short tail are skipped, a member that leaves forgets his.
TEST_F(LobbyPagesTest, PingTableFeedsTheMembersPings) {
  Host(4, 1);
  ASSERT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);
  LobbySystem& s = LobbySystem_Get();
  s.lobby->players[0]->info.netPlayerId = 1000;
  s.lobby->players[1]->info.netPlayerId = 1001;
  LobbyView view;
  ASSERT_TRUE(service_.Lobby_Read(&view));
  EXPECT_EQ(view.members[1].latency, -1) << "unknown before a table";
  const uint8_t table[] = {0xE8, 0x03, 0, 0, 0, 0, 0, 0,        // 1000: the host, 0 ms
                           0xE9, 0x03, 0, 0, 0x58, 0, 0, 0,     // 1001: 88 ms
                           0xEA, 0x03, 0, 0, 0x10, 0, 0, 0,     // 1002: no member
                           0xE9, 0x03, 0, 0, 0xFF, 0xFF, 0};    // short: skipped
  Lobby_TakePingTable(table, sizeof table);
  ASSERT_TRUE(service_.Lobby_Read(&view));
  EXPECT_EQ(view.members[0].latency, 0);
  EXPECT_EQ(view.members[1].latency, 88);
  const uint8_t slow[] = {0xE9, 0x03, 0, 0, 0xFF, 0xFF, 0, 0};  // 65535 ms: held to the field
  Lobby_TakePingTable(slow, sizeof slow);
  EXPECT_EQ(s.lobby->players[1]->latency, 32767);
  Lobby_RemovePlayerAt(1, 3);
  EXPECT_EQ(s.lobby->players[1]->latency, -1) << "the freed slot forgets it";
}

// The pages make the lobby with the host's game data: its keys are the
// lobby's from the first frame (the store lists it by them at once), and
// a lobby made without any starts from zeros.
TEST_F(LobbyPagesTest, CreateHoldsTheHostsGameDataAtOnce) {
  uint8_t local[28] = {}, game[kLobbySettingsBytes] = {}, back[kLobbySettingsBytes] = {};
  for (uint32_t i = 0; i < kLobbySettingsBytes; ++i) game[i] = uint8_t(3 * i + 1);
  service_.Lobby_Create(2, 0, 1, local, game);
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(s.state, 1);
  ASSERT_TRUE(service_.Lobby_ReadGameData(back));
  EXPECT_EQ(std::memcmp(game, back, sizeof game), 0);
  EXPECT_EQ(LobbyData_Attribute(s.lobby->data, 0), int32_t(0x0A070401));
}

TEST_F(LobbyPagesTest, GameDataSwitchesEventsAndMessagesReachThePages) {
  uint8_t local[28] = {};
  service_.Lobby_Create(4, 0, 1, local, nullptr);
  Frames(2);
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(s.state, 2);

  uint8_t data[52], back[52] = {};
  for (uint32_t i = 0; i < 52; ++i) data[i] = uint8_t(i + 1);
  s.lobby->dataChanged = 0;
  service_.Lobby_StoreGameData(data);
  EXPECT_EQ(s.lobby->dataChanged, 1);
  ASSERT_TRUE(service_.Lobby_ReadGameData(back));
  EXPECT_EQ(std::memcmp(data, back, 52), 0);

  // The pages' ready flag and team request reach the lobby system.
  LobbySystemRecord* r = service_.LobbySystem_Record();
  r->localReady = true;
  r->requestedTeam = 0;
  service_.LobbyPages_Sync();
  EXPECT_TRUE(s.localReady);
  EXPECT_EQ(s.localTeamChoice, 0);
  // The request goes once: once a status carried it (which forgets it),
  // later frames ask for no team, so the host's later moves stand.
  s.localTeamChoice = kLobbyNoTeam;
  s.sendStatusNow = false;
  service_.LobbyPages_Sync();
  EXPECT_EQ(s.localTeamChoice, kLobbyNoTeam);
  EXPECT_FALSE(s.sendStatusNow);
  EXPECT_EQ(r->requestedTeam, kLobbyNoTeam);

  // A new member and a state change come as the pages' events; a member's
  // game message as the host's message hook with its sender.
  g_pageEvents.clear();
  ASSERT_EQ(Join(2, 2000, JoinRequest(2000, u"Ash")), 0u);
  bool added = false;
  for (const PageEvent& e : g_pageEvents) added |= e.kind == kLobbyEventMemberAdded && e.name == u"Ash";
  EXPECT_TRUE(added);
  uint32_t ash = 2;
  const uint8_t body[4] = {1, 2, 3, 4};
  g_host->message(&ash, 14, 4, body);
  ASSERT_EQ(g_pageMessages.size(), 1u);
  EXPECT_EQ(g_pageMessages[0], std::make_pair(2u, 14u));
  g_pageEvents.clear();
  service_.Lobby_StartGame();
  ASSERT_FALSE(g_pageEvents.empty());
  EXPECT_EQ(g_pageEvents[0].kind, kLobbyEventState);
  EXPECT_EQ(g_pageEvents[0].data, 2u);
  EXPECT_EQ(service_.LobbyState(), 11);
}

// The browser's search runs as the lobby system's one: its filters become
// the criteria the backend is given, and its slots follow the search to its
// end with the results copied for the pages.
TEST_F(LobbyPagesTest, BrowserSearchPassesItsFiltersAndFollowsTheLobbySearch) {
  LobbySearchEntry offer;
  offer.lobbyId = 900;
  offer.playerCount = 1;
  offer.capacity = 4;
  backend_.offered = {offer, offer};
  const LobbySearchFilter filters[3] = {{0, 0, 1551}, {1, 0, 2}, {4, 3, 77}};
  service_.LobbySearch_Start(filters, 3);
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(s.criteriaCount, 3u);
  EXPECT_EQ(s.criteria[0].value, 1551);
  EXPECT_EQ(s.criteria[2].attribute, 4u);
  EXPECT_EQ(s.criteria[2].code, 3u);
  LobbySearchSlots* slots = service_.LobbySearch_Slots();
  EXPECT_EQ(slots->state, 1);
  Frames(1);
  EXPECT_EQ(slots->state, 2);
  EXPECT_EQ(service_.LobbySearch_ResultCount(), 0u);
  Frames(4);
  EXPECT_EQ(slots->state, 4);
  EXPECT_EQ(s.searchState, 4);
  EXPECT_EQ(service_.LobbySearch_ResultCount(), 2u);
  // A cancel stops the lobby system's search as well.
  service_.LobbySearch_Start(filters, 1);
  Frames(1);
  service_.LobbySearch_Cancel();
  EXPECT_EQ(slots->state, 0);
  EXPECT_EQ(s.searchState, 0);
}

namespace {
bool g_qmFiltersSawRun = false;
uint32_t QmFilters(LobbySearchFilter* out, uint32_t capacity) {
  g_qmFiltersSawRun = NetService_Get()->LobbySystem_Record()->automatchState != 0;
  const LobbySearchFilter mine[2] = {{0, 0, 1551 | 1 << 17}, {4, 0, 77}};
  for (uint32_t i = 0; i < 2 && i < capacity; ++i) out[i] = mine[i];
  return 2;
}
bool QmLine(uint32_t line) {
  if (line != 0) return false;
  Console_PrintfNarrow("Searching for games");
  return true;
}
std::vector<std::pair<int32_t, uint32_t>> g_qmEvents;
void QmEvent(int32_t kind, uint32_t data) { g_qmEvents.push_back({kind, data}); }
}  // namespace

// The quick-match page's ties: its filters are the automatch search's
// criteria and the values results must carry (the search sees a running
// automatch), its status lines are printed, and the automatch's state and
// events reach the pages' record.
TEST_F(LobbyPagesTest, QuickMatchTakesThePagesFiltersAndStatusLines) {
  LobbySystemRecord* r = service_.LobbySystem_Record();
  LobbyQuickMatch_Hooks().searchFilters = &QmFilters;
  LobbyQuickMatch_Hooks().statusLine = &QmLine;
  r->automatchHook = &QmEvent;
  g_qmEvents.clear();
  service_.Matchmaking_Initialise();
  EXPECT_EQ(Line(u"Network.Matchmaking.PrintAutomatchStatus 0"), "Searching for games");
  bool printed = true;
  EXPECT_EQ(Line(u"Network.Matchmaking.PrintAutomatchStatus 1", &printed), "");
  EXPECT_FALSE(printed);
  service_.Matchmaking_BeginAutomatch();
  EXPECT_TRUE(g_qmFiltersSawRun);
  LobbySystem& s = LobbySystem_Get();
  ASSERT_EQ(s.criteriaCount, 2u);
  EXPECT_EQ(s.criteria[1].attribute, 4u);
  EXPECT_EQ(s.criteria[1].value, 77);
  const int32_t values[5] = {1551 | 1 << 17, -1, -1, -1, 77};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Automatch_Filter()[i], values[i]) << i;
  EXPECT_EQ(r->automatchState, 1);
  ASSERT_EQ(g_qmEvents.size(), 2u);
  EXPECT_EQ(g_qmEvents[0].first, kAutomatchEventBegin);
  EXPECT_EQ(g_qmEvents[1], std::make_pair(int32_t(kAutomatchEventState), 1u));
  service_.Matchmaking_Shutdown();
  EXPECT_EQ(r->automatchState, 0);
  EXPECT_EQ(Line(u"Network.Matchmaking.PrintAutomatchStatus 0"), "");
  *r = LobbySystemRecord{};
  LobbyQuickMatch_Hooks() = LobbyQuickMatchHooks{};
}

// ---- quick match

namespace {

float g_amSeconds = 0.1f;
uint32_t g_amMs = 0;
float AmFrame() { return g_amSeconds; }
uint32_t AmClock() { return g_amMs; }
std::vector<uint32_t> g_amStates;
void AmListen(int32_t event, const void* data) {
  if (event == kAutomatchEventState) g_amStates.push_back(*static_cast<const uint32_t*>(data) & 0xFFFF);
}
void AmCreate() {
  uint8_t settings[kLobbySettingsBytes] = {};
  Lobby_Create(12, 0, 2, settings);
}

class AutomatchTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    g_amSeconds = 0.1f;
    g_amMs = 0;
    g_amStates.clear();
    Automatch_SetClock(&AmFrame, &AmClock);
    Automatch_SetListener(&AmListen);
    Automatch_SetCreateGame(&AmCreate);
    Automatch_Init();
  }
  void TearDown() override {
    Automatch_Shutdown();
    Automatch_SetClock(nullptr, nullptr);
    Automatch_SetListener(nullptr);
    Automatch_SetCreateGame(nullptr);
    LobbyTest::TearDown();
  }
  void Run(int n) {
    for (int i = 0; i < n; ++i) {
      LobbySystem_Update();  // runs the automatch too
      g_amMs += uint32_t(g_amSeconds * 1000.0f);
    }
  }
  static LobbySearchEntry Offer(uint64_t id, uint32_t players, uint16_t ping) {
    LobbySearchEntry e;
    e.lobbyId = id;
    e.playerCount = players;
    e.capacity = 8;
    e.ping = ping;
    return e;
  }
};

// Nothing found: it asks to host, but its own rating (5) is under the
// first minimum (8), so it waits; a retry relaxes to 5 and the player may
// accept; hosting creates a lobby marked as an automatch one.
TEST_F(AutomatchTest, NoResultsAskToHostOnlyOnceTheRatingIsEnough) {
  EXPECT_FALSE(Automatch_AcceptCreate());  // only while asking
  EXPECT_EQ(Line(u"Network.Matchmaking.AutomatchActive"), "0");
  Line(u"Network.Matchmaking.BeginAutomatch");
  EXPECT_EQ(Automatch_State(), 1u);
  Run(5);  // the search's three steps, then the evaluation and the question
  EXPECT_EQ(g_amStates, (std::vector<uint32_t>{1, 4, 5, 6}));
  EXPECT_EQ(Automatch_State(), 6u);
  Automatch_RetryNow();
  Run(5);
  EXPECT_EQ(Automatch_MinimumHostRating(), 5);
  EXPECT_FLOAT_EQ(Automatch_MinimumQuality(), 0.75f);
  ASSERT_EQ(Automatch_State(), 5u);
  EXPECT_EQ(Line(u"Network.Matchmaking.ShouldPromptToCreate"), "1");
  Run(3);
  EXPECT_EQ(Automatch_State(), 5u);  // waits for the answer
  Line(u"Network.Matchmaking.AcceptCreateGame");
  Run(6);
  EXPECT_EQ(Automatch_State(), 3u);
  ASSERT_TRUE(Lobby_IsHost());
  EXPECT_TRUE(LobbySystem_Get().lobby->data.mode & kAutomatchLobbyMark);
  EXPECT_EQ(LobbySystem_Get().lobby->data.mode & 0x7F, 11);  // 12 wanted, 1 here
  EXPECT_EQ(Line(u"Network.Matchmaking.AutomatchActive"), "1");
  Automatch_Cancel();
  EXPECT_EQ(Automatch_State(), 0u);
  EXPECT_FLOAT_EQ(Automatch_MinimumQuality(), 0.9f);
}

TEST_F(AutomatchTest, HostedLobbyWaitsForFewerPlayersOverTime) {
  AmCreate();
  Frames(2);
  ASSERT_TRUE(Lobby_IsHost());
  g_amSeconds = 1.0f;
  struct Case {
    int seconds;
    uint32_t wanted;
  };
  // A lobby of 12: held at 12 for 60 s, then down to the floor of 8 by 90 s
  // (75 s: 8 + round(15 x 4 / 30) = 10).
  const Case cases[] = {{1, 12}, {60, 12}, {75, 10}, {90, 8}, {200, 8}};
  int at = 0;
  for (const Case& c : cases) {
    for (; at < c.seconds; ++at) Automatch_Update();
    EXPECT_EQ(Automatch_DesiredPlayers(), c.wanted) << c.seconds;
    EXPECT_EQ(LobbySystem_Get().lobby->data.mode & 0x7F, c.wanted - 1) << c.seconds;
  }
}

TEST_F(AutomatchTest, ASlowResultWaitsForThreeRelaxations) {
  backend_.offered = {Offer(500, 2, 150)};
  Automatch_Begin();
  Run(3);
  EXPECT_NEAR(Automatch_ResultQuality(0), 0.5f, 1e-6);
  EXPECT_EQ(Automatch_PickBestResult(), kAutomatchNone);  // 0.9
  const float expected[] = {0.75f, 0.6f, 0.45f};
  const int32_t ratings[] = {5, 2, 0};
  for (int i = 0; i < 3; ++i) {
    Automatch_Relax();
    EXPECT_NEAR(Automatch_MinimumQuality(), expected[i], 1e-5) << i;
    EXPECT_EQ(Automatch_MinimumHostRating(), ratings[i]) << i;
    EXPECT_EQ(Automatch_PickBestResult() == 0, i == 2) << i;
  }
  // Pings: full at 50 ms, none at 250 ms, the store's codes.
  struct Case {
    uint16_t ping;
    float score;
  };
  for (const Case& c : {Case{40, 1.0f}, Case{250, 0.0f}, Case{0, 0.8f}, Case{uint16_t(-3), 0.8f}, Case{uint16_t(-4), 0.0f}}) {
    LobbySystem_Get().results[0].ping = c.ping;
    EXPECT_NEAR(Automatch_ResultQuality(0), c.score, 1e-6) << c.ping;
  }
  // A settings word that misses the filter scores nothing.
  LobbySystem_Get().results[0].ping = 40;
  Automatch_Filter()[3] = 9;
  EXPECT_EQ(Automatch_ResultQuality(0), 0.0f);
  Automatch_Filter()[3] = -1;
}

// Two hosts of equal automatch lobbies: only the one whose lobby id is not
// below the other's picks it.
TEST_F(AutomatchTest, EqualLobbiesDoNotJoinEachOtherCrosswise) {
  AmCreate();
  Frames(2);
  ASSERT_TRUE(Lobby_IsHost());
  LobbySystem& s = LobbySystem_Get();
  s.resultCount = 1;
  s.results[0] = Offer(700, 1, 40);  // as many members as ours; settings word 2 is 0
  backend_.ownLobbyId = 600;         // ours is below theirs: leave theirs alone
  EXPECT_EQ(Automatch_PickBestResult(), kAutomatchNone);
  backend_.ownLobbyId = 800;  // theirs is below ours: we may go there
  EXPECT_EQ(Automatch_PickBestResult(), 0u);
  s.results[0].playerCount = 0;  // fewer members than ours: never
  EXPECT_EQ(Automatch_PickBestResult(), kAutomatchNone);
  s.results[0].playerCount = 8;  // full
  EXPECT_EQ(Automatch_PickBestResult(), kAutomatchNone);
  s.results[0].playerCount = 2;
  s.results[0].seen = 1;  // a join there failed before
  EXPECT_EQ(Automatch_PickBestResult(), kAutomatchNone);
}

TEST_F(AutomatchTest, ForceStartOnlyWhileHostingAndCancelLeaves) {
  Automatch_Begin();
  Automatch_ForceStart();
  EXPECT_NE(Automatch_State(), 10u);  // not hosting
  AmCreate();
  Frames(2);
  ASSERT_TRUE(Lobby_IsHost());
  LobbySystem_Get().lobby->data.mode |= kAutomatchLobbyMark;
  Automatch_Relax();
  Line(u"Network.Matchmaking.ForceAutomatchStart");
  EXPECT_EQ(Automatch_State(), 10u);
  EXPECT_EQ(Line(u"Network.Matchmaking.AutomatchComplete"), "1");
  EXPECT_FALSE(LobbySystem_Get().lobby->data.mode & kAutomatchLobbyMark);
  EXPECT_FLOAT_EQ(Automatch_MinimumQuality(), 0.9f);
  Automatch_Cancel();
  EXPECT_EQ(Automatch_State(), 0u);
  EXPECT_EQ(LobbySystem_Get().state, 19);  // the lobby is left
  EXPECT_EQ(LobbySystem_Get().errorCode, 27);
}

// The result filter belongs to the automatch's own searches: once one has
// ended (found, timed out or cancelled) a browser's search lists every
// lobby again.
TEST_F(AutomatchTest, TheResultFilterLastsOnlyForTheAutomatchsSearch) {
  LobbySystem& s = LobbySystem_Get();
  Automatch_Begin();
  ASSERT_NE(s.callbacks.filter, nullptr);
  LobbySearchEntry late;
  late.attributes[1] = 5;
  EXPECT_FALSE(s.callbacks.filter(&late));
  Run(5);  // found nothing: asks, then waits to retry
  EXPECT_EQ(Automatch_State(), 6u);
  EXPECT_EQ(s.callbacks.filter, nullptr);
  Automatch_RetryNow();
  Run(1);
  ASSERT_EQ(Automatch_State(), 1u);
  ASSERT_NE(s.callbacks.filter, nullptr);
  Automatch_Cancel();
  EXPECT_EQ(s.callbacks.filter, nullptr);
}

// The quick-match blueprint's values go to the automatch's tuning; the
// defaults of both agree, and values the loader would not take keep the
// automatch's own.
TEST(AutomatchTuningTest, TheBlueprintsValuesTakeTheirPlaces) {
  const AutomatchTuning d = Automatch_TuningFrom(MatchmakingTuning{});
  const AutomatchTuning own;
  EXPECT_FLOAT_EQ(d.initialQuality, own.initialQuality);
  EXPECT_FLOAT_EQ(d.qualityStep, own.qualityStep);
  EXPECT_EQ(d.staleMs, own.staleMs);
  EXPECT_FLOAT_EQ(d.retryWait, own.retryWait);
  EXPECT_FLOAT_EQ(d.askCreateAfter, own.askCreateAfter);
  EXPECT_FLOAT_EQ(d.searchTimeout, own.searchTimeout);
  EXPECT_FLOAT_EQ(d.hostTimeoutFew, own.hostTimeoutFew);
  EXPECT_FLOAT_EQ(d.hostTimeoutMany, own.hostTimeoutMany);
  EXPECT_FLOAT_EQ(d.rampSeconds, own.rampSeconds);
  EXPECT_FLOAT_EQ(d.holdSeconds, own.holdSeconds);
  EXPECT_FLOAT_EQ(d.pingUnknownScore, own.pingUnknownScore);
  EXPECT_FLOAT_EQ(d.pingPendingScore, own.pingPendingScore);
  EXPECT_FLOAT_EQ(d.pingFailedScore, own.pingFailedScore);
  EXPECT_EQ(d.pingFull, own.pingFull);
  EXPECT_EQ(d.pingZero, own.pingZero);
  EXPECT_EQ(d.initialRating, own.initialRating);
  EXPECT_EQ(d.ratingStep, own.ratingStep);

  MatchmakingTuning b;
  b.rangeUpper = 0.7f;
  b.rangeLower = 0.2f;
  b.searchTimeoutMs = 5000;
  b.intervals[0] = 20.0f, b.intervals[1] = 40.0f, b.intervals[2] = 200.0f;
  b.weights[0] = 10.0f, b.weights[1] = 50.0f;
  b.fractions[0] = 0.5f, b.fractions[1] = 0.6f, b.fractions[2] = 0.1f;
  b.pingLow = 80, b.pingHigh = 300;
  b.countLimit = 6, b.countDecrement = 2;
  const AutomatchTuning t = Automatch_TuningFrom(b);
  EXPECT_FLOAT_EQ(t.initialQuality, 0.7f);
  EXPECT_FLOAT_EQ(t.qualityStep, 0.2f);
  EXPECT_EQ(t.staleMs, 5000u);
  EXPECT_FLOAT_EQ(t.retryWait, 20.0f);
  EXPECT_FLOAT_EQ(t.askCreateAfter, 20.0f);
  EXPECT_FLOAT_EQ(t.searchTimeout, 40.0f);
  EXPECT_FLOAT_EQ(t.hostTimeoutFew, 40.0f);
  EXPECT_FLOAT_EQ(t.hostTimeoutMany, 200.0f);
  EXPECT_FLOAT_EQ(t.rampSeconds, 10.0f);
  EXPECT_FLOAT_EQ(t.holdSeconds, 50.0f);
  EXPECT_FLOAT_EQ(t.pingUnknownScore, 0.5f);
  EXPECT_FLOAT_EQ(t.pingPendingScore, 0.6f);
  EXPECT_FLOAT_EQ(t.pingFailedScore, 0.1f);
  EXPECT_EQ(t.pingFull, 80);
  EXPECT_EQ(t.pingZero, 300);
  EXPECT_EQ(t.initialRating, 6);
  EXPECT_EQ(t.ratingStep, 2);
  // A ramp of 0 would divide by nothing, a band without width scores
  // nothing sensibly, a step of 0 never relaxes: the automatch's own stay.
  b.weights[0] = 0.0f;
  b.pingLow = 300;
  b.countDecrement = 0;
  const AutomatchTuning bad = Automatch_TuningFrom(b);
  EXPECT_FLOAT_EQ(bad.rampSeconds, own.rampSeconds);
  EXPECT_EQ(bad.pingFull, own.pingFull);
  EXPECT_EQ(bad.pingZero, own.pingZero);
  EXPECT_EQ(bad.ratingStep, own.ratingStep);
}

}  // namespace
