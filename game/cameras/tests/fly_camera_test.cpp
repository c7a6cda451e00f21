// The fly camera: its slot file (format, reader, whole-file writes), and its
// frame with input values injected into its context and a fixed clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/input/input_context.h"
#include "foundation/time/clock.h"
#include "game/cameras/game_cameras.h"
#include "game/cameras/view/camera.h"
#include "game/cameras/view/fly_camera.h"
#include "platform/fs.h"
#include "tools/testsupport/test_roots.h"

namespace {

class FlyCameraTest : public RootedTest {
 protected:
  void SetUp() override {
    FlyCam_Init();
    FlyCam_ResetSlots();
    *FlyCam_Settings() = FlyCamSettings{};
    Camera_Select(0);
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());
    ASSERT_TRUE(Time_SetFixedStep(0.05f));
    Time_Init();
    Time_EndFrame();
  }
  void TearDown() override { Time_SetFixedStep(0.0f); }
  // One frame with the given action values (they are read before the
  // context refreshes them).
  static void Frame(std::initializer_list<std::pair<uint32_t, float>> actions = {}) {
    for (const auto& a : actions) FlyCam_Context()->values[a.first] = a.second;
    FlyCam_Update();
    Time_EndFrame();
  }
  std::string SlotFile() const { return TestRoots::ReadFile(roots.GameRoot() + "/default.cam.txt"); }
  static void Parse(const std::string& text) {
    FlyCam_ParseSlots(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
};

TEST_F(FlyCameraTest, SlotsAreWrittenOneLinePerSlot) {
  FlyCam_Slot(3)->position = Vec3{1, -2.5f, 10.25f};
  std::string text;
  FlyCam_FormatSlots(&text);
  EXPECT_NE(text.find("\r\n3 1.0000 -2.5000 10.2500 1.0000 0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 1.0000\r\n"),
            std::string::npos)
      << text;
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 10u);
  EXPECT_EQ(text.rfind("0 0.0000 0.0000 0.0000 1.0000", 0), 0u);
}

TEST_F(FlyCameraTest, SavingAndLoadingPutsTheViewBack) {
  Matrix3 turned;
  Matrix3_FromEuler(Vec3{0.3f, -1.2f, 0.1f}, &turned);
  Camera_SetPosition(Vec3{1.23456f, -7.5f, 3.3f}, true);
  Camera_SetOrientation(turned);
  FlyCam_Settings()->currentIndex = 3;
  FlyCam_SaveCurrent();
  ASSERT_FALSE(SlotFile().empty());
  FlyCam_ResetSlots();
  FlyCam_LoadSlots();
  EXPECT_NEAR(FlyCam_Slot(3)->position.x, 1.2346f, 1e-6f);
  Camera_SetPosition(Vec3{0, 0, 0}, true);
  Camera_SetOrientation(Matrix3_Identity());
  FlyCam_RequestLoad();
  Frame();
  const Camera* c = Camera_Current();
  EXPECT_NEAR(c->position.x, 1.23456f, 1e-4f);
  EXPECT_NEAR(c->position.y, -7.5f, 1e-4f);
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c->orientation.m[r][k], turned.m[r][k], 2e-4f) << r << k;
  }
  // An index out of range stores nothing but still writes the file.
  FlyCam_Settings()->currentIndex = 12;
  Camera_SetPosition(Vec3{9, 9, 9}, true);
  FlyCam_SaveCurrent();
  FlyCam_ResetSlots();
  FlyCam_LoadSlots();
  EXPECT_NEAR(FlyCam_Slot(3)->position.x, 1.2346f, 1e-6f);
}

TEST_F(FlyCameraTest, TheReaderSkipsBadLinesAndStopsAtAnEmptyOne) {
  Parse(
      "12 1 2 3\n"                                  // index out of range
      "4 x 2 3\n"                                   // position not a number
      "5 1 2 3 0 1 0 -1 0 0 0 0 1\r\n"              // accepted, CR dropped
      "6 7 8 9\n"                                   // keeps line 5's orientation
      "7 1  2 3\n"                                  // two spaces: an empty token
      "5 4 5 6 0 1 0 -1 0 0 0 0 1 extra\n"          // later lines win
      "\n"
      "8 1 1 1\n");                                 // after the empty line: unread
  EXPECT_EQ(FlyCam_Slot(4)->position.x, 0.0f);
  EXPECT_EQ(FlyCam_Slot(5)->position.x, 4.0f);
  EXPECT_EQ(FlyCam_Slot(5)->orientation.m[1][0], -1.0f);
  EXPECT_EQ(FlyCam_Slot(6)->position.z, 9.0f);
  EXPECT_EQ(FlyCam_Slot(6)->orientation.m[0][1], 1.0f);
  EXPECT_EQ(FlyCam_Slot(6)->orientation.m[0][0], 0.0f);
  EXPECT_EQ(FlyCam_Slot(7)->position.x, 0.0f);
  EXPECT_EQ(FlyCam_Slot(8)->position.x, 0.0f);
  // The first accepted line without an orientation takes zeros; a line
  // longer than 1022 characters keeps its start and drops the rest.
  FlyCam_ResetSlots();
  Parse("3 1 2 3\n1 5 5 5" + std::string(1015, ' ') + "2 9 9 9\n");
  EXPECT_EQ(FlyCam_Slot(3)->orientation.m[2][2], 0.0f);
  EXPECT_EQ(FlyCam_Slot(1)->position.x, 5.0f);
  EXPECT_EQ(FlyCam_Slot(2)->position.x, 0.0f);
  // Digits beyond a float's range are no number.
  FlyCam_ResetSlots();
  Parse("3 " + std::string(60, '9') + " 1 1\n4 1 1 1 " + std::string(60, '9') + "\n");
  EXPECT_EQ(FlyCam_Slot(3)->position.y, 0.0f);
  EXPECT_EQ(FlyCam_Slot(4)->position.x, 1.0f);
  EXPECT_EQ(FlyCam_Slot(4)->orientation.m[0][0], 0.0f);
  // NUL ends a line too; a file ending without a line feed is read.
  FlyCam_ResetSlots();
  Parse(std::string("1 1 1 1\0" "2 2 2 2", 15));
  EXPECT_EQ(FlyCam_Slot(2)->position.x, 2.0f);
}

TEST_F(FlyCameraTest, AFailedWriteKeepsTheOldFile) {
  FlyCam_Slot(0)->position = Vec3{1, 1, 1};
  ASSERT_TRUE(FlyCam_SaveSlots());
  const std::string before = SlotFile();
  FlyCam_Slot(0)->position = Vec3{2, 2, 2};
  PlatFs_FailNextWriteAfter(20);
  EXPECT_FALSE(FlyCam_SaveSlots());
  PlatFs_FailNextWriteAfter(-1);
  EXPECT_EQ(SlotFile(), before);
  // No temporary file is left beside it.
  int temporaries = 0;
  PlatFs_ListDir(
      roots.GameRoot().c_str(),
      [](const char* name, PlatFsKind, void* n) {
        if (std::string(name).find(".tmp") != std::string::npos) ++*static_cast<int*>(n);
      },
      &temporaries);
  EXPECT_EQ(temporaries, 0);
}

TEST_F(FlyCameraTest, MovementAndTurning) {
  // Forward at the normal speed along the view direction.
  Frame({{0, 1.0f}});
  EXPECT_NEAR(Camera_Current()->position.z, 5.0f * 0.05f, 1e-5f);
  // The pitch stops at 85 degrees.
  Matrix3 up;
  Matrix3_FromEuler(Vec3{1.48f, 0, 0}, &up);
  Camera_SetOrientation(up);
  for (int i = 0; i < 5; ++i) Frame({{4, 1.0f}});
  EXPECT_NEAR(Camera_Current()->euler.x, 1.4835298f, 1e-4f);
  // Y toggles the inverted pitch: the same input turns the other way.
  Frame({{10, 1.0f}});
  EXPECT_TRUE(FlyCam_Settings()->invertY);
  const float before = Camera_Current()->euler.x;
  Frame({{4, 1.0f}});
  EXPECT_LT(Camera_Current()->euler.x, before);
  // Fast with Left Shift; twice that with Left Control too.
  Camera_SetOrientation(Matrix3_Identity());
  Camera_SetPosition(Vec3{0, 0, 0}, true);
  Frame({{1, 1.0f}, {6, 1.0f}});
  EXPECT_NEAR(Camera_Current()->position.x, 20.0f * 0.05f, 1e-4f);
  Frame({{1, 1.0f}, {6, 1.0f}, {7, 1.0f}});
  EXPECT_NEAR(Camera_Current()->position.x, 1.0f + 40.0f * 0.05f, 1e-4f);
}

TEST_F(FlyCameraTest, SmoothingReachesFullSpeedAfterAQuarterSecond) {
  FlyCam_Settings()->useAccel = true;
  float last = 0.0f, speeds[7];
  for (float& s : speeds) {
    Frame({{0, 1.0f}});
    s = (Camera_Current()->position.z - last) / 0.05f;
    last = Camera_Current()->position.z;
  }
  EXPECT_NEAR(speeds[0], 1.0f, 1e-3f);
  EXPECT_LT(speeds[3], 5.0f - 0.5f);
  EXPECT_NEAR(speeds[4], 5.0f, 1e-3f);
  EXPECT_NEAR(speeds[6], 5.0f, 1e-3f);
}

TEST_F(FlyCameraTest, AnotherContextOnTheStackStopsMovementButNotAPendingLoad) {
  InputContext* console = InputContext_Create(0);
  InputContext_AllocActions(console, 4);
  InputContext_Push(console);
  Frame({{0, 1.0f}});
  EXPECT_EQ(Camera_Current()->position.z, 0.0f);
  FlyCam_Slot(0)->position = Vec3{4, 5, 6};
  FlyCam_RequestLoad();
  Frame({{0, 1.0f}});
  EXPECT_EQ(Camera_Current()->position.x, 4.0f);
  EXPECT_EQ(Camera_Current()->position.z, 6.0f);
  InputContext_Pop(console);
  InputContext_Destroy(console);
  // With the stack empty again it moves.
  Frame({{0, 1.0f}});
  EXPECT_NEAR(Camera_Current()->position.z, 6.25f, 1e-5f);
}

TEST_F(FlyCameraTest, TheCameraServiceTellsWhileTheFlyCameraIsOn) {
  GameCameraService service;
  EXPECT_FALSE(service.FreeCameraActive());
  service.FlyCam_SetActive(true);
  EXPECT_TRUE(service.FreeCameraActive());
  service.FlyCam_Update();
  service.FlyCam_SetActive(false);
  EXPECT_FALSE(service.FreeCameraActive());
}

}  // namespace
