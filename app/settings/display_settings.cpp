/*
 * Keeps the one g_displaySettings record and moves it between the settings file, the options page,
 * the window and the renderer. DisplaySettings_Read starts from defaults, lets valid file values
 * replace them and passes the result on; DisplaySettings_Write formats the record back into the
 * file. DisplaySettings_Apply forwards most values only when their bit in `changed` is set, so an
 * edited field has to be marked first. g_displayState remembers what was last applied and whether
 * the present file must be moved aside before a write. A valid -winsize overrides the size at
 * several points along this path.
 */
#include "app/settings/display_settings.h"

#include <cstring>

#include "app/command_line.h"
#include "app/console.h"
#include "app/settings/settings_reader.h"
#include "app/user_files.h"
#include "app/window.h"
#include "foundation/text/text_format.h"

DisplaySettings g_displaySettings;

namespace {
constexpr uint32_t kDisplayFileBuffer = 2048;

DisplayServices g_defaultDisplayServices;
DisplayServices* g_displayServices = &g_defaultDisplayServices;

struct DisplayState {
  // Set by the first Display_SetResolution, the only one in which -winsize replaces the caller's
  // size.
  bool resolutionSetOnce = false;
  // Equals the number of monitor modes when none matches the current size.
  int32_t resolutionIndex = 0;
  // -1 is no valid level, so the first flagged Apply always reaches the renderer; later ones do so
  // only when the level differs.
  int32_t appliedShadow = -1;
  int32_t appliedAnisotropy = -1;
  // The last read found something it did not read in the file's place:
  // the next write moves it to "<file>.bad" first.
  bool fileSetAside = false;
};
DisplayState g_displayState;

// One row of the quality table, its members in the order of the initialisers.
struct DisplayPreset {
  int32_t texture, shadow, antiAliasing, drawDistance, anisotropic;
  uint8_t motionBlur, ambientOcclusion, computeShader;
};
// The index is the quality level, 0 low to 3 ultra. Row 2 reads: texture 2, shadow 2,
// anti-aliasing 3, draw distance 2, anisotropy 8, and motion blur, ambient occlusion and compute
// shader on.
const DisplayPreset kDisplayPresets[4] = {
    {0, 0, 1, 0, 1, 0, 0, 0},
    {1, 1, 2, 1, 4, 1, 1, 0},
    {2, 2, 3, 2, 8, 1, 1, 1},
    {3, 3, 3, 3, 16, 1, 1, 1},
};

// Succeeds only with two values, both from 1 to kDisplayMaxResolution. "-winsize 1280 720" is
// taken; a lone 1280 or a 0 is refused. On failure the outputs stay untouched, which
// Display_SetResolution relies on.
bool DisplayWinSize(int32_t* width, int32_t* height) {
  int32_t v[2];
  if (CmdLine_GetIntValues("-winsize", 0, v) != 2) return false;
  if (v[0] <= 0 || v[1] <= 0 || v[0] > kDisplayMaxResolution || v[1] > kDisplayMaxResolution) return false;
  *width = v[0];
  *height = v[1];
  return true;
}

void DisplayApplyWinSize() {
  int32_t w = 0, h = 0;
  if (DisplayWinSize(&w, &h)) {
    g_displaySettings.width = w;
    g_displaySettings.height = h;
  }
}

// Typed reads that keep the default unless the value reads and lies in range
// (a NaN fails every range test written this way). An absent key keeps the
// default silently; a value that is there but refused is named, once per key
// and read of the file.
bool DisplayRawValue(SettingsReader* r, const char* key, char* raw) {
  if (!SettingsReader_GetValue(r, key, raw)) return false;
  // A console line holds 127 characters: a long value is named by its start.
  constexpr uint32_t kShown = 40;
  // The four bytes are three dots and the terminator. A value of 50 characters keeps its first 37
  // and ends in "...", 40 in all. Only this copy for the message is cut; the typed reads ask the
  // reader again.
  if (std::strlen(raw) > kShown) std::memcpy(raw + kShown - 3, "...", 4);
  return true;
}
// The raw text is fetched first, so an absent key returns without a message. AnisotropicFiltering
// = 32 lies outside 1 to 16: the line is printed and the default 16 stays.
void DisplayReadInt(SettingsReader* r, const char* key, int32_t* field, int32_t lo, int32_t hi) {
  char raw[kSettingsMaxValue + 1];
  if (!DisplayRawValue(r, key, raw)) return;
  int32_t v = 0;
  // The value is parsed into a local, so a refused one never reaches the field.
  if (SettingsReader_GetInt(r, key, &v) && v >= lo && v <= hi) {
    *field = v;
    return;
  }
  Console_PrintfNarrow("Display settings: %s = \"%s\" is not a whole number from %d to %d; %d is kept", key, raw, lo,
                       hi, *field);
}
void DisplayReadFloat(SettingsReader* r, const char* key, float* field, float lo, float hi) {
  char raw[kSettingsMaxValue + 1];
  if (!DisplayRawValue(r, key, raw)) return;
  float v = 0;
  if (SettingsReader_GetFloat(r, key, &v) && v >= lo && v <= hi) {
    *field = v;
    return;
  }
  Console_PrintfNarrow("Display settings: %s = \"%s\" is not a number from %g to %g; %g is kept", key, raw,
                       double(lo), double(hi), double(*field));
}
// Has no range to test: whatever SettingsReader_GetBool accepts is stored.
void DisplayReadBool(SettingsReader* r, const char* key, uint8_t* field) {
  char raw[kSettingsMaxValue + 1];
  if (!DisplayRawValue(r, key, raw)) return;
  uint8_t v = 0;
  if (SettingsReader_GetBool(r, key, &v)) {
    *field = v;
    return;
  }
  Console_PrintfNarrow("Display settings: %s = \"%s\" is not yes, no, true, false or a number; %u is kept", key, raw,
                       uint32_t(*field));
}

// Expects the defaults to be in place already, since each read leaves its field alone on failure.
// Both sections are optional.
void DisplayReadFile(SettingsReader* r) {
  DisplaySettings& s = g_displaySettings;
  DisplayServices& sv = DisplayServices_Get();
  if (SettingsReader_SelectSection(r, "XAudio")) {
    // Starts at 0, so an [XAudio] section without a usable "Disabled" turns sound on, while a file
    // without the section makes no call.
    uint8_t disabled = 0;
    DisplayReadBool(r, "Disabled", &disabled);
    sv.Sound_SetDisabled(disabled != 0);
  }
  if (SettingsReader_SelectSection(r, "Display Settings")) {
    DisplayReadInt(r, "Resolution_Width", &s.width, 1, kDisplayMaxResolution);
    DisplayReadInt(r, "Resolution_Height", &s.height, 1, kDisplayMaxResolution);
    DisplayReadBool(r, "MotionBlur", &s.motionBlur);
    DisplayReadBool(r, "AmbientOcclusion", &s.ambientOcclusion);
    DisplayReadBool(r, "VSync", &s.vsync);
    DisplayReadInt(r, "TextureDetail", &s.textureDetail, 0, 3);
    DisplayReadInt(r, "ShadowDetail", &s.shadowDetail, 0, 3);
    DisplayReadInt(r, "AntiAliasing", &s.antiAliasing, 0, 3);
    DisplayReadInt(r, "DrawDistance", &s.drawDistance, 0, 3);
    DisplayReadInt(r, "AnisotropicFiltering", &s.anisotropicFiltering, 1, 16);
    DisplayReadFloat(r, "Brightness", &s.brightness, 0.0f, 1.0f);
    // Without stereo support the three keys are not even looked up, so bad values in them raise no
    // message and the defaults hold.
    if (sv.Render_Stereo3DAvailable()) {
      DisplayReadBool(r, "Stereo3D", &s.stereo3D);
      DisplayReadBool(r, "Stereo3DScoped", &s.stereoScoped);
      DisplayReadFloat(r, "Stereo3DStrength", &s.stereoStrength, 0.0f, 1.2f);
    }
    DisplayReadBool(r, "ComputeShader", &s.computeShader);
    DisplayReadInt(r, "Supersampling", &s.supersampling, 0, 2);
    DisplayReadInt(r, "DisplayMode", &s.displayMode, 0, 2);
  }
  // The file's AdvancedShadows has no say: it is written, and its absence is reported, but the
  // setting is 0 after every read.
  s.advancedShadows = 0;
}

// The keys the program writes, in the file's order.
const char* const kDisplayWrittenKeys[] = {
    "Resolution_Width", "Resolution_Height", "MotionBlur",     "AmbientOcclusion", "VSync",
    "TextureDetail",    "ShadowDetail",      "AntiAliasing",   "DrawDistance",     "AnisotropicFiltering",
    "Brightness",       "Stereo3D",          "Stereo3DScoped", "Stereo3DStrength", "ComputeShader",
    "AdvancedShadows",  "Supersampling",     "DisplayMode"};

// Damage the reader reads past is named: NUL bytes (their lines' rests are
// not read; the file is kept as .bad before a write), a file that ends
// inside a line (cut short: kept too), and settings the program writes
// that are not there (they keep their defaults).
void DisplayNameDamage(SettingsReader* r, bool hasSection) {
  // Only ever sets fileSetAside, never clears it, so the caller must give the flag its starting
  // value before this call.
  const char* file = kDisplaySettingsFile;
  if (r->nulCount) {
    if (r->nulCount == 1)
      Console_PrintfNarrow("Display settings: %s has a NUL byte on line %u; the rest of that line is skipped, kept as .bad",
                           file, r->firstNulLine);
    else
      Console_PrintfNarrow("Display settings: %s has %u NUL bytes from line %u; the rest of each such line is skipped, "
                           "kept as .bad",
                           file, r->nulCount, r->firstNulLine);
    g_displayState.fileSetAside = true;
  }
  // Without the section the caller has already marked the file, so the cut line needs no message
  // of its own.
  if (r->unendedLine && hasSection) {
    Console_PrintfNarrow("Display settings: %s ends inside line %u, cut short; kept as .bad before a write", file,
                         r->unendedLine);
    g_displayState.fileSetAside = true;
  }
  // Counting missing keys makes sense only inside the section; without it all of them would be
  // missing.
  if (!hasSection || !SettingsReader_SelectSection(r, "Display Settings")) return;
  char value[kSettingsMaxValue + 1];
  uint32_t missing = 0;
  const char* first = nullptr;
  for (const char* key : kDisplayWrittenKeys) {
    if (SettingsReader_GetValue(r, key, value)) continue;
    // The old count is tested before it goes up, so `first` is set by the first missing key alone.
    if (!missing++) first = key;
  }
  if (missing)
    Console_PrintfNarrow("Display settings: %s lacks %u of its %u settings (first %s); they keep defaults",
                         file, missing, uint32_t(sizeof kDisplayWrittenKeys / sizeof kDisplayWrittenKeys[0]), first);
  // Undoes the section selection, so DisplayReadFile starts from the root again.
  SettingsReader_SelectRoot(r);
}

// These four are the answers to the yes/no boxes. They take no arguments and so fetch the services
// anew when called. The yes answers save and then follow the same way as the no answers.
void DisplayYesOpen() { OptionsPage_SaveAndOpenDisplayOptions(); }
void DisplayNoOpen() {
  // Goes back to the graphics page before opening the next one by name.
  DisplayServices_Get().GUIMenu_GoBack(kOptionsPageGraphics);
  DisplayServices_Get().GUIMenu_OpenPageByName("display-options");
}
void DisplayYesLeave() { OptionsPage_SaveAndLeave(); }
void DisplayNoLeave() { DisplayServices_Get().GUIMenu_GoBack(kOptionsPageMain); }
}  // namespace

void DisplayServices_Install(DisplayServices* services) {
  // Null brings back the default table, so DisplayServices_Get always has an object to return.
  g_displayServices = services ? services : &g_defaultDisplayServices;
}
DisplayServices& DisplayServices_Get() { return *g_displayServices; }

// Forgets the applied levels, so the next flagged Apply sends shadows and anisotropy again. It
// also re-arms the one-time -winsize override and drops the set-aside mark. The settings
// themselves stay.
void DisplaySettings_ResetState() { g_displayState = DisplayState(); }

// Gives the values of preset 3 and a borderless window. Everything not named here is zero from the
// fresh record.
void DisplaySettings_ResetDefaults() {
  DisplaySettings& s = g_displaySettings;
  s = DisplaySettings{};
  s.brightness = 0.5f;
  s.farValue = 200.0f;
  s.reserved1 = s.reserved2 = 1;
  s.textureDetail = s.shadowDetail = 3;
  s.anisotropicFiltering = 16;
  s.antiAliasing = 3;
  s.drawDistance = 3;
  s.overallQuality = 3;
  s.advancedShadows = 0;
  s.supersampling = 0;
  s.displayMode = 1;
  // The default resolution is whatever the window's back buffer has now.
  Window_GetBackBufferSize(&s.width, &s.height);
  s.ambientOcclusion = s.vsync = s.motionBlur = 1;
  s.stereo3D = 0;
  s.stereoStrength = 1.0f;
  s.stereoScoped = 0;
  s.computeShader = 1;
  s.reservedByte = 1;
  // Marks the settings for the next Apply, as though they had come from a file.
  s.changed = kDisplayChangedAllRead;
  // Comes last so that -winsize replaces the back buffer's size.
  DisplayApplyWinSize();
}

// Bits add up until DisplaySettings_Apply clears them, so several edits can share one Apply.
void DisplaySettings_MarkChanged(uint32_t flags) { g_displaySettings.changed |= flags; }

bool DisplaySettings_WinSizeGiven() {
  int32_t w = 0, h = 0;
  return DisplayWinSize(&w, &h);
}

// Has three outcomes: no path for the file, a loaded file, or a load that failed. In each, the
// defaults are set first and the chosen size reaches Display_SetResolution at the end.
void DisplaySettings_Read() {
  DisplaySettings_ResetDefaults();
  DisplaySettings& s = g_displaySettings;
  DisplayServices& sv = DisplayServices_Get();
  WindowServices& win = WindowServices_Get();
  SettingsReader reader;
  SettingsReader_Construct(&reader, kDisplaySettingsFile);
  // With no path nothing can be loaded: the defaults go straight to the window, borderless.
  if (!reader.path) {
    s.displayMode = 1;
    Window_ChangeDisplayMode(false);
    Display_SetResolution(s.width, s.height);
    return;
  }
  if (SettingsReader_Load(&reader)) {
    // A file without its section (a damaged header, a cut or foreign file)
    // gives only defaults: it is named, and kept as .bad before a write.
    const bool hasSection = SettingsReader_SelectSection(&reader, "Display Settings") != nullptr;
    // The test for the section moved the reader's selection, so it is put back to the root.
    SettingsReader_SelectRoot(&reader);
    // A plain assignment, so reading an intact file clears a mark left by an earlier read.
    // DisplayNameDamage may raise it again, and so has to follow.
    g_displayState.fileSetAside = !hasSection;
    if (!hasSection) {
      Console_PrintfNarrow("Display settings: %s has no [Display Settings] section; defaults, kept as .bad before a write",
                           kDisplaySettingsFile);
    }
    DisplayNameDamage(&reader, hasSection);
    DisplayReadFile(&reader);
    // Handed over before -winsize is applied, so the options page is given the size that stood in
    // the file.
    sv.OptionsPage_SetWorkingValues(s);
    s.changed |= kDisplayChangedAllRead;
    DisplayApplyWinSize();
    // -winsize makes a window of its size: the setting's mode stays saved.
    win.Render_SetDisplayMode(DisplaySettings_WinSizeGiven() ? 2 : s.displayMode, true);
    DisplaySettings_Apply();
    s.overallQuality = DisplaySettings_GetQualityPreset();
    // Follows DisplayApplyWinSize, so the index belongs to the size really in use.
    Display_FindResolutionIndex();
    if (hasSection) Console_PrintfNarrow("Display settings read from %s", kDisplaySettingsFile);
  } else {
    // What stood in the file's place is named; only a truly absent file
    // reads as "no" file.
    const bool absent = std::strcmp(reader.failReason, "absent") == 0;
    g_displayState.fileSetAside = !absent;
    // A benchmark applies the defaults and gets neither of the window modes chosen in the branches
    // below.
    if (sv.Benchmark_IsActive()) {
      DisplaySettings_Apply();
      if (!absent) Console_PrintfNarrow("Display settings: %s is %s; defaults", kDisplaySettingsFile, reader.failReason);
    } else if (DisplaySettings_WinSizeGiven()) {
      DisplayApplyWinSize();
      // A window of the asked size needs mode 2, windowed; displayMode itself keeps its default 1.
      win.Render_SetDisplayMode(2, true);
    } else {
      win.Render_SetDisplayMode(1, false);
      if (absent) {
        Console_PrintfNarrow("Display settings: no %s, defaults in a borderless window", kDisplaySettingsFile);
      } else {
        Console_PrintfNarrow("Display settings: %s is %s; defaults in a borderless window", kDisplaySettingsFile,
                             reader.failReason);
      }
    }
  }
  SettingsReader_Destroy(&reader);
  // Shared by the loaded and the failed case, so the back buffers get the final size once
  // everything else is decided.
  Display_SetResolution(s.width, s.height);
}

// Builds the whole file text. Most keys have a "%s" in front that takes a hint line, so a hint and
// its value go in as a pair; an argument added or moved without its format part shifts all that
// follow. The keys must also agree with kDisplayWrittenKeys, or DisplayNameDamage reports settings
// as missing.
uint32_t DisplaySettings_Format(char* out, uint32_t size) {
  const DisplaySettings& s = g_displaySettings;
  const char* onOff = "###### 1 = On, 0 = Off ###### \r\n";
  const char* quality = "###### 0 = Low, 1 = Medium, 2 = High, 3 = Ultra ###### \r\n";
  const char* aa = "###### 0 = Off, 1 = Low, 2 = Medium, 3 = High ###### \r\n";
  return String_Format(out,
                       "#################################\r\n[Display Settings]\r\n\r\n"
                       "Resolution_Width = %d\r\n\r\n"
                       "Resolution_Height = %d\r\n\r\n"
                       "%sMotionBlur = %u\r\n\r\n"
                       "%sAmbientOcclusion = %u\r\n\r\n"
                       "%sVSync = %u\r\n\r\n"
                       "%sTextureDetail = %u\r\n\r\n"
                       "%sShadowDetail = %u\r\n\r\n"
                       "%sAntiAliasing = %u\r\n\r\n"
                       "%sDrawDistance = %u\r\n\r\n"
                       "###### 1 = Off, highest value is 16 ###### \r\nAnisotropicFiltering = %u\r\n\r\n"
                       "###### 0.0 = None, 1.0 = Full ###### \r\nBrightness = %.6f\r\n\r\n"
                       "%sStereo3D = %d\r\n\r\n"
                       "%sStereo3DScoped = %d\r\n\r\n"
                       "###### 0.0 = None, 1.2 = Full ###### \r\nStereo3DStrength = %.6f\r\n\r\n"
                       "###### 0 = Off, 1 = On ###### \r\nComputeShader = %d\r\n\r\n"
                       "%sAdvancedShadows = %u\r\n\r\n"
                       "###### 0 = Off, 1 = 2.25x, 2 = 4.0x ###### \r\nSupersampling = %u\r\n\r\n"
                       "###### 0 = Fullscreen, 1 = Borderless Window, 2 = Windowed ###### \r\nDisplayMode = %u\r\n\r\n",
                       size, 1, s.width, s.height, onOff, uint32_t(s.motionBlur), onOff,
                       uint32_t(s.ambientOcclusion), onOff, uint32_t(s.vsync), quality, uint32_t(s.textureDetail),
                       quality, uint32_t(s.shadowDetail), aa, uint32_t(s.antiAliasing), quality,
                       uint32_t(s.drawDistance), uint32_t(s.anisotropicFiltering), double(s.brightness), onOff,
                       int32_t(s.stereo3D), onOff, int32_t(s.stereoScoped), double(s.stereoStrength),
                       int32_t(s.computeShader), aa, uint32_t(s.advancedShadows), uint32_t(s.supersampling),
                       uint32_t(s.displayMode));
}

// Formats first, then moves a marked file aside, then writes. If the move fails nothing is
// written, and the mark stays for the next try.
bool DisplaySettings_Write() {
  char text[kDisplayFileBuffer];
  DisplaySettings_Format(text, sizeof text);
  const uint32_t n = uint32_t(std::strlen(text));
  if (g_displayState.fileSetAside) {
    // What stood in the file's place was not read: it is kept, not replaced.
    char kept[kUserPathSize];
    if (!UserFile_MoveAside(kDisplaySettingsFile, kept)) {
      Console_PrintfNarrow("Display settings: %s cannot be set aside; it is not written over", kDisplaySettingsFile);
      return false;
    }
    // Cleared once the file has been moved, so later writes replace the program's own file and
    // make no further copies.
    g_displayState.fileSetAside = false;
    if (kept[0]) Console_PrintfNarrow("Display settings: the unread %s is kept as %s", kDisplaySettingsFile, kept);
  }
  if (!UserFile_Write(n, text, kDisplaySettingsFile)) {
    Console_PrintfNarrow("Display settings: could not write %s", kDisplaySettingsFile);
    return false;
  }
  return true;
}

// Sends flagged values to the renderer and window, then clears the flags. With no flag set, only
// brightness is sent and the quality level worked out anew.
void DisplaySettings_Apply() {
  DisplaySettings& s = g_displaySettings;
  DisplayServices& sv = DisplayServices_Get();
  // A preset chosen on the options page sets its values (and their flags)
  // before they are handed on.
  if ((s.changed & kDisplayChangedQuality) && s.overallQuality >= 0 && s.overallQuality <= 3)
    DisplaySettings_ApplyQualityPreset(s.overallQuality);
  // Copied after the preset step, so the bits it has just added count in this same call.
  const uint32_t c = s.changed;
  if (c & kDisplayChangedTexture) sv.Render_SetTextureBudget(s.textureDetail);
  // Needs both the flag and a level other than the last one sent; marking an unchanged shadow
  // level costs nothing.
  if ((c & kDisplayChangedShadow) && s.shadowDetail != g_displayState.appliedShadow) {
    g_displayState.appliedShadow = s.shadowDetail;
    sv.Shadows_SetDetail(s.shadowDetail);
  }
  sv.Render_SetBrightness(s.brightness);  // always: the renderer skips changes below 0.001
  if (c & kDisplayChangedAnisotropic) {
    int32_t a = s.anisotropicFiltering;
    // Brings the value into 1 to 16: 0 becomes 1, 8 stays and 20 becomes 16. The result is stored
    // back, so the file and the preset comparison see the corrected number.
    if (a < 2) a = 1;
    if (a > 15) a = 16;
    s.anisotropicFiltering = a;
    // The samplers are rebuilt only when the level really changes.
    if (a != g_displayState.appliedAnisotropy) {
      g_displayState.appliedAnisotropy = a;
      sv.Render_SetAnisotropy(a);
      sv.Render_RebuildSamplers();
    }
  }
  // Filled after the preset step, so it holds the new values. Anti-aliasing and draw distance go
  // out one higher than stored: level 0 is sent as 1.0, level 3 as 4.0.
  struct Flagged {
    uint32_t flag;
    DisplaySwitch which;
    float value;
  } const switches[] = {
      {kDisplayChangedAmbientOcclusion, kDisplaySwitchAmbientOcclusion, float(s.ambientOcclusion)},
      {kDisplayChangedVSync, kDisplaySwitchVSync, float(s.vsync)},
      {kDisplayChangedMotionBlur, kDisplaySwitchMotionBlur, float(s.motionBlur)},
      {kDisplayChangedComputeShader, kDisplaySwitchComputeShader, float(s.computeShader)},
      {kDisplayChangedAdvancedShadows, kDisplaySwitchAdvancedShadows, float(s.advancedShadows)},
      {kDisplayChangedStereo, kDisplaySwitchStereo, float(s.stereo3D)},
      {kDisplayChangedStereoScoped, kDisplaySwitchStereoScoped, float(s.stereoScoped)},
      {kDisplayChangedStereoStrength, kDisplaySwitchStereoStrength, s.stereoStrength},
      {kDisplayChangedAntiAliasing, kDisplaySwitchAntiAliasing, float(s.antiAliasing + 1)},
      {kDisplayChangedDrawDistance, kDisplaySwitchDrawDistance, float(s.drawDistance + 1)},
  };
  for (const Flagged& f : switches)
    if (c & f.flag) sv.Render_SetSwitch(f.which, f.value);
  if (c & kDisplayChangedSupersampling) {
    // The factors apply to each side of the picture: 1.5 squared is the 2.25x and 2.0 squared the
    // 4.0x named in the file's hint. A value outside 0 to 2 gives 1.0, which also keeps the index
    // inside the table.
    static const float kScales[3] = {1.0f, 1.5f, 2.0f};
    sv.Render_SetRenderScale(s.supersampling >= 0 && s.supersampling <= 2 ? kScales[s.supersampling] : 1.0f);
  }
  if (c & kDisplayChangedDisplayMode) WindowServices_Get().Render_SetDisplayMode(s.displayMode, false);
  s.changed = 0;
  // Values edited one by one may no longer fit a preset, so the level is derived again and can
  // turn into 4.
  s.overallQuality = DisplaySettings_GetQualityPreset();
}

// Changes the record and its flags only; nothing reaches the renderer until an Apply. VSync,
// brightness, stereo, resolution and display mode are not part of a preset. A level outside 0 to 3
// is ignored.
void DisplaySettings_ApplyQualityPreset(int32_t level) {
  if (level < 0 || level > 3) return;
  DisplaySettings& s = g_displaySettings;
  const DisplayPreset& p = kDisplayPresets[level];
  s.textureDetail = p.texture;
  s.shadowDetail = p.shadow;
  s.antiAliasing = p.antiAliasing;
  s.drawDistance = p.drawDistance;
  s.anisotropicFiltering = p.anisotropic;
  s.motionBlur = p.motionBlur;
  s.ambientOcclusion = p.ambientOcclusion;
  s.computeShader = p.computeShader;
  s.supersampling = 0;
  s.overallQuality = level;
  s.changed |= kDisplayChangedTexture | kDisplayChangedShadow | kDisplayChangedAntiAliasing |
               kDisplayChangedDrawDistance | kDisplayChangedAnisotropic | kDisplayChangedMotionBlur |
               kDisplayChangedAmbientOcclusion | kDisplayChangedComputeShader | kDisplayChangedSupersampling;
}

// Returns the first level whose seven compared values all match, else 4. Preset 1 with anisotropy
// raised from 4 to 8 fits no row and gives 4. The compute shader and supersampling are not
// compared, so changing them leaves the level as it is.
int32_t DisplaySettings_GetQualityPreset() {
  const DisplaySettings& s = g_displaySettings;
  for (int32_t level = 0; level < 4; ++level) {
    const DisplayPreset& p = kDisplayPresets[level];
    if (s.textureDetail == p.texture && s.shadowDetail == p.shadow && s.antiAliasing == p.antiAliasing &&
        s.drawDistance == p.drawDistance && s.anisotropicFiltering == p.anisotropic &&
        s.motionBlur == p.motionBlur && s.ambientOcclusion == p.ambientOcclusion)
      return level;
  }
  return 4;
}

// Resizes the back buffers without storing the size in g_displaySettings; callers who want it kept
// must do that themselves.
bool Display_SetResolution(int32_t width, int32_t height) {
  if (!g_displayState.resolutionSetOnce) {
    g_displayState.resolutionSetOnce = true;
    // The result can be dropped: without a valid -winsize the two parameters keep the caller's
    // values.
    DisplayWinSize(&width, &height);
  }
  const bool ok = WindowServices_Get().Render_ResizeBackBuffers(width, height);
  // The aspect follows only a successful resize, and the height test keeps the division from zero.
  // 1920 by 1080 gives about 1.778.
  if (ok && height > 0) DisplayServices_Get().SetScreenAspect(float(width) / float(height));
  return ok;
}

// Takes over a new window size: stores it, finds its mode index, saves the file and updates the
// options page. The size must be stored first, since each later step reads the record.
void Display_SetWindowSize(int32_t width, int32_t height) {
  DisplaySettings& s = g_displaySettings;
  s.width = width;
  s.height = height;
  // Called only to get the mode list built; the mode it finds is not used.
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  Display_FindResolutionIndex();
  DisplaySettings_Write();
  DisplayServices_Get().OptionsPage_SetWorkingValues(s);
}

// The outputs are optional and written only when the index names a mode. True means just that; the
// outcome of the resize is not passed on.
bool Display_SetResolutionByIndex(int32_t index, int32_t* width, int32_t* height) {
  // The sign is tested before the cast, as -1 would otherwise turn into 4294967295.
  const MonitorMode* m = index >= 0 ? Display_MonitorModeAt(uint32_t(index)) : nullptr;
  if (!m) return false;
  if (width) *width = m->width;
  if (height) *height = m->height;
  Display_SetResolution(m->width, m->height);
  return true;
}

// Stores the index, tells the options page and returns it. When no mode has exactly this size the
// loop runs out and the index is the count: 10 for a list of ten modes. Callers must not take it
// for a valid position unchecked.
int32_t Display_FindResolutionIndex() {
  const DisplaySettings& s = g_displaySettings;
  Display_FindMonitorMode(s.width, s.height);  // builds the list when there is none
  const uint32_t count = Display_MonitorModeCount();
  uint32_t i = 0;
  for (; i < count; ++i) {
    const MonitorMode* m = Display_MonitorModeAt(i);
    if (m->width == s.width && m->height == s.height) break;
  }
  g_displayState.resolutionIndex = int32_t(i);
  DisplayServices_Get().OptionsPage_SetResolutionIndex(int32_t(i));
  return int32_t(i);
}

int32_t Display_CurrentResolutionIndex() { return g_displayState.resolutionIndex; }

// With nothing changed the page opens at once; otherwise the player is asked, and the opening is
// left to the chosen callback.
void OptionsPage_OpenDisplayOptions() {
  DisplayServices& sv = DisplayServices_Get();
  if (sv.OptionsPage_Unchanged()) {
    DisplayNoOpen();
    return;
  }
  sv.MessageBox_PushYesNo(&DisplayYesOpen, &DisplayNoOpen);
}

// Saves before navigating, so the next page opens with the save already asked for.
void OptionsPage_SaveAndOpenDisplayOptions() {
  DisplayServices_Get().OptionsPage_Save();
  DisplayNoOpen();
}

// The same question for leaving: both answers end on the main options page, and only yes saves
// first.
void OptionsPage_Leave() {
  DisplayServices& sv = DisplayServices_Get();
  if (sv.OptionsPage_Unchanged()) {
    DisplayNoLeave();
    return;
  }
  sv.MessageBox_PushYesNo(&DisplayYesLeave, &DisplayNoLeave);
}

void OptionsPage_SaveAndLeave() {
  DisplayServices_Get().OptionsPage_Save();
  DisplayNoLeave();
}
