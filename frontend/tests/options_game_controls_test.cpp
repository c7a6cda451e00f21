// The Game and Controls pages of the options menu: their working copies,
// the back question by page, change and answer, the defaults and the
// copies kept while a sub-page is visited.
#include <gtest/gtest.h>

#include <string>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/platform_glue/platform_glue.h"
#include "audio/voices/sound_def.h"
#include "audio/voices/sound_mix.h"
#include "audio/voices/sound_voice.h"
#include "frontend/options/audio_options.h"
#include "frontend/options/control_options.h"
#include "frontend/options/display_options.h"
#include "frontend/options/game_options.h"
#include "frontend/options/options_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "frontend/tests/front_end_double.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/message_box.h"
#include "gui/widgets/menu_slider.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "resources/text/text_table.h"
#include "tools/blueprint_writer.h"
#include "tools/testsupport/console_capture.h"
#include "frontend/controller/frontend_answers.h"

namespace {

std::string GcLine(const char16_t* line, uint8_t* ok = nullptr) { return ConsoleCapture_Run(line, ok); }

class OptionsGameControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = Profile_Get();
    OptionsMenu_Register();
    FrontEndPopups_Construct();
    DisplayOptions_InstallServices();  // the Controls page's back test and save
  }
  void TearDown() override {
    MessageBox_DropAll();
    DisplayOptions_UninstallServices();
    FrontEndPopups_Destroy();
    OptionsPages_UnregisterConsole();
    GameOptions_Reset();
    ControlOptions_Reset();
    TextTableRegistry_Clear();
    Blueprints_ReleaseAll();
    Profile_Get() = saved;
  }
  // Answers the queued question; false when none was asked.
  static bool Answer(bool yes) {
    ConfirmPopup* box = ConfirmPopup_Get();
    if (!box || !MessageBox_IsQueued(box)) return false;
    yes ? box->OnAccept() : box->OnDecline();
    MessageBox_DropAll();
    return true;
  }
  Profile saved{};
};

// Back from the Game page by change, answer and variant: the question only
// after a change; Yes stores the copy and leaves the profile unmarked (the
// save queued); No leaves the change for the page's close, which stores it
// unsaved (marked for the options root's save).
TEST_F(OptionsGameControlsTest, GameBackAsksOnlyAfterAChangeAndTheCloseKeepsANo) {
  struct Case {
    bool change, yes, threeD;
  } const cases[] = {{false, true, true}, {true, true, true}, {true, true, false}, {true, false, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.change << c.yes << c.threeD);
    Profile& p = Profile_Get();
    p.progress.bulletCamFrequency = 2;
    p.progress.tutorialsEnabled = 1;
    p.changed = 0;
    GcLine(u"Frontend.Options.Game.OnInit");
    if (c.change) {
      GcLine(u"Profile.BulletCamFrequency 0");
      GcLine(u"Frontend.Options.Game.TutorialsEnabled false");
    }
    GcLine(c.threeD ? u"Frontend.Options.Game.OnBack" : u"Frontend.Options.Game.OnBack2D");
    EXPECT_EQ(Answer(c.yes), c.change);
    EXPECT_EQ(p.progress.bulletCamFrequency, c.change && c.yes ? 0 : 2);
    EXPECT_EQ(p.changed, 0);
    GcLine(u"Frontend.Options.Game.OnDeInit");
    EXPECT_EQ(p.progress.bulletCamFrequency, c.change ? 0 : 2);
    EXPECT_EQ(p.progress.tutorialsEnabled, c.change ? 0 : 1);
    EXPECT_EQ(p.changed, c.change && !c.yes ? 1 : 0);
  }
}

TEST_F(OptionsGameControlsTest, GameDefaultsFollowTheLanguageAndKeepTheMarkers) {
  Profile& p = Profile_Get();
  p.progress.displayObjectiveMarkers = 0;
  p.progress.keepScopeZoomLevel = 1;
  p.progress.adversarialBulletCam = 0;
  p.progress.dialogueTextEnabled = 1;
  p.progress.bulletCamFrequency = 0;
  GameOptions_OnInit();
  GameOptions_ApplyDefaults();
  const GameOptionsState& st = GameOptions_State();
  EXPECT_EQ(GcLine(u"Frontend.Options.Game.Subtitles"),
            Platform_CurrentLanguage() == 7 ? "Frontend.Options.Game.Subtitles: true\n"
                                            : "Frontend.Options.Game.Subtitles: false\n");
  EXPECT_FALSE(st.dialogueSubtitles);
  EXPECT_TRUE(st.adversarialBulletCam);
  EXPECT_FALSE(st.keepScopeZoom);  // the page's defaults differ from the profile's here
  EXPECT_TRUE(st.tutorials);
  EXPECT_FALSE(st.objectiveMarkers);
  EXPECT_EQ(st.working.bulletCamFrequency, 2);
  EXPECT_TRUE(GameOptions_Changed());
}

TEST_F(OptionsGameControlsTest, FrequencyNamesComeFromTheMenuTable) {
  TextTable* t = TextTable_Create(0x0033155Fu, 4, 128);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(TextTable_AddEntry(t, kGameOptionsFrequencyTexts[0], u"NEVER"));
  ASSERT_TRUE(TextTable_AddEntry(t, kGameOptionsFrequencyTexts[2], u"SOMETIMES"));
  struct Case {
    int32_t frequency;
    const char* want;
    uint8_t ok;
  } const cases[] = {{0, "NEVER\n", 1}, {2, "SOMETIMES\n", 1}, {3, "", 1}, {4, "", 0}, {-1, "", 0}};
  for (const Case& c : cases) {
    GameOptions_State().working.bulletCamFrequency = c.frequency;
    uint8_t ok = 9;
    EXPECT_EQ(GcLine(u"Frontend.Options.Game.PopBulletCamFrequency", &ok), c.want) << c.frequency;
    EXPECT_EQ(ok, c.ok) << c.frequency;
  }
}

TEST_F(OptionsGameControlsTest, LayoutNamesAnswerOnlyTheirThreeEntries) {
  const char* const want[] = {"A\n", "B\n", "C\n", ""};
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t ok = 9;
    const std::u16string cmd = u"Frontend.Options.ControlLayout.ListLayout " + std::u16string(1, char16_t(u'0' + i));
    EXPECT_EQ(GcLine(cmd.c_str(), &ok), want[i]) << i;
    EXPECT_EQ(ok, i < 3 ? 1 : 0) << i;
  }
  // The layout variable takes 3 all the same.
  GcLine(u"Frontend.Options.Controls.Layout 3");
  EXPECT_EQ(ControlOptions_State().working.optionWord, 3u);
}

// A visit to the layout page, the motion sub-page or the key-binding menu
// keeps the edits when the Controls page opens again; opening it from the
// root reloads the profile's block.
TEST_F(OptionsGameControlsTest, ControlsKeepTheirCopyOnlyWhenReturningFromASubPage) {
  const char16_t* const visits[] = {u"Frontend.Options.ControlLayout.OnInit",
                                    u"Frontend.Options.Controls.OnInitMotionControls", nullptr};
  for (const char16_t* visit : visits) {
    SCOPED_TRACE(visit ? "sub-page" : "key-binding menu");
    Profile_Get().options.sensitivity1 = 0.5f;
    GcLine(u"Frontend.Options.Controls.OnInit");
    GcLine(u"Frontend.Options.Controls.XSensitivity 0.9");
    if (visit) {
      GcLine(visit);
    } else {
      ControlOptions_State().keyMenuOpened = 1;  // what the menu's opening command sets
    }
    GcLine(u"Frontend.Options.Controls.OnInit");
    EXPECT_FLOAT_EQ(ControlOptions_State().working.sensitivity1, 0.9f);
    GcLine(u"Frontend.Options.Controls.OnInit");  // from the root this time
    EXPECT_FLOAT_EQ(ControlOptions_State().working.sensitivity1, 0.5f);
  }
  // The original-layout switch follows the working layout.
  Profile_Get().options.optionWord = 1;
  GcLine(u"Frontend.Options.Controls.OnInit");
  EXPECT_EQ(GcLine(u"Frontend.Options.Controls.UsingOriginalLayout"),
            "Frontend.Options.Controls.UsingOriginalLayout: true\n");
  GcLine(u"Frontend.Options.Controls.OnNewControlLayoutPressed");
  EXPECT_EQ(ControlOptions_State().working.optionWord, 0u);
  EXPECT_FALSE(ControlOptions_State().usingOriginalLayout);
}

// Defaults without the control-settings blueprint give 0.5 everywhere;
// with only DefaultXSensitivity = 0.7 all four take 0.7. The motion fields
// and the option bytes stay; the motion defaults touch only the motion
// fields.
TEST_F(OptionsGameControlsTest, DefaultsAndMotionDefaultsEachTouchTheirOwnFields) {
  Profile& p = Profile_Get();
  p.options.optionB = 0;
  p.options.optionF = 1;
  p.options.optionValue1 = 0.9f;
  p.options.optionWord = 2;
  p.options.sensitivity3 = 0.1f;
  for (bool blueprint : {false, true}) {
    SCOPED_TRACE(blueprint);
    if (blueprint) {
      BlueprintWriterBlueprint player;
      player.key = 0xC53E9AE1u;
      player.name = "player";
      BlueprintWriterProperty& cs = player.properties.emplace_back();
      cs.key = cs.set.key = 0xC3E17480u;
      cs.set.name = "ControlSettings";
      cs.set.entries.push_back(AttribWriterEntry::Make(0xAB311FE8u, AttribWriterValue::Float(0.7f)));
      ChunkBuilder b;
      BlueprintWriter_WriteChunk(b, 3, true, {player});
      ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    }
    GcLine(u"Frontend.Options.Controls.OnInit");
    ControlOptions_SetDefaults();
    const ProfileOptions& w = ControlOptions_State().working;
    const float want = blueprint ? 0.7f : 0.5f;
    EXPECT_FLOAT_EQ(w.sensitivity1, want);
    EXPECT_FLOAT_EQ(w.sensitivity2, want);
    EXPECT_FLOAT_EQ(w.sensitivity3, want);
    EXPECT_FLOAT_EQ(w.sensitivity4, want);
    EXPECT_EQ(w.optionWord, 0u);
    EXPECT_EQ(w.optionB, 0);
    EXPECT_EQ(w.optionF, 1);
    EXPECT_FLOAT_EQ(w.optionValue1, 0.9f);
  }
  GcLine(u"Frontend.Options.Controls.OnInit");
  ControlOptions_SetMotionDefaults();
  const ProfileOptions& w = ControlOptions_State().working;
  EXPECT_EQ(w.optionF, 0);
  EXPECT_FLOAT_EQ(w.optionValue1, 0.5f);
  EXPECT_FLOAT_EQ(w.optionValue2, 0.5f);
  EXPECT_EQ(w.optionG, 0);
  EXPECT_EQ(w.optionWord, 2u);
  EXPECT_FLOAT_EQ(w.sensitivity3, 0.1f);
}

// Back from the Controls page: a changed copy or changed key bindings ask;
// Yes stores the copy, clears the bindings mark and queues the save; No
// leaves the copy to the page's close.
TEST_F(OptionsGameControlsTest, ControlsBackAsksForACopyOrBindingsChangeAndYesSaves) {
  struct Case {
    bool changeCopy, changeBindings, yes, threeD;
  } const cases[] = {
      {false, false, true, true}, {false, true, true, true},  {true, false, true, false},
      {true, false, false, true}, {false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changeCopy << c.changeBindings << c.yes << c.threeD);
    Profile& p = Profile_Get();
    p.options.optionA = 0;
    p.changed = 0;
    GcLine(u"Frontend.Options.Controls.OnInit");
    if (c.changeCopy) GcLine(u"Frontend.Options.Controls.InvertYAxis true");
    if (c.changeBindings) ControlOptions_State().bindingsChanged = 1;
    GcLine(c.threeD ? u"Frontend.Options.Controls.OnBack" : u"Frontend.Options.Controls.OnBack2D");
    EXPECT_EQ(Answer(c.yes), c.changeCopy || c.changeBindings);
    EXPECT_EQ(p.options.optionA, c.changeCopy && c.yes ? 1 : 0);
    EXPECT_EQ(ControlOptions_State().bindingsChanged, c.changeBindings && !c.yes ? 1 : 0);
    EXPECT_EQ(p.changed, 0);
    GcLine(u"Frontend.Options.Controls.OnDeInit");
    EXPECT_EQ(p.options.optionA, c.changeCopy ? 1 : 0);
    EXPECT_EQ(p.changed, c.changeCopy && !c.yes ? 1 : 0);
  }
}

// Back from the Audio page by change, answer and variant: Yes keeps the
// volume heard and leaves the profile unmarked (the save queued); No puts
// the opening volume back when the page closes.
TEST_F(OptionsGameControlsTest, AudioBackAsksOnlyAfterAChangeAndNoRestoresAtTheClose) {
  struct Case {
    bool change, yes, threeD;
  } const cases[] = {{false, true, false}, {true, true, true}, {true, false, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.change << c.yes << c.threeD);
    Profile& p = Profile_Get();
    for (float& v : p.volumes) v = 0.5f;
    p.changed = 0;
    AudioOptions_OnInit();
    if (c.change) GcLine(u"Frontend.Options.Audio.SpeechVolume 0.2");
    AudioOptions_OnUpdate();
    GcLine(c.threeD ? u"Frontend.Options.Audio.OnBack" : u"Frontend.Options.Audio.OnBack2D");
    EXPECT_EQ(Answer(c.yes), c.change);
    EXPECT_EQ(p.changed, c.change && !c.yes ? 1 : 0);
    AudioOptions_OnDeInit();
    EXPECT_FLOAT_EQ(p.volumes[2], c.change && c.yes ? 0.2f : 0.5f);
  }
  AudioOptions_Reset();
}

// The Audio page marks its four categories for the mix while it is open.
TEST_F(OptionsGameControlsTest, TheAudioPageMarksItsCategoriesWhileOpen) {
  Sound_InitMixer();
  for (uint32_t id : kProfileVolumeCategories) ASSERT_NE(SoundCategory_Construct(nullptr, id), nullptr);
  AudioOptions_OnInit();
  for (uint32_t id : kProfileVolumeCategories) EXPECT_TRUE(SoundCategory_Find(id)->frontEndPreview) << id;
  AudioOptions_OnDeInit();
  for (uint32_t id : kProfileVolumeCategories) EXPECT_FALSE(SoundCategory_Find(id)->frontEndPreview) << id;
  Sound_ShutdownMixer();
  AudioOptions_Reset();
}

TEST_F(OptionsGameControlsTest, MotionTextsPrintTheirPlatformMenuTextOrNothing) {
  TextTable* t = TextTable_Create(kPlatformMenuTable, 2, 128);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(TextTable_AddEntry(t, 0x960065DEu, u"MOTION CONTROLS"));
  uint8_t ok = 0;
  EXPECT_EQ(GcLine(u"Frontend.Options.Controls.GetMotionControlsTitle", &ok), "MOTION CONTROLS\n");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(GcLine(u"Frontend.Options.Controls.GetMotionControlsInvertYDesc", &ok), "");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(GcLine(u"Frontend.Options.Controls.IsSteamControllerConnected"), "0\n");
  EXPECT_EQ(GcLine(u"Frontend.Options.Controls.IsControlSliderFocused"), "0\n");
}

// The Audio page's previews: a moved slider that is focused previews its
// sound, never restarted while that voice still sounds; the music slider
// previews only outside the front end (top mode 4), as in the pause menu.
TEST_F(OptionsGameControlsTest, APreviewPlaysOncePerSliderUntilItEndsAndMusicOnlyInGame) {
  RecordingWorld world;
  FrontendAnswers_Install(&world);
  Sound_InitVoices();
  bool existed = false;
  for (uint32_t id : {kAudioPreviewSfx, kAudioPreviewMusic}) SoundDef_FindOrCreate("preview", &existed, id);
  MenuPage* page = new MenuPage;
  page->id = kAudioOptionsPage2D;
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  MenuSlider* sliders[2] = {new MenuSlider, new MenuSlider};
  sliders[0]->elementId = kAudioSliderSfx;
  sliders[1]->elementId = kAudioSliderMusic;
  for (MenuSlider* s : sliders) {
    s->parent = page;
    MenuElement_AddChild(page, s);
  }
  ASSERT_TRUE(::GUIMenu_OpenPage(kAudioOptionsPage2D, 0, true, false));
  GUIMenu_SetFocusedPage(kAudioOptionsPage2D);
  Profile& p = Profile_Get();
  for (float& v : p.volumes) v = 1.0f;
  AudioOptionsState& st = AudioOptions_State();
  // Moves the slider (focused: state 32) by the console, a frame of the page.
  auto move = [&](MenuSlider* s, const char16_t* line) {
    for (MenuSlider* other : sliders) other->state = other == s ? uint32_t(kWidgetFocused) : uint32_t(kWidgetNormal);
    GcLine(line);
    AudioOptions_OnUpdate();
  };
  AudioOptions_OnInit();
  move(sliders[0], u"Frontend.Options.Audio.SFXVolume 0.9");
  const int32_t first = st.previewSfx;
  ASSERT_GE(first, 0);
  ASSERT_TRUE(Sound_IsVoicePlaying(first));
  move(sliders[0], u"Frontend.Options.Audio.SFXVolume 0.8");
  EXPECT_EQ(st.previewSfx, first) << "not restarted while it sounds";
  SoundVoice_StopNow(Sound_Voice(first));
  move(sliders[0], u"Frontend.Options.Audio.SFXVolume 0.7");
  EXPECT_GE(st.previewSfx, 0);
  EXPECT_TRUE(Sound_IsVoicePlaying(st.previewSfx)) << "a new preview once the last has ended";
  // A slider that is not focused previews nothing.
  SoundVoice_StopNow(Sound_Voice(st.previewSfx));
  const int32_t ended = st.previewSfx;
  move(sliders[1], u"Frontend.Options.Audio.SFXVolume 0.6");
  EXPECT_FLOAT_EQ(p.volumes[1], 0.6f);
  EXPECT_EQ(st.previewSfx, ended);
  EXPECT_FALSE(Sound_IsVoicePlaying(ended));
  // Music: heard at once everywhere, previewed only in game.
  for (int32_t mode : {4, 1}) {
    SCOPED_TRACE(mode);
    world.topMode = mode;
    move(sliders[1], mode == 4 ? u"Frontend.Options.Audio.MusicVolume 0.5" : u"Frontend.Options.Audio.MusicVolume 0.4");
    EXPECT_FLOAT_EQ(p.volumes[0], mode == 4 ? 0.5f : 0.4f);
    EXPECT_EQ(st.previewMusic >= 0, mode != 4);
  }
  // The close stops and lets go of every preview.
  AudioOptions_OnDeInit();
  EXPECT_EQ(st.previewSfx, -1);
  EXPECT_EQ(st.previewMusic, -1);
  GUIMenu_UnloadAllPages();
  Sound_ShutdownVoices();
  SoundDefTable_Clear();
  FrontendAnswers_Install(nullptr);
  AudioOptions_Reset();
}

}  // namespace
