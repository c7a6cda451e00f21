// Store start-up, sign-in, join requests and shutdown over the store
// platform stand-in.
#include "network/store/galaxy_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "network/online/online_services.h"
#include "platform/store.h"

namespace {

constexpr char kId[] = "12345678901234567";
constexpr char kSecret[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// The shutdown comes first, while the state and hooks it works with are still in place; only then
// are they replaced by defaults. It runs both before and after a test because all of this is
// global and outlives the fixture.
void ResetGalaxy() {
  Galaxy_Shutdown();
  Galaxy_State() = GalaxyState();
  Galaxy_JoinRequest() = StoreJoinRequest();
  Galaxy_Hooks() = GalaxyHooks();
  OnlineServices_Reset();
  PlatStore_ResetAll();
}

class GalaxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGalaxy();
    PlatStore_SetWorld(kId, kSecret, "Wren", 4242);
  }
  void TearDown() override { ResetGalaxy(); }
  void StartSignedIn() {
    Galaxy_Startup();
    ASSERT_TRUE(Galaxy_State().initialised);
    // Sign-in results are delivered by PlatStore_ProcessData and not by the start-up call, so
    // signedIn can only be expected after this.
    PlatStore_ProcessData();
    ASSERT_TRUE(Galaxy_State().signedIn);
  }
};

// The table fixes the parser's rules. Without allowHex a leading zero before more digits is
// refused, yet 0x10 reads as 16; with it bare digits are hexadecimal, so 00ff is 255. A space ends
// the number, so "1 2" gives 1, while a letter directly after it, as in 12a, refuses the whole
// text. Minus is accepted for zero alone.
TEST(GalaxyParseTest, StrictUnsignedParseAndConnectTokens) {
  struct Case {
    const char* text;
    bool allowHex;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {
      {"123", false, true, 123},
      {"0123", false, false, 0},
      {"12a", false, false, 0},
      {"", false, false, 0},
      {"00ff", true, true, 255},
      {"00ff", false, false, 0},
      {"18446744073709551616", false, false, 0},  // 2^64
      {"18446744073709551615", false, true, UINT64_MAX},
      {"10000000000000000", true, false, 0},  // 2^64 in hexadecimal
      {"-0", false, true, 0},
      {"-5", false, false, 0},
      {"-0x0", false, false, 0},
      {"12 ", false, true, 12},
      {"  +7", false, true, 7},
      {"0x10", false, true, 16},
      {"0x", false, false, 0},
      {"0", false, true, 0},
      {"1 2", false, true, 1},
      {"+-1", false, false, 0},
  };
  for (const Case& c : cases) {
    // 77 is a marker: a refused text must leave the output as it was.
    uint64_t v = 77;
    EXPECT_EQ(Galaxy_ParseUInt64(c.text, &v, c.allowHex), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 77u) << c.text;
  }
  EXPECT_FALSE(Galaxy_ParseUInt64(nullptr, nullptr, false));

  // The command line's tokens read the same way, without hexadecimal.
  for (const Case& c : cases) {
    // These cases would not carry over: 10000000000000000 overflows as hexadecimal but is a valid
    // decimal lobby id.
    if (c.allowHex) continue;
    Galaxy_JoinRequest() = StoreJoinRequest();
    const std::string token = std::string("+connect_") + c.text;
    Galaxy_HandleConnectToken(token.c_str());
    EXPECT_EQ(Galaxy_JoinRequest().pending, c.ok) << token;
    if (c.ok) {
      EXPECT_EQ(Galaxy_JoinRequest().lobbyId, c.value) << token;
    }
  }
  Galaxy_JoinRequest() = StoreJoinRequest();
  // Neither the wrong prefix nor a null token may raise a request.
  Galaxy_HandleConnectToken("-connect_5");
  Galaxy_HandleConnectToken(nullptr);
  EXPECT_FALSE(Galaxy_JoinRequest().pending);
  // This test has no fixture to reset the globals, so the link type its tokens set is put back by
  // hand.
  OnlineServices_PendingLinkType() = kOnlinePendingLinkNone;
}

TEST_F(GalaxyTest, JoinRequestsFromTheStoreClient) {
  StartSignedIn();
  uint64_t joined = 0;
  static uint64_t* s_joined = &joined;
  // The lambda captures nothing and reads joined through the static pointer, so changing joined
  // later in the test changes the hook's answer.
  Galaxy_Hooks().joinedLobbyIs = [](uint64_t id) { return id == *s_joined; };

  // Ignored: too short, no number, beyond 64 bits.
  for (const char* s : {"+conn", "+connect_", "+connect_abc", "+connect_123456789012345678901"}) {
    PlatStore_InjectJoinRequest(7, s);
    PlatStore_ProcessData();
    EXPECT_FALSE(Galaxy_JoinRequest().pending) << s;
  }
  EXPECT_EQ(OnlineServices_PendingLinkType(), kOnlinePendingLinkNone);

  // The lobby the user is in changes nothing.
  joined = 55;
  PlatStore_InjectJoinRequest(7, "+connect_55");
  PlatStore_ProcessData();
  EXPECT_FALSE(Galaxy_JoinRequest().pending);

  // This route reads more loosely than the command line: the space is skipped and reading stops at
  // the x, giving 66, where the strict parser refuses a text like 12a.
  PlatStore_InjectJoinRequest(7, "+connect_ 66xyz");
  PlatStore_ProcessData();
  EXPECT_TRUE(Galaxy_JoinRequest().pending);
  EXPECT_TRUE(Galaxy_JoinRequest().byLobbyId);
  EXPECT_EQ(Galaxy_JoinRequest().lobbyId, 66u);
  EXPECT_EQ(OnlineServices_PendingLinkType(), 0);

  // A pending join stays; a command-line token replaces it.
  PlatStore_InjectJoinRequest(7, "+connect_77");
  PlatStore_ProcessData();
  EXPECT_EQ(Galaxy_JoinRequest().lobbyId, 66u);
  Galaxy_HandleConnectToken("+connect_88");
  EXPECT_EQ(Galaxy_JoinRequest().lobbyId, 88u);
}

// Whether a join also asks for the network link depends on the link's status and type together. At
// status 2 the type alone decides: 0 asks and 1 does not.
TEST_F(GalaxyTest, NetLinkRuleOfTheJoinPaths) {
  struct Case {
    int32_t status, type;
    bool requests;
  };
  const Case cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {1, 1, false},
                        {2, 0, true}, {2, 1, false}, {4, 1, true}, {5, 0, false}};
  for (const Case& c : cases) {
    OnlineLink_State().status = c.status;
    OnlineLink_State().type = c.type;
    // Cleared on each pass, or a request left by the case before would hide a missing one.
    OnlineServices_PendingLinkType() = kOnlinePendingLinkNone;
    Galaxy_HandleConnectToken("+connect_9");
    EXPECT_EQ(OnlineServices_PendingLinkType(), c.requests ? 0 : kOnlinePendingLinkNone)
        << c.status << " " << c.type;
  }
}

TEST_F(GalaxyTest, SignInOutcomes) {
  // Success: signed in, the persona name copied.
  Galaxy_Startup();
  EXPECT_TRUE(Galaxy_State().signInPending);
  EXPECT_EQ(Galaxy_State().signInAttempts, 1u);
  EXPECT_FALSE(Galaxy_State().signedIn);  // results come only with ProcessData
  PlatStore_ProcessData();
  EXPECT_TRUE(Galaxy_State().signedIn);
  EXPECT_FALSE(Galaxy_State().signInPending);
  EXPECT_EQ(std::u16string(Galaxy_State().personaName), u"Wren");

  // Loss clears signed-in only.
  Galaxy_State().signInPending = true;
  PlatStore_InjectAuthLost();
  PlatStore_ProcessData();
  EXPECT_FALSE(Galaxy_State().signedIn);
  EXPECT_TRUE(Galaxy_State().signInPending);

  // Failure clears both.
  PlatStore_SetSignInOutcome(kPlatStoreSignInFail);
  Galaxy_SignIn();
  // Attempts add up over the session: the one made by start-up and this one.
  EXPECT_EQ(Galaxy_State().signInAttempts, 2u);
  PlatStore_ProcessData();
  EXPECT_FALSE(Galaxy_State().signedIn);
  EXPECT_FALSE(Galaxy_State().signInPending);
}

TEST_F(GalaxyTest, LongPersonaNameIsCutAtACharacterBoundary) {
  // 100 two-byte characters: 200 bytes, of which 127 fit with the terminator.
  std::string name;
  for (int i = 0; i < 100; ++i) name += "\xC3\xA9";
  PlatStore_SetWorld(kId, kSecret, name.c_str(), 1);
  StartSignedIn();
  const std::u16string got(Galaxy_State().personaName);
  // Sixty-three characters take 126 of the 127 bytes. The next one would need bytes 127 and 128,
  // so it is dropped whole instead of being split.
  EXPECT_EQ(got.size(), 63u);
  for (char16_t c : got) EXPECT_EQ(c, u'\u00E9');
}

// The refusals share one test because each leaves the state uninitialised, so the next start-up
// begins afresh. The last call, with the obstacles removed, shows that they were the cause.
TEST_F(GalaxyTest, StartUpRefusals) {
  // Without the store client (no settings), with a network game or a
  // started network layer: nothing comes up.
  PlatStore_SetWorld(nullptr, nullptr, nullptr, 0);
  Galaxy_Startup();
  EXPECT_FALSE(Galaxy_State().initialised);
  EXPECT_FALSE(PlatStore_IsUp());

  PlatStore_SetWorld(kId, kSecret, "Wren", 1);
  class GameRunning final : public NetService {
   public:
    bool NetGame_Exists() override { return true; }
  } running;
  NetService_Install(&running);
  Galaxy_Startup();
  // Taken out straight after the call: the service is a local object, and it would also block the
  // start-ups that follow.
  NetService_Install(nullptr);
  EXPECT_FALSE(Galaxy_State().initialised);

  Galaxy_Hooks().networkStarted = [] { return true; };
  Galaxy_Startup();
  EXPECT_FALSE(Galaxy_State().initialised);
  Galaxy_Hooks().networkStarted = nullptr;
  Galaxy_Startup();
  EXPECT_TRUE(Galaxy_State().initialised);
  // Initialised is not yet online; that takes the sign-in result, which the next ProcessData
  // delivers.
  EXPECT_FALSE(Galaxy_IsOnline());
  PlatStore_ProcessData();
  EXPECT_TRUE(Galaxy_IsOnline());
}

std::vector<std::string> g_steps;

TEST_F(GalaxyTest, ShutdownInItsOrder) {
  g_steps.clear();
  GalaxyHooks& h = Galaxy_Hooks();
  h.createLobbyListeners = [] { g_steps.push_back("lobby listeners"); };
  h.createStatsListeners = [] { g_steps.push_back("stats listeners"); };
  h.deleteStatsListeners = [] { g_steps.push_back("-stats listeners"); };
  h.cancelLobbySearch = [] { g_steps.push_back("-search"); };
  h.deleteLobbyListeners = [] { g_steps.push_back("-lobby listeners"); };
  h.removePeers = [] {
    // Records which came first: the authentication listeners must still exist when the peers are
    // removed.
    g_steps.push_back(Galaxy_State().authListeners ? "-peers" : "peers after auth");
  };
  StartSignedIn();
  // Moves the NAT type off its default, so that its return to unknown at shutdown can be seen.
  PlatStore_InjectNatType(2);
  PlatStore_ProcessData();
  EXPECT_EQ(Galaxy_State().natType, 2);
  Galaxy_Shutdown();
  const std::vector<std::string> want = {"lobby listeners", "stats listeners", "-stats listeners",
                                         "-search",         "-lobby listeners", "-peers"};
  EXPECT_EQ(g_steps, want);
  EXPECT_FALSE(Galaxy_State().initialised);
  EXPECT_EQ(Galaxy_State().natType, kGalaxyNatTypeUnknown);
  EXPECT_FALSE(PlatStore_IsUp());
  // The listeners are gone with the platform: a second shutdown does nothing.
  Galaxy_Shutdown();
  EXPECT_EQ(g_steps.size(), want.size());
}

}  // namespace
