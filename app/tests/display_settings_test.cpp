// Display settings: the file's exact text and its round trip, values out of
// range kept at their defaults key by key, "-winsize", the apply step's
// hand-over, the presets and their detection, the window size the user
// gives, and the options pages' confirmation.
#include "app/settings/display_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/settings/settings_reader.h"
#include "app/user_files.h"
#include "app/platform_glue/shell_services.h"
#include "app/window.h"
#include "foundation/text/utf8.h"
#include "platform/fs.h"
#include "platform/window.h"
#include "tools/testsupport/test_roots.h"

class DisplayTestWindowServices : public ShellWindowServices {
 public:
  // Answers success after logging the size asked for, so a test can tell which resolution came
  // through, such as "Resize 800x600" when "-winsize" replaced 1024 x 768.
  bool Render_ResizeBackBuffers(int32_t w, int32_t h) override {
    log.push_back("Resize " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }
  // Besides logging, this carries the mode change out, because tests read it back through
  // DisplayMode(). The " keep" suffix tells the two kinds of call apart: "RenderMode 1" means the
  // size was not kept, and the tests compare the whole string.
  void Render_SetDisplayMode(int32_t mode, bool keepSize) override {
    log.push_back("RenderMode " + std::to_string(mode) + (keepSize ? " keep" : ""));
    SetDisplayMode(mode);
    Window_ChangeDisplayMode(keepSize);
  }
  std::vector<std::string> log;
};

// Plays the renderer, shadows, sound, menu and message box towards the settings code. A test sets
// `stereo` and `unchanged` to choose the answers the code gets, then looks in `log`,
// `soundDisabled` and the two stored callbacks for what it did.
class DisplayTestServices : public DisplayServices {
 public:
  bool Render_Stereo3DAvailable() override { return stereo; }
  void Render_SetAnisotropy(int32_t v) override { log.push_back("Aniso " + std::to_string(v)); }
  void Render_RebuildSamplers() override { log.push_back("Samplers"); }
  // std::to_string prints a float with six decimals, so expected lines must be spelled that way:
  // 0.5 is logged as "Brightness 0.500000".
  void Render_SetBrightness(float b) override { log.push_back("Brightness " + std::to_string(b)); }
  void Render_SetRenderScale(float s) override { log.push_back("Scale " + std::to_string(s)); }
  void Shadows_SetDetail(int32_t l) override { log.push_back("Shadows " + std::to_string(l)); }
  void Sound_SetDisabled(bool d) override { soundDisabled = d ? 1 : 0; }
  bool OptionsPage_Unchanged() override { return unchanged; }
  void OptionsPage_Save() override { log.push_back("Save"); }
  void GUIMenu_GoBack(uint32_t page) override { log.push_back("Back " + std::to_string(page)); }
  void GUIMenu_OpenPageByName(const char* name) override { log.push_back(std::string("Open ") + name); }
  // Keeps the callbacks without calling either, as if the box were still open. The test gives the
  // user's answer later by calling yes() or no(), and a newer box replaces the pair.
  void MessageBox_PushYesNo(Callback y, Callback n) override {
    yes = y;
    no = n;
    log.push_back("Box");
  }
  // Compares whole lines, so "Aniso 1" is not found in "Aniso 16".
  bool Logged(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> log;
  bool stereo = false;
  bool unchanged = true;
  // -1 until the sound flag is first handed over, then 0 or 1, so "never told" differs from "told
  // not disabled".
  int soundDisabled = -1;
  Callback yes = nullptr, no = nullptr;
};

class DisplaySettingsTest : public RootedTest {
 protected:
  // Settings left by an earlier test are cleared first, and both services stand before
  // Window_Create, so that a call made while the window is created already finds them.
  void SetUp() override {
    PlatWindow_ResetAll();
    CmdLine_Free();
    WindowServices_Install(&window);
    DisplayServices_Install(&services);
    DisplaySettings_ResetState();
    ASSERT_TRUE(Window_Create(false));
  }
  // The window goes while the services are still installed. They are then uninstalled because they
  // are members of this fixture and die with it; a pointer left behind would dangle in the next
  // test.
  void TearDown() override {
    Window_DestroyAll();
    WindowServices_Install(nullptr);
    DisplayServices_Install(nullptr);
    DisplaySettings_ResetState();
    CmdLine_Free();
    PlatWindow_ResetAll();
  }
  std::string FilePath() const { return roots.UserRoot() + "/LocalAppData/" + kDisplaySettingsFile; }
  // Takes the length from the string, so text with NUL bytes in it reaches the file whole. A
  // failed assertion ends this helper but not the test that called it.
  void WriteSettings(const std::string& text) {
    ASSERT_TRUE(TestRoots::WriteFile(FilePath(), text.data(), text.size()));
  }
  // Section("VSync = 0\r\n") gives a minimal file with the header and that one key; keys left out
  // stay at their defaults.
  static std::string Section(const std::string& lines) { return "[Display Settings]\r\n" + lines; }
  DisplayTestWindowServices window;
  DisplayTestServices services;
};

TEST_F(DisplaySettingsTest, DefaultsAreWrittenWithTheExactTextAndCrLf) {
  DisplaySettings_ResetDefaults();
  ASSERT_TRUE(DisplaySettings_Write());
  const std::string text = TestRoots::ReadFile(FilePath());
  const std::string head =
      "#################################\r\n[Display Settings]\r\n\r\n"
      "Resolution_Width = 1920\r\n\r\nResolution_Height = 1080\r\n\r\n"
      "###### 1 = On, 0 = Off ###### \r\nMotionBlur = 1\r\n\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  for (const char* line :
       {"###### 1 = Off, highest value is 16 ###### \r\nAnisotropicFiltering = 16\r\n\r\n",
        "###### 0.0 = None, 1.0 = Full ###### \r\nBrightness = 0.500000\r\n\r\n",
        "###### 0.0 = None, 1.2 = Full ###### \r\nStereo3DStrength = 1.000000\r\n\r\n",
        "###### 0 = Off, 1 = Low, 2 = Medium, 3 = High ###### \r\nAdvancedShadows = 0\r\n\r\n",
        "###### 0 = Fullscreen, 1 = Borderless Window, 2 = Windowed ###### \r\nDisplayMode = 1\r\n\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Checks that each LF follows a CR, which the samples above cannot show for the whole file. An
  // LF as the very first byte would fail too, since i > 0 is tested before text[i - 1] is read.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

TEST_F(DisplaySettingsTest, WrittenFileReadsBackByteForByteExceptAdvancedShadows) {
  DisplaySettings_ResetDefaults();
  // A reference to the global, so DisplaySettings_Read changes what `s` shows. The values to
  // compare with later need the real copy taken in `written`.
  DisplaySettings& s = g_displaySettings;
  s.width = 1600;
  s.height = 900;
  s.motionBlur = 0;
  s.textureDetail = 1;
  s.shadowDetail = 2;
  s.antiAliasing = 0;
  s.drawDistance = 2;
  s.anisotropicFiltering = 4;
  s.brightness = 0.25f;
  s.computeShader = 0;
  s.supersampling = 2;
  // Windowed, because the borderless mode would take the monitor's size on reading and 1600 x 900
  // would not come back.
  s.displayMode = 2;
  s.advancedShadows = 3;
  ASSERT_TRUE(DisplaySettings_Write());
  const std::string first = TestRoots::ReadFile(FilePath());
  const DisplaySettings written = s;
  DisplaySettings_Read();
  EXPECT_EQ(s.advancedShadows, 0);
  EXPECT_EQ(s.width, 1600);
  EXPECT_EQ(s.height, 900);
  EXPECT_EQ(s.displayMode, 2);
  EXPECT_FLOAT_EQ(s.brightness, 0.25f);
  // AdvancedShadows is written as 3 but is 0 after the read. It is put back by hand so that the
  // second file can equal the first byte for byte; any other field lost on the way would show as a
  // difference.
  s.advancedShadows = written.advancedShadows;
  ASSERT_TRUE(DisplaySettings_Write());
  EXPECT_EQ(TestRoots::ReadFile(FilePath()), first);
}

TEST_F(DisplaySettingsTest, BadValuesKeepTheirDefaultsOnly) {
  // One row is the key lines of a file and the values expected after reading it. A refused value
  // leaves its own key at the default while its neighbours are taken: in the last row the width is
  // too large and stays 1920, but the height 0x10 is read as hexadecimal, 16.
  struct Case {
    const char* file;
    int32_t mode, aniso, width, height;
    float brightness;
  } cases[] = {
      {"DisplayMode = 3\r\nVSync = 0\r\n", 1, 16, 1920, 1080, 0.5f},
      {"AnisotropicFiltering = 0\r\nBrightness = 1\r\n", 1, 16, 1920, 1080, 1.0f},
      {"AnisotropicFiltering = 20\r\n", 1, 16, 1920, 1080, 0.5f},
      {"AnisotropicFiltering = 8\r\nBrightness = 1.5\r\n", 1, 8, 1920, 1080, 0.5f},
      {"Brightness = nan\r\nDisplayMode = 2\r\n", 2, 16, 1920, 1080, 0.5f},
      // Windowed, so that the borderless mode does not take the monitor's size.
      {"DisplayMode = 2\r\nResolution_Width = 0\r\nResolution_Height = 600\r\n", 2, 16, 1920, 600, 0.5f},
      {"DisplayMode = 2\r\nResolution_Width = -5\r\nResolution_Height = 100000\r\n", 2, 16, 1920, 1080, 0.5f},
      {"DisplayMode = 2\r\nResolution_Width = 99999999999\r\nResolution_Height = 0x10\r\n", 2, 16, 1920, 16, 0.5f},
  };
  for (const Case& c : cases) {
    WriteSettings(Section(c.file));
    // Each read starts again from the defaults: the fourth row leaves the anisotropy at 8, and the
    // fifth, which does not name that key, expects 16.
    DisplaySettings_Read();
    const DisplaySettings& s = g_displaySettings;
    EXPECT_EQ(s.displayMode, c.mode) << c.file;
    EXPECT_EQ(s.anisotropicFiltering, c.aniso) << c.file;
    EXPECT_EQ(s.width, c.width) << c.file;
    EXPECT_EQ(s.height, c.height) << c.file;
    EXPECT_FLOAT_EQ(s.brightness, c.brightness) << c.file;
    EXPECT_EQ(s.textureDetail, 3) << c.file;
  }
  WriteSettings(Section("VSync = 0\r\n"));
  DisplaySettings_Read();
  EXPECT_EQ(g_displaySettings.vsync, 0);  // the one good key is taken
}

TEST_F(DisplaySettingsTest, GarbageEmptyAndMissingFilesGiveDefaults) {
  // The explicit length is needed because the text holds a NUL; built from the pointer alone, the
  // string would end there and the rest would go untested.
  const std::string garbage("\x01\xff[[[=]]]\0\r\n###=\n{}{}}}}", 24);
  for (const std::string& file : {garbage, std::string()}) {
    WriteSettings(file);
    DisplaySettings_Read();
    EXPECT_EQ(g_displaySettings.textureDetail, 3);
    EXPECT_EQ(g_displaySettings.displayMode, 1);
    EXPECT_EQ(g_displaySettings.width, 1920);
  }
  std::remove(FilePath().c_str());
  // Emptied so that front() is the first call made by the read of the missing file and not one
  // from the reads before it.
  window.log.clear();
  DisplaySettings_Read();
  EXPECT_EQ(window.log.front(), "RenderMode 1");  // borderless, size not kept
  EXPECT_EQ(window.DisplayMode(), 1);
  EXPECT_EQ(g_displaySettings.displayMode, 1);
}

TEST_F(DisplaySettingsTest, StereoKeysAndTheSoundFlag) {
  WriteSettings("[XAudio]\r\nDisabled = yes\r\n" + Section("Stereo3D = 1\r\nStereo3DStrength = 1.1\r\n"));
  DisplaySettings_Read();
  EXPECT_EQ(services.soundDisabled, 1);
  // The same file is read twice. The key is ignored while the service reports no stereo support
  // and taken once it does, so the difference comes from the service alone.
  EXPECT_EQ(g_displaySettings.stereo3D, 0);  // not read without stereo
  services.stereo = true;
  DisplaySettings_Read();
  EXPECT_EQ(g_displaySettings.stereo3D, 1);
  EXPECT_FLOAT_EQ(g_displaySettings.stereoStrength, 1.1f);
  WriteSettings("[XAudio]\r\nDisabled = perhaps\r\n");
  DisplaySettings_Read();
  // The flag was 1 from the earlier reads, so 0 shows that a word that is neither yes nor no is
  // handed on as "not disabled" and does not leave the old state standing.
  EXPECT_EQ(services.soundDisabled, 0);
}

TEST_F(DisplaySettingsTest, WinsizeReplacesTheResolutionAndTheFirstResize) {
  ASSERT_TRUE(CmdLine_Parse("-winsize=800,600"));
  WriteSettings(Section("Resolution_Width = 1280\r\nResolution_Height = 720\r\nDisplayMode = 2\r\n"));
  // This read also uses up the one resize that "-winsize" replaces. That is why the 1024 x 768
  // below goes through unchanged, and why it becomes 800 x 600 again once
  // DisplaySettings_ResetState has made the next call the first.
  DisplaySettings_Read();
  EXPECT_EQ(g_displaySettings.width, 800);
  EXPECT_EQ(g_displaySettings.height, 600);
  window.log.clear();
  Display_SetResolution(1024, 768);  // not the first call any more
  EXPECT_EQ(window.log.back(), "Resize 1024x768");
  DisplaySettings_ResetState();
  Display_SetResolution(1024, 768);
  EXPECT_EQ(window.log.back(), "Resize 800x600");
}

TEST_F(DisplaySettingsTest, ApplyHandsOnChangedFieldsOnce) {
  DisplaySettings_ResetDefaults();
  g_displaySettings.anisotropicFiltering = 20;
  DisplaySettings_Apply();
  EXPECT_EQ(g_displaySettings.anisotropicFiltering, 16);
  EXPECT_TRUE(services.Logged("Aniso 16"));
  EXPECT_TRUE(services.Logged("Samplers"));
  EXPECT_TRUE(services.Logged("Shadows 3"));
  EXPECT_TRUE(services.Logged("Scale 1.000000"));
  services.log.clear();
  DisplaySettings_Apply();  // nothing is marked any more: only the brightness, always
  EXPECT_EQ(services.log, (std::vector<std::string>{"Brightness 0.500000"}));
  // Shadow detail is marked as changed but still has the value handed over before, so no call is
  // expected; the same holds for the anisotropy at 16. Supersampling really moves from 0 to 1,
  // which turns the scale from 1.0 into 1.5.
  g_displaySettings.shadowDetail = 3;
  g_displaySettings.supersampling = 1;
  DisplaySettings_MarkChanged(kDisplayChangedShadow | kDisplayChangedSupersampling | kDisplayChangedAnisotropic);
  DisplaySettings_Apply();
  EXPECT_FALSE(services.Logged("Shadows 3"));  // the same detail is not recreated
  EXPECT_FALSE(services.Logged("Samplers"));
  EXPECT_TRUE(services.Logged("Scale 1.500000"));
}

TEST_F(DisplaySettingsTest, PresetsAndTheirDetection) {
  DisplaySettings_ResetDefaults();
  for (int32_t level = 0; level < 4; ++level) {
    // Set to a value the preset must overwrite, so the 0 checked below is the preset's work and
    // not a leftover.
    g_displaySettings.supersampling = 2;
    DisplaySettings_ApplyQualityPreset(level);
    EXPECT_EQ(DisplaySettings_GetQualityPreset(), level);
    EXPECT_EQ(g_displaySettings.supersampling, 0);
  }
  DisplaySettings_ApplyQualityPreset(2);
  g_displaySettings.computeShader = 0;  // not compared
  EXPECT_EQ(DisplaySettings_GetQualityPreset(), 2);
  g_displaySettings.drawDistance = 3;
  // 4 is one past the last preset, 0 to 3, and means that the fields match none of them. Preset 2
  // with its draw distance raised to 3 is such a mix.
  EXPECT_EQ(DisplaySettings_GetQualityPreset(), 4);
  // A preset chosen on the options page is applied by the apply step.
  g_displaySettings.overallQuality = 1;
  DisplaySettings_MarkChanged(kDisplayChangedQuality);
  DisplaySettings_Apply();
  EXPECT_EQ(g_displaySettings.textureDetail, 1);
  EXPECT_EQ(g_displaySettings.overallQuality, 1);
  EXPECT_TRUE(services.Logged("Aniso 4"));
}

TEST_F(DisplaySettingsTest, WindowSizeIsStoredLookedUpAndWritten) {
  DisplaySettings_ResetDefaults();
  Display_SetWindowSize(1280, 720);
  EXPECT_EQ(g_displaySettings.width, 1280);
  const int32_t index = Display_CurrentResolutionIndex();
  // The cast makes a negative index a huge number, so this one check covers both ends of the list.
  ASSERT_LT(uint32_t(index), Display_MonitorModeCount());
  EXPECT_EQ(Display_MonitorModeAt(uint32_t(index))->width, 1280);
  EXPECT_NE(TestRoots::ReadFile(FilePath()).find("Resolution_Width = 1280\r\n"), std::string::npos);
  Display_SetWindowSize(1001, 1001);
  // A size that is not in the monitor's list gives the number of modes, one past the last valid
  // index. Display_SetResolutionByIndex refuses that same number further down.
  EXPECT_EQ(Display_CurrentResolutionIndex(), int32_t(Display_MonitorModeCount()));
  int32_t w = 0, h = 0;
  EXPECT_TRUE(Display_SetResolutionByIndex(0, &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_FALSE(Display_SetResolutionByIndex(int32_t(Display_MonitorModeCount()), &w, &h));
  EXPECT_FALSE(Display_SetResolutionByIndex(-1, &w, &h));
}

TEST_F(DisplaySettingsTest, LeavingTheOptionsPagesAsksOnlyWhenChanged) {
  OptionsPage_Leave();
  EXPECT_EQ(services.log, (std::vector<std::string>{"Back " + std::to_string(kOptionsPageMain)}));
  services.log.clear();
  services.unchanged = false;
  // With changes pending the page does not open yet: the box is all that is logged. "Yes" then
  // saves, goes back and opens the page the user was heading for, while the "no" answer to the
  // later box goes back without "Save".
  OptionsPage_OpenDisplayOptions();
  EXPECT_EQ(services.log, (std::vector<std::string>{"Box"}));
  services.yes();
  EXPECT_EQ(services.log, (std::vector<std::string>{"Box", "Save", "Back " + std::to_string(kOptionsPageGraphics),
                                                    "Open display-options"}));
  services.log.clear();
  OptionsPage_Leave();
  services.no();
  EXPECT_EQ(services.log, (std::vector<std::string>{"Box", "Back " + std::to_string(kOptionsPageMain)}));
}

// ---- what the settings file is when it is not read, and refused values

namespace {

std::vector<std::string> DisplayRingLines() {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    char buf[512];
    const uint32_t n = Wide_ToUtf8(Console_RingLine(i), buf, sizeof buf);
    lines.emplace_back(buf, n);
  }
  return lines;
}

enum class SettingsDamage { kAbsent, kTooBig, kFolder, kFifo, kDeviceLink, kModeZero, kDamagedHeader, kEmpty };

// `name` becomes the end of the test's name, so it must be letters, digits or underscores. `line`
// is the complete console line and is compared as a whole.
struct SettingsFileCase {
  const char* name;
  SettingsDamage damage;
  const char* line;
};

// Adds WithParamInterface, not TestWithParam, because the base fixture already derives from
// ::testing::Test. The console runs inside the base fixture's lifetime: started after its SetUp,
// stopped before its TearDown.
class DisplaySettingsFileTest : public DisplaySettingsTest, public ::testing::WithParamInterface<SettingsFileCase> {
 protected:
  void SetUp() override {
    DisplaySettingsTest::SetUp();
    Console_Init();
  }
  void TearDown() override {
    Console_Shutdown();
    DisplaySettingsTest::TearDown();
  }
};

}  // namespace

TEST_P(DisplaySettingsFileTest, WhatStandsInTheFilesPlaceIsNamedAndKept) {
  namespace fs = std::filesystem;
  const SettingsFileCase& c = GetParam();
  const std::string path = FilePath();
  ASSERT_TRUE(Folder_CreatePath(path.c_str()));
  // What stands at the path before the read. The same type is expected there after the read and,
  // once a write has moved it, at the ".bad" name.
  fs::file_type type = fs::file_type::regular;
  switch (c.damage) {
    case SettingsDamage::kAbsent:
      type = fs::file_type::not_found;
      break;
    case SettingsDamage::kTooBig:
    {
      std::string text = Section("DisplayMode = 2\r\n");
      // One byte over the limit, 1048577 in all. The text starts with a valid DisplayMode = 2, so
      // a reader that took the file anyway would be caught by the check for mode 1.
      text.resize(kSettingsMaxFileBytes + 1, '#');
      WriteSettings(text);
    }
      break;
    case SettingsDamage::kFolder:
      fs::create_directories(path);
      type = fs::file_type::directory;
      break;
    case SettingsDamage::kFifo:
      ASSERT_TRUE(PlatFs_MakeFifo(path.c_str()));
      type = fs::file_type::fifo;
      break;
    case SettingsDamage::kDeviceLink:
      ASSERT_TRUE(fs::exists("/dev/null")) << "the device-link row links to /dev/null";
      fs::create_symlink("/dev/null", path);
      type = fs::file_type::symlink;
      break;
    case SettingsDamage::kModeZero: {
      WriteSettings(Section("DisplayMode = 2\r\n"));
      ASSERT_TRUE(TestRoots::MakeUnreadable(path));
      break;
    }
    case SettingsDamage::kDamagedHeader:
      WriteSettings("#####\r\n[Display Se\x01ttings]\r\nDisplayMode = 2\r\nTextureDetail = 1\r\n");
      break;
    case SettingsDamage::kEmpty:
      WriteSettings("");
      break;
  }
  DisplaySettings_Read();
  int said = 0;
  for (const std::string& l : DisplayRingLines()) said += l == c.line ? 1 : 0;
  EXPECT_EQ(said, 1) << c.line;
  EXPECT_EQ(g_displaySettings.displayMode, 1);  // defaults, borderless
  EXPECT_EQ(window.DisplayMode(), 1);
  // symlink_status looks at the link itself; status would follow it to the device and hide whether
  // the link is still there.
  EXPECT_EQ(fs::symlink_status(path).type(), type);

  // The next write keeps what was not read as "<file>.bad".
  const bool regular = type == fs::file_type::regular && c.damage != SettingsDamage::kModeZero;
  const std::string before = regular ? TestRoots::ReadFile(path) : std::string();
  ASSERT_TRUE(DisplaySettings_Write());
  EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
  // With no file there is nothing to set aside, so no ".bad" may appear in that case.
  const fs::file_type kept = c.damage == SettingsDamage::kAbsent ? fs::file_type::not_found : type;
  EXPECT_EQ(fs::symlink_status(path + ".bad").type(), kept);
  if (regular) {
    EXPECT_EQ(TestRoots::ReadFile(path + ".bad"), before);
  }
  EXPECT_NE(TestRoots::ReadFile(path).find("[Display Settings]"), std::string::npos);
  // The mode moves along with the file, so access is given back at the ".bad" name and not at the
  // old path.
  if (c.damage == SettingsDamage::kModeZero) TestRoots::MakeReadable(path + ".bad");
}

// A new kind of damage needs an enumerator, a branch in the test's switch and a row here.
const SettingsFileCase kSettingsFileCases[] = {
    {"Absent", SettingsDamage::kAbsent, "Display settings: no Quillfen/Settings_DAZ.ini, defaults in a borderless window"},
    {"TooBig", SettingsDamage::kTooBig,
     "Display settings: Quillfen/Settings_DAZ.ini is too big (1048577 bytes, at most 1048576); defaults in a "
     "borderless window"},
    {"Folder", SettingsDamage::kFolder,
     "Display settings: Quillfen/Settings_DAZ.ini is a folder; defaults in a borderless window"},
    {"Fifo", SettingsDamage::kFifo, "Display settings: Quillfen/Settings_DAZ.ini is a FIFO; defaults in a borderless window"},
    {"LinkToADevice", SettingsDamage::kDeviceLink,
     "Display settings: Quillfen/Settings_DAZ.ini is a link to a device; defaults in a borderless window"},
    {"ModeZero", SettingsDamage::kModeZero,
     "Display settings: Quillfen/Settings_DAZ.ini is a file that cannot be read; defaults in a borderless window"},
    {"DamagedHeader", SettingsDamage::kDamagedHeader,
     "Display settings: Quillfen/Settings_DAZ.ini has no [Display Settings] section; defaults, kept as .bad before a "
     "write"},
    {"Empty", SettingsDamage::kEmpty,
     "Display settings: Quillfen/Settings_DAZ.ini has no [Display Settings] section; defaults, kept as .bad before a "
     "write"},
};

// An earlier copy set aside is never written over: each rejected file takes
// the next number, the oldest and the newest are kept, and each line says
// where the file went. A folder in the first name counts as a copy.
TEST_F(DisplaySettingsTest, EarlierCopiesSetAsideAreNeverWrittenOver) {
  namespace fs = std::filesystem;
  Console_Init();
  const std::string path = FilePath();
  const std::string rel = kDisplaySettingsFile;
  // The misspelt section name makes the file count as unread, and the number makes each copy's
  // bytes different, so the checks below can tell which file landed under which name.
  auto damaged = [](int i) { return "[Display Settngs]\r\nDisplayMode = " + std::to_string(i) + "\r\n"; };
  auto said = [&](const std::string& line) {
    const std::vector<std::string> lines = DisplayRingLines();
    return std::count(lines.begin(), lines.end(), line);
  };
  // The three rounds go to .bad, .bad2 and .bad3. The third drops .bad2, leaving the oldest and
  // the newest.
  for (int i = 1; i <= 3; ++i) {
    WriteSettings(damaged(i));
    DisplaySettings_Read();
    ASSERT_TRUE(DisplaySettings_Write());
    const std::string kept = rel + (i == 1 ? ".bad" : ".bad" + std::to_string(i));
    EXPECT_EQ(said("Display settings: the unread " + rel + " is kept as " + kept), 1) << i;
  }
  EXPECT_EQ(TestRoots::ReadFile(path + ".bad"), damaged(1));
  EXPECT_FALSE(fs::exists(path + ".bad2"));
  EXPECT_EQ(TestRoots::ReadFile(path + ".bad3"), damaged(3));
  EXPECT_EQ(said("User files: the copy " + rel + ".bad2 is dropped for a newer one; the oldest and the newest are kept"),
            1);
  // A folder where the first copy would go stays, and the file goes on.
  fs::remove(path + ".bad");
  fs::remove(path + ".bad3");
  // The folder is not empty, so its content also shows that it was neither replaced nor removed.
  // With .bad taken, the fourth file goes to .bad2.
  fs::create_directories(path + ".bad/kept");
  WriteSettings(damaged(4));
  DisplaySettings_Read();
  ASSERT_TRUE(DisplaySettings_Write());
  EXPECT_TRUE(fs::is_directory(path + ".bad/kept"));
  EXPECT_EQ(TestRoots::ReadFile(path + ".bad2"), damaged(4));
  Console_Shutdown();
}

// Damage inside the program's own file: a NUL byte ends only the rest of
// its line (the values after it are read), and a file cut in half is
// named; both are kept as .bad before the next write.
TEST_F(DisplaySettingsTest, NulBytesAndCutFilesAreNamedAndKept) {
  namespace fs = std::filesystem;
  Console_Init();
  DisplaySettings_ResetDefaults();
  g_displaySettings.textureDetail = 1;
  g_displaySettings.drawDistance = 2;
  g_displaySettings.displayMode = 2;
  ASSERT_TRUE(DisplaySettings_Write());
  const std::string written = TestRoots::ReadFile(FilePath());
  auto said = [&](const std::string& line) {
    const std::vector<std::string> lines = DisplayRingLines();
    return std::count(lines.begin(), lines.end(), line);
  };
  const std::string rel = kDisplaySettingsFile;
  struct Case {
    std::string text, line;
  } cases[] = {
      // One flipped bit in the comment line after MotionBlur's (line 11).
      {[&] {
         std::string t = written;
         t[t.find("######", t.find("MotionBlur")) + 2] = '\0';
         return t;
       }(),
       "Display settings: " + rel + " has a NUL byte on line 11; the rest of that line is skipped, kept as .bad"},
      {written.substr(0, written.size() / 2),
       "Display settings: " + rel + " ends inside line " +
           std::to_string(std::count(written.begin(), written.begin() + long(written.size() / 2), '\n') + 1) +
           ", cut short; kept as .bad before a write"},
  };
  for (const Case& c : cases) {
    // Without this the second case's copy would get the name .bad2 and the comparison at the end
    // would read the first case's file.
    fs::remove(FilePath() + ".bad");
    WriteSettings(c.text);
    DisplaySettings_Read();
    EXPECT_EQ(said(c.line), 1) << c.line;
    // Only the cut text is shorter, so the length tells the two cases apart. The intact one must
    // bring back values such as texture detail 1 and mode 2, which differ from the defaults 3 and
    // 1.
    const bool whole = c.text.size() == written.size();
    if (whole) {
      EXPECT_EQ(g_displaySettings.textureDetail, 1);
      EXPECT_EQ(g_displaySettings.drawDistance, 2);
      EXPECT_EQ(g_displaySettings.displayMode, 2);
    } else {
      // Nine, eighteen and the first missing key follow from where the middle of the written text
      // falls. Adding, moving or rewording a setting in the file can change all three.
      EXPECT_EQ(said("Display settings: " + rel +
                     " lacks 9 of its 18 settings (first AnisotropicFiltering); they keep defaults"),
                1);
    }
    ASSERT_TRUE(DisplaySettings_Write());
    EXPECT_EQ(TestRoots::ReadFile(FilePath() + ".bad"), c.text);
  }
  Console_Shutdown();
}

TEST_F(DisplaySettingsTest, ARefusedPathIsNamedAndItsWriteReportedAsFailed) {
  Console_Init();
  // The checks up to unsetenv are EXPECTs, which go on after a failure. An ASSERT there could
  // leave the variable set for the tests that run later in this process.
  ASSERT_EQ(setenv("QUILLFEN_INSTANCE", "../up", 1), 0);
  UserFileInfo info;
  EXPECT_EQ(UserFile_Probe(kDisplaySettingsFile, &info), kUserFileRefused);
  EXPECT_STREQ(info.what, "a refused path");
  EXPECT_FALSE(UserFile_MoveAside(kDisplaySettingsFile, nullptr));
  DisplaySettings_Read();
  EXPECT_FALSE(DisplaySettings_Write());
  unsetenv("QUILLFEN_INSTANCE");
  const std::vector<std::string> lines = DisplayRingLines();
  auto said = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  EXPECT_EQ(said("Display settings: Quillfen/Settings_DAZ.ini is a refused path; defaults in a borderless window"), 1);
  EXPECT_EQ(said("Display settings: the unread Quillfen/Settings_DAZ.ini is kept as Quillfen/Settings_DAZ.ini.bad"),
            0);
  EXPECT_EQ(said("Display settings: Quillfen/Settings_DAZ.ini cannot be set aside; it is not written over"), 1);
  Console_Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Files, DisplaySettingsFileTest, ::testing::ValuesIn(kSettingsFileCases),
                         [](const ::testing::TestParamInfo<SettingsFileCase>& info) { return info.param.name; });

TEST_F(DisplaySettingsTest, RefusedValuesAreNamedOncePerKey) {
  Console_Init();
  WriteSettings("[XAudio]\r\nDisabled = perhaps\r\n" +
                Section("TextureDetail = high\r\nBrightness = inf\r\nVSync = maybe\r\nDrawDistance = 2\r\n"
                        "AntiAliasing = " + std::string(300, '7') + "\r\nShadowDetail =\r\n"));
  DisplaySettings_Read();
  // The lines come in the order in which the keys are read, not the order in the file, where VSync
  // follows Brightness. A long value is shortened to 37 characters and three dots, 40 in all, and
  // the empty ShadowDetail gives no line.
  const std::vector<std::string> expected = {
      "Display settings: Disabled = \"perhaps\" is not yes, no, true, false or a number; 0 is kept",
      "Display settings: VSync = \"maybe\" is not yes, no, true, false or a number; 1 is kept",
      "Display settings: TextureDetail = \"high\" is not a whole number from 0 to 3; 3 is kept",
      "Display settings: AntiAliasing = \"" + std::string(37, '7') + "...\" is not a whole number from 0 to 3; 3 is kept",
      "Display settings: Brightness = \"inf\" is not a number from 0 to 1; 0.5 is kept",
  };
  std::vector<std::string> refused;
  for (const std::string& l : DisplayRingLines()) {
    // Keeps the refusals and passes over other lines in the ring, so the exact comparison also
    // fails if a key is reported twice.
    if (l.find("is kept") != std::string::npos) refused.push_back(l);
  }
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(g_displaySettings.drawDistance, 2);  // the good key is taken
  EXPECT_EQ(g_displaySettings.textureDetail, 3);
  EXPECT_FLOAT_EQ(g_displaySettings.brightness, 0.5f);
  Console_Shutdown();
}
