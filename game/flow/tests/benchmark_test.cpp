/*
 * Tests a benchmark run from its start through the warm-up and the captured frames to its finish
 * and report. The machine, the local time, the performance counter and the render settings are
 * faked so that the report's text can be predicted. The fixture's helpers feed frames that move
 * the frame clock and the counter together, and bring a run to the point where the next captured
 * frame is measured. Runs are then ended by a direct call, by Escape, by a fade or by a level's
 * end. Further tests cover the settings file name, the user folder and two path and system
 * helpers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/crash/crash_report.h"
#include "app/input/input_device.h"
#include "app/input/key_bindings.h"
#include "app/run_summary.h"
#include "app/user_files.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/tests/flow_test_support.h"
#include "network/base/net_game.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "resources/services/render_service.h"

// A keyboard in slot 0 whose Escape key the test presses.
class BenchTestKeyboard : public InputDevice {
 public:
  BenchTestKeyboard() : InputDevice(0, kKeyboardMouseControls, kInputKindKeyboardMouse) {}
};

// Supplies the settings that the golden report prints: texture detail 2 reads HIGH there, shadow
// detail 7 OFF and draw distance 4.9 ULTRA. Supersampling 1.5 is printed as its square, 2.25x.
class BenchTestRender : public RenderService {
 public:
  bool QualitySettings(RenderQualitySettings* out) override {
    out->width = 1280;
    out->height = 720;
    out->textureDetail = 2;
    out->shadowDetail = 7;
    out->drawDistance = 4.9f;
    out->antiAliasing = 1;
    out->supersampling = 1.5f;
    out->anisotropy = 8;
    out->computeShaders = true;
    out->motionBlur = true;
    return true;
  }
};

class BenchmarkTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    PlatSysInfo info{};
    std::snprintf(info.computerName, sizeof info.computerName, "%s", "BENCHBOX");
    std::snprintf(info.osName, sizeof info.osName, "%s", "Test Linux 1.0");
    // The cast comes before the shift because 8 << 30 does not fit a 32-bit int. The result is 8
    // GB, printed as 8192MB.
    info.physicalMemoryBytes = uint64_t(8) << 30;
    info.hardwareThreads = 12;
    PlatSys_SetSystemInfoOverride(&info);
    // The report's file name carries this time down to the minute and its text down to the second,
    // so ReportPath and the golden text depend on it.
    const PlatDateTime when{2026, 3, 4, 5, 6, 7, 0};
    PlatTime_SetFakeLocalNow(&when);
    RenderService_Install(&render);
    // The frame-work figures go into the report, so samples left by an earlier test would change
    // its text.
    RunSummary_Reset();
  }
  void TearDown() override {
    RunSummary_Reset();
    // The installed service is a member of this fixture and must be taken out before the fixture
    // is destroyed.
    RenderService_Install(nullptr);
    PlatSys_SetSystemInfoOverride(nullptr);
    PlatTime_SetFakeLocalNow(nullptr);
    GameFlowTestBase::TearDown();
  }
  // One captured frame of t seconds; the counter moves on by t.
  static void Frame(float t, BenchTestKeyboard* keys = nullptr, bool escape = false) {
    // A fatal assertion in a helper returns from the helper only; the calling test goes on.
    ASSERT_TRUE(Time_SetFixedStep(t));
    // The counter runs in units of 100 ns. Adding 0.5 rounds to the nearest unit: 0.02f is
    // slightly below 0.02 and gives 199999.996, which would be cut to 199999 instead of 200000.
    PlatTime_FakeAdvance(int64_t(double(t) * 1e7 + 0.5));
    Time_EndFrame();
    if (keys) {
      // The old state is saved before the new one is written, so Escape pressed after a released
      // frame shows as 0 in previous and 1 in current.
      keys->previous[27] = keys->current[27];
      keys->current[27] = escape ? 1.0f : 0.0f;
    }
    Benchmark_CaptureFrame();
  }
  // Warm-up frames of 0.1 s over the first 1.4 s, then the clock passes
  // the 1.5 s (a frame not captured) so the next frame is measured.
  static void WarmUp(BenchTestKeyboard* keys = nullptr, bool escapeMidway = false) {
    // The 15th capture lies 14 steps, or 1.4 s, after the first. The optional Escape is down in
    // the eighth frame alone, well inside the warm-up.
    for (int i = 0; i < 15; ++i) Frame(0.1f, keys, escapeMidway && i == 7);
    EXPECT_EQ(Benchmark_Figures().allFrameCount, 0u);
    // 1000000 units are the 0.1 s still missing from 1.5 s.
    PlatTime_FakeAdvance(1000000);
    Time_EndFrame();
  }
  std::string ReportPath() const {
    return roots.UserRoot() + "/Documents/Quillfen_Benchmark/Qorb__2026-03-04__05-06.txt";
  }
  BenchTestRender render;
};

TEST_F(BenchmarkTest, GoldenReportAfterTheWarmUpAndTheJumpFilter) {
  Benchmark_Start();
  WarmUp();
  EXPECT_EQ(Benchmark_Figures().allFrameCount, 0u);
  // Five steady frames, a jump to 30 ms that is held back until four
  // measured frames agree, then a frame within 3 ms.
  for (float t : {0.020f, 0.020f, 0.020f, 0.020f, 0.020f, 0.030f, 0.030f, 0.030f, 0.030f, 0.030f, 0.032f}) Frame(t);
  // Of the eleven measured frames seven are kept: five of 20 ms, one of the five at 30 ms and the
  // one of 32 ms. The other four are left out of the averages as well as the count.
  EXPECT_EQ(Benchmark_Figures().frameCount, 7u);
  EXPECT_EQ(Benchmark_Figures().allFrameCount, 11u);
  // The shell's measure of the frames' work goes into the report too.
  RunSummary_RecordFrame(0.001, false);
  // The flag marks only this second sample as played, so the report shows 2 measured, 1 played and
  // a mean of 1.5 ms.
  RunSummary_RecordFrame(0.002, true);
  Benchmark_Finish();
  // The processor's name comes from the machine running the test, so the expected text asks for it
  // in the same way.
  const std::string brand = Cpu_GetBrandString()[0] ? Cpu_GetBrandString() : "Unknown";
  const std::string expected =
      "Quillfen Benchmark Report\n"
      "================================\n"
      "Created: 2026-03-04 at 05:06:07\n"
      "Build Version: 12 (Sep  2 2019 13:10:20), Sep  2 2019\n"
      "================================\n"
      "\n"
      "      Average FPS:\t43.2\n"
      "      Minimum FPS:\t31.2\n"
      "      Maximum FPS:\t50.0\n"
      "\n"
      " Number Of Frames:\t7\n"
      "    Average Frame:\t23.143ms\n"
      "    Minimum Frame:\t20.000ms\n"
      "    Maximum Frame:\t32.000ms\n"
      "\n"
      "     Machine Name:\tBENCHBOX\n"
      "         Monitors:\t1\n"
      " Operating System:\tTest Linux 1.0\n"
      "       System RAM:\t8192MB\n"
      "              CPU:\t" + brand + "\n"
      "  Number of Cores:\t12\n"
      "\n"
      " Resolution Width:\t1280\n"
      "Resolution Height:\t720\n"
      "   Texture Detail:\tHIGH\n"
      "   Shadows Detail:\tOFF\n"
      "    Draw Distance:\tULTRA\n"
      "    Anti-aliasing:\tLOW\n"
      "    Supersampling:\t2.25x\n"
      "Anisotropic Level:\t8\n"
      "  Compute Shaders:\tON\n"
      "Ambient Occlusion:\tOFF\n"
      "      Motion Blur:\tON\n"
      "    Vertical Sync:\tOFF\n"
      " Reduce Mouse Lag:\t" + std::string(KeyBindings_ReduceMouseLag() ? "ON" : "OFF") + "\n"
      "        Stereo 3D:\tOFF\n"
      "\n\n"
      "Frames (ms):\n"
      "    0 : 20.000\n"
      "    1 : 20.000\n"
      "    2 : 20.000\n"
      "    3 : 20.000\n"
      "    4 : 20.000\n"
      "    5 : 30.000\n"
      "    6 : 32.000\n"
      "\n"
      "Frame Work (the main thread's update and render submission, without pacing waits):\n"
      "  Frames Measured:\t2\n"
      "    Frames Played:\t1\n"
      "  Mean Frame Work:\t1.500ms\n"
      "  99th Percentile:\t2.000ms\n"
      " Worst Frame Work:\t2.000ms\n"
      "      Process CPU:\t";
  const std::string report = TestRoots::ReadFile(ReportPath());
  // Only the beginning is compared, because the process figures after it differ from run to run.
  EXPECT_EQ(report.substr(0, expected.size()), expected);
  // The process's own figures follow, in seconds and KB.
  EXPECT_NE(report.find("s\n     Max Resident:\t", expected.size()), std::string::npos) << report;
  EXPECT_EQ(report.back(), '\n');
  const BenchmarkFigures f = Benchmark_Figures();
  EXPECT_NEAR(f.minFps, 1.0f / 0.032f, 1e-3f);  // from the longest frame
  // The seven kept frames last 5 * 20 + 30 + 32 = 162 ms, which gives 43.2 frames per second. This
  // is count over total time; the mean of the single frames' rates would be about 44.9.
  EXPECT_NEAR(f.avgFps, 7.0f / 0.162f, 1e-2f);
}

TEST_F(BenchmarkTest, EscapeStopsOnlyAfterTheWarmUpAndFinishingTwiceWritesOnce) {
  BenchTestKeyboard keys;
  Benchmark_Start();
  WarmUp(&keys, true);
  EXPECT_FALSE(Benchmark_Figures().finished);
  Frame(0.02f, &keys);
  Frame(0.02f, &keys, true);
  EXPECT_TRUE(Benchmark_Figures().finished);
  // This run was started without Benchmark_Request, so its end leads to the front end and not to
  // quitting.
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd);
  ASSERT_FALSE(TestRoots::ReadFile(ReportPath()).empty());
  // With the file removed, a second write by either call below would bring it back and be noticed.
  std::remove(ReportPath().c_str());
  Benchmark_Finish();
  Frame(0.02f, &keys, true);
  EXPECT_TRUE(TestRoots::ReadFile(ReportPath()).empty());
}

// A fixed-step run measures its warm-up on the frame clock, so it lasts a
// fixed number of frames whatever the real time; a run on real time
// measures it on the performance counter.
TEST_F(BenchmarkTest, TheWarmUpFollowsTheFixedStepClockOrTheCounter) {
  Benchmark_Start();
  ASSERT_TRUE(Time_SetFixedStep(0.1f));
  for (int i = 0; i < 16; ++i) {
    Time_EndFrame();  // the counter stands still
    Benchmark_CaptureFrame();
  }
  EXPECT_EQ(Benchmark_Figures().allFrameCount, 1u) << "the 16th frame is 1.5 s after the first";

  // Starting again has to clear the figures: the frame counted above would otherwise spoil the
  // zero expected below.
  Benchmark_Start();
  // A step of 0 puts the frame clock back on real time.
  ASSERT_TRUE(Time_SetFixedStep(0.0f));
  for (int i = 0; i < 20; ++i) {
    Time_EndFrame();
    Benchmark_CaptureFrame();
  }
  EXPECT_EQ(Benchmark_Figures().allFrameCount, 0u) << "the counter has not moved";
  // 15000000 units are 1.5 s, so the whole warm-up passes within one frame.
  PlatTime_FakeAdvance(15000000);
  Time_EndFrame();
  Benchmark_CaptureFrame();
  EXPECT_EQ(Benchmark_Figures().allFrameCount, 1u);
}

// The level's end fades the screen out; with every service null the fade
// counts as finished the frame it starts, so the run still ends through the
// fade's end: a "-benchmark" run writes its report and quits.
TEST_F(BenchmarkTest, ALevelEndEndsTheRunWithEveryServiceNull) {
  RenderService_Install(nullptr);
  GameFlow_Init();
  // A requested run ends by asking for the quit mode, which is checked below.
  Benchmark_Request(nullptr);
  Benchmark_Start();
  Game_BeginNetGame();  // as mode 1 is entered
  WarmUp();
  Frame(0.02f);
  Frame(0.02f);
  EXPECT_FALSE(Benchmark_Figures().finished);
  uint8_t record[16] = {1, 0};  // won, with a fade
  ASSERT_TRUE(GameState_ReceiveLevelEnd(record, sizeof record));
  Playing_Update();
  EXPECT_TRUE(Benchmark_Figures().finished);
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeQuit);
  const std::string report = TestRoots::ReadFile(ReportPath());
  // Two frames come from the Frame calls above; the third is counted while the level's end is
  // handled.
  EXPECT_NE(report.find(" Number Of Frames:\t3\n"), std::string::npos) << report;
  NetGame_End();
  GameFlow_Shutdown();
}

TEST_F(BenchmarkTest, NoCountedFrameNoReport) {
  Benchmark_Start();
  WarmUp();
  Benchmark_Finish();
  EXPECT_TRUE(Benchmark_Figures().finished);
  // Without a counted frame not even the report's folder is created.
  EXPECT_EQ(PlatFs_Kind((roots.UserRoot() + "/Documents/Quillfen_Benchmark").c_str()), kPlatFsNone);
}

TEST_F(BenchmarkTest, AFailedReportWriteLeavesNoPartialFile) {
  const std::string folder = roots.UserRoot() + "/Documents/Quillfen_Benchmark";
  ASSERT_TRUE(Folder_CreatePath((ReportPath() + "/x").c_str()));  // the report's name is taken by a folder
  Benchmark_Start();
  WarmUp();
  Frame(0.02f);
  Benchmark_Finish();
  std::vector<std::string> names;
  PlatFs_ListDir(
      folder.c_str(), [](const char* name, PlatFsKind, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); },
      &names);
  // The blocking folder is still the sole entry, so the failed write left no temporary file beside
  // it.
  EXPECT_EQ(names, std::vector<std::string>{"Qorb__2026-03-04__05-06.txt"});
  EXPECT_EQ(PlatFs_Kind(ReportPath().c_str()), kPlatFsDir);
}

TEST_F(BenchmarkTest, SettingsTokenParts) {
  struct Case {
    const char* token;
    const char* folder;
    const char* file;
  };
  // Either slash ends the folder part, and the last one counts. The file's last extension becomes
  // .ini, so x.y.z gives x.y.ini, while a name without a dot gets it appended; the dot in the
  // folder b.c plays no part.
  const Case cases[] = {
      {"Bench\\Run1\\my.cfg", "Bench\\Run1", "my.ini"},
      {"a/b.c/d", "a/b.c", "d.ini"},
      {"plain.ini", "", "plain.ini"},
      {"x.y.z", "", "x.y.ini"},
  };
  for (const Case& c : cases) {
    // Clears the parts of the case before, so that an expected empty folder cannot be hidden by an
    // old one.
    Benchmark_Reset();
    Benchmark_SetSettingsFile(c.token);
    EXPECT_STREQ(Benchmark_SettingsFile(), c.token);
    EXPECT_STREQ(Benchmark_SettingsFolder(), c.folder) << c.token;
    EXPECT_STREQ(Benchmark_SettingsFileName(), c.file) << c.token;
  }
}

TEST_F(BenchmarkTest, AFrontEndRunGivesUpTheBenchmarkFormsOnceBack) {
  GameFlow_Vars().mode.current = GameFlow_Vars().mode.requested = kTopModeFrontEnd;
  EXPECT_EQ(Exec("FrontEnd.SinglePlayer.Benchmark.IsAvailable"), std::vector<std::string>{"1"});
  Exec("FrontEnd.SinglePlayer.Benchmark.Run");
  EXPECT_TRUE(Benchmark_IsRunning());
  EXPECT_TRUE(Benchmark_ShowsFrameRate());
  EXPECT_STREQ(Level_CurrentPath(), kBenchmarkLevelPath);
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeInGame);
  char folder[kUserPathSize];
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), roots.UserRoot() + "/Documents/Quillfen_Benchmark");
  // Enters the in-game mode that the command requested. Finishing then only requests the front
  // end; the second call below reaches it, and that is when the user folder changes back.
  TopMode_ApplyChange();
  WarmUp();
  Frame(0.02f);
  Benchmark_Finish();
  EXPECT_TRUE(Benchmark_IsRunning());  // until the front end is reached
  EXPECT_FALSE(Benchmark_ShowsFrameRate());
  TopMode_ApplyChange();
  EXPECT_EQ(GameFlow_Vars().mode.current, kTopModeFrontEnd);
  EXPECT_FALSE(Benchmark_IsRunning());
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), roots.UserRoot() + "/LocalAppData");
}

TEST_F(BenchmarkTest, ACommandLineRunQuitsAndKeepsTheBenchmarkFolder) {
  Benchmark_Request(nullptr);
  Benchmark_Start();
  WarmUp();
  Frame(0.02f);
  Benchmark_OnFadeOutEnded();  // the kind-1 fade ran out
  EXPECT_TRUE(Benchmark_Figures().finished);
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeQuit);
  // Unlike reaching the front end, applying the quit request leaves the run marked as running and
  // the user folder on the benchmark's.
  TopMode_ApplyChange();
  EXPECT_TRUE(Benchmark_IsRunning());
  char folder[kUserPathSize];
  ASSERT_TRUE(UserFolder_Get(folder, sizeof folder));
  EXPECT_EQ(std::string(folder), roots.UserRoot() + "/Documents/Quillfen_Benchmark");
}

TEST_F(BenchmarkTest, PathCreateDirectoriesMakesTheLastPartWithoutADot) {
  const std::string base = roots.UserRoot() + "/made";
  // Both kinds of slash separate folders, even mixed in one path.
  EXPECT_TRUE(Path_CreateDirectories((base + "\\a/b").c_str()));
  EXPECT_EQ(PlatFs_Kind((base + "/a/b").c_str()), kPlatFsDir);
  // A last part with a dot is taken for a file name, so only the folders before it are made.
  EXPECT_TRUE(Path_CreateDirectories((base + "/c/file.txt").c_str()));
  EXPECT_EQ(PlatFs_Kind((base + "/c").c_str()), kPlatFsDir);
  EXPECT_EQ(PlatFs_Kind((base + "/c/file.txt").c_str()), kPlatFsNone);
}

TEST_F(BenchmarkTest, OsNameFallsBackToUnknown) {
  // The zeroed record holds an empty system name, which brings in the fallback. The 8 returned
  // counts the seven letters and the trailing space, not the terminator.
  PlatSysInfo info{};
  PlatSys_SetSystemInfoOverride(&info);
  char os[256];
  EXPECT_EQ(System_GetOsName(os), 8);
  EXPECT_STREQ(os, "Unknown ");
}
