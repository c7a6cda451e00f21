// The Display page of the options menu: a working copy of the display
// settings that every frame is copied into the settings and applied, so
// each change is seen at once; backing out keeps the result (the settings
// file written, the profile saved) or puts back the values of the opening.
// A resolution change asks for confirmation and reverts by itself when the
// question's countdown runs out.
//
//   DisplayOptions_Register();            // the page's commands
//   DisplayOptions_RegisterVariables();   // "Frontend.Options.Display.*"
//   // the page's scripts: OnInit, OnUpdate each frame, OnBack, OnDeInit
//
// Main thread only.
#pragma once
#include <cstdint>

#include "app/settings/display_settings.h"

constexpr uint32_t kDisplayOptionsPage = 0x247865E3u;
constexpr uint32_t kDisplayOptionsPage2D = 0xE7F67F95u;
constexpr uint32_t kDisplayOptionsList = 0x1BD49C9Du;
constexpr uint32_t kDisplayOptionsList2D = 0xA649CD73u;
constexpr uint32_t kBootBrightnessPage = 0x511733ABu;
constexpr uint32_t kDisplayResolutionQuestion = 0x77E732E9u;
constexpr int32_t kDisplayConfirmTimeout = 15;

// The bool variables' storage and the per-variable changed flags the
// console writes, folded into the working copy's changed word each frame.
enum DisplayOptionsFlag : uint32_t {
  kDoFlagTexture,
  kDoFlagShadow,
  kDoFlagAnisotropic,
  kDoFlagAntiAliasing,
  kDoFlagDrawDistance,
  kDoFlagGraphicDetail,
  kDoFlagAdvancedShadows,
  kDoFlagSupersampling,
  kDoFlagDisplayMode,
  kDoFlagAmbientOcclusion,
  kDoFlagVSync,
  kDoFlagMotionBlur,
  kDoFlagStereo,
  kDoFlagStereoStrength,
  kDoFlagStereoScoped,
  kDoFlagComputeShader,
  kDoFlagCount
};

struct DisplayOptionsState {
  DisplaySettings working{};
  DisplaySettings snapshot{};
  uint8_t displayChanged = 0;
  uint8_t revertOnExit = 0;
  uint8_t returningFromAdvanced = 0;
  int32_t selectedModeIndex = 0;    // "UpdateSelectedResolutionIndex"
  int32_t selectedResolution = 0;   // "SelectedResolution": the current mode's index
  int32_t backupWidth = 0, backupHeight = 0;
  int32_t confirmTimeoutSeconds = kDisplayConfirmTimeout;
  int32_t hdrNumeric = 0;
  bool showWarning = false;
  bool hdrSupported = false;
  bool stereoAvailable = false;
  // Bool views of the working copy's bytes.
  bool usingHdr = false, ambientOcclusion = false, vsync = false, motionBlur = false;
  bool stereo3D = false, stereoScoped = false, computeShader = false;
  uint8_t flags[kDoFlagCount] = {};
};
DisplayOptionsState& DisplayOptions_State();
// Back to a fresh page state (tests).
void DisplayOptions_Reset();

void DisplayOptions_Register();
void DisplayOptions_RegisterResolutionCommands();
void DisplayOptions_RegisterVariables();
void DisplayOptions_RegisterGraphicsVariables();
void DisplayOptions_UnregisterConsole();

void DisplayOptions_OnInit();
void DisplayOptions_OnUpdate();
void DisplayOptions_OnDeInit();
void DisplayOptions_Back();
void DisplayOptions_Back2D();
void DisplayOptions_SaveAndLeave();
void DisplayOptions_DiscardAndLeave();
void DisplayOptions_ApplyDefaults();
void DisplayOptions_ChangeResolution(uint32_t entry);
void DisplayOptions_ApplySelectedResolution();
void DisplayOptions_RevertResolution();
// The window switched to full screen: the open Display page's resolution
// list selects that mode and scrolls it into view.
void DisplayOptions_SelectResolution(int32_t modeIndex);
// Whether the two records hold the same values (the changed word compared
// too: a marked field is a pending change).
bool DisplayOptions_Equal(const DisplaySettings& a, const DisplaySettings& b);

// The display settings' answers with the options pages': the renderer's
// ones plus the working copy, the resolution entry, navigation and the
// question box. Installed by the front end over the render core's; the
// uninstall takes the window's wrapper out too.
void DisplayOptions_InstallServices();
// Over the window's services as the engine's start-up leaves them (the
// renderer and the sound put theirs in place in its first phases).
void DisplayOptions_InstallWindowServices();
void DisplayOptions_UninstallServices();
// The page's working values while a Display page is open (the renderer's
// video-memory estimate reads them); false otherwise.
struct DisplayOptionsPending;
bool DisplayOptions_Pending(DisplayOptionsPending* out);
