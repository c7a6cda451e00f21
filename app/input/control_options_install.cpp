/*
 * Hooks the control options into two engine phases at order 400: second initialisation sets up the
 * key-binding commands and the held-input tracker, and shutdown clears the tracker first and then
 * destroys the menu and camera contexts.
 */
#include "app/input/control_options_install.h"

#include "app/engine.h"
#include "app/input/held_input.h"
#include "app/input/key_bindings.h"
#include "app/input/menu_contexts.h"

namespace {
// After the input layer (200) and the resource layer (300).
constexpr uint32_t kOrderControlOptions = 400;

void ControlOptionsInitSecond() {
  KeyBindings_RegisterCommands();
  HeldInputs_Init();
}

void ControlOptionsShutdown() {
  HeldInputs_Shutdown();
  Input_DestroyMenuContexts();
  Input_DestroyCameraContexts();
}
}  // namespace

void ControlOptions_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, kOrderControlOptions, "ControlOptions", &ControlOptionsInitSecond);
  Engine_AddStep(kEnginePhaseShutdown, kOrderControlOptions, "ControlOptions", &ControlOptionsShutdown);
}
