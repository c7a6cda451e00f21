// The network link's walks over the store stand-in: connecting in two
// levels, failures, sign-out, disconnecting with and without falling back,
// and the console commands.
#include "network/online/net_link.h"

#include <gtest/gtest.h>

#include <string>

#include "app/console.h"
#include "network/online/online_services.h"
#include "network/store/galaxy_platform.h"
#include "platform/net.h"
#include "platform/store.h"
#include "tools/testsupport/console_capture.h"

namespace {

constexpr char kId[] = "12345678901234567";
constexpr char kSecret[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Returns the link, the store and the socket layer to their starting state. The closing loop
// undoes any socket start that a test left open, so the start count checked below begins at 0.
void ResetAll() {
  NetLink_Reset();
  NetLink_Hooks() = NetLinkHooks();
  Galaxy_Shutdown();
  Galaxy_State() = GalaxyState();
  PlatStore_ResetAll();
  PlatNet_InjectStartupFailure(0);
  PlatNet_SetInternetConnected(true);
  while (PlatNet_StartCount() > 0) PlatNet_Cleanup();
}

class NetLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    Console_Init();
    NetLink_RegisterCommands();
    PlatStore_SetWorld(kId, kSecret, "Wren", 4242);
    Galaxy_Startup();
    PlatStore_ProcessData();
    ASSERT_TRUE(Galaxy_State().signedIn);
  }
  void TearDown() override {
    Console_Shutdown();
    ResetAll();
  }
  // The store's results are delivered before the link updates, so the link acts on them in the
  // same frame.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      PlatStore_ProcessData();
      NetLink_Update();
    }
  }
  // Status and level after each frame until the link rests at status 2
  // level 1 or 0 (at most 10 frames).
  static std::string Walk() {
    // Writes one "status/level " entry for each frame, so a whole walk is compared as one string.
    // The limit of ten frames turns a stuck link into a mismatch and not an endless loop.
    std::string steps;
    for (int i = 0; i < 10; ++i) {
      Frames(1);
      steps += std::to_string(NetLink_Status()) + "/" + std::to_string(NetLink_Level()) + " ";
      if (NetLink_Status() == 0 || (NetLink_Status() == 2 && NetLink_Level() == 1)) break;
    }
    return steps;
  }
};

TEST_F(NetLinkTest, TypicalConnectGoesUpInTwoLevelsAndDown) {
  ASSERT_TRUE(NetLink_Connect(0));
  EXPECT_EQ(NetLink_Status(), 1);
  EXPECT_EQ(NetLink_Level(), 0);
  EXPECT_TRUE(NetLink_State().lobbyEnabled);
  // Level 0 up, the automatic second connect at level 1, configuration.
  EXPECT_EQ(Walk(), "1/1 5/1 5/1 2/1 ");
  EXPECT_TRUE(NetLink_State().wasConnected);
  EXPECT_NE(ChatService_Get(), nullptr);
  EXPECT_EQ(NetLink_State().error, 0);
  EXPECT_EQ(ConsoleCapture_Run(u"Network.NetLink.Status"), "Network.NetLink.Status: 2\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.NetLink.IsDisconnected"), "0\n");
  // Disconnect: 4 at level 1, 4 at level 0, then 0 with nothing selected.
  uint8_t ok = 0;
  ConsoleCapture_Run(u"Network.NetLink.Disconnect", &ok);
  EXPECT_TRUE(ok);
  // The command changes the status at once, but each level needs a frame of its own to come down.
  EXPECT_EQ(NetLink_Status(), 4);
  Frames(1);
  EXPECT_EQ(NetLink_Status(), 4);
  EXPECT_EQ(NetLink_Level(), 0);
  Frames(1);
  EXPECT_EQ(NetLink_Status(), 0);
  EXPECT_EQ(OnlineServices_SelectedBackend(), 0u);
  EXPECT_EQ(PlatNet_StartCount(), 0u);  // every start-up cleaned up
  EXPECT_EQ(ConsoleCapture_Run(u"Network.NetLink.IsDisconnected"), "1\n");
  // Disconnect while disconnected is refused.
  ConsoleCapture_Run(u"Network.NetLink.Disconnect", &ok);
  EXPECT_FALSE(ok);
}

// Type 4 asks for a basic connection that outlives a full one: leaving level 1 returns the link to
// level 0 instead of closing it.
TEST_F(NetLinkTest, FallbackKeepsABasicConnection) {
  ASSERT_TRUE(NetLink_Connect(4));
  EXPECT_TRUE(NetLink_State().fallback);
  Frames(1);
  // Type 4 stops at the basic level.
  EXPECT_EQ(NetLink_Status(), 2);
  EXPECT_EQ(NetLink_Level(), 0);
  EXPECT_EQ(NetLink_Type(), 4);
  // A connect of type 0 from there moves up; leaving falls back to type 4.
  ASSERT_TRUE(NetLink_Connect(0));
  // The level rises within the connect call itself, so three frames are enough here, where a
  // connect from nothing takes four.
  EXPECT_EQ(NetLink_Level(), 1);
  Frames(3);
  ASSERT_EQ(NetLink_Status(), 2);
  ASSERT_EQ(NetLink_Level(), 1);
  ConsoleCapture_Run(u"Network.NetLink.Disconnect");
  // One frame takes down level 1 only, and the type goes from 0 back to the 4 that was there
  // before.
  Frames(1);
  EXPECT_EQ(NetLink_Status(), 2);
  EXPECT_EQ(NetLink_Level(), 0);
  EXPECT_EQ(NetLink_Type(), 4);
}

TEST_F(NetLinkTest, FailuresTable) {
  struct Case {
    const char* what;
    int32_t type;
    bool storeUp;
    bool socketsFail;
    bool result;
    int32_t error;
    int32_t status;
  };
  // The columns after the name are the type, store ready, sockets failing, then the expected
  // result, error and status. A failed socket start has its own code, 1040, while having no usable
  // backend gives 1024.
  const Case cases[] = {
      {"LAN selects no backend", 1, true, false, false, 1024, 0},
      {"no store: no service", 0, false, false, false, 1024, 0},
      {"sockets do not start", 0, true, true, false, 1040, 0},
      {"type 3 has no store backend", 3, true, false, false, 1024, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the error of the previous case, which would otherwise still be there to be compared.
    NetLink_Reset();
    // Only the flag is changed; the store itself stays started from SetUp, so setting the flag
    // back at the end of the round is enough.
    Galaxy_State().initialised = c.storeUp;
    PlatNet_InjectStartupFailure(c.socketsFail ? 1 : 0);
    EXPECT_EQ(NetLink_Connect(c.type), c.result);
    EXPECT_EQ(NetLink_State().error, c.error);
    EXPECT_EQ(NetLink_Status(), c.status);
    EXPECT_FALSE(NetLink_State().lobbyEnabled);
    // A failed connect leaves no component behind.
    EXPECT_EQ(NetPlatformService_Get(), nullptr);
    Galaxy_State().initialised = true;
  }
  // Type 5 is no type at all: nothing changes.
  NetLink_Reset();
  // An unknown type is turned away with a message and records no error, unlike the known types in
  // the table that cannot be served.
  EXPECT_EQ(ConsoleCapture_Run(u"Network.NetLink.Connect 5"), "invalid netlink type\n");
  EXPECT_EQ(NetLink_State().error, 0);
  EXPECT_EQ(NetLink_Status(), 0);
}

TEST_F(NetLinkTest, NotOnlineWhileConnectingFails) {
  ASSERT_TRUE(NetLink_Connect(0));
  // Cut after the connect has been accepted, so the failure comes from the connecting step's
  // online check and not from the start-up.
  PlatNet_SetInternetConnected(false);
  Frames(1);
  EXPECT_EQ(NetLink_Status(), 0);
  EXPECT_EQ(NetLink_State().error, 1024);
  EXPECT_EQ(NetLink_State().dropReported, 1u);
}

TEST_F(NetLinkTest, SignInPendingWaits) {
  // Both the store's own answer and the cached flag are cleared, to match a user who has not
  // signed in. The delay below keeps the sign-in result from arriving during the test.
  PlatStore_SetSignedIn(false, nullptr);
  Galaxy_State().signedIn = false;
  PlatStore_SetResultDelay(3);
  ASSERT_TRUE(NetLink_Connect(0));
  EXPECT_TRUE(Galaxy_State().signInPending);
  // Called directly and not through Frames, which would also process the store's data and could
  // move the sign-in along.
  NetLink_Update();
  EXPECT_EQ(NetLink_Status(), 1);  // waiting, not failed
  EXPECT_EQ(NetLink_State().error, 0);
}

TEST_F(NetLinkTest, SignOutWhileUpDropsWith514AndResetErrorClearsIt) {
  ASSERT_TRUE(NetLink_Connect(0));
  // Four frames are the length of the full walk up to status 2 at level 1.
  Frames(4);
  ASSERT_EQ(NetLink_Status(), 2);
  // Logging off makes the online check fail while the link is up, and that check starts the
  // disconnect with error 514.
  PlatStore_SetLoggedOn(false);
  Frames(1);
  EXPECT_EQ(NetLink_Status(), 4);
  EXPECT_EQ(NetLink_State().error, 514);
  // With this mark cleared, the online check does not report the loss a second time while the link
  // is going down.
  EXPECT_FALSE(NetLink_State().wasConnected);
  // One frame for each level, as in an ordinary disconnect.
  Frames(2);
  EXPECT_EQ(NetLink_Status(), 0);
  EXPECT_EQ(NetLink_State().error, 514);  // kept until reset
  uint8_t ok = 0;
  ConsoleCapture_Run(u"Network.NetLink.ResetError", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(NetLink_State().error, 0);
  // The error is already 0, so there is nothing to reset and the command is refused.
  ConsoleCapture_Run(u"Network.NetLink.ResetError", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(NetLinkTest, ConsoleNamesAndRanges) {
  // A connect while disconnecting is refused.
  ASSERT_TRUE(NetLink_Connect(0));
  Frames(4);
  ConsoleCapture_Run(u"Network.NetLink.Disconnect");
  EXPECT_FALSE(NetLink_Connect(0));
  EXPECT_FALSE(NetLink_State().lobbyEnabled);
  // The error variable holds every code, and no variable is set from text.
  NetLink_State().error = 1040;
  EXPECT_EQ(ConsoleCapture_Run(u"Network.NetLink.Error"), "Network.NetLink.Error: 1040\n");
  EXPECT_EQ(NetLink_Level(), 1);
  // The value given is ignored. The level is still 1 and the status still 4, because no frame has
  // run since the disconnect.
  ConsoleCapture_Run(u"Network.NetLink.Level 0");
  EXPECT_EQ(NetLink_Level(), 1);
  ConsoleCapture_Run(u"Network.NetLink.Status 0");
  EXPECT_EQ(NetLink_Status(), 4);
  EXPECT_EQ(ConsoleCapture_Run(u"Network.NetLink.Progress"), "Network.NetLink.Progress: 0\n");
  // A question mark before a command's name prints its help text and does not run it.
  EXPECT_EQ(ConsoleCapture_Run(u"? Network.NetLink.Disconnect"), "initiate network shutdown\n");
}

}  // namespace
