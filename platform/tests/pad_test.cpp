/*
 * Sets up a pad by script and checks that the query calls report it, including refusals made on
 * demand. What is set lasts until a reset, so the test starts and ends with one.
 */
#include "platform/pad.h"

#include <gtest/gtest.h>

TEST(PlatPadTest, ScriptedPadAnswersLikeThePadQueries) {
  PlatPad_ResetAll();
  PlatPadState s{};
  EXPECT_EQ(PlatPad_GetState(0, &s), kPlatPadNotConnected);
  EXPECT_EQ(PlatPad_GetState(4, &s), kPlatPadNotConnected) << "only user indices 0 to 3";
  PlatPad_SetConnected(0, true);
  PlatPad_SetCaps(0, 100, 200);
  PlatPadState in{};
  in.buttons = kPlatPadA;
  in.thumbLX = -32768;
  PlatPad_SetInput(0, in);
  ASSERT_EQ(PlatPad_GetState(0, &s), kPlatPadSuccess);
  EXPECT_EQ(s.buttons, kPlatPadA);
  EXPECT_EQ(s.thumbLX, -32768);
  // The refused query before the pad was connected counts too; the one for index 4 does not.
  EXPECT_EQ(PlatPad_StateQueries(0), 2u);
  PlatPadCaps caps{};
  ASSERT_EQ(PlatPad_GetCapabilities(0, kPlatPadFlagGamepad, &caps), kPlatPadSuccess);
  EXPECT_EQ(caps.vibrationHigh, 200);

  PlatPad_SetBusyCount(0, 2);
  EXPECT_EQ(PlatPad_SetState(0, 1, 2), kPlatPadBusy);
  EXPECT_EQ(PlatPad_SetState(0, 1, 2), kPlatPadBusy);
  EXPECT_EQ(PlatPad_SetState(0, 3, 4), kPlatPadSuccess);
  // Busy calls are logged as well, so the accepted one has index 2.
  ASSERT_EQ(PlatPad_VibrationCount(), 3u);
  EXPECT_EQ(PlatPad_VibrationAt(2).low, 3);

  PlatPad_SetInterfaceFails(true);
  EXPECT_FALSE(PlatPad_CreateInterface());
  PlatPad_ResetAll();
  EXPECT_TRUE(PlatPad_CreateInterface());
  PlatPad_ResetAll();
}
