/*
 * Checks the console commands and per-frame helpers of the game flow by what they leave behind:
 * printed lines, the requested mode or state in GameFlow_Vars, the current level path, and calls
 * on fakes for the GUI, music, player and cameras. The command tests write the top mode straight
 * into GameFlow_Vars and run no frames, so a request can be read right after the command that made
 * it. The time scale tests change what a fake answers and call TimeScale_Update themselves to see
 * which influence wins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "animation/services/camera_service.h"
#include "animation/services/game_characters_gestures.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "foundation/time/clock.h"
#include "game/flow/core_commands.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/game_player_input_state.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"
#include "tools/testsupport/scoped_audio_answers.h"

class CoreCommandsTest : public GameFlowTestBase {
 protected:
  // Sets the current and the requested mode alike, so a different requested mode afterwards must
  // come from the command under test.
  void InFrontEnd() { GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeFrontEnd}; }
};

TEST_F(CoreCommandsTest, StartGameActsOnlyInTheFrontEndWithAName) {
  // Each refusal says why in one line and starts nothing.
  struct Row {
    int32_t mode;
    const char* line;
    // Looked up as a part of the printed line, so a row may give the whole text or only the
    // telling piece.
    const char* said;
  } rows[] = {
      {kTopModeStartup, "Core.StartGame Farm", "\"Farm\" not started: a level starts only from the front end (mode 4), "
                                               "the game is in mode 0"},
      {kTopModeInGame, "Core.StartGame Farm", "the game is in mode 1"},
      {kTopModeFrontEnd, "Core.StartGame", "Core.StartGame: no level name given; not started"},
      {kTopModeFrontEnd, "Core.StartGame ..\\x", "not a plain data path"},
      {kTopModeFrontEnd, "Core.StartGame Nowhere", "Core.StartGame: \"Nowhere\" not started: Envs/Nowhere.pc is absent"},
      {kTopModeFrontEnd, "Core.StartGame Hollow", "Core.StartGame: \"Hollow\" not started: Envs/Hollow.pc is a folder"},
  };
  // A folder with the name of a level file: the path exists, yet it must be refused with a reason
  // of its own.
  std::filesystem::create_directories(roots.GameRoot() + "/Envs/Hollow.pc");
  // Farm really exists, so the first rows are refused for the mode alone and not for an absent
  // file.
  ASSERT_TRUE(roots.WriteGameFile("Envs/Farm/Farm.pc", std::string("level")));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    GameFlow_Vars().mode = TopMode{r.mode, r.mode};
    const std::vector<std::string> out = Exec(r.line);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].find(r.said), std::string::npos) << out[0];
    EXPECT_EQ(GameFlow_Vars().mode.requested, r.mode);
    EXPECT_STREQ(Level_CurrentPath(), "");
  }
  InFrontEnd();
  const std::vector<std::string> help = Exec("Help Core.StartGame");
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back(), "Starts a single player game from the front end, using the given level name");
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd);

  // Cleared first, so the 1 at the end shows that starting the game made this machine the host.
  GameFlow_Vars().host = 0;
  Exec("Core.StartGame Farm/Farm");
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeInGame);
  // The separator inside the given name becomes a backslash while the one after "Envs" stays a
  // slash. The comparison is exact, so code that compares level paths has to expect this mixed
  // form.
  EXPECT_STREQ(Level_CurrentPath(), "Envs/Farm\\Farm.pc");
  EXPECT_EQ(GameFlow_Vars().host, 1);
}

TEST_F(CoreCommandsTest, StartGameRefusesNamesThatAreNoPlainDataPath) {
  InFrontEnd();
  // Parent steps with either separator, a leading separator of either kind, a drive letter and a
  // bare colon.
  const char* const hostile[] = {"..\\..\\etc\\passwd", "a/../../b", "\\abs", "/abs", "C:\\levels\\x", "x:y"};
  for (const char* name : hostile) {
    EXPECT_FALSE(Core_StartGame(name)) << name;
    EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd) << name;
    EXPECT_STREQ(Level_CurrentPath(), "") << name;
  }
  const std::vector<std::string> out = Exec("Core.StartGame ..\\x");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].find("not a plain data path"), std::string::npos);
  // "Envs/" + 87 + ".pc" is 95 characters: taken; one more is refused
  // rather than cut to another level's name.
  ASSERT_TRUE(roots.WriteGameFile("Envs/" + std::string(87, 'a') + ".pc", std::string("level")));
  EXPECT_TRUE(Core_StartGame(std::string(87, 'a').c_str()));
  EXPECT_EQ(std::string(Level_CurrentPath()).size(), 95u);
  // The start above changed both the mode and the path. Without these two resets the longer name
  // would be refused for the mode, and the path would still show the earlier level.
  InFrontEnd();
  Level_ClearCurrent();
  EXPECT_FALSE(Core_StartGame(std::string(88, 'a').c_str()));
  EXPECT_STREQ(Level_CurrentPath(), "");
}

TEST_F(CoreCommandsTest, QuitAndRestartCommands) {
  FlowTestGui gui;
  GuiService_Install(&gui);
  GameFlow_Vars().mode = TopMode{kTopModeInGame, kTopModeInGame};
  // While the partner's answer is 1, pressing quit opens no dialog; at 0 it does.
  GameFlow_Vars().partnerRequestAnswer = 1;
  Exec("Core.OnQuitPressed");
  EXPECT_TRUE(gui.pushedKeys.empty());
  GameFlow_Vars().partnerRequestAnswer = 0;
  Exec("Core.OnQuitPressed");
  ASSERT_EQ(gui.pushedKeys.size(), 1u);
  EXPECT_EQ(gui.pushedKeys[0], 0x997D5E2Bu);  // pushed under the push key
  EXPECT_EQ(gui.last->textKey, 0x4ADB4B8Au);  // then its own
  EXPECT_EQ(gui.last->style, 8u);
  EXPECT_EQ(gui.last->buttons, 256u);
  // Stands in for the user's confirmation. The return to the front end is requested from this
  // callback.
  gui.last->onConfirm();
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeFrontEnd);

  // A non-campaign game without game-over restarts at once; a campaign asks.
  ASSERT_TRUE(FlowTestGameMessages_Begin());
  GameType_Set(4);
  Exec("Core.OnRestartPressed");
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateRestartBegin);
  EXPECT_EQ(GameFlow_Vars().restartFromStart, 1);
  // Puts the request back, so that the campaign case below can show that opening its question
  // requests nothing yet.
  GameFlow_Vars().state.requested = kGameStatePlaying;
  GameType_Set(14);
  Exec("Core.OnRestartPressed");
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStatePlaying);
  EXPECT_EQ(gui.last->textKey, 0xCECA478Fu);

  Exec("Core.OnQuitApplicationPressed");
  EXPECT_EQ(gui.last->textKey, 0x997D5E2Bu);
  gui.last->onConfirm();
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeQuit);
  Exec("Core.Quit");  // quitting stays requested
  EXPECT_EQ(GameFlow_Vars().mode.requested, kTopModeQuit);
}

TEST_F(CoreCommandsTest, VersionAndDirectXText) {
  const std::vector<std::string> dx = Exec("Core.DXVersionText 9");
  ASSERT_EQ(dx.size(), 1u);
  EXPECT_EQ(dx[0], "WKDirectX Abstracted");
  EXPECT_TRUE(Exec("Core.DXVersionText").empty());
  Game_PrintVersion();
  EXPECT_EQ(Lines().back(), "Quillfen v12 (Sep  2 2019 13:10:20)");
}

class FlowTestMusic : public AudioAnswers {
 public:
  void Music_Pause() override { ++pauses; }
  void Music_Resume() override { ++resumes; }
  int pauses = 0, resumes = 0;
};

TEST_F(CoreCommandsTest, TimeScaleWhilePausedAndBelowTheSimulationsFloor) {
  FlowTestPlayer player;
  FlowTestMusic music;
  GamePlayerManager_Install(&player);
  GamePlayerRecords_Install(&player);
  ScopedAudioAnswers audioInstall(&music);
  player.paused = true;
  // Updated twice in the same state, here and after the pause, to show that the music is paused
  // and resumed once per change and not on every frame.
  TimeScale_Update();
  TimeScale_Update();
  EXPECT_EQ(Time_GetScale(), 0.0f);
  EXPECT_EQ(GameFlow_Vars().appliedTimeScale, 0.0f);
  EXPECT_EQ(music.pauses, 1);
  player.paused = false;
  TimeScale_Update();
  TimeScale_Update();
  EXPECT_EQ(music.resumes, 1);
  EXPECT_EQ(Time_GetScale(), 1.0f);

  // Below the smallest step the simulation takes: the clock gets 0, while appliedTimeScale keeps
  // the 5e-7 that was asked for.
  Game_Hook_CutsceneTimeScale(5e-7f);
  TimeScale_Update();
  EXPECT_EQ(Time_GetScale(), 0.0f);
  EXPECT_EQ(GameFlow_Vars().appliedTimeScale, 5e-7f);
  // A negative value takes the cutscene's scale out of play, so the 50 percent set next gives 0.5
  // by itself.
  Game_Hook_CutsceneTimeScale(-1.0f);
  GameFlow_Vars().speedPercent = 50;
  TimeScale_Update();
  EXPECT_EQ(Time_GetScale(), 0.5f);
}

// The time scale's slow-motion factor: a cutscene keeps 1, a bullet-camera
// shot below 1 comes first, then the held breath, in single-player only.
class FlowTestBreath : public FlowTestPlayer, public GamePlayerLocal, public GamePlayerControllers {
 public:
  float BreathTimeFactor() override { return breath; }
  void LocalController_UpdatePhotoModeKeys() override { ++photoModeKeys; }
  float breath = 1.0f;
  int photoModeKeys = 0;
};
class FlowTestShot : public CameraService {
 public:
  bool Cutscene_Playing() override { return cutscene; }
  float BulletCam_TimeFactor() override { return shot; }
  bool cutscene = false;
  float shot = 1.0f;
};

TEST_F(CoreCommandsTest, TimeScaleFollowsTheShotOrTheHeldBreath) {
  FlowTestBreath player;
  FlowTestShot cameras;
  GamePlayerManager_Install(&player);
  GamePlayerRecords_Install(&player);
  GamePlayerLocal_Install(&player);
  GamePlayerControllers_Install(&player);
  CameraService_Install(&cameras);
  struct Row {
    bool singlePlayer, cutscene;
    float shot, breath, scale;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The factors are not multiplied: a shot of 0.5 with a breath of 0.4 gives 0.5, not 0.2. A
  // cutscene overrides both with 1. Outside single-player the breath is ignored, but a shot of
  // 0.25 still counts. A breath that is not a number is treated as 1, so it never reaches the
  // clock.
  for (const Row& r : {Row{true, false, 1.0f, 0.4f, 0.4f}, Row{true, false, 0.5f, 0.4f, 0.5f},
                       Row{true, true, 0.5f, 0.4f, 1.0f}, Row{false, false, 1.0f, 0.4f, 1.0f},
                       Row{false, false, 0.25f, 0.4f, 0.25f}, Row{true, false, 1.0f, nan, 1.0f}}) {
    GameType_SetSinglePlayer(r.singlePlayer);
    cameras.cutscene = r.cutscene;
    cameras.shot = r.shot;
    player.breath = r.breath;
    TimeScale_Update();
    EXPECT_EQ(Time_GetScale(), r.scale) << r.singlePlayer << r.cutscene << r.shot << r.breath;
  }
  CameraService_Install(nullptr);
  GameType_SetSinglePlayer(true);
  // The playing frame reads the controller's photo-mode keys once.
  Playing_Update();
  EXPECT_EQ(player.photoModeKeys, 1);
  GameCharactersGestures_Install(nullptr);
  // `player` is a local of this test, so the services that were given its address have to let go
  // of it before it is destroyed.
  GamePlayerManager_Install(nullptr);
  GamePlayerLocal_Install(nullptr);
  GamePlayerRecords_Install(nullptr);
  GamePlayerControllers_Install(nullptr);
  GamePlayerInputState_Install(nullptr);
  GamePlayerContextMove_Install(nullptr);
}

TEST_F(CoreCommandsTest, EndStatisticsRotateByThree) {
  EndStats_Choose();
  GameFlowVars& v = GameFlow_Vars();
  std::vector<uint32_t> codes(v.endStatCodes, v.endStatCodes + 8);
  // Compared in sorted order because the test fixes which eight codes are chosen, not their order.
  // The unsorted copy is kept for the rotation check.
  std::vector<uint32_t> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<uint32_t>{1011, 1016, 1017, 1019, 1020, 1023, 1033, 1034}));
  // A timer that has run out makes the rotation due at once; rotating sets it to 5 again.
  v.endStatTimer = 0.0f;
  EndStats_Rotate();
  // Slot i takes the code from three places further on, wrapping at 8: slot 0 gets old code 3 and
  // slot 5 gets old code 0.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(v.endStatCodes[i], codes[(i + 3) % 8]);
  EXPECT_EQ(v.endStatTimer, 5.0f);
}

class FlowTestCamera : public CameraService {
 public:
  // Reports a place away from the expected start, so a position merely copied from the current
  // camera would fail the checks.
  bool CurrentCameraTransform(Vec3* p, Matrix3* r) override {
    *p = Vec3{5, 5, 5};
    *r = Matrix3_Identity();
    return true;
  }
  void SetCameraPosition(const Vec3& p) override {
    moved = true;
    at = p;
  }
  void SetCameraOrientation(const Matrix3&) override { turned = true; }
  // `at` begins at zero, which is also the expected x, so `moved` is what proves that a position
  // was set at all.
  bool moved = false, turned = false;
  Vec3 at{0, 0, 0};
};

TEST_F(CoreCommandsTest, TheWarmUpFramePutsTheCameraAtTheStart) {
  FlowTestCamera camera;
  CameraService_Install(&camera);
  Game_WarmupFrame(true);  // no start point: (0, -0.2, 0), no rotation
  EXPECT_TRUE(camera.moved);
  EXPECT_FALSE(camera.turned);
  EXPECT_FLOAT_EQ(camera.at.y, -0.2f);
  EXPECT_FLOAT_EQ(camera.at.x, 0.0f);
}
