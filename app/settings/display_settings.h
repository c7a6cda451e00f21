// The graphics options: one object read from and written to
// "Quillfen/Settings_DAZ.ini" in the user folder, applied to the renderer
// and the window field by field (each field that is handed on has a changed
// flag), with the four quality presets, the resolution operations and the
// confirmation that guards leaving the options pages.
//
//   DisplaySettings_Read();            // start-up: file or defaults, applied
//   g_displaySettings.textureDetail = 1;
//   DisplaySettings_MarkChanged(kDisplayChangedTexture);
//   DisplaySettings_Apply();
//   DisplaySettings_Write();
//
// Everything this reaches in later subsystems (renderer switches, the sound
// layer's disabled flag, the options pages, the profile, the message box)
// goes through DisplayServices; the renderer's resize and display-mode
// switch go through the window's services (app/window.h).
#pragma once
#include <cstdint>

constexpr const char* kDisplaySettingsFile = "Quillfen/Settings_DAZ.ini";
// The block id of the display settings in the profile's option blocks.
constexpr uint32_t kDisplaySettingsBlockId = 15;
// Resolutions accepted from the file and from "-winsize".
constexpr int32_t kDisplayMaxResolution = 16384;
// Pages the options confirmation goes back from.
constexpr uint32_t kOptionsPageGraphics = 0x205E7FF3;
constexpr uint32_t kOptionsPageMain = 0x82BE55A5;

// Changed flags (DisplaySettings::changed).
enum DisplayChanged : uint32_t {
  kDisplayChangedBrightness = 1u << 0,
  kDisplayChangedTexture = 1u << 1,
  kDisplayChangedShadow = 1u << 2,
  kDisplayChangedAnisotropic = 1u << 3,
  kDisplayChangedAntiAliasing = 1u << 4,
  kDisplayChangedDrawDistance = 1u << 5,
  kDisplayChangedQuality = 1u << 6,  // a preset chosen on the options page
  kDisplayChangedAdvancedShadows = 1u << 7,
  kDisplayChangedSupersampling = 1u << 8,
  kDisplayChangedDisplayMode = 1u << 9,  // set by the options pages only
  kDisplayChangedAmbientOcclusion = 1u << 10,
  kDisplayChangedVSync = 1u << 11,
  kDisplayChangedMotionBlur = 1u << 12,
  kDisplayChangedStereo = 1u << 13,
  kDisplayChangedStereoStrength = 1u << 14,
  kDisplayChangedStereoScoped = 1u << 15,
  kDisplayChangedComputeShader = 1u << 16,
  // Every flag reading the file or the defaults set.
  kDisplayChangedAllRead = 0x1FFFFu & ~(kDisplayChangedDisplayMode | kDisplayChangedQuality),
};

struct DisplaySettings {
  float brightness;
  float farValue;  // three values the file does not hold
  int32_t reserved1, reserved2;
  int32_t textureDetail;
  int32_t shadowDetail;
  int32_t anisotropicFiltering;
  int32_t antiAliasing;
  int32_t drawDistance;
  int32_t overallQuality;  // 0 to 3, 4 = custom
  int32_t advancedShadows;
  int32_t supersampling;
  int32_t displayMode;  // 0 full screen, 1 borderless, 2 windowed
  int32_t width, height;
  uint8_t ambientOcclusion;
  uint8_t vsync;
  uint8_t motionBlur;
  uint8_t stereo3D;
  float stereoStrength;
  uint8_t stereoScoped;
  uint8_t computeShader;
  uint8_t reservedByte;
  uint32_t changed;
};
extern DisplaySettings g_displaySettings;

// The renderer's switches the apply step hands values to.
enum DisplaySwitch : uint32_t {
  kDisplaySwitchAmbientOcclusion,
  kDisplaySwitchVSync,
  kDisplaySwitchMotionBlur,
  kDisplaySwitchComputeShader,
  kDisplaySwitchAdvancedShadows,
  kDisplaySwitchStereo,
  kDisplaySwitchStereoScoped,
  kDisplaySwitchStereoStrength,
  kDisplaySwitchAntiAliasing,  // levels handed on as 1 to 4
  kDisplaySwitchDrawDistance,  // levels handed on as 1 to 4
};

// What the display settings need of later subsystems; every operation has
// a null default.
class DisplayServices {
 public:
  virtual ~DisplayServices() = default;
  // Renderer.
  virtual bool Render_Stereo3DAvailable() { return false; }
  virtual void Render_SetTextureBudget(int32_t /*level*/) {}
  virtual void Shadows_SetDetail(int32_t /*level*/) {}  // release, create, resize; on above 0
  virtual void Render_SetBrightness(float /*brightness*/) {}
  virtual void Render_SetAnisotropy(int32_t /*value*/) {}
  virtual void Render_RebuildSamplers() {}
  virtual void Render_SetRenderScale(float /*scale*/) {}
  virtual void Render_SetSwitch(DisplaySwitch /*which*/, float /*value*/) {}
  virtual void SetScreenAspect(float /*aspect*/) {}
  // Sound: the disabled flag read from the section "XAudio".
  virtual void Sound_SetDisabled(bool /*disabled*/) {}
  // Game: benchmark mode.
  virtual bool Benchmark_IsActive() { return false; }
  // Front end: the graphics page's working values, the resolution list.
  virtual void OptionsPage_SetWorkingValues(const DisplaySettings& /*values*/) {}
  virtual void OptionsPage_SetResolutionIndex(int32_t /*index*/) {}
  // Leaving the options pages: whether the working copy equals the
  // profile's options block and nothing is marked changed; saving it
  // (Profile_SetOptions, the first profile save request not yet queued
  // stamped and queued, the marks cleared); page navigation; a Yes/No box.
  virtual bool OptionsPage_Unchanged() { return true; }
  virtual void OptionsPage_Save() {}
  virtual void GUIMenu_GoBack(uint32_t /*pageId*/) {}
  virtual void GUIMenu_OpenPageByName(const char* /*name*/) {}
  using Callback = void (*)();
  virtual void MessageBox_PushYesNo(Callback /*yes*/, Callback /*no*/) {}
};
void DisplayServices_Install(DisplayServices* services);
DisplayServices& DisplayServices_Get();

void DisplaySettings_ResetDefaults();
void DisplaySettings_Apply();
// Defaults, then the file (ranges checked key by key), applied; without a
// file the borderless mode is selected. Ends with Display_SetResolution.
void DisplaySettings_Read();
// -winsize=W,H with a size the settings accept: the window is a window of
// that size (its back buffer as well), whatever mode the settings name.
bool DisplaySettings_WinSizeGiven();
// Writes the file whole (CR LF line ends); false when the write failed.
bool DisplaySettings_Write();
// The file text of the current values into out (size bytes); its length.
uint32_t DisplaySettings_Format(char* out, uint32_t size);
void DisplaySettings_MarkChanged(uint32_t flags);

void DisplaySettings_ApplyQualityPreset(int32_t level);
// The preset whose values the options match (compute shader not compared),
// else 4.
int32_t DisplaySettings_GetQualityPreset();

// Resizes the renderer to the size ("-winsize" instead on the first call
// when given); on success the screen aspect follows. Returns the resize
// result.
bool Display_SetResolution(int32_t width, int32_t height);
// A size the user gave the window: stored, looked up, written to the file
// and copied to the options pages.
void Display_SetWindowSize(int32_t width, int32_t height);
bool Display_SetResolutionByIndex(int32_t index, int32_t* width, int32_t* height);
// Index of the stored resolution in the monitor mode list (the list's
// length when absent), remembered as the current resolution index.
int32_t Display_FindResolutionIndex();
int32_t Display_CurrentResolutionIndex();

void OptionsPage_OpenDisplayOptions();
void OptionsPage_SaveAndOpenDisplayOptions();
void OptionsPage_Leave();
void OptionsPage_SaveAndLeave();

// Start-up state of the module (the first-resolution mark, the applied
// values the apply step compares against) back to a fresh run.
void DisplaySettings_ResetState();
