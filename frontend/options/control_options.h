// The Controls page of the options menu and its ControlLayout page: a
// working copy of the profile's options block (layout, inversion, automatic
// reload, vibration, the four sensitivities, motion controls) edited
// through the page's variables, stored in the profile when the page closes;
// back asks whether to save when the copy differs or key bindings changed.
// The copy is kept while the user visits the layout page, the motion
// sub-page or the key-binding menu and comes back.
//
//   ControlLayoutPage_Register(); ControlOptions_Register();
//   ControlOptions_RegisterVariables();
//
// Main thread only.
#pragma once
#include <cstdint>

#include "game/flow/profile/profile.h"

constexpr uint32_t kControlLayoutList = 0xE85E733Cu;
constexpr uint32_t kControlSliders[4] = {0x106BABFAu, 0x106BABFBu, 0x1EA92551u, 0x1EA92552u};
constexpr uint32_t kPlatformMenuTable = 0x200EB5ABu;

struct ControlOptionsState {
  ProfileOptions working{};
  bool usingOriginalLayout = false;
  uint8_t motionPageOpened = 0, keyMenuOpened = 0, layoutPageOpened = 0;
  uint8_t bindingsChanged = 0;
  uint8_t applyLayoutToList = 0;
  // Bool views of the copy's bytes (the console's bools).
  bool invertY = false, autoReload = false, vibration = false, motionEnabled = false, motionInvertY = false;
};
ControlOptionsState& ControlOptions_State();
void ControlOptions_Reset();

void ControlOptions_OnInit();
void ControlOptions_OnDeInit();
void ControlLayoutPage_OnUpdate();
void ControlOptions_SetMotionDefaults();
// Options_SetDefaults on the working copy, the other bytes kept.
void ControlOptions_SetDefaults();
// The back test: the copy equals the profile's block and no binding changed.
bool ControlOptions_Unchanged();
// Yes to the save question: the copy stored, the save queued.
void ControlOptions_Save();

void ControlLayoutPage_Register();
void ControlOptions_Register();
void ControlOptions_RegisterVariables();
void ControlOptions_UnregisterConsole();
