// Photo mode's look settings: console variables the menus edit, switched
// into the game mix as the full-screen presets the "Photomode_*" blueprints
// name, three built-in option presets and the set saved in the profile.
#pragma once
#include <cstdint>

constexpr uint32_t kPhotoLookBlueprintClass = 0xE3810363u;
constexpr uint32_t kPhotoLookFilterCount = 17;
constexpr uint32_t kPhotoLookFrameCount = 9;
constexpr uint32_t kPhotoLookSavedWords = 22;
constexpr uint32_t kPhotoScopePage = 0x9656E430u;
constexpr uint32_t kPhotoBinocularsPage = 0xC4C126C5u;
constexpr uint32_t kPhotoModePage = 0x523AA876u;

struct PhotoLook {
  int32_t isScoped = 0;
  int32_t options = 0;
  float brightness = 0.5f;
  float whitePointNits = 200.0f;
  float contrast = 0.0f;
  float saturation = 1.0f;
  float blur = 0.0f;
  float exposure = 0.0f;
  int32_t filter = 0;
  float filterIntensity = 1.0f;
  float filmGrain = 0.0f;
  float roll = 0.0f;
  int32_t dof = 0;
  float aperture = 1.0f;
  float focalDistance = 1.0f;
  int32_t vignette = 0;
  float vignetteSize = 0.0f;
  float vignetteIntensity = 1.0f;
  int32_t hideBrom = 0;
  int32_t hideEnemies = 0;
  int32_t border = 0;
  int32_t logo = 0;
  int32_t logoPlacement = 0;
  int32_t missionName = 0;
  int32_t preset = 0;
  uint8_t presetChanged = 0;  // set by every write of "Wendrak.PhotoMode.Preset"
};

// The preset ids of one visit, looked up at entry.
struct PhotoLookPresets {
  uint32_t contrast = 0, saturation = 0, exposure = 0, dof = 0, vignette = 0, filmGrain = 0;
  uint32_t filters[kPhotoLookFilterCount + 1] = {};
  uint32_t frames[kPhotoLookFrameCount + 1] = {};
  uint32_t currentFilter = 0, currentFrame = 0, currentGrain = 0;
};

PhotoLook& PhotoMode_Look();
PhotoLookPresets& PhotoMode_LookPresets();
// Start values of the look and of the values kept between visits (tests).
void PhotoMode_ResetLook();
const char* PhotoMode_FilterName(uint32_t index);  // 1..17, else null
const char* PhotoMode_FrameName(uint32_t index);   // 1..9, else null

void PhotoMode_RegisterLookVariables();
void PhotoMode_UnregisterLookVariables();
void PhotoMode_FindLookPresets();
// The look step of every active frame, then the options.
void PhotoMode_ApplyLook();
void PhotoMode_UpdateOptions();
void PhotoMode_ApplyOptionPreset();
void PhotoMode_SaveLook();
void PhotoMode_LoadLook();
void PhotoMode_ResetAll();
void PhotoMode_ClearLookPresets();
bool PhotoMode_IsScoped();
void PhotoMode_BeginScreens();
void PhotoMode_EndScreens();

// The 22 saved words in the profile's order, and back; a loaded block is
// held to each variable's range (an index outside its name table becomes 0,
// a value that is no number the variable's reset value).
void PhotoLook_ToWords(const PhotoLook& look, float fov, uint32_t out[kPhotoLookSavedWords]);
void PhotoLook_FromWords(const uint32_t in[kPhotoLookSavedWords], PhotoLook* look, float* fov);

// "Render.PhotoMode.Trace": look preset weights and camera moves printed.
bool PhotoMode_TraceOn();

// The texts of "FOVText", "RollText" and "FocalDistanceText".
void PhotoMode_FormatFov(float fov, char* out, uint32_t size);
void PhotoMode_FormatFocalDistance(float focalDistance, char* out, uint32_t size);
