// The options root's version texts and the Display page: presets applied
// and derived through the page's update, the labels, the back answers and
// the resolution revert, driven through their console names.
#include <gtest/gtest.h>

#include <string>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/window.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_answers.h"
#include "frontend/controller/frontend_profile.h"
#include "frontend/tests/front_end_double.h"
#include "frontend/options/audio_options.h"
#include "frontend/options/display_options.h"
#include "frontend/options/options_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "gui/manager/message_box.h"
#include "game/flow/profile/profile.h"
#include "resources/text/text_table.h"
#include "tools/testsupport/console_capture.h"
#include "tools/testsupport/test_roots.h"

namespace {

std::string Line(const char16_t* line, uint8_t* ok = nullptr) { return ConsoleCapture_Run(line, ok); }

class OptionsPagesTest : public ::testing::Test {
 protected:
  TestRoots roots;  // the settings file a Yes writes
  void SetUp() override {
    savedSettings = g_displaySettings;
    savedChanged = Profile_Get().changed;
    DisplaySettings_ResetDefaults();
    DisplaySettings_Apply();
    OptionsMenu_Register();
    TextTable* t = TextTable_Create(0x0033155Fu, 8, 256);
    ASSERT_NE(t, nullptr);
    for (auto [key, text] : {std::pair<uint32_t, const char16_t*>{0x02A8B6C2u, u"OFF"},
                             {0x6BF4A142u, u"MEDIUM"},
                             {0xFBAD983Fu, u"ULTRA"},
                             {0x5BCC9D3Eu, u"CUSTOM"},
                             {0xBE48AC2Bu, u"WINDOWED"}})
      ASSERT_TRUE(TextTable_AddEntry(t, key, text));
  }
  void TearDown() override {
    OptionsPages_UnregisterConsole();
    DisplayOptions_Reset();
    AudioOptions_Reset();
    TextTableRegistry_Clear();
    g_displaySettings = savedSettings;
    Profile_Get().changed = savedChanged;
  }
  DisplaySettings savedSettings{};
  uint8_t savedChanged = 0;
};

TEST_F(OptionsPagesTest, VersionCommandsPrintTheirTextsExactly) {
  EXPECT_EQ(Line(u"Frontend.Options.GetVersionString 0"), "12 (Sep  2 2019 13:10:29)\n");
  uint8_t ok = 1;
  EXPECT_EQ(Line(u"Frontend.Options.GetVersionString", &ok), "");
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(Line(u"Frontend.Options.GetSVNVersionString"), "2797\n");
  EXPECT_EQ(Line(u"Frontend.Options.GetPerforceChangeString"), "85690\n");
}

TEST_F(OptionsPagesTest, APresetAppliesAtTheNextUpdateAndOneChangeMakesItCustom) {
  DisplayOptions_OnInit();
  Line(u"Frontend.Options.Display.Supersampling 2");
  DisplayOptions_OnUpdate();
  Line(u"Frontend.Options.Display.GraphicDetail 1");
  DisplayOptions_OnUpdate();
  const DisplaySettings& s = g_displaySettings;
  EXPECT_EQ(s.shadowDetail, 1);
  EXPECT_EQ(s.textureDetail, 1);
  EXPECT_EQ(s.antiAliasing, 2);
  EXPECT_EQ(s.drawDistance, 1);
  EXPECT_EQ(s.anisotropicFiltering, 4);
  EXPECT_EQ(s.motionBlur, 1);
  EXPECT_EQ(s.ambientOcclusion, 1);
  EXPECT_EQ(s.computeShader, 0);
  EXPECT_EQ(s.supersampling, 0);
  EXPECT_EQ(s.overallQuality, 1);
  // The page's variables show the applied values.
  EXPECT_EQ(Line(u"Frontend.Options.Display.AnisotropicFiltering"), "Frontend.Options.Display.AnisotropicFiltering: 4\n");
  EXPECT_EQ(DisplayOptions_State().displayChanged, 1);
  EXPECT_EQ(Line(u"Frontend.Options.Display.CMD.GraphicDetail 0"), "MEDIUM\n");
  Line(u"Frontend.Options.Display.AnisotropicFiltering 8");
  DisplayOptions_OnUpdate();
  EXPECT_EQ(s.overallQuality, 4);
  EXPECT_EQ(Line(u"Frontend.Options.Display.CMD.GraphicDetail 0"), "CUSTOM\n");
  EXPECT_EQ(Line(u"Frontend.Options.Display.CMD.AnisotropicFiltering 0"), "8\n");
  Line(u"Frontend.Options.Display.AnisotropicFiltering 1");
  DisplayOptions_OnUpdate();
  EXPECT_EQ(Line(u"Frontend.Options.Display.CMD.AnisotropicFiltering 0"), "OFF\n");
}

// A settings file or a save can hold any number: a value outside a label's
// table prints nothing.
TEST_F(OptionsPagesTest, LabelsOfValuesOutsideTheirTablesPrintNothing) {
  struct Case {
    int32_t DisplaySettings::*field;
    int32_t value;
    const char16_t* command;
    const char* want;
  } const cases[] = {
      {&DisplaySettings::textureDetail, 3, u"Frontend.Options.Display.CMD.TextureDetail 0", "ULTRA\n"},
      {&DisplaySettings::textureDetail, 4, u"Frontend.Options.Display.CMD.TextureDetail 0", ""},
      {&DisplaySettings::shadowDetail, -1, u"Frontend.Options.Display.CMD.ShadowDetail 0", ""},
      {&DisplaySettings::overallQuality, 5, u"Frontend.Options.Display.CMD.GraphicDetail 0", ""},
      {&DisplaySettings::supersampling, 0, u"Frontend.Options.Display.CMD.Supersampling 0", "OFF\n"},
      {&DisplaySettings::supersampling, 3, u"Frontend.Options.Display.CMD.Supersampling 0", ""},
      {&DisplaySettings::displayMode, 2, u"Frontend.Options.Display.CMD.DisplayMode 0", "WINDOWED\n"},
      {&DisplaySettings::displayMode, 7, u"Frontend.Options.Display.CMD.DisplayMode2D 0", ""},
      {&DisplaySettings::reserved2, 9, u"Frontend.Options.Display.GraphicModeText 0", ""},
      {&DisplaySettings::advancedShadows, 0x7FFFFFFF, u"Frontend.Options.Display.CMD.AdvancedShadows 0", ""},
  };
  for (const Case& c : cases) {
    const int32_t kept = g_displaySettings.*c.field;
    g_displaySettings.*c.field = c.value;
    EXPECT_EQ(Line(c.command), c.want) << c.value;
    g_displaySettings.*c.field = kept;
  }
  // Without an argument the mode commands name the window's mode.
  EXPECT_EQ(Line(u"Frontend.Options.Display.CMD.DisplayMode").rfind("DisplayMode: ", 0), 0u);
}

TEST_F(OptionsPagesTest, NoPutsTheOpeningValuesBackWhenThePageCloses) {
  g_displaySettings.brightness = 0.5f;
  DisplayOptions_OnInit();
  Line(u"Frontend.Options.Display.Brightness 0.8");
  DisplayOptions_OnUpdate();
  EXPECT_FLOAT_EQ(g_displaySettings.brightness, 0.8f);
  EXPECT_EQ(DisplayOptions_State().displayChanged, 1);
  DisplayOptions_DiscardAndLeave();
  EXPECT_EQ(DisplayOptions_State().revertOnExit, 1);
  EXPECT_FLOAT_EQ(g_displaySettings.brightness, 0.8f);  // still live until the page closes
  DisplayOptions_OnDeInit();
  EXPECT_FLOAT_EQ(g_displaySettings.brightness, 0.5f);
  EXPECT_EQ(DisplayOptions_State().revertOnExit, 0);
  // A page left without a change keeps everything.
  DisplayOptions_OnInit();
  DisplayOptions_OnUpdate();
  EXPECT_EQ(DisplayOptions_State().displayChanged, 0);
  DisplayOptions_DiscardAndLeave();
  EXPECT_EQ(DisplayOptions_State().revertOnExit, 0);
}

TEST_F(OptionsPagesTest, AResolutionChangeRevertsToTheBackupAndReselectsIt) {
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  ASSERT_GT(Display_MonitorModeCount(), 1u);
  const MonitorMode* first = Display_MonitorModeAt(0);
  g_displaySettings.width = 1920;
  g_displaySettings.height = 1080;
  DisplayOptions_OnInit();
  const int32_t opened = DisplayOptions_State().selectedResolution;
  DisplayOptions_ChangeResolution(0);
  EXPECT_EQ(g_displaySettings.width, first->width);
  EXPECT_EQ(g_displaySettings.height, first->height);
  EXPECT_EQ(Line(u"Frontend.Options.Display.CurrentRes 0"),
            std::to_string(first->width) + " x " + std::to_string(first->height) + "\n");
  // An entry beyond the list changes nothing.
  DisplayOptions_ChangeResolution(0xFFFFFFFFu);
  EXPECT_EQ(g_displaySettings.width, first->width);
  DisplayOptions_State().backupWidth = 1920;
  DisplayOptions_State().backupHeight = 1080;
  DisplayOptions_RevertResolution();
  EXPECT_EQ(g_displaySettings.width, 1920);
  EXPECT_EQ(g_displaySettings.height, 1080);
  EXPECT_EQ(DisplayOptions_State().selectedResolution, opened);
  EXPECT_EQ(DisplayOptions_State().confirmTimeoutSeconds, 15);
  EXPECT_EQ(DisplayOptions_State().displayChanged, 1);
  uint8_t ok = 1;
  Line(u"Frontend.Options.Display.ResolutionsList 4000", &ok);
  EXPECT_EQ(ok, 0);
}

// Back from the Display page, by change, answer and variant: the question
// only when something changed; Yes clears the marks (the save is queued),
// No marks the opening values for the close; either way the page is left.
TEST_F(OptionsPagesTest, BackAsksOnlyAfterAChangeAndEachAnswerDoesItsPart) {
  FrontEndPopups_Construct();
  struct Case {
    bool changed, yes, threeD;
  } const cases[] = {
      {false, true, true}, {false, false, false}, {true, true, true},
      {true, true, false}, {true, false, true},   {true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changed << c.yes << c.threeD);
    DisplayOptions_OnInit();
    if (c.changed) Line(u"Frontend.Options.Display.ShadowQuality 1");
    DisplayOptions_OnUpdate();
    Profile_Get().changed = c.changed;
    c.threeD ? DisplayOptions_Back() : DisplayOptions_Back2D();
    ConfirmPopup* box = ConfirmPopup_Get();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBox_IsQueued(box), c.changed);
    if (!c.changed) continue;
    EXPECT_EQ(box->questionText, kOptionsSaveQuestion);
    c.yes ? box->OnAccept() : box->OnDecline();
    MessageBox_DropAll();
    const DisplayOptionsState& st = DisplayOptions_State();
    EXPECT_EQ(st.displayChanged, 0);
    EXPECT_EQ(st.revertOnExit, c.yes ? 0 : 1);
    EXPECT_EQ(Profile_Get().changed, c.yes ? 0 : 1);
    DisplayOptions_OnDeInit();
    EXPECT_EQ(g_displaySettings.shadowDetail, c.yes ? 1 : 3);
    g_displaySettings.shadowDetail = 3;
  }
  FrontEndPopups_Destroy();
}

TEST_F(OptionsPagesTest, AudioVolumesAreHeardAtOnceAndNoPutsTheOpeningOnesBack) {
  Profile& p = Profile_Get();
  float kept[4];
  for (int i = 0; i < 4; ++i) kept[i] = p.volumes[i];
  for (float& v : p.volumes) v = 0.5f;
  AudioOptions_OnInit();
  Line(u"Frontend.Options.Audio.SFXVolume 0.25");
  AudioOptions_OnUpdate();
  EXPECT_FLOAT_EQ(p.volumes[1], 0.25f);
  EXPECT_EQ(AudioOptions_State().changed, 1);
  // No preview without a moving slider on a focused page.
  EXPECT_EQ(AudioOptions_State().previewSfx, -1);
  AudioOptions_State().revertOnExit = 1;  // the No answer
  AudioOptions_OnDeInit();
  EXPECT_FLOAT_EQ(p.volumes[1], 0.5f);
  // Defaults: all at 1.0; when they were 1.0 at the opening nothing is
  // left changed.
  AudioOptions_OnInit();
  AudioOptions_ApplyDefaults();
  EXPECT_FLOAT_EQ(p.volumes[0], 1.0f);
  EXPECT_EQ(AudioOptions_State().changed, 1);
  AudioOptions_OnInit();
  Line(u"Frontend.Options.Audio.MusicVolume 0.3");
  AudioOptions_ApplyDefaults();
  EXPECT_EQ(AudioOptions_State().changed, 0);
  AudioOptions_OnUpdate();
  EXPECT_EQ(AudioOptions_State().changed, 0);
  for (int i = 0; i < 4; ++i) p.volumes[i] = kept[i];
}

// Restoring the defaults: borderless at the window's full size, every
// quality option at its highest, supersampling off, the detail derived.
TEST_F(OptionsPagesTest, DefaultsAreBorderlessWithEveryQualityAtItsHighest) {
  WindowServices& win = WindowServices_Get();
  const int32_t keptMode = win.DisplayMode();
  g_displaySettings.displayMode = 2;
  g_displaySettings.supersampling = 2;
  g_displaySettings.textureDetail = 0;
  DisplayOptions_OnInit();
  DisplayOptions_ApplyDefaults();
  const DisplaySettings& s = g_displaySettings;
  int32_t w = 0, h = 0;
  Window_GetBackBufferSize(&w, &h);
  EXPECT_EQ(s.displayMode, 1);
  EXPECT_EQ(win.DisplayMode(), 1);
  EXPECT_EQ(s.width, w);
  EXPECT_EQ(s.height, h);
  EXPECT_EQ(s.textureDetail, 3);
  EXPECT_EQ(s.shadowDetail, 3);
  EXPECT_EQ(s.antiAliasing, 3);
  EXPECT_EQ(s.drawDistance, 3);
  EXPECT_EQ(s.anisotropicFiltering, 16);
  EXPECT_EQ(s.supersampling, 0);
  EXPECT_EQ(s.overallQuality, 3);
  EXPECT_EQ(DisplayOptions_State().displayChanged, 1);
  EXPECT_EQ(Line(u"Frontend.Options.Display.CMD.GraphicDetail 0"), "ULTRA\n");
  win.SetDisplayMode(keptMode);
}

// The apply button shows only in full screen, and there only while the
// selection differs from the size in use.
TEST_F(OptionsPagesTest, ApplyResolutionShowsOnlyInFullScreenForADifferentSize) {
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  ASSERT_GT(Display_MonitorModeCount(), 1u);
  WindowServices& win = WindowServices_Get();
  const int32_t keptMode = win.DisplayMode();
  int32_t w = 0, h = 0;
  Window_GetBackBufferSize(&w, &h);
  int32_t same = -1, other = -1;
  for (uint32_t i = 0; i < Display_MonitorModeCount(); ++i) {
    const MonitorMode* m = Display_MonitorModeAt(i);
    (m->width == w && m->height == h ? same : other) = int32_t(i);
  }
  ASSERT_GE(other, 0);
  struct Case {
    int32_t mode, selection;
    const char* want;
  } const cases[] = {
      {1, other, "0\n"}, {2, other, "0\n"}, {1, 4000, "0\n"}, {0, other, "1\n"}, {0, 4000, "1\n"}, {0, same, "0\n"},
  };
  for (const Case& c : cases) {
    if (c.selection < 0) continue;  // no mode of the window's size
    win.SetDisplayMode(c.mode);
    DisplayOptions_State().selectedResolution = c.selection;
    EXPECT_EQ(Line(u"Frontend.Options.Display.VisibilityApplyResolution"), c.want) << c.mode << " " << c.selection;
  }
  win.SetDisplayMode(keptMode);
}

// The boot brightness page and photo mode edit the Display page's working
// copy: the front end's opening of it loads the settings in force, so a
// brightness change there starts from them, not from an empty record.
TEST_F(OptionsPagesTest, TheBootOpeningLoadsTheSettingsIntoTheWorkingCopy) {
  g_displaySettings.brightness = 0.3f;
  g_displaySettings.textureDetail = 2;
  FrontendProfile world;
  world.DisplayOptions_OnInit(true);  // help: nothing
  EXPECT_NE(DisplayOptions_State().working.textureDetail, 2);
  world.DisplayOptions_OnInit(false);
  EXPECT_FLOAT_EQ(DisplayOptions_State().working.brightness, 0.3f);
  Line(u"Frontend.Options.Display.Brightness 0.6");
  DisplayOptions_OnUpdate();
  EXPECT_FLOAT_EQ(g_displaySettings.brightness, 0.6f);
  EXPECT_EQ(g_displaySettings.textureDetail, 2);
}

// The resolution question is the options pages' box: besides No and its
// countdown, a connection coming in (an accepted invitation) answers it No,
// which puts the old size back.
TEST_F(OptionsPagesTest, AConnectionComingInAnswersTheResolutionQuestionNo) {
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  RecordingWorld world;
  FrontendAnswers_Install(&world);
  FrontEndPopups_Construct();
  g_displaySettings.width = 1920;
  g_displaySettings.height = 1080;
  DisplayOptions_OnInit();
  DisplayOptions_ChangeResolution(0);
  ConfirmPopup* box = ConfirmPopup_Get();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(MessageBox_IsQueued(box));
  EXPECT_EQ(box->questionText, kDisplayResolutionQuestion);
  EXPECT_NE(g_displaySettings.width, 1920);
  EXPECT_EQ(box->OnFrame(), 0);  // still counting down
  world.linkMode = 2;  // the network link starting
  EXPECT_EQ(box->OnFrame(), 1);
  EXPECT_EQ(g_displaySettings.width, 1920);
  EXPECT_EQ(g_displaySettings.height, 1080);
  MessageBox_DropAll();
  FrontEndPopups_Destroy();
  FrontendAnswers_Install(nullptr);
}

}  // namespace
